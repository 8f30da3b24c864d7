#include "tables/parameter.h"

#include "session/dalformdlldeclarations.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tables {

namespace {

// The field as a little-endian number (at most its first four bytes).
std::uint32_t fieldValue(const Parameter& p, std::string_view bytes) {
    const int n = std::min(width(p), 4);
    std::uint32_t v = 0;
    for (int i = 0; i < n && i < static_cast<int>(bytes.size()); ++i)
        v |= static_cast<std::uint32_t>(
                 static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]))
             << (8 * i);
    return v;
}

std::string fieldBytes(const Parameter& p, std::uint32_t value, std::string_view read) {
    std::string out(read.substr(0, static_cast<std::size_t>(width(p))));
    out.resize(static_cast<std::size_t>(width(p)), '\0');
    const int n = std::min(width(p), 4);
    for (int i = 0; i < n; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

int shift(const Parameter& p) {
    const std::uint32_t mask = ownedBits(p);
    return mask == 0 ? 0 : std::countr_zero(mask);
}

// The number of bits from the lowest owned bit to the highest.
int span(const Parameter& p) {
    const std::uint32_t mask = ownedBits(p);
    return mask == 0 ? 0 : 32 - std::countl_zero(mask) - shift(p);
}

// The owned bits := value, the other bits of the field as read.
std::string withOwned(const Parameter& p, std::uint32_t value, std::string_view read) {
    const std::uint32_t mask = ownedBits(p);
    const std::uint32_t field = (fieldValue(p, read) & ~mask) | ((value << shift(p)) & mask);
    return fieldBytes(p, field, read);
}

std::int64_t clampToOwned(const Parameter& p, std::int64_t raw) {
    const int bits = span(p);
    if (p.isSigned) {
        const std::int64_t high = (std::int64_t{1} << (bits - 1)) - 1;
        return std::clamp(raw, -high - 1, high);
    }
    return std::clamp<std::int64_t>(raw, 0, (std::int64_t{1} << bits) - 1);
}

double roundCounts(const Parameter& p, double counts) {
    if (p.rounding == Rounding::HalfEven)
        return std::nearbyint(counts);
    return session::RoundToInteger(counts);
}

} // namespace

int width(const Parameter& p) {
    if (p.length > 0)
        return p.length;
    switch (p.kind) {
    case Kind::Word:
        return 2;
    case Kind::Dword:
        return 4;
    default:
        return 1;
    }
}

std::uint32_t ownedBits(const Parameter& p) {
    if (p.mask != 0)
        return p.mask;
    const int bits = 8 * std::min(width(p), 4);
    return bits >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bits) - 1;
}

bool existsAt(const Parameter& p, int step) {
    return step >= p.firstStep;
}

std::string_view codeText(const Parameter& p, std::int64_t code) {
    for (const CodeText& c : p.codes) {
        if (c.code == code)
            return c.text;
    }
    return {};
}

int codeIndex(const Parameter& p, std::int64_t code) {
    for (std::size_t i = 0; i < p.codes.size(); ++i) {
        if (p.codes[i].code == code)
            return static_cast<int>(i);
    }
    return -1;
}

std::string_view slice(const Parameter& p, std::string_view block, int from) {
    const int start = p.offset - from;
    if (start < 0 || start >= static_cast<int>(block.size()))
        return {};
    return block.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(width(p)));
}

void splice(const Parameter& p, std::string& block, int from, std::string_view bytes) {
    const auto start = static_cast<std::size_t>(std::max(p.offset - from, 0));
    const auto n = static_cast<std::size_t>(width(p));
    if (block.size() < start + n)
        block.resize(start + n, '\0');
    std::string part(bytes.substr(0, n));
    part.resize(n, '\0');
    block.replace(start, n, part);
}

std::int64_t rawValue(const Parameter& p, std::string_view bytes) {
    const std::uint32_t bits = (fieldValue(p, bytes) & ownedBits(p)) >> shift(p);
    const int n = span(p);
    if (p.isSigned && n > 0 && n < 64 && (bits >> (n - 1)) & 1u)
        return static_cast<std::int64_t>(bits) - (std::int64_t{1} << n);
    return bits;
}

bool isOn(const Parameter& p, std::string_view bytes) {
    const std::uint32_t owned = fieldValue(p, bytes) & ownedBits(p);
    bool on = owned != 0;
    if (p.kind == Kind::Bit)
        on = owned == ownedBits(p);
    if (p.kind == Kind::Bit || p.kind == Kind::Flag)
        return on != p.inverted;
    return on;
}

double engineering(const Parameter& p, std::string_view bytes) {
    const auto raw = static_cast<double>(rawValue(p, bytes));
    if (!isNumber(p.kind))
        return raw;
    return raw / p.scale + p.bias;
}

std::string text(const Parameter& p, std::string_view bytes) {
    return std::string(bytes.substr(0, static_cast<std::size_t>(width(p))));
}

Value decode(const Parameter& p, std::string_view bytes) {
    switch (p.kind) {
    case Kind::Bit:
    case Kind::Flag:
        return isOn(p, bytes);
    case Kind::BitGroup:
    case Kind::Code:
        return rawValue(p, bytes);
    case Kind::Byte:
    case Kind::Word:
    case Kind::Dword:
        return engineering(p, bytes);
    case Kind::Text:
        return text(p, bytes);
    }
    return rawValue(p, bytes);
}

std::string encodeOn(const Parameter& p, bool on, std::string_view read) {
    // A switch already in that state keeps the value read (any value but 0 is on).
    if (p.kind == Kind::Flag && static_cast<int>(read.size()) >= width(p) && isOn(p, read) == on)
        return std::string(read.substr(0, static_cast<std::size_t>(width(p))));
    const bool set = on != p.inverted;
    if (p.kind == Kind::Bit)
        return withOwned(p, set ? ownedBits(p) >> shift(p) : 0, read);
    return withOwned(p, set ? 1 : 0, read);
}

std::string encodeRaw(const Parameter& p, std::int64_t raw, std::string_view read) {
    const auto bits = static_cast<std::uint32_t>(clampToOwned(p, raw));
    return withOwned(p, bits, read);
}

std::string encodeEngineering(const Parameter& p, double value, std::string_view read) {
    if (!isNumber(p.kind))
        return encodeRaw(p, static_cast<std::int64_t>(value), read);
    const double counts = roundCounts(p, (value - p.bias) * p.scale);
    const double low = p.isSigned ? -std::ldexp(1.0, span(p) - 1) : 0.0;
    const double high =
        p.isSigned ? std::ldexp(1.0, span(p) - 1) - 1 : std::ldexp(1.0, span(p)) - 1;
    return encodeRaw(p, static_cast<std::int64_t>(std::clamp(counts, low, high)), read);
}

std::string encodeText(const Parameter& p, std::string_view text, std::string_view) {
    std::string out(text.substr(0, static_cast<std::size_t>(width(p))));
    out.resize(static_cast<std::size_t>(width(p)), '\0');
    return out;
}

std::string encode(const Parameter& p, const Value& value, std::string_view read) {
    switch (p.kind) {
    case Kind::Bit:
    case Kind::Flag:
        return encodeOn(p, std::get<bool>(value), read);
    case Kind::BitGroup:
    case Kind::Code:
        return encodeRaw(p, std::get<std::int64_t>(value), read);
    case Kind::Byte:
    case Kind::Word:
    case Kind::Dword:
        return encodeEngineering(p, std::get<double>(value), read);
    case Kind::Text:
        return encodeText(p, std::get<std::string>(value), read);
    }
    return std::string(read);
}

} // namespace tables

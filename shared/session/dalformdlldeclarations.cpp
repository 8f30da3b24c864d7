#include "session/dalformdlldeclarations.h"

#include "session/sessionstate.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace session {

std::string SignificantDigitsText(double x, int significant) {
    std::array<char, 64> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                   std::chars_format::general, std::clamp(significant, 1, 17))
                         .ptr;
    return std::string(buffer.data(), end);
}

double PointNumber(std::string_view text, std::size_t* used) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const bool plus =
        i < text.size() && text[i] == '+' && !(i + 1 < text.size() && text[i + 1] == '-');
    const std::size_t start = plus ? i + 1 : i;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value,
                                              std::chars_format::general);
    std::size_t read = static_cast<std::size_t>(end - text.data());
    if (error == std::errc::invalid_argument) {
        value = 0;
        read = 0;
    } else if (error == std::errc::result_out_of_range) {
        // As strtod: an overflow gives the largest value with its sign, an underflow 0.
        const std::string_view number = text.substr(start, read - start);
        const std::size_t exponent = number.find_first_of("eE");
        const bool underflow = exponent != std::string_view::npos && exponent + 1 < number.size() &&
                               number[exponent + 1] == '-';
        value = underflow ? 0 : (number.front() == '-' ? -HUGE_VAL : HUGE_VAL);
    }
    if (used)
        *used = read;
    return value;
}

namespace {

// Takes n bytes off the front; false when the buffer runs empty first.
template <std::size_t N> bool takeBytes(ReplyBuffer& buffer, std::array<std::uint8_t, N>& out) {
    for (auto& byte : out) {
        const auto taken = buffer.take();
        if (!taken)
            return false;
        byte = *taken;
    }
    return true;
}

std::uint32_t fold(const std::uint8_t* first, std::size_t n, bool bigEndian) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t b = bigEndian ? first[k] : first[n - 1 - k];
        v = (v << 8) | b;
    }
    return v;
}

std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const std::uint8_t* at(std::span<const std::uint8_t> bytes, std::size_t i, std::size_t n) {
    if (i > bytes.size() || bytes.size() - i < n)
        throw std::out_of_range("byte array read past its end");
    return bytes.data() + i;
}

std::string twoBytes(std::uint16_t v, bool bigEndian) {
    const char hi = static_cast<char>(v >> 8);
    const char lo = static_cast<char>(v & 0xFF);
    return bigEndian ? std::string{hi, lo} : std::string{lo, hi};
}

std::string fourBytes(double value, bool bigEndian) {
    double v = (std::isfinite(value) && value > 0) ? std::nearbyint(value) : 0.0;
    v = std::fmod(v, 4294967296.0);
    auto u = static_cast<std::uint32_t>(v);
    std::string out(4, '\0');
    for (int k = 0; k < 4; ++k) {
        const int pos = bigEndian ? 3 - k : k;
        out[pos] = static_cast<char>(u & 0xFF);
        u >>= 8;
    }
    return out;
}

// The fixed-point step: y to the nearest 0.0001 (ties to even), then its whole part. Values
// beyond the fixed-point range skip the step.
double fixedPointWhole(double y) {
    const double scaled = std::nearbyint(y * 10000.0);
    if (!(std::fabs(scaled) < 9.2e18))
        return std::trunc(y);
    return static_cast<double>(static_cast<std::int64_t>(scaled) / 10000);
}

} // namespace

int TakeByte(ReplyBuffer& buffer) {
    return buffer.take().value_or(0);
}

float TakeWordLE(ReplyBuffer& buffer) {
    std::array<std::uint8_t, 2> b{};
    return takeBytes(buffer, b) ? static_cast<float>(fold(b.data(), 2, false)) : 0.0f;
}

float TakeWordBE(ReplyBuffer& buffer) {
    std::array<std::uint8_t, 2> b{};
    return takeBytes(buffer, b) ? static_cast<float>(fold(b.data(), 2, true)) : 0.0f;
}

float TakeSignedWordLE(ReplyBuffer& buffer) {
    std::array<std::uint8_t, 2> b{};
    if (!takeBytes(buffer, b))
        return 0.0f;
    return static_cast<float>(static_cast<std::int16_t>(fold(b.data(), 2, false)));
}

double TakeDwordLE(ReplyBuffer& buffer) {
    std::array<std::uint8_t, 4> b{};
    return takeBytes(buffer, b) ? static_cast<double>(fold(b.data(), 4, false)) : 0.0;
}

double TakeDwordBE(ReplyBuffer& buffer) {
    std::array<std::uint8_t, 4> b{};
    return takeBytes(buffer, b) ? static_cast<double>(fold(b.data(), 4, true)) : 0.0;
}

int TakeByte() {
    return TakeByte(sessionState().replyBuffer);
}
float TakeWordLE() {
    return TakeWordLE(sessionState().replyBuffer);
}
float TakeWordBE() {
    return TakeWordBE(sessionState().replyBuffer);
}
float TakeSignedWordLE() {
    return TakeSignedWordLE(sessionState().replyBuffer);
}
double TakeDwordLE() {
    return TakeDwordLE(sessionState().replyBuffer);
}
double TakeDwordBE() {
    return TakeDwordBE(sessionState().replyBuffer);
}

std::string ByteToChar(int value) {
    return std::string(1, static_cast<char>(value & 0xFF));
}

std::string IntToBytesBE(std::int16_t value) {
    return twoBytes(static_cast<std::uint16_t>(value), true);
}

std::string IntToBytesLE(std::int16_t value) {
    return twoBytes(static_cast<std::uint16_t>(value), false);
}

std::string LongToBytesBE(std::int32_t value) {
    return twoBytes(static_cast<std::uint16_t>(std::clamp(value, 0, 65535)), true);
}

std::string LongToBytesLE(std::int32_t value) {
    return twoBytes(static_cast<std::uint16_t>(std::clamp(value, 0, 65535)), false);
}

std::string DwordToBytesBE(double value) {
    return fourBytes(value, true);
}

std::string DwordToBytesLE(double value) {
    return fourBytes(value, false);
}

double RoundToInteger(double x) {
    return fixedPointWhole(x >= 0 ? x + 0.5 : x - 0.5);
}

float RoundToIntegerSingle(float x) {
    const float y = x >= 0 ? x + 0.5f : x - 0.5f;
    return static_cast<float>(fixedPointWhole(y));
}

double TruncateNumber(double x) {
    return fixedPointWhole(x);
}

double RoundToDecimals(double x, int n) {
    static constexpr std::array<int, 5> powers{1, 10, 100, 1000, 10000};
    const double p = powers[static_cast<std::size_t>(std::clamp(n, 0, 4))];
    const double y = x >= 0 ? x * p + 0.5 : x * p - 0.5;
    return fixedPointWhole(y) / p;
}

std::string FixedDecimalsText(double x, int n) {
    std::array<char, 352> buffer{}; // the largest double in full, and its decimals
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                   std::chars_format::fixed, std::clamp(n, 0, 15))
                         .ptr;
    return std::string(buffer.data(), end);
}

namespace {

// Odd masks other than 1 are refused.
bool refusedMask(std::uint16_t mask) {
    return (mask & 1) != 0 && mask != 1;
}

// The bits a mask acts on: a mask below 256 on the low byte, a larger one on the high byte
// only, with its own high byte as the bits.
std::uint16_t maskBits(std::uint16_t mask) {
    return mask < 256 ? mask : static_cast<std::uint16_t>(mask & 0xFF00);
}

} // namespace

bool SetWordBits(std::uint16_t& word, std::uint16_t mask) {
    if (refusedMask(mask))
        return false;
    word = static_cast<std::uint16_t>(word | maskBits(mask));
    return true;
}

bool ClearWordBits(std::uint16_t& word, std::uint16_t mask) {
    if (refusedMask(mask))
        return false;
    word = static_cast<std::uint16_t>(word & ~maskBits(mask));
    return true;
}

bool TestWordBits(std::uint16_t word, std::uint16_t mask) {
    const std::uint16_t bits = maskBits(mask);
    return (word & bits) == bits;
}

std::uint32_t ArrayDwordLE(std::span<const std::uint8_t> bytes, std::size_t i) {
    return fold(at(bytes, i, 4), 4, false);
}

std::uint32_t ArrayDwordBE(std::span<const std::uint8_t> bytes, std::size_t i) {
    return fold(at(bytes, i, 4), 4, true);
}

std::int16_t ArraySignedWordLE(std::span<const std::uint8_t> bytes, std::size_t i) {
    return static_cast<std::int16_t>(fold(at(bytes, i, 2), 2, false));
}

std::int16_t ArraySignedWordBE(std::span<const std::uint8_t> bytes, std::size_t i) {
    return static_cast<std::int16_t>(fold(at(bytes, i, 2), 2, true));
}

std::uint64_t BytesToNumberBE(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > 8)
        throw std::length_error("more than eight bytes do not fit one number");
    std::uint64_t v = 0;
    for (const std::uint8_t b : bytes)
        v = (v << 8) | b;
    return v;
}

std::uint32_t ArrayDwordLE(std::string_view bytes, std::size_t i) {
    return ArrayDwordLE(asBytes(bytes), i);
}
std::uint32_t ArrayDwordBE(std::string_view bytes, std::size_t i) {
    return ArrayDwordBE(asBytes(bytes), i);
}
std::int16_t ArraySignedWordLE(std::string_view bytes, std::size_t i) {
    return ArraySignedWordLE(asBytes(bytes), i);
}
std::int16_t ArraySignedWordBE(std::string_view bytes, std::size_t i) {
    return ArraySignedWordBE(asBytes(bytes), i);
}
std::uint64_t BytesToNumberBE(std::string_view bytes) {
    return BytesToNumberBE(asBytes(bytes));
}

} // namespace session

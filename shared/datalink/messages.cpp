/*
 * Turns bytes into decimal text, and script text into messages for the transmit ring. A script
 * line is copied, split into fields and read number by number into a ScriptLine, which becomes one
 * record pushed to the ring. The caller gets back the delay to wait, or a negative code when the
 * line held no data, memory ran out or the ring was full.
 */
#include "messages.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <string>

namespace dalcore {

namespace {

bool isDelimiter(char c) {
    return c == ' ' || c == ',' || c == '\t' || c == '\n';
}

// Splits at runs of blanks, commas, tabs and line feeds.
std::vector<std::string_view> splitFields(std::string_view line) {
    // The views point into the text of line, which must outlive them. A run of delimiters counts
    // as one, so "0.5,, 8" gives two fields and no empty one.
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isDelimiter(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isDelimiter(line[i]))
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// The leading decimal number of a field (optional sign); 0 when it has none.
template <class T> T leadingNumber(std::string_view field) {
    bool negative = false;
    // The sign is taken off here because from_chars does not accept a leading plus.
    if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
        negative = field[0] == '-';
        field.remove_prefix(1);
    }
    T value{};
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    (void)end;
    // from_chars leaves value unchanged when the number does not fit, so the limit is set by hand:
    // 99999999999 becomes 2147483647 for a 32-bit integer.
    if (ec == std::errc::result_out_of_range) {
        if constexpr (std::is_integral_v<T>)
            value = std::numeric_limits<T>::max();
        else
            value = std::numeric_limits<T>::infinity();
    } else if (ec != std::errc()) {
        value = T{};
    }
    if constexpr (std::is_integral_v<T>) {
        if (negative)
            return value == std::numeric_limits<T>::max() ? std::numeric_limits<T>::min()
                                                          : static_cast<T>(-value);
        return value;
    } else {
        return negative ? -value : value;
    }
}

std::int16_t delayMilliseconds(float seconds) {
    const double ms = std::trunc(static_cast<double>(seconds) * 1000.0);
    // Converting a double that is not finite or lies outside the 32-bit range would be undefined,
    // so such a delay counts as 0; 0.25 seconds gives 250.
    if (!std::isfinite(ms) || ms < std::numeric_limits<std::int32_t>::min() ||
        ms > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(ms)));
}

} // namespace

// Each byte takes four characters, 7 becoming "007 ", so text needs room for 4 * length of them.
// No terminator is written.
std::int16_t writeByteDigits(std::int16_t length, const std::uint8_t* bytes, char* text) {
    if (length <= 0)
        return 0;
    for (std::int16_t i = 0; i < length; ++i) {
        const std::uint8_t b = bytes[i];
        char* out = text + 4 * i;
        out[0] = static_cast<char>('0' + b / 100);
        out[1] = static_cast<char>('0' + b / 10 % 10);
        out[2] = static_cast<char>('0' + b % 10);
        out[3] = ' ';
    }
    return static_cast<std::int16_t>(4 * length);
}

ScriptLine parseScriptLine(std::string_view text) {
    ScriptLine line;
    const auto fields = splitFields(text);
    if (fields.size() < 3)
        return line;
    line.delaySeconds = leadingNumber<float>(fields[0]);
    line.priority = static_cast<std::uint8_t>(leadingNumber<std::int32_t>(fields[1]) & 0xFF);
    // Only the low byte of each number is kept: "0.5 8 128 300" gives priority 8 and the data
    // bytes 128 and 44. Fields beyond maxScriptBytes are ignored.
    for (std::size_t i = 2; i < fields.size() && line.data.size() < maxScriptBytes; ++i)
        line.data.push_back(
            static_cast<std::uint8_t>(leadingNumber<std::int32_t>(fields[i]) & 0xFF));
    line.hasData = true;
    return line;
}

std::int16_t queueScriptLine(TransmitRing& ring, const char* text, std::int16_t textLength) {
    ScriptLine line;
    // The text copy, the field list and the data bytes all allocate, so the try covers the whole
    // parse.
    try {
        // The text may hold a terminator before textLength: the line ends there.
        std::string copy(text ? text : "", text && textLength > 0 ? textLength : 0);
        copy.resize(std::char_traits<char>::length(copy.c_str()));
        line = parseScriptLine(copy);
    } catch (const std::bad_alloc&) {
        return -3;
    }
    if (!line.hasData)
        return -1;
    KMessage record{};
    record.length = static_cast<std::uint16_t>(line.data.size());
    record.priority = line.priority;
    std::copy(line.data.begin(), line.data.end(), record.bytes);
    // A true result means an older record was lost to make room; -2 then replaces the line's
    // delay.
    if (ring.push(record))
        return -2;
    return delayMilliseconds(line.delaySeconds);
}

} // namespace dalcore

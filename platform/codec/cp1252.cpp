/*
 * Converts text between Windows-1252 and UTF-8. One table for the bytes 0x80 to 0x9F serves both
 * directions, read by index when decoding and searched when encoding, so the two agree. Decoding
 * accepts every byte, while encoding puts the caller's replacement where a character has no byte
 * or the UTF-8 is malformed. The text filters work on the single-byte form, where one byte is one
 * character, and return UTF-8.
 */
#include "codec/cp1252.h"

#include <array>

namespace platform {
namespace {

// 0x80-0x9F; the undefined five keep their own number.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are enough, since the table's largest value is 0x2122. For example, 0x20AC becomes
// E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Gives the byte for a code point, or -1 when there is none. 0x20AC is entry 0 of the table and
// gives 0x80; 0xE9 stands for itself.
int encodeCodePoint(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

} // namespace

char32_t cp1252ToCodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return kHigh[byte - 0x80];
    return byte;
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        appendUtf8(out, cp1252ToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

// Refuses the controls, 0x7F and the five undefined bytes, although the converters pass all of
// these through.
bool isPrintableCp1252(unsigned char byte) {
    if (byte < 0x20 || byte == 0x7F)
        return false;
    return byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 && byte != 0x9D;
}

std::string printableCp1252Text(std::string_view utf8, std::size_t maxChars) {
    // Characters outside Windows-1252 become a zero byte and are dropped with the controls.
    std::string kept;
    for (const char c : utf8ToCp1252(utf8, '\0')) {
        // Counts only the characters kept, so dropped ones use up none of the limit: A, tab, B, C
        // with a limit of 2 gives AB.
        if (kept.size() == maxChars)
            break;
        if (isPrintableCp1252(static_cast<unsigned char>(c)))
            kept += c;
    }
    return cp1252ToUtf8(kept);
}

// Drops zero bytes wherever they stand and does not stop at the first: A, 0, B gives AB. Other
// controls stay.
std::string cp1252FieldToUtf8(std::string_view bytes) {
    std::string shown;
    for (const char c : bytes) {
        if (c != '\0')
            shown += c;
    }
    return cp1252ToUtf8(shown);
}

std::string utf8ToCp1252(std::string_view utf8, char replacement) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The number of continuation bytes the lead byte announces, or -1 for a byte that cannot
        // begin a sequence.
        const int extra = lead < 0x80             ? 0
                          : (lead & 0xE0) == 0xC0 ? 1
                          : (lead & 0xF0) == 0xE0 ? 2
                          : (lead & 0xF8) == 0xF0 ? 3
                                                  : -1;
        // Also false for a sequence cut off by the end of the text, which keeps the loop below
        // from reading past it.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < utf8.size();
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three extra
        // bytes. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        char32_t cp = ok ? (extra == 0 ? lead : lead & (0x3F >> extra)) : 0;
        for (int k = 1; ok && k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + k]);
            ok = (cont & 0xC0) == 0x80;
            cp = (cp << 6) | (cont & 0x3F);
        }
        if (!ok) {
            out += replacement;
            // Moves on by one byte only, so a good character after a broken sequence is still
            // found: E2 82 41 gives two replacements, then A.
            ++i;
            continue;
        }
        i += 1 + static_cast<std::size_t>(extra);
        const int byte = encodeCodePoint(cp);
        // A well-formed character outside Windows-1252 costs one replacement, however many bytes
        // it had.
        out += byte < 0 ? replacement : static_cast<char>(byte);
    }
    return out;
}

} // namespace platform

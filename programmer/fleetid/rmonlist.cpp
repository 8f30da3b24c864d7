/*
 * Turns a text list of "name,code" lines into parameters sorted by name, and converts lists of
 * codes to and from a fixed-size block of two-byte entries. Reading a file loads it whole and
 * hands the text to the parser, which counts unusable lines instead of failing. The functions
 * share no state, only the entry count that sets the block size.
 */
#include "fleetid/rmonlist.h"

#include "tables/oxdparameterdata.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace qwl3::fleetid {

namespace {

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A decimal number with an optional fraction (dropped); nullopt for anything else or a code
// outside 0-65535.
std::optional<int> codeOf(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long value = 0;
    std::size_t i = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Checking after each digit keeps the value small, so a very long digit string cannot
        // overflow.
        if (value > 65535)
            return std::nullopt;
    }
    if (i == 0)
        return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        }
    }
    // Trailing text rejects the field. "-0" passes as 0 and "12.9" gives 12, but "-5" and ".5"
    // give nullopt.
    if (i != text.size() || (negative && value != 0))
        return std::nullopt;
    return static_cast<int>(value);
}

bool lessByName(const RmonParameter& a, const RmonParameter& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) {
                                            return std::tolower(static_cast<unsigned char>(x)) <
                                                   std::tolower(static_cast<unsigned char>(y));
                                        });
}

} // namespace

RmonFile parseRmon(std::string_view text) {
    RmonFile file;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t comma = line.find(',');
        const std::optional<int> code =
            comma == std::string_view::npos ? std::nullopt : codeOf(line.substr(comma + 1));
        // Blank lines, a heading and lines without a comma count as skipped. The split is at the
        // first comma, so "A,12,3" is skipped too, because "12,3" is no number.
        if (!code) {
            ++file.skipped;
            continue;
        }
        file.parameters.push_back({std::string(line.substr(0, comma)), *code});
    }
    // Names that differ only in case compare equal, and the stable sort keeps them in file order.
    std::stable_sort(file.parameters.begin(), file.parameters.end(), lessByName);
    return file;
}

std::optional<RmonFile> readRmon(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Nullopt means the file could not be read; an empty file gives an empty list.
    if (!in)
        return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return parseRmon(text);
}

std::vector<int> storedCodes(std::string_view bytes) {
    std::vector<int> codes;
    // Bytes past the end read as zero, so short input still yields the full number of codes.
    const auto byte = [&bytes](std::size_t i) {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
    };
    // The low byte comes first: 0x34, 0x12 gives 0x1234, or 4660.
    for (std::size_t k = 0; k < tables::OxdParameterData::EntryCount; ++k)
        codes.push_back(byte(2 * k) | byte(2 * k + 1) << 8);
    return codes;
}

std::string entryBytes(const std::vector<int>& codes) {
    std::string bytes(2 * tables::OxdParameterData::EntryCount, '\0');
    // Codes beyond the block are dropped, and entries without a code stay zero.
    for (std::size_t k = 0; k < codes.size() && 2 * k + 1 < bytes.size(); ++k) {
        bytes[2 * k] = static_cast<char>(codes[k] & 0xFF);
        bytes[2 * k + 1] = static_cast<char>((codes[k] >> 8) & 0xFF);
    }
    return bytes;
}

std::string unknownCodeName(int code) {
    return "Unknown (code " + std::to_string(code) + ")";
}

} // namespace qwl3::fleetid

/*
 * Turns INI text into a map of sections, each holding a map of keys to values, and answers lookups
 * on it. Reading a file gathers its bytes up to a size limit and hands them to the parser, which
 * walks the text line by line and carries the current section along. Names are stored in lower
 * case and lookups lower the asked name the same way, so both sides must keep using the same
 * helper.
 */
#include "rp1210/ini.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace platform {

// Works on bytes without a locale: bytes from 0x80 stay unchanged, so letters outside ASCII match
// only in the same case.
std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The result is a view into the given text and must not outlive it.
std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

IniFile IniFile::parse(std::string_view text) {
    IniFile ini;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3); // byte order mark
    }
    // Null until the first section line, so keys above it are dropped. The pointer stays valid
    // while sections are added because std::map does not move its elements.
    std::map<std::string, std::string>* section = nullptr;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        line = trimBlanks(line);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const auto close = line.find(']');
            // In "[ Abc ]" the bracket closes at index 6, so the 5 characters after the opening
            // one are taken and trimmed to "Abc". Without a closing bracket the rest of the line
            // is the name.
            const auto name = trimBlanks(line.substr(
                1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            section = &ini.sections_[asciiLower(name)];
            continue;
        }
        const auto eq = line.find('=');
        if (section == nullptr || eq == std::string_view::npos) {
            continue;
        }
        // emplace leaves an existing key alone, also when a section is opened again further down.
        // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c".
        section->emplace(asciiLower(trimBlanks(line.substr(0, eq))),
                         std::string(trimBlanks(line.substr(eq + 1))));
    }
    return ini;
}

std::optional<IniFile> IniFile::read(const std::filesystem::path& file, std::string* error) {
    auto refuse = [&](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return refuse("cannot read " + file.string());
    }
    // Read in pieces, so that a small file takes little memory; a byte more than the limit
    // tells a file that is too large without reading it all.
    std::string text;
    std::vector<char> piece(64 * 1024);
    while (text.size() <= kMaxFileSize) {
        const auto room = std::min<std::uintmax_t>(piece.size(), kMaxFileSize + 1 - text.size());
        in.read(piece.data(), static_cast<std::streamsize>(room));
        text.append(piece.data(), static_cast<std::size_t>(in.gcount()));
        // The last, short read sets the fail state too, so its bytes are appended before this test
        // and only bad() counts as an error.
        if (!in) {
            break;
        }
    }
    if (in.bad()) {
        return refuse("cannot read " + file.string());
    }
    if (text.size() > kMaxFileSize) {
        return refuse(file.string() + " is larger than " + std::to_string(kMaxFileSize) +
                      " bytes; no RP1210 INI file is that large, so it is not read");
    }
    return parse(text);
}

bool IniFile::hasSection(std::string_view section) const {
    return sections_.count(asciiLower(section)) != 0;
}

std::string IniFile::value(std::string_view section, std::string_view key) const {
    const auto s = sections_.find(asciiLower(section));
    if (s == sections_.end()) {
        return {};
    }
    const auto k = s->second.find(asciiLower(key));
    return k == s->second.end() ? std::string() : k->second;
}

} // namespace platform

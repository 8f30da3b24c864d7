#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A Windows-style INI file: [section] lines and key=value lines. Section and key names match
// without regard to case; blanks around names and values are dropped, ';' starts a comment
// line, CRLF and LF line ends both work. The first of two equal keys in a section wins.
class IniFile {
public:
    // The largest file read: far beyond any real RP1210 INI file.
    static constexpr std::uintmax_t kMaxFileSize = 1024 * 1024;

    static IniFile parse(std::string_view text);
    // nullopt when the file cannot be read or is larger than kMaxFileSize; `error` (may be
    // null) then says why.
    static std::optional<IniFile> read(const std::filesystem::path& file,
                                       std::string* error = nullptr);

    bool hasSection(std::string_view section) const;
    // Empty when the section or key is missing.
    std::string value(std::string_view section, std::string_view key) const;

private:
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

// Lower-case ASCII copy.
std::string asciiLower(std::string_view text);

// Blanks and tabs removed from both ends.
std::string_view trimBlanks(std::string_view text);

} // namespace platform

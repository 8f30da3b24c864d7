#pragma once

// The dash display's custom page list without widgets: the parameter file (one parameter a
// line: the name, a comma, the decimal code) and the ten two-byte entries of
// OxdParameterData (the code's low byte, then its page, code / 256).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qwl3::fleetid {

inline constexpr const char* RmonFileName = "rmon2.dat";

struct RmonParameter {
    std::string name; // the text before the first comma, as written (Windows-1252)
    int code = 0;     // 0-65535
    bool operator==(const RmonParameter&) const = default;
};

struct RmonFile {
    std::vector<RmonParameter> parameters; // sorted by name (case ignored), stable
    int skipped = 0; // lines without a comma, without a number, or with a code out of range
};

// The parameters of the file's text (lines end in LF or CR LF; a last line without its end
// counts, the empty rest after the last line end does not).
RmonFile parseRmon(std::string_view text);
// The file at path; nullopt when it cannot be read.
std::optional<RmonFile> readRmon(const std::filesystem::path& path);

// The codes of the stored entries (bytes missing count as 0).
std::vector<int> storedCodes(std::string_view bytes);
// The entries' bytes for codes in display order, the rest of the ten entries 0.
std::string entryBytes(const std::vector<int>& codes);

// The chosen list's text of a code the file does not list.
std::string unknownCodeName(int code);

} // namespace qwl3::fleetid

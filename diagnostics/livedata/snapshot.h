#pragma once

// The parameter snapshot: one page of what the monitor shows, appended to a text file in
// the working folder named after the chassis serial number. Lines end in CR LF, in the
// Windows-1252 code page; the page ends with a form feed line.

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace livedata {

struct SnapshotRow {
    std::string description; // UTF-8
    std::string value;
    std::string unit;
};

struct SnapshotPage {
    std::string vin;
    std::tm now{};                         // the PC's local date and time
    std::vector<SnapshotRow> advancedRows; // empty in the standard view
    std::vector<SnapshotRow> rows;
    std::vector<std::string> advancedTexts; // the two reason boxes in the advanced view
    std::array<std::string, 8> states;
    int faultCount = 0;
};

// "KD" + the first six characters of the serial number kept to letters, digits, blanks,
// '-' and '_' + ".PRM".
std::string snapshotFileName(const std::string& chassisSerialNumber);

// The page as the file holds it (Windows-1252, CR LF, no NUL bytes).
std::string snapshotText(const SnapshotPage& page);

// The folder the monitor writes its snapshots to: the working folder (empty when it cannot be
// read).
std::filesystem::path snapshotFolder();

// Appends the page to the file in the folder; an empty text on success, else what failed.
std::string appendSnapshot(const std::filesystem::path& folder,
                           const std::string& chassisSerialNumber, const SnapshotPage& page);

// The most a snapshot file read back may hold: some two thousand pages. A larger file is no
// file of the monitor's and is refused rather than read into memory.
inline constexpr std::uintmax_t SnapshotFileLimit = std::uintmax_t{4} << 20;

// A snapshot file read back for display or printing: its lines, each ended by CR LF, or the
// reason it could not be read.
struct SnapshotLines {
    std::optional<std::string> text;
    std::string failure;
};

inline constexpr const char* SnapshotNotFound = "File not found";
inline constexpr const char* SnapshotTooLarge =
    "The file is too large to be a parameter snapshot (over 4 MB).";
inline constexpr const char* SnapshotUnreadable = "The file could not be read.";

// Reads the file line by line: each line (ended by LF, or by the end of the file) loses its
// trailing CR and LF characters and gains CR LF. A plain file over SnapshotFileLimit bytes is
// refused unread; of anything else (a device, a pipe) at most that many bytes are read.
SnapshotLines readSnapshotLines(const std::filesystem::path& file);

// The same for the file's bytes already in memory (no size bound).
std::string snapshotLines(std::string_view bytes);

// UTF-8 to Windows-1252 for the characters the monitor shows (Latin-1 and ASCII); others
// become '?'. NUL bytes are dropped.
std::string toWindows1252(const std::string& utf8);

} // namespace livedata

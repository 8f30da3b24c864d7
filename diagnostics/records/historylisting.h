#pragma once

// The programming history listing: where each section lies at a software step, the records
// of a section's bytes sorted newest first, and the lines of the listing. No controller
// exchange; times are unsigned 32-bit seconds since 1970 (UTC), shown in local time.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tvx3::records {

// The texts of the reason mask's bits, bit 0 first.
const std::array<std::string, 16>& ChangeTypeNames();

// The vehicle controller's groups: factory, vehicle, customer and fleet data. Their size and
// place at a step are the kernel's (HistoryRecordsPerGroup, HistoryGroupOffset).
inline constexpr int VehicleGroups = 4;

// The engine table 0 layouts: 16-byte records (ten per section) or 22-byte ones (eight).
struct EngineHistoryLayout {
    int recordSize;
    int records;
    int factoryOffset;
    int customerOffset;
    int length() const { return recordSize * records; }
};
EngineHistoryLayout engineHistoryLayout(bool advancedEngine);

struct ListedRecord {
    std::string bytes;      // the whole record as stored
    std::uint32_t time = 0; // "0000" counts as 0
    std::uint32_t hours = 0;
    std::uint16_t mask = 0;
};

// The records of a vehicle group's bytes (16-byte records, time least significant first).
std::vector<ListedRecord> vehicleRecords(std::string_view bytes);
// The records of an engine section's bytes in its layout.
std::vector<ListedRecord> engineRecords(std::string_view bytes, const EngineHistoryLayout& layout);
// Newest first by exchange sort; records of equal time swap as the exchange sort swaps them.
void sortNewestFirst(std::vector<ListedRecord>& records);

// Turns controller seconds into the date text shown.
using DateTextOf = std::function<std::string(std::uint32_t seconds)>;
// The local date-time in the general date format.
std::string localDateText(std::uint32_t seconds);

// A section's lines with CR LF ends: the heading, a line per listed record (and in the
// 22-byte layout a line per reason bit), and an empty line. A vehicle record is listed
// unless its location starts with "00000", an engine record unless with five blanks; a blank
// record (every byte equal to the first, as a slot never written) is never listed.
std::string vehicleSectionText(const std::string& heading, std::vector<ListedRecord> records,
                               const DateTextOf& dateText);
std::string engineSectionText(const std::string& heading, std::vector<ListedRecord> records,
                              bool withHours, const DateTextOf& dateText);
inline constexpr const char* UnavailableEngineLine =
    "Engine ECU Histories Unavailable from Cummins Engine";

} // namespace tvx3::records

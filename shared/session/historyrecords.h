#pragma once

// Programming history records as the controllers keep them, and the choices made on them,
// without any controller exchange:
// - ProgHistoryRecord, 16 bytes: 12 characters of location, then the time (controller seconds)
//   least significant byte first. Vehicle controller (directory entry 222) and the earlier
//   engine family (engine table 0).
// - Edc7HistoryRecord, 22 bytes: 12 characters of location, the time, the engine hours and the
//   reason mask, each most significant byte first. The later engine family (engine table 0).
// Byte strings hold one character per controller byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace session {

inline constexpr std::size_t HistoryLocationLength = 12;
inline constexpr std::size_t ProgHistoryRecordSize = 16;
inline constexpr std::size_t Edc7HistoryRecordSize = 22;
// Time bytes that count as empty: the characters "0000" (everywhere) and "1---" (writers).
inline constexpr std::uint32_t EmptyTimeZeros = 808464432;
inline constexpr std::uint32_t EmptyTimeDashes = 757935409;

// The vehicle controller's history table (directory entry 222): four groups from offset 2,
// one per data type (0 factory, 1 vehicle, 2 customer, 3 fleet data).
// Records per group at a software step: 3 at steps 43 and 52, 5 at 69, 76 and 79, else 10.
int HistoryRecordsPerGroup(int step);
// Offset of a group: 2 + group x records x 16.
int HistoryGroupOffset(int step, int group);

// The earlier engine family's groups in engine table 0: ten records at group x 160.
inline constexpr int EecuHistoryRecords = 10;
inline constexpr int EecuHistoryGroupLength = EecuHistoryRecords * 16;
// The later engine family's banks in engine table 0: eight records at 1 and 177.
inline constexpr int Edc7HistoryRecords = 8;
inline constexpr int Edc7FactoryBank = 1;
inline constexpr int Edc7CustomerBank = 177;
inline constexpr int Edc7BankLength = Edc7HistoryRecords * 22;

struct ProgHistoryRecord {
    std::string location;   // 12 characters, NUL characters read as blanks
    std::uint32_t time = 0; // as stored
    bool operator==(const ProgHistoryRecord&) const = default;
};

// The records of a group's bytes, as many whole records as the bytes hold.
std::vector<ProgHistoryRecord> SplitProgHistory(std::string_view bytes);
// The time of a record as the readers count it ("0000" is 0) and as the writers count it
// ("1---" is 0 as well).
std::uint32_t ReaderTime(std::uint32_t stored);
std::uint32_t WriterTime(std::uint32_t stored);
// The record to show: the first with the largest reader time; 0 for no records.
std::size_t NewestProgHistory(const std::vector<ProgHistoryRecord>& records);
// The record to overwrite: the first with the smallest writer time (the oldest or the first
// empty one); 0 for no records.
std::size_t OldestProgHistory(const std::vector<ProgHistoryRecord>& records);
// A record's 16 bytes: the location cut or blank-padded to 12 characters, then the time.
std::string EncodeProgHistoryRecord(std::string_view location, std::uint32_t time);

// A summary: the location without trailing blanks, a blank, and the local date and time.
std::string ProgHistorySummaryText(const ProgHistoryRecord& record);

// One record of the later engine family as the kernel keeps it.
struct Edc7HistoryRecord {
    std::string location = std::string(HistoryLocationLength, ' ');
    double time = 0;
    double hours = 0;
    std::int32_t mask = 0;
    bool operator==(const Edc7HistoryRecord&) const = default;
};
using Edc7HistoryBank = std::array<Edc7HistoryRecord, Edc7HistoryRecords>;

// True when every character equals the first (an empty text too).
bool histRecIsBlank(std::string_view record);
// One record of 22 bytes (fewer bytes read as a blank record).
Edc7HistoryRecord DecodeEdc7HistoryRecord(std::string_view bytes);
// The eight records of a bank's 176 bytes.
Edc7HistoryBank DecodeEdc7HistoryBank(std::string_view bytes);
// A record's 22 bytes: location cut or blank-padded to 12, time and hours as unsigned 32-bit
// numbers and the low 16 bits of the mask, each most significant byte first.
std::string EncodeEdc7HistoryRecord(const Edc7HistoryRecord& record);
// Bubble sort by time, newest first; records of equal time keep their order.
void SortEdc7HistoryRecords(Edc7HistoryBank& records);
// The slot to overwrite: the first record with the smallest time.
int NextEdc7HistorySlot(const Edc7HistoryBank& records);
// A summary: the 12-character location, a blank and the local date and time, trailing
// blanks removed from the whole.
std::string Edc7HistorySummaryText(const Edc7HistoryRecord& record);

// A local date-time (day number from 1899-12-30, time as the fraction) in the general date
// format: "6/1/2024 12:30:10 PM"; the date alone at midnight, the time alone on day 0.
std::string GeneralDateText(double date);

} // namespace session

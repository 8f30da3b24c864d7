#pragma once

// Programming histories as the simulated controllers keep them: the vehicle controller's
// table of directory entry 222 (a two-byte head, then four groups of 16-byte records whose
// size depends on the software step) and engine table 0, in the earlier engine family's
// layout (four groups of ten 16-byte records) or the later one's (two banks of eight 22-byte
// records). Tests build table images with these and read back what the tool wrote.

#include "controller.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace sim {

class ProprietarySide;

// One 16-byte record: 12 characters of location, then the time (seconds since 1970, UTC),
// least significant byte first.
struct HistoryRecord {
    std::string location; // 12 bytes as stored; shorter texts are blank-padded when encoded
    std::uint32_t time = 0;
    bool operator==(const HistoryRecord&) const = default;
};

// One 22-byte record of the later engine family: location, time, engine hours and reason
// mask, each number most significant byte first.
struct Edc7Record {
    std::string location;
    std::uint32_t time = 0;
    std::uint32_t hours = 0;
    std::uint16_t mask = 0;
    bool operator==(const Edc7Record&) const = default;
};

inline constexpr std::size_t historyRecordSize = 16;
inline constexpr std::size_t edc7RecordSize = 22;
// The time bytes "0000", which count as no time.
inline constexpr std::uint32_t emptyHistoryTime = 0x30303030;

Bytes encode(const HistoryRecord& record);
Bytes encode(const Edc7Record& record);
// A record without location or time: 12 blanks and the time bytes "0000".
Bytes emptyHistoryRecord();
// A record never written, as the vehicle controller holds it: the character "0" in all 16
// bytes.
Bytes neverWrittenHistoryRecord();
// A record never written, as the earlier engine family holds it: 16 blanks.
Bytes neverWrittenEngineHistoryRecord();
// A blank record of the later engine family: 22 bytes of 0xFF.
Bytes blankEdc7Record();
HistoryRecord decodeHistoryRecord(std::span<const std::uint8_t> bytes);
Edc7Record decodeEdc7Record(std::span<const std::uint8_t> bytes);

// The vehicle controller's history table at a software step.
// Records per group: 3 at steps 43 and 52, 5 at 69, 76 and 79, 10 at every other step.
int historyGroupSize(int step);
// Group 0 factory, 1 vehicle, 2 customer, 3 fleet data: at 2 + group x size x 16.
std::size_t historyGroupOffset(int step, int group);
std::size_t historyTableSize(int step);
// The table with the records given, per group from its first record, and `fill` in every
// other record.
Bytes vehicleHistoryImage(int step, const std::map<int, std::vector<HistoryRecord>>& groups = {},
                          const Bytes& fill = emptyHistoryRecord());
std::vector<HistoryRecord> vehicleHistoryGroup(const Bytes& image, int step, int group);
// Gives the side the table as table `table` under directory entry 222.
void addVehicleHistory(ProprietarySide& side, int step, Bytes image, std::uint8_t table = 9);

// Engine table 0.
inline constexpr std::size_t engineHistoryTableSize = 640;
inline constexpr std::size_t earlierGroupRecords = 10;
inline constexpr std::size_t edc7BankRecords = 8;
inline constexpr std::size_t edc7FactoryBank = 1;
inline constexpr std::size_t edc7CustomerBank = 177;
// Earlier family: group g (0-3) of ten records at g x 160, `fill` unless given.
Bytes earlierEngineHistoryImage(const std::map<int, std::vector<HistoryRecord>>& groups = {},
                                const Bytes& fill = emptyHistoryRecord());
std::vector<HistoryRecord> earlierEngineHistoryGroup(const Bytes& image, int group);
// Later family: the factory bank at 1 and the customer bank at 177, blank unless given;
// the rest of the table zero.
Bytes edc7EngineHistoryImage(const std::vector<Edc7Record>& factory = {},
                             const std::vector<Edc7Record>& customer = {});
std::vector<Edc7Record> edc7EngineHistoryBank(const Bytes& image, std::size_t offset);

} // namespace sim

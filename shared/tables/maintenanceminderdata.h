#pragma once

// MaintenanceMinderControlData (vehicle controller, directory entry 248, its length in entry
// 249): the maintenance intervals of the fifteen items, one 18-byte record per item in record
// order, read and written as one block from offset 2. Each record: u32 distance interval
// (0.01 km), u8 alarm %, u8 reserved, u32 engine-hours interval (seconds), u8 alarm %, u8
// reserved, u32 time interval (seconds), u8 alarm %, u8 reserved. Reserved bytes are written 0.

#include "tables/parameter.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tables::MaintenanceMinderControlData {

inline constexpr int Entry = 248;
inline constexpr int LengthEntry = 249;
inline constexpr int Items = 15;
inline constexpr int RecordSize = 18;

inline constexpr Parameter Intervals{.name = "MaintenanceIntervals",
                                     .entry = Entry,
                                     .offset = 2,
                                     .length = Items * RecordSize,
                                     .kind = Kind::Text};

inline constexpr const Parameter* Parameters[] = {&Intervals};

// Where a record lies in the table, and its three intervals within it.
constexpr int recordOffset(int record) {
    return Intervals.offset + record * RecordSize;
}
inline constexpr int DistanceAt = 0;
inline constexpr int EngineHoursAt = 6;
inline constexpr int TimeAt = 12;
// The oil and filter record.
inline constexpr int OilAndFilterRecord = 2;

// One item's record. Intervals of 0 are switched off.
struct Record {
    std::uint32_t distance = 0; // 0.01 km
    std::uint8_t distanceAlarm = 0;
    std::uint32_t engineSeconds = 0;
    std::uint8_t engineAlarm = 0;
    std::uint32_t timeSeconds = 0;
    std::uint8_t timeAlarm = 0;

    bool operator==(const Record&) const = default;
};
using Records = std::array<Record, Items>;

// The records of the block (missing bytes count as 0; reserved bytes are ignored).
Records decode(std::string_view block);
// The 270-byte block, reserved bytes 0.
std::string encode(const Records& records);

} // namespace tables::MaintenanceMinderControlData

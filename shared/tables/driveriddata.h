#pragma once

// DriverIdData (vehicle controller, directory entry 246): the driver IDs the dash display
// accepts, as one area of records from offset 2. A record is the ID's digits (byte values
// 0-9, 0x20 blank) followed by its access level code; its length is FleetData's
// DriverIdRecordLength (the ID length + 1). An empty record is all 0x20.

#include "tables/parameter.h"

namespace tables::DriverIdData {

inline constexpr int Entry = 246;

// The whole area below step 69; from step 69 only its first AreaLengthFrom69 bytes are used.
inline constexpr Parameter DriverIdArea{
    .name = "DriverIdArea", .entry = Entry, .offset = 2, .length = 60, .kind = Kind::Text};
inline constexpr int AreaLength = 60;
inline constexpr int AreaLengthFrom69 = 30;
inline constexpr int ShortAreaStep = 69;

// Access level codes.
inline constexpr int FullAccess = 1;
inline constexpr int PowerLimited = 3;
inline constexpr int SpeedLimited = 5;
inline constexpr int TheftMode = 7;
inline constexpr int Blank = 0x20;

// Record lengths a controller may hold (ID lengths 3-9).
inline constexpr int ShortestRecord = 4;
inline constexpr int LongestRecord = 10;

inline constexpr const Parameter* Parameters[] = {&DriverIdArea};

} // namespace tables::DriverIdData

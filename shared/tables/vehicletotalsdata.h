#pragma once

// VehicleTotalsData (vehicle controller, directory entry 280, its length at 281): the trip
// snapshots of the life counters, one unsigned 32-bit little-endian value per counter. The
// controller has two layouts: the earlier one below step 69 and the later one from step 69.
// From step 79 the snapshot of a maximum holds the trip maximum itself, and three fields
// follow the later layout's counters.

#include <array>

namespace tables::VehicleTotalsData {

inline constexpr int Entry = 280;
inline constexpr int LengthEntry = 281;
// The first step of the later layout, and of the trip maxima and the extra fields.
inline constexpr int LaterLayoutStep = 69;
inline constexpr int TripMaximaStep = 79;

// A field that a layout does not have.
inline constexpr int Absent = -1;

// The snapshot of one life counter (its RAM-monitor entry) in each layout.
struct Snapshot {
    int counterEntry;
    int earlierOffset;
    int laterOffset;
};

// In offset order of the earlier layout.
inline constexpr std::array<Snapshot, 48> Snapshots{{
    {3, 10, 10},       // total fuel
    {5, 14, Absent},   // key switch on occurrences
    {6, 18, Absent},   // engine revolutions
    {7, 22, Absent},   // cranking time
    {300, 26, 14},     // PTO 1 time
    {301, 30, 18},     // PTO 1 fuel
    {302, 34, 22},     // PTO 2 time
    {303, 38, 26},     // PTO 2 fuel
    {304, 42, Absent}, // moving PTO 1 time
    {305, 46, Absent}, // moving PTO 1 fuel
    {306, 50, 30},     // moving PTO 1 distance
    {307, 54, Absent}, // moving PTO 2 time
    {308, 58, Absent}, // moving PTO 2 fuel
    {309, 62, 34},     // moving PTO 2 distance
    {310, 66, 38},     // active fault occurrences
    {311, 70, 42},     // active fault time
    {312, 74, 46},     // hard braking occurrences
    {314, 82, 54},     // traction loss occurrences
    {316, 90, Absent}, // true idle time
    {317, 94, Absent}, // true idle fuel
    {318, 98, 62},     // idle time
    {319, 102, 66},    // idle fuel
    {320, 106, 70},    // hand throttle time
    {321, 110, 74},    // hand throttle fuel
    {322, 114, 78},    // hand throttle distance
    {2, 118, 82},      // vehicle time
    {4, 122, 86},      // distance
    {8, 126, 90},      // engine running time
    {9, 130, 94},      // engine running fuel
    {323, 134, 98},    // vehicle moving time
    {324, 138, 102},   // vehicle moving fuel
    {325, 142, 106},   // delayed idle time
    {326, 146, 110},   // delayed idle fuel
    {327, 150, 114},   // cruise time
    {328, 154, 118},   // cruise fuel
    {329, 158, 122},   // cruise distance
    {330, 162, 126},   // engine overspeed time
    {331, 166, 130},   // engine overspeed maximum, 1/8 rpm
    {332, 170, 134},   // fueled vehicle overspeed time
    {333, 174, 138},   // vehicle overspeed occurrences
    {334, 178, 142},   // vehicle overspeed time
    {335, 182, 146},   // vehicle overspeed maximum, 1/256 km/h
    {79, 186, 150},    // fueled engine overspeed time
    {86, 190, 154},    // maximum engine speed, 1/8 rpm
    {16, 194, 158},    // maximum vehicle speed, 1/256 km/h
    {567, 198, 162},   // sweet spot time
    {568, 202, 166},   // sweet spot fuel
    {569, 206, 170},   // sweet spot distance
}};

// The step-79 fields of the later layout.
inline constexpr int SevereEngineOverspeedOccurrences = 234;
inline constexpr int SevereEngineOverspeedMaximum = 238; // 1/8 rpm
inline constexpr int FanClutchCycles = 242;

// The snapshot offset of a counter in the layout of the step; Absent when it has none.
constexpr int snapshotOffset(int counterEntry, int step) {
    const auto pick = [step](const Snapshot& s) {
        return step >= LaterLayoutStep ? s.laterOffset : s.earlierOffset;
    };
    for (const Snapshot& s : Snapshots)
        if (s.counterEntry == counterEntry)
            return pick(s);
    return Absent;
}

} // namespace tables::VehicleTotalsData

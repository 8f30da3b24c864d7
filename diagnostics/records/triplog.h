#pragma once

// The vehicle data log's lines: life counters with their Vehicle Trip values (growth since the
// controller's snapshot) and the ratios worked out from them, built from what was read. A
// value whose read failed shows "N/A", and so does every ratio that uses it.

#include "session/unittables.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tvx3::records {

inline constexpr int LogLineCount = 77;
// The log's lines, index 0 for line 1; a hidden line holds HiddenLine.
using LogLines = std::array<std::string, LogLineCount>;
inline constexpr const char* HiddenLine = "Nothing";
// The line after the last counter row (the last sweet-spot row).
inline constexpr int LastCounterLine = 54;

// What a load read; an absent value is one whose read failed or was not made.
struct TripReadings {
    int step = 0;
    std::map<int, std::uint32_t> counters; // life counters by RAM-monitor entry
    std::optional<std::string> totals;     // the VehicleTotalsData image
    std::optional<std::string> tripData;   // the TripData image
    std::optional<std::string> vin;        // 17 bytes
};

// How a counter row turns counts into the value shown.
enum class Conversion { Hours, Minutes, Fuel, Distance, Count, EngineSpeedMax, VehicleSpeedMax };
// Where a row's unit text comes from.
enum class LabelUnit { None, Volume, Distance, Speed, Economy };

// One counter row (lines 4 to 54).
struct CounterRow {
    int line;
    const char* label;
    LabelUnit unit;
    int entry; // the life counter's RAM-monitor entry
    Conversion conversion;
    bool whole; // whole numbers, else one decimal
    bool maximum;
};
const std::vector<CounterRow>& counterRows();

// The RAM-monitor entries of the life counters a load of the step reads, in line order.
std::vector<int> countersToRead(int step);

// "########0.0", right-aligned in 12 characters (longer texts stay whole).
std::string Formatv(double value);
// "########0" with halves away from zero, right-aligned in 12 characters.
std::string Formatv2(double value);
// Cut or padded with spaces to 40 characters.
std::string labelField(const std::string& label);

// The 77 lines for the readings in the unit system given.
LogLines Load_Trips(const TripReadings& readings, const session::UnitNamesRecord& names,
                    const session::UnitFactorsRecord& factors);

// The shown text: the visible lines, each followed by CR LF.
std::string logText(const LogLines& lines);

} // namespace tvx3::records

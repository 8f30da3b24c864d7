#pragma once

// The parameter monitor's advanced engine view without widgets: its eight fixed PID rows, the
// engine RAM-monitor values behind its sixteen further rows, and the two reason boxes that say
// why torque is limited and why EGR is off.

#include "diagnostics/livedata/pidscale.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace livedata {

// Engine parts that report the DERP value (RAM-monitor entry 98, display row 23).
bool reportsDerp(std::string_view eecuSoftwarePart);

struct AdvancedPid {
    int pid;
    std::uint8_t mid;
    const char* caption;
};
inline constexpr std::array<AdvancedPid, 8> AdvancedPids = {{
    {190, 128, "Engine Speed"},
    {91, 142, "Accelerator Position"},
    {92, 128, "Engine Load"},
    {439, 128, "Boost Pressure (AC)"},
    {84, 142, "Road Speed"},
    {110, 128, "Coolant Temperature"},
    {105, 128, "Inlet Manifold Temp"},
    {171, 128, "Ambient Temp"},
}};

inline constexpr int AdvancedRowCount = 24;
inline constexpr int DerpRow = 23;

// Display rows 8-23: caption and RAM-monitor value slot.
struct AdvancedErmonRow {
    int slot;
    const char* caption;
};
inline constexpr std::array<AdvancedErmonRow, 16> AdvancedErmonRows = {{
    {12, "Ambient Pressure"},
    {14, "Compressor Inlet Temp"},
    {15, "Inlet Relative Humidity"},
    {9, "Turbo Wheel Speed"},
    {10, "Compressor Discharge Temp"},
    {5, "Turbo Target Vane Position"},
    {6, "Turbo Actual Vane Position"},
    {13, "Aftercooler Outlet Temp"},
    {11, "EGR Gas Temp"},
    {3, "EGR Flow Allowed"},
    {7, "Target EGR Flow"},
    {8, "Measured EGR Flow"},
    {4, "EGR Valve Position"},
    {17, "Fan Speed"},
    {16, "Exhaust Maniforld Temp"},
    {18, "DERP"},
}};

// The value text of a fixed PID row from readPID's raw value (-1: no store, "N/A").
std::string advancedPidText(const PidScaleTable& table, int pid, std::int32_t raw, bool metric);

// Every text a display row (0-23) can show, in either unit system: its values at both ends
// of the raw range, the marks "N/A" and (PID rows) "FAULT". The value labels are sized for
// the widest of them.
std::vector<std::string> advancedRowTexts(const PidScaleTable& pids, const ErmonScaleTable& ermon,
                                          int row);
// A display row's unit texts in the two unit systems.
std::array<std::string, 2> advancedRowUnits(const PidScaleTable& pids, const ErmonScaleTable& ermon,
                                            int row);

// The engine RAM-monitor reads of one poll, in order: a single entry, or a group of
// consecutive variables from the entry.
struct ErmonRead {
    int entry;
    int variables; // 1: a single entry
    int count;     // bytes in all
};
std::vector<ErmonRead> ermonReads(bool derp);

// The twenty value slots; an empty slot was not read or its read failed.
using ErmonValues = std::array<std::optional<int>, ErmonScaleRows>;

// Reads the values with read (true: the buffer holds the read's bytes). A failed read leaves
// its slots empty and skips the remaining reads: a silent controller costs one read's wait.
using ErmonReader = std::function<bool(const ErmonRead&, std::span<std::uint8_t>)>;
ErmonValues readErmonValues(bool derp, const ErmonReader& read);

// A RAM-monitor row's value text ("N/A" for an empty slot; slot 3 "YES" or "NO").
std::string ermonRowText(const ErmonScaleTable& table, int slot, const ErmonValues& values,
                         bool metric);

// The reason lines, each a TAB, the text and CR LF.
std::string torqueLimitText(int tqLimit, int fuelQuantitySetpointStatus);
std::string egrOffBecauseText(int egrOffBecause);

// The texts of the two reason boxes.
std::string torqueLimitBox(const ErmonValues& values);
std::string egrStatusBox(const ErmonValues& values);

} // namespace livedata

#pragma once

// OptionData (vehicle controller, directory entry 224): what is installed on the vehicle. No
// screen writes it; a byte that could not be read counts as not installed.

#include "tables/parameter.h"

namespace tables::OptionData {

inline constexpr int Entry = 224;

// 0 not installed; the main menu takes any other value as installed, the shutdown screen 1.
inline constexpr Parameter Allison{.name = "Allison", .entry = Entry, .offset = 9};
// The transmission temperature source; 1, 2 and 6 decide the shutdown screen's sensors.
inline constexpr Parameter TransTempSource{.name = "TransTempSource", .entry = Entry, .offset = 10};
// 0 not installed, 2 installed.
inline constexpr Parameter FuelLevelSensor{.name = "FuelLevelSensor", .entry = Entry, .offset = 11};
inline constexpr Parameter FrAxleTempSensor{
    .name = "FrAxleTempSensor", .entry = Entry, .offset = 12};
inline constexpr Parameter RrAxleTempSensor{
    .name = "RrAxleTempSensor", .entry = Entry, .offset = 13};
// 2: the exhaust temperature sensor is installed.
inline constexpr Parameter ExhaustTempSensor{
    .name = "ExhaustTempSensor", .entry = Entry, .offset = 14};
// Super 10 Top 2: installed when not 0; above step 16 only (below it: not installed).
inline constexpr Parameter Top2{
    .name = "Top2", .entry = Entry, .offset = 15, .kind = Kind::Flag, .firstStep = 17};
// 0 the maker's own engine, other values an engine of another make.
inline constexpr Parameter OtherMakeEngine{
    .name = "OtherMakeEngine", .entry = Entry, .offset = 17, .kind = Kind::Flag, .firstStep = 17};
inline constexpr Parameter PredictiveOilChange{
    .name = "PredictiveOilChange", .entry = Entry, .offset = 72};
inline constexpr Parameter MaintenanceOption{
    .name = "MaintenanceOption", .entry = Entry, .offset = 73};
inline constexpr Parameter Sentrix{.name = "Sentrix", .entry = Entry, .offset = 75};
// Not 0: the switch assignment lists lose the spare and auxiliary inputs.
inline constexpr Parameter RestrictedInput{
    .name = "RestrictedInput", .entry = Entry, .offset = 79, .kind = Kind::Flag, .firstStep = 36};
// Read as two bytes of which the first is used: below 1 no air suspension input; 4 removes
// the spare input from the switch assignment lists.
inline constexpr Parameter AirSuspensionInput{
    .name = "AirSuspensionInput", .entry = Entry, .offset = 82, .firstStep = 69};
inline constexpr int AirSuspensionInputReadLength = 2;
inline constexpr Parameter DriverIncentive{.name = "DriverIncentive", .entry = Entry, .offset = 84};
// 0 not installed, 1 installed.
inline constexpr Parameter Liberant{
    .name = "Liberant", .entry = Entry, .offset = 86, .firstStep = 76};
inline constexpr Parameter UltraShift{
    .name = "UltraShift", .entry = Entry, .offset = 87, .firstStep = 76};
// Not 0: dual throttle pedals, each calibrated on its own.
inline constexpr Parameter DualThrottle{.name = "DualThrottle", .entry = Entry, .offset = 96};

inline constexpr const Parameter* Parameters[] = {
    &Allison,
    &TransTempSource,
    &FuelLevelSensor,
    &FrAxleTempSensor,
    &RrAxleTempSensor,
    &ExhaustTempSensor,
    &Top2,
    &OtherMakeEngine,
    &PredictiveOilChange,
    &MaintenanceOption,
    &Sentrix,
    &RestrictedInput,
    &AirSuspensionInput,
    &DriverIncentive,
    &Liberant,
    &UltraShift,
    &DualThrottle,
};

} // namespace tables::OptionData

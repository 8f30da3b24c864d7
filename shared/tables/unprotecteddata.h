#pragma once

// UnprotectedData (vehicle controller, directory entry 234): values that need no password.

#include "tables/parameter.h"

namespace tables::UnprotectedData {

inline constexpr int Entry = 234;

// The governor switch: 0 all-speed, 16 min-max.
inline constexpr Parameter GovernorSwitch{.name = "GovernorSwitch", .entry = Entry, .offset = 2};
// 1: adaptive cruise had been detected; written 0 to go back to normal cruise.
inline constexpr Parameter ActiveCruiseDetected{
    .name = "ActiveCruiseDetected", .entry = Entry, .offset = 3};
// The fleet's Predictive Oil Change option (1 on); the maintenance item reset turns it off
// and on again around the oil and filter intervals.
inline constexpr Parameter FleetPredictiveOilChange{
    .name = "FleetPredictiveOilChange", .entry = Entry, .offset = 25, .firstStep = 36};
// Written 0 to restart the fuel economy sample (the general features screen does so when the
// fuel economy type changed).
inline constexpr Parameter FuelEconomySampleReset{
    .name = "FuelEconomySampleReset", .entry = Entry, .offset = 26, .firstStep = 69};

inline constexpr const Parameter* Parameters[] = {
    &GovernorSwitch, &ActiveCruiseDetected, &FleetPredictiveOilChange, &FuelEconomySampleReset};

} // namespace tables::UnprotectedData

#pragma once

// The theft deterrence screen's rules without widgets: the two security modes of the flags
// byte, the conversions of distances, time and road speed in the technician's units, and the
// bounds the boxes are corrected to.

#include "tables/units.h"

#include <cstdint>
#include <optional>

namespace qwl3::fleetid {

// The modes the boxes show for a flags byte (bit 1 demand an ID to operate, bit 0 demand it
// to run beyond 30 seconds); the modes exclude each other, so both bits show as the second.
struct TheftModes {
    bool operate = false;
    bool run = false;
    bool operator==(const TheftModes&) const = default;
};
TheftModes theftModes(std::uint8_t flags);
// The flags byte saved: the byte read when the boxes were not changed; else the byte read with
// bits 0 and 1 from the boxes and bits 2-7 as read.
std::uint8_t theftFlags(std::uint8_t read, TheftModes boxes, bool changed);

// The attempts list holds 1-20 (index = value - 1); nullopt for a stored count outside it.
std::optional<int> attemptsIndex(int stored);

// Distances: tenths of a mile, shown to one decimal in the distance unit, at most 50 miles.
double distanceShown(int raw, const tables::Units& units);
int distanceStored(double shown, const tables::Units& units);
double distanceLimit(const tables::Units& units);
// Time: tenths of a second, shown in minutes unrounded (single precision), at most 99.9.
double timeShown(int raw);
int timeStored(double minutes);
inline constexpr double TimeLimit = 99.9;
// Road speed: 412 counts per mph, shown as a whole number in the speed unit, at most 50 mph.
int speedShown(int raw, const tables::Units& units);
int speedStored(double shown, const tables::Units& units);
int speedLimit(const tables::Units& units);

// The mechanic road speed's bounds: the hand throttle's maximum road speed (the floor) up to
// the limit. A floor above the limit is a conflict: the box is then held at the limit.
struct SpeedBounds {
    int minimum;
    int maximum;
    bool conflict;
};
SpeedBounds speedBounds(int floor, const tables::Units& units);
// A speed entry after its correction.
double correctedSpeed(double entry, const SpeedBounds& bounds);

} // namespace qwl3::fleetid

/*
 * Converts theft deterrence settings between stored integers and the values shown in the
 * technician's units, keeping no state. Display functions apply the unit factor and round; their
 * storing partners undo the factor, round and clamp through word. A road speed entry goes through
 * speedBounds first, then correctedSpeed.
 */
#include "fleetid/theftrules.h"

#include "fleet/fltdisprules.h"

#include <algorithm>

namespace qwl3::fleetid {

using fleet::nearestEven;
using fleet::roundToDecimals;
using fleet::roundToInteger;

namespace {

constexpr std::uint8_t RunBit = 0x01;
constexpr std::uint8_t OperateBit = 0x02;
constexpr double SpeedCounts = 412;

double factor(const tables::Units& units) {
    return units.factors.Distance;
}

int word(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, 65535));
}

} // namespace

TheftModes theftModes(std::uint8_t flags) {
    const bool run = flags & RunBit;
    return {.operate = (flags & OperateBit) && !run, .run = run};
}

// With 0x07 read and only operate ticked, a change gives 0x04 | 0x02 = 0x06; without a change 0x07
// stays, although the boxes show it as run alone.
std::uint8_t theftFlags(std::uint8_t read, TheftModes boxes, bool changed) {
    if (!changed)
        return read;
    auto flags = static_cast<std::uint8_t>(read & ~(RunBit | OperateBit));
    if (boxes.operate)
        flags |= OperateBit;
    if (boxes.run)
        flags |= RunBit;
    return flags;
}

std::optional<int> attemptsIndex(int stored) {
    if (stored < 1 || stored > 20)
        return std::nullopt;
    return stored - 1;
}

double distanceShown(int raw, const tables::Units& units) {
    return roundToDecimals(raw / 10.0 * factor(units), 1);
}

int distanceStored(double shown, const tables::Units& units) {
    return word(nearestEven(shown * 10 / factor(units)));
}

double distanceLimit(const tables::Units& units) {
    return roundToDecimals(50 * factor(units), 1);
}

double timeShown(int raw) {
    return static_cast<double>(static_cast<float>(raw) / 10.0f / 60.0f);
}

// The top entry, 99.9 minutes, becomes 59940 and so still fits below the clamp at 65535.
int timeStored(double minutes) {
    return word(nearestEven(minutes * 10 * 60));
}

int speedShown(int raw, const tables::Units& units) {
    return static_cast<int>(roundToInteger(raw / SpeedCounts * factor(units)));
}

int speedStored(double shown, const tables::Units& units) {
    return word(nearestEven(shown * SpeedCounts / factor(units)));
}

int speedLimit(const tables::Units& units) {
    return static_cast<int>(roundToInteger(50 * factor(units)));
}

SpeedBounds speedBounds(int floor, const tables::Units& units) {
    const int limit = speedLimit(units);
    // Taking the smaller value keeps minimum <= maximum, which std::clamp in correctedSpeed
    // requires: floor 55 with limit 50 gives 50 to 50 and a conflict.
    return {.minimum = std::min(floor, limit), .maximum = limit, .conflict = floor > limit};
}

double correctedSpeed(double entry, const SpeedBounds& bounds) {
    return std::clamp<double>(entry, bounds.minimum, bounds.maximum);
}

} // namespace qwl3::fleetid

#pragma once

// The vehicle data section that closes the vehicle report: the vehicle component parameters
// of VehicleData (236) with the transmission, torque limiting, engine brake and driver
// incentive lines, each value read just before its line. The value texts are apart for tests.

#include "outputtarget.h"
#include "vehiclesections.h"

#include <QLocale>

#include <optional>
#include <string>
#include <string_view>

namespace qwl3::report {

// The unit texts and factors the section prints with.
struct VehicleUnits {
    std::string distance = "miles";
    std::string speed = "mph";
    std::string acceleration = "mph/sec";
    std::string torque = "lb-ft";
    double distanceFactor = 1;
    double torqueFactor = 1;
};
// The technician's units now; a speed rate without a text of its own is the speed unit per
// second.
VehicleUnits currentVehicleUnits();

// Controller text with every byte below 32 shown as a blank.
std::string controllerText(std::string_view bytes);
// A stored speed (km/h x 256) in the speed unit: v / 412 x the distance factor.
double storedSpeed(unsigned stored, const VehicleUnits& units);
// The road speed limit: one decimal in the regional form, no 0 before the separator below 1,
// a blank and the speed unit ("64.0 mph").
std::string speedLimitText(unsigned stored, const VehicleUnits& units,
                           const QLocale& locale = QLocale());
// Whole speed (plain number), a blank and the unit.
std::string wholeSpeedText(unsigned stored, const VehicleUnits& units);
// Speed to one decimal (plain number), a blank and the unit given.
std::string tenthSpeedText(unsigned stored, const VehicleUnits& units, std::string_view unit);
// Tire revolutions per mile in the distance unit: " 500 revs/miles".
std::string tireSizeText(unsigned revsPerMile, const VehicleUnits& units);
// Volts x 55.5556 to one decimal: " 12.6 volts".
std::string voltsText(unsigned stored);
// A ratio x 100 in the regional form, no trailing zeros ("0.74", "4.11", "5").
std::string ratioText(unsigned stored, const QLocale& locale = QLocale());
// The customer torque limit in the torque unit: " 1650 lb-ft".
std::string torqueText(unsigned stored, const VehicleUnits& units);
// The torque limit gear ratio x 100, single precision, not rounded: " 4.55".
std::string gearRatioText(unsigned stored);
// The ramp time (seconds x 12), single precision, not rounded: " .5833333 sec".
std::string rampText(unsigned stored);

// One vehicle controller read of `length` bytes; nothing when it failed or came short.
std::optional<std::string> readVehicleBytes(int entry, int offset, int length);
// An unsigned little-endian number of `width` bytes read on its own.
std::optional<unsigned> readVehicleNumber(int entry, int offset, int width);

// Prints the section; values that cannot be read print "N/A" and are noted.
void DisplayVehicleData(ReportOutputTarget& target, UnreadValues& unread);

} // namespace qwl3::report

#pragma once

// The fleet data sections (theft deterrence, display and trip, incident log) and the driver
// incentive section, with their value texts apart for tests. Every value is read live, just
// before its line; a value that cannot be read prints "N/A" and notes the section, and a
// condition that cannot be read prints the rows it decides with "N/A".

#include "outputtarget.h"
#include "vehiclesections.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qwl3::report {

// The technician's units as the sections print them.
struct ReportUnits {
    std::string distance = "miles";
    std::string speed = "mph";
    std::string economy = "mpg";
    double distanceFactor = 1;       // per mile
    double distanceFromKm = 0.62137; // per kilometre
    double economyFactor = 1;        // per mpg
};
ReportUnits currentUnits();

// Value texts: the number text (a blank or "-" in front), then the unit.
// Tenths of a mile, 1 decimal.
std::string theftDistanceText(std::uint16_t raw, const ReportUnits& u);
// Tenths of a second as minutes, not rounded.
std::string theftTimeText(std::uint16_t raw);
// Seconds as minutes, not rounded.
std::string delayMinutesText(std::uint16_t raw);
// 1/256 km/h (412 counts per mph), whole.
std::string speedText(double raw, const ReportUnits& u);
// The same not rounded (seven significant digits).
std::string exactSpeedText(double raw, const ReportUnits& u);
// rpm x 8, not rounded.
std::string rpmText(double raw);
// mpg x 100 in the economy unit, 2 decimals.
std::string economyText(std::uint16_t raw, const ReportUnits& u);
// Hundredths of a kilometre in the distance unit, 2 decimals.
std::string sampleSizeText(std::uint16_t raw, const ReportUnits& u);
// The dash display programming group of mask w; resetMaintenance is FleetData byte 78 == 1,
// nullopt when it could not be read (and it decides the text).
std::optional<std::string> oxdGroupText(std::uint16_t w, std::optional<bool> resetMaintenance);

// The fleet data section's printers, in the order the driver calls them.
void DisplayFleetTheft(ReportOutputTarget& ReportContent, UnreadValues& unread);
// tripInfoWasOn: the report screen's activation found the trip information byte on and
// cleared it meanwhile; otherwise the byte is read as it stands.
void DisplayFleetTrip(ReportOutputTarget& ReportContent, UnreadValues& unread, bool tripInfoWasOn);
void DisplayFleetTrigger(ReportOutputTarget& ReportContent, UnreadValues& unread);

void DisplayDriverIncentive(ReportOutputTarget& ReportContent, UnreadValues& unread);

} // namespace qwl3::report

/*
 * Converts between the raw numbers the controller holds and what the screen shows, without widgets
 * or state of its own: unit factors and the zone offset come in as arguments. A raw value reaches
 * a box through shown, and an edited text goes back through clamped and then stored. Customer
 * parameter rows work alike by type number, with scaledFromEntry and entryFromScaled as the two
 * directions. The conversions to raw values check no range, so the limits have to be applied
 * first.
 */
#include "fleet/fltdisprules.h"

#include "session/dalformdlldeclarations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qwl3::fleet {

namespace {

// The remainder takes the sign of h in C++, so 24 is added and the remainder taken again: -2 gives
// -2, then 22.
int mod24(int h) {
    return ((h % 24) + 24) % 24;
}

bool metric(const tables::Units& units) {
    return units.system == tables::UnitSystem::Metric;
}

} // namespace

// A zone 5.5 hours ahead of GMT passes -19800, which is -5.5 hours and gives -6.
int zoneHours(std::int64_t utcMinusLocalSeconds) {
    return static_cast<int>(std::lround(static_cast<double>(utcMinusLocalSeconds) / 3600.0));
}

// Expects 0-23. Hours 0 and 12 both leave remainder 0 and show as 12, told apart by AM and PM; 13
// gives "1:00 PM".
std::string hourItem(int hour) {
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    return std::to_string(h12) + ":00 " + (hour < 12 ? "AM" : "PM");
}

// With zone 5, stored hour 3 gives -2, which wraps to 22 on the day before.
std::optional<int> localHour(int storedGmtHour, int zone) {
    if (storedGmtHour < 0 || storedGmtHour > 23)
        return std::nullopt;
    return mod24(storedGmtHour - zone);
}

// Undoes localHour: 22 with zone 5 is 27, which wraps to 3. The hour is not checked, merely
// wrapped.
int gmtHour(int localHour, int zone) {
    return mod24(localHour + zone);
}

// Bit 1 with zone 5 is 04:00 GMT, so 4 - 5 = -1 wraps to 23 and reads "11:00 PM".
std::string broadcastCaption(int bit, int zone) {
    std::string caption = "Broadcast at " + hourItem(mod24(bit * 4 - zone));
    if (bit == 0)
        caption += " (local time)";
    return caption;
}

// Searches through oxdMask, so both directions share one set of masks. The whole mask must match;
// one extra bit gives nullopt.
std::optional<int> oxdOptionIndex(std::uint16_t mask) {
    for (int i = 0; i < static_cast<int>(OxdOptionItems.size()); ++i)
        if (oxdMask(i) == mask)
            return i;
    return std::nullopt;
}

// Any index other than 1 or 2, including the -1 of a list without a selection, gives the empty
// mask.
std::uint16_t oxdMask(int index) {
    switch (index) {
    case 1:
        return 0x0A1C;
    case 2:
        return 0x0FFF;
    default:
        return 0;
    }
}

// Truncation drops the fraction towards zero, so the half is added away from zero: 2.5 gives 3 and
// -2.5 gives -3.
double roundToInteger(double x) {
    return x < 0 ? std::trunc(x - 0.5) : std::trunc(x + 0.5);
}

// 0.125 to two decimals becomes 12.5, then 13 after the half is added and the fraction cut, so
// 0.13.
double roundToDecimals(double x, int n) {
    if (x == 0)
        return 0;
    const double scale = std::pow(10.0, n);
    return std::trunc(x * scale + 0.5) / scale;
}

// nearbyint follows the current rounding mode, which by default sends 2.5 to 2 and 3.5 to 4;
// roundToInteger would give 3 and 4.
std::int64_t nearestEven(double x) {
    return static_cast<std::int64_t>(std::nearbyint(x));
}

std::string shortText(double value) {
    return session::SignificantDigitsText(value, 7);
}

double leadingNumber(const std::string& text) {
    return session::PointNumber(text);
}

// Limits start in miles, mph and mpg and are scaled by the unit factors, except the lower limits
// 0.05 and 20, which are the same in all units. The empty value may lie below the minimum:
// Hysteresis has 0, which clamped then raises to 0.05.
Bounds bounds(Box box, const tables::Units& units) {
    const double d = units.factors.Distance;
    const double e = units.factors.Economy;
    switch (box) {
    case Box::Economy:
        return {0, roundToDecimals(25 * e, 2), 0};
    case Box::Hysteresis:
        return {0.05, roundToDecimals(0.5 * e, 2), 0};
    case Box::SampleSize:
        return {20, roundToDecimals(250 * d, 2), 0};
    case Box::EngineSpeed:
        return {1500, 2500, 1500};
    case Box::FuelledEngineSpeed:
        return {1500, 2150, 1500};
    case Box::RoadSpeed:
        return {roundToInteger(40 * d), roundToInteger(100 * d), roundToInteger(40 * d)};
    case Box::IdleDelay:
        return {0, 1092, 0};
    case Box::HardBraking:
        // Negative numbers turn the order round, so the hardest braking, -12 mph/sec, is the
        // minimum and also the empty value.
        return {-roundToInteger(12 * d), -roundToInteger(d), -roundToInteger(12 * d)};
    case Box::TractionLoss:
        return {roundToInteger(d), roundToInteger(12 * d), roundToInteger(d)};
    }
    return {0, 0, 0};
}

// With a distance factor of 1, a raw speed of 26780 / 412 shows 65. Speeds show as whole numbers,
// so showing and storing again can change the raw value: 1000 shows 2, which stores as 824.
double shown(Box box, double raw, const tables::Units& units) {
    const double d = units.factors.Distance;
    switch (box) {
    case Box::Economy:
    case Box::Hysteresis:
        return roundToDecimals(raw / 100 * units.factors.Economy, 2);
    case Box::SampleSize:
        // Hundredths of a kilometre: kilometres in metric units, miles otherwise.
        return metric(units) ? raw / 100
                             : roundToDecimals(raw * units.factors.DistanceFromKm / 100, 2);
    case Box::EngineSpeed:
    case Box::FuelledEngineSpeed:
        return static_cast<float>(raw / 8);
    case Box::RoadSpeed:
    case Box::HardBraking:
    case Box::TractionLoss:
        return roundToInteger(raw / 412 * d);
    case Box::IdleDelay:
        return static_cast<float>(raw / 60);
    }
    return raw;
}

// Expects a value from clamped, which keeps the result within 16 bits: 1092 minutes become 65520,
// while 1093 would give 65580 and no longer fit.
std::int64_t stored(Box box, double value, const tables::Units& units) {
    const double d = units.factors.Distance;
    switch (box) {
    case Box::Economy:
    case Box::Hysteresis:
        return nearestEven(value * 100 / units.factors.Economy);
    case Box::SampleSize:
        return metric(units) ? nearestEven(value * 100)
                             : nearestEven(value / units.factors.DistanceFromKm * 100);
    case Box::EngineSpeed:
    case Box::FuelledEngineSpeed:
        return nearestEven(value * 8);
    case Box::RoadSpeed:
    case Box::HardBraking:
    case Box::TractionLoss:
        return nearestEven(value * 412 / d);
    case Box::IdleDelay:
        return nearestEven(value * 60);
    }
    return 0;
}

// A text of spaces counts as empty. A text without a leading number reads as 0 and is then held to
// the limits, so "abc" in an EngineSpeed box gives 1500.
double clamped(Box box, const std::string& text, const tables::Units& units) {
    const Bounds b = bounds(box, units);
    bool empty = true;
    for (const char c : text)
        if (c != ' ')
            empty = false;
    double value = empty ? b.empty : leadingNumber(text);
    if (value > b.maximum)
        value = b.maximum;
    else if (value < b.minimum)
        value = b.minimum;
    if (box == Box::Economy || box == Box::Hysteresis || box == Box::SampleSize)
        value = roundToDecimals(value, 2);
    return value;
}

// Several limits follow from a 16-bit controller value: 18 hours are 64800 seconds where 19 would
// be 68400, and 6553500 revs are stored in hundreds as 65535.
double largestEntry(int type, const tables::Units& units) {
    switch (type) {
    case 1:
        return 65508 / static_cast<double>(units.factors.SpeedDivisor);
    case 2:
        return 18;
    case 3:
        return 1092;
    case 4:
    case 9:
        return 65535;
    case 5:
        return roundToInteger(65487 / static_cast<double>(units.factors.VolumeDivisor));
    case 6:
        return 65508 / static_cast<double>(units.factors.RateDivisor);
    case 7:
        return 3000;
    case 8:
        return 6553500;
    default:
        return 0;
    }
}

double scaledFromEntry(int type, double entry, const tables::Units& units) {
    switch (type) {
    case 1:
        return entry * units.factors.SpeedDivisor;
    case 2:
        return entry * 3600;
    case 3:
        return entry * 60;
    case 5:
        return roundToInteger(entry * units.factors.VolumeDivisor);
    case 6:
        return entry * units.factors.RateDivisor;
    case 7:
        return entry * 8;
    case 8:
        return entry / 100;
    case 4:
    case 9:
        return entry;
    default:
        return 0;
    }
}

// Most types round to a whole entry, so going back through scaledFromEntry can lose the remainder:
// 5000 seconds show as 1 hour, which is 3600.
double entryFromScaled(int type, double scaled, const tables::Units& units) {
    switch (type) {
    case 1:
        return roundToInteger(scaled / units.factors.SpeedDivisor);
    case 2:
        return roundToInteger(scaled / 3600);
    case 3:
        return roundToInteger(scaled / 60);
    case 5:
        return roundToInteger(scaled / units.factors.VolumeDivisor);
    case 6:
        return roundToInteger(scaled / units.factors.RateDivisor);
    case 7:
        return roundToInteger(scaled / 8);
    case 8:
        return scaled * 100;
    case 4:
    case 9:
        return scaled;
    default:
        return 0;
    }
}

RowValue chooseDataType(int type, int previous, double scaled, const tables::Units& units) {
    if (type <= 0)
        return {0, 0};
    // The controller value is passed on unrounded, so choosing a type does not alter it: 100
    // seconds as type 3 give entry 2 with 100 kept.
    if (previous == 0 || previous == type)
        return {entryFromScaled(type, scaled, units), scaled};
    return {0, 0};
}

DisplayEnables displayEnables(int displayType) {
    const bool any = displayType == 1 || displayType == 2;
    const bool oxd = displayType == 2;
    return {.advanceTrip = any,
            .oxdOptions = oxd,
            .tripLists = oxd,
            .driverName = oxd,
            .blackout = any,
            .broadcast = any};
}

// The limits repeat those of largestEntry and must change along with them. The text shows them
// rounded to whole numbers, although types 1 and 6 have unrounded limits there.
std::string dataTypeHint(int type, const tables::Units& units) {
    const std::string range = "The valid range for this field is 0 to ";
    const auto upTo = [&](double largest, const std::string& unit) {
        return range + shortText(roundToInteger(largest)) + " " + unit + ".";
    };
    switch (type) {
    case 1:
        return upTo(65508 / static_cast<double>(units.factors.SpeedDivisor),
                    units.names.DistanceLong);
    case 2:
        return upTo(18, "hours");
    case 3:
        return upTo(1092, "minutes");
    case 4:
        return range + "65535 seconds.";
    case 5:
        return upTo(65487 / static_cast<double>(units.factors.VolumeDivisor),
                    units.names.VolumeLong);
    case 6:
        return upTo(65508 / static_cast<double>(units.factors.RateDivisor), units.names.Speed);
    case 7:
        return range + "3000 RPM.";
    case 8:
        return range + "6,553,500 revs.";
    case 9:
        return range + "65535.";
    default:
        return " ";
    }
}

bool keyTaken(BoxKeys rule, const std::string& text, int selectionStart, int selectionLength,
              char key) {
    // Backspace is let through before the length test, or a full box could not be shortened with
    // it.
    if (key == '\b')
        return true;
    const bool selected = selectionLength > 0;
    const auto heldOutsideSelection = [&](char c) {
        if (text.find(c) == std::string::npos)
            return false;
        return !selected || text.find(c, static_cast<std::size_t>(std::max(selectionStart, 0))) ==
                                std::string::npos;
    };
    const bool digit = key >= '0' && key <= '9';
    if (!digit) {
        if (rule.keys == Keys::SignedDigits && key == '-') {
            if (heldOutsideSelection('-'))
                return false;
        } else if (rule.keys == Keys::Decimal) {
            if (key == '.' && heldOutsideSelection('.'))
                return false;
        } else {
            return false;
        }
    }
    // Typing replaces selected text, so a box with 4 of 4 characters still takes a key when one of
    // them is selected.
    return static_cast<int>(text.size()) < rule.maxLength || selected;
}

} // namespace qwl3::fleet

#pragma once

// The fleet display screen's rules without widgets: hour and broadcast conversions by the
// zone's offset, the dash display programming mask, the box conversions and bounds by unit
// system, the customer parameter data types, and the enables by display type.

#include "tables/units.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace qwl3::fleet {

// The hours GMT lies ahead of local time at an instant (UTC minus local, in whole hours); a
// zone that is not a whole number of hours from GMT gives the nearest hour, a half away from
// zero.
int zoneHours(std::int64_t utcMinusLocalSeconds);

// "12:00 AM" .. "11:00 PM" for the local hours 0-23.
std::string hourItem(int hour);
// The local hour of a stored GMT hour; nullopt for a stored value above 23.
std::optional<int> localHour(int storedGmtHour, int zone);
// The GMT hour written for a local hour.
int gmtHour(int localHour, int zone);
// The caption of a broadcast slot (bit 0-5: 00:00, 04:00, ... GMT) in local time; the first
// ends in " (local time)".
std::string broadcastCaption(int bit, int zone);

// The dash display programming groups, by list index.
inline constexpr std::array<const char*, 3> OxdOptionItems{"NO OPTIONS", "Fleet Programming Group",
                                                           "Owner/Operator Prog Group"};
// The list index of a stored mask; nullopt for a mask that is none of the three.
std::optional<int> oxdOptionIndex(std::uint16_t mask);
std::uint16_t oxdMask(int index);

// Rounding as the screens show and write values.
double roundToInteger(double x);         // a half away from zero
double roundToDecimals(double x, int n); // a half up, to n decimals
std::int64_t nearestEven(double x);      // a half to the even neighbour
// A number's shortest text (up to seven significant digits).
std::string shortText(double value);

struct Bounds {
    double minimum;
    double maximum;
    double empty; // what an empty box becomes
};

// The boxes with a unit conversion; the others are plain numbers.
enum class Box {
    Economy,            // target and penalty threshold: 0 to 25 mpg
    Hysteresis,         // 0.05 to 0.5 mpg
    SampleSize,         // 20 to 250 miles (metric: 20 to 402.33 km)
    EngineSpeed,        // 1500-2500 rpm
    FuelledEngineSpeed, // 1500-2150 rpm
    RoadSpeed,          // 40-100 mph
    IdleDelay,          // minutes 0-1092
    HardBraking,        // -12 to -1 mph/sec
    TractionLoss,       // 1 to 12 mph/sec
};

Bounds bounds(Box box, const tables::Units& units);
// The value a box shows for the raw value stored.
double shown(Box box, double raw, const tables::Units& units);
// The raw value written for the value in the box (16 bits; the caller encodes the sign).
std::int64_t stored(Box box, double value, const tables::Units& units);
// The box's value after its check: an empty text takes the empty value, then the bounds.
double clamped(Box box, const std::string& text, const tables::Units& units);
// The number at the start of a text (0 when there is none).
double leadingNumber(const std::string& text);

// Customer parameter data types (list index 0-9; 0 is the blank entry).
inline constexpr std::array<const char*, 10> DataTypeItems{
    " ",    "Distance",   "Time(hrs)",    "Time(mins)",  "Time(secs)",
    "Fuel", "Road Speed", "Engine Speed", "Engine Revs", "User Units"};
// The largest entry of a type.
double largestEntry(int type, const tables::Units& units);
// The controller value of an entry (after the entry's bounds).
double scaledFromEntry(int type, double entry, const tables::Units& units);
// The entry of a controller value.
double entryFromScaled(int type, double scaled, const tables::Units& units);

// What choosing a data type does to a row: the value box and the controller value.
struct RowValue {
    double entry;
    double scaled;
};
// `previous` is the type chosen last (0: none yet); the first choice converts the current
// value, as does the type chosen last; another type starts at 0, and so does the blank one.
RowValue chooseDataType(int type, int previous, double scaled, const tables::Units& units);

// Enables by display type (0 none, 1 Dashvue, 2 the dash display).
struct DisplayEnables {
    bool advanceTrip; // Check1
    bool oxdOptions;  // Check2-Check5, the sweet spot box, the programming options
    bool tripLists;   // Combo4, Combo6 (Combo6 also from step 69), Combo7
    bool driverName;  // Check7
    bool blackout;    // Check6
    bool broadcast;   // Check8-Check13, Frame5
};
DisplayEnables displayEnables(int displayType);

// The hint of a customer parameter's value box for a data type (0 the blank entry, 1-9).
std::string dataTypeHint(int type, const tables::Units& units);

// The keys a box takes: digits and Backspace always; "-" (SignedDigits) unless the text holds
// one outside the selection; "." (Decimal) the same way, and any other character passes
// there. A box at its length takes only Backspace unless text is selected.
enum class Keys { Digits, SignedDigits, Decimal };
struct BoxKeys {
    Keys keys;
    int maxLength;
};
bool keyTaken(BoxKeys rule, const std::string& text, int selectionStart, int selectionLength,
              char key);

} // namespace qwl3::fleet

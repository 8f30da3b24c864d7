#pragma once

// The technician's unit system applied to catalogue parameters: an engineering value (mph,
// degrees Fahrenheit, seconds, ...) to the value and text a box shows and back, the unit's
// name, and the text a report prints.

#include "tables/parameter.h"

#include "session/unittables.h"

#include <string>
#include <string_view>

namespace tables {

enum class UnitSystem { English, Metric, Imperial };

// A unit system with the kernel's unit names and factors for it.
struct Units {
    UnitSystem system = UnitSystem::English;
    session::UnitNamesRecord names;
    session::UnitFactorsRecord factors;
};

// The unit system of the kernel's flags (Metric wins when both are set).
UnitSystem unitSystemOf(bool metricUnits, bool imperialUnits);
// The kernel's unit tables for a unit system, as they are when the program starts in it.
Units unitsFor(UnitSystem system);
// Temperatures are shown in degrees Celsius (Metric and Imperial English).
bool showsCelsius(UnitSystem system);

// The unit's name as shown beside a value: "secs", "mins", "%", "rpm", the speed unit, the
// speed unit and "/sec", the temperature unit, the economy unit; empty for None.
std::string unitText(Unit unit, const Units& units);
std::string unitText(const Parameter& p, const Units& units);

// An engineering value in the unit shown, rounded to the parameter's decimals (speeds x the
// distance factor; temperatures as the kernel's FromFahrenheit gives them, whole numbers).
double toDisplay(const Parameter& p, double engineering, const Units& units);
// A value entered in the unit shown, back to the engineering value (temperatures as the
// kernel's ToFahrenheit gives them).
double fromDisplay(const Parameter& p, double display, const Units& units);

// The value of the bytes in the unit shown, and as a box shows it (numberText).
double displayValue(const Parameter& p, std::string_view bytes, const Units& units);
std::string displayText(const Parameter& p, std::string_view bytes, const Units& units);
// A value entered in the unit shown, into the parameter's bits of the bytes read.
std::string encodeDisplay(const Parameter& p, double display, std::string_view read,
                          const Units& units);

// The value as a report prints it (UTF-8): a number with its unit ("40 secs", "68 ºF"), a
// switch as its code text or "On"/"Off", a code as its text (followed by the unit's name when
// the parameter has one) or, without a text, as its number; a text as stored. "N/A" when the
// bytes do not cover the parameter (the read failed or ended early).
std::string reportText(const Parameter& p, std::string_view bytes, const Units& units);

// A number as a box shows it: whole numbers without decimals, others with up to four.
std::string numberText(double value);

} // namespace tables

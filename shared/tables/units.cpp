/*
 * Converts between a parameter's engineering value and what the technician sees, in both
 * directions, with the unit tables of one unit system. For display, bytes go through engineering,
 * then toDisplay, then numberText; for entry, a number goes through fromDisplay and then
 * encodeEngineering, which changes only the parameter's own bits. Temperatures and speeds are the
 * units converted here, while other units are only rounded for display. Reports choose their text
 * by kind and share the number path with the boxes.
 */
#include "tables/units.h"

#include "session/dalformdlldeclarations.h"

#include "codec/cp1252.h"

#include <cmath>
#include <cstdio>

namespace tables {

namespace {

// The kernel's FromFahrenheit and ToFahrenheit for a given unit system: the value passes
// through single precision as the kernel's does.
double fromFahrenheit(double fahrenheit, UnitSystem system) {
    double v = static_cast<float>(fahrenheit);
    if (showsCelsius(system))
        v = (v - 32.0) / 1.8;
    // Under the default rounding mode nearbyint sends ties to the even number, so 70.5 gives 70
    // and 71.5 gives 72. In Celsius, 100 degrees Fahrenheit becomes 37.78 and shows as 38.
    return static_cast<float>(std::nearbyint(v));
}

double toFahrenheit(double value, UnitSystem system) {
    const float x = static_cast<float>(value);
    if (!showsCelsius(system))
        return x;
    // Not rounded, so a displayed whole degree need not return to its starting value: 69 F shows
    // as 21 C, which comes back as 69.8 F.
    return static_cast<float>(static_cast<double>(x) * 1.8 + 32.0);
}

} // namespace

UnitSystem unitSystemOf(bool metricUnits, bool imperialUnits) {
    if (metricUnits)
        return UnitSystem::Metric;
    return imperialUnits ? UnitSystem::Imperial : UnitSystem::English;
}

Units unitsFor(UnitSystem system) {
    Units u;
    u.system = system;
    // At most one of the first two flags is true; English is requested by both being false.
    session::fillUnitTables(system == UnitSystem::Metric, system == UnitSystem::Imperial, true,
                            u.names, u.factors);
    return u;
}

bool showsCelsius(UnitSystem system) {
    return system != UnitSystem::English;
}

std::string unitText(Unit unit, const Units& units) {
    switch (unit) {
    case Unit::None:
        return {};
    case Unit::Seconds:
        return "secs";
    case Unit::Minutes:
        return "mins";
    case Unit::Percent:
        return "%";
    case Unit::Rpm:
        return "rpm";
    case Unit::Speed:
        return units.names.Speed;
    case Unit::SpeedRate:
        return units.names.Speed + "/sec";
    case Unit::Temperature:
        return units.names.Temperature;
    case Unit::Economy:
        return units.names.Economy;
    }
    // Reached only by a value outside the enumeration, since the switch names every unit and has
    // no default.
    return {};
}

std::string unitText(const Parameter& p, const Units& units) {
    return unitText(p.unit, units);
}

double toDisplay(const Parameter& p, double engineering, const Units& units) {
    switch (p.unit) {
    case Unit::Temperature:
        // The parameter's decimals play no part here, because fromFahrenheit already gives whole
        // degrees.
        return fromFahrenheit(engineering, units.system);
    case Unit::Speed:
    case Unit::SpeedRate:
        // The factor is applied before rounding, so the decimals count in the unit shown, not in
        // mph.
        return session::RoundToDecimals(engineering * units.factors.Distance, p.decimals);
    default:
        return session::RoundToDecimals(engineering, p.decimals);
    }
}

double fromDisplay(const Parameter& p, double display, const Units& units) {
    switch (p.unit) {
    case Unit::Temperature:
        return toFahrenheit(display, units.system);
    case Unit::Speed:
    case Unit::SpeedRate:
        // The distance factor must not be 0, so units has to be filled, as unitsFor does, before a
        // speed is entered.
        return display / units.factors.Distance;
    default:
        return display;
    }
}

double displayValue(const Parameter& p, std::string_view bytes, const Units& units) {
    return toDisplay(p, engineering(p, bytes), units);
}

std::string displayText(const Parameter& p, std::string_view bytes, const Units& units) {
    return numberText(displayValue(p, bytes, units));
}

std::string encodeDisplay(const Parameter& p, double display, std::string_view read,
                          const Units& units) {
    return encodeEngineering(p, fromDisplay(p, display, units), read);
}

std::string reportText(const Parameter& p, std::string_view bytes, const Units& units) {
    // Checked before decoding because the decoders count missing bytes as 0, which would print a
    // failed read as a real value.
    if (static_cast<int>(bytes.size()) < width(p))
        return "N/A";
    const std::string unit = unitText(p, units);
    switch (p.kind) {
    case Kind::Bit:
    case Kind::Flag: {
        const bool on = isOn(p, bytes);
        // The lookup uses the state after inversion: an inverted flag stored as 0 is on and takes
        // the text of code 1.
        const std::string_view named = codeText(p, on ? 1 : 0);
        if (!named.empty())
            return std::string(named);
        return on ? "On" : "Off";
    }
    case Kind::BitGroup:
    case Kind::Code: {
        const std::int64_t code = rawValue(p, bytes);
        const std::string_view named = codeText(p, code);
        if (named.empty())
            return std::to_string(code);
        return unit.empty() ? std::string(named) : std::string(named) + " " + unit;
    }
    case Kind::Text: {
        std::string stored = text(p, bytes);
        // Only trailing zero bytes go; blank padding and zeros inside the text stay, and a field
        // of zeros prints as empty.
        while (!stored.empty() && stored.back() == '\0')
            stored.pop_back();
        return platform::cp1252ToUtf8(stored);
    }
    default:
        break;
    }
    const std::string number = displayText(p, bytes, units);
    return unit.empty() || !isNumber(p.kind) ? number : number + " " + unit;
}

std::string numberText(double value) {
    // Rounding first lets 2.99999 count as whole and print as "3".
    const double rounded = session::RoundToDecimals(value, 4);
    if (rounded == std::floor(rounded))
        return std::to_string(static_cast<long long>(rounded));
    // With a point whatever the user's locale: the box's text is read back.
    std::string text = session::FixedDecimalsText(rounded, 4);
    // Ends before the decimal point, because a value that is not whole has a nonzero decimal left:
    // "1.2500" becomes "1.25".
    while (text.back() == '0')
        text.pop_back();
    return text;
}

} // namespace tables

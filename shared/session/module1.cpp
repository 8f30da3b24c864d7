/*
 * Converts temperatures between Fahrenheit and the display unit, and looks up an engine software
 * type by part number in a constant table. Both conversions test the session settings on each
 * call, so a change of units applies from the next call.
 */
#include "session/module1.h"

#include "session/sessionstate.h"

#include <cmath>
#include <string>

namespace session {

namespace {

bool celsiusShown() {
    const SessionSettings& s = sessionState().settings;
    return s.MetricUnits || s.ImperialUnits;
}

struct PartType {
    std::string_view part;
    std::int16_t type;
};

constexpr PartType PartTypes[] = {
    {"7QZ38P2", 4},  {"7QZ317", 5},    {"7QZ326", 7},   {"7QZ326A", 7},   {"7QZ327", 8},
    {"7QZ363", 9},   {"7QZ375", 10},   {"7QZ375A", 10}, {"7QZ334", 100},  {"7QZ334A", 100},
    {"7QZ368", 103}, {"7QZ368A", 103}, {"7QZ378", 104}, {"7QZ378A", 104}, {"7QZ383", 104},
    {"7QZ386", 104}, {"7QZ387", 104},
};

} // namespace

float ToFahrenheit(float x) {
    if (!celsiusShown())
        return x;
    return static_cast<float>(static_cast<double>(x) * 1.8 + 32.0);
}

float FromFahrenheit(float x) {
    double v = x;
    if (celsiusShown())
        v = (v - 32.0) / 1.8;
    // nearbyint uses the current rounding mode, by default half to even: 100 gives 37.78 and
    // returns 38.
    return static_cast<float>(std::nearbyint(v));
}

std::int16_t EngineSoftwareType(std::string_view partNumber) {
    // A release suffix starting with a lower-case "t" does not change the type.
    const std::string_view base = partNumber.substr(0, partNumber.find('t'));
    // The whole base must match: "7QZ326At1" is cut to "7QZ326A" and gives 7.
    for (const PartType& entry : PartTypes) {
        if (entry.part == base)
            return entry.type;
    }
    showMessage("Software version of this engine ECU is not supported.", "NOTICE");
    return 0;
}

} // namespace session

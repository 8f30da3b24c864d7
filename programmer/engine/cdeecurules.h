#pragma once

// The engine customer data screen's rules without widgets: the number boxes' validators as
// one table, the coolant difference rule and its notice, the EDC7 family's reason mask and
// the fuel calibration.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qwl3::engine {

enum class Box { HighIdle, CoolantOn, CoolantOff, AirOn, AcTime, FanTime, PtoRate };

// One number box: its objectName, the text an empty box takes, its range (temperatures in
// degrees Fahrenheit, turned into the unit shown when used), the characters typing may reach
// and its help topic.
struct BoxRule {
    Box box;
    const char* name;
    const char* emptyText;
    bool temperature;
    double low;
    double high;
    int maxLength;
    int topic;
};

// High idle's range comes from the engine software id (low and high are not used).
inline constexpr std::array<BoxRule, 7> BoxRules{{
    {Box::HighIdle, "Text1", "0", false, 0, 0, 4, 80},
    {Box::CoolantOn, "Text2", "0", true, 203, 210, 3, 16},
    {Box::CoolantOff, "Text7", "0", true, 193, 200, 3, 257},
    {Box::AirOn, "Text3", "0", true, 130, 175, 3, 3},
    {Box::AcTime, "Text4", "0", false, 0, 300, 3, 2},
    {Box::FanTime, "Text5", "0", false, 0, 1500, 4, 110},
    {Box::PtoRate, "Text6", "1000", false, 1000, 2000, 4, 42},
}};
const BoxRule& ruleOf(Box box);

// The high idle bounds of an engine software id; nothing when the id gave fewer than five
// fields, a bound of 0 or a minimum above the maximum.
struct HighIdleBounds {
    int minimum = 0;
    int maximum = 0;
};
std::optional<HighIdleBounds> highIdleBounds(std::optional<int> minimum,
                                             std::optional<int> maximum);

struct EditorContext {
    bool celsius = false;
    std::optional<HighIdleBounds> highIdle;
};

// A box's range in the unit shown.
double lowBound(const BoxRule& rule, const EditorContext& context);
double highBound(const BoxRule& rule, const EditorContext& context);

// The box's text after its validator, without the coolant difference rule. Without high idle
// bounds the high idle box keeps its text.
std::string validated(Box box, const std::string& text, const EditorContext& context);

// The coolant difference: 6 degrees Celsius, 10 degrees Fahrenheit.
int coolantDifference(bool celsius);
// The disengagement text the difference rule gives, when it changes it.
std::optional<std::string> coolantOffCorrection(const std::string& onText,
                                                const std::string& offText, bool celsius);
// The "Notice" text of the engagement box's validator.
std::string coolantNotice(bool celsius, const std::string& offText, const std::string& unit);

// The help line of a number box.
std::string boxHint(const BoxRule& rule, const EditorContext& context, const std::string& unit);

// The EDC7 family's values compared for the history's reason mask.
struct Edc7Values {
    double highIdle = 0;
    std::array<float, 5> numbers{}; // coolant on and off, air on, A/C time, PTO rate
    int smartFan = -1;              // the selected option; -1: none
    std::array<bool, 7> checks{};   // sleep, PTO dropout, oil level, engine brake, Veltrig,
                                    // oil temperature, A/C
    bool operator==(const Edc7Values&) const = default;
};
// 16 when the high idle changed, 8 when another value changed: 0, 8, 16 or 24.
std::int32_t reasonMask(const Edc7Values& loaded, const Edc7Values& now);

// The fuel calibration.
// The trip fuel the vehicle controller calculated, in the unit shown (2 decimals).
double calculatedFuel(double lifeCount, double vehicleCount, double volumeCount);
struct FuelCalibration {
    enum class Outcome { Calibrated, OutOfRange, Limits };
    Outcome outcome = Outcome::OutOfRange;
    double ratio = 0;  // per cent
    unsigned word = 0; // with Calibrated
};
// The actual fuel (the leading number of the text) in per cent of the calculated fuel.
double fuelRatio(const std::string& actualText, double calculated);
// The actual fuel's ratio to the calculated fuel must lie in 80-120 %; the stored word scaled
// by it in 1024-3072. A stored word of 0 cannot be scaled and is refused as outside the limits.
FuelCalibration calibrateFuel(const std::string& actualText, double calculated, unsigned stored);

} // namespace qwl3::engine

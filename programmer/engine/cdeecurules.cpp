/*
 * Turns the screen's texts and numbers into clamped values, messages, a reason mask and a
 * calibration word, keeping no state between calls. Callers pass in the text, the unit flag and
 * the high idle bounds. The clamping and the hints look up their limits through the same two bound
 * functions, except for three hints with fixed figures. The fuel functions form a chain:
 * calculatedFuel gives the divisor for fuelRatio, and calibrateFuel scales the stored word by that
 * ratio.
 */
#include "cdeecurules.h"

#include "session/dalformdlldeclarations.h"
#include "tables/enginecustomerdata.h"
#include "tables/units.h"

#include <cmath>

namespace qwl3::engine {

namespace EC = tables::EngineCustomerData;

namespace {

std::string plain(double value) {
    return tables::numberText(value);
}

// Only spaces count as blank, so a box holding nothing but spaces takes the rule's empty text too.
bool empty(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

} // namespace

// A box without a row gets the first one, so a new Box value needs its own row or it would follow
// high idle's rules.
const BoxRule& ruleOf(Box box) {
    for (const BoxRule& r : BoxRules) {
        if (r.box == box)
            return r;
    }
    return BoxRules.front();
}

std::optional<HighIdleBounds> highIdleBounds(std::optional<int> minimum,
                                             std::optional<int> maximum) {
    // Equal bounds pass and leave one permitted value; 700 with 600 gives no bounds at all.
    if (!minimum || !maximum || *minimum == 0 || *maximum == 0 || *minimum > *maximum)
        return std::nullopt;
    return HighIdleBounds{*minimum, *maximum};
}

// The 0 for high idle without bounds is a filler, not a limit, which is why validated returns
// before using it.
double lowBound(const BoxRule& rule, const EditorContext& context) {
    if (rule.box == Box::HighIdle)
        return context.highIdle ? context.highIdle->minimum : 0;
    return rule.temperature ? EC::fromFahrenheit(rule.low, context.celsius) : rule.low;
}

double highBound(const BoxRule& rule, const EditorContext& context) {
    if (rule.box == Box::HighIdle)
        return context.highIdle ? context.highIdle->maximum : 0;
    return rule.temperature ? EC::fromFahrenheit(rule.high, context.celsius) : rule.high;
}

std::string validated(Box box, const std::string& text, const EditorContext& context) {
    const BoxRule& rule = ruleOf(box);
    if (box == Box::HighIdle && !context.highIdle)
        return text;
    // The empty text is clamped like a typed one: a blank air box becomes 0 and then 130 in
    // Fahrenheit, while a blank PTO box takes 1000, already in range.
    const std::string entry = empty(text) ? std::string(rule.emptyText) : text;
    const double low = lowBound(rule, context);
    const double high = highBound(rule, context);
    // Temperatures are compared in single precision.
    const double value =
        rule.temperature ? static_cast<float>(EC::numberOf(entry)) : EC::numberOf(entry);
    // An entry within the limits, ends included, is returned as typed; only a clamped one is
    // formatted anew.
    if (value > high)
        return plain(high);
    if (value < low)
        return plain(low);
    return entry;
}

int coolantDifference(bool celsius) {
    return celsius ? 6 : 10;
}

std::optional<std::string> coolantOffCorrection(const std::string& onText,
                                                const std::string& offText, bool celsius) {
    const float on = static_cast<float>(EC::numberOf(onText));
    const float off = static_cast<float>(EC::numberOf(offText));
    // With 203 °F for engagement the highest disengagement value is 193, so 195 is corrected to
    // 193, while 193 itself stays and gives no correction.
    const float limit = on - static_cast<float>(coolantDifference(celsius));
    if (limit < off)
        return plain(limit);
    return std::nullopt;
}

// Only words the message, so the caller must pass the disengagement text after its correction.
std::string coolantNotice(bool celsius, const std::string& offText, const std::string& unit) {
    return "The difference between the Coolant Temperature Engagement Threshold\r\n"
           "and the Coolant Temperature Disengagement Threshold must be at least " +
           std::to_string(coolantDifference(celsius)) + " " + unit +
           ".\r\n\r\nThs Coolant Temperature Disengagement Threshold has been set to " + offText +
           " " + unit + ".";
}

std::string boxHint(const BoxRule& rule, const EditorContext& context, const std::string& unit) {
    const auto range = [&] {
        return plain(lowBound(rule, context)) + " to " + plain(highBound(rule, context)) + " " +
               unit;
    };
    switch (rule.box) {
    case Box::HighIdle:
        return "The valid range for this parameter is  " + plain(lowBound(rule, context)) +
               " to  " + plain(highBound(rule, context)) + ".";
    case Box::CoolantOn:
        return "The valid range for the Coolant Temperature Fan Engagement Threshold is " + range();
    case Box::CoolantOff:
        return "The valid range for the Coolant Temperature Fan Disengagement Threshold is " +
               range();
    case Box::AirOn:
        return "The valid range for the Air Temperature Fan Engagement Threshold is " + range();
    // This text and the next two spell out their limits, so a change to those rows of BoxRules
    // must be repeated here.
    case Box::AcTime:
        return "The valid range for the A/C override time is 0 to 300 secs.";
    case Box::FanTime:
        return "The valid range for the Fan Override Time When Moving is 0 to 1500 secs.";
    case Box::PtoRate:
        return "The valid range for the Driveshaft PTO Dropout Threshold is 1000 to 2000 RPM/sec.";
    }
    return {};
}

std::int32_t reasonMask(const Edc7Values& loaded, const Edc7Values& now) {
    // The reasons are separate bits: a changed high idle together with a changed A/C time gives 16
    // + 8 = 24.
    std::int32_t mask = loaded.highIdle != now.highIdle ? 16 : 0;
    if (loaded.numbers != now.numbers || loaded.smartFan != now.smartFan ||
        loaded.checks != now.checks)
        mask |= 8;
    return mask;
}

double calculatedFuel(double lifeCount, double vehicleCount, double volumeCount) {
    // Counts of 52000 and 2000 at 0.01 per count give a trip fuel of 500.
    return session::RoundToDecimals((lifeCount - vehicleCount) * volumeCount, 2);
}

double fuelRatio(const std::string& actualText, double calculated) {
    // A calculated fuel of 0 gives 0 per cent instead of a division by zero, and calibrateFuel
    // then refuses it as below 80.
    return calculated == 0 ? 0 : EC::numberOf(actualText) * 100 / calculated;
}

FuelCalibration calibrateFuel(const std::string& actualText, double calculated, unsigned stored) {
    FuelCalibration result;
    result.ratio = fuelRatio(actualText, calculated);
    if (result.ratio < 80 || result.ratio > 120)
        return result;
    // An actual 450 against a calculated 500 is 90 per cent, which turns a stored 2048 into 1843.2
    // and the word 1843. A stored 2800 at 120 per cent would reach 3360 and ends as Limits.
    const double candidate = result.ratio / 100 * stored;
    if (stored == 0 || candidate > 3072 || candidate < 1024) {
        result.outcome = FuelCalibration::Outcome::Limits;
        return result;
    }
    result.outcome = FuelCalibration::Outcome::Calibrated;
    // The limits were tested before rounding; as both are whole numbers, rounding cannot carry the
    // word past them.
    result.word = static_cast<unsigned>(std::floor(static_cast<float>(candidate) + 0.5F));
    return result;
}

} // namespace qwl3::engine

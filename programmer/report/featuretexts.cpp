/*
 * Turns raw controller words into the value texts of the report. Each text function takes an
 * optional and answers "N/A" for nullopt, so callers can pass a read's result straight on. The
 * scaling is done in float, and the result goes to Str either directly or after rounding.
 */
#include "featuretexts.h"

#include "reporttext.h"

#include "session/dalformdlldeclarations.h"

namespace qwl3::report {

namespace {

// The word holds km/h x 256, and 256 x 1.609 is about 412 counts per mph.
constexpr float RoadSpeedCountsPerMph = 412.0f;

std::string unread() {
    return std::string(Unread);
}

} // namespace

std::string flagText(std::optional<bool> set) {
    if (!set)
        return unread();
    return std::string(*set ? YesText : NoText);
}

std::string bitText(std::optional<std::uint16_t> word, std::uint16_t bit) {
    if (!word)
        return unread();
    return flagText((*word & bit) != 0);
}

// Word 4804 gives 600.5 rpm.
std::string rpmText(std::optional<std::uint16_t> word) {
    if (!word)
        return unread();
    return Str(static_cast<float>(*word) / 8.0f, true) + " rpm";
}

std::string rampText(std::optional<std::uint16_t> word) {
    if (!word)
        return unread();
    return Str(static_cast<float>(*word) * 25.0f / 8.0f, true) + " rpm/sec";
}

// Word 9 is 28.125 and prints 28, where rampText keeps the fraction.
std::string wholeRampText(std::optional<std::uint16_t> word) {
    if (!word)
        return unread();
    const float shown = static_cast<float>(*word) / 8.0f * 25.0f;
    return Str(session::RoundToInteger(shown)) + " rpm/sec";
}

// Word 26780 is 65 mph before the distance factor is applied.
float roadSpeedValue(std::uint16_t word, float distance) {
    // Single precision, in this order: counts to mph, then to the unit shown.
    const float mph = static_cast<float>(word) / RoadSpeedCountsPerMph;
    return mph * distance;
}

std::string roadSpeedText(std::optional<std::uint16_t> word, const SectionUnits& units,
                          SpeedRounding rounding) {
    if (!word)
        return unread();
    const float shown = roadSpeedValue(*word, units.distance);
    std::string number;
    // Rounding comes after the unit conversion, so it applies to the number shown.
    switch (rounding) {
    case SpeedRounding::None:
        number = Str(shown, true);
        break;
    case SpeedRounding::Whole:
        number = Str(session::RoundToInteger(shown));
        break;
    case SpeedRounding::OneDecimal:
        number = Str(session::RoundToDecimals(shown, 1));
        break;
    case SpeedRounding::TwoDecimals:
        number = Str(session::RoundToDecimals(shown, 2));
        break;
    }
    return number + " " + units.speed;
}

} // namespace qwl3::report

/*
 * Works out, without touching a widget, which summary items a software step offers and how the
 * incident log boxes limit, convert and explain their numbers. The summary functions filter one
 * constant catalogue by step, so a list position means something only together with the step it
 * was taken at. For the boxes, logBounds supplies the limits that logClampedText applies and the
 * speed help lines print, while logStoredRaw and logShownText convert in opposite directions. Both
 * conversions need the same distance factor, and it must not be zero because logStoredRaw divides
 * by it.
 */
#include "fleet/fleetlogrules.h"

#include "fleet/fltdisprules.h"

#include <algorithm>
#include <cmath>

namespace qwl3::fleet {

namespace {

// Step windows include their lower end and exclude their upper one: an item limited by Below69
// still shows at step 68 and is gone at 69, while a From28 item appears at 28 itself.
constexpr int All = 0;
constexpr int Below69 = 69;
constexpr int From28 = 28;

SummaryItem item(std::uint16_t id, std::string_view text) {
    return {id, text};
}
SummaryItem below69(std::uint16_t id, std::string_view text) {
    return {id, text, All, Below69};
}
SummaryItem from28(std::uint16_t id, std::string_view text) {
    return {id, text, From28};
}

// These four boxes share one scale, 412 counts per unit at distance factor 1, so the accelerations
// convert exactly as the speeds do.
bool isSpeed(LogBox box) {
    return box == LogBox::VehicleSpeedIncrease || box == LogBox::VehicleSpeedDecrease ||
           box == LogBox::Acceleration || box == LogBox::Deceleration;
}

// Decides which 16-bit range logStoredRaw clamps to; a box left out here would have its negative
// values stored as 0.
bool isSigned(LogBox box) {
    return box == LogBox::EngineSpeedDecrease || box == LogBox::VehicleSpeedDecrease ||
           box == LogBox::Deceleration;
}

// A number in a help line: a blank before one that is not negative, no zero before the point.
std::string helpNumber(double value) {
    // 0.8 becomes " .8" and -0.8 becomes "-.8". The help lines add their own blank as well, so a
    // positive number there follows two blanks.
    std::string s = shortText(value);
    if (s.starts_with("0."))
        s.erase(0, 1);
    else if (s.starts_with("-0."))
        s.erase(1, 1);
    return value < 0 ? s : " " + s;
}

} // namespace

const std::vector<SummaryItem>& summaryCatalogue() {
    // Built once on the first call and then shared, so the returned reference stays valid. The
    // order is the list order, not id order (10 comes second); moving an entry shifts the
    // positions that summaryPosition and summaryItemId exchange.
    static const std::vector<SummaryItem> catalogue{
        item(0, "Disabled"),
        item(10, "Current Date & Time"),
        item(2, "Vehicle Time (Key ON)"),
        item(3, "Vehicle Fuel"),
        item(4, "Vehicle Distance"),
        below69(5, "Power Cycles"),
        below69(6, "Engine Revolutions"),
        below69(7, "Cranking Time"),
        item(8, "Engine Running Time"),
        item(300, "PTO 1 Time"),
        item(301, "PTO 1 Fuel"),
        item(302, "PTO 2 Time"),
        item(303, "PTO 2 Fuel"),
        below69(304, "PTO 1 Moving Time"),
        below69(305, "PTO 1 Moving Fuel"),
        item(306, "PTO 1 Moving Distance"),
        below69(307, "PTO 2 Moving Time"),
        below69(308, "PTO 2 Moving Fuel"),
        item(309, "PTO 2 Moving Distance"),
        item(312, "Hard Brake Occurrence Count"),
        item(314, "Traction Loss Count"),
        below69(316, "True Idle Time"),
        below69(317, "True Idle Fuel"),
        item(318, "Idle Time"),
        item(319, "Idle Fuel"),
        item(320, "Speed Control Time"),
        item(321, "Speed Control Fuel"),
        item(322, "Speed Control Distance"),
        item(323, "Vehicle Moving Time"),
        item(324, "Vehicle Moving Fuel"),
        item(325, "Qualified Idle Time"),
        item(326, "Qualified Idle Fuel"),
        item(327, "Cruise Control Time"),
        item(328, "Cruise Control Fuel"),
        item(329, "Cruise Control Distance"),
        item(330, "Engine Overspeed Company Threshold Time"),
        item(332, "Fueled Vehicle Overspeed Time"),
        item(333, "Fueled Vehicle Overspeed Occurrences"),
        item(334, "Vehicle Overspeed Time - All Conditions"),
        item(525, "Percent All Idle Time"),
        item(526, "Percent All Idle Fuel"),
        item(527, "Percent True Idle Time"),
        item(528, "Percent True Idle Fuel"),
        item(529, "Percent Qualified Idle Time"),
        item(530, "Percent Qualified Idle Fuel"),
        from28(567, "Time in Sweet Spot"),
        from28(568, "Fuel in Sweet Spot"),
        from28(569, "Distance in Sweet Spot"),
    };
    return catalogue;
}

// Hidden items leave no gap, so later ones move up: id 8 is at position 8 at step 68 but at 5 from
// step 69, where ids 5, 6 and 7 drop out. A negative step shows nothing, not even "Disabled".
std::vector<SummaryItem> shownSummaryItems(int step) {
    std::vector<SummaryItem> out;
    for (const SummaryItem& i : summaryCatalogue()) {
        if (step >= i.fromStep && step < i.belowStep)
            out.push_back(i);
    }
    return out;
}

std::optional<int> summaryPosition(int step, std::uint16_t id) {
    const std::vector<SummaryItem> shown = shownSummaryItems(step);
    const auto it =
        std::find_if(shown.begin(), shown.end(), [id](const SummaryItem& i) { return i.id == id; });
    if (it == shown.end())
        return std::nullopt;
    // The iterator's distance from the start is the index in the filtered list, which
    // summaryItemId turns back into the id when given the same step.
    return static_cast<int>(it - shown.begin());
}

std::uint16_t summaryItemId(int step, int position) {
    const std::vector<SummaryItem> shown = shownSummaryItems(step);
    // The size is cast to int so that a negative position is compared as a signed number. The 0
    // returned is also the real id of "Disabled", so a caller can't tell the two cases apart.
    if (position < 0 || position >= static_cast<int>(shown.size()))
        return 0;
    return shown[static_cast<std::size_t>(position)].id;
}

std::string unknownSummaryItemText(std::uint16_t id) {
    return "Unknown item (id " + std::to_string(id) + ")";
}

std::string unknownHourText(int hour) {
    return "Unknown hour (" + std::to_string(hour) + ")";
}

LogBounds logBounds(LogBox box, float d) {
    // The smallest speed step follows the unit: 0.5 at factor 1, and 0.80467 rounded to 0.8 at
    // 1.60934. The upper limits round to whole numbers, so 25 becomes 40 and 100 becomes 161.
    const double lo = roundToDecimals(0.5 * d, 1);
    switch (box) {
    case LogBox::EngineSpeedIncrease:
        return {10, 200, 10};
    case LogBox::EngineSpeedDecrease:
        // In the negative boxes the minimum is the value farthest from zero, and an empty box
        // takes the maximum, the smallest allowed change.
        return {-200, -10, -10};
    case LogBox::VehicleSpeedIncrease:
        return {lo, roundToInteger(25 * d), lo};
    case LogBox::VehicleSpeedDecrease:
        return {-roundToInteger(25 * d), -lo, -lo};
    case LogBox::Acceleration:
        return {lo, roundToInteger(100 * d), lo};
    case LogBox::Deceleration:
        return {-roundToInteger(75 * d), -lo, -lo};
    case LogBox::SampleTime:
    case LogBox::RecordingRate:
        return {100, 2500, 100};
    case LogBox::EngineSpeedFilter:
    case LogBox::VehicleSpeedFilter:
        return {1639, 65535, 1639};
    }
    return {0, 0, 0};
}

// The raw value is used with the sign it arrives with, so a signed field must be sign-extended
// first: -1600 shows as -200 rpm, but the same 16 bits read as 63936 would show as 7992.
std::string logShownText(LogBox box, std::int64_t raw, float d) {
    switch (box) {
    case LogBox::EngineSpeedIncrease:
    case LogBox::EngineSpeedDecrease:
        return shortText(static_cast<float>(raw) / 8.0F);
    case LogBox::SampleTime:
    case LogBox::RecordingRate:
        return std::to_string(raw * 100);
    case LogBox::EngineSpeedFilter:
    case LogBox::VehicleSpeedFilter:
        return std::to_string(raw);
    default:
        // The four speed and acceleration boxes land here; raw 206 gives 0.5 at factor 1.
        return shortText(static_cast<float>(raw) / 412.0F * d);
    }
}

std::int64_t logStoredRaw(LogBox box, double value, float d) {
    // Stored in one byte as hundreds of milliseconds. 250 gives 2.5, which rounds to the even 2
    // and shows again as 200.
    if (box == LogBox::SampleTime || box == LogBox::RecordingRate)
        return std::clamp<std::int64_t>(nearestEven(value / 100), 0, 255);
    double counts = value;
    if (box == LogBox::EngineSpeedIncrease || box == LogBox::EngineSpeedDecrease)
        counts = value * 8;
    else if (isSpeed(box))
        counts = value * 412 / d;
    // The filter boxes arrive here unscaled. For a speed of 10 at factor 1.60934, 10 * 412 /
    // 1.60934 is about 2560.06, stored as 2560.
    const std::int64_t n = nearestEven(counts);
    return isSigned(box) ? std::clamp<std::int64_t>(n, -32768, 32767)
                         : std::clamp<std::int64_t>(n, 0, 65535);
}

std::string boundText(double value) {
    if (value == std::trunc(value))
        return std::to_string(static_cast<std::int64_t>(value));
    return shortText(value);
}

std::string logClampedText(LogBox box, const std::string& text, float d) {
    const LogBounds b = logBounds(box, d);
    const bool pointIsEmpty = box == LogBox::VehicleSpeedIncrease ||
                              box == LogBox::VehicleSpeedDecrease || box == LogBox::Acceleration;
    std::string out = text;
    // The replacement happens before the number is read, so an empty box passes through the same
    // bounds check as typed text.
    if (out.empty() || (pointIsEmpty && out == "."))
        out = boundText(b.empty);
    const double v = leadingNumber(out);
    if (v > b.maximum)
        return boundText(b.maximum);
    if (v < b.minimum)
        return boundText(b.minimum);
    // Only the range is enforced: "250" in a msecs box stays, and logStoredRaw does the rounding
    // to hundreds.
    return out;
}

// Only the speed and acceleration lines take their numbers from logBounds. The others spell theirs
// out, so a changed bound there must be changed in the text too.
std::string logHelpText(LogBox box, float d, std::string_view speed) {
    const LogBounds b = logBounds(box, d);
    const std::string u(speed);
    switch (box) {
    case LogBox::EngineSpeedIncrease:
        return "The valid range for this field is 10 to 200 rpm.";
    case LogBox::EngineSpeedDecrease:
        return "The valid range for this parameter is -200 to -10 rpm.";
    case LogBox::VehicleSpeedIncrease:
    case LogBox::VehicleSpeedDecrease:
        return "The valid range for this field is " + helpNumber(b.minimum) + " " + u + " to " +
               helpNumber(b.maximum) + " " + u + ".";
    case LogBox::Acceleration:
    case LogBox::Deceleration:
        return "The valid range for this field is " + helpNumber(b.minimum) + " " + u + "/sec to " +
               helpNumber(b.maximum) + " " + u + "/sec.";
    case LogBox::SampleTime:
    case LogBox::RecordingRate:
        return "The valid range for this field is 100 to 2500 msecs (must be multiples of 100).";
    case LogBox::EngineSpeedFilter:
    case LogBox::VehicleSpeedFilter:
        return "The valid range of this field is 1639 to 65535.";
    }
    return {};
}

// The lengths fit the longest bound at either factor, sign and point included: "161" needs 3,
// "-121" needs 4 and "65535" needs 5.
LogKeys logKeys(LogBox box) {
    switch (box) {
    case LogBox::EngineSpeedIncrease:
        return {false, false, 3};
    case LogBox::EngineSpeedDecrease:
        return {false, true, 4};
    case LogBox::VehicleSpeedIncrease:
    case LogBox::Acceleration:
        return {true, false, 3};
    case LogBox::VehicleSpeedDecrease:
    case LogBox::Deceleration:
        return {true, true, 4};
    case LogBox::SampleTime:
    case LogBox::RecordingRate:
        return {false, false, 4};
    case LogBox::EngineSpeedFilter:
    case LogBox::VehicleSpeedFilter:
        return {false, false, 5};
    }
    return {false, false, 0};
}

bool logKeyTaken(LogKeys keys, const std::string& text, int caret, int selectionStart,
                 int selectionLength, char key) {
    // Tested ahead of the length limit, otherwise a full box could not be shortened.
    if (key == '\b')
        return true;
    const bool selected = selectionLength > 0;
    // With a selection, a sign that the text holds only before the selection start stays.
    const auto heldBeforeSelection = [&](char c) {
        // In "1.5" with the "5" selected, the point lies before the selection and survives, so a
        // second is refused; with ".5" selected it is about to be replaced, so a new one is taken.
        return text.find(c) != std::string::npos &&
               text.find(c, static_cast<std::size_t>(std::max(selectionStart, 0))) ==
                   std::string::npos;
    };
    const bool held = [&] {
        if (key == '.' && keys.point)
            return selected ? heldBeforeSelection('.') : text.find('.') != std::string::npos;
        if (key == '-' && keys.minus)
            return selected ? heldBeforeSelection('-')
                            : caret != 0 || text.find('-') != std::string::npos;
        // A point or minus in a box that does not allow it also falls through to this digit test
        // and is refused.
        return !(key >= '0' && key <= '9');
    }();
    if (held)
        return false;
    // Typing over a selection replaces it, so a full box still takes the key.
    return static_cast<int>(text.size()) < keys.maxLength || selected;
}

} // namespace qwl3::fleet

#pragma once

// The driver event and incident log screens' rules without widgets: the summary item catalogue
// and the items shown at a software step, and the incident log boxes' bounds, conversions,
// clamps, help texts and key rules by distance factor.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qwl3::fleet {

// ---- Driver event summary items ----------------------------------------------------------

// One item a driver event summary can hold: shown from fromStep up to (not including)
// belowStep.
struct SummaryItem {
    std::uint16_t id;
    std::string_view text;
    int fromStep = 0;
    int belowStep = 1 << 30;
};

// The whole catalogue, in list order.
const std::vector<SummaryItem>& summaryCatalogue();
// The items shown at a step, in catalogue order: a list position is an index here.
std::vector<SummaryItem> shownSummaryItems(int step);
// The list position of a stored id at a step; nullopt when no shown item carries it.
std::optional<int> summaryPosition(int step, std::uint16_t id);
// The id of a list position at a step; 0 ("Disabled") for a position outside the list.
std::uint16_t summaryItemId(int step, int position);
// "Unknown item (id n)": what a box shows for a stored id the list does not hold.
std::string unknownSummaryItemText(std::uint16_t id);
// "Unknown hour (n)": what the hour list shows for a stored hour above 23.
std::string unknownHourText(int hour);

// ---- Incident log boxes -----------------------------------------------------------------

enum class LogBox {
    EngineSpeedIncrease,  // Text1, rpm
    EngineSpeedDecrease,  // Text2, rpm, negative
    VehicleSpeedIncrease, // Text3, speed unit
    VehicleSpeedDecrease, // Text4, speed unit, negative
    Acceleration,         // Text5, speed unit per second
    Deceleration,         // Text6, speed unit per second, negative
    SampleTime,           // Text7, msecs
    RecordingRate,        // Text8, msecs
    EngineSpeedFilter,    // Text9, msecs
    VehicleSpeedFilter,   // Text10, msecs
};

struct LogBounds {
    double minimum;
    double maximum;
    double empty; // what an empty box becomes
};

// The clamp's bounds; d is the distance factor (1, or 1.60934 for metric units).
LogBounds logBounds(LogBox box, float d);
// The text a box shows for the raw value stored (quotients in single precision, up to seven
// significant digits).
std::string logShownText(LogBox box, std::int64_t raw, float d);
// The raw value written for a box's value: rounded to the nearest whole number (a half to the
// even neighbour) and kept inside the field (unsigned or signed 16 bits, or a byte).
std::int64_t logStoredRaw(LogBox box, double value, float d);
// The box's text after its clamp: an empty text (for the vehicle speed increase and decrease
// and the acceleration also a lone point) takes the empty value; then the number at the start
// of the text is held to the bounds. A text within the bounds stays as typed.
std::string logClampedText(LogBox box, const std::string& text, float d);
// A bound as a box shows it: a plain number with a zero before the point.
std::string boundText(double value);
// The box's help line; speed names the speed unit ("mph", "kph").
std::string logHelpText(LogBox box, float d, std::string_view speed);

// The keys a box takes. Digits and Backspace always. A point (decimal boxes) and a minus
// (signed boxes): with nothing selected, a point when the text holds none, a minus while the
// caret is at the start and the text holds none; with a selection, either unless the text
// holds one only before the selection start. A box at its longest text takes only Backspace
// unless text is selected.
struct LogKeys {
    bool point;
    bool minus;
    int maxLength;
};
LogKeys logKeys(LogBox box);
bool logKeyTaken(LogKeys keys, const std::string& text, int caret, int selectionStart,
                 int selectionLength, char key);

} // namespace qwl3::fleet

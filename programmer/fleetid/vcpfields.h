#pragma once

// The vehicle component parameters of table 236 as their screen shows and edits them: each
// box's field, how its value is shown and stored in the technician's units, its key filter,
// length and exit rule, and the rules that tie boxes together (lower gear road speed limit,
// driver incentive increase limit, engine brake delays). No widgets.

#include "parameterscreenframe.h"

#include "tables/parameter.h"
#include "tables/units.h"

#include <QString>

#include <cstdint>
#include <span>
#include <string_view>

namespace qwl3::fleetid {

// What a box's counts are divided by to give the value shown.
enum class Scale {
    Fixed,    // the parameter's scale
    Speed,    // 412 counts per mph, shown in the speed unit: 412 / distance factor
    Distance, // per mile, shown per distance unit: the distance factor
    Torque,   // lb-ft, shown in the torque unit: 1 / torque factor
};

// How the value shown is rounded.
enum class Shown {
    AsIs,      // as many decimals as it has (up to four)
    Whole,     // RoundToInteger
    Tenth,     // RoundToDecimals(x, 1)
    FixedTenth // one decimal always, no zero before the point ("##.0")
};

// One box: its field and its rules. Bounds are in English units; `scaled` bounds are
// multiplied by the unit's factor (distance or torque, as `scale` says).
struct VcpBox {
    const char* name;
    const tables::Parameter* parameter;
    Scale scale;
    Shown shown;
    KeyRule keys;
    int maxLength;
    double minimum;
    double maximum;
    bool scaledBounds;
    const char* emptyText; // the text an empty box (or a lone dot) takes
    // How a bound is written when a value is clamped to it: with this many decimals; -1:
    // as a whole number (RoundToInteger).
    int boundDecimals;
};

std::span<const VcpBox> vcpBoxes();
// The box of that name; nullptr when there is none.
const VcpBox* vcpBox(std::string_view name);

// The conversion factor between counts and the value shown.
double countsPerShown(const VcpBox& box, const tables::Units& units);
// The value shown for the field's bytes, and its text.
double shownValue(const VcpBox& box, std::string_view bytes, const tables::Units& units);
QString shownText(const VcpBox& box, std::string_view bytes, const tables::Units& units);
// The counts stored for a value entered: rounded to the nearest integer, a half to the even
// neighbour, and kept within what the field holds.
std::int64_t storedCounts(const VcpBox& box, double shown, const tables::Units& units);

// The bounds of a box in the technician's units.
double boxMinimum(const VcpBox& box, const tables::Units& units);
double boxMaximum(const VcpBox& box, const tables::Units& units);
// The text of a bound the box is clamped to.
QString boundText(const VcpBox& box, double bound);
// The box's rule for the parameter screen frame.
NumberRule numberRule(const VcpBox& box, const tables::Units& units);
// The box's exit rule on a text: empty (or unreadable) -> the empty text, then clamped.
QString exitText(const VcpBox& box, const QString& text, const tables::Units& units);

// The value of a box's text as the save reads it (0 when it is not a number).
double boxValue(const QString& text);

// The road speed rules. After the road speed limit's own exit rule: the lower gear limit's
// text, lowered to the road speed limit when above it.
QString lowerGearAfterRoadSpeed(const QString& lowerGear, double roadSpeed);
// The lower gear limit's exit rule: at most the smaller of 85 mph and the road speed limit,
// at least 40 mph.
QString lowerGearExit(const QString& lowerGear, double roadSpeed, const tables::Units& units);
// The largest lower gear limit the help line names.
int lowerGearMaximum(double roadSpeed, const tables::Units& units);

// The driver incentive increase limit L in the speed unit shown, from the vehicle road speed
// limit (226:10) and the cruise maximum road speed (240:146) counts: their difference, at
// most 20 mph.
double incentiveLimit(std::uint16_t vehicleLimitCounts, std::uint16_t cruiseMaxCounts,
                      const tables::Units& units);
// The incentive increase's exit rule with limit L.
QString incentiveIncreaseExit(const QString& text, double limit);

// The engine brake delays may be saved: engagement above disengagement.
bool engineBrakeDelaysValid(const QString& engage, const QString& disengage);

// The speed unit as the engine brake and incentive help lines name it ("MPH", "KPH").
QString helpSpeedUnit(const tables::Units& units);

} // namespace qwl3::fleetid

/*
 * Interprets one constant table of boxes, so that most functions work from a row's scale, rounding
 * and bounds instead of knowing single boxes. Loading turns field bytes into counts, then into a
 * value in the technician's units, then into text; exitText repairs and clamps an edited text, and
 * boxValue with storedCounts leads back to counts. The rules that tie two boxes together take the
 * other box's value as an argument, because nothing is remembered between calls. A caller must
 * therefore pass the same units to both directions of a conversion.
 */
#include "fleetid/vcpfields.h"

#include "session/dalformdlldeclarations.h"
#include "tables/vehicledata.h"

#include <algorithm>
#include <cmath>

namespace qwl3::fleetid {

namespace {

namespace VD = tables::VehicleData;

constexpr double CountsPerMph = 412;
constexpr int Plain = -2; // a bound written as numberText writes it
// Both markers have to stay negative, because boundText takes the other values as a number of
// decimals.
constexpr int WholeBound = -1;

// clang-format off
constexpr VcpBox Boxes[] = {
    // name              parameter                        scale            shown              keys              len  min   max    scaled empty    bound
    {"Text2",            &VD::TopGearRatio,               Scale::Fixed,    Shown::AsIs,       KeyRule::Decimal, 4,   0,    2.55,  false, "0",     Plain},
    {"Text3",            &VD::AlternatorLowVoltage,       Scale::Fixed,    Shown::Tenth,      KeyRule::Decimal, 4,   10,   12,    false, "10.0",  1},
    {"Text4",            &VD::AlternatorHighVoltage,      Scale::Fixed,    Shown::Tenth,      KeyRule::Decimal, 4,   12,   17,    false, "12.0",  1},
    {"Text6",            &VD::RoadSpeedLimit,             Scale::Speed,    Shown::FixedTenth, KeyRule::Decimal, 5,   40,   100,   true,  "0",     WholeBound},
    {"Text7",            &VD::FailedSensorPowerLimit,     Scale::Fixed,    Shown::AsIs,       KeyRule::Digits,  3,   10,   100,   false, "10",    Plain},
    {"Text8",            &VD::NoSpeedSignalLoadThreshold, Scale::Fixed,    Shown::AsIs,       KeyRule::Digits,  3,   20,   100,   false, "20",    Plain},
    {"Text9",            &VD::LowGearRoadSpeedLimit,      Scale::Speed,    Shown::Whole,      KeyRule::Digits,  3,   40,   85,    true,  "0",     WholeBound},
    {"Text10",           &VD::BatteryLowVoltage,          Scale::Fixed,    Shown::Tenth,      KeyRule::Decimal, 4,   10,   12,    false, "10.0",  1},
    {"Text11",           &VD::CarrierRatio,               Scale::Fixed,    Shown::AsIs,       KeyRule::Decimal, 5,   2,    18,    false, "2.00",  2},
    {"Text12",           &VD::TireRevsPerMile,            Scale::Distance, Shown::Whole,      KeyRule::Digits,  3,   300,  600,   true,  "300",   WholeBound},
    {"Text5",            &VD::RoadSpeedPickupTeeth,       Scale::Fixed,    Shown::AsIs,       KeyRule::Digits,  3,   4,    100,   false, "4",     Plain},
    {"txtEBDisengage",   &VD::EngineBrakeDisengageDelay,  Scale::Speed,    Shown::Tenth,      KeyRule::Decimal, 4,   0.5,  9,     true,  "0.5",   1},
    {"txtEBEngage",      &VD::EngineBrakeEngageDelay,     Scale::Speed,    Shown::Tenth,      KeyRule::Decimal, 4,   1,    10,    true,  "1.0",   1},
    {"txtDIIncrease",    &VD::IncentiveSpeedIncrease,     Scale::Speed,    Shown::Tenth,      KeyRule::Decimal, 4,   0,    20,    true,  "0.0",   WholeBound},
    {"txtDIDecrease",    &VD::PenaltySpeedDecrease,       Scale::Speed,    Shown::Tenth,      KeyRule::Decimal, 4,   0,    20,    true,  "0",     WholeBound},
    {"txtDIAdjust",      &VD::SpeedLimitAdjustRate,       Scale::Speed,    Shown::Tenth,      KeyRule::Decimal, 4,   0,    20,    true,  "0",     WholeBound},
    {"txtCustTorqLimit", &VD::CustomerTorqueLimit,        Scale::Torque,   Shown::Whole,      KeyRule::Decimal, 5,   500,  2200,  true,  "2000",  WholeBound},
    {"txtCustGearRatio", &VD::TorqueLimitGearRatio,       Scale::Fixed,    Shown::AsIs,       KeyRule::Decimal, 5,   1,    65,    false, "1.00",  2},
    {"txtTorqRampUpTime",&VD::TorqueLimitRampUp,          Scale::Fixed,    Shown::AsIs,       KeyRule::Decimal, 3,   1,    10,    false, "1",     Plain},
};
// clang-format on

double distance(const tables::Units& units) {
    return units.factors.Distance;
}

double torque(const tables::Units& units) {
    return units.factors.Torque;
}

// The factor between English bounds and bounds in the units shown.
double boundFactor(const VcpBox& box, const tables::Units& units) {
    if (!box.scaledBounds)
        return 1;
    switch (box.scale) {
    case Scale::Speed:
        return distance(units);
    case Scale::Distance:
        // Revolutions per distance unit fall as the unit gets shorter, so this bound is divided
        // where a speed bound is multiplied: with a factor of 1.609, 300 per mile becomes about
        // 186 per kilometre.
        return 1 / distance(units);
    case Scale::Torque:
        return torque(units);
    case Scale::Fixed:
        break;
    }
    return 1;
}

// nearbyint follows the current rounding mode, which by default sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int64_t halfEven(double x) {
    return static_cast<std::int64_t>(std::nearbyint(x));
}

QString fixedDecimals(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

} // namespace

std::span<const VcpBox> vcpBoxes() {
    return Boxes;
}

// The result points into the static table, so it stays valid for the whole run and may be kept.
const VcpBox* vcpBox(std::string_view name) {
    for (const VcpBox& b : Boxes) {
        if (name == b.name)
            return &b;
    }
    return nullptr;
}

double countsPerShown(const VcpBox& box, const tables::Units& units) {
    switch (box.scale) {
    case Scale::Speed:
        // With a distance factor of 1.609 one km/h is about 256 counts, against 412 for one mph.
        return CountsPerMph / distance(units);
    case Scale::Distance:
        return distance(units);
    case Scale::Torque:
        return 1 / torque(units);
    case Scale::Fixed:
        break;
    }
    return box.parameter->scale;
}

double shownValue(const VcpBox& box, std::string_view bytes, const tables::Units& units) {
    const auto counts = static_cast<double>(tables::rawValue(*box.parameter, bytes));
    double value = 0;
    // Speed and torque are calculated directly instead of dividing by countsPerShown. The two ways
    // agree mathematically but can differ in the last bits, which may tip a value lying on a
    // rounding edge below.
    switch (box.scale) {
    case Scale::Speed: // as the kernel computes it: counts / 412 x distance
        value = counts / CountsPerMph * distance(units);
        break;
    case Scale::Torque:
        value = counts * torque(units);
        break;
    default:
        value = counts / countsPerShown(box, units);
        break;
    }
    switch (box.shown) {
    case Shown::Whole:
        return session::RoundToInteger(value);
    case Shown::Tenth:
    case Shown::FixedTenth:
        return session::RoundToDecimals(value, 1);
    case Shown::AsIs:
        break;
    }
    return value;
}

QString shownText(const VcpBox& box, std::string_view bytes, const tables::Units& units) {
    const double value = shownValue(box, bytes, units);
    if (box.shown == Shown::FixedTenth) {
        QString text = fixedDecimals(value, 1);
        // Drops the zero before the point, so 0.0 reads ".0" while 65.0 keeps all its digits.
        if (text.startsWith("0."))
            text.remove(0, 1);
        return text;
    }
    return numberText(value);
}

std::int64_t storedCounts(const VcpBox& box, double shown, const tables::Units& units) {
    // At a distance factor of 1, a speed of 65 gives 65 x 412 = 26780 counts.
    const std::int64_t counts = halfEven(shown * countsPerShown(box, units));
    // The largest unsigned number of the field's width: 255 for one byte, 65535 for two. The shift
    // needs a width below eight bytes.
    const std::int64_t most = (std::int64_t{1} << (8 * tables::width(*box.parameter))) - 1;
    return std::clamp<std::int64_t>(counts, 0, most);
}

double boxMinimum(const VcpBox& box, const tables::Units& units) {
    return box.minimum * boundFactor(box, units);
}

double boxMaximum(const VcpBox& box, const tables::Units& units) {
    return box.maximum * boundFactor(box, units);
}

QString boundText(const VcpBox& box, double bound) {
    if (box.boundDecimals == WholeBound)
        return numberText(session::RoundToInteger(bound));
    if (box.boundDecimals == Plain)
        return numberText(bound);
    return fixedDecimals(bound, box.boundDecimals);
}

NumberRule numberRule(const VcpBox& box, const tables::Units& units) {
    NumberRule rule;
    rule.keys = box.keys;
    rule.maxLength = box.maxLength;
    rule.minimum = boxMinimum(box, units);
    rule.maximum = boxMaximum(box, units);
    rule.emptyValue = box.emptyText;
    // The lambda keeps this pointer, not a copy of the row, so the box must outlive the rule. Rows
    // of the static table do.
    const VcpBox* b = &box;
    rule.boundText = [b](double bound) { return boundText(*b, bound); };
    return rule;
}

// A readable text within the bounds comes back exactly as typed, without being reformatted.
QString exitText(const VcpBox& box, const QString& text, const tables::Units& units) {
    bool ok = false;
    double value = text.toDouble(&ok);
    QString out = text;
    if (!ok) {
        // The replacement is clamped too, so it need not be what the box ends up with: an empty
        // Text6 takes "0", which lies below its minimum, and in mph leaves as "40".
        out = box.emptyText;
        value = out.toDouble();
    }
    const double maximum = boxMaximum(box, units);
    const double minimum = boxMinimum(box, units);
    if (value > maximum)
        return boundText(box, maximum);
    if (value < minimum)
        return boundText(box, minimum);
    return out;
}

double boxValue(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0;
}

// This step can only lower the text; the 40 mph minimum is left to lowerGearExit. Text that is not
// a number counts as 0 and is returned unchanged unless the road speed is negative.
QString lowerGearAfterRoadSpeed(const QString& lowerGear, double roadSpeed) {
    return boxValue(lowerGear) > roadSpeed ? numberText(roadSpeed) : lowerGear;
}

// In mph, a road speed of 65 gives 65, and one of 100 gives 85.
int lowerGearMaximum(double roadSpeed, const tables::Units& units) {
    const double top = 85 * distance(units);
    return static_cast<int>(session::RoundToInteger(std::min(top, roadSpeed)));
}

QString lowerGearExit(const QString& lowerGear, double roadSpeed, const tables::Units& units) {
    QString out = lowerGear.isEmpty() ? QStringLiteral("0") : lowerGear;
    // The comparisons run in single precision, so values that differ only beyond a float's digits
    // count as equal and do not trigger a correction.
    const auto top = static_cast<float>(85 * distance(units));
    const auto value = static_cast<float>(boxValue(out));
    // The smaller of the two ceilings applies. The fixed one is written as a whole number, the
    // road speed limit with whatever decimals it has.
    if (top <= static_cast<float>(roadSpeed)) {
        if (value > top)
            out = numberText(session::RoundToInteger(top));
    } else if (value > static_cast<float>(roadSpeed)) {
        out = numberText(roadSpeed);
    }
    // The minimum is tested last, on the text already corrected, and so wins over the ceiling: in
    // mph, an entry of 50 with a road speed of 30 becomes 30 and then 40. An empty box also ends
    // at 40.
    const auto bottom = static_cast<float>(40 * distance(units));
    if (static_cast<float>(boxValue(out)) < bottom)
        out = numberText(session::RoundToInteger(bottom));
    return out;
}

double incentiveLimit(std::uint16_t vehicleLimitCounts, std::uint16_t cruiseMaxCounts,
                      const tables::Units& units) {
    // The vehicle limit is rounded twice, to a tenth and then to a whole number, and the order
    // shows in the result: 26970 counts are 65.46 mph, which becomes 65.5 and then 66, where a
    // single rounding would give 65.
    const double a = static_cast<double>(
        halfEven(session::RoundToDecimals(vehicleLimitCounts / CountsPerMph * distance(units), 1)));
    const double b = session::RoundToInteger(cruiseMaxCounts / CountsPerMph * distance(units));
    const double cap = session::RoundToInteger(20 * distance(units));
    // In mph, limits of 65 and 60 leave 5. The difference is negative when the cruise maximum is
    // the higher one; incentiveIncreaseExit copes with that.
    return std::min(a - b, cap);
}

QString incentiveIncreaseExit(const QString& text, double limit) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    QString out = ok ? text : QStringLiteral("0.0");
    const double v = ok ? value : 0;
    if (v > limit)
        out = numberText(limit);
    // Checked after the limit because the limit itself can be negative: with a limit of -3, an
    // entry of 2 first becomes -3 and then "0.0".
    if (boxValue(out) < 0)
        out = QStringLiteral("0.0");
    return out;
}

// Equal delays fail, and so do two empty boxes, since both count as 0.
bool engineBrakeDelaysValid(const QString& engage, const QString& disengage) {
    return boxValue(engage) > boxValue(disengage);
}

QString helpSpeedUnit(const tables::Units& units) {
    return QString::fromStdString(units.names.Speed).toUpper();
}

} // namespace qwl3::fleetid

/*
 * Turns raw counts and snapshot fields into fixed-width log lines, with no controller exchange of
 * its own. fillAt decides from a row's rule and the software step how the row is filled;
 * countersToRead and Load_Trips both ask it, so what is read matches what is shown. Load_Trips
 * converts and prints the counter rows and keeps their unrounded values by line number. A second
 * pass works the ratios out of those kept values, so it has to follow the first. An absent value
 * travels as an empty optional until shown makes it N/A, and logText finally joins the lines
 * without the hidden ones.
 */
#include "diagnostics/records/triplog.h"

#include "session/dalformdlldeclarations.h"
#include "tables/tripdata.h"
#include "tables/vehicletotalsdata.h"

#include <cmath>
#include <cstdio>

namespace tvx3::records {

namespace {

namespace totals = tables::VehicleTotalsData;

// When a row shows what, beyond the layout's hidden rows.
enum class Rule {
    Always,
    NotAt45,           // step 45: not available
    NotAt45ButRead,    // step 45: not available, the counter still read and kept
    NoSweetSpot,       // below 36 and at 45: not available
    NotAt12And45,      // 12 and 45: not available
    NotAt12,           // 12: not available
    FanClutch,         // from 79 a difference of the TripData life value, else the bare label
    SevereOccurrences, // 12, 45: TripData life only; below 79: life only; from 79 a difference
    SevereMaximum,     // as above, the maximum; from 79 the snapshot is the trip value
};

// The rule stays inside this namespace; counterRows hands out only the row part.
struct Row {
    CounterRow row;
    Rule rule;
};

constexpr auto V = LabelUnit::Volume;
constexpr auto D = LabelUnit::Distance;
constexpr auto S = LabelUnit::Speed;
constexpr auto N = LabelUnit::None;
constexpr auto Hr = Conversion::Hours;
constexpr auto Min = Conversion::Minutes;
constexpr auto Fuel = Conversion::Fuel;
constexpr auto Dist = Conversion::Distance;
constexpr auto Cnt = Conversion::Count;
constexpr auto Rpm = Conversion::EngineSpeedMax;
constexpr auto Mph = Conversion::VehicleSpeedMax;

// Entries of the rows whose life value is not a RAM-monitor counter at every step.
constexpr int FanClutchLine = 42;
constexpr int SevereOccurrencesLine = 47;
constexpr int SevereMaximumLine = 48;

// The rows stand in line order, one for each line from 4 to 54. countersToRead passes that order
// on to the controller reads, and a line without a row would stay an empty string, which logText
// prints as a blank line. A label that ends in an opening bracket needs a unit, because labelOf
// adds the unit and closes the bracket.
const std::vector<Row>& rows() {
    static const std::vector<Row> table{
        {{4, "Vehicle Time (hr)", N, 2, Hr, false, false}, Rule::Always},
        {{5, "Total Fuel (", V, 3, Fuel, false, false}, Rule::NotAt45},
        {{6, "Distance (", D, 4, Dist, false, false}, Rule::Always},
        {{7, "Key Switch On Occurrences", N, 5, Cnt, true, false}, Rule::Always},
        {{8, "Engine Revolutions (x100)", N, 6, Cnt, true, false}, Rule::Always},
        {{9, "Cranking Time (hr)", N, 7, Hr, false, false}, Rule::Always},
        {{10, "Engine Running Time (hr)", N, 8, Hr, false, false}, Rule::Always},
        {{11, "Engine Running Fuel (", V, 9, Fuel, false, false}, Rule::NotAt45},
        {{12, "Vehicle Moving Fuel (", V, 324, Fuel, false, false}, Rule::NotAt45},
        {{13, "Vehicle Moving Time (hr)", N, 323, Hr, false, false}, Rule::Always},
        {{14, "True Idle Time (hr)", N, 316, Hr, false, false}, Rule::Always},
        {{15, "True Idle Fuel (", V, 317, Fuel, false, false}, Rule::NotAt45},
        {{16, "Idle Time (hr)", N, 318, Hr, false, false}, Rule::Always},
        {{17, "Idle Fuel (", V, 319, Fuel, false, false}, Rule::NotAt45},
        {{18, "Delayed Idle Time (hr)", N, 325, Hr, false, false}, Rule::Always},
        {{19, "Delayed Idle Fuel (", V, 326, Fuel, false, false}, Rule::NotAt45},
        {{20, "Hand Throttle Time (hr)", N, 320, Hr, false, false}, Rule::Always},
        {{21, "Hand Throttle Fuel (", V, 321, Fuel, false, false}, Rule::Always},
        {{22, "Hand Throttle Distance (", D, 322, Dist, false, false}, Rule::Always},
        {{23, "PTO #1 Time (hr)", N, 300, Hr, false, false}, Rule::NotAt45ButRead},
        {{24, "PTO #1 Fuel (", V, 301, Fuel, false, false}, Rule::NotAt45},
        {{25, "Moving PTO #1 Time (hr)", N, 304, Hr, false, false}, Rule::NotAt45},
        {{26, "Moving PTO #1 Fuel (", V, 305, Fuel, false, false}, Rule::NotAt45},
        {{27, "Moving PTO #1 Distance (", D, 306, Dist, false, false}, Rule::NotAt45},
        {{28, "PTO #2 Time (hr)", N, 302, Hr, false, false}, Rule::NotAt45},
        {{29, "PTO #2 Fuel (", V, 303, Fuel, false, false}, Rule::NotAt45},
        {{30, "Moving PTO #2 Time (hr)", N, 307, Hr, false, false}, Rule::NotAt45},
        {{31, "Moving PTO #2 Fuel (", V, 308, Fuel, false, false}, Rule::NotAt45},
        {{32, "Moving PTO #2 Distance (", D, 309, Dist, false, false}, Rule::NotAt45},
        {{33, "Time in Cruise Control (hr)", N, 327, Hr, false, false}, Rule::Always},
        {{34, "Fuel Used in Cruise Control (", V, 328, Fuel, false, false}, Rule::NotAt45},
        {{35, "Distance in Cruise Control (", D, 329, Dist, false, false}, Rule::Always},
        {{36, "Fueled Vehicle Overspeed Time (hr)", N, 332, Hr, false, false}, Rule::NotAt45},
        {{37, "Vehicle Overspeed Occurrences", N, 333, Cnt, true, false}, Rule::Always},
        {{38, "Vehicle Overspeed Time (min)", N, 334, Min, false, false}, Rule::Always},
        {{39, "Vehicle Overspeed Max (", S, 335, Mph, false, true}, Rule::Always},
        {{40, "Engine Overspeed Co. Threshold Time (hr)", N, 330, Hr, false, false}, Rule::Always},
        {{41, "Engine Overspeed Co. Threshold Max (rpm)", N, 331, Rpm, true, true}, Rule::Always},
        {{FanClutchLine, "Fan Clutch Cycles", N, 0, Cnt, true, false}, Rule::FanClutch},
        {{43, "Active Fault Time (min)", N, 311, Min, false, false}, Rule::Always},
        {{44, "Active Fault Occurrences", N, 310, Cnt, true, false}, Rule::Always},
        {{45, "Hard Braking Occurrences", N, 312, Cnt, true, false}, Rule::Always},
        {{46, "Traction Loss Occurrences", N, 314, Cnt, true, false}, Rule::Always},
        {{SevereOccurrencesLine, "Severe Engine Overspeed Occurrences", N, 81, Cnt, true, false},
         Rule::SevereOccurrences},
        {{SevereMaximumLine, "Severe Engine Overspeed Max (rpm)", N, 82, Rpm, true, false},
         Rule::SevereMaximum},
        {{49, "Fueled Engine Overspeed Time (hr)", N, 79, Hr, false, false}, Rule::NotAt12And45},
        {{50, "Maximum Engine Speed (rpm)", N, 86, Rpm, true, true}, Rule::NotAt12},
        {{51, "Maximum Vehicle Speed (", S, 16, Mph, true, true}, Rule::NotAt12},
        {{52, "Time in Sweet Spot (hr)", N, 567, Hr, false, false}, Rule::NoSweetSpot},
        {{53, "Fuel Used in Sweet Spot (", V, 568, Fuel, false, false}, Rule::NoSweetSpot},
        {{54, "Distance Traveled in Sweet Spot (", D, 569, Dist, false, false}, Rule::NoSweetSpot},
    };
    return table;
}

// How a row is filled at a step.
enum class Fill {
    Hidden,
    Bare,               // the label alone
    NotAvailable,       // label and both N/A texts, nothing read
    NotAvailableRead,   // the same, the counter read and kept
    Difference,         // life, and life less snapshot
    Maximum,            // life, and the trip maximum
    LifeOnly,           // life from the counter
    TripDataLifeOnly,   // life from TripData
    TripDataDifference, // life from TripData, less the snapshot
};

// The fan clutch and severe overspeed rules return before the layout test, so those rows are never
// hidden. For the other rows hiding is tested first and wins over N/A.
Fill fillAt(const Row& r, int step) {
    const bool later = step >= totals::LaterLayoutStep;
    const bool maxima = step >= totals::TripMaximaStep;
    switch (r.rule) {
    case Rule::FanClutch:
        return maxima ? Fill::TripDataDifference : Fill::Bare;
    case Rule::SevereOccurrences:
    case Rule::SevereMaximum:
        // Tested before the maxima step, since steps 12 and 45 lie below it and would otherwise
        // come out as LifeOnly, with the value taken from a counter instead of TripData.
        if (step == 12 || step == 45)
            return Fill::TripDataLifeOnly;
        if (!maxima)
            return Fill::LifeOnly;
        return r.rule == Rule::SevereMaximum ? Fill::Maximum : Fill::Difference;
    default:
        break;
    }
    // From the later layout on, a row whose entry has no snapshot field is dropped from the log.
    // At earlier steps the same lack does not hide the row.
    if (later && totals::snapshotOffset(r.row.entry, step) == totals::Absent)
        return Fill::Hidden;
    const bool notAvailable = (r.rule == Rule::NotAt45 && step == 45) ||
                              (r.rule == Rule::NoSweetSpot && (step < 36 || step == 45)) ||
                              (r.rule == Rule::NotAt12And45 && (step == 12 || step == 45)) ||
                              (r.rule == Rule::NotAt12 && step == 12);
    if (notAvailable)
        return Fill::NotAvailable;
    if (r.rule == Rule::NotAt45ButRead && step == 45)
        return Fill::NotAvailableRead;
    // SevereMaximum never gets here, which is why its row can have the maximum flag false and
    // still be filled as a maximum from the maxima step on.
    return r.row.maximum ? Fill::Maximum : Fill::Difference;
}

// Has to agree with the branches of Load_Trips that look in readings.counters: a fill left out
// here would find no counter and show N/A. The TripData fills are not listed because their life
// values come from the table image.
bool readsCounter(Fill f) {
    switch (f) {
    case Fill::NotAvailableRead:
    case Fill::Difference:
    case Fill::Maximum:
    case Fill::LifeOnly:
        return true;
    default:
        return false;
    }
}

// A value that may be missing: N/A when shown.
using Value = std::optional<double>;

constexpr const char* NotAvailableBoth = "         N/A          N/A";
constexpr const char* NotAvailableField = "         N/A";
// The controller's erased word: no snapshot was ever taken.
constexpr std::uint32_t Erased = 0xFFFFFFFF;

// An unsigned 32-bit field of an image; absent when the image is or the field is not in it.
std::optional<std::uint32_t> field(const std::optional<std::string>& image, int offset) {
    // All four bytes must lie inside the image: offset 100 needs at least 104 bytes. The sign is
    // tested before the cast, which would turn a negative offset into a huge one.
    if (!image || offset < 0 || image->size() < static_cast<std::size_t>(offset) + 4)
        return std::nullopt;
    const std::uint32_t value =
        session::ArrayDwordLE(std::string_view(*image), static_cast<std::size_t>(offset));
    // Without this test an erased engine speed maximum would be shown as 4294967295 / 8, about
    // 536870911.9 rpm.
    if (value == Erased)
        return std::nullopt;
    return value;
}

std::string unitText(LabelUnit unit, const session::UnitNamesRecord& names) {
    switch (unit) {
    case LabelUnit::Volume:
        return names.Volume;
    case LabelUnit::Distance:
        return names.Distance;
    case LabelUnit::Speed:
        return names.Speed;
    case LabelUnit::Economy:
        return names.Economy;
    case LabelUnit::None:
        break;
    }
    return {};
}

// For example "Distance (" with the unit text "km" becomes "Distance (km)". A label without a unit
// is used unchanged.
std::string labelOf(const char* label, LabelUnit unit, const session::UnitNamesRecord& names) {
    if (unit == LabelUnit::None)
        return label;
    return std::string(label) + unitText(unit, names) + ")";
}

// Each conversion is a plain multiplication or division, so a difference of two counts can be
// converted after the subtraction. Examples: 5400 counts give 1.5 hours, 90 give 1.5 minutes, an
// engine speed of 16800 gives 2100 rpm, and a vehicle speed of 24720 gives 60 before the unit
// factor is applied.
double convert(Conversion c, double x, const session::UnitFactorsRecord& f) {
    switch (c) {
    case Conversion::Hours:
        return x / 3600;
    case Conversion::Minutes:
        return x / 60;
    case Conversion::Fuel:
        return x * static_cast<double>(f.VolumeCount);
    case Conversion::Distance:
        return x * static_cast<double>(f.DistanceCount);
    case Conversion::Count:
        return x;
    case Conversion::EngineSpeedMax:
        return x / 8;
    case Conversion::VehicleSpeedMax:
        return x / 412 * static_cast<double>(f.Distance);
    }
    return x;
}

// The value is rounded to one decimal even for a whole-number row, so 2.46 becomes 2.5 first and
// is then shown as 3. Either way the text is at least 12 characters wide, like the N/A field.
std::string shown(const Value& v, bool whole) {
    if (!v)
        return NotAvailableField;
    const double rounded = session::RoundToDecimals(*v, 1);
    return whole ? Formatv2(rounded) : Formatv(rounded);
}

// The kept values of one line: life and Vehicle Trip, 0 for a line not filled.
struct Kept {
    // The defaults are zeros, not absent values: a line that was hidden or not available counts as
    // 0 in a ratio, while a read that failed makes the ratio N/A.
    Value life = 0.0;
    Value trip = 0.0;
};

// One missing part makes the whole sum missing, so a partial total is never shown as if it were
// complete.
Value sum(const Value& a, const Value& b) {
    if (!a || !b)
        return std::nullopt;
    return *a + *b;
}

// Replaces a divisor below 1, zero included, with a huge one, so that the quotient all but
// vanishes instead of blowing up. For instance 120 over 0.5 is worked as 120 / 1000000000 and is
// shown as 0.0.
double g(double d) {
    return d >= 1 ? d : 1000000000.0;
}

// One ratio line, described by the lines it divides. It uses the converted values in the chosen
// unit system, not the raw counts.
struct Ratio {
    int line;
    const char* label;
    LabelUnit unit;
    enum class Form { Quotient, Percent, SweetSpot } form;
    int numerator; // a line, or one of the sums below
    int divisor;
    enum class When { Always, NotAt45, NoSweetSpot, HiddenFrom69, HiddenFrom69NotAt45 } when;
};

// The sums are negative so that they cannot be mistaken for a line number in the numerator field.
constexpr int PtoTimeSum = -1;
constexpr int PtoFuelSum = -2;
constexpr int PtoDistanceSum = -3;

using Q = Ratio::Form;
using W = Ratio::When;
constexpr auto E = LabelUnit::Economy;

constexpr std::array<Ratio, 22> Ratios{{
    {56, "Average Driving Speed (", S, Q::Quotient, 6, 13, W::Always},
    {57, "Driving Fuel Economy (", E, Q::Quotient, 6, 12, W::NotAt45},
    {58, "% Driving Time", N, Q::Percent, 13, 4, W::Always},
    {59, "Average Speed (", S, Q::Quotient, 6, 4, W::Always},
    {60, "Total Fuel Economy (", E, Q::Quotient, 6, 5, W::NotAt45},
    {61, "Cruise Fuel Economy (", E, Q::Quotient, 35, 34, W::NotAt45},
    {62, "Average Cruise Speed (", S, Q::Quotient, 35, 33, W::Always},
    {63, "% Cruise Time", N, Q::Percent, 33, 4, W::Always},
    {64, "% Cruise Fuel", N, Q::Percent, 34, 5, W::NotAt45},
    {65, "% Cruise Distance", N, Q::Percent, 35, 6, W::Always},
    {66, "% Time in Sweet Spot", N, Q::SweetSpot, 52, 4, W::NoSweetSpot},
    {67, "% Fuel Used in Sweet Spot", N, Q::SweetSpot, 53, 5, W::NoSweetSpot},
    {68, "% Distance Traveled in Sweet Spot", N, Q::SweetSpot, 54, 6, W::NoSweetSpot},
    {69, "% True Idle Time", N, Q::Percent, 14, 4, W::HiddenFrom69},
    {70, "% True Idle Fuel", N, Q::Percent, 15, 5, W::HiddenFrom69NotAt45},
    {71, "% Idle Time", N, Q::Percent, 16, 4, W::Always},
    {72, "% Idle Fuel", N, Q::Percent, 17, 5, W::NotAt45},
    {73, "% Delayed Idle Time", N, Q::Percent, 18, 4, W::Always},
    {74, "% Delayed Idle Fuel", N, Q::Percent, 19, 5, W::NotAt45},
    {75, "% PTO Time - All", N, Q::Percent, PtoTimeSum, 4, W::Always},
    {76, "% PTO Fuel - All", N, Q::Percent, PtoFuelSum, 5, W::NotAt45},
    {77, "% PTO Distance - All", N, Q::Percent, PtoDistanceSum, 6, W::HiddenFrom69},
}};

// Life and trip values are worked separately through the same formula. A percentage of 25 over 200
// gives 12.5. The sweet-spot form returns 0 for a divisor of exactly 1 as well, where the other
// two forms would still divide by it.
Value worked(Q form, const Value& n, const Value& d) {
    if (!n || !d)
        return std::nullopt;
    switch (form) {
    case Q::Quotient:
        return *n / g(*d);
    case Q::Percent:
        return *n / g(*d) * 100;
    case Q::SweetSpot:
        return *d <= 1 ? 0.0 : *n / *d * 100;
    }
    return std::nullopt;
}

} // namespace

// Built once on the first call, so the reference handed out stays valid for the rest of the
// program.
const std::vector<CounterRow>& counterRows() {
    static const std::vector<CounterRow> table = [] {
        std::vector<CounterRow> out;
        for (const Row& r : rows())
            out.push_back(r.row);
        return out;
    }();
    return table;
}

// Rows that are hidden, bare, plain N/A or filled from TripData are left out, so no exchange is
// spent on them. A NotAvailableRead row is included although its own line shows N/A.
std::vector<int> countersToRead(int step) {
    std::vector<int> entries;
    for (const Row& r : rows())
        if (readsCounter(fillAt(r, step)))
            entries.push_back(r.row.entry);
    return entries;
}

// Adding 0.0 turns a negative zero into a plain one. The later text test catches small negatives
// such as -0.04, which only become "-0.0" once formatted.
std::string Formatv(double value) {
    std::string text = session::FixedDecimalsText(value + 0.0, 1);
    if (text == "-0.0")
        text = "0.0";
    // Two spaces stand in for the point and the decimal, so that the last digit still lines up
    // with the units of the other values.
    if (text.find('.') == std::string::npos)
        text += "  ";
    if (text.size() < 12)
        text.insert(0, 12 - text.size(), ' ');
    return text;
}

std::string Formatv2(double value) {
    // A value such as -0.3 rounds to negative zero, which the next line replaces so that no minus
    // sign is printed.
    const double whole = std::round(value);
    std::string text = session::FixedDecimalsText(whole == 0 ? 0.0 : whole, 0);
    if (text.size() < 12)
        text.insert(0, 12 - text.size(), ' ');
    return text;
}

// The fixed width makes the value columns start at character 41 on every filled line. With two
// fields of 12 and the space between them, a line whose values fit is 65 characters long.
std::string labelField(const std::string& label) {
    std::string field = label.substr(0, 40);
    field.resize(40, ' ');
    return field;
}

// Works for partial readings as well: every absent image, counter or VIN ends as N/A in the lines
// that need it, and the lines keep their places.
LogLines Load_Trips(const TripReadings& readings, const session::UnitNamesRecord& names,
                    const session::UnitFactorsRecord& factors) {
    const int step = readings.step;
    LogLines lines;

    // The VIN is cut to 17 characters and its zero bytes become spaces, so that no zero byte gets
    // into the text that is shown, printed and saved.
    std::string vin = readings.vin ? readings.vin->substr(0, 17) : std::string("N/A");
    for (char& c : vin)
        if (c == '\0')
            c = ' ';
    lines[0] = labelField("VIN: " + vin);
    lines[1] = std::string(40, ' ') + "    Life     Vehicle Trip";
    lines[2] = std::string(40, ' ') + "------------ ------------";
    lines[LastCounterLine] = labelField("\r\n");

    std::map<int, Kept> kept;
    for (const Row& r : rows()) {
        const CounterRow& row = r.row;
        std::string& line = lines[static_cast<std::size_t>(row.line - 1)];
        const Fill fill = fillAt(r, step);
        // The three branches that leave here store nothing in kept, so ratios see 0 for these
        // lines.
        if (fill == Fill::Hidden) {
            line = HiddenLine;
            continue;
        }
        line = labelField(labelOf(row.label, row.unit, names));
        if (fill == Fill::Bare)
            continue;
        if (fill == Fill::NotAvailable) {
            line += NotAvailableBoth;
            continue;
        }

        // The life value.
        std::optional<std::uint32_t> life;
        // At these steps the two severe overspeed rows share one fill, so the line number tells
        // which TripData field to take.
        if (fill == Fill::TripDataLifeOnly)
            life = field(readings.tripData,
                         row.line == SevereOccurrencesLine
                             ? tables::TripData::SevereEngineOverspeedOccurrences.offset
                             : tables::TripData::SevereEngineOverspeedMaximum.offset);
        else if (fill == Fill::TripDataDifference)
            life = field(readings.tripData, tables::TripData::FanClutchCycles.offset);
        else if (const auto it = readings.counters.find(row.entry); it != readings.counters.end())
            life = it->second;

        // The snapshot.
        int offset = totals::snapshotOffset(row.entry, step);
        // These three rows use fixed snapshot fields in place of the lookup by entry; the fan
        // clutch row has entry 0, which is no counter to look up.
        if (row.line == FanClutchLine)
            offset = totals::FanClutchCycles;
        else if (row.line == SevereOccurrencesLine)
            offset = totals::SevereEngineOverspeedOccurrences;
        else if (row.line == SevereMaximumLine)
            offset = totals::SevereEngineOverspeedMaximum;
        const std::optional<std::uint32_t> snapshot = field(readings.totals, offset);

        // Carries absence through the conversion, so a missing count does not turn into a zero.
        const auto conv = [&](std::optional<std::uint32_t> x) -> Value {
            if (!x)
                return std::nullopt;
            return convert(row.conversion, static_cast<double>(*x), factors);
        };
        Kept k;
        k.life = conv(life);
        // For a difference, life 7200 and snapshot 3600 in an hours row give a trip value of 1.0.
        // The comparison before the subtraction matters because both are unsigned: a larger
        // snapshot would wrap round to a huge count.
        switch (fill) {
        case Fill::Difference:
        case Fill::TripDataDifference:
        case Fill::NotAvailableRead:
            // A snapshot above the life value is not one of this counter's.
            if (life && snapshot && *snapshot <= *life)
                k.trip = convert(row.conversion, static_cast<double>(*life - *snapshot), factors);
            else
                k.trip = std::nullopt;
            break;
        case Fill::Maximum:
            // From the maxima step on, the snapshot field itself holds the trip maximum. Before
            // it, the trip maximum is known only if the life maximum has risen since the snapshot:
            // life 16800 over snapshot 16000 shows 2100 rpm for both, but with equal values the
            // trip value is N/A.
            if (step >= totals::TripMaximaStep)
                k.trip = conv(snapshot);
            else if (life && snapshot && *life > *snapshot)
                k.trip = k.life;
            else
                k.trip = std::nullopt;
            break;
        default:
            k.trip = std::nullopt;
            break;
        }
        kept[row.line] = k;

        if (fill == Fill::NotAvailableRead) {
            line += NotAvailableBoth;
            continue;
        }
        line += shown(k.life, row.whole);
        if (fill == Fill::LifeOnly || fill == Fill::TripDataLifeOnly)
            line += std::string(" ") + NotAvailableField;
        else
            line += " " + shown(k.trip, row.whole);
    }

    const auto keptOf = [&](int line) { return kept.count(line) ? kept[line] : Kept{}; };
    const auto sumOf = [&](int a, int b) {
        return Kept{sum(keptOf(a).life, keptOf(b).life), sum(keptOf(a).trip, keptOf(b).trip)};
    };
    const auto numeratorOf = [&](int n) {
        switch (n) {
        case PtoTimeSum:
            return sumOf(23, 28);
        case PtoFuelSum:
            return sumOf(24, 29);
        case PtoDistanceSum:
            return sumOf(27, 32);
        default:
            return keptOf(n);
        }
    };
    // Runs after all counter rows, since a ratio may use any kept line. Hiding is decided first
    // and N/A second, as for the counters.
    for (const Ratio& r : Ratios) {
        std::string& line = lines[static_cast<std::size_t>(r.line - 1)];
        const bool later = step >= totals::LaterLayoutStep;
        if (later && (r.when == W::HiddenFrom69 || r.when == W::HiddenFrom69NotAt45)) {
            line = HiddenLine;
            continue;
        }
        line = labelField(labelOf(r.label, r.unit, names));
        const bool notAvailable =
            (step == 45 && (r.when == W::NotAt45 || r.when == W::HiddenFrom69NotAt45 ||
                            r.when == W::NoSweetSpot)) ||
            (r.when == W::NoSweetSpot && step < 36);
        if (notAvailable) {
            line += NotAvailableBoth;
            continue;
        }
        const Kept n = numeratorOf(r.numerator);
        const Kept d = keptOf(r.divisor);
        // Ratios have one decimal even where their counters are shown whole, and they use
        // unrounded values, so they can differ slightly from a division of the printed figures.
        line += shown(worked(r.form, n.life, d.life), false) + " " +
                shown(worked(r.form, n.trip, d.trip), false);
    }
    return lines;
}

// The comparison is by text. A visible line cannot match the marker, because labelField makes it
// at least 40 characters long.
std::string logText(const LogLines& lines) {
    std::string text;
    for (const std::string& line : lines)
        if (line != HiddenLine)
            text += line + "\r\n";
    return text;
}

} // namespace tvx3::records

/*
 * Looks up the recommended intervals of a defaults set in two constant tables and turns them into
 * texts for numbered value boxes. The two oil columns come from OilRules, searched by set and
 * engine type; the other columns come from CommonSets, read by position. defaultTexts walks the
 * columns, asks defaultValues for each and skips a column that gives nullopt, so its result names
 * only the boxes to overwrite. No state is kept between calls: a result depends on the arguments
 * and the tables alone.
 */
#include "maintenance/defaultsets.h"

#include "maintenance/intervalrules.h"

#include "session/dalformdlldeclarations.h"

#include <array>

namespace qwl3::maintenance {

namespace {

using V = DefaultValues;

// Columns 2 to 14, in screen column order: Line Haul Type 1, Line Haul Type 2, Short Haul
// (the short haul types share the Short Haul column).
struct ColumnSets {
    V lineHaul1;
    V lineHaul2;
    V shortHaul;
};
constexpr int FirstCommonColumn = 2;
// The row position is the key: defaultValues reads row column - FirstCommonColumn, so column 3 is
// row 1 and the rows must stay in screen column order. Each triple follows the field order of
// DefaultValues: miles, hours, interval.
const std::array<ColumnSets, Columns - FirstCommonColumn> CommonSets{{
    {{50000, 700, 0}, {25000, 600, 0}, {0, 300, 90}},          // Fuel Filter
    {{100000, 0, 12}, {100000, 0, 12}, {100000, 0, 12}},       // Air Filter
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},                         // Engine Belts
    {{50000, 700, 0}, {25000, 600, 0}, {0, 300, 90}},          // Coolant Conditioner
    {{200000, 0, 0}, {200000, 0, 0}, {200000, 0, 0}},          // Engine Coolant
    {{10000, 0, 1}, {10000, 0, 1}, {0, 250, 1}},               // Clutch Lube
    {{20000, 0, 0}, {20000, 0, 0}, {0, 300, 0}},               // Chassis Lube
    {{100000, 0, 12}, {100000, 0, 12}, {0, 0, 6}},             // Power Steering
    {{150000, 4500, 0}, {150000, 4500, 0}, {150000, 4500, 0}}, // Turbo/Injectors
    {{500000, 0, 36}, {250000, 0, 24}, {0, 1200, 12}},         // Gear Oil
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},                         // Fan Clutch
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},                         // Customer Def. 1
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},                         // Customer Def. 2
}};

// The oil columns (Oil Change, Oil Change and Filter) by set and engine type.
enum class OilGroup { LineHaul, ShortHaul, ShortHaulType1, ShortHaulType2 };
struct OilRule {
    OilGroup group;
    bool oilEngine; // the engine type is OilEngineType
    V oilChange;
    V oilChangeAndFilter;
};
// There is no row for ShortHaul with oilEngine true, so defaultValues finds nothing there and the
// oil boxes keep their texts. In the Type 2 rows nullopt miles is not the same as 0: it empties
// the distance box instead of writing "0".
constexpr OilRule OilRules[] = {
    {OilGroup::LineHaul, true, {10000, 300, 90}, {20000, 600, 180}},
    {OilGroup::LineHaul, false, {30000, 700, 0}, {30000, 700, 0}},
    {OilGroup::ShortHaul, false, {0, 300, 90}, {0, 600, 180}},
    {OilGroup::ShortHaulType1, true, {10000, 300, 90}, {20000, 600, 180}},
    {OilGroup::ShortHaulType1, false, {10000, 300, 90}, {20000, 600, 180}},
    {OilGroup::ShortHaulType2, true, {std::nullopt, 250, 60}, {std::nullopt, 500, 120}},
    {OilGroup::ShortHaulType2, false, {std::nullopt, 250, 60}, {std::nullopt, 500, 120}},
};

OilGroup oilGroupOf(DefaultSet set) {
    switch (set) {
    case DefaultSet::LineHaul1:
    case DefaultSet::LineHaul2:
        return OilGroup::LineHaul;
    case DefaultSet::ShortHaul:
        return OilGroup::ShortHaul;
    case DefaultSet::ShortHaulType1:
        return OilGroup::ShortHaulType1;
    case DefaultSet::ShortHaulType2:
        return OilGroup::ShortHaulType2;
    }
    return OilGroup::LineHaul;
}

// Missing miles give an empty text, and 0 is answered before the factor is used. Rounding removes
// the tail a single-precision factor brings in: with a factor of 1.6, 25000 miles come to about
// 40000.0006 and are shown as 40000.
std::string distanceText(const std::optional<int>& miles, const tables::Units& units) {
    if (!miles)
        return {};
    if (*miles == 0)
        return "0";
    // The single-precision factor, the product in double precision.
    const double shown = session::RoundToInteger(double(*miles) * double(units.factors.Distance));
    return valueText(shown);
}

} // namespace

std::optional<DefaultValues> defaultValues(DefaultSet set, int column, int engineType) {
    if (column < 0 || column >= Columns)
        return std::nullopt;
    if (column >= FirstCommonColumn) {
        const ColumnSets& c = CommonSets[std::size_t(column - FirstCommonColumn)];
        switch (set) {
        case DefaultSet::LineHaul1:
            return c.lineHaul1;
        case DefaultSet::LineHaul2:
            return c.lineHaul2;
        case DefaultSet::ShortHaul:
        case DefaultSet::ShortHaulType1:
        case DefaultSet::ShortHaulType2:
            return c.shortHaul;
        }
        return std::nullopt;
    }
    const bool oilEngine = engineType == OilEngineType;
    // Each pair of group and engine flag occurs at most once in OilRules, so the order of its rows
    // does not matter.
    for (const OilRule& rule : OilRules) {
        if (rule.group == oilGroupOf(set) && rule.oilEngine == oilEngine)
            return column == 0 ? rule.oilChange : rule.oilChangeAndFilter;
    }
    return std::nullopt; // Short Haul on the oil engine: the short haul dialog's choice
}

std::vector<BoxText> defaultTexts(DefaultSet set, int engineType, bool predictiveOilChange,
                                  const tables::Units& units) {
    std::vector<BoxText> out;
    // Starting at column 2 keeps boxes 1 to 12 out of the result.
    for (int c = predictiveOilChange ? FirstCommonColumn : 0; c < Columns; ++c) {
        const std::optional<DefaultValues> v = defaultValues(set, c, engineType);
        if (!v)
            continue;
        // Column c owns boxes 6c + 1 to 6c + 6, with values at the odd offsets and alarms at the
        // even ones. Column 2 therefore writes boxes 13, 15 and 17.
        out.push_back({6 * c + 1, distanceText(v->miles, units)});
        out.push_back({6 * c + 3, valueText(v->hours)});
        out.push_back({6 * c + 5, valueText(v->interval)});
    }
    return out;
}

// With Predictive Oil Change on, defaultTexts leaves out the oil columns, so there is no type to
// choose.
bool choosesShortHaulType(DefaultSet set, int engineType, bool predictiveOilChange) {
    return set == DefaultSet::ShortHaul && engineType == OilEngineType && !predictiveOilChange;
}

std::optional<std::string> defaultsMessage(DefaultSet set, int engineType) {
    switch (set) {
    case DefaultSet::LineHaul1:
        return "Line Haul Type 1 Defaults set!";
    case DefaultSet::LineHaul2:
        return "Line Haul Type 2 Defaults set!";
    case DefaultSet::ShortHaul:
        if (engineType == OilEngineType)
            return std::nullopt;
        return "Short Haul Defaults set!";
    case DefaultSet::ShortHaulType1:
        return "Short Haul Type 1 Defaults set!";
    case DefaultSet::ShortHaulType2:
        return "Short Haul Type 2 Defaults set!";
    }
    return std::nullopt;
}

} // namespace qwl3::maintenance

/*
 * Holds the rules for the interval grid and the reference date boxes as functions on texts and
 * numbers, free of window code. The grid numbers its boxes column by column, while controller
 * records are indexed by slot, and the Items table links the two. textsOf turns records into
 * texts, leaveBox corrects a text against its boxRule, intervalsOf turns texts back into records
 * and duePointsOf shifts the due points to match. The date functions correct month, day and year
 * texts in place, and dateSerial turns a date into a day number. Changing state is passed in by
 * the caller.
 */
#include "maintenance/intervalrules.h"

#include "session/dalformdlldeclarations.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qwl3::maintenance {

namespace {

using TU = TimeUnit;

// Ranges: distance (miles), engine hours, time (days or months).
constexpr std::array<Item, Columns> Items{{
    {"Oil Change:", "OIL CHANGE:", 1, TU::Days, {10000, 50000, 5}, {200, 1000, 4}, {0, 180, 3}},
    {"Oil Change and Filter:",
     "OIL CHANGE && FILTER:",
     2,
     TU::Days,
     {10000, 50000, 5},
     {200, 1000, 4},
     {0, 180, 3}},
    {"Fuel Filter:", "FUEL FILTER:", 3, TU::Days, {10000, 50000, 5}, {200, 1000, 4}, {0, 180, 3}},
    {"Air Filter:", "AIR FILTER:", 6, TU::Months, {10000, 100000, 6}, {250, 5000, 4}, {0, 18, 2}},
    {"Engine Belts:",
     "ENGINE BELTS:",
     11,
     TU::Months,
     {10000, 200000, 6},
     {250, 10000, 5},
     {0, 30, 2}},
    {"Coolant Conditioner:",
     "COOLANT CONDITIONER:",
     4,
     TU::Days,
     {10000, 50000, 5},
     {200, 1000, 4},
     {0, 180, 3}},
    {"Engine Coolant:",
     "ENGINE COOLANT:",
     9,
     TU::Months,
     {50000, 200000, 6},
     {1000, 10000, 5},
     {6, 30, 2}},
    {"Clutch Lube:", "CLUTCH LUBE:", 0, TU::Months, {10000, 30000, 5}, {0, 300, 3}, {0, 3, 1}},
    {"Chassis Lube:",
     "CHASSIS LUBE:",
     5,
     TU::Months,
     {10000, 40000, 5},
     {200, 400, 3},
     {1, 6, 1, false}},
    {"Power Steering:",
     "POWER STEERING:",
     7,
     TU::Months,
     {10000, 100000, 6},
     {250, 5000, 4},
     {0, 18, 2}},
    {"Turbo/Injectors:",
     "TURBO/INJECTORS:",
     8,
     TU::Months,
     {50000, 200000, 6},
     {1000, 10000, 5},
     {6, 30, 2}},
    {"Gear Oil:", "GEAR OIL:", 10, TU::Months, {250000, 600000, 6}, {600, 10000, 5}, {12, 48, 2}},
    {"Fan Clutch:",
     "FAN CLUTCH:",
     12,
     TU::Months,
     {25000, 500000, 6},
     {1000, 50000, 5},
     {0, 72, 2}},
    {"Customer Def. 1:", nullptr, 13, TU::Months, {0, 600000, 6}, {0, 10000, 5}, {0, 72, 2}},
    {"Customer Def. 2:", nullptr, 14, TU::Months, {0, 600000, 6}, {0, 10000, 5}, {0, 72, 2}},
}};

constexpr const char* RangeIntro = "The valid range of this parameter is ";
constexpr const char* AlarmHint = "The valid range of this parameter is 0 to 255 %.";
constexpr int AlarmMaximum = 255;
constexpr int AlarmLength = 3;
// Box 7 is the distance of column 1, Oil Change and Filter, since (7 - 1) / 6 is 1 with remainder
// 0. Box 8 is the alarm that belongs to it.
constexpr int OilFilterDistance = 7;
constexpr int OilFilterDistanceAlarm = 8;
constexpr double SecondsPerHour = 3600;
constexpr double SecondsPerDay = 86400;
// A month counts as 30 days both when loading and when saving, so 6 months are stored as 15552000
// seconds and read back as 6.
constexpr double DaysPerMonth = 30;

std::string wholeText(double value) {
    return valueText(session::RoundToInteger(value));
}

// Saturates at both ends, because casting a double outside the target's range is undefined. The
// negated test also sends NaN to 0; 4294967296 becomes 4294967295.
std::uint32_t toDword(double value) {
    const double r = session::RoundToInteger(value);
    if (!(r > 0))
        return 0;
    constexpr double Max = std::numeric_limits<std::uint32_t>::max();
    return r >= Max ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(r);
}

// The clamp has to come before the narrowing cast: 300 gives 255 and a negative value gives 0.
std::uint8_t toAlarm(double value) {
    return static_cast<std::uint8_t>(std::clamp(session::RoundToInteger(value), 0.0, 255.0));
}

// The default case stands for the interval row. Alarm rows do not get here, as boxRule returns
// before it looks up a range.
const Range& rangeOf(const Item& item, Row row) {
    switch (row) {
    case Row::Distance:
        return item.distance;
    case Row::EngineHours:
        return item.hours;
    default:
        return item.time;
    }
}

// A minimum above zero is worded as an alternative to zero: 200 to 1000 hours reads "0 or 200 to
// 1000 hours." zeroLead also carries the spacing, so the distance hint has two spaces before its
// 0.
std::string rangeHint(const std::string& minimum, const std::string& maximum,
                      const std::string& unit, bool hasMinimum, const char* zeroLead) {
    std::string hint = std::string(RangeIntro) + zeroLead;
    if (hasMinimum)
        hint += " or " + minimum;
    return hint + " to " + maximum + " " + unit + ".";
}

double secondsPer(TimeUnit unit) {
    return unit == TimeUnit::Days ? SecondsPerDay : DaysPerMonth * SecondsPerDay;
}

} // namespace

const std::array<Item, Columns>& items() {
    return Items;
}

// Boxes count from 1 and run down a column of six before the next begins. Box 16 is column 2, row
// 3, and the odd row makes it an alarm.
int columnOf(int box) {
    return (box - 1) / 6;
}

Row rowOf(int box) {
    return static_cast<Row>((box - 1) % 6);
}

bool isAlarm(int box) {
    return (box - 1) % 2 == 1;
}

BoxRule boxRule(int box, const tables::Units& units) {
    BoxRule rule;
    rule.box = box;
    rule.column = columnOf(box);
    rule.row = rowOf(box);
    if (isAlarm(box)) {
        rule.maximum = AlarmMaximum;
        rule.maximumText = "255";
        rule.maxLength = AlarmLength;
        rule.hint = AlarmHint;
        return rule;
    }
    const Item& item = Items[std::size_t(rule.column)];
    const Range& range = rangeOf(item, rule.row);
    rule.maxLength = range.maxLength;
    if (rule.row == Row::Distance) {
        // Compared with the unrounded product, shown and written rounded.
        const double factor = units.factors.Distance;
        rule.minimum = factor * range.minimum;
        rule.maximum = factor * range.maximum;
        rule.minimumText = wholeText(rule.minimum);
        rule.maximumText = wholeText(rule.maximum);
        rule.hint = rangeHint(rule.minimumText, rule.maximumText, units.names.Distance,
                              range.minimum > 0, " 0");
        return rule;
    }
    rule.minimum = range.minimum;
    rule.maximum = range.maximum;
    rule.raisesToMinimum = range.raisesToMinimum;
    rule.minimumText = valueText(range.minimum);
    rule.maximumText = valueText(range.maximum);
    const std::string unit = rule.row == Row::EngineHours ? "hours"
                             : item.timeUnit == TU::Days  ? "days"
                                                          : "months";
    rule.hint = rangeHint(rule.minimumText, rule.maximumText, unit, range.minimum > 0, "0");
    return rule;
}

// Skips leading spaces, then reads digits with an optional fraction and stops at the first other
// character. "12.5 km" gives 12.5, while an empty text, "abc" and "-3" give 0, so the result is
// never negative.
double leadingNumber(std::string_view text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return 0;
    double whole = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        digits = true;
    }
    double fraction = 0;
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            fraction += (text[i] - '0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    return digits ? whole + fraction : 0;
}

std::string valueText(double value) {
    return session::SignificantDigitsText(value, 15);
}

// Backspace passes at any length. A digit typed over a selection replaces it, so a full box still
// takes it.
bool acceptsKey(char key, int textLength, bool hasSelection, int maxLength) {
    if (key == '\b')
        return true;
    if (key < '0' || key > '9')
        return false;
    return hasSelection || textLength < maxLength;
}

// Moves the scroll value only as far as needed. For column 5 it must lie between 2 and 5 steps: 0
// becomes 2 steps, 6 steps become 5, and 3 steps stay. From column 12 on only the lower limit
// applies.
int scrollFor(int column, int value) {
    const int lower = std::max(0, (column - 3) * ScrollStep);
    if (column < 12 && value > column * ScrollStep)
        return column * ScrollStep;
    return value < lower ? lower : value;
}

// The last page stops exactly at ScrollMax, even when less than a full step is left.
int pageDown(int value) {
    return value < ScrollMax - ScrollStep ? value + ScrollStep : ScrollMax;
}

int pageUp(int value) {
    return value > ScrollStep ? value - ScrollStep : 0;
}

LeaveOutcome leaveBox(int box, Texts& texts, const RuleContext& context,
                      const ReferenceDates& references) {
    LeaveOutcome outcome;
    std::string& text = texts[std::size_t(box - 1)];
    const double value = leadingNumber(text);
    const BoxRule rule = boxRule(box, context.units);
    if (isAlarm(box)) {
        // Texts count from 0, so box - 2 is the value box just before this alarm. An alarm stays
        // at 0 while its interval is 0, except that of box 8 under Predictive Oil Change, which
        // keeps its value and warns when that is 0.
        const double interval = leadingNumber(texts[std::size_t(box - 2)]);
        const bool keepsZeroPairing = box == OilFilterDistanceAlarm && context.predictiveOilChange;
        if (interval != 0 || keepsZeroPairing)
            text = value > AlarmMaximum ? rule.maximumText : wholeText(value);
        else
            text = "0";
        outcome.warnPredictive = keepsZeroPairing && leadingNumber(text) == 0;
        return outcome;
    }
    // For engine hours of 200 to 1000, 1500 becomes 1000 and 150 becomes 200. Zero is accepted
    // below the minimum and also sets the alarm in the next box to 0.
    if (value > rule.maximum) {
        text = rule.maximumText;
    } else if (rule.minimum > 0 && rule.raisesToMinimum && value != 0 && value < rule.minimum) {
        text = rule.minimumText;
    } else {
        text = valueText(value);
        const bool clearsAlarm = !(box == OilFilterDistance && context.predictiveOilChange);
        if (value == 0 && clearsAlarm)
            texts[std::size_t(box)] = "0";
    }
    if (rule.row == Row::Interval) {
        const auto c = std::size_t(rule.column);
        // The text is read again because it may just have been capped or raised.
        outcome.askDate =
            !references.entered[c] && context.loadedTime[c] == 0 && leadingNumber(text) != 0;
    }
    return outcome;
}

// Without a date the entry is reset, so one recorded earlier does not linger. The stored 0 is a
// filler; entered tells whether the date counts.
void recordReferenceDate(ReferenceDates& references, int column, bool dateWasSet, double date) {
    const auto c = std::size_t(column);
    references.entered[c] = dateWasSet;
    references.dates[c] = dateWasSet ? date : 0;
}

// Finds the first such column in screen order; 6 * c + 4 is its interval text. A column whose date
// was declined still has entered false and is reported again.
std::optional<int> missingReferenceDate(const Texts& texts, const RuleContext& context,
                                        const ReferenceDates& references) {
    for (int c = 0; c < Columns; ++c) {
        const auto i = std::size_t(c);
        if (!references.entered[i] && context.loadedTime[i] == 0 &&
            leadingNumber(texts[std::size_t(6 * c + 4)]) != 0)
            return c;
    }
    return std::nullopt;
}

Texts textsOf(const Intervals& intervals, const tables::Units& units) {
    Texts texts;
    for (int c = 0; c < Columns; ++c) {
        const Item& item = Items[std::size_t(c)];
        const auto& rec = intervals[std::size_t(item.slot)];
        auto at = [&](int row) -> std::string& { return texts[std::size_t(6 * c + row)]; };
        at(0) = wholeText(double(rec.distance) * double(units.factors.DistanceCount));
        at(1) = valueText(rec.distanceAlarm);
        at(2) = valueText(rec.engineSeconds / SecondsPerHour);
        at(3) = valueText(rec.engineAlarm);
        // Months are rounded to whole numbers but days are not: 40 days show as 1 month in a month
        // column. intervalsOf has to allow for this loss.
        at(4) = item.timeUnit == TU::Days
                    ? valueText(rec.timeSeconds / SecondsPerDay)
                    : wholeText(rec.timeSeconds / SecondsPerDay / DaysPerMonth);
        at(5) = valueText(rec.timeAlarm);
    }
    return texts;
}

// Starts from the loaded records and converts a value only if its text changed. Otherwise a stored
// 40 days, shown as 1 month, would be written back as 30 days without any edit. Alarms are whole
// numbers from 0 to 255 and survive the round trip, so they are converted each time.
Intervals intervalsOf(const Texts& texts, const Texts& loadedTexts, const Intervals& loaded,
                      const tables::Units& units) {
    Intervals out = loaded;
    for (int c = 0; c < Columns; ++c) {
        const Item& item = Items[std::size_t(c)];
        auto& rec = out[std::size_t(item.slot)];
        auto changed = [&](int row) {
            const auto i = std::size_t(6 * c + row);
            return texts[i] != loadedTexts[i];
        };
        auto value = [&](int row) { return leadingNumber(texts[std::size_t(6 * c + row)]); };
        if (changed(0)) {
            const float counts = static_cast<float>(value(0)) / units.factors.DistanceCount;
            rec.distance = toDword(counts);
        }
        rec.distanceAlarm = toAlarm(value(1));
        if (changed(2))
            rec.engineSeconds = toDword(value(2) * SecondsPerHour);
        rec.engineAlarm = toAlarm(value(3));
        if (changed(4))
            rec.timeSeconds = toDword(value(4) * secondsPer(item.timeUnit));
        rec.timeAlarm = toAlarm(value(5));
    }
    return out;
}

// An existing due point moves by the change of the interval: due at 120000, a change from 50000 to
// 40000 gives 110000. A due point of 0 counts as unset and begins at start plus the new interval,
// or stays 0 without one. toDword stops a result below zero at 0.
std::uint32_t movedDuePoint(double due, double newInterval, double oldInterval, double start) {
    if (due != 0)
        return toDword(due + (newInterval - oldInterval));
    if (newInterval == 0)
        return 0;
    return toDword(newInterval + start);
}

DuePoints duePointsOf(const DuePoints& due, const Intervals& written, const Intervals& loaded,
                      const ReferenceDates& references, double today) {
    DuePoints out;
    for (int c = 0; c < Columns; ++c) {
        const auto slot = std::size_t(Items[std::size_t(c)].slot);
        const auto& d = due[slot];
        const auto& w = written[slot];
        const auto& l = loaded[slot];
        // Reference dates are indexed by column, the records by slot. start is added to
        // timeSeconds, so both today and the dates must be in seconds; distance and engine hours
        // begin from 0.
        const double start =
            references.entered[std::size_t(c)] ? references.dates[std::size_t(c)] : today;
        out[slot] = {movedDuePoint(d.distance, w.distance, l.distance, 0),
                     movedDuePoint(d.engineSeconds, w.engineSeconds, l.engineSeconds, 0),
                     movedDuePoint(d.time, w.timeSeconds, l.timeSeconds, start)};
    }
    return out;
}

// ---- Reference date dialog -----------------------------------------------------------------

namespace {

int numberOf(const std::string& text) {
    return static_cast<int>(leadingNumber(text));
}

std::string twoDigits(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value % 100);
    return buffer;
}

// The empty test matters because an empty text reads as 0 and would match a current year ending in
// 00.
bool isCurrentYear(const DateBoxes& boxes, const CivilDate& today) {
    return !boxes.year.empty() && numberOf(boxes.year) == today.year % 100;
}

} // namespace

DateBoxes dateBoxesOf(const CivilDate& date) {
    return {std::to_string(date.month), std::to_string(date.day), twoDigits(date.year)};
}

int daysInMonth(int month, int twoDigitYear) {
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        // Two digits are enough here: 70 to 99 mean 1970 to 1999 and 00 to 69 mean 2000 to 2069,
        // and in that span every fourth year is a leap year, 2000 included.
        return twoDigitYear % 4 == 0 ? 29 : 28;
    default:
        return 0;
    }
}

void leaveDay(DateBoxes& boxes, const CivilDate& today) {
    int day = boxes.day.empty() ? 1 : std::max(1, numberOf(boxes.day));
    const int month = numberOf(boxes.month);
    const int year = numberOf(boxes.year);
    if (isCurrentYear(boxes, today) && month == today.month && day > today.day)
        day = today.day;
    // The inner max keeps the day at 1 or more when the month is not valid and daysInMonth gives
    // 0. Day 31 in month 2 of a past year 24 becomes 29.
    day = std::min(day, std::max(1, daysInMonth(month, year)));
    // Tested last, since an empty or zero day has only now become 1.
    if (month == 1 && year == 70 && day == 1)
        day = 2;
    boxes.day = std::to_string(day);
}

void leaveMonth(DateBoxes& boxes, const CivilDate& today) {
    int month = boxes.month.empty() ? 1 : std::clamp(numberOf(boxes.month), 1, 12);
    if (isCurrentYear(boxes, today) && month > today.month)
        month = today.month;
    boxes.month = std::to_string(month);
    // A changed month can make the day too large, so the day is checked again.
    leaveDay(boxes, today);
}

void leaveYear(DateBoxes& boxes, const CivilDate& today) {
    if (boxes.year.empty())
        boxes.year = twoDigits(today.year);
    // The century is put in front as text: "99" reads as 1999 and "31" as 2031. With today in 2025
    // the latter is too late and the box becomes "25".
    const std::string full = (numberOf(boxes.year) >= 70 ? "19" : "20") + boxes.year;
    const int year = numberOf(full);
    if (year < 1970)
        boxes.year = "70";
    else if (year > today.year)
        boxes.year = twoDigits(today.year);
    // Month and day follow the year because their limits depend on it: going back to the current
    // year can leave them later than today.
    leaveMonth(boxes, today);
    leaveDay(boxes, today);
}

CivilDate saveDate(DateBoxes& boxes, const CivilDate& today) {
    leaveMonth(boxes, today);
    leaveDay(boxes, today);
    // The year comes last, as it checks month and day once more against the final year. The boxes
    // are read only after that.
    leaveYear(boxes, today);
    const int yy = numberOf(boxes.year);
    return {yy >= 70 ? 1900 + yy : 2000 + yy, numberOf(boxes.month), numberOf(boxes.day)};
}

// Counts days from 30 December 1899, so 1 January 1970 gives 25569. It does not check the date and
// relies on a real calendar day, such as saveDate returns.
double dateSerial(const CivilDate& date) {
    using namespace std::chrono;
    const sys_days day =
        year{date.year} / month{unsigned(date.month)} / std::chrono::day{unsigned(date.day)};
    const sys_days base = year{1899} / December / std::chrono::day{30};
    return double((day - base).count());
}

} // namespace qwl3::maintenance

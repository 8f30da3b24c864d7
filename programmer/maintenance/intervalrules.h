#pragma once

// The maintenance monitor's rules without widgets: the fifteen items, the box table of the
// 90 grid boxes (ranges, alarm pairing, hints, key filter, scroll windows), the focus-loss
// rules, the reference-date rule, the interval and due records the save writes, and the
// reference date dialog's field rules.
//
// Boxes are numbered 1 to 90: box 6c + r (r = 1..6) is row r of screen column c (0..14):
// distance, distance alarm, engine hours, engine-hours alarm, time interval, time alarm.

#include "tables/maintenanceduedata.h"
#include "tables/maintenanceminderdata.h"
#include "tables/units.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qwl3::maintenance {

inline constexpr int Columns = 15;
inline constexpr int Boxes = 90;
inline constexpr int ScrollStep = 1683;
inline constexpr int ScrollMax = 11 * ScrollStep; // 18513

enum class Row { Distance, DistanceAlarm, EngineHours, EngineHoursAlarm, Interval, IntervalAlarm };
enum class TimeUnit { Days, Months };

// The bounds of one value box: 0 or minimum..maximum (no minimum: 0..maximum). Distances in
// miles, scaled by the unit system's distance factor.
struct Range {
    double minimum = 0; // 0: none
    double maximum = 0;
    int maxLength = 0;
    // Whether a value between 0 and the minimum is raised to it (a box whose minimum is 1
    // has no such step: a pasted fraction stays).
    bool raisesToMinimum = true;
};

struct Item {
    const char* caption;     // the column caption
    const char* dateCaption; // the reference date dialog's caption; null: the heading's
    int slot;                // the record in both tables
    TimeUnit timeUnit;
    Range distance;
    Range hours;
    Range time;
};

// The items by screen column.
const std::array<Item, Columns>& items();

int columnOf(int box);
Row rowOf(int box);
bool isAlarm(int box);

// One box's rule as data.
struct BoxRule {
    int box = 0;
    int column = 0;
    Row row = Row::Distance;
    // Value boxes: the bounds in the box's unit (distances already scaled, unrounded).
    double minimum = 0; // 0: none
    double maximum = 0;
    bool raisesToMinimum = true;
    std::string minimumText; // the bounds as the box shows them
    std::string maximumText;
    int maxLength = 0;
    std::string hint;
};

BoxRule boxRule(int box, const tables::Units& units);

// The leading decimal number of a text (leading blanks skipped; 0 when there is none).
double leadingNumber(std::string_view text);
// A value as a box shows it: a whole number, or up to 15 significant digits.
std::string valueText(double value);

// Key filter of a box: digits and backspace, a digit only while the text is shorter than the
// maximum or something is selected.
bool acceptsKey(char key, int textLength, bool hasSelection, int maxLength);

// The scroll value that brings a column into view from `value` (columns 12 to 14 have no upper
// test).
int scrollFor(int column, int value);
int pageDown(int value);
int pageUp(int value);

// The grid's texts, box n at index n - 1.
using Texts = std::array<std::string, Boxes>;

// Per-visit state of the reference dates, by screen column.
struct ReferenceDates {
    std::array<bool, Columns> entered{};
    std::array<double, Columns> dates{}; // controller seconds; 0: none
};

struct RuleContext {
    tables::Units units;
    bool predictiveOilChange = false;
    // Each column's time interval as loaded, seconds.
    std::array<double, Columns> loadedTime{};
};

struct LeaveOutcome {
    bool askDate = false;        // the reference date dialog is to be shown for the column
    bool warnPredictive = false; // the Predictive Oil Change warning is to be shown
};

// The focus-loss rule of a box: rewrites it (and the alarm below a value box that is 0) as the
// normalised number and says what the screen is to ask.
LeaveOutcome leaveBox(int box, Texts& texts, const RuleContext& context,
                      const ReferenceDates& references);

// The dialog's outcome for a column.
void recordReferenceDate(ReferenceDates& references, int column, bool dateWasSet, double date);

// The first column whose time interval is switched on without a reference date; nullopt when
// none.
std::optional<int> missingReferenceDate(const Texts& texts, const RuleContext& context,
                                        const ReferenceDates& references);

// ---- Loading and saving ------------------------------------------------------------------

using Intervals = tables::MaintenanceMinderControlData::Records;
using DuePoints = tables::MaintenanceDueData::Records;

// The grid as the load fills it from the interval records.
Texts textsOf(const Intervals& intervals, const tables::Units& units);

// The interval records of the grid. A box whose text is still the text loaded writes the raw
// value read.
Intervals intervalsOf(const Texts& texts, const Texts& loadedTexts, const Intervals& loaded,
                      const tables::Units& units);

// A due point moved by an interval's change: due + (new - old) when due is not 0; with due 0,
// the new interval from `start` (distance and hours: 0; time: the reference date or today),
// and 0 for an interval of 0. Clamped to 0 .. 2^32 - 1 and rounded.
std::uint32_t movedDuePoint(double due, double newInterval, double oldInterval, double start);

// The due records after a save: `today` is the start of a time interval switched on without a
// reference date.
DuePoints duePointsOf(const DuePoints& due, const Intervals& written, const Intervals& loaded,
                      const ReferenceDates& references, double today);

// ---- Reference date dialog -----------------------------------------------------------------

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The dialog's three boxes: month, day, two-digit year.
struct DateBoxes {
    std::string month;
    std::string day;
    std::string year;
};

DateBoxes dateBoxesOf(const CivilDate& date);
int daysInMonth(int month, int twoDigitYear);
void leaveMonth(DateBoxes& boxes, const CivilDate& today);
void leaveDay(DateBoxes& boxes, const CivilDate& today);
void leaveYear(DateBoxes& boxes, const CivilDate& today);
// Save Date: every leaving step, then the date the boxes give.
CivilDate saveDate(DateBoxes& boxes, const CivilDate& today);
// The local date-time serial (days from 1899-12-30) of a date at midnight.
double dateSerial(const CivilDate& date);

} // namespace qwl3::maintenance

// The maintenance monitor's rules without widgets: the box table by unit system, the
// focus-loss rules, the reference-date rule, the records the save writes, the due points, the
// reference date dialog's field rules, the default interval sets and the customer label rules.

#include "maintenance/defaultsets.h"
#include "maintenance/intervalrules.h"
#include "maintenance/labelrules.h"

#include "session/datetime.h"
#include "tables/customerlabeldata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mm = qwl3::maintenance;
using tables::UnitSystem;

namespace {

// Checks the maintenance rules as plain functions over an array of box texts. Stored records
// become texts in textsOf(), leaveBox() corrects them in place as the focus leaves, intervalsOf()
// turns them back into records and duePointsOf() moves the due points; the default sets feed texts
// into the same leaveBox() rules. Boxes are numbered from 1, six to a column: distance, engine
// hours and time interval, each followed by its alarm. Columns on the screen and records in the
// controller have different orders, so column 0 (Oil Change) is record 1 and column 7 (Clutch
// Lube) is record 0.
const tables::Units English = tables::unitsFor(UnitSystem::English);
const tables::Units Metric = tables::unitsFor(UnitSystem::Metric);

// Gives all boxes the same known text, so a change a rule makes to a neighbouring box shows up.
mm::Texts filledTexts(const std::string& value) {
    mm::Texts texts;
    texts.fill(value);
    return texts;
}

// With the time intervals loaded as set, leaveBox() has no reason to ask for a reference date. A
// test of that question has to clear the column's entry itself.
mm::RuleContext contextFor(const tables::Units& units, bool predictive = false) {
    mm::RuleContext context;
    context.units = units;
    context.predictiveOilChange = predictive;
    context.loadedTime.fill(86400); // every time interval loaded on: no dialog
    return context;
}

// Maps the 1-based box number to the 0-based array and returns a reference into texts, so
// assigning to it edits the array. Box 0 would wrap round to a huge index.
std::string& box(mm::Texts& texts, int n) {
    return texts[std::size_t(n - 1)];
}

} // namespace

// In these cases the maximum length is the number of digits in the upper limit: 50000 gives 5, 72
// gives 2. Distance hints carry two blanks before the 0 where the others have one, and the
// comparison is exact. Metric limits are the miles times about 1.60934, so 50000 miles become
// 80467.
TEST(MaintenanceBoxes, RangesHintsAndLengths) {
    struct Case {
        int box;
        const tables::Units* units;
        const char* hint;
        int maxLength;
    };
    const Case cases[] = {
        {1, &English, "The valid range of this parameter is  0 or 10000 to 50000 miles.", 5},
        {2, &English, "The valid range of this parameter is 0 to 255 %.", 3},
        {3, &English, "The valid range of this parameter is 0 or 200 to 1000 hours.", 4},
        {5, &English, "The valid range of this parameter is 0 to 180 days.", 3},
        {45, &English, "The valid range of this parameter is 0 to 300 hours.", 3},
        {47, &English, "The valid range of this parameter is 0 to 3 months.", 1},
        {41, &English, "The valid range of this parameter is 0 or 6 to 30 months.", 2},
        {53, &English, "The valid range of this parameter is 0 or 1 to 6 months.", 1},
        {51, &English, "The valid range of this parameter is 0 or 200 to 400 hours.", 3},
        {67, &English, "The valid range of this parameter is  0 or 250000 to 600000 miles.", 6},
        {73, &English, "The valid range of this parameter is  0 or 25000 to 500000 miles.", 6},
        {75, &English, "The valid range of this parameter is 0 or 1000 to 50000 hours.", 5},
        {79, &English, "The valid range of this parameter is  0 to 600000 miles.", 6},
        {85, &English, "The valid range of this parameter is  0 to 600000 miles.", 6},
        {87, &English, "The valid range of this parameter is 0 to 10000 hours.", 5},
        {89, &English, "The valid range of this parameter is 0 to 72 months.", 2},
        // The kernel's metric distance name ends in a point; the hint appends its own.
        {1, &Metric, "The valid range of this parameter is  0 or 16093 to 80467 kms..", 5},
        {67, &Metric, "The valid range of this parameter is  0 or 402335 to 965604 kms..", 6},
        {79, &Metric, "The valid range of this parameter is  0 to 965604 kms..", 6},
    };
    for (const Case& c : cases) {
        const mm::BoxRule rule = mm::boxRule(c.box, *c.units);
        EXPECT_EQ(rule.hint, c.hint) << c.box;
        EXPECT_EQ(rule.maxLength, c.maxLength) << c.box;
    }
}

TEST(MaintenanceBoxes, ItemsAndColumns) {
    const auto& items = mm::items();
    std::array<bool, mm::Columns> slots{};
    // Each record slot must be taken by some item. A slot left out would be a record that no
    // column shows or saves.
    for (const mm::Item& item : items)
        slots[std::size_t(item.slot)] = true;
    for (bool seen : slots)
        EXPECT_TRUE(seen);
    EXPECT_EQ(items[7].slot, 0) << "Clutch Lube is the first record";
    // Worked from the box number: (49 - 1) / 6 = 8 for the column, and (53 - 1) % 6 = 4 for the
    // interval row. Alarm boxes are the even numbers.
    EXPECT_EQ(mm::columnOf(49), 8);
    EXPECT_EQ(mm::rowOf(53), mm::Row::Interval);
    EXPECT_TRUE(mm::isAlarm(90));
    EXPECT_FALSE(mm::isAlarm(89));
}

// A column is 1683 wide and the window shows four. A column left of the window becomes the first
// one shown, so column 2 goes to 2 * 1683 = 3366. One to the right becomes the last, so column 8
// goes to (8 - 3) * 1683 = 8415. A column already in full view leaves the position alone, even one
// between two columns such as 15000.
TEST(MaintenanceBoxes, ScrollWindowsAndPaging) {
    struct Case {
        int column;
        int from;
        int to;
    };
    const Case cases[] = {{2, 6732, 3366},    {8, 0, 8415},   {4, 3366, 3366},
                          {0, 1683, 0},       {11, 0, 13464}, {11, 15000, 15000},
                          {12, 18513, 18513}, {14, 0, 18513}, {13, 18513, 18513}};
    for (const Case& c : cases)
        EXPECT_EQ(mm::scrollFor(c.column, c.from), c.to) << c.column << " from " << c.from;
    // Paging moves by one column and not by a whole window. From 15000, which is no multiple of
    // 1683, it adds the same step and does not snap.
    EXPECT_EQ(mm::pageDown(16830), 18513);
    EXPECT_EQ(mm::pageDown(15000), 16683);
    EXPECT_EQ(mm::pageUp(1683), 0);
    EXPECT_EQ(mm::pageUp(3366), 1683);
}

TEST(MaintenanceBoxes, KeyFilter) {
    // The arguments are the key, the current length, whether a selection will be replaced, and the
    // maximum length.
    EXPECT_FALSE(mm::acceptsKey('5', 5, false, 5)) << "full box";
    EXPECT_FALSE(mm::acceptsKey('5', 6, false, 5)) << "a longer value as loaded";
    EXPECT_TRUE(mm::acceptsKey('5', 5, true, 5)) << "replaces the selection";
    // Backspace shortens the text and so has to pass in a full box too.
    EXPECT_TRUE(mm::acceptsKey('\b', 5, false, 5));
    EXPECT_TRUE(mm::acceptsKey('0', 2, false, 3));
    for (char refused : {'a', '.', '-', ' '})
        EXPECT_FALSE(mm::acceptsKey(refused, 0, false, 3)) << refused;
}

// A value below the minimum is raised, one above the maximum is lowered, and 0 stays 0 and takes
// the alarm with it. Empty text and text without a leading number read as 0, so they clear the
// alarm as well. In metric the minimum for box 61 is 80467, so 80466 is raised by one.
TEST(MaintenanceRules, ValueBoxesClampAndPairTheirAlarm) {
    struct Case {
        int box;
        const tables::Units* units;
        const char* entered;
        const char* expected;
        const char* alarmAfter; // the alarm box below, which starts at "50"
    };
    const Case cases[] = {
        {3, &English, "150", "200", "50"},
        {3, &English, "1500", "1000", "50"},
        {3, &English, "0", "0", "0"},
        {3, &English, "", "0", "0"},
        {3, &English, "200", "200", "50"},
        {45, &English, "5", "5", "50"},
        {45, &English, "301", "300", "50"},
        {1, &English, "9999", "10000", "50"},
        {1, &English, "50001", "50000", "50"},
        {41, &English, "3", "6", "50"},
        {41, &English, "31", "30", "50"},
        {51, &English, "999", "400", "50"},
        {59, &English, "19", "18", "50"},
        {59, &English, "1", "1", "50"},
        {53, &English, "9", "6", "50"},
        {55, &English, "5000", "10000", "50"},
        {55, &English, "150000", "100000", "50"},
        {67, &English, "100000", "250000", "50"},
        {67, &English, "700000", "600000", "50"},
        {73, &English, "24999", "25000", "50"},
        {73, &English, "999999", "500000", "50"},
        {79, &English, "5", "5", "50"},
        {79, &English, "700000", "600000", "50"},
        {69, &English, "599", "600", "50"},
        {75, &English, "99999", "50000", "50"},
        {81, &English, "10001", "10000", "50"},
        {71, &English, "5", "12", "50"},
        {71, &English, "99", "48", "50"},
        {77, &English, "1", "1", "50"},
        {77, &English, "99", "72", "50"},
        // Metric: compared with the unrounded product, written rounded.
        {1, &Metric, "16093", "16093", "50"},
        {1, &Metric, "16094", "16094", "50"},
        {1, &Metric, "90000", "80467", "50"},
        {55, &Metric, "999999", "160934", "50"},
        {61, &Metric, "80466", "80467", "50"},
        {79, &Metric, "999999", "965604", "50"},
        // Pasted text is rewritten as the number it starts with.
        {45, &English, "250abc", "250", "50"},
        {45, &English, "0.5", "0.5", "50"},
        {3, &English, "0.5", "200", "50"},
        {53, &English, "0.5", "0.5", "50"}, // no raise to the minimum of 1
        {53, &English, "3", "3", "50"},
        {45, &English, "abc", "0", "0"},
        {7, &English, "20000", "20000", "50"},
        {7, &English, "60000", "50000", "50"},
        {7, &Metric, "90000", "80467", "50"},
    };
    for (const Case& c : cases) {
        mm::Texts texts = filledTexts("50");
        box(texts, c.box) = c.entered;
        const mm::RuleContext context = contextFor(*c.units);
        // Works on texts in place; the empty last argument means that no reference date has been
        // given yet.
        mm::leaveBox(c.box, texts, context, {});
        EXPECT_EQ(box(texts, c.box), c.expected) << c.box << " " << c.entered;
        EXPECT_EQ(box(texts, c.box + 1), c.alarmAfter) << c.box << " " << c.entered;
    }
}

// An alarm is limited to 255 and is forced to 0 while the value it belongs to is 0: with interval
// "0" even a valid "100" becomes "0", while with "20000" an entered "999" becomes "255".
TEST(MaintenanceRules, AlarmBoxes) {
    struct Case {
        int box;
        const char* interval;
        const char* entered;
        const char* expected;
    };
    const Case cases[] = {{2, "20000", "999", "255"}, {2, "0", "999", "0"},
                          {2, "0", "100", "0"},       {84, "12", "300", "255"},
                          {84, "0", "100", "0"},      {6, "90", "", "0"},
                          {52, "300", "12x", "12"},   {52, "300", "254", "254"}};
    for (const Case& c : cases) {
        mm::Texts texts = filledTexts("1");
        // The value box just before the alarm in box numbers, not an array index.
        box(texts, c.box - 1) = c.interval;
        box(texts, c.box) = c.entered;
        mm::leaveBox(c.box, texts, contextFor(English), {});
        EXPECT_EQ(box(texts, c.box), c.expected) << c.box << " " << c.entered;
    }
}

// Boxes 7 and 8 are one pair, and box 7 stays at 0 through all steps. Without predictive oil
// change that 0 forces the alarm to 0. With it the alarm is independent: 300 is cut to 255, and an
// alarm of 0 raises the warning instead.
TEST(MaintenanceRules, PredictiveOilChangeDeviations) {
    for (bool predictive : {false, true}) {
        SCOPED_TRACE(predictive);
        const mm::RuleContext context = contextFor(English, predictive);
        mm::Texts texts = filledTexts("40");
        box(texts, 7) = "0";
        mm::leaveBox(7, texts, context, {});
        EXPECT_EQ(box(texts, 8), predictive ? "40" : "0") << "Text7 at 0 clears Text8 only without";

        box(texts, 8) = "300";
        EXPECT_FALSE(mm::leaveBox(8, texts, context, {}).warnPredictive);
        EXPECT_EQ(box(texts, 8), predictive ? "255" : "0");

        box(texts, 8) = "0";
        EXPECT_EQ(mm::leaveBox(8, texts, context, {}).warnPredictive, predictive);
        EXPECT_EQ(mm::leaveBox(8, texts, context, {}).warnPredictive, predictive) << "every time";
    }
}

TEST(MaintenanceRules, ReferenceDateStep) {
    mm::RuleContext context = contextFor(English);
    // Reference dates and loaded times are indexed by column, not by record: box 53 is the
    // interval of column 8.
    context.loadedTime[8] = 0; // Chassis Lube loaded without a time interval
    mm::ReferenceDates refs;
    mm::Texts texts = filledTexts("1");

    box(texts, 53) = "9";
    EXPECT_TRUE(mm::leaveBox(53, texts, context, refs).askDate) << "a clamped value still asks";
    EXPECT_EQ(box(texts, 53), "6");
    EXPECT_EQ(mm::missingReferenceDate(texts, context, refs), 8);

    // A cancelled dialog stores nothing. The date stays 0, which the rules read as "not given", so
    // the question comes up again.
    mm::recordReferenceDate(refs, 8, false, 1.0e9); // cancelled
    EXPECT_EQ(refs.dates[8], 0);
    EXPECT_TRUE(mm::leaveBox(53, texts, context, refs).askDate) << "asks again after Cancel";

    mm::recordReferenceDate(refs, 8, true, 1.0e9);
    EXPECT_FALSE(mm::leaveBox(53, texts, context, refs).askDate);
    EXPECT_FALSE(mm::missingReferenceDate(texts, context, refs));
    box(texts, 53) = "0";
    EXPECT_FALSE(mm::leaveBox(53, texts, context, refs).askDate);
    // Switching the interval off and on again keeps the date already given, so the user is asked
    // once per column and not at each change.
    box(texts, 53) = "3";
    EXPECT_FALSE(mm::leaveBox(53, texts, context, refs).askDate) << "never again in the visit";
    EXPECT_EQ(refs.dates[8], 1.0e9);

    box(texts, 5) = "90"; // Oil Change loaded with a time interval: never asks
    EXPECT_FALSE(mm::leaveBox(5, texts, context, refs).askDate);
}

// The rules run when a box loses the focus and again at the save. A second run must therefore
// leave the texts of the first alone, or saving would change values the user has already seen
// corrected.
TEST(MaintenanceRules, EveryRuleTwiceChangesNothing) {
    const char* samples[] = {"",      "0",      "1",      "5",   "150", "999", "16093",
                             "80466", "700000", "250abc", "0.5", "abc", "300"};
    for (const tables::Units* units : {&English, &Metric}) {
        for (bool predictive : {false, true}) {
            for (const char* sample : samples) {
                mm::Texts texts;
                // Spreads the samples over the boxes. As 7 and 13 have no common factor, 13 boxes
                // in a row get 13 different samples, and the sample's length shifts the start:
                // with an empty one box 2 gets samples[1] and box 3 samples[8]. The 13 must stay
                // equal to the number of samples.
                for (int n = 1; n <= mm::Boxes; ++n)
                    box(texts, n) = samples[(n * 7 + std::string(sample).size()) % 13];
                box(texts, 1) = sample;
                const mm::RuleContext context = contextFor(*units, predictive);
                for (int n = 1; n <= mm::Boxes; ++n)
                    mm::leaveBox(n, texts, context, {});
                // Taken after a complete pass, since a value box may change the alarm that follows
                // it.
                const mm::Texts once = texts;
                for (int n = 1; n <= mm::Boxes; ++n)
                    mm::leaveBox(n, texts, context, {});
                EXPECT_EQ(texts, once) << sample;
            }
        }
    }
}

// The array index on the left is the record, the one in the texts is column * 6 + row. Seconds are
// shown as hours (1800 / 3600 = 0.5), days (129600 / 86400 = 1.5) or months of 30 days, where 45
// days are 1.5 months and show as "2".
TEST(MaintenanceRecords, LoadShowsStoredValues) {
    mm::Intervals stored{};
    stored[7].engineSeconds = 1800;      // Power Steering (column 9)
    stored[1].timeSeconds = 129600;      // Oil Change: a day and a half
    stored[6].timeSeconds = 45 * 86400;  // Air Filter: 45 days in months
    stored[11].timeSeconds = 30 * 86400; // Engine Belts
    // Distances are held in hundredths of a kilometre: 1609 is 16.09 km, shown as "16", or about
    // 10 miles.
    stored[0].distance = 1609;           // Clutch Lube
    stored[0].distanceAlarm = 80;
    const mm::Texts english = mm::textsOf(stored, English);
    EXPECT_EQ(english[9 * 6 + 2], "0.5");
    EXPECT_EQ(english[4], "1.5");
    EXPECT_EQ(english[3 * 6 + 4], "2");
    EXPECT_EQ(english[4 * 6 + 4], "1");
    EXPECT_EQ(english[7 * 6], "10");
    EXPECT_EQ(english[7 * 6 + 1], "80");
    EXPECT_EQ(mm::textsOf(stored, Metric)[7 * 6], "16");
}

// Converting a shown text back would lose what rounding took away: 45 days show as "2" months and
// would return as 60 days, and 1609 shows as "16" kms and would return as 1600. A box whose text
// equals the loaded one therefore keeps its raw value.
TEST(MaintenanceRecords, UnchangedBoxesWriteTheRawValuesRead) {
    mm::Intervals stored{};
    stored[0].distance = 1609;          // not a whole number of miles
    stored[6].timeSeconds = 45 * 86400; // not whole months
    stored[7].engineSeconds = 1801;
    for (const tables::Units* units : {&English, &Metric}) {
        const mm::Texts loaded = mm::textsOf(stored, *units);
        // The loaded texts are passed as the current ones too, which is the case of a user who
        // saves without editing.
        EXPECT_EQ(mm::intervalsOf(loaded, loaded, stored, *units), stored);
    }
}

TEST(MaintenanceRecords, EditedBoxesConvertToControllerUnits) {
    const mm::Intervals stored{};
    const mm::Texts loaded = mm::textsOf(stored, English);
    mm::Texts texts = loaded;
    texts[3 * 6 + 4] = "3";   // Air Filter, months
    texts[0 * 6 + 4] = "90";  // Oil Change, days
    texts[0 * 6 + 2] = "250"; // hours
    texts[0 * 6] = "10000";   // miles
    texts[0 * 6 + 1] = "80";
    const mm::Intervals out = mm::intervalsOf(texts, loaded, stored, English);
    // A month counts as 30 days, so 3 months and the 90 days of the next check come to the same
    // 7776000 seconds.
    EXPECT_EQ(out[6].timeSeconds, 3u * 30 * 86400);
    EXPECT_EQ(out[1].timeSeconds, 90u * 86400);
    EXPECT_EQ(out[1].engineSeconds, 250u * 3600);
    EXPECT_EQ(out[1].distance, 1609347u); // 10000 / 0.0062137 in single precision
    EXPECT_EQ(out[1].distanceAlarm, 80);

    const std::string block = tables::MaintenanceMinderControlData::encode(out);
    // 15 records of 18 bytes each. Record 1, the edited Oil Change, starts at byte 18.
    ASSERT_EQ(block.size(), 270u);
    EXPECT_EQ(tables::MaintenanceMinderControlData::decode(block), out);
    EXPECT_EQ(block[18 + 5], '\0');
}

// A due point that is set moves by the change of its interval: 5000 + (400 - 300) = 5100, and the
// start value is not used. One that is 0 is counted from the start value if there is an interval,
// and stays 0 without one. The result is rounded and held between 0 and the largest 32-bit value,
// so 100 + (0 - 300) gives 0 and does not wrap round.
TEST(MaintenanceDue, DuePointRule) {
    // A double holds the largest 32-bit number exactly, so the clamp can be tested right at the
    // limit.
    constexpr double Max = std::numeric_limits<std::uint32_t>::max();
    struct Case {
        const char* what;
        double due, fresh, old, start;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"unchanged", 5000, 300, 300, 0, 5000},
        {"longer", 5000, 400, 300, 0, 5100},
        {"shorter", 5000, 200, 300, 0, 4900},
        {"to 0", 5000, 0, 300, 0, 4700},
        {"to 0 below the old interval", 100, 0, 300, 0, 0},
        {"switched on, due set", 5000, 300, 0, 7777, 5300},
        {"due 0 counted from zero", 0, 300, 0, 0, 300},
        {"due 0 from the reference date", 0, 300, 0, 1.0e9, 1000000300},
        {"due 0 and interval 0 stays 0", 0, 0, 300, 1.0e9, 0},
        {"clamped high", Max, 10, 0, 0, std::numeric_limits<std::uint32_t>::max()},
        {"rounded", 10, 0.5, 0, 0, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mm::movedDuePoint(c.due, c.fresh, c.old, c.start), c.expected) << c.what;
}

// Due points and intervals are indexed by record, reference dates by column. Chassis Lube is
// record 5 and column 8, and mixing the two up would take the date of another item.
TEST(MaintenanceDue, TimeDuePointsByReferenceDate) {
    mm::Intervals loaded{};
    mm::Intervals written{};
    written[5].timeSeconds = 3 * 30 * 86400; // Chassis Lube (column 8) switched on
    written[6].timeSeconds = 3 * 30 * 86400; // Air Filter (column 3) switched on
    mm::DuePoints due{};
    // With a due point already set the date plays no part: 2000000000 + 7776000 = 2007776000.
    due[6].time = 2'000'000'000;
    mm::ReferenceDates refs;
    mm::recordReferenceDate(refs, 8, true, 1'100'000'000);
    const double today = 1'200'000'000;
    const mm::DuePoints out = mm::duePointsOf(due, written, loaded, refs, today);
    EXPECT_EQ(out[5].time, 1'100'000'000u + 3 * 30 * 86400) << "from the reference date";
    EXPECT_EQ(out[6].time, 2'000'000'000u + 3 * 30 * 86400) << "due set: moved by the interval";
    EXPECT_EQ(out[0].time, 0u) << "off and due 0 stays 0";

    // With no date recorded the current day steps in. Counting from 0 would put the due point at
    // 7776000, in early 1970 and long past.
    mm::ReferenceDates none;
    EXPECT_EQ(mm::duePointsOf(due, written, loaded, none, today)[5].time,
              1'200'000'000u + 3 * 30 * 86400)
        << "without a date: from today, not from 1970";

    // Comes out as if the box had never been touched: the recorded date alone must not create a
    // due point.
    mm::Intervals backToZero{};
    EXPECT_EQ(mm::duePointsOf(due, backToZero, loaded, refs, today)[5].time, 0u)
        << "switched on and back to 0 with due 0 keeps 0";
}

// Each field is corrected in turn, not the date as a whole. In the current year a month after May
// becomes May, so 6/1/07 gives May 1, and 12/31/07 becomes May 31 and then, being later than
// today, May 15. Years 70 to 99 belong to 1900 and 00 to 69 to 2000, so 69 lies in the future and
// falls back to today's year.
TEST(ReferenceDateDialog, FieldRules) {
    const mm::CivilDate today{2007, 5, 15};
    struct Case {
        mm::DateBoxes entered;
        mm::CivilDate expected;
    };
    const Case cases[] = {
        {{"12", "31", "07"}, {2007, 5, 15}}, {{"6", "1", "07"}, {2007, 5, 1}},
        {{"2", "30", "04"}, {2004, 2, 29}},  {{"2", "29", "03"}, {2003, 2, 28}},
        {{"4", "31", "99"}, {1999, 4, 30}},  {{"2", "29", "00"}, {2000, 2, 29}},
        {{"1", "1", "70"}, {1970, 1, 2}},    {{"12", "31", "69"}, {2007, 5, 15}},
        {{"", "", ""}, {2007, 1, 1}},        {{"13", "0", "5"}, {1970, 12, 1}},
    };
    for (const Case& c : cases) {
        mm::DateBoxes boxes = c.entered;
        const mm::CivilDate got = mm::saveDate(boxes, today);
        EXPECT_EQ(got.year, c.expected.year) << c.entered.month << "/" << c.entered.day;
        EXPECT_EQ(got.month, c.expected.month) << c.entered.month << "/" << c.entered.day;
        EXPECT_EQ(got.day, c.expected.day) << c.entered.month << "/" << c.entered.day;
    }
    // A year of one digit is not read as 2005 but replaced by the earliest year, "70". The last
    // case of the table relies on this as well.
    mm::DateBoxes single{"3", "3", "5"};
    mm::leaveYear(single, today);
    EXPECT_EQ(single.year, "70");
    EXPECT_EQ(mm::dateBoxesOf({2007, 5, 3}).year, "07");
    EXPECT_EQ(mm::dateBoxesOf({2007, 5, 3}).day, "3");
    // Takes the year in two digits: 0 is 2000, a leap year. A month outside the calendar has 0
    // days.
    EXPECT_EQ(mm::daysInMonth(2, 0), 29);
    EXPECT_EQ(mm::daysInMonth(13, 7), 0);
}

// The conversion to seconds depends on the time zone, so the test pins it to UTC and puts it back
// at the end. It uses EXPECT and not ASSERT, since an early return would leave the zone changed
// for later tests.
TEST(ReferenceDateDialog, DateToControllerTime) {
    const char* saved = std::getenv("TZ");
    // Copied because the pointer from getenv() may become invalid once setenv() changes the
    // variable.
    const std::string restore = saved ? saved : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    // Date serials count days with 1970-01-01 at 25569. May 15, 2007 is 13648 days later, and
    // 13648 * 86400 = 1179187200.
    EXPECT_EQ(mm::dateSerial({1970, 1, 1}), 25569);
    EXPECT_EQ(session::DateToSeconds(mm::dateSerial({2007, 5, 15})), 1179187200);
    if (saved)
        setenv("TZ", restore.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(CustomerLabels, CaptionRule) {
    using tables::CustomerLabelData::caption;
    // A label that is empty or starts with a zero byte falls back to the default, which brings its
    // own colon. A real label loses its outer blanks and has a colon added.
    EXPECT_EQ(caption(std::string(1, '\0'), "Customer Def. 1:"), "Customer Def. 1:");
    EXPECT_EQ(caption("", "Customer Def. 2:"), "Customer Def. 2:");
    // The length 16 is needed: without it the string would end at the first zero byte and lose the
    // padding.
    EXPECT_EQ(caption(std::string("  Pumps\0\0\0\0\0\0\0\0\0", 16), "x"), "Pumps:");
    EXPECT_EQ(caption("ABCDEFGHIJKLMNOP", "x"), "ABCDEFGHIJKLMNOP:");
}

namespace {

const tables::Units Imperial = tables::unitsFor(UnitSystem::Imperial);

using mm::DefaultSet;

// Whether box n is a value box (distance, engine hours, interval).
bool isValueBox(int n) {
    // Box 53 gives 52 % 6 = 4, an interval; box 54 gives 5, its alarm.
    const int row = (n - 1) % 6;
    return row == 0 || row == 2 || row == 4;
}

} // namespace

// Engine type 9 is the one with its own oil intervals; 104 stands for the others. A full set
// writes 45 boxes, three for each of 15 items. The oil items are the first two columns, boxes 1 to
// 12, and leaving out their six value boxes makes 39.
TEST(DefaultSets, ValuesBySetEngineTypeAndUnits) {
    const struct {
        const char* name;
        DefaultSet set;
        int engineType;
        bool predictive;
        const tables::Units* units;
        std::size_t boxes; // how many boxes the set writes
        // A selection to compare, not the whole set; the number of boxes is checked separately. An
        // empty text here means that the set writes an empty box, which is different from not
        // writing it.
        std::vector<std::pair<int, std::string>> shown;
    } cases[] = {
        {"line haul 1, other engine",
         DefaultSet::LineHaul1,
         104,
         false,
         &English,
         45,
         {{1, "30000"}, {3, "700"},     {5, "0"},       {7, "30000"},   {9, "700"},
          {11, "0"},    {13, "50000"},  {15, "700"},    {17, "0"},      {19, "100000"},
          {21, "0"},    {23, "12"},     {31, "50000"},  {37, "200000"}, {43, "10000"},
          {47, "1"},    {49, "20000"},  {55, "100000"}, {59, "12"},     {61, "150000"},
          {63, "4500"}, {67, "500000"}, {71, "36"},     {85, "0"},      {87, "0"},
          {89, "0"}}},
        {"line haul 2, oil engine",
         DefaultSet::LineHaul2,
         9,
         false,
         &English,
         45,
         {{1, "10000"},
          {3, "300"},
          {5, "90"},
          {7, "20000"},
          {9, "600"},
          {11, "180"},
          {13, "25000"},
          {15, "600"},
          {31, "25000"},
          {33, "600"},
          {67, "250000"},
          {71, "24"}}},
        {"line haul 1, oil engine, metric",
         DefaultSet::LineHaul1,
         9,
         false,
         &Metric,
         45,
         {{1, "16093"},
          {7, "32187"},
          {13, "80467"},
          {19, "160934"},
          {37, "321868"},
          {43, "16093"},
          {49, "32187"},
          {61, "241401"},
          {67, "804670"},
          {3, "300"}}},
        {"line haul 2, metric: 25000 miles rounds down",
         DefaultSet::LineHaul2,
         104,
         false,
         &Metric,
         45,
         {{1, "48280"}, {7, "48280"}, {13, "40233"}, {31, "40233"}, {67, "402335"}}},
        {"line haul 1, imperial shows miles",
         DefaultSet::LineHaul1,
         104,
         false,
         &Imperial,
         45,
         {{1, "30000"}, {13, "50000"}, {67, "500000"}}},
        {"short haul, other engine",
         DefaultSet::ShortHaul,
         104,
         false,
         &English,
         45,
         {{1, "0"},    {3, "300"},     {5, "90"},  {7, "0"},       {9, "600"},     {11, "180"},
          {13, "0"},   {15, "300"},    {17, "90"}, {19, "100000"}, {23, "12"},     {33, "300"},
          {35, "90"},  {37, "200000"}, {43, "0"},  {45, "250"},    {47, "1"},      {49, "0"},
          {51, "300"}, {53, "0"},      {55, "0"},  {59, "6"},      {61, "150000"}, {63, "4500"},
          {67, "0"},   {69, "1200"},   {71, "12"}}},
        {"short haul, oil engine: the oil items wait for the short haul choice",
         DefaultSet::ShortHaul,
         9,
         false,
         &English,
         39,
         {{13, "0"}, {15, "300"}, {17, "90"}, {69, "1200"}}},
        {"short haul type 1, metric",
         DefaultSet::ShortHaulType1,
         9,
         false,
         &Metric,
         45,
         {{1, "16093"},
          {3, "300"},
          {5, "90"},
          {7, "32187"},
          {9, "600"},
          {11, "180"},
          {13, "0"},
          {19, "160934"},
          {37, "321868"},
          {61, "241401"},
          {69, "1200"}}},
        {"short haul type 2: empty oil distances",
         DefaultSet::ShortHaulType2,
         9,
         false,
         &English,
         45,
         {{1, ""},
          {3, "250"},
          {5, "60"},
          {7, ""},
          {9, "500"},
          {11, "120"},
          {13, "0"},
          {19, "100000"}}},
        {"short haul type 2, metric: empty stays empty",
         DefaultSet::ShortHaulType2,
         9,
         false,
         &Metric,
         45,
         {{1, ""}, {7, ""}, {19, "160934"}}},
        {"predictive oil change leaves the oil items",
         DefaultSet::LineHaul1,
         9,
         true,
         &English,
         39,
         {{13, "50000"}, {67, "500000"}}},
        {"predictive oil change, short haul type 2",
         DefaultSet::ShortHaulType2,
         9,
         true,
         &English,
         39,
         {{13, "0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns box and text pairs and does not touch the screen texts; putting them into the
        // boxes is left to the caller.
        const std::vector<mm::BoxText> texts =
            mm::defaultTexts(c.set, c.engineType, c.predictive, *c.units);
        EXPECT_EQ(texts.size(), c.boxes);
        std::map<int, std::string> byBox;
        int previous = 0;
        for (const mm::BoxText& t : texts) {
            EXPECT_TRUE(isValueBox(t.box)) << "Text" << t.box << " is an alarm box";
            // Strictly rising numbers also rule out a box written twice.
            EXPECT_GT(t.box, previous) << "column order, distance first";
            previous = t.box;
            byBox[t.box] = t.text;
        }
        for (const auto& [n, text] : c.shown) {
            // Has to stop the test here: byBox[n] would insert an empty text for a missing box,
            // and that would pass as the empty distance Short Haul Type 2 expects.
            ASSERT_TRUE(byBox.contains(n)) << "Text" << n;
            EXPECT_EQ(byBox[n], text) << "Text" << n;
        }
        if (c.boxes == 39) {
            for (int n = 1; n <= 12; ++n)
                EXPECT_FALSE(byBox.contains(n)) << "oil box Text" << n;
        }
    }
}

TEST(DefaultSets, ShortHaulTypesDifferOnlyInTheOilBoxes) {
    for (const tables::Units* units : {&English, &Metric}) {
        const auto type1 = mm::defaultTexts(DefaultSet::ShortHaulType1, 9, false, *units);
        const auto type2 = mm::defaultTexts(DefaultSet::ShortHaulType2, 9, false, *units);
        // Asked for engine type 104, because with type 9 Short Haul leaves out the oil boxes and
        // the three lists would no longer line up by index.
        const auto shortHaul = mm::defaultTexts(DefaultSet::ShortHaul, 104, false, *units);
        ASSERT_EQ(type1.size(), type2.size());
        ASSERT_EQ(type1.size(), shortHaul.size());
        for (std::size_t i = 0; i < type1.size(); ++i) {
            SCOPED_TRACE("Text" + std::to_string(type1[i].box));
            // The oil value boxes are 1, 3, 5, 7, 9 and 11, and the types differ in each: 300
            // against 250 hours in box 3, for example, or 90 against 60 days in box 5.
            if (type1[i].box <= 11) {
                EXPECT_NE(type1[i], type2[i]);
            } else {
                EXPECT_EQ(type1[i], type2[i]);
                EXPECT_EQ(type1[i], shortHaul[i]) << "items 3 to 15 as Short Haul";
            }
        }
    }
}

// Every box a set writes lies inside its range: the save's focus-loss rule keeps its value
// (an emptied distance reads as 0), so the defaults never get clamped at the save.
TEST(DefaultSets, EverySetPassesTheSaveRules) {
    const DefaultSet sets[] = {DefaultSet::LineHaul1, DefaultSet::LineHaul2, DefaultSet::ShortHaul,
                               DefaultSet::ShortHaulType1, DefaultSet::ShortHaulType2};
    for (const tables::Units* units : {&English, &Metric, &Imperial}) {
        for (const DefaultSet set : sets) {
            for (const int type : {9, 104}) {
                SCOPED_TRACE(std::to_string(int(set)) + " type " + std::to_string(type) +
                             " units " + std::to_string(int(units->system)));
                // "7" occurs in none of the sets as an alarm, so an alarm box that still holds it
                // was not written.
                mm::Texts texts = filledTexts("7");
                for (const mm::BoxText& t : mm::defaultTexts(set, type, false, *units))
                    box(texts, t.box) = t.text;
                // Copied before the rules run, because leaveBox() clears the alarm of a value that
                // is 0 and the check of the alarms below would then blame the set.
                const mm::Texts written = texts;
                const mm::RuleContext context = contextFor(*units);
                for (const mm::BoxText& t : mm::defaultTexts(set, type, false, *units)) {
                    mm::leaveBox(t.box, texts, context, {});
                    const std::string& after = box(texts, t.box);
                    if (t.text.empty())
                        EXPECT_EQ(after, "0") << "Text" << t.box;
                    else
                        EXPECT_EQ(after, t.text) << "Text" << t.box;
                    const mm::BoxRule rule = mm::boxRule(t.box, *units);
                    const double value = mm::leadingNumber(t.text);
                    // 0 and empty mean switched off and are allowed even where the range starts
                    // higher, so just the other values are held against the limits.
                    if (value != 0) {
                        // The minimum is kept unrounded. In metric 10000 miles are a little over
                        // 16093 kms while the set writes "16093", so the fraction is cut off
                        // before comparing.
                        EXPECT_GE(value, std::floor(rule.minimum)) << "Text" << t.box;
                        EXPECT_LE(value, mm::leadingNumber(rule.maximumText)) << "Text" << t.box;
                    }
                }
                for (int n = 1; n <= mm::Boxes; ++n) {
                    if (!isValueBox(n)) {
                        EXPECT_EQ(written[std::size_t(n - 1)], "7")
                            << "alarm Text" << n << " untouched";
                    }
                }
            }
        }
    }
}

// The extra choice between the two short haul types comes up for Short Haul on engine type 9
// without predictive oil change. Type 0 is treated like any other engine.
TEST(DefaultSets, ShortHaulChoiceAndMessages) {
    const struct {
        DefaultSet set;
        int type;
        bool predictive;
        bool choice;
        // Empty when no message belongs to the set. defaultsMessage() is not told about predictive
        // oil change, so Short Haul on type 9 yields no message with or without the choice.
        std::optional<std::string> message;
    } cases[] = {
        {DefaultSet::LineHaul1, 9, false, false, "Line Haul Type 1 Defaults set!"},
        {DefaultSet::LineHaul2, 104, false, false, "Line Haul Type 2 Defaults set!"},
        {DefaultSet::ShortHaul, 104, false, false, "Short Haul Defaults set!"},
        {DefaultSet::ShortHaul, 9, false, true, std::nullopt},
        {DefaultSet::ShortHaul, 9, true, false, std::nullopt},
        {DefaultSet::ShortHaul, 0, false, false, "Short Haul Defaults set!"},
        {DefaultSet::ShortHaulType1, 9, false, false, "Short Haul Type 1 Defaults set!"},
        {DefaultSet::ShortHaulType2, 9, false, false, "Short Haul Type 2 Defaults set!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.set)) + " type " + std::to_string(c.type));
        EXPECT_EQ(mm::choosesShortHaulType(c.set, c.type, c.predictive), c.choice);
        EXPECT_EQ(mm::defaultsMessage(c.set, c.type), c.message);
    }
}

// The label ends at its first zero byte, and a zero at the very start means the default name,
// whatever follows it. Leading blanks stay, unlike in the caption. The controller's Windows-1252
// bytes come out as UTF-8: 0xE9 becomes C3 A9 and 0x80, the euro sign, becomes E2 82 AC.
TEST(CustomerLabels, ShownLabel) {
    const struct {
        std::string read;
        std::string shown;
    } cases[] = {
        {std::string(16, '\0'), "Customer Def. 1"},
        {std::string("\0PUMP\0\0\0\0\0\0\0\0\0\0\0", 16), "Customer Def. 1"},
        {std::string("PUMP\0SERVICE\0\0\0\0", 16), "PUMP"},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
        {std::string("  Caf\xE9 \x80\0\0\0\0\0\0\0\0", 16), "  Caf\xC3\xA9 \xE2\x82\xAC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mm::shownLabel(c.read, "Customer Def. 1"), c.shown);
}

// A character is taken if it is printable and has a place in Windows-1252, which is why the euro
// sign passes although its code point is far above 255, while 0x81, which has no character there,
// is refused.
TEST(CustomerLabels, BoxTakesPrintableWindows1252Only) {
    const struct {
        char32_t c;
        bool taken;
    } characters[] = {
        {U'A', true},      {U' ', true},      {U'~', true},       {U'\u20AC', true},
        {U'\u00E9', true}, {U'\u00FF', true}, {U'\u0178', true},  {U'\t', false},
        {U'\x7F', false},  {U'\x81', false},  {U'\u4E2D', false}, {U'\U0001F600', false},
        {U'\0', false},
    };
    for (const auto& c : characters)
        EXPECT_EQ(mm::labelCharacter(c.c), c.taken) << std::uint32_t(c.c);

    // Refused characters are dropped and the rest is cut at 16 characters, not bytes, so the 17
    // accented letters keep 16 and 32 bytes. Some literals are split because a hex escape would
    // swallow a following hex digit: "\x01" and "C" written together would be one character.
    const struct {
        std::string typed;
        std::string kept;
    } texts[] = {
        {"OIL PUMP", "OIL PUMP"},
        {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOP"},
        {"A\tB\x01"
         "C",
         "ABC"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"\xE4\xB8\xAD"
         "X\xF0\x9F\x98\x80Y",
         "XY"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"}, // 16 characters, 32 UTF-8 bytes
    };
    for (const auto& t : texts)
        EXPECT_EQ(mm::labelBoxText(t.typed), t.kept) << t.typed;
}

// The default name or a blank box is written as a single zero byte, even where it was left as
// loaded and 16 zeros had been read. After that an unchanged box returns the bytes read, including
// those behind the zero. Anything else is converted to Windows-1252, cut at 16 bytes and filled up
// with zeros.
TEST(CustomerLabels, SavedBytes) {
    const std::string none(16, '\0');
    const std::string pump("PUMP\0SERVICE\0\0\0\0", 16);
    const std::string zero(1, '\0');
    // Fills a label up to the full 16 bytes: "Customer Def. 2" has 15 and gets one zero.
    const auto padded = [](const std::string& bytes) {
        std::string out = bytes;
        out.resize(16, '\0');
        return out;
    };
    // In order: the text in the box at the save, the text shown after loading, the bytes read from
    // the truck and the bytes to write. Box against shown decides whether the user changed
    // anything.
    const struct {
        const char* name;
        std::string box;
        std::string shown;
        std::string read;
        std::string written;
    } cases[] = {
        {"a label left as loaded, bytes behind its zero kept", "PUMP", "PUMP", pump, pump},
        {"the default name left as loaded", "Customer Def. 1", "Customer Def. 1", none, zero},
        {"the default name typed over a label", "  Customer Def. 1 ", "PUMP", pump, zero},
        {"the other item's default name is a label", "Customer Def. 2", "PUMP", pump,
         padded("Customer Def. 2")},
        {"an empty box", "", "PUMP", pump, zero},
        {"blanks only", "    ", "Customer Def. 1", none, zero},
        {"a changed label, leading blanks kept", "  OIL", "PUMP", pump, padded("  OIL")},
        {"a label on a truck without one", "FILTERS", "Customer Def. 1", none, padded("FILTERS")},
        {"16 characters, no terminator", "ABCDEFGHIJKLMNOP", "PUMP", pump, "ABCDEFGHIJKLMNOP"},
        {"more than 16 characters", "ABCDEFGHIJKLMNOPQR", "PUMP", pump, "ABCDEFGHIJKLMNOP"},
        {"Windows-1252 bytes", "Caf\xC3\xA9 \xE2\x82\xAC", "PUMP", pump, padded("Caf\xE9 \x80")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The default name passed is that of this item alone, so another item's default counts as
        // an ordinary label.
        EXPECT_EQ(mm::labelBytes(c.box, c.shown, c.read, "Customer Def. 1"), c.written);
    }
}

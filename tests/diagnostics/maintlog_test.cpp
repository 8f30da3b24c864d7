// The maintenance data log's lines, without a controller.
#include "diagnostics/records/maintlog.h"

#include "session/unittables.h"
#include "tables/maintenanceduedata.h"
#include "tables/maintenanceminderdata.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace tvx3::records;

// Builds the name and factor records that the log builder takes by reference, so one instance has
// to live through the call. Without an argument it gives English units, which is why the expected
// values in most tests are miles.
struct Units {
    session::UnitNamesRecord names;
    session::UnitFactorsRecord factors;
    explicit Units(bool metric = false) {
        session::fillUnitTables(metric, false, false, names, factors);
    }
};

// A fixed controller time, so day and month results never depend on the clock of the machine
// running the tests.
constexpr std::uint32_t Now = 1'700'000'000;
constexpr std::uint32_t Day = 86400;

// Readings of the step with every item far from its due point: everything read, no alerts,
// intervals of 1000 km, 1000 hours and 360 days, due 100 km, 100 hours and 10 days ahead.
MaintenanceReadings fullReadings(int step) {
    // Each test starts from this baseline and changes or removes only what it is about. A missing
    // map entry or an empty optional stands for a value that was not read, so the baseline must
    // fill in everything the item lines need.
    MaintenanceReadings r;
    r.step = step;
    // Sixteen zero bytes are a label that was read but never programmed, which gives the default
    // title. That differs from an empty optional, which means the read failed.
    r.label1 = std::string(16, '\0');
    r.label2 = std::string(16, '\0');
    r.vin = "1KDOR3SIM00000042";
    tables::MaintenanceMinderControlData::Records intervals{};
    tables::MaintenanceDueData::Records due{};
    // Distance counts are hundredths of a kilometre: the 10'000 counts between here and the due
    // point of 5'010'000 are 100 km, shown as 62 miles. Engine and calendar values are in seconds.
    r.ram[maintentry::Distance] = 5'000'000;
    r.ram[maintentry::EngineSeconds] = 36'000'000;
    r.ram[maintentry::Time] = Now;
    r.ram[maintentry::Status] = 0;
    r.ram[maintentry::IntervalLength] = 272;
    // The loop index is the record number, which also indexes both tables and is the item's bit in
    // the status word. The position on the screen is something else and comes from the display
    // order.
    for (int rec = 0; rec < MaintenanceItems; ++rec) {
        const int n = maintenanceItems()[static_cast<std::size_t>(rec)].dueEntry;
        intervals[std::size_t(rec)] = {100'000, 10, 3'600'000, 10, 360 * Day, 10};
        // The due table repeats the live due points set below. The log uses both sources for the
        // calendar line, so they have to agree here for a test to change just one of them.
        due[std::size_t(rec)] = {5'010'000, 36'360'000, Now + 10 * Day};
        // An item owns three consecutive entries starting at its due entry: distance, engine
        // seconds, then time. Record 1 starts at 155, so 156 is its engine due point and 157 its
        // due time.
        r.ram[n] = 5'010'000;
        r.ram[n + 1] = 36'360'000;
        r.ram[n + 2] = Now + 10 * Day;
    }
    // The tables are kept in encoded form, as the log builder expects them. A test that changes a
    // record must decode, modify and encode again.
    r.intervals = tables::MaintenanceMinderControlData::encode(intervals);
    r.dueTable = tables::MaintenanceDueData::encode(due);
    // These two entries exist in the baseline only from this step on. Both are 0, so the plain oil
    // and filter title is used and no sensor section appears; the enabled flag and the sensor
    // status stay unset.
    if (step >= PredictiveOilStep) {
        r.ram[maintentry::PredictiveOil] = 0;
        r.ram[maintentry::SensorsInstalled] = 0;
    }
    return r;
}

// Runs the log builder on the readings alone, with fresh unit tables for each call, so two builds
// can be compared without sharing any state.
MaintenanceLines build(const MaintenanceReadings& r, bool metric = false) {
    const Units u(metric);
    return maintenanceLog(r, u.names, u.factors);
}

// The line of the item at position p (1-15): 0 title, 1 distance, 2 engine, 3 interval.
std::string itemLine(const MaintenanceLines& lines, int position, int row) {
    // Four fixed lines come first, so position 1 starts at index 4 and position 15 ends at 4 * 15
    // + 3 = 63. A position of 0 or less would land in the header or outside the array.
    return lines[static_cast<std::size_t>(4 * position + row)];
}

// The columns are 33 characters of label, 13 of Before Next and 16 of Since Last, 62 in all. The
// padding is kept here so that a test can check the column width as well as the value.
std::string beforeNext(const std::string& line) {
    return line.substr(33, 13);
}
// The last column starts at 33 + 13 = 46. The line must have at least 46 characters, or substr
// throws.
std::string sinceLast(const std::string& line) {
    return line.substr(46);
}
// Removes trailing spaces only. The leading space stays because it holds the place of the minus
// sign: \" 62\" against \"-120\". For a string of spaces find_last_not_of returns npos, npos + 1
// wraps to 0, and the whole string is erased.
std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The position where the record is shown at the step.
int positionOf(int step, int record) {
    // Searches the order for the record, because a record's position depends on the step: record
    // 13 is at position 14 at step 41 and at 15 at step 45. The result is one-based to suit
    // itemLine; -1 means the record is not shown and must not be passed on as a position.
    const auto order = displayOrder(step);
    for (int p = 0; p < MaintenanceItems; ++p)
        if (order[std::size_t(p)] == record)
            return p + 1;
    return -1;
}

TEST(MaintenanceLog, LayoutOfTheFixedLinesAndEveryItemLine) {
    const MaintenanceLines lines = build(fullReadings(41));
    EXPECT_EQ(lines[0], "VIN: 1KDOR3SIM00000042" + std::string(23, ' '));
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], std::string(31, ' ') + "Before Next    Since Last");
    EXPECT_EQ(lines[3], std::string(31, ' ') + "-----------    ----------");
    for (int p = 1; p <= MaintenanceItems; ++p) {
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(itemLine(lines, p, row).size(), 62u) << p << "/" << row;
        // Even a title line is padded to the full 62 characters; its text may use only the 33
        // label columns, leaving 29 blanks.
        EXPECT_EQ(itemLine(lines, p, 0).substr(33), std::string(29, ' '));
        EXPECT_EQ(itemLine(lines, p, 1).substr(0, 20), "    Distance (miles)");
        EXPECT_EQ(trimmed(itemLine(lines, p, 2).substr(0, 33)), "    Engine (hours)");
        EXPECT_EQ(trimmed(itemLine(lines, p, 3).substr(0, 33)), "    Interval");
    }
    // No sensors: the text ends in ten empty lines.
    for (int line = 65; line <= 74; ++line)
        EXPECT_EQ(lines[std::size_t(line - 1)], "") << line;
    const std::string text = maintenanceText(lines);
    std::string lastLines;
    for (int i = 0; i < 11; ++i)
        lastLines += "\r\n";
    EXPECT_EQ(text.substr(text.size() - lastLines.size()), lastLines);
    EXPECT_EQ(text.substr(text.size() - lastLines.size() - 62, 62), lines[63]);
    std::size_t ends = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
        ++ends;
    EXPECT_EQ(ends, 74u);
    // Index 5 is the distance line of position 1, where the metric tables change the unit name in
    // the label.
    EXPECT_EQ(build(fullReadings(41), true)[5].substr(0, 25), "    Distance (kilometers)");
}

TEST(MaintenanceLog, DisplayOrderAndTheNaturalGasStep) {
    struct Case {
        int step;
        std::vector<std::string> titles; // positions 1 to 15
    };
    const Case cases[] = {
        {41,
         {"Oil Change", "Oil Change & Filter", "Fuel Filter", "Air Filter", "Engine Belts",
          "Coolant Conditioner", "Engine Coolant", "Clutch Lube", "Chassis Lube", "Power Steering",
          "Turbo/Injectors", "Gear Oil", "Fan Clutch", "Customer Defined 1", "Customer Defined 2"}},
        {45,
         {"Oil Change", "Oil Change & Filter", "LNG Fuel Filter", "Air Filter", "Engine Belts",
          "Spark Plugs", "Engine Coolant", "Clutch Lube", "Chassis Lube", "Power Steering",
          "Turbo/Injectors", "Gear Oil", "Fan Clutch", "CCV Filter", "Customer Defined 1"}},
    };
    // Step 45 runs with label 2 missing, which shows that no title at that step depends on it:
    // record 14 takes the fixed title \"CCV Filter\" and moves ahead of customer item 1.
    for (const Case& c : cases) {
        MaintenanceReadings r = fullReadings(c.step);
        if (c.step == 45)
            r.label2.reset(); // not read
        const MaintenanceLines lines = build(r);
        for (int p = 1; p <= MaintenanceItems; ++p)
            EXPECT_EQ(trimmed(itemLine(lines, p, 0)), c.titles[std::size_t(p - 1)])
                << c.step << " position " << p;
    }
}

TEST(MaintenanceLog, EverythingOfAnItemFollowsItsRecordAtTheNaturalGasStep) {
    // Record 13 alerted with its own due point; record 14 plain. At 45, 13 is at position 15.
    MaintenanceReadings r = fullReadings(45);
    // The alert bit is selected by record number, so bit 13 must mark position 15 here. Using the
    // position as the bit number would mark the wrong item.
    r.ram[maintentry::Status] = 1u << 13;
    // Entry 125 is the due distance of record 13. 1'000'000 counts are 10'000 km, or 6213.7 miles,
    // shown as 6214, while record 14 keeps the baseline's 62.
    r.ram[125] = 5'000'000 + 1'000'000; // 6214 miles ahead
    const MaintenanceLines lines = build(r);
    EXPECT_EQ(itemLine(lines, 15, 0).substr(0, 33), "Customer Defined 1 ALERT ISSUED  ");
    EXPECT_EQ(beforeNext(itemLine(lines, 15, 1)), " 6214        ");
    EXPECT_EQ(trimmed(itemLine(lines, 14, 0)), "CCV Filter");
    EXPECT_EQ(beforeNext(itemLine(lines, 14, 1)), " 62          ");
}

TEST(MaintenanceLog, CustomerLabelsAndAlertMarks) {
    struct Case {
        const char* what;
        std::string stored; // label 1 bytes; empty: the read failed
        bool alert;
        std::string title; // the 33 characters of the title
    };
    const std::string abc = std::string("ABC") + std::string(13, '\0');
    const std::string six = std::string("WASHER") + std::string(10, '\0');
    const std::string padded = std::string("\0\0", 2);
    // Zero bytes become spaces and the outer spaces are dropped when there is no alert. With an
    // alert the label keeps its 16 characters, so \"WASHER\" is followed by ten spaces before the
    // mark and ALERT starts at column 17. The default title has 18 characters, which puts ALERT at
    // column 19.
    const Case cases[] = {
        {"not programmed", std::string(16, '\0'), false, "Customer Defined 1"},
        {"read failed", "", false, "Customer Defined 1"},
        {"three letters and zero bytes", abc, false, "ABC"},
        {"six letters alerted", six, true, "WASHER" + std::string(10, ' ') + " ALERT ISSUED"},
        {"default alerted", std::string(16, '\0'), true, "Customer Defined 1 ALERT ISSUED"},
        {"zero bytes inside and around", std::string(" A\0B", 4) + std::string(12, '\0'), false,
         "A B"},
    };
    for (const Case& c : cases) {
        MaintenanceReadings r = fullReadings(41);
        // An empty string in the case table is a marker for a failed read and clears the optional;
        // it is not passed on as an empty label.
        if (c.stored.empty())
            r.label1.reset();
        else
            r.label1 = c.stored;
        if (c.alert)
            r.ram[maintentry::Status] = 1u << 13;
        const MaintenanceLines lines = build(r);
        const std::string title = itemLine(lines, positionOf(41, 13), 0);
        EXPECT_EQ(title.size(), 62u) << c.what;
        EXPECT_EQ(trimmed(title), c.title) << c.what;
        if (c.alert) {
            EXPECT_EQ(title.find("ALERT"), c.title.find("ALERT")) << c.what;
        }
        // The item's value lines follow as usual.
        EXPECT_EQ(beforeNext(itemLine(lines, positionOf(41, 13), 1)), " 62          ") << c.what;
    }
    // The second argument supplies the number in the default title, so the same zero bytes give a
    // different name for each customer item.
    EXPECT_EQ(customerLabel(std::string(16, '\0'), 2), "Customer Defined 2");
}

TEST(MaintenanceLog, OilAndFilterLabel) {
    struct Case {
        int step;
        std::optional<std::uint32_t> predictive; // entry 731
        bool alert;
        std::string title;
    };
    // \"Predictive Oil Change\" has 21 characters and the alert mark 13, together 34. That is one
    // more than the label column holds, so the final D is lost. At step 30 the entry is present
    // with value 1 and is still ignored.
    const Case cases[] = {
        {41, 0, false, "Oil Change & Filter"},
        {41, 1, false, "Predictive Oil Change"},
        {41, 1, true, "Predictive Oil Change ALERT ISSUE"}, // cut to 33
        {41, 0, true, "Oil Change & Filter ALERT ISSUED"},
        {30, 1, false, "Oil Change & Filter"},            // not offered below 36
        {41, std::nullopt, false, "Oil Change & Filter"}, // not read
    };
    for (const Case& c : cases) {
        MaintenanceReadings r = fullReadings(c.step);
        // The baseline already stores 0 for this entry at step 41. It has to be erased first, or
        // the \"not read\" case would really test a value of 0.
        r.ram.erase(maintentry::PredictiveOil);
        if (c.predictive)
            r.ram[maintentry::PredictiveOil] = *c.predictive;
        if (c.alert)
            r.ram[maintentry::Status] = 1u << 2;
        EXPECT_EQ(trimmed(itemLine(build(r), positionOf(c.step, 2), 0)), c.title)
            << c.step << " " << c.title;
    }
}

TEST(MaintenanceLog, DistanceLineInEnglishUnits) {
    // 1234 miles left of an interval of 7000 miles.
    MaintenanceReadings r = fullReadings(41);
    // The distance left is 198'591 counts, 1985.91 km or 1234 miles. Since Last is the interval
    // less what is left: 1'126'544 - 198'591 = 927'953 counts, 9279.53 km or 5766 miles.
    r.ram[maintentry::Distance] = 100'000;
    r.ram[155] = 100'000 + 198'591;
    auto intervals = tables::MaintenanceMinderControlData::decode(*r.intervals);
    intervals[1].distance = 1'126'544;
    r.intervals = tables::MaintenanceMinderControlData::encode(intervals);
    const std::string line = itemLine(build(r), positionOf(41, 1), 1);
    EXPECT_EQ(line, "    Distance (miles)" + std::string(13, ' ') + " 1234" + std::string(8, ' ') +
                        " 5766" + std::string(11, ' '));
}

// Since Last is the interval minus the distance or time left. An overdue item has a negative
// remainder and so shows more than its interval: 100'000 + 19'312 counts give 741 miles. If more
// is left than the interval holds, Since Last stops at 0.
TEST(MaintenanceLog, BeforeNextAndSinceLastValues) {
    struct Case {
        const char* what;
        int record;
        int row;                // 1 distance, 2 engine, 3 interval
        std::int64_t dueOffset; // due point less the current one, in counts
        std::uint32_t interval; // counts
        std::string before;
        std::string since;
    };
    constexpr std::int64_t D = Day;
    // Record 1 shows days, and 2.46 days left becomes 3. Records 0 and 5 show months of 30 days,
    // or weeks when the amount is under one month. The two columns choose their unit separately:
    // 15 of 90 days left gives 2 weeks, while the 75 days passed are 2.5 months and show as 3
    // months.
    const Case cases[] = {
        // 1000 km = 621.37 miles.
        {"distance", 6, 1, 10'000, 100'000, " 62", " 559"},
        {"overdue distance", 6, 1, -19'312, 100'000, "-120", " 741"},
        {"distance left larger than the interval", 6, 1, 200'000, 100'000, " 1243", " 0"},
        {"engine hours", 6, 2, 3600 * 25, 3600 * 100, " 25", " 75"},
        {"overdue engine", 6, 2, -3600 * 3, 3600 * 100, "-3", " 103"},
        {"2.46 days", 1, 3, 212'544, 30 * D, " 3 days", " 28 days"},
        {"overdue days", 1, 3, -2 * D, 30 * D, "-2 days", " 32 days"},
        {"one month", 0, 3, 30 * D, 90 * D, " 1 months", " 2 months"},
        {"half a month", 0, 3, 15 * D, 90 * D, " 2 weeks", " 3 months"},
        {"overdue month in weeks", 0, 3, -15 * D, 90 * D, "-2 weeks", " 4 months"},
        {"since last under a month", 0, 3, 60 * D, 80 * D, " 2 months", " 3 weeks"},
        {"since last exactly one month", 5, 3, 30 * D, 60 * D, " 1 months", " 1 months"},
        {"calendar left larger than the interval", 0, 3, 60 * D, 30 * D, " 2 months", " 0 weeks"},
    };
    for (const Case& c : cases) {
        MaintenanceReadings r = fullReadings(41);
        // Row 1 to 3 maps to the item's entry plus 0 to 2, and the reading below must be the
        // current value of the same kind. Only the live due point is changed; the due table keeps
        // its non-zero time, and the calendar results still follow the live one.
        const int n = maintenanceItems()[std::size_t(c.record)].dueEntry + c.row - 1;
        const int nowEntry = c.row == 1   ? maintentry::Distance
                             : c.row == 2 ? maintentry::EngineSeconds
                                          : maintentry::Time;
        // The sum is made in 64 bits so that a negative offset works, then narrowed to the
        // unsigned type of the readings.
        r.ram[n] = static_cast<std::uint32_t>(std::int64_t(r.ram[nowEntry]) + c.dueOffset);
        auto intervals = tables::MaintenanceMinderControlData::decode(*r.intervals);
        // A reference into the decoded copy: the new interval reaches the readings only through
        // the encode that follows.
        auto& rec = intervals[std::size_t(c.record)];
        (c.row == 1 ? rec.distance : c.row == 2 ? rec.engineSeconds : rec.timeSeconds) = c.interval;
        r.intervals = tables::MaintenanceMinderControlData::encode(intervals);
        const std::string line = itemLine(build(r), positionOf(41, c.record), c.row);
        EXPECT_EQ(trimmed(beforeNext(line)), c.before) << c.what;
        EXPECT_EQ(trimmed(sinceLast(line)), c.since) << c.what;
    }
}

// Every counter and interval set here is above 2'147'483'647 and would turn negative as a signed
// 32-bit number. The engine line has 360'000 s or 100 hours left of 600'000 hours, hence 599900
// passed; the calendar line has 10 days left of about 34722.
TEST(MaintenanceLog, CountersFromTwoToThe31AreUnsigned) {
    MaintenanceReadings r = fullReadings(41);
    r.ram[maintentry::EngineSeconds] = 3'600'000'000u;
    r.ram[156] = 3'600'360'000u;
    r.ram[maintentry::Time] = 4'000'000'000u;
    r.ram[157] = 4'000'000'000u + 10 * Day;
    auto intervals = tables::MaintenanceMinderControlData::decode(*r.intervals);
    intervals[1].engineSeconds = 2'160'000'000u;
    intervals[1].timeSeconds = 3'000'000'000u;
    r.intervals = tables::MaintenanceMinderControlData::encode(intervals);
    const MaintenanceLines lines = build(r);
    const int oil = positionOf(41, 1);
    EXPECT_EQ(trimmed(beforeNext(itemLine(lines, oil, 2))), " 100");
    EXPECT_EQ(trimmed(sinceLast(itemLine(lines, oil, 2))), " 599900");
    EXPECT_EQ(trimmed(beforeNext(itemLine(lines, oil, 3))), " 10 days");
    EXPECT_EQ(trimmed(sinceLast(itemLine(lines, oil, 3))), " 34712 days");
}

TEST(MaintenanceLog, ADuePointOfZero) {
    // The due table's time of 0 wins over the live due time; a live due point of 0 leaves
    // nothing to go and the whole interval passed.
    MaintenanceReadings r = fullReadings(41);
    // Entry 157 still says ten days ahead for record 1, so \" 0 days\" can only come from the
    // table. The Since Last value is then the full 360 days.
    auto due = tables::MaintenanceDueData::decode(*r.dueTable);
    due[1].time = 0;
    due[0].time = 0;
    r.dueTable = tables::MaintenanceDueData::encode(due);
    // Entries 150 and 151 are the live distance and engine due points of record 0. Zero is treated
    // as a special value here; plain subtraction would show the item as overdue by the whole
    // odometer reading.
    r.ram[150] = 0;
    r.ram[151] = 0;
    const MaintenanceLines lines = build(r);
    EXPECT_EQ(trimmed(beforeNext(itemLine(lines, positionOf(41, 1), 3))), " 0 days");
    EXPECT_EQ(trimmed(sinceLast(itemLine(lines, positionOf(41, 1), 3))), " 360 days");
    EXPECT_EQ(trimmed(beforeNext(itemLine(lines, positionOf(41, 0), 3))), " 0 weeks");
    EXPECT_EQ(trimmed(beforeNext(itemLine(lines, positionOf(41, 0), 1))), " 0");
    EXPECT_EQ(trimmed(sinceLast(itemLine(lines, positionOf(41, 0), 1))), " 621");
    EXPECT_EQ(trimmed(beforeNext(itemLine(lines, positionOf(41, 0), 2))), " 0");
    EXPECT_EQ(trimmed(sinceLast(itemLine(lines, positionOf(41, 0), 2))), " 1000");
}

// Builds the log twice from readings that differ only in the flag, so every line of the other
// fourteen items can be compared directly with its earlier text.
TEST(MaintenanceLog, PredictiveOilChangeSwitchedShowsZeroForOilAndFilterOnly) {
    MaintenanceReadings r = fullReadings(41);
    const MaintenanceLines before = build(r);
    r.pocChanged = true;
    const MaintenanceLines after = build(r);
    const int oil = positionOf(41, 2);
    EXPECT_EQ(itemLine(after, oil, 1).substr(33),
              " 0" + std::string(11, ' ') + " 0" + std::string(14, ' '));
    EXPECT_EQ(itemLine(after, oil, 2).substr(33), itemLine(after, oil, 1).substr(33));
    EXPECT_EQ(trimmed(itemLine(after, oil, 3).substr(33)),
              " 0 days" + std::string(6, ' ') + " 0 days");
    for (int p = 1; p <= MaintenanceItems; ++p)
        if (p != oil) {
            for (int row = 0; row < 4; ++row)
                EXPECT_EQ(itemLine(after, p, row), itemLine(before, p, row)) << p;
        }
}

TEST(MaintenanceLog, SensorSection) {
    struct Case {
        std::uint32_t status;
        int line;
        std::string state;
    };
    const Case cases[] = {
        {0, 68, "Normal"},
        {1u << 23, 68, "Yes"},
        {1u << 22, 69, "Low"},
        {1u << 21, 70, "Low"},
        {1u << 19, 71, "Low"},
        {1u << 20, 71, "Normal"},
        {1u << 16 | 1u << 17, 72, "Invalid Data"},
        {1u << 17 | 1u << 18, 72, "Low"},
        {1u << 18, 72, "High"},
        {0, 72, "Normal"},
        {1u << 25, 73, "Worn"},
        {1u << 24, 74, "Worn"},
        {1u << 25, 74, "Normal"},
    };
    const char* labels[] = {"Air Filter Restriction", "Washer Fluid Level", "Fuel Level",
                            "Coolant Level",          "Oil Level",          "Rear Brake Pads",
                            "Front Brake Pads"};
    for (const Case& c : cases) {
        MaintenanceReadings r = fullReadings(41);
        r.ram[maintentry::SensorsInstalled] = 1;
        r.ram[maintentry::SensorsEnabled] = 1;
        r.sensorStatus = c.status;
        const MaintenanceLines lines = build(r);
        EXPECT_EQ(lines[64], "");
        EXPECT_EQ(lines[65], "Sentrix Maintenance Items");
        EXPECT_EQ(lines[66], std::string(26, '-'));
        const std::string& line = lines[std::size_t(c.line - 1)];
        std::string label = labels[c.line - 68];
        label.resize(27, ' ');
        EXPECT_EQ(line, label + c.state) << c.status;
    }
    // Not installed, not enabled, or below the step: no section.
    for (const auto& [step, installed, enabled] :
         {std::tuple{41, 0u, 1u}, std::tuple{41, 1u, 0u}, std::tuple{30, 1u, 1u}}) {
        MaintenanceReadings r = fullReadings(step);
        r.ram[maintentry::SensorsInstalled] = installed;
        r.ram[maintentry::SensorsEnabled] = enabled;
        // A status value is supplied so that the missing section can only be due to the step or
        // one of the two flags, not to an unread status.
        r.sensorStatus = 0;
        const MaintenanceLines lines = build(r);
        for (int line = 65; line <= 74; ++line)
            EXPECT_EQ(lines[std::size_t(line - 1)], "") << step << installed << enabled;
    }
}

// A lost reading affects only the values that need it. Without the interval table Before Next
// still shows 62 miles, since it needs just the due point and the current distance; Since Last
// needs the interval and becomes N/A. The line keeps its 62 characters either way.
TEST(MaintenanceLog, ValuesNotReadShowNotAvailable) {
    const int oil = positionOf(41, 1);
    const int clutch = positionOf(41, 0);
    struct Case {
        const char* what;
        std::function<void(MaintenanceReadings&)> lose;
        int position;
        int row;
        std::string before; // trimmed
        std::string since;
    };
    // Cutting the interval table to 20 bytes leaves record 0 complete, with 1000 - 100 = 900 hours
    // passed, but not record 1. Each record is therefore checked against the table's length by
    // itself.
    const Case cases[] = {
        {"current distance", [](auto& r) { r.ram.erase(maintentry::Distance); }, oil, 1, " N/A",
         " N/A"},
        {"due distance", [](auto& r) { r.ram.erase(155); }, oil, 1, " N/A", " N/A"},
        {"current engine seconds", [](auto& r) { r.ram.erase(maintentry::EngineSeconds); }, oil, 2,
         " N/A", " N/A"},
        {"due engine seconds", [](auto& r) { r.ram.erase(156); }, oil, 2, " N/A", " N/A"},
        {"controller time", [](auto& r) { r.ram.erase(maintentry::Time); }, oil, 3, " N/A", " N/A"},
        {"due time", [](auto& r) { r.ram.erase(157); }, oil, 3, " N/A", " N/A"},
        {"due table", [](auto& r) { r.dueTable.reset(); }, oil, 3, " N/A", " N/A"},
        {"interval table", [](auto& r) { r.intervals.reset(); }, oil, 1, " 62", " N/A"},
        // Record 0 lies within a short table, record 1 does not.
        {"short interval table, record inside", [](auto& r) { r.intervals->resize(20); }, clutch, 2,
         " 100", " 900"},
        {"short interval table, record beyond", [](auto& r) { r.intervals->resize(20); }, oil, 3,
         " 10 days", " N/A"},
        {"switched oil item whose due point was not read",
         [](auto& r) {
             // Entry 71 is the engine due point of record 2. The switched flag would show zeros
             // for this item, but a value that was not read takes precedence and shows N/A.
             r.ram.erase(71);
             r.pocChanged = true;
         },
         positionOf(41, 2), 2, " N/A", " N/A"},
    };
    for (const Case& c : cases) {
        MaintenanceReadings r = fullReadings(41);
        c.lose(r);
        const MaintenanceLines lines = build(r);
        const std::string line = itemLine(lines, c.position, c.row);
        EXPECT_EQ(line.size(), 62u) << c.what;
        EXPECT_EQ(trimmed(beforeNext(line)), c.before) << c.what;
        EXPECT_EQ(trimmed(sinceLast(line)), c.since) << c.what;
    }
    MaintenanceReadings r = fullReadings(41);
    r.vin.reset();
    // Both flags are on while the sensor status was never set, so the section appears with its
    // labels and shows N/A for each state checked, instead of being left out.
    r.ram[maintentry::SensorsInstalled] = 1;
    r.ram[maintentry::SensorsEnabled] = 1;
    const MaintenanceLines lines = build(r);
    EXPECT_EQ(lines[0], "VIN: N/A" + std::string(37, ' '));
    EXPECT_EQ(lines[67], "Air Filter Restriction     N/A");
    EXPECT_EQ(lines[73], "Front Brake Pads           N/A");
}

} // namespace

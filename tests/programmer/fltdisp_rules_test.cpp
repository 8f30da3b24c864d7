// The fleet display screen's rules without widgets: hours and broadcast captions by zone, the
// programming mask, box conversions and bounds per unit system, customer parameter data types
// and the enables by display type.
#include "fleet/fltdisprules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qwl3::fleet;
using tables::UnitSystem;

const tables::Units English = tables::unitsFor(UnitSystem::English);
const tables::Units Imperial = tables::unitsFor(UnitSystem::Imperial);
const tables::Units Metric = tables::unitsFor(UnitSystem::Metric);

// The seconds are UTC minus local time, so a zone behind UTC is positive. Half hours must not be
// truncated: -19800 / 3600 = -5.5 becomes -6 and 12600 / 3600 = 3.5 becomes 4.
TEST(FltDispRules, ZoneHoursTakeTheNearestHour) {
    struct Case {
        std::int64_t seconds;
        int hours;
    };
    for (const Case c : {Case{18000, 5}, Case{0, 0}, Case{-3600, -1}, Case{-19800, -6},
                         Case{12600, 4}, Case{-34200, -10}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(zoneHours(c.seconds), c.hours);
    }
}

// localHour subtracts the zone and gmtHour adds it, both modulo 24: stored 2 in zone 5 is -3,
// shown as 21, and 21 + 5 = 26 writes back 2. A stored hour outside 0 to 23 is not wrapped but
// gives no entry, so 30 is not taken for 6.
TEST(FltDispRules, BlackoutHoursByZone) {
    struct Case {
        int zone;
        int stored;
        std::optional<int> shown;
        int written; // the GMT hour the shown entry writes back
    };
    const Case cases[] = {
        {5, 2, 21, 2},
        {5, 3, 22, 3},
        {5, 0, 19, 0},
        {0, 0, 0, 0},
        {0, 23, 23, 23},
        {-1, 23, 0, 23},
        {-1, 0, 1, 0},
        {-6, 20, 2, 20},
        {5, 30, std::nullopt, 0},
        {0, 24, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.stored);
        EXPECT_EQ(localHour(c.stored, c.zone), c.shown);
        if (c.shown) {
            EXPECT_EQ(gmtHour(*c.shown, c.zone), c.written);
        }
    }
    // Midnight and noon are the hours whose remainder by 12 is 0, where 12 has to be printed
    // instead.
    EXPECT_EQ(hourItem(0), "12:00 AM");
    EXPECT_EQ(hourItem(12), "12:00 PM");
    EXPECT_EQ(hourItem(21), "9:00 PM");
    EXPECT_EQ(gmtHour(22, 5), 3); // "10:00 PM" with the zone 5 hours behind
}

// Bit n stands for hour 4n GMT, and its caption shows (4n - zone) modulo 24. In zone 5, bit 2
// gives 8 - 5 = 3:00 AM and bit 0 gives -5, which is 7:00 PM. Bit 0's caption alone carries
// "(local time)".
TEST(FltDispRules, BroadcastCaptionsByZone) {
    struct Case {
        int zone;
        std::vector<std::string> captions;
    };
    const Case cases[] = {
        {5,
         {"Broadcast at 7:00 PM (local time)", "Broadcast at 11:00 PM", "Broadcast at 3:00 AM",
          "Broadcast at 7:00 AM", "Broadcast at 11:00 AM", "Broadcast at 3:00 PM"}},
        {0,
         {"Broadcast at 12:00 AM (local time)", "Broadcast at 4:00 AM", "Broadcast at 8:00 AM",
          "Broadcast at 12:00 PM", "Broadcast at 4:00 PM", "Broadcast at 8:00 PM"}},
        {-1,
         {"Broadcast at 1:00 AM (local time)", "Broadcast at 5:00 AM", "Broadcast at 9:00 AM",
          "Broadcast at 1:00 PM", "Broadcast at 5:00 PM", "Broadcast at 9:00 PM"}},
        // +5:30 (UTC minus local -19800 s) shows the nearest hour, -6.
        {zoneHours(-19800),
         {"Broadcast at 6:00 AM (local time)", "Broadcast at 10:00 AM", "Broadcast at 2:00 PM",
          "Broadcast at 6:00 PM", "Broadcast at 10:00 PM", "Broadcast at 2:00 AM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        for (int bit = 0; bit < 6; ++bit)
            EXPECT_EQ(broadcastCaption(bit, c.zone), c.captions[static_cast<std::size_t>(bit)]);
    }
}

// An index needs an exact match. 0x0A1D is 2588 with one more bit and 0x0800 is a single bit of
// 2588; showing either as the nearest option would misstate the stored mask, and writing that
// option back would change it.
TEST(FltDispRules, ProgrammingMaskDecodesExactly) {
    struct Case {
        std::uint16_t mask;
        std::optional<int> index;
    };
    for (const Case c : {Case{0, 0}, Case{2588, 1}, Case{4095, 2}, Case{0x0800, std::nullopt},
                         Case{0xFFFF, std::nullopt}, Case{0x0A1D, std::nullopt}}) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(oxdOptionIndex(c.mask), c.index);
    }
    // An index of -1 gives the same mask as option 0, so the written value cannot tell the two
    // apart.
    EXPECT_EQ(oxdMask(0), 0);
    EXPECT_EQ(oxdMask(1), 2588);
    EXPECT_EQ(oxdMask(2), 4095);
    EXPECT_EQ(oxdMask(-1), 0);
}

TEST(FltDispRules, BoxesLoadClampAndWritePerUnitSystem) {
    struct Case {
        const char* what;
        Box box;
        const tables::Units* units;
        double raw;          // stored
        double shownValue;   // what the box shows for it
        const char* entered; // a technician's entry
        double afterCheck;   // the box after its check
        std::int64_t written;
    };
    // Some limits come from the 16-bit word: 1092 minutes is 65520 seconds, while 1093 would be
    // 65580, over 65535. 60672 - 65536 = -4864 is a braking word read as signed. An empty
    // HardBraking box goes to the far bound, -12, but a lone minus goes to the near one, -1.
    // Sample sizes are stored in hundredths of a kilometre, so 250 miles is 250 * 160.934 =
    // 40233.5, stored as 40234.
    const Case cases[] = {
        {"speed 41200 English", Box::RoadSpeed, &English, 41200, 100, "101", 100, 41200},
        {"speed 41000 English", Box::RoadSpeed, &English, 41000, 100, "39", 40, 16480},
        {"speed empty English", Box::RoadSpeed, &English, 16480, 40, "", 40, 16480},
        {"speed metric", Box::RoadSpeed, &Metric, 41200, 161, "64", 64, 16384},
        {"speed metric above", Box::RoadSpeed, &Metric, 16384, 64, "170", 161, 41217},
        {"braking English", Box::HardBraking, &English, -4944, -12, "5", -1, -412},
        {"braking empty", Box::HardBraking, &English, -412, -1, "", -12, -4944},
        {"braking below", Box::HardBraking, &English, -412, -1, "-20", -12, -4944},
        {"braking lone minus", Box::HardBraking, &English, -412, -1, "-", -1, -412},
        {"braking metric", Box::HardBraking, &Metric, 60672 - 65536, -19, "-25", -19, -4864},
        {"traction metric", Box::TractionLoss, &Metric, 512, 2, "1", 2, 512},
        {"traction English", Box::TractionLoss, &English, 412, 1, "13", 12, 4944},
        {"idle minutes", Box::IdleDelay, &English, 90, 1.5, "1093", 1092, 65520},
        {"engine speed fraction", Box::EngineSpeed, &English, 12001, 1500.125, "1400", 1500, 12000},
        {"fuelled engine speed", Box::FuelledEngineSpeed, &English, 12000, 1500, "2200", 2150,
         17200},
        {"target empty", Box::Economy, &English, 700, 7, "", 0, 0},
        {"target above English", Box::Economy, &English, 700, 7, "30", 25, 2500},
        {"target metric", Box::Economy, &Metric, 700, 2.98, "30", 10.63, 2500},
        {"target letter", Box::Economy, &English, 700, 7, "x", 0, 0},
        {"hysteresis low", Box::Hysteresis, &English, 50, 0.5, "0.01", 0.05, 5},
        {"hysteresis English", Box::Hysteresis, &English, 50, 0.5, "0.6", 0.5, 50},
        {"hysteresis imperial", Box::Hysteresis, &Imperial, 50, 0.6, "0.7", 0.6, 50},
        {"hysteresis metric", Box::Hysteresis, &Metric, 50, 0.21, "0.6", 0.21, 49},
        {"sample English", Box::SampleSize, &English, 16093, 100, "300", 250, 40234},
        {"sample English low", Box::SampleSize, &English, 16093, 100, "19", 20, 3219},
        {"sample metric", Box::SampleSize, &Metric, 16093, 160.93, "300", 300, 30000},
        {"sample metric above", Box::SampleSize, &Metric, 16093, 160.93, "500", 402.33, 40233},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(shown(c.box, c.raw, *c.units), c.shownValue);
        // Clamping works in shown units, so the limits depend on the unit system: an Economy entry
        // of "30" stops at 25 in English and at 10.63 in metric, and both write 2500.
        const double value = clamped(c.box, c.entered, *c.units);
        EXPECT_NEAR(value, c.afterCheck, 1e-6);
        EXPECT_EQ(stored(c.box, value, *c.units), c.written);
    }
}

// Metric sample sizes come back unchanged because the box shows two decimals of a value stored in
// hundredths: 16093 is 160.93. The way back must round, since a product such as 402.33 * 100 can
// fall just under the whole number in floating point.
TEST(FltDispRules, MetricSampleSizeRoundTrips) {
    for (const int raw : {2000, 16093, 25000, 40233}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(stored(Box::SampleSize, shown(Box::SampleSize, raw, Metric), Metric), raw);
    }
}

// In English units the largest entry is the last whole one whose scaled value fits in 65535: 18
// hours is 64800, and 19 would be 68400. Engine speed is the exception, stopping at 3000 although
// that scales to only 24000.
TEST(FltDispRules, CustomerParameterTypes) {
    struct Case {
        const char* what;
        int type;
        const tables::Units* units;
        double entry;   // entered (already within the largest entry)
        double scaled;  // the controller value
        double largest; // the type's largest entry
    };
    // The metric distance limit is 159 * 1.609375 = 255.890625. The RoadSpeed box needs 1.60934
    // instead: 161 / 1.60934 * 412 rounds to 41217, where 1.609375 would give 41216. The two
    // factors are not interchangeable.
    const Case cases[] = {
        {"distance English", 1, &English, 159, 65508, 159},
        {"distance metric", 1, &Metric, 255.890625, 65508, 255.890625},
        {"hours", 2, &English, 18, 64800, 18},
        {"minutes", 3, &English, 1092, 65520, 1092},
        {"seconds", 4, &English, 65535, 65535, 65535},
        {"fuel English", 5, &English, 173, 65487, 173},
        {"fuel metric", 5, &Metric, 655, 65500, 655},
        {"road speed", 6, &English, 159, 65508, 159},
        {"engine speed", 7, &English, 1500, 12000, 3000},
        {"engine revs", 8, &English, 150, 1.5, 6553500},
        {"user units", 9, &English, 1234, 1234, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(largestEntry(c.type, *c.units), c.largest, 1e-6);
        EXPECT_NEAR(scaledFromEntry(c.type, c.entry, *c.units), c.scaled, 1e-6);
    }
    EXPECT_EQ(entryFromScaled(7, 12000, English), 1500);
    // Ties go to the even neighbour, so 2.5 gives 2 where std::round would give 3.
    EXPECT_EQ(nearestEven(1.5), 2);
    EXPECT_EQ(nearestEven(2.5), 2);
}

// A controller value has meaning only under the type it was scaled for, so changing from one type
// to another resets both numbers: 12000 is 1500 RPM for type 7 but would read as 12000 seconds for
// type 4. A previous type of 0 means there is no earlier scaling to conflict with, so the value is
// kept and converted.
TEST(FltDispRules, ChoosingADataType) {
    struct Case {
        const char* what;
        int type;
        int previous;
        double scaled;
        RowValue result;
    };
    const Case cases[] = {
        {"first choice converts", 7, 0, 12000, {1500, 12000}},
        {"same type again converts", 7, 7, 12000, {1500, 12000}},
        {"another type starts at 0", 4, 7, 12000, {0, 0}},
        {"blank entry sets 0", 0, 0, 1234, {0, 0}},
        {"first choice of seconds keeps the value", 4, 0, 1234, {1234, 1234}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RowValue v = chooseDataType(c.type, c.previous, c.scaled, English);
        EXPECT_DOUBLE_EQ(v.entry, c.result.entry);
        EXPECT_DOUBLE_EQ(v.scaled, c.result.scaled);
    }
}

// Type 3 has no text in DisplayTypeTexts and must enable nothing: an unknown stored code is
// treated like 0, not like the highest known type.
TEST(FltDispRules, EnablesByDisplayType) {
    struct Case {
        int type;
        bool advance, oxd, trip, name, blackout, broadcast;
    };
    for (const Case c : {Case{0, false, false, false, false, false, false},
                         Case{1, true, false, false, false, true, true},
                         Case{2, true, true, true, true, true, true},
                         Case{3, false, false, false, false, false, false}}) {
        SCOPED_TRACE(c.type);
        const DisplayEnables e = displayEnables(c.type);
        EXPECT_EQ(e.advanceTrip, c.advance);
        EXPECT_EQ(e.oxdOptions, c.oxd);
        EXPECT_EQ(e.tripLists, c.trip);
        EXPECT_EQ(e.driverName, c.name);
        EXPECT_EQ(e.blackout, c.blackout);
        EXPECT_EQ(e.broadcast, c.broadcast);
    }
}

// The length limit counts the minus and the point but leaves out the selection about to be
// replaced: "1234" with two characters selected has room for a digit, while "123" in the signed
// box has none for a minus.
TEST(FltDispRules, KeysByBox) {
    struct Case {
        const char* what;
        BoxKeys rule;
        std::string text;
        int selStart;
        int selLength;
        char key;
        bool taken;
    };
    const BoxKeys digits4{Keys::Digits, 4};
    const BoxKeys signed3{Keys::SignedDigits, 3};
    // Decimal boxes let letters in, unlike the digit boxes. The check after entry deals with them:
    // clamped turns "x" in the Economy box into 0.
    const BoxKeys decimal5{Keys::Decimal, 5};
    const Case cases[] = {
        {"a digit", digits4, "12", 2, 0, '7', true},
        {"a letter", digits4, "12", 2, 0, 'a', false},
        {"a minus in a digit box", digits4, "", 0, 0, '-', false},
        {"a point in a digit box", digits4, "1", 1, 0, '.', false},
        {"a full box", digits4, "1234", 4, 0, '5', false},
        {"a full box with a selection", digits4, "1234", 1, 2, '5', true},
        {"backspace in a full box", digits4, "1234", 4, 0, '\b', true},
        {"a first minus", signed3, "", 0, 0, '-', true},
        {"a second minus", signed3, "-1", 2, 0, '-', false},
        {"a minus over a selected minus", signed3, "-12", 0, 3, '-', true},
        {"a minus with the minus before the selection", signed3, "-12", 1, 2, '-', false},
        {"a letter in the signed box", signed3, "-1", 2, 0, 'x', false},
        {"a full signed box", signed3, "-12", 3, 0, '3', false},
        {"a minus into a full signed box", signed3, "123", 0, 0, '-', false},
        {"a first point", decimal5, "12", 2, 0, '.', true},
        {"a second point", decimal5, "1.2", 3, 0, '.', false},
        {"a point over a selected point", decimal5, "1.25", 1, 3, '.', true},
        {"a point with the point before the selection", decimal5, "1.25", 2, 2, '.', false},
        {"a letter passes a decimal box", decimal5, "1", 1, 0, 'x', true},
        {"a full decimal box", decimal5, "12.34", 5, 0, '5', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyTaken(c.rule, c.text, c.selStart, c.selLength, c.key), c.taken) << c.what;
}

// Hints show whole numbers, so the metric limit 255.890625 reads 256. The revs text groups its
// thousands, while 65535 stays plain.
TEST(FltDispRules, DataTypeHintsPerUnitSystem) {
    struct Case {
        int type;
        const tables::Units* units;
        const char* hint;
    };
    const std::string range = "The valid range for this field is 0 to ";
    const Case cases[] = {
        {0, &English, " "},
        {1, &English, "159 miles."},
        {1, &Metric, "256 kilometers."},
        {2, &Metric, "18 hours."},
        {3, &English, "1092 minutes."},
        {4, &English, "65535 seconds."},
        {5, &English, "173 gallons."},
        {5, &Metric, "655 liters."},
        {6, &English, "159 mph."},
        {6, &Metric, "256 kph."},
        {7, &English, "3000 RPM."},
        {8, &Metric, "6,553,500 revs."},
        {9, &English, "65535."},
    };
    for (const Case& c : cases) {
        // Type 0 has no range to state, so its hint is a single blank, not an empty string.
        const std::string expected = c.type == 0 ? c.hint : range + c.hint;
        EXPECT_EQ(dataTypeHint(c.type, *c.units), expected) << c.type;
    }
}

} // namespace

// The owner storage text and the vehicle component fields without a screen: the text's
// length by step, its bytes and its shown text; each box's conversions in English and metric
// units, its exit rule, the road speed rule, the incentive increase limit and the engine
// brake rule.
#include "fleetid/ownerstorage.h"
#include "fleetid/vcpfields.h"

#include "tables/units.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace qwl3::fleetid;
using tables::UnitSystem;

// Both unit sets are built once, on first use, and live until the program ends, so callers may
// keep the returned reference or its address; the road speed cases hold such pointers.
const tables::Units& unitsOf(UnitSystem system) {
    static const tables::Units english = tables::unitsFor(UnitSystem::English);
    static const tables::Units metric = tables::unitsFor(UnitSystem::Metric);
    return system == UnitSystem::Metric ? metric : english;
}

// Two bytes, low byte first: 411 is 0x019B and becomes 9B 01. The braces build the string from the
// two characters themselves, so a zero byte counts like any other. Counts must lie in 0 to 65535,
// as higher bits are lost.
std::string word(int counts) {
    return {static_cast<char>(counts & 0xFF), static_cast<char>(counts >> 8)};
}

// The field's own width decides the size: a one-byte field such as that of Text2 gets a single
// byte, so its counts must not pass 255; other fields get the two bytes of word().
std::string bytesOf(const VcpBox& box, int counts) {
    return tables::width(*box.parameter) == 1 ? std::string(1, static_cast<char>(counts))
                                              : word(counts);
}

// At steps 16 and 68 the length is a fixed 511, even where a table length of 700 is given. From
// step 69 on it comes from the table length, and without one there is no answer.
TEST(OwnerStorage, LengthByStep) {
    struct Case {
        int step;
        std::optional<int> tableLength;
        std::optional<int> length;
    };
    // From step 69 the length is the table length less two: 700 gives 698 and 2 gives 0. The
    // result is not held at zero, so a table of one byte gives -1.
    const Case cases[] = {
        {16, std::nullopt, 511},          {68, 700, 511}, {69, 700, 698},
        {69, std::nullopt, std::nullopt}, {69, 2, 0},     {70, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(ownerStorageLength(c.step, c.tableLength), c.length);
    }
}

TEST(OwnerStorage, BytesWritten) {
    struct Case {
        const char* name;
        QString text;
        int length;
        std::string bytes;
    };
    using namespace std::string_literals;
    // The first row fills its length exactly: 2 blanks, 7 characters, 2 for the line end, 9 for
    // the second line and 4 zeros make 24. Only blanks at the very end are trimmed, so a line end
    // protects the blanks before it. Text that fills the length gets no closing zero. The s suffix
    // keeps the zeros in the expected strings, which a plain literal would lose.
    const Case cases[] = {
        {"trailing blanks trimmed, leading and inner blanks and line ends kept",
         "  Fleet 7\nline  two   ", 24, "  Fleet 7\r\nline  two\0\0\0\0"s},
        {"blanks before a final line end stay", "a  \n  ", 6, "a  \r\n\0"s},
        {"cut at L", "abcdef", 4, "abcd"},
        {"Windows-1252 bytes", QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"), 4, "\xE9\x80\0\0"s},
        {"empty: all zero", "", 3, "\0\0\0"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ownerStorageBytes(c.text, c.length), c.bytes);
    }
}

TEST(OwnerStorage, TextShownAndRoundTrip) {
    using namespace std::string_literals;
    // Reading stops at the first zero, so the X behind the zeros is not shown, and the stored CR
    // LF comes back as a single line feed.
    EXPECT_EQ(ownerStorageText("AB\r\nC\0\0X"s), "AB\nC");
    EXPECT_EQ(ownerStorageText("\xE9\x80"), QString::fromUtf8("\xC3\xA9\xE2\x82\xAC"));
    // Only text that the storage can hold unchanged comes back equal: these have no trailing
    // blanks, which would be trimmed, and only characters that Windows-1252 has.
    for (const QString& text : {QString("  owner\nline 2\n\nend"),
                                QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE2\x80\x94 ok")}) {
        EXPECT_EQ(ownerStorageText(ownerStorageBytes(text, 511)), text);
    }
}

TEST(OwnerStorage, EditsStopAtLengthAndPrintableText) {
    struct Case {
        QString text;
        int length;
        QString kept;
    };
    // The length counts stored bytes, not characters of the text: "a" and its line end use up 3,
    // which leaves no room for "b". The last row fits in 3 because each of its characters is one
    // byte in Windows-1252, though they take 6 in UTF-8. Characters that can't be stored are
    // dropped and the rest is kept.
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"a\nb", 3, "a\n"}, // a line end takes two bytes
        {QString("a") + QChar(1) + "b", 5, "ab"},
        {QString::fromUtf8("\xE6\x97\xA5x"), 5, "x"}, // no Windows-1252 byte
        {QString::fromUtf8("\xC3\xA9\xE2\x82\xACx"), 3, QString::fromUtf8("\xC3\xA9\xE2\x82\xACx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ownerStorageLimited(c.text, c.length), c.kept);
    }
}

// An edit is judged against the text before it, so when there is too little room the inserted part
// is shortened and the text behind it survives.
TEST(OwnerStorage, EditsKeepTheRestOfTheText) {
    struct Case {
        const char* name;
        QString before, after;
        int length;
        QString kept;
    };
    // In the paste row "a" and "c" hold 2 of the 5 bytes, so 3 of the 5 pasted characters go in.
    // With "abc" full at 3 the new X is left out and the "c" is not pushed off the end. Typing
    // over a selection works at full length, since the replaced "b" frees its byte.
    const Case cases[] = {
        {"a key when full", "abc", "abXc", 3, "abc"},
        {"a key that fits", "abc", "abXc", 4, "abXc"},
        {"a paste in the middle cut to what fits", "ac", "a12345c", 5, "a123c"},
        {"a deletion", "abc", "ac", 3, "ac"},
        {"a typed-over selection", "abc", "aXc", 3, "aXc"},
        {"control characters of a paste left out", "", QString("x") + QChar(7) + "y", 5, "xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ownerStorageEdit(c.before, c.after, c.length), c.kept);
    }
}

TEST(VcpFields, ShownAndStoredPerField) {
    struct Case {
        const char* box;
        UnitSystem units;
        int counts;         // stored
        const char* shown;  // as the box shows it
        const char* edited; // a value entered
        int written;        // its counts
    };
    // Road speeds are stored at 412 counts per MPH: 25750 / 412 = 62.5, and 65 * 412 = 26780.
    // Rounding on display means a shown value need not store back to the same counts: Text12 shows
    // 500 as 311 in metric, and 311 * 1.609 gives 501. Text6 shows a half without its leading
    // zero, while Text2 and txtDIAdjust keep theirs.
    const Case cases[] = {
        {"Text11", UnitSystem::English, 411, "4.11", "4.56", 456},
        {"Text12", UnitSystem::English, 512, "512", "500", 500},
        {"Text12", UnitSystem::Metric, 500, "311", "311", 501},
        {"Text5", UnitSystem::Metric, 16, "16", "20", 20},
        {"Text6", UnitSystem::English, 25750, "62.5", "65", 26780},
        {"Text6", UnitSystem::Metric, 25600, "100.0", "100", 25601},
        {"Text6", UnitSystem::English, 206, ".5", "0.5", 206},
        {"Text8", UnitSystem::English, 50, "50", "60", 60},
        {"Text9", UnitSystem::English, 24720, "60", "55", 22660},
        {"Text9", UnitSystem::Metric, 24720, "97", "97", 24833},
        {"Text2", UnitSystem::English, 74, "0.74", "2.55", 255},
        {"Text2", UnitSystem::English, 74, "0.74", "3", 255}, // kept within the byte
        {"Text10", UnitSystem::English, 700, "12.6", "12.6", 700},
        {"Text4", UnitSystem::Metric, 800, "14.4", "14.5", 806},
        {"txtCustTorqLimit", UnitSystem::English, 1850, "1850", "2000", 2000},
        {"txtCustTorqLimit", UnitSystem::Metric, 2000, "2712", "2712", 2000},
        {"txtCustGearRatio", UnitSystem::English, 150, "1.5", "1.25", 125},
        {"txtTorqRampUpTime", UnitSystem::English, 24, "2", "2.5", 30},
        {"txtEBEngage", UnitSystem::English, 824, "2", "2.5", 1030},
        {"txtEBEngage", UnitSystem::Metric, 824, "3.2", "3.2", 819},
        {"txtDIIncrease", UnitSystem::Metric, 2060, "8", "8", 2048},
        {"txtDIAdjust", UnitSystem::English, 103, "0.3", "0.25", 103},
    };
    // Each row checks two separate conversions, stored counts to text and entered text to counts;
    // the second does not start from the result of the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.shown);
        const VcpBox* box = vcpBox(c.box);
        // An unknown box name ends the whole test here, before the pointer is used.
        ASSERT_NE(box, nullptr);
        const tables::Units& units = unitsOf(c.units);
        EXPECT_EQ(shownText(*box, bytesOf(*box, c.counts), units), c.shown);
        EXPECT_EQ(storedCounts(*box, boxValue(c.edited), units), c.written);
    }
}

TEST(VcpFields, ExitRules) {
    struct Case {
        const char* box;
        UnitSystem units;
        const char* text;
        const char* after;
    };
    constexpr UnitSystem E = UnitSystem::English;
    constexpr UnitSystem M = UnitSystem::Metric;
    // Empty text or a lone point gives the box's default, which need not be its lower limit: Text4
    // falls back to 12.0. A value beyond a limit becomes that limit, and one within is left as
    // typed. Limits follow the units: 300 to 600 in Text12 become 186 to 373 in metric (600 /
    // 1.609 = 372.8). Its default stays 300 in both, whereas that of Text6 turns from 40 into 64.
    const Case cases[] = {
        {"Text10", E, "", "10.0"},
        {"Text10", E, ".", "10.0"},
        {"Text10", E, "13", "12.0"},
        {"Text10", E, "9", "10.0"},
        {"Text10", E, "11.5", "11.5"},
        {"Text3", E, "9.9", "10.0"},
        {"Text4", E, "", "12.0"},
        {"Text4", E, "18", "17.0"},
        {"Text11", E, ".", "2.00"},
        {"Text11", E, "19", "18.00"},
        {"Text11", E, "1", "2.00"},
        {"Text11", E, "..5", "2.00"},
        {"Text2", E, "", "0"},
        {"Text2", E, "3", "2.55"},
        {"Text12", E, "", "300"},
        {"Text12", E, "700", "600"},
        {"Text12", M, "400", "373"},
        {"Text12", M, "100", "186"},
        {"Text12", M, "", "300"},
        {"Text5", E, "", "4"},
        {"Text5", E, "101", "100"},
        {"Text5", E, "3", "4"},
        {"Text5", E, "999", "100"},
        {"Text6", E, "", "40"},
        {"Text6", M, "", "64"},
        {"Text6", M, "170", "161"},
        {"Text6", E, "101", "100"},
        {"Text6", E, ".", "40"},
        {"Text7", E, "", "10"},
        {"Text7", E, "101", "100"},
        {"Text8", E, "5", "20"},
        {"Text8", E, "", "20"},
        {"Text9", E, "", "40"},
        {"txtCustTorqLimit", E, ".", "2000"},
        {"txtCustTorqLimit", E, "3000", "2200"},
        {"txtCustTorqLimit", M, "100", "678"},
        {"txtCustTorqLimit", M, "99999", "2983"},
        {"txtCustGearRatio", E, "", "1.00"},
        {"txtCustGearRatio", E, "70", "65.00"},
        {"txtCustGearRatio", E, "0.5", "1.00"},
        {"txtTorqRampUpTime", E, "", "1"},
        {"txtTorqRampUpTime", E, "11", "10"},
        {"txtTorqRampUpTime", E, "0", "1"},
        {"txtEBEngage", E, "", "1.0"},
        {"txtEBEngage", E, "11", "10.0"},
        {"txtEBEngage", M, "20", "16.1"},
        {"txtEBEngage", M, "", "1.6"},
        {"txtEBDisengage", E, "", "0.5"},
        {"txtEBDisengage", E, "9.5", "9.0"},
        {"txtEBDisengage", E, "0.1", "0.5"},
        {"txtDIDecrease", E, "", "0"},
        {"txtDIDecrease", E, "21", "20"},
        {"txtDIDecrease", M, "40", "32"},
        {"txtDIAdjust", E, ".", "0"},
        {"txtDIAdjust", E, "25", "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " '" + c.text + "'");
        const VcpBox* box = vcpBox(c.box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(exitText(*box, c.text, unitsOf(c.units)), c.after);
    }
}

TEST(VcpFields, EveryBoxStoresWithinItsField) {
    // The largest value a box lets through its exit rule fits the field's bytes.
    for (const UnitSystem system : {UnitSystem::English, UnitSystem::Metric}) {
        const tables::Units& units = unitsOf(system);
        for (const VcpBox& box : vcpBoxes()) {
            SCOPED_TRACE(box.name);
            // The entry is far above the upper limits, so the exit rule answers with the highest
            // value it accepts in these units.
            const double top = boxValue(exitText(box, "99999", units));
            // One byte gives 255 and two give 65535. The shift is done in 64 bits so that a
            // four-byte field would not overflow it. Text2 sits right at the edge, as 2.55 at 100
            // counts each makes 255.
            const std::int64_t most = (std::int64_t{1} << (8 * tables::width(*box.parameter))) - 1;
            EXPECT_LE(top * countsPerShown(box, units), static_cast<double>(most));
        }
    }
}

TEST(VcpFields, RoadSpeedRule) {
    const tables::Units& english = unitsOf(UnitSystem::English);
    const tables::Units& metric = unitsOf(UnitSystem::Metric);
    // A value above the road speed is lowered to it; one at or below it is left as typed and never
    // raised.
    EXPECT_EQ(lowerGearAfterRoadSpeed("60", 50), "50");
    EXPECT_EQ(lowerGearAfterRoadSpeed("45", 50), "45");
    EXPECT_EQ(lowerGearAfterRoadSpeed("55", 62.5), "55");
    struct Case {
        const tables::Units* units;
        const char* text;
        double roadSpeed;
        const char* after;
    };
    // The upper limit is the smaller of 85 MPH (137 KPH) and the road speed: 90 becomes 85 at a
    // road speed of 100, but 70 at 70. The lower limit, also used for empty text, is 40 MPH, or 64
    // KPH.
    const Case cases[] = {
        {&english, "90", 100, "85"},  {&english, "90", 70, "70"},   {&english, "30", 100, "40"},
        {&english, "", 100, "40"},    {&english, "80", 85, "80"},   {&english, "86", 85, "85"},
        {&metric, "150", 161, "137"}, {&metric, "120", 110, "110"}, {&metric, "50", 110, "64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.roadSpeed));
        EXPECT_EQ(lowerGearExit(c.text, c.roadSpeed, *c.units), c.after);
    }
    EXPECT_EQ(lowerGearMaximum(100, english), 85);
    EXPECT_EQ(lowerGearMaximum(70, english), 70);
    EXPECT_EQ(lowerGearMaximum(161, metric), 137);
}

TEST(VcpFields, IncentiveIncreaseLimit) {
    struct Case {
        UnitSystem units;
        int vehicleLimit, cruiseMax; // counts
        double limit;
    };
    // The limit is the vehicle limit less the cruise maximum, at most 20 MPH: 72 - 65 = 7, while
    // 100 - 60 = 40 is cut to 20. In metric these are 11 and 32 (7 * 1.609 = 11.3). A cruise
    // maximum above the vehicle limit leaves a negative result, which is not raised to zero here.
    const Case cases[] = {
        {UnitSystem::English, 72 * 412, 65 * 412, 7},
        {UnitSystem::English, 72 * 412, 75 * 412, -3},
        {UnitSystem::English, 100 * 412, 60 * 412, 20},
        {UnitSystem::Metric, 72 * 412, 65 * 412, 11},
        {UnitSystem::Metric, 100 * 412, 60 * 412, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(incentiveLimit(static_cast<std::uint16_t>(c.vehicleLimit),
                                 static_cast<std::uint16_t>(c.cruiseMax), unitsOf(c.units)),
                  c.limit);
    }
    struct Exit {
        const char* text;
        double limit;
        const char* after;
    };
    // A negative limit leaves no increase, so the box goes to "0.0", as it does for empty text or
    // a lone point. A typed "0" at a limit of 0 is within it and keeps its form.
    const Exit exits[] = {{"12", 7, "7"}, {"5", 7, "5"},   {"3", -3, "0.0"},
                          {"", 7, "0.0"}, {".", 7, "0.0"}, {"0", 0, "0"}};
    for (const Exit& e : exits) {
        SCOPED_TRACE(e.text);
        EXPECT_EQ(incentiveIncreaseExit(e.text, e.limit), e.after);
    }
}

TEST(VcpFields, EngineBrakeRuleAndHelpUnit) {
    // The first delay must be greater than the second; equal delays are refused too.
    EXPECT_TRUE(engineBrakeDelaysValid("2", "1"));
    EXPECT_FALSE(engineBrakeDelaysValid("1", "1"));
    EXPECT_FALSE(engineBrakeDelaysValid("1", "2.5"));
    EXPECT_EQ(helpSpeedUnit(unitsOf(UnitSystem::English)), "MPH");
    EXPECT_EQ(helpSpeedUnit(unitsOf(UnitSystem::Metric)), "KPH");
}

} // namespace

// The engine customer data screen's rules without widgets: the number boxes' validators in
// each unit system, the coolant difference rule and its notice, the high idle bounds of the
// software id, the EDC7 reason mask and the fuel calibration.
#include "engine/cdeecurules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qwl3::engine;

// One row holds the text typed into the box and the text the box must hold after validation in
// that unit system.
struct ValidatorCase {
    Box box;
    bool celsius;
    const char* text;
    const char* expected;
};

// Blank text and values under the range give the minimum, values over it the maximum: coolant
// engagement in Fahrenheit runs from 203 to 210, so "" gives 203 and "220" gives 210. A value
// inside the range comes back as typed, so "12.35" and " 1000" with its leading blank must not be
// reformatted.
TEST(EngineValidators, ClampPerUnitSystem) {
    // The high idle range comes from the context, so the rows for that box need bounds here.
    const EditorContext bounded{.celsius = false, .highIdle = HighIdleBounds{600, 2300}};
    const ValidatorCase cases[] = {
        {Box::HighIdle, false, "2400", "2300"}, {Box::HighIdle, false, "500", "600"},
        {Box::HighIdle, false, "", "600"},      {Box::HighIdle, false, "1800", "1800"},
        {Box::CoolantOn, false, "", "203"},     {Box::CoolantOn, false, "220", "210"},
        {Box::CoolantOn, false, "205", "205"},  {Box::CoolantOn, true, "", "95"},
        {Box::CoolantOn, true, "100", "99"},    {Box::CoolantOn, true, "90", "95"},
        {Box::CoolantOff, false, "150", "193"}, {Box::CoolantOff, false, "205", "200"},
        {Box::CoolantOff, true, "88", "89"},    {Box::CoolantOff, true, "94", "93"},
        {Box::AirOn, false, "100", "130"},      {Box::AirOn, false, "180", "175"},
        {Box::AirOn, true, "53", "54"},         {Box::AirOn, true, "80", "79"},
        {Box::AcTime, false, "450", "300"},     {Box::AcTime, false, "", "0"},
        {Box::AcTime, false, "12.35", "12.35"}, {Box::FanTime, false, "1501", "1500"},
        {Box::PtoRate, false, "", "1000"},      {Box::PtoRate, false, "999", "1000"},
        {Box::PtoRate, false, "2500", "2000"},  {Box::PtoRate, false, " 1000", " 1000"},
    };
    for (const ValidatorCase& c : cases) {
        SCOPED_TRACE(std::string(ruleOf(c.box).name) + " '" + c.text + "'");
        EditorContext context = bounded;
        context.celsius = c.celsius;
        EXPECT_EQ(validated(c.box, c.text, context), c.expected);
    }
}

// Without bounds there is nothing to clamp to: even blank text stays blank, where bounds of 600 to
// 2300 would turn it into 600.
TEST(EngineValidators, HighIdleWithoutBoundsKeepsItsText) {
    const EditorContext noBounds{.celsius = false, .highIdle = std::nullopt};
    EXPECT_EQ(validated(Box::HighIdle, "2100", noBounds), "2100");
    EXPECT_EQ(validated(Box::HighIdle, "", noBounds), "");
}

// Bounds need both fields present, neither of them 0, and a minimum that is not above the maximum;
// 2400 with 2300 gives no bounds.
TEST(EngineValidators, HighIdleBoundsOfTheSoftwareId) {
    EXPECT_TRUE(highIdleBounds(600, 2300));
    EXPECT_EQ(highIdleBounds(600, 2300)->maximum, 2300);
    EXPECT_FALSE(highIdleBounds(600, std::nullopt)); // fewer than five fields
    EXPECT_FALSE(highIdleBounds(std::nullopt, std::nullopt));
    EXPECT_FALSE(highIdleBounds(0, 2300));
    EXPECT_FALSE(highIdleBounds(600, 0));
    EXPECT_FALSE(highIdleBounds(2400, 2300));
}

// The correction is the engagement value less the required difference, as text, or no value when
// the gap is already wide enough. In Fahrenheit 205 - 200 = 5 is under 10, so the result is 205 -
// 10 = 195.
TEST(EngineCoolantDifference, CorrectsTheDisengagementThreshold) {
    EXPECT_EQ(coolantOffCorrection("205", "200", false), "195");
    EXPECT_FALSE(coolantOffCorrection("207", "195", false));
    EXPECT_FALSE(coolantOffCorrection("205", "195", false)); // exactly the difference
    EXPECT_EQ(coolantOffCorrection("95", "93", true), "89");
    // 99 - 93 = 6 is exactly the Celsius difference and still passes.
    EXPECT_FALSE(coolantOffCorrection("99", "93", true));
    EXPECT_EQ(coolantDifference(false), 10);
    EXPECT_EQ(coolantDifference(true), 6);
}

TEST(EngineCoolantDifference, NoticeText) {
    // The flag picks 10 or 6, and the unit text is inserted as passed in. The literal is split
    // before F because a hex escape takes in every hex digit that follows it, so F would otherwise
    // become part of the number.
    EXPECT_EQ(coolantNotice(false, "195",
                            "\xC2\xBA"
                            "F"),
              "The difference between the Coolant Temperature Engagement Threshold\r\n"
              "and the Coolant Temperature Disengagement Threshold must be at least 10 "
              "\xC2\xBA"
              "F.\r\n\r\nThs Coolant Temperature Disengagement Threshold has been set "
              "to 195 \xC2\xBA"
              "F.");
    EXPECT_NE(coolantNotice(true, "89", "C").find("at least 6 C."), std::string::npos);
}

TEST(EngineHints, RangesInTheUnitShown) {
    const EditorContext celsius{.celsius = true, .highIdle = HighIdleBounds{600, 2300}};
    // The high idle bounds do not change with the Celsius flag; the two blanks before each number
    // belong to the expected text.
    EXPECT_EQ(boxHint(ruleOf(Box::HighIdle), celsius, "C"),
              "The valid range for this parameter is  600 to  2300.");
    EXPECT_EQ(boxHint(ruleOf(Box::CoolantOn), celsius, "C"),
              "The valid range for the Coolant Temperature Fan Engagement Threshold is 95 to 99 C");
    EXPECT_EQ(boxHint(ruleOf(Box::AirOn), celsius, "C"),
              "The valid range for the Air Temperature Fan Engagement Threshold is 54 to 79 C");
}

TEST(EngineReasonMask, HighIdleAndOtherChanges) {
    // The mask compares the loaded values with the current ones: a changed high idle gives 16, a
    // change elsewhere gives 8, and both together give 16 + 8 = 24.
    Edc7Values loaded;
    loaded.highIdle = 2100;
    loaded.numbers = {205, 195, 150, 300, 1000};
    loaded.smartFan = 1;
    loaded.checks = {true, false, true, true, false, true, true};

    EXPECT_EQ(reasonMask(loaded, loaded), 0);
    Edc7Values highIdle = loaded;
    highIdle.highIdle = 2000;
    EXPECT_EQ(reasonMask(loaded, highIdle), 16);
    Edc7Values both = highIdle;
    both.checks[0] = false;
    EXPECT_EQ(reasonMask(loaded, both), 24);
    for (std::size_t i = 0; i < loaded.checks.size(); ++i) {
        // A fresh copy in each pass leaves a single difference, so a check that the comparison
        // misses fails under its own index.
        Edc7Values check = loaded;
        check.checks[i] = !check.checks[i];
        EXPECT_EQ(reasonMask(loaded, check), 8) << i;
    }
    for (std::size_t i = 0; i < loaded.numbers.size(); ++i) {
        Edc7Values number = loaded;
        number.numbers[i] += 1;
        EXPECT_EQ(reasonMask(loaded, number), 8) << i;
    }
    Edc7Values fan = loaded;
    fan.smartFan = 2;
    EXPECT_EQ(reasonMask(loaded, fan), 8);
}

struct FuelCase {
    const char* actual;
    double calculated;
    unsigned stored;
    FuelCalibration::Outcome outcome;
    // Compared only for Calibrated rows; the 0 in the other rows is a filler.
    unsigned word;
};

// The new word is stored * actual / calculated. The ratio must lie within 0.8 to 1.2 and the word
// within 1024 to 3072, ends included: 39.995 / 50 = 0.7999 gives OutOfRange, while 55 / 50 * 3000
// = 3300 passes the ratio and gives Limits.
TEST(EngineFuelCalibration, RatioAndLimits) {
    using O = FuelCalibration::Outcome;
    const FuelCase cases[] = {
        {"55", 50, 2048, O::Calibrated, 2253}, // 2252.8 rounded half up
        {"40", 50, 2048, O::Calibrated, 1638}, // 80 % accepted
        {"60", 50, 2048, O::Calibrated, 2458}, // 120 % accepted
        {"39.995", 50, 2048, O::OutOfRange, 0}, {"60.005", 50, 2048, O::OutOfRange, 0},
        {"", 50, 2048, O::OutOfRange, 0},       {"55", 50, 3000, O::Limits, 0}, // 3300 above 3072
        {"50", 50, 1000, O::Limits, 0},                                         // 1000 below 1024
        {"47.5", 50, 0, O::Limits, 0}, // a stored 0 is never replaced by the ratio
        {"50", 50, 3072, O::Calibrated, 3072},  {"50", 50, 1024, O::Calibrated, 1024},
    };
    for (const FuelCase& c : cases) {
        SCOPED_TRACE(std::string(c.actual) + " / " + std::to_string(c.stored));
        const FuelCalibration r = calibrateFuel(c.actual, c.calculated, c.stored);
        EXPECT_EQ(r.outcome, c.outcome);
        if (c.outcome == O::Calibrated) {
            EXPECT_EQ(r.word, c.word);
        }
    }
}

TEST(EngineFuelCalibration, CalculatedTripFuel) {
    // 0.01 litre counts in gallons, litres and imperial gallons.
    EXPECT_DOUBLE_EQ(calculatedFuel(2000000, 1000000, 0.002642), 2642);
    // The later count is the first argument and the earlier one the second: (1000123 - 1000000) *
    // 0.01 = 1.23.
    EXPECT_DOUBLE_EQ(calculatedFuel(1000123, 1000000, 0.01), 1.23);
    EXPECT_DOUBLE_EQ(calculatedFuel(1000, 1000, 0.01), 0);
}

} // namespace

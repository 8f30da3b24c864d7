// Catalogue parameters in the three unit systems: the text a box shows, the bytes an entry
// gives, the unit names and the text a report prints; temperatures exactly as the kernel's
// own conversions give them.
#include "tables/customerdata.h"
#include "tables/featurecontroldata.h"
#include "tables/featurespeeddata.h"
#include "tables/identificationdata.h"
#include "tables/units.h"

#include "session/dalformdlldeclarations.h"
#include "session/module1.h"
#include "session/sessionstate.h"

#include "comma_locale.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>

namespace {

using namespace tables;
namespace CD = CustomerData;

constexpr UnitSystem English = UnitSystem::English;
constexpr UnitSystem Metric = UnitSystem::Metric;
constexpr UnitSystem Imperial = UnitSystem::Imperial;

std::string word(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string byte(int value) {
    return std::string(1, static_cast<char>(value));
}

TEST(Units, UnitSystemOfTheKernelsFlags) {
    EXPECT_EQ(unitSystemOf(false, false), English);
    EXPECT_EQ(unitSystemOf(true, false), Metric);
    EXPECT_EQ(unitSystemOf(false, true), Imperial);
    EXPECT_EQ(unitSystemOf(true, true), Metric) << "Metric wins";
}

TEST(Units, ReportTextPerUnitSystem) {
    struct Case {
        const Parameter& p;
        std::string bytes;
        UnitSystem system;
        std::string text;
    };
    const Case cases[] = {
        {CD::FanOverrideTime, word(1000), English, "40 secs"},
        {CD::FanOverrideTime, word(1001), Metric, "40.04 secs"},
        {CD::IdleShutdownTimer, word(90), Imperial, "1.5 mins"},
        {CD::IdleLoadThreshold, word(50), English, "50 %"},
        {CD::OverspeedThreshold, word(15004), Metric, "1875.5 rpm"},
        // Temperatures: the stored 60 is 20 degrees Celsius.
        {CD::IdleWarmupTemp, word(60), English,
         "68 \xC2\xBA"
         "F"},
        {CD::IdleWarmupTemp, word(60), Metric,
         "20 \xC2\xBA"
         "C"},
        {CD::IdleWarmupTemp, word(60), Imperial,
         "20 \xC2\xBA"
         "C"},
        {CD::IdleAmbientMin, word(-16), English,
         "-4 \xC2\xBA"
         "F"},
        {CD::IdleAmbientMin, word(-16), Metric,
         "-20 \xC2\xBA"
         "C"},
        // Speeds: 412 counts per mph; whole numbers or one decimal as the parameter says.
        {CD::ServiceBrakeThreshold, word(2884), English, "7 mph/sec"},
        {CD::ServiceBrakeThreshold, word(2884), Metric, "11 kph/sec"},
        {CD::ServiceBrakeThreshold, word(2884), Imperial, "7 mph/sec"},
        {CD::AirSuspSpeedLimit, word(4100), English, "10 mph"},
        {CD::AirSuspSpeedLimit, word(4120), Metric, "16.1 kph"},
        {FeatureSpeedData::Pto1DropoutSpeed, word(8240), English, "20 mph"},
        // Codes with the economy unit; a code without a text as its number.
        {CD::FuelEconomyType, byte(0), English, "Total mpg"},
        {CD::FuelEconomyType, byte(1), Metric, "Driving kpl"},
        {CD::FuelEconomyType, byte(1), Imperial, "Driving imp. mpg"},
        {CD::FuelEconomyType, byte(7), English, "7"},
        {FeatureControlData::Pto4Input, byte(0x41), English, "Auxiliary (Wire VJ1-14)"},
        {FeatureControlData::Pto3Input, byte(0x03), English, "3"},
        // Switches and bits: their code texts, else On and Off (inversion applied).
        {CD::SleepModeAlert, byte(0), English, "On"},
        {CD::SleepModeAlert, byte(1), English, "Off"},
        {CD::AirSuspPolarity, byte(1), English, "12 volts = OFF"},
        {CD::FanWithPto3, byte(0x04), English, "On"},
        {FeatureControlData::SetResumeSwitchState, byte(0x01), English, "Set/Accel Resume/Decel"},
        // Text as stored (Windows-1252), without its trailing zero bytes.
        {IdentificationData::VehicleSerial, std::string("SN42\xE9\0", 6), English, "SN42\xC3\xA9"},
        // A read that failed or ended early.
        {CD::FanOverrideTime, byte(0x10), English, "N/A"},
        {CD::FanOverrideParked, "", English, "N/A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.p.name) + " " + c.text);
        EXPECT_EQ(reportText(c.p, c.bytes, unitsFor(c.system)), c.text);
    }
}

TEST(Units, EntriesInTheUnitShown) {
    struct Case {
        const Parameter& p;
        UnitSystem system;
        double entered;
        int written; // the word written
    };
    const Case cases[] = {
        {CD::AirSuspSpeedLimit, English, 10.0, 4120},  {CD::AirSuspSpeedLimit, Metric, 10.0, 2560},
        {CD::ServiceBrakeThreshold, English, 5, 2060}, {CD::ServiceBrakeThreshold, Metric, 8, 2048},
        {CD::IdleAmbientMin, Metric, -20, -16},        {CD::IdleAmbientMin, English, -5, -20},
        {CD::IdleWarmupTemp, Metric, 20, 60},          {CD::IdleWarmupTemp, English, 68, 60},
        {CD::FanOverrideTime, Metric, 1800, 45000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.p.name) + " " + std::to_string(c.entered));
        EXPECT_EQ(encodeDisplay(c.p, c.entered, word(0x7777), unitsFor(c.system)), word(c.written));
    }
}

TEST(Units, BoxTextsAndUnitNames) {
    const Units english = unitsFor(English);
    const Units metric = unitsFor(Metric);
    EXPECT_EQ(displayText(CD::AirSuspSpeedLimit, word(4100), english), "10");
    EXPECT_EQ(displayText(CD::AirSuspSpeedLimit, word(4160), english), "10.1");
    EXPECT_EQ(displayText(CD::FanOverrideTime, word(1001), metric), "40.04");
    EXPECT_DOUBLE_EQ(displayValue(CD::ServiceBrakeThreshold, word(2884), metric), 11);
    EXPECT_EQ(unitText(CD::FanOverrideTime, english), "secs");
    EXPECT_EQ(unitText(CD::IdleShutdownTimer, english), "mins");
    EXPECT_EQ(unitText(CD::ServiceBrakeThreshold, metric), "kph/sec");
    EXPECT_EQ(unitText(CD::AirSuspSpeedLimit, metric), "kph");
    EXPECT_EQ(unitText(CD::IdleWarmupTemp, metric), "\xC2\xBA"
                                                    "C");
    EXPECT_EQ(unitText(CD::FanOverrideParked, metric), "");
}

// A box's number text and its reading back use the point under the C form and under a
// decimal comma alike.
class NumberForm : public testsupport::CommaLocaleCase {};

TEST_P(NumberForm, BoxTextsAndTheirReadingUseThePoint) {
    EXPECT_EQ(numberText(40), "40");
    EXPECT_EQ(numberText(40.04), "40.04");
    EXPECT_EQ(numberText(1.23456), "1.2346");
    EXPECT_EQ(numberText(-2.5), "-2.5");
    EXPECT_EQ(numberText(-0.00001), "0");
    EXPECT_EQ(numberText(65535), "65535");

    EXPECT_EQ(session::SignificantDigitsText(2.5, 7), "2.5");
    EXPECT_EQ(session::SignificantDigitsText(1234567.8, 7), "1234568");
    EXPECT_EQ(session::SignificantDigitsText(0.1 + 0.2, 15), "0.3");
    EXPECT_EQ(session::SignificantDigitsText(1e20, 7), "1e+20");
    EXPECT_EQ(session::SignificantDigitsText(-0.000123, 7), "-0.000123");

    struct Read {
        const char* text;
        double value;
        std::size_t used;
    };
    const Read reads[] = {
        {"1.5", 1.5, 3},
        {"  +2.25 mph", 2.25, 7},
        {"-.5", -0.5, 3},
        {"12,5", 12, 2},
        {"", 0, 0},
        {"-", 0, 0},
        {".", 0, 0},
        {"+-3", 0, 0},
        {"1e999", HUGE_VAL, 5},
        {"1e-999", 0, 6},
        {"7.", 7, 2},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.text);
        std::size_t used = 99;
        EXPECT_EQ(session::PointNumber(r.text, &used), r.value);
        EXPECT_EQ(used, r.used);
    }
}

INSTANTIATE_TEST_SUITE_P(CAndComma, NumberForm, ::testing::Bool());

TEST(Units, TemperaturesAsTheKernelConvertsThem) {
    // Every stored warm-up and ambient value, in each unit system: shown as the kernel's
    // FromFahrenheit shows it, and an entry stored through its ToFahrenheit.
    struct System {
        UnitSystem system;
        bool metric;
        bool imperial;
    };
    for (const System s : {System{English, false, false}, System{Metric, true, false},
                           System{Imperial, false, true}}) {
        session::sessionState().settings.MetricUnits = s.metric;
        session::sessionState().settings.ImperialUnits = s.imperial;
        const Units units = unitsFor(s.system);
        for (int raw = -600; raw <= 600; ++raw) {
            SCOPED_TRACE(raw);
            const double ambient = session::FromFahrenheit(static_cast<float>(raw / 4.0));
            EXPECT_EQ(displayValue(CD::IdleAmbientMin, word(raw), units), ambient);
            if (raw >= 0) {
                const double warmup =
                    session::FromFahrenheit(static_cast<float>(raw / 0.5556 - 40));
                EXPECT_EQ(displayValue(CD::IdleWarmupTemp, word(raw), units), warmup);
            }
        }
        for (int entered = -40; entered <= 260; ++entered) {
            SCOPED_TRACE(entered);
            EXPECT_EQ(fromDisplay(CD::IdleWarmupTemp, entered, units),
                      session::ToFahrenheit(static_cast<float>(entered)));
        }
    }
    session::sessionState().settings.MetricUnits = false;
    session::sessionState().settings.ImperialUnits = false;
}

} // namespace

#include "recording_dialogs.h"

#include "session/module1.h"
#include "session/sessionstate.h"

#include <gtest/gtest.h>

#include <string>

using namespace session;
using sessiontest::freshSession;

TEST(EngineSoftwareTypeTest, MapsEachPartNumber) {
    struct Case {
        std::string part;
        int type;
    } cases[] = {
        {"7QZ38P2", 4},  {"7QZ317", 5},    {"7QZ326", 7},     {"7QZ326A", 7},    {"7QZ327", 8},
        {"7QZ363", 9},   {"7QZ375", 10},   {"7QZ375A", 10},   {"7QZ334", 100},   {"7QZ334A", 100},
        {"7QZ368", 103}, {"7QZ368A", 103}, {"7QZ378", 104},   {"7QZ378A", 104},  {"7QZ383", 104},
        {"7QZ386", 104}, {"7QZ387", 104},  {"7QZ375t02", 10}, {"7QZ386tX", 104}, {"7QZ38P2t", 4},
    };
    for (const auto& c : cases) {
        auto dialogs = freshSession(qwl3Profile());
        EXPECT_EQ(EngineSoftwareType(c.part), c.type) << c.part;
        EXPECT_TRUE(dialogs->shown.empty()) << c.part;
    }
}

TEST(EngineSoftwareTypeTest, UnknownPartNumbersGiveZeroWithTheNotice) {
    for (const std::string part :
         {"7QZ375T02", "7QZ326B", "7QZ383A", "7qz375", "", "t7QZ375", "7QZ37", " 7QZ375"}) {
        auto dialogs = freshSession(qwl3Profile());
        EXPECT_EQ(EngineSoftwareType(part), 0) << part;
        ASSERT_EQ(dialogs->shown.size(), 1u) << part;
        EXPECT_EQ(dialogs->shown[0].text, "Software version of this engine ECU is not supported.");
        EXPECT_EQ(dialogs->shown[0].title, "NOTICE");
        EXPECT_EQ(dialogs->shown[0].buttons, MsgButtons::Ok);
    }
}

TEST(Fahrenheit, ConvertsOnlyForCelsiusUnitSystems) {
    struct Case {
        bool metric, imperial;
        float to100, from212, from33;
    } cases[] = {
        {false, false, 100.0f, 212.0f, 33.0f},
        {true, false, 212.0f, 100.0f, 1.0f},
        {false, true, 212.0f, 100.0f, 1.0f},
    };
    for (const auto& c : cases) {
        freshSession(qwl3Profile());
        sessionState().settings.MetricUnits = c.metric;
        sessionState().settings.ImperialUnits = c.imperial;
        EXPECT_FLOAT_EQ(ToFahrenheit(100.0f), c.to100);
        EXPECT_FLOAT_EQ(FromFahrenheit(212.0f), c.from212);
        EXPECT_FLOAT_EQ(FromFahrenheit(33.0f), c.from33);
    }
}

TEST(Fahrenheit, FromFahrenheitRoundsHalvesToEven) {
    freshSession(qwl3Profile());
    EXPECT_FLOAT_EQ(FromFahrenheit(72.5f), 72.0f);
    EXPECT_FLOAT_EQ(FromFahrenheit(73.5f), 74.0f);
    EXPECT_FLOAT_EQ(FromFahrenheit(-0.4f), 0.0f);
    sessionState().settings.MetricUnits = true;
    EXPECT_FLOAT_EQ(FromFahrenheit(-40.0f), -40.0f);
    EXPECT_FLOAT_EQ(FromFahrenheit(98.6f), 37.0f);
    EXPECT_FLOAT_EQ(ToFahrenheit(-40.0f), -40.0f);
}

/*
 * Checks the idle speed dialog's rules as plain functions driven by tables of cases. One table
 * decides when the conditions hold, one reads, limits and steps the entry's text, and the last
 * pairs the bytes sent with the stored value shown.
 */
#include "diagnostics/livedata/idlespeedrules.h"

#include <gtest/gtest.h>

namespace {

using namespace livedata;

TEST(IdleConditions, EachFailedOrUnmetConditionRefuses) {
    struct Case {
        // The values stand as speed, brake, pedal; an empty one is a failed read and refuses like
        // a bad value.
        IdleConditions c;
        bool holds;
        const char* what;
    };
    const Case cases[] = {
        {{600, 1, 0}, true, "running, brake set, pedal released"},
        {{0, 1, 0}, false, "engine stopped"},
        {{-5, 1, 0}, false, "negative speed"},
        {{600, 0, 0}, false, "brake released"},
        {{600, 2, 0}, false, "brake byte not 1"},
        {{600, 1, 3}, false, "pedal pressed"},
        {{std::nullopt, 1, 0}, false, "speed read failed"},
        {{600, std::nullopt, 0}, false, "brake read failed"},
        {{600, 1, std::nullopt}, false, "pedal read failed counts as pressed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(idleConditionsHold(c.c), c.holds) << c.what;
}

TEST(IdleEntry, LimitsArrowsAndLeadingNumber) {
    struct Case {
        const char* text;
        int number;
        const char* left;
        const char* up;
        const char* down;
    };
    // The up arrow stops only at the maximum and the down arrow only at the minimum, so 450 steps
    // up to 451 although clamping gives 500. "600.6" counts as 601 when stepped, but clamping
    // keeps its text.
    const Case cases[] = {
        {" 600", 600, " 600", "601", " 599"},   {"750", 750, "750", "750", " 749"},
        {"500", 500, "500", "501", " 500"},     {"450", 450, "500", "451", " 450"},
        {"800", 800, "750", "800", " 799"},     {"", 0, "500", "1", " 0"},
        {"600.6", 601, "600.6", "602", " 600"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(leadingNumber(c.text), c.number) << c.text;
        EXPECT_EQ(clampedIdleText(c.text), c.left) << c.text;
        EXPECT_EQ(idleUpText(c.text), c.up) << c.text;
        EXPECT_EQ(idleDownText(c.text), c.down) << c.text;
    }
}

TEST(IdleSpeedMessage, BytesAndFirstText) {
    const PidScaleTable table = buildPidScaleTable();
    for (const bool metric : {false, true}) {
        using M = std::array<std::uint8_t, 4>;
        // 600 rpm is sent in quarters, 600 x 4 = 2400 = 0x0960, low byte first, in both unit
        // systems.
        EXPECT_EQ(idleSpeedMessage(table, 600, metric), (M{172, 188, 0x60, 0x09}));
        EXPECT_EQ(idleSpeedMessage(table, 500, metric), (M{172, 188, 0xD0, 0x07}));
        EXPECT_EQ(idleSpeedMessage(table, 750, metric), (M{172, 188, 0xB8, 0x0B}));
        EXPECT_EQ(idleSpeedText(table, 2400, metric), " 600");
        EXPECT_EQ(idleSpeedText(table, 0, metric), " 0");
    }
}

} // namespace

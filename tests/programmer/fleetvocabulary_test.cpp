// The fleet vocabularies: hours, broadcast slots, incentive modes, coded texts and the incident
// log switch table, each lookup at and past its ends.
#include "fleet/fleetvocabulary.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace qwl3::fleet;

// The hour is a signed int, so both ends need a check: 24, 255 and -32768 give an empty label and
// are not wrapped to a valid hour.
TEST(FleetVocabulary, HourLabel) {
    const std::vector<std::pair<int, std::string>> cases{
        {0, "0:00"}, {5, "5:00"}, {9, "9:00"}, {10, "10:00"}, {22, "22:00"}, {23, "23:00"},
        {24, ""},    {30, ""},    {255, ""},   {-1, ""},      {-32768, ""},
    };
    for (const auto& [hour, text] : cases)
        EXPECT_EQ(HourLabel(hour), text) << hour;
}

// Bits 0 to 5 stand for slots four hours apart from midnight, and the top two bits are ignored.
// 0x29 has bits 0, 3 and 5, which are hours 0, 12 and 20; 0x92 has bits 1, 4 and 7, and bit 7 adds
// nothing.
TEST(FleetVocabulary, BroadcastSlots) {
    using V = std::vector<std::string_view>;
    const std::vector<std::pair<std::uint8_t, V>> cases{
        {0x29, {"12:00 AM", "12:00 Noon", "8:00 PM"}},
        {0xC0, {}},
        {0x00, {}},
        {0x3F, {"12:00 AM", "4:00 AM", "8:00 AM", "12:00 Noon", "4:00 PM", "8:00 PM"}},
        {0x92, {"4:00 AM", "4:00 PM"}},
    };
    for (const auto& [byte, slots] : cases)
        EXPECT_EQ(broadcastSlots(byte), slots) << int(byte);
}

// A table need not start at code 0: DataSaveModeTexts starts at 1, so 0 is unknown there, though
// it has a text in DisplayTypeTexts.
TEST(FleetVocabulary, CodedTextsAreBoundsChecked) {
    struct Case {
        std::span<const CodedText> texts;
        std::int64_t code;
        std::string text;
    };
    const std::vector<Case> cases{
        {DisplayTypeTexts, 0, "NONE"},
        {DisplayTypeTexts, 2, "O.X.D."},
        {DisplayTypeTexts, 3, "Unknown (3)"},
        {DisplayTypeTexts, -1, "Unknown (-1)"},
        {DataSaveModeTexts, 0, "Unknown (0)"},
        {DataSaveModeTexts, 1, "Wrap around"},
        {DataSaveModeTexts, 3, "Leave last trip open"},
        {DataSaveModeTexts, 4, "Unknown (4)"},
        {IdleDataTypeTexts, 1, "True idle"},
        {IdleDataTypeTexts, 3, "Unknown (3)"},
        {DriverNameSourceTexts, 0, "Don't attach name to trip"},
        {DriverNameSourceTexts, 3, "Use a driver entered code"},
        {DriverNameSourceTexts, 4, "Unknown (4)"},
        {DriverNameSourceTexts, 255, "Unknown (255)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textOrUnknown(c.texts, c.code), c.text);
        // rfind from position 0 matches only at the start, so lookup must be empty exactly when
        // textOrUnknown falls back. The check works only while no real text in the cases begins
        // with "Unknown".
        EXPECT_EQ(lookup(c.texts, c.code).has_value(), c.text.rfind("Unknown", 0) != 0);
    }
}

// Codes outside 0 to 3 give no text at all here, unlike textOrUnknown, so a caller has to supply
// its own wording for them.
TEST(FleetVocabulary, DriverIncentiveModes) {
    EXPECT_EQ(driverIncentiveModeText(0), "Disabled");
    EXPECT_EQ(driverIncentiveModeText(1), "Incentive Mode");
    EXPECT_EQ(driverIncentiveModeText(2), "Penalty Mode");
    EXPECT_EQ(driverIncentiveModeText(3), "Incentive & Penalty Mode");
    for (std::int64_t past : {4, 5, 255, -1})
        EXPECT_EQ(driverIncentiveModeText(past), std::nullopt) << past;
}

// The indexes do not follow the codes: 110 is at 9, ahead of 101 at 10. A search that relies on
// ascending codes could therefore miss entries.
TEST(FleetVocabulary, IncidentSwitches) {
    struct Case {
        std::uint16_t code;
        std::optional<std::size_t> index;
        std::string name;
    };
    const std::vector<Case> cases{
        {110, 9, "EECU Fault Active"},
        {101, 10, "Starter Engaged"},
        {0, 0, "No Switch Entry"},
        {17, 1, "Key Switch Status"},
        {202, 11, "Ravoror Brake"},
        {203, 12, "Park Brake"},
        {215, 17, "Fan Clutch Engaged"},
        {1, std::nullopt, "Unknown switch (1)"},
        {16, std::nullopt, "Unknown switch (16)"},
        {19, std::nullopt, "Unknown switch (19)"},
        {100, std::nullopt, "Unknown switch (100)"},
        {8224, std::nullopt, "Unknown switch (8224)"},
        {65535, std::nullopt, "Unknown switch (65535)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(switchIndex(c.code), c.index);
        EXPECT_EQ(switchName(c.code), c.name);
    }
    // One code per switch, so a stored code names one list entry.
    std::set<std::uint16_t> codes;
    for (const IncidentSwitch& s : IncidentSwitchTable)
        EXPECT_TRUE(codes.insert(s.code).second) << s.code;
}

} // namespace

// The speed control features' codings and rules, without a screen: switch requirements and
// their conflict rule with each editor's save-time order, cruise modes, standard words, input
// assignment nibbles, word conversions, step gates, the catalogue's slots, and the hand
// throttle's field rules.
#include "drivectl/featuretables.h"
#include "drivectl/throttlefields.h"

#include "tables/featurecontroldata.h"
#include "tables/featurespeeddata.h"
#include "tables/units.h"
#include "tables/vehiclelimitdata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace drivectl;
namespace FC = tables::FeatureControlData;
namespace FS = tables::FeatureSpeedData;
using enum Group;

constexpr double Metric = 1.60934;
constexpr double English = 1;

TEST(DriveRequirements, DecodeEveryMaskAndStatePair) {
    struct Case {
        std::uint16_t mask, state;
        Requirement shown;
    };
    const Case cases[] = {
        {0, 0, Requirement::Ignore},
        {Input::ParkBrake, Input::ParkBrake, Requirement::On},
        {Input::ParkBrake, 0, Requirement::Off},
        {0, Input::ParkBrake, Requirement::Ignore}, // a state bit alone shows as Ignore
    };
    for (const Case& c : cases) {
        // Other inputs' bits do not matter.
        for (const std::uint16_t others : {std::uint16_t{0}, std::uint16_t{0xFFFB}}) {
            const RequirementWords words{static_cast<std::uint16_t>(c.mask | others),
                                         static_cast<std::uint16_t>(c.state | (others & 0x5555))};
            EXPECT_EQ(decodeRequirement(words, Input::ParkBrake), c.shown)
                << c.mask << "/" << c.state << " others " << others;
        }
    }
}

TEST(DriveRequirements, EncodeByListPositionKeepsOtherBits) {
    struct Case {
        int position;
        std::uint16_t mask, state;
    };
    const Case cases[] = {
        {0, 0, 0}, {1, Input::Clutch, Input::Clutch}, {2, Input::Clutch, 0}, {5, Input::Clutch, 0}};
    const RequirementWords starts[] = {
        {0, 0}, {0xFFFF, 0xFFFF}, {0, Input::Clutch}, {0x0401, 0x8001}};
    for (const Case& c : cases) {
        for (const RequirementWords start : starts) {
            const RequirementWords out = encodeRequirement(start, Input::Clutch, c.position);
            EXPECT_EQ(out.mask & Input::Clutch, c.mask) << c.position;
            EXPECT_EQ(out.state & Input::Clutch, c.state) << c.position;
            EXPECT_EQ(out.mask & ~Input::Clutch, start.mask & ~Input::Clutch);
            EXPECT_EQ(out.state & ~Input::Clutch, start.state & ~Input::Clutch);
            if (c.position <= 2) {
                EXPECT_EQ(static_cast<int>(decodeRequirement(out, Input::Clutch)), c.position);
            }
        }
    }
}

TEST(DriveRequirements, ListItemsByInput) {
    EXPECT_EQ(requirementItems(Input::Clutch)[1], "Pedal pushed");
    EXPECT_EQ(requirementItems(Input::Clutch)[2], "Pedal NOT pushed");
    EXPECT_EQ(requirementItems(Input::ServiceBrake)[1], "ON required");
    EXPECT_EQ(requirementItems(Input::Control2)[2], "OFF required");
    EXPECT_EQ(ptoRequirementItems(Input::Clutch)[1], "Pedal Pushed");
    EXPECT_EQ(ptoRequirementItems(Input::Pto3)[2], "OFF Required");
}

TEST(DriveRequirements, ReportTexts) {
    struct Case {
        std::uint16_t mask, state, input;
        bool handThrottle;
        std::string_view text;
    };
    constexpr std::uint16_t C = Input::Clutch;
    constexpr std::uint16_t P = Input::ParkBrake;
    const Case cases[] = {
        {0, 0, P, false, "Ignore"},
        {P, P, P, false, "ON Required"},
        {P, 0, P, true, "OFF Required"},
        {0, P, P, false, "Ignore"}, // a state bit without its mask bit, as the editors show it
        {C, C, C, false, "Pedal Pushed"},
        {C, 0, C, false, "Pedal NOT Pushed"},
        {0, C, C, false, "Ignore"},
        {C, C, C, true, "Pedal PUSHED Required"},
        {C, 0, C, true, "Pedal NOT PUSHED Required"},
        {0, C, C, true, "Ignore"},
        {0, 0, C, true, "Ignore"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportRequirementText({c.mask, c.state}, c.input, c.handThrottle), c.text)
            << c.mask << "/" << c.state << " " << c.input << " " << c.handThrottle;
}

const std::string EngagementDropout =
    "Engagement Requirement cannot be the same as Dropout Requirement.  To correct this problem, "
    "the Dropout switch setting will be changed.";
const std::string EngagementTemporary =
    "Engagement Requirement cannot be the same as Temporary Dropout Requirement.  To correct this "
    "problem, the Temporary Dropout switch setting will be changed.";
const std::string DropoutEngagement =
    "Dropout Requirement cannot be the same as Engagement Requirement.  To correct this problem, "
    "the Engagement switch setting will be changed.";
const std::string BothDropoutPicked =
    "Setting both Temporary Dropout and Dropout Requirements is not allowed.  To correct this "
    "problem, the Temporary Dropout switch setting will be changed.";
const std::string TemporaryEngagement =
    "Temporary Dropout Requirement cannot be the same as Engagement Requirement.  To correct this "
    "problem, the Engagement switch setting will be changed.";
const std::string BothTemporaryPicked =
    "Setting both Temporary Dropout and Dropout Requirements is not allowed.  To correct this "
    "problem, the Dropout switch setting will be changed.";

TEST(DriveConflictRule, GroupAgainstPartnerValues) {
    struct Case {
        Group picked;
        RequirementRow row; // engagement, dropout, temporary
        std::vector<std::pair<Group, std::string>> resets;
    };
    const Case cases[] = {
        // Engagement: equal values only.
        {Engagement, {1, 1, 0}, {{Dropout, EngagementDropout}}},
        {Engagement, {2, 1, 0}, {}},
        {Engagement, {1, 0, 1}, {{TempDropout, EngagementTemporary}}},
        {Engagement, {2, 0, 1}, {}},
        {Engagement, {1, 1, 1}, {{Dropout, EngagementDropout}, {TempDropout, EngagementTemporary}}},
        // Dropout: equal engagement, and any temporary value.
        {Dropout, {2, 2, 0}, {{Engagement, DropoutEngagement}}},
        {Dropout, {1, 2, 0}, {}},
        {Dropout, {0, 1, 2}, {{TempDropout, BothDropoutPicked}}},
        {Dropout, {0, 2, 2}, {{TempDropout, BothDropoutPicked}}},
        {Dropout, {1, 1, 2}, {{Engagement, DropoutEngagement}, {TempDropout, BothDropoutPicked}}},
        // Temporary dropout: equal engagement, and any dropout value.
        {TempDropout, {1, 0, 1}, {{Engagement, TemporaryEngagement}}},
        {TempDropout, {2, 0, 1}, {}},
        {TempDropout, {0, 2, 1}, {{Dropout, BothTemporaryPicked}}},
        {TempDropout,
         {2, 1, 2},
         {{Engagement, TemporaryEngagement}, {Dropout, BothTemporaryPicked}}},
        // Ignore, or nothing selected: silent.
        {Engagement, {0, 0, 0}, {}},
        {Dropout, {1, 0, 1}, {}},
        {TempDropout, {2, 2, 0}, {}},
        {Dropout, {1, -1, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.picked) << " " << c.row.engagement
                                          << c.row.dropout << c.row.tempDropout);
        const auto resets = ResolveRequirementConflict(c.picked, Input::ParkBrake, c.row);
        ASSERT_EQ(resets.size(), c.resets.size());
        for (std::size_t i = 0; i < resets.size(); ++i) {
            EXPECT_EQ(resets[i].group, c.resets[i].first);
            EXPECT_EQ(resets[i].input, Input::ParkBrake);
            EXPECT_EQ(resets[i].message, c.resets[i].second);
        }
        // The combo picked keeps its value; a reset combo's own rule (value 0) does nothing.
        RequirementRow after = c.row;
        for (const auto& r : resets) {
            EXPECT_NE(r.group, c.picked);
            after.at(r.group) = 0;
        }
        for (const auto& r : resets)
            EXPECT_TRUE(ResolveRequirementConflict(r.group, Input::ParkBrake, after).empty());
    }
}

std::vector<RequirementRow> everyRow() {
    std::vector<RequirementRow> rows;
    for (int e = 0; e < 3; ++e)
        for (int d = 0; d < 3; ++d)
            for (int t = 0; t < 3; ++t)
                rows.push_back({e, d, t});
    return rows;
}

TEST(DriveConflictRule, OnePassInSaveOrderLeavesNoContradiction) {
    struct Editor {
        const char* name;
        std::span<const ComboRef> order;
        std::vector<std::uint16_t> inputs;
    };
    const Editor editors[] = {
        {"hand throttle",
         handThrottleSaveOrder(),
         {Input::ParkBrake, Input::ServiceBrake, Input::Clutch, Input::Control1, Input::Control2}},
        {"cruise",
         cruiseSaveOrder(),
         {Input::Pto1, Input::Pto2, Input::Pto3, Input::Pto4, Input::Control1, Input::Control2}},
    };
    for (const Editor& editor : editors) {
        for (const std::uint16_t input : editor.inputs) {
            for (const RequirementRow& start : everyRow()) {
                std::vector<std::pair<std::uint16_t, RequirementRow>> rows{{input, start}};
                resolveInOrder(editor.order, rows);
                EXPECT_FALSE(contradicts(rows[0].second))
                    << editor.name << " input " << input << " from " << start.engagement
                    << start.dropout << start.tempDropout;
                // Only a contradiction makes a reset.
                std::vector<std::pair<std::uint16_t, RequirementRow>> again{{input, start}};
                EXPECT_EQ(contradicts(start), !resolveInOrder(editor.order, again).empty());
            }
        }
    }
}

TEST(DriveConflictRule, SurvivorsOfEachSaveOrder) {
    struct Case {
        const char* what;
        std::span<const ComboRef> order;
        std::uint16_t input;
        RequirementRow start;
        RequirementRow survivors;
    };
    const Case cases[] = {
        // Hand throttle: engagement wins for the park brake, the dropout for the service brake.
        {"park brake eng = drop", handThrottleSaveOrder(), Input::ParkBrake, {1, 1, 0}, {1, 0, 0}},
        {"service eng = drop", handThrottleSaveOrder(), Input::ServiceBrake, {1, 1, 0}, {0, 1, 0}},
        {"service eng = temp", handThrottleSaveOrder(), Input::ServiceBrake, {2, 0, 2}, {0, 0, 2}},
        {"clutch eng = temp", handThrottleSaveOrder(), Input::Clutch, {2, 0, 2}, {2, 0, 0}},
        {"control 2 drop and temp", handThrottleSaveOrder(), Input::Control2, {0, 1, 2}, {0, 1, 0}},
        {"service drop and temp",
         handThrottleSaveOrder(),
         Input::ServiceBrake,
         {1, 2, 2},
         {1, 2, 0}},
        // Cruise: engagement first, then dropout over temporary.
        {"cruise pto 3 eng = drop", cruiseSaveOrder(), Input::Pto3, {2, 2, 0}, {2, 0, 0}},
        {"cruise control 1 drop and temp",
         cruiseSaveOrder(),
         Input::Control1,
         {0, 2, 1},
         {0, 2, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::uint16_t, RequirementRow>> rows{
            {c.input, c.start},
            {Input::ParkBrake == c.input ? Input::Clutch : Input::ParkBrake,
             RequirementRow{1, 1, 1}}};
        resolveInOrder(c.order, rows);
        EXPECT_EQ(rows[0].second, c.survivors) << c.what;
    }
}

TEST(DriveConflictRule, HandThrottleOrderIsComboOneToFifteen) {
    const auto order = handThrottleSaveOrder();
    ASSERT_EQ(order.size(), 15u);
    EXPECT_EQ(order[0].group, Engagement);
    EXPECT_EQ(order[0].input, Input::ParkBrake); // Combo1
    EXPECT_EQ(order[7].group, Dropout);
    EXPECT_EQ(order[7].input, Input::ParkBrake); // Combo8
    EXPECT_EQ(order[12].group, Dropout);
    EXPECT_EQ(order[12].input, Input::ServiceBrake); // Combo13
    EXPECT_EQ(order[14].group, Engagement);
    EXPECT_EQ(order[14].input, Input::ServiceBrake); // Combo15
    const auto cruise = cruiseSaveOrder();
    ASSERT_EQ(cruise.size(), 18u);
    EXPECT_EQ(cruise[4].input, Input::Control1);
    EXPECT_EQ(cruise[10].group, Dropout);
    EXPECT_EQ(cruise[17].group, TempDropout);
    EXPECT_EQ(cruise[17].input, Input::Control2);
}

TEST(DriveCruiseMode, DecodeAndSaveWords) {
    struct Case {
        std::uint16_t option, dropoutMask;
        CruiseMode mode;
    };
    const Case cases[] = {
        {0x0002, 0x0006, CruiseMode::Standard}, {0x8002, 0x0006, CruiseMode::Custom},
        {0x8002, 0x0406, CruiseMode::Disabled}, // 0x0400 wins over the custom bit
        {0x0000, 0x0400, CruiseMode::Disabled}, {0x7FFF, 0xFBFF, CruiseMode::Standard},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeCruiseMode(c.option, c.dropoutMask), c.mode)
            << c.option << " " << c.dropoutMask;
    EXPECT_EQ(cruiseDisabledWords({0x8123, 0x0206}), (CruiseModeWords{0x0123, 0x0606}));
    EXPECT_EQ(cruiseDisabledWords({0x0002, 0x0400}), (CruiseModeWords{0x0002, 0x0400}));
    EXPECT_EQ(cruiseCustomWords({0x0123, 0x8606}), (CruiseModeWords{0x8002, 0x8206}));
}

TEST(DriveStandardWords, DecodeAsTheirMeaning) {
    struct Case {
        const char* feature;
        ControlWords words;
        std::uint16_t input;
        Requirement engagement, dropout, temporary;
    };
    const ControlWords& eht = HandThrottleStandardWords;
    const ControlWords& cruise = CruiseStandardWords;
    const Case cases[] = {
        {"hand throttle", eht, Input::ServiceBrake, Requirement::Off, Requirement::On,
         Requirement::Ignore},
        {"hand throttle", eht, Input::Clutch, Requirement::Ignore, Requirement::On,
         Requirement::Ignore},
        {"hand throttle", eht, Input::ParkBrake, Requirement::Ignore, Requirement::Ignore,
         Requirement::Ignore},
        {"cruise", cruise, Input::ServiceBrake, Requirement::Off, Requirement::On,
         Requirement::Ignore},
        {"cruise", cruise, Input::ParkBrake, Requirement::Off, Requirement::On,
         Requirement::Ignore},
        {"cruise", cruise, Input::Clutch, Requirement::Off, Requirement::Ignore, Requirement::On},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeRequirement(c.words.engagement, c.input), c.engagement)
            << c.feature << c.input;
        EXPECT_EQ(decodeRequirement(c.words.dropout, c.input), c.dropout) << c.feature << c.input;
        EXPECT_EQ(decodeRequirement(c.words.tempDropout, c.input), c.temporary)
            << c.feature << c.input;
    }
    EXPECT_EQ(eht.option, 0x0042);
    EXPECT_FALSE(cruise.option & OptionBit::Fixed0040);
    EXPECT_EQ(toArray(eht), (std::array<std::uint16_t, 7>{0x42, 2, 0, 0xA, 0xA, 0, 0}));
    EXPECT_EQ(fromArray(toArray(cruise)), cruise);
    EXPECT_EQ(HandThrottleStandardHold, 8);
    EXPECT_EQ(CruiseStandardHold, 103);
}

TEST(DriveInputAssignment, NibblesAndWires) {
    const InputAssignment a = decodeInputAssignment(0x40, 0x01);
    EXPECT_FALSE(a.pto3Assigned());
    EXPECT_TRUE(a.pto4Assigned());
    EXPECT_TRUE(a.control1Assigned());
    EXPECT_FALSE(a.control2Assigned());
    const InputAssignment b = decodeInputAssignment(0x0C, 0xA0);
    EXPECT_EQ(b.pto3, 0x0C);
    EXPECT_EQ(b.control2, 0x0A);
    struct Case {
        std::uint8_t nibble, wire;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{6, 2}, Case{12, 4}, Case{8, 8}, Case{15, 1}})
        EXPECT_EQ(assignedWire(c.nibble), c.wire) << int(c.nibble);
}

TEST(DriveConversions, TheFiguresOfTheTables) {
    EXPECT_NEAR(roadSpeedShown(8192, Metric), 31.9993, 0.00005);
    EXPECT_NEAR(roadSpeedShown(8192, English), 19.8835, 0.00005);
    EXPECT_DOUBLE_EQ(roadSpeedShown(8240, English), 20);
    EXPECT_DOUBLE_EQ(roadSpeedShown(103, English), 0.25);
    EXPECT_EQ(roadSpeedStored(15, English), 6180);
    EXPECT_EQ(roadSpeedStored(15, Metric), 3840);
    EXPECT_EQ(rampStored(55), 18);
    EXPECT_EQ(rampStored(2000), 640);
    EXPECT_DOUBLE_EQ(rampShown(4), 12.5);
    EXPECT_EQ(rpmStored(475), 3800);
    EXPECT_DOUBLE_EQ(rpmShown(4001), 500.125);
    // Halves to the even neighbour.
    EXPECT_EQ(toWord(2.5), 2);
    EXPECT_EQ(toWord(3.5), 4);
    EXPECT_EQ(rpmStored(0.0625), 0);
    EXPECT_EQ(roundHalfEven(20.5), 20);
    // Every word is checked to fit.
    EXPECT_EQ(toWord(65535), 65535);
    EXPECT_EQ(toWord(65535.6), std::nullopt);
    EXPECT_EQ(toWord(-0.6), std::nullopt);
    EXPECT_EQ(rpmStored(8192), std::nullopt);
}

TEST(DriveConversions, CatalogueAgreesWithTheCodecs) {
    const tables::Units metric = tables::unitsFor(tables::UnitSystem::Metric);
    const tables::Units english = tables::unitsFor(tables::UnitSystem::English);
    const auto word = [](const std::string& bytes) {
        return static_cast<int>(tables::rawValue(FS::HandThrottleDropoutSpeed, bytes));
    };
    EXPECT_EQ(word(tables::encodeDisplay(FS::HandThrottleDropoutSpeed, 15, "", metric)), 3840);
    EXPECT_EQ(word(tables::encodeDisplay(FS::HandThrottleDropoutSpeed, 15, "", english)), 6180);
    EXPECT_EQ(tables::rawValue(FS::HandThrottleAccelRamp,
                               tables::encodeEngineering(FS::HandThrottleAccelRamp, 55, "")),
              18);
    EXPECT_EQ(tables::rawValue(FC::HandThrottleMinSetSpeed,
                               tables::encodeEngineering(FC::HandThrottleMinSetSpeed, 475, "")),
              3800);
    EXPECT_EQ(tables::reportText(FS::HandThrottleAccelRamp, std::string("\x04\x00", 2), english),
              "13");
}

TEST(DriveSlots, CatalogueHoldsEverySlotAtItsOffset) {
    struct Case {
        const tables::Parameter* parameter;
        int entry, offset;
    };
    const Case cases[] = {
        {&FC::Pto1Option, 240, slotOffset(ControlRow::Option, Feature::Pto1)},
        {&FC::HandThrottleOption, 240, 14},
        {&FC::CruiseOption, 240, 18},
        {&FC::HandThrottleInitialMask, 240, 30},
        {&FC::CruiseTempDropoutState, 240, 114},
        {&FC::HandThrottlePresetSpeed, 240, 158},
        {&FC::CruiseMinRoadSpeed, 240, 130},
        {&FC::CruiseMaxRoadSpeed, 240, 146},
        {&FC::CruiseIncentiveIncrease, 240, 182},
        {&FS::HandThrottleAccelRamp, 242, slotOffset(SpeedRow::AccelRamp, Feature::HandThrottle)},
        {&FS::CruiseHoldToNearest, 242, 80},
        {&FS::HandThrottleDropoutSpeed, 242, 92},
        {&FS::HandThrottleEngineSpeedLimit, 242, 108},
        {&FS::Pto4RoadSpeedLimit, 242, 120},
        {&tables::VehicleLimitData::RoadSpeedLimit, 226, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.parameter->entry, c.entry) << c.parameter->name;
        EXPECT_EQ(c.parameter->offset, c.offset) << c.parameter->name;
        if (c.entry != 226) {
            EXPECT_EQ(parameterAt(c.entry, c.offset), c.parameter) << c.parameter->name;
        }
    }
    // Slots 4 and 6 are not declared.
    EXPECT_EQ(parameterAt(240, slotOffset(ControlRow::Option, Feature::Pto4) + 2), nullptr);
    EXPECT_EQ(parameterAt(242, slotOffset(SpeedRow::AccelRamp, Feature::Cruise)), nullptr);
    EXPECT_EQ(FC::CruiseIncentiveIncrease.firstStep, 69);
    EXPECT_EQ(FS::Pto1RoadSpeedLimit.firstStep, 28);
}

TEST(DriveSlots, StepGates) {
    EXPECT_FALSE(hasPtoRoadSpeedLimits(22));
    EXPECT_TRUE(hasPtoRoadSpeedLimits(28));
    EXPECT_FALSE(hasInitialSetByResume(12));
    EXPECT_TRUE(hasInitialSetByResume(16));
    EXPECT_FALSE(driverIncentiveEnabled(69, 1, 2));
    EXPECT_TRUE(driverIncentiveEnabled(69, 1, 3));
    EXPECT_FALSE(driverIncentiveEnabled(64, 1, 3));
}

// ---- Hand throttle field rules -----------------------------------------------------------

ThrottleFields fieldsOf(std::vector<std::pair<int, std::string>> texts, bool ssc = false,
                        int bound = 20) {
    ThrottleFields f;
    const char* defaults[] = {"",    "1200", "25",   "25",   "25", "250",
                              "250", "700",  "1800", "2100", "5",  "250"};
    for (int n = 1; n <= ThrottleFieldCount; ++n)
        f[n] = defaults[n];
    for (const auto& [n, t] : texts)
        f[n] = t;
    f.singleSpeedControl = ssc;
    f.roadSpeedBound = bound;
    return f;
}

TEST(ThrottleFieldRules, LeavingAField) {
    struct Case {
        const char* what;
        ThrottleFields before;
        int left;
        std::vector<std::pair<int, std::string>> after;
    };
    const Case cases[] = {
        {"hold 3 becomes 0, bumps 0",
         fieldsOf({{4, "3"}, {2, "30"}, {3, "45"}}),
         4,
         {{4, "0"}, {2, "0"}, {3, "0"}}},
        {"bump 130 on a hold of 50", fieldsOf({{4, "50"}, {2, "130"}}), 2, {{2, "100"}}},
        {"bump 30 on a hold of 50", fieldsOf({{4, "50"}, {2, "30"}}), 2, {{2, "0"}}},
        {"bump 2500 on a hold of 50", fieldsOf({{4, "50"}, {3, "2500"}}), 3, {{3, "2000"}}},
        {"hold realigns both bumps",
         fieldsOf({{4, "40"}, {2, "130"}, {3, "90"}}),
         4,
         {{2, "120"}, {3, "80"}}},
        {"hold of 1 zeroes a bump", fieldsOf({{4, "1"}, {2, "130"}}), 2, {{2, "0"}}},
        {"hold 1 becomes 0", fieldsOf({{4, "1"}}), 4, {{4, "0"}}},
        {"hold 4 becomes 0", fieldsOf({{4, "4"}}), 4, {{4, "0"}}},
        {"hold 0.5 read from the truck stays", fieldsOf({{4, "0.5"}}), 4, {{4, "0.5"}}},
        {"hold 4.5 read from the truck stays", fieldsOf({{4, "4.5"}}), 4, {{4, "4.5"}}},
        {"empty hold", fieldsOf({{4, ""}, {2, "100"}}), 4, {{4, "0"}, {2, "0"}, {3, "0"}}},
        {"SSC speed above the limit, SSC off",
         fieldsOf({{1, "2050"}, {9, "1800"}}),
         1,
         {{1, "2050"}}},
        {"SSC speed above the limit, SSC on",
         fieldsOf({{1, "2050"}, {9, "1800"}}, true),
         1,
         {{1, "1800"}}},
        {"limit lowers the SSC speed", fieldsOf({{1, "2050"}, {9, "1800"}}), 9, {{1, "1800"}}},
        {"SSC speed empty", fieldsOf({{1, ""}}), 1, {{1, "475"}}},
        {"SSC speed above 2100", fieldsOf({{1, "2500"}}), 1, {{1, "2100"}}},
        {"min above max", fieldsOf({{7, "2000"}, {8, "1800"}}), 7, {{7, "1800"}}},
        {"max lowered under min", fieldsOf({{7, "1000"}, {8, "900"}}), 8, {{7, "900"}}},
        {"max equal to min", fieldsOf({{7, "1000"}, {8, "1000"}}), 8, {{7, "1000"}}},
        {"max 600", fieldsOf({{8, "600"}, {7, "700"}}), 8, {{8, "750"}, {7, "700"}}},
        {"empty limit", fieldsOf({{9, ""}}), 9, {{9, "750"}}},
        {"min 400", fieldsOf({{7, "400"}}), 7, {{7, "475"}}},
        {"ramp empty", fieldsOf({{5, ""}}), 5, {{5, "50"}}},
        {"ramp 20", fieldsOf({{6, "20"}}), 6, {{6, "50"}}},
        {"standard ramp 3000", fieldsOf({{11, "3000"}}), 11, {{11, "2000"}}},
        {"road speed above B", fieldsOf({{10, "45"}}, false, 32), 10, {{10, "32"}}},
        {"road speed empty", fieldsOf({{10, ""}}), 10, {{10, "0"}}},
        {"a value within bounds keeps its text", fieldsOf({{1, "500.125"}}), 1, {{1, "500.125"}}},
    };
    for (const Case& c : cases) {
        ThrottleFields f = c.before;
        leaveField(f, c.left);
        for (const auto& [n, text] : c.after)
            EXPECT_EQ(f[n], text) << c.what << ": Text" << n;
    }
}

// Save/Exit: every field's own bounds first, then the rules in field order; F9 pressed in an
// empty max set speed or engine speed limit writes nothing below a lower bound.
TEST(ThrottleFieldRules, SaveOrder) {
    struct Case {
        const char* what;
        ThrottleFields before;
        std::vector<std::pair<int, std::string>> after;
    };
    const Case cases[] = {
        {"empty max set speed", fieldsOf({{8, ""}, {7, "1000"}}), {{8, "750"}, {7, "750"}}},
        {"empty limit with SSC on",
         fieldsOf({{9, ""}, {1, "1200"}}, true),
         {{9, "750"}, {1, "750"}}},
        {"SSC above limit with SSC off", fieldsOf({{1, "2050"}, {9, "1800"}}), {{1, "1800"}}},
        {"loaded zero words",
         fieldsOf({{7, "0"}, {8, "0"}, {9, "0"}, {1, "0"}, {5, "0"}}, true),
         {{7, "475"}, {8, "750"}, {9, "750"}, {1, "475"}, {5, "50"}}},
    };
    for (const Case& c : cases) {
        ThrottleFields f = c.before;
        for (int n = 1; n <= ThrottleFieldCount; ++n)
            clampField(f, n);
        for (int n = 1; n <= ThrottleFieldCount; ++n)
            leaveField(f, n);
        for (const auto& [n, text] : c.after)
            EXPECT_EQ(f[n], text) << c.what << ": Text" << n;
        for (int n = 1; n <= ThrottleFieldCount; ++n) {
            const FieldBounds b = ownBounds(f, n);
            EXPECT_GE(fieldNumber(f[n]), b.lower) << c.what << ": Text" << n;
        }
    }
}

TEST(ThrottleFieldRules, RoadSpeedBoundAndHints) {
    struct Case {
        int cruiseMin;
        double distance;
        const char* unit;
        int bound;
        std::string focusHint, mouseHint;
    };
    const std::string range = "The valid range for this parameter is 0 to ";
    const Case cases[] = {
        {40, Metric, "kph", 32, range + "32 kph.", range + "32 kph."},
        {25, Metric, "kph", 25, range + "25 kph (current Cruise Min Road Speed).",
         range + "25 kph."},
        {20, English, "mph", 20, range + "20 mph.", range + "20 mph."},
        {15, English, "mph", 15, range + "15 mph (current Cruise Min Road Speed).",
         range + "15 mph."},
    };
    for (const Case& c : cases) {
        ThrottleFields f = fieldsOf({});
        setRoadSpeedBound(f, c.cruiseMin, c.distance);
        EXPECT_EQ(f.roadSpeedBound, c.bound) << c.cruiseMin;
        EXPECT_EQ(fieldHint(f, 10, true, c.unit), c.focusHint);
        EXPECT_EQ(fieldHint(f, 10, false, c.unit), c.mouseHint);
    }
    ThrottleFields f = fieldsOf({{4, "50"}, {9, " 1800 "}, {8, "1900"}});
    EXPECT_EQ(fieldHint(f, 1, true, "mph"),
              "The valid range for this parameter is 475 to 1800 RPM.");
    EXPECT_EQ(fieldHint(f, 2, true, "mph"),
              "The valid range for this parameter is 50 to 2000 RPM.");
    EXPECT_EQ(fieldHint(f, 7, false, "mph"),
              "The valid range for this parameter is 475 to 1900 RPM.");
    f[4] = "";
    EXPECT_EQ(fieldHint(f, 3, true, "mph"), "The valid range for this parameter is 0 RPM.");
    f[4] = "x";
    EXPECT_EQ(fieldHint(f, 2, false, "mph"), "The valid range for this parameter is 0 RPM.");
}

} // namespace

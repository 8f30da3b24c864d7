// The diagnostic tools menu's and the vehicle information screen's rules, without widgets or
// a truck.
#include "diagnostics/records/drvincentive.h"
#include "diagnostics/records/toolgates.h"
#include "diagnostics/records/vehicleinfolines.h"

#include "session/unittables.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace tvx3::records;

// Visible and enabled are separate answers: a button can be hidden and still count as enabled, as
// the pedal button at step 41 without a pedal calibration.
TEST(ToolsMenuGates, ButtonsFollowStepMakeAndPedalCalibration) {
    struct Case {
        MenuFacts facts;
        const char* button;
        bool visible;
        bool enabled;
    };
    // The facts are the step, another make and an available pedal calibration. The cases sit on
    // both sides of each limit: maintenance is enabled from step 8, adaptive cruise from 28 and
    // the fault report from 36. Below its limit the fault report is hidden, while the other two
    // are shown disabled.
    const Case cases[] = {
        {{7, false, false}, "VehicleDataLogDisplay", true, false},
        {{7, false, false}, "maintenance", true, false},
        {{8, false, false}, "maintenance", true, true},
        {{27, false, false}, "cmdAdaptCruiseCtlSts", true, false},
        {{28, false, false}, "cmdAdaptCruiseCtlSts", true, true},
        {{35, false, false}, "cmdConfigFltRpt", false, false},
        {{36, false, false}, "cmdConfigFltRpt", true, true},
        {{41, false, false}, "cmdCalPedal", false, true},
        {{76, false, true}, "cmdCalPedal", true, true},
        // Another make: only Vehicle Information, Programming History, the pedal and Back.
        {{76, true, false}, "cmdCalPedal", true, true},
        {{76, true, true}, "VehicleDataLogDisplay", false, true},
        {{76, true, true}, "SwitchStatusDisplay", false, true},
        {{76, true, true}, "maintenance", false, true},
        {{76, true, true}, "cmdAdaptCruiseCtlSts", false, true},
        {{76, true, true}, "cmdConfigFltRpt", false, true},
        {{76, true, true}, "VehicleInformationDisplay", true, true},
        {{76, true, true}, "Command1", true, true},
        {{76, true, true}, "Back", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " at step " + std::to_string(c.facts.step) +
                     (c.facts.otherMakeEngine ? " other make" : "") +
                     (c.facts.pedalCalAvailable ? " pedal" : ""));
        const ButtonGate g = toolsMenuGate(c.button, c.facts);
        EXPECT_EQ(g.visible, c.visible);
        EXPECT_EQ(g.enabled, c.enabled);
    }
}

// The status is looked at first and the flag only when the status is 2. An empty flag means that
// it could not be read, which is not the same as 0.
TEST(AdaptiveCruiseTool, StatusAndFlagChooseTheAnswer) {
    struct Case {
        int status;
        std::optional<int> detected;
        CruiseAction action;
    };
    // Status 0 and 1 report no fault whatever the flag says. With status 2, flag 0 brings the
    // notice and flag 1 the question, and another value such as 7 does nothing.
    const Case cases[] = {
        {0, 1, CruiseAction::NoFault},
        {1, 0, CruiseAction::NoFault},
        {0, std::nullopt, CruiseAction::NoFault},
        {2, 0, CruiseAction::NormalCruiseNotice},
        {2, 1, CruiseAction::AskToEnable},
        {2, 7, CruiseAction::Nothing},
        // Without the table of the flag nothing is asked, so nothing can be written.
        {2, std::nullopt, CruiseAction::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + "/" +
                     (c.detected ? std::to_string(*c.detected) : "unread"));
        EXPECT_EQ(adaptiveCruiseAction(c.status, c.detected), c.action);
    }
}

TEST(PedalCalibration, ChoiceAndSide) {
    struct Choice {
        MenuFacts facts;
        std::optional<int> dual;
        PedalChoice choice;
    };
    // The dual option counts at step 79 but not at 76, where 1 still gives Single. Where it
    // counts, an unread option must not pass for a single pedal and gets an answer of its own; at
    // 76 it makes no difference. Another make is Single even with the option at 1.
    const Choice choices[] = {
        {{41, true, false}, 1, PedalChoice::Single},
        {{76, false, true}, 1, PedalChoice::Single},
        {{79, false, true}, 1, PedalChoice::Dual},
        {{79, false, true}, 0, PedalChoice::Single},
        {{79, false, true}, std::nullopt, PedalChoice::OptionUnread},
        {{76, false, true}, std::nullopt, PedalChoice::Single},
    };
    for (const Choice& c : choices)
        EXPECT_EQ(pedalChoice(c.facts, c.dual), c.choice) << c.facts.step;
    // The offset 27 is also that of the left pedal in the table below.
    EXPECT_EQ(singlePedalOffset(true), 4);
    EXPECT_EQ(singlePedalOffset(false), 27);

    struct Side {
        std::vector<std::uint8_t> data;
        std::string name;
        int offset;
    };
    // Right is the answer whenever nothing speaks for the left, as with an empty reply. 0x20 in
    // the third byte means left, and 0xDF, which has each bit but that one, shows that no other
    // bit counts. In the last case the first of two switch bytes decides, although the second is
    // 0.
    const Side sides[] = {
        {{}, "Right", 28},
        {{0, 0x10, 0x20}, "Left", 27},
        {{0, 0x10, 0xDF}, "Right", 28},
        {{0, 0x00, 0x20}, "Right", 28}, // no switch bytes counted
        {{0, 0x21, 0x20, 0x00}, "Left", 27},
    };
    for (const Side& s : sides) {
        const PedalSide side = dualPedalSide(s.data);
        EXPECT_EQ(side.name, s.name);
        EXPECT_EQ(side.offset, s.offset);
    }
}

// The three answers have to be told apart: a line is read, is kept as not applicable, or is hidden
// altogether.
TEST(VehicleInfoLines, GateMatrix) {
    struct Case {
        InfoFacts facts;
        const char* item;
        LineUse use;
    };
    // The base case. The facts below differ from it, or from one another, in as little as
    // possible, so that a changed answer points to the fact that caused it.
    const InfoFacts own{79, false, false, "7QZ334", "7QZ300"};
    // Takes the facts by value, so the shared base cases keep their step of 79.
    auto at = [](InfoFacts f, int step) {
        f.step = step;
        return f;
    };
    const InfoFacts other{79, true, false, "7QZ334", "7QZ300"};
    const InfoFacts gas{79, false, false, "7QZ334", "7QZ5134"};
    const InfoFacts later{79, false, true, "7QZ334", "7QZ300"};
    const InfoFacts later383{79, false, true, "7QZ383", "7QZ300"};
    // Written in small letters on purpose: the part number has to be recognised in either case.
    const InfoFacts earlier317{79, false, false, "7qz317", "7QZ300"};
    // The steps come in pairs around the limits 16, 28, 36 and 69. Below the limit O4 is not
    // applicable while O10 is hidden, so the item decides which it is. The later family opens O16,
    // but part 383 closes it again. Another make overrules the step: at 79 its O8 is not
    // applicable and its O10 hidden.
    const Case cases[] = {
        {at(own, 15), "O4", LineUse::NotApplicable},
        {at(own, 15), "O17", LineUse::NotApplicable},
        {at(own, 16), "O4", LineUse::Read},
        {at(own, 16), "O6", LineUse::Read},
        {at(own, 27), "O10", LineUse::Hidden},
        {at(own, 27), "O27", LineUse::Hidden},
        {at(own, 28), "O10", LineUse::Read},
        {at(own, 35), "O13", LineUse::Hidden},
        {at(own, 35), "O12", LineUse::Hidden},
        {at(own, 35), "O14", LineUse::Hidden},
        {at(own, 36), "O13", LineUse::Read},
        {at(own, 36), "O25", LineUse::Read},
        {at(own, 36), "O26", LineUse::Read},
        {at(own, 68), "O28", LineUse::Hidden},
        {at(own, 68), "O15", LineUse::Hidden},
        {at(own, 68), "cmdDrvIncInfo", LineUse::Hidden},
        {at(own, 69), "O28", LineUse::Read},
        {at(own, 69), "cmdDrvIncInfo", LineUse::Read},
        {at(later, 75), "O30", LineUse::Read},
        {at(later, 76), "O30", LineUse::Read},
        {own, "O16", LineUse::Hidden},
        {later, "O16", LineUse::Read},
        {later, "O32", LineUse::Read},
        {later383, "O16", LineUse::Hidden},
        {later383, "O31", LineUse::Hidden},
        {earlier317, "O11", LineUse::Hidden},
        {own, "O11", LineUse::Read},
        {own, "GovernorType", LineUse::Read},
        {gas, "GovernorType", LineUse::Hidden},
        {gas, "O22", LineUse::Read},
        {other, "GovernorType", LineUse::Hidden},
        {other, "E1", LineUse::NotApplicable},
        {other, "O8", LineUse::NotApplicable},
        {other, "O24", LineUse::NotApplicable},
        {other, "O10", LineUse::Hidden},
        {other, "O14", LineUse::Hidden},
        {other, "cmdDrvIncInfo", LineUse::Hidden},
        {other, "O1", LineUse::Read},
        {other, "E4", LineUse::Read},
        {other, "V3", LineUse::Read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " at step " + std::to_string(c.facts.step) + " part " +
                     c.facts.eecuPart + (c.facts.otherMakeEngine ? " other make" : "") +
                     (c.facts.advancedEngine ? " later family" : ""));
        EXPECT_EQ(lineUse(c.item, c.facts), c.use);
    }
}

// The number is the run of digits after "7QZ", and letters behind it are ignored. Without a digit
// there the result is 0. An X before the digits is skipped for the engine's part, so 7QZX326A
// gives 326, but not for the other one, where 7QZX49 gives 0.
TEST(VehicleInfoLines, PartNumbers) {
    EXPECT_EQ(enginePartNumber("7QZ383"), 383);
    EXPECT_EQ(enginePartNumber("7QZX326A"), 326);
    EXPECT_EQ(enginePartNumber("7QZ32"), 32);
    EXPECT_EQ(enginePartNumber("7QZ"), 0);
    EXPECT_EQ(enginePartNumber("7QZA12"), 0);
    EXPECT_EQ(vecuPartNumber("7QZ349A01"), 349);
    EXPECT_EQ(vecuPartNumber("7QZX49"), 0);
}

// A rating the library never received (-1) shows a blank and 0; no locale's separators.
TEST(VehicleInfoLines, RatingTexts) {
    EXPECT_EQ(ratingText(-1, 1.0), " 0");
    // The -1 is replaced before the factor is applied; otherwise a quarter of it would show as a
    // negative fraction.
    EXPECT_EQ(ratingText(-1, 0.25), " 0");
    EXPECT_EQ(ratingText(0, 0.25), " 0");
    EXPECT_EQ(ratingText(435, 1.0), " 435");
    // 7202 * 0.25 = 1800.5, a value with four digits before the point, where a locale's thousands
    // separator would show. The blank in front belongs to the text.
    EXPECT_EQ(ratingText(7202, 0.25), " 1800.5");
    EXPECT_EQ(ratingText(435, 0.745), " 324.075");
    EXPECT_EQ(receivedRating(-1), 0);
}

TEST(VehicleInfoLines, TorqueLimitMessage) {
    struct Applies {
        int v;
        int n;
        const char* part;
        bool applies;
    };
    // The number 349 applies with 383, while its neighbours 348 and 352 do not. Part 326 needs the
    // letter A behind it, in either case, so the whole part text is passed along with its number.
    const Applies applies[] = {
        {349, 383, "7QZ383", true},  {352, 383, "7QZ383", false}, {348, 383, "7QZ383", false},
        {349, 326, "7QZ326A", true}, {349, 326, "7QZ326", false}, {349, 326, "7qz326a", true},
        {379, 327, "7QZ327", true},
    };
    for (const Applies& a : applies)
        EXPECT_EQ(torqueLimitCheckApplies(a.v, a.n, a.part), a.applies) << a.v << " " << a.part;

    struct Ratio {
        int b;
        const char* text;
    };
    // The ratio comes in hundredths: 1250 is 12.5. The text has no zero before the point and none
    // at the end, but the point itself stays, so 75 gives ".75" and 300 gives "3.". 5 keeps the
    // zero after the point, as ".05".
    for (const Ratio& r : {Ratio{1250, "12.5"}, Ratio{75, ".75"}, Ratio{300, "3."},
                           Ratio{1234, "12.34"}, Ratio{5, ".05"}, Ratio{-150, "-1.5"}})
        EXPECT_EQ(gearRatioText(r.b), r.text) << r.b;

    std::array<int, 23> gears{};
    gears[7] = 1250;
    EXPECT_EQ(torqueLimitMessage(1250, gears),
              "The manufacturer torque limit may be applied beginning at a gear ratio of 12.5 "
              "where 12.5 is the ratio in OEMMaxTLGear");
    // The ratio has to equal one of the gears exactly; 1300 matches none, so there is no message.
    EXPECT_FALSE(torqueLimitMessage(1300, gears));
    // The first entry does not count as a gear: 500 stands there and still brings no message.
    gears[0] = 500;
    EXPECT_FALSE(torqueLimitMessage(500, gears));
    EXPECT_FALSE(torqueLimitMessage(0, gears)); // most gears are 0
}

TEST(DriverIncentiveValues, CaptionsInEachUnitSystem) {
    struct Units {
        const char* name;
        bool metric;
        bool imperial;
    };
    const Units systems[] = {
        {"English", false, false}, {"Metric", true, false}, {"Imperial", false, true}};
    const IncentiveValue& rsl = IncentiveValues[0];
    const IncentiveValue& target = IncentiveValues[5];
    // The two values are picked by position. If the table's order changes, the test stops here and
    // does not compare the captions of other values.
    ASSERT_EQ(std::string(rsl.label), "lblRSL");
    ASSERT_EQ(std::string(target.label), "lblIncMpgTarget");
    struct Case {
        int system;
        const IncentiveValue* value;
        // Empty when the word could not be read, which shows "N/A"; a word of 0 is a real value
        // and shows " 0 mph".
        std::optional<unsigned> word;
        std::string caption;
    };
    // The padding blanks are part of the caption. A number brings one more blank of its own, "N/A"
    // does not.
    const std::string rslPrefix = "Road Speed Limit:              ";
    const std::string targetPrefix = "Incentive Fuel Economy Target:      ";
    // 16480 for 40 mph makes 412 to the mile per hour, so 206 is exactly a half and has to round
    // up to 1. The target comes in hundredths of a mpg: 1000 is 10 mpg, which gives 4.25 kpl or
    // 12.01 imperial mpg. The imperial system changes the fuel economy only; its speeds stay in
    // mph.
    const Case cases[] = {
        {0, &rsl, 16480, rslPrefix + " 40 mph"},
        {1, &rsl, 16480, rslPrefix + " 64 kph"},
        {2, &rsl, 16480, rslPrefix + " 40 mph"},
        {0, &rsl, 0, rslPrefix + " 0 mph"},
        {0, &rsl, 206, rslPrefix + " 1 mph"},
        {0, &rsl, std::nullopt, rslPrefix + "N/A"},
        {0, &target, 1250, targetPrefix + " 12.5 mpg"},
        {0, &target, 1200, targetPrefix + " 12 mpg"},
        {1, &target, 1000, targetPrefix + " 4.25 kpl"},
        {2, &target, 1000, targetPrefix + " 12.01 imp. mpg"},
        {1, &target, std::nullopt, targetPrefix + "N/A"},
    };
    for (const Case& c : cases) {
        const Units& u = systems[c.system];
        SCOPED_TRACE(std::string(u.name) + " " + c.value->label);
        // Fresh tables for each case, so that no name or factor of the system before carries over.
        session::UnitNamesRecord names;
        session::UnitFactorsRecord factors;
        session::fillUnitTables(u.metric, u.imperial, false, names, factors);
        EXPECT_EQ(incentiveCaption(*c.value, c.word, names, factors), c.caption);
    }
}

// The custom PTO pair tables and their rules without widgets: the requirement codec, the
// option box lock rules, the value corrections, the save's settling passes and the words the
// save builds.
#include "ptocustom/ptopair.h"

#include <gtest/gtest.h>

namespace {

namespace pc = ::ptocustom;
namespace dc = ::drivectl;
using dc::Group;
using pc::OptionBox;
using pc::ValueRow;

const pc::PtoPair& pair = pc::pto12();

constexpr std::array<Group, 3> Groups{Group::Engagement, Group::Dropout, Group::TempDropout};

// ---- Codec -------------------------------------------------------------------------------

// Every combo of both PTOs, with every (mask, state) of its input bit, among words whose
// other bits are all set: the combo shows the coding, and encoding what it shows changes only
// its own bit pair (a state bit without its mask bit is written cleared).
TEST(PtoCustomCodec, EveryComboEveryCoding) {
    struct Coding {
        bool mask, state;
        int position;
    };
    const Coding codings[] = {
        {false, false, 0}, {false, true, 0}, {true, true, 1}, {true, false, 2}};
    for (int pto = 0; pto < 2; ++pto) {
        for (const pc::InputRow& row : pair.ptos[static_cast<std::size_t>(pto)].rows) {
            for (const Group g : Groups) {
                for (const Coding& c : codings) {
                    SCOPED_TRACE(testing::Message() << "pto " << pto << " input " << row.input
                                                    << " group " << static_cast<int>(g) << " mask "
                                                    << c.mask << " state " << c.state);
                    dc::ControlWords words{
                        0x1234, {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}};
                    auto& w = words.group(g);
                    if (!c.mask)
                        w.mask = static_cast<std::uint16_t>(w.mask & ~row.input);
                    if (!c.state)
                        w.state = static_cast<std::uint16_t>(w.state & ~row.input);
                    pc::Selections s;
                    pc::decodeSwitches(pair, pto, words, s);
                    const int combo = row.combos[static_cast<std::size_t>(g)];
                    EXPECT_EQ(s.at(combo), c.position);
                    const dc::ControlWords encoded = pc::encodeSwitches(pair, pto, words, s);
                    dc::ControlWords expected = words;
                    if (!c.mask)
                        expected.group(g).state =
                            static_cast<std::uint16_t>(expected.group(g).state & ~row.input);
                    EXPECT_EQ(encoded, expected);
                }
            }
        }
    }
}

// Encoding every combo on Ignore leaves in each word only the bits no combo codes: 0x0001,
// the PTO's own bit and 0x0400 and above, as they were.
TEST(PtoCustomCodec, UncodedBitsAreKept) {
    for (int pto = 0; pto < 2; ++pto) {
        const std::uint16_t own = pair.ptos[static_cast<std::size_t>(pto)].ownBit;
        const std::uint16_t kept = static_cast<std::uint16_t>(0xFC01 | own);
        pc::Selections s;
        for (const int i : pair.conflictOrder)
            s[i] = 0;
        const dc::ControlWords all{0xFFFF, {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}};
        const dc::ControlWords e = pc::encodeSwitches(pair, pto, all, s);
        for (const Group g : Groups) {
            EXPECT_EQ(e.group(g).mask, kept) << pto;
            EXPECT_EQ(e.group(g).state, kept) << pto;
        }
        EXPECT_EQ(e.option, 0xFFFF);
    }
}

TEST(PtoCustomCodec, TheComboMapCoversEachIndexOnce) {
    std::map<int, int> seen;
    for (const auto& side : pair.ptos)
        for (const auto& row : side.rows)
            for (const int i : row.combos)
                ++seen[i];
    EXPECT_EQ(seen.size(), 48u);
    for (const auto& [index, count] : seen) {
        EXPECT_EQ(count, 1) << index;
        EXPECT_TRUE((index >= 0 && index <= 37) || (index >= 76 && index <= 85)) << index;
    }
    EXPECT_EQ(pair.conflictOrder.size(), 48u);
    EXPECT_EQ(pc::comboAt(pair, 0, Group::Dropout, dc::Input::ParkBrake), 7);
    EXPECT_EQ(pc::comboAt(pair, 1, Group::Dropout, dc::Input::ParkBrake), 30);
    EXPECT_EQ(pc::comboAt(pair, 1, Group::Engagement, dc::Input::Control1), 35);
    EXPECT_EQ(pc::comboAt(pair, 1, Group::TempDropout, dc::Input::Control2), 19);
}

// ---- Gates -------------------------------------------------------------------------------

TEST(PtoCustomGates, PresenceAndDriveshaft) {
    struct Case {
        std::uint8_t b164, b165;
        bool driveshaft;
        std::vector<int> closed; // combos of the pair whose gate is shut
    };
    const Case cases[] = {
        {0x00, 0x00, false, {5, 12, 15, 32, 25, 22, 6, 13, 16, 31, 24, 21,
                             2, 9,  17, 35, 28, 20, 3, 10, 18, 34, 27, 19}},
        {0x30, 0x01, false, {5, 12, 15, 32, 25, 22, 3, 10, 18, 34, 27, 19}},
        {0x11, 0x11, true, {37}},
        {0x11, 0x11, false, {}},
    };
    for (const Case& c : cases) {
        const pc::Presence presence = pc::presenceFrom(c.b164, c.b165, c.driveshaft);
        for (const int i : pair.conflictOrder) {
            const bool closed = std::find(c.closed.begin(), c.closed.end(), i) != c.closed.end();
            EXPECT_EQ(pc::comboGateOpen(pair, i, presence), !closed)
                << int(c.b164) << " " << int(c.b165) << " combo " << i;
        }
    }
}

// ---- Lock rules --------------------------------------------------------------------------

TEST(PtoCustomOptions, LockRuleSequences) {
    using B = OptionBox;
    struct Step {
        B box;
        bool on;
    };
    struct Case {
        const char* name;
        pc::OptionBoxes start;
        bool singleSpeed;
        std::vector<Step> steps;
        std::array<bool, 4> checked; // Autoset, Jump, Hold, Dropout
        std::array<bool, 4> enabled;
    };
    const pc::OptionBoxes fresh{{false, false, true, false}, {true, true, true, true}};
    const Case cases[] = {
        {"autoset on", fresh, false, {{B::Autoset, true}}, {1, 0, 0, 0}, {1, 1, 0, 0}},
        {"autoset off again",
         fresh,
         false,
         {{B::Autoset, true}, {B::Autoset, false}},
         {0, 0, 0, 0},
         {1, 1, 1, 1}},
        {"autoset off with jump",
         fresh,
         false,
         {{B::JumpToMinimum, true}, {B::Autoset, true}, {B::Autoset, false}},
         {0, 1, 0, 0},
         {1, 1, 0, 1}},
        {"dropout on", fresh, false, {{B::DropoutAboveMax, true}}, {0, 0, 1, 1}, {0, 1, 1, 1}},
        {"dropout off",
         fresh,
         false,
         {{B::DropoutAboveMax, true}, {B::DropoutAboveMax, false}},
         {0, 0, 1, 0},
         {1, 1, 1, 1}},
        {"jump on and off",
         fresh,
         false,
         {{B::JumpToMinimum, true}, {B::JumpToMinimum, false}},
         {0, 0, 0, 0},
         {1, 1, 1, 1}},
        // Dropout unchecks Autoset, whose rule re-enables Hold and Dropout before Autoset is
        // disabled.
        {"autoset then dropout",
         fresh,
         false,
         {{B::Autoset, true}, {B::DropoutAboveMax, true}},
         {0, 0, 0, 1},
         {0, 1, 1, 1}},
        {"single speed never enables hold",
         fresh,
         true,
         {{B::Autoset, true},
          {B::Autoset, false},
          {B::JumpToMinimum, true},
          {B::JumpToMinimum, false}},
         {0, 0, 0, 0},
         {1, 1, 0, 1}},
        {"hold changes nothing",
         fresh,
         false,
         {{B::HoldMinimum, false}},
         {0, 0, 0, 0},
         {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::OptionBoxes boxes = c.start;
        for (const Step& s : c.steps)
            pc::setOption(boxes, s.box, s.on, c.singleSpeed);
        EXPECT_EQ(boxes.checked, c.checked);
        EXPECT_EQ(boxes.enabled, c.enabled);
    }
}

TEST(PtoCustomOptions, FillFromTheStoredWord) {
    struct Case {
        std::uint16_t option;
        std::array<bool, 4> checked;
        std::array<bool, 4> enabled;
    };
    const Case cases[] = {
        {0x8000, {0, 0, 1, 0}, {1, 1, 1, 1}},
        {0x8002, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {0x8004, {0, 0, 0, 0}, {1, 1, 0, 1}},
        {0x8010, {1, 0, 0, 0}, {1, 1, 0, 0}},
        {0x8100, {0, 1, 0, 0}, {1, 1, 0, 1}},
        // Autoset and dropout stored together: as the rules leave them.
        {0x8011, {0, 0, 0, 1}, {0, 1, 1, 1}},
        {0x0000, {0, 0, 0, 0}, {1, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        pc::OptionBoxes boxes;
        pc::fillOptions(boxes, c.option);
        EXPECT_EQ(boxes.checked, c.checked);
        EXPECT_EQ(boxes.enabled, c.enabled);
    }
}

// ---- Values ------------------------------------------------------------------------------

TEST(PtoCustomValues, Corrections) {
    struct Case {
        ValueRow row;
        const char* text;
        const char* hold;
        const char* expected;
    };
    const Case cases[] = {
        {ValueRow::AccelRamp, "", "", "50"},
        {ValueRow::AccelRamp, "20", "", "50"},
        {ValueRow::DecelRamp, "2500", "", "2000"},
        {ValueRow::DecelRamp, "1000", "", "1000"},
        {ValueRow::AccelRamp, "0050", "", "0050"},
        {ValueRow::Hold, "", "", "0"},
        {ValueRow::Hold, "3", "", "0"},
        {ValueRow::Hold, "5", "", "5"},
        {ValueRow::Hold, "2000", "", "2000"},
        {ValueRow::Hold, "2001", "", "2000"},
        {ValueRow::Hold, "-7", "", "0"},
        {ValueRow::AccelBump, "1234", "100", "1200"},
        {ValueRow::AccelBump, "300", "100", "300"},
        {ValueRow::DecelBump, "50", "100", "0"},
        {ValueRow::AccelBump, "700", "0", "0"},
        {ValueRow::AccelBump, "0", "1", "0"},
        {ValueRow::DecelBump, "2500", "300", "1800"},
        {ValueRow::AccelBump, "", "100", "0"},
        {ValueRow::AccelBump, "-40", "100", "0"},
        {ValueRow::AccelBump, "99999999999999999", "250", "2000"},
        {ValueRow::AccelRamp, "12abc", "", "50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.hold);
        std::string out;
        switch (c.row) {
        case ValueRow::AccelRamp:
        case ValueRow::DecelRamp:
            out = pc::correctedRamp(c.text);
            break;
        case ValueRow::Hold:
            out = pc::correctedHold(c.text);
            break;
        default:
            out = pc::correctedBump(c.text, c.hold);
        }
        EXPECT_EQ(out, c.expected);
    }
}

TEST(PtoCustomValues, AHoldReCorrectsEveryBumpOfThePair) {
    pc::PairValues v{};
    v[0] = {"1234", "700", "100", "50", "50"};
    v[1] = {"1000", "250", "300", "50", "50"};
    pc::leaveValue(pair, v, 0, ValueRow::Hold);
    EXPECT_EQ(v[0][0], "1200");
    EXPECT_EQ(v[0][1], "700");
    EXPECT_EQ(v[1][0], "900");
    EXPECT_EQ(v[1][1], "0");
    v[1][2] = "3";
    pc::leaveValue(pair, v, 1, ValueRow::Hold);
    EXPECT_EQ(v[1][2], "0");
    EXPECT_EQ(v[1][0], "0");
    EXPECT_EQ(v[0][0], "1200");
}

// The save corrects each PTO's hold before its bumps.
TEST(PtoCustomValues, TheSavePassCorrectsTheHoldFirst) {
    pc::PairValues v{};
    v[0] = {"2000", "1234", "2001", "20", "2500"};
    v[1] = {"2500", "", "300", "", "0050"};
    pc::settleValues(pair, v);
    EXPECT_EQ(v[0], (std::array<std::string, 5>{"2000", "0", "2000", "50", "2000"}));
    EXPECT_EQ(v[1], (std::array<std::string, 5>{"1800", "0", "300", "50", "0050"}));
}

TEST(PtoCustomValues, BumpHints) {
    EXPECT_EQ(pc::bumpHint("0"), "The valid range for this parameter is 0 RPM.");
    EXPECT_EQ(pc::bumpHint(""), "The valid range for this parameter is 0 RPM.");
    EXPECT_EQ(pc::bumpHint("250"), "The valid range for this parameter is 250 to 2000 RPM.");
}

// ---- Conflicts and the dropout rule ------------------------------------------------------

TEST(PtoCustomConflicts, TheSavePassInOrder) {
    pc::Selections s;
    for (const int i : pair.conflictOrder)
        s[i] = 0;
    // PTO 1 park brake: engagement ON, dropout ON, temporary OFF (stored contradictions).
    s[0] = 1;
    s[7] = 1;
    s[78] = 2;
    // PTO 2 clutch: engagement and dropout Pedal Pushed.
    s[36] = 1;
    s[29] = 1;
    // PTO 2 Control 1: dropout ON and temporary OFF.
    s[28] = 1;
    s[20] = 2;
    std::vector<dc::RequirementReset> resets;
    const std::vector<int> reset = pc::resolveAll(pair, s, &resets);
    // Combo 0 runs first: its dropout partner yields; combo 20
    // (temporary Control 1 of PTO 2) runs before 28 and resets the dropout; 29 runs before
    // 36 and resets the engagement.
    EXPECT_EQ(reset, (std::vector<int>{7, 28, 36}));
    ASSERT_EQ(resets.size(), 3u);
    EXPECT_EQ(resets[0].message, "Engagement Requirement cannot be the same as Dropout "
                                 "Requirement.  To correct this problem, the Dropout switch "
                                 "setting will be changed.");
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[7], 0);
    EXPECT_EQ(s[78], 2); // differs from the engagement, and the dropout yielded
    EXPECT_EQ(s[20], 2);
    EXPECT_EQ(s[28], 0);
    EXPECT_EQ(s[29], 1);
    EXPECT_EQ(s[36], 0);
    for (const auto& side : pair.ptos)
        for (const auto& row : side.rows)
            EXPECT_FALSE(dc::contradicts({s[row.combos[0]], s[row.combos[1]], s[row.combos[2]]}));
}

TEST(PtoCustomConflicts, DropoutRequirementCountsPresentInputsOnly) {
    pc::Selections s;
    for (const int i : pair.conflictOrder)
        s[i] = 0;
    const pc::Presence none = pc::presenceFrom(0, 0, false);
    EXPECT_FALSE(pc::hasDropoutRequirement(pair, 0, s, none));
    s[12] = 1; // PTO 1 dropout on PTO 3
    EXPECT_FALSE(pc::hasDropoutRequirement(pair, 0, s, none));
    EXPECT_TRUE(pc::hasDropoutRequirement(pair, 0, s, pc::presenceFrom(0x01, 0, false)));
    s[77] = 2; // service brake
    EXPECT_TRUE(pc::hasDropoutRequirement(pair, 0, s, none));
    EXPECT_FALSE(pc::hasDropoutRequirement(pair, 1, s, none));
    s[0] = 1; // an engagement does not count
    s[78] = 1;
    EXPECT_FALSE(pc::hasDropoutRequirement(pair, 1, s, none));
}

// ---- Words the save builds ---------------------------------------------------------------

TEST(PtoCustomWords, CustomOptionWords) {
    struct Case {
        std::uint16_t loaded;
        std::array<bool, 4> checked; // Autoset, Jump, Hold, Dropout
        std::uint16_t expected;
    };
    const Case cases[] = {
        {0x7E00, {0, 0, 1, 0}, 0x8040}, {0x7E00, {0, 1, 0, 0}, 0x8140},
        {0x7EFF, {0, 0, 0, 0}, 0x8044}, // single speed kept: 0x02 cleared
        {0x0002, {1, 0, 0, 0}, 0x8050}, // autoset clears 0x02
        {0x0002, {1, 0, 1, 0}, 0x8050}, {0x0000, {0, 0, 0, 0}, 0x8042},
        {0x00A8, {0, 0, 1, 1}, 0x8041},
    };
    for (const Case& c : cases) {
        pc::OptionBoxes boxes;
        boxes.checked = c.checked;
        EXPECT_EQ(pc::customOption(c.loaded, boxes), c.expected) << c.loaded;
    }
}

TEST(PtoCustomWords, StandardWords) {
    EXPECT_EQ(pc::standardOption(pair.ptos[0], 0x8010), 0x0042);
    EXPECT_EQ(pc::standardOption(pair.ptos[1], 0x8010), 0x0042);
    EXPECT_EQ(pc::standardOption(pair.ptos[0], 0x0004), 0x0044);
    EXPECT_EQ(pc::standardOption(pair.ptos[1], 0x0004), 0x0046);
    const auto w1 = dc::toArray(pair.ptos[0].standardRequirements);
    const auto w2 = dc::toArray(pair.ptos[1].standardRequirements);
    EXPECT_EQ((std::array<std::uint16_t, 6>{w1[1], w1[2], w1[3], w1[4], w1[5], w1[6]}),
              (std::array<std::uint16_t, 6>{0x12, 0x10, 0x1A, 0x0A, 0x10, 0x00}));
    EXPECT_EQ((std::array<std::uint16_t, 6>{w2[1], w2[2], w2[3], w2[4], w2[5], w2[6]}),
              (std::array<std::uint16_t, 6>{0x22, 0x20, 0x2A, 0x0A, 0x20, 0x00}));
    // The standard words read as the standard requirements: own switch ON to engage with the
    // service brake OFF; own switch OFF, clutch pushed and service brake ON to drop out.
    pc::Selections s;
    pc::decodeSwitches(pair, 1, pair.ptos[1].standardRequirements, s);
    EXPECT_EQ(s.at(81), 2);
    EXPECT_EQ(s.at(82), 1);
    EXPECT_EQ(s.at(29), 1);
}

TEST(PtoCustomWords, CustomRequirementsSetTheOwnBit) {
    pc::Selections s;
    for (const int i : pair.conflictOrder)
        s[i] = 0;
    s[4] = 1;  // PTO 1 engagement on PTO 2
    s[11] = 2; // PTO 1 dropout on PTO 2 OFF
    const dc::ControlWords loaded{0, {0x0401, 0x00E0}, {0x0010, 0x0010}, {0x8000, 0x0000}};
    const dc::ControlWords w = pc::customRequirements(pair, 0, loaded, s);
    EXPECT_EQ(w.engagement, (dc::RequirementWords{0x0431, 0x0030}));
    EXPECT_EQ(w.dropout, (dc::RequirementWords{0x0030, 0x0010}));
    EXPECT_EQ(w.tempDropout, (dc::RequirementWords{0x8000, 0x0000}));
}

} // namespace

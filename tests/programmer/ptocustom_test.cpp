// The custom PTO pair tables and their rules without widgets: the requirement codec, the
// option box lock rules, the value corrections, the save's settling passes and the words the
// save builds.
#include "ptocustom/ptopair.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace pc = ::ptocustom;
namespace dc = ::drivectl;
using dc::Group;
using pc::OptionBox;
using pc::ValueRow;

// Runs the custom PTO logic on plain values, with no window and no truck, and compares the results
// with literal expectations. Two constant tables, one for PTO 1-2 and one for PTO 3-4, drive the
// same functions: control words are decoded into a map from combo index to position, the passes
// change that map or the typed texts in place, and the map is encoded back into words. Each test
// builds its own selections, boxes and values, so the tests share nothing but the constant tables
// and can run in any order.
const pc::PtoPair& pair = pc::pto12();

// The numeric value of a group also indexes the three combos of an input row, so combos[0] is
// engagement, combos[1] dropout and combos[2] temporary dropout. Reordering either one alone would
// make the codec tests look at the wrong combo.
constexpr std::array<Group, 3> Groups{Group::Engagement, Group::Dropout, Group::TempDropout};

// ---- Codec -------------------------------------------------------------------------------

// Every combo of both PTOs, with every (mask, state) of its input bit, among words whose
// other bits are all set: the combo shows the coding, and encoding what it shows changes only
// its own bit pair (a state bit without its mask bit is written cleared).
TEST(PtoCustomCodec, EveryComboEveryCoding) {
    // One way a bit pair can stand in the words, and the combo position it must decode to: 0 is
    // Ignore, 1 is ON and 2 is OFF. The mask bit says whether the input matters at all, the state
    // bit which level is wanted.
    struct Coding {
        bool mask, state;
        int position;
    };
    // Four bit codings share three positions: with the mask bit clear, both values of the state
    // bit read as 0. That is why the second coding cannot survive a decode and encode unchanged.
    const Coding codings[] = {
        {false, false, 0}, {false, true, 0}, {true, true, 1}, {true, false, 2}};
    // The loop variable hides the PTO 1-2 reference of the same name, so the body works on
    // whichever table is being visited.
    for (const pc::PtoPair* pair : {&pc::pto12(), &pc::pto34()})
        for (int pto = 0; pto < 2; ++pto) {
            for (const pc::InputRow& row : pair->ptos[static_cast<std::size_t>(pto)].rows) {
                for (const Group g : Groups) {
                    for (const Coding& c : codings) {
                        SCOPED_TRACE(testing::Message()
                                     << pair->screenName << " pto " << pto << " input " << row.input
                                     << " group " << static_cast<int>(g) << " mask " << c.mask
                                     << " state " << c.state);
                        // The option word has a value of its own, so that an encoder touching it
                        // would show. With every requirement bit set, the neighbouring combos
                        // decode to 1 and must encode back to set bits.
                        dc::ControlWords words{
                            0x1234, {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}};
                        auto& w = words.group(g);
                        // Clearing is done per bit: for input 0x0004 with the mask off and the
                        // state on, the mask becomes 0xFFFB and the state stays 0xFFFF.
                        if (!c.mask)
                            w.mask = static_cast<std::uint16_t>(w.mask & ~row.input);
                        if (!c.state)
                            w.state = static_cast<std::uint16_t>(w.state & ~row.input);
                        pc::Selections s;
                        pc::decodeSwitches(*pair, pto, words, s);
                        const int combo = row.combos[static_cast<std::size_t>(g)];
                        // The map starts empty for each coding, so at() throws if the decoder left
                        // this combo out, where operator[] would pass a missing combo off as
                        // position 0.
                        EXPECT_EQ(s.at(combo), c.position);
                        const dc::ControlWords encoded = pc::encodeSwitches(*pair, pto, words, s);
                        // The expectation starts from the input words, which makes the comparison
                        // cover the option word, the other groups and the other bits too. In the
                        // example of mask 0xFFFB and state 0xFFFF, the expected state is 0xFFFB,
                        // since Ignore writes both bits as zero.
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
    for (const pc::PtoPair* pair : {&pc::pto12(), &pc::pto34()})
        for (int pto = 0; pto < 2; ++pto) {
            const std::uint16_t own = pair->ptos[static_cast<std::size_t>(pto)].ownBit;
            // The rows of one PTO code the bits from 0x0002 to 0x0200 except that PTO's own bit.
            // PTO 1 owns 0x0010, so its kept bits are 0xFC01 | 0x0010 = 0xFC11.
            const std::uint16_t kept = static_cast<std::uint16_t>(0xFC01 | own);
            pc::Selections s;
            // The save order names the combos of both PTOs, which makes it a handy list for
            // filling the map. The encoder is still asked for one PTO at a time.
            for (const int i : pair->conflictOrder)
                s[i] = 0;
            const dc::ControlWords all{
                0xFFFF, {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}};
            const dc::ControlWords e = pc::encodeSwitches(*pair, pto, all, s);
            for (const Group g : Groups) {
                EXPECT_EQ(e.group(g).mask, kept) << pair->screenName << pto;
                EXPECT_EQ(e.group(g).state, kept) << pair->screenName << pto;
            }
            // The option word belongs to the option boxes, so encoding switches has to pass it
            // through.
            EXPECT_EQ(e.option, 0xFFFF);
        }
}

// Counts how often each combo index occurs in the table. Two PTOs with eight inputs and three
// groups give 48 places, and the ranges 0-37 and 76-85 hold 38 + 10 = 48 indexes, so a duplicate
// would necessarily leave another index out.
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
    // The save's conflict pass walks this list. Its length alone is checked here, against the same
    // 48 combos.
    EXPECT_EQ(pair.conflictOrder.size(), 48u);
    EXPECT_EQ(pc::comboAt(pair, 0, Group::Dropout, dc::Input::ParkBrake), 7);
    EXPECT_EQ(pc::comboAt(pair, 1, Group::Dropout, dc::Input::ParkBrake), 30);
    EXPECT_EQ(pc::comboAt(pair, 1, Group::Engagement, dc::Input::Control1), 35);
    EXPECT_EQ(pc::comboAt(pair, 1, Group::TempDropout, dc::Input::Control2), 19);
}

// ---- Gates -------------------------------------------------------------------------------

TEST(PtoCustomGates, PresenceAndDriveshaft) {
    // The two bytes are read by half: the low half of b164 tells of PTO 3 and the high half of PTO
    // 4, the low half of b165 of Control 1 and the high half of Control 2.
    struct Case {
        std::uint8_t b164, b165;
        bool driveshaft;
        std::vector<int> closed; // combos of the pair whose gate is shut
    };
    // In the second case 0x30 has an empty low half, so the six PTO 3 combos are shut and those of
    // PTO 4 open, while 0x01 opens Control 1 and leaves Control 2 shut. The last two cases differ
    // in the driveshaft flag alone, which shuts combo 37 when it is set.
    const Case cases[] = {
        {0x00, 0x00, false, {5, 12, 15, 32, 25, 22, 6, 13, 16, 31, 24, 21,
                             2, 9,  17, 35, 28, 20, 3, 10, 18, 34, 27, 19}},
        {0x30, 0x01, false, {5, 12, 15, 32, 25, 22, 3, 10, 18, 34, 27, 19}},
        {0x11, 0x11, true, {37}},
        {0x11, 0x11, false, {}},
    };
    for (const Case& c : cases) {
        const pc::Presence presence = pc::presenceFrom(c.b164, c.b165, c.driveshaft);
        // Open gates are checked as strictly as shut ones: a combo missing from the closed list
        // must be reported open.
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
    // One click on an option box, given as the state the box is set to.
    struct Step {
        B box;
        bool on;
    };
    // A run of clicks from a starting state. Only the state after the last step is compared, so a
    // rule that matters halfway needs a case that ends there.
    struct Case {
        const char* name;
        pc::OptionBoxes start;
        bool singleSpeed;
        std::vector<Step> steps;
        std::array<bool, 4> checked; // Autoset, Jump, Hold, Dropout
        std::array<bool, 4> enabled;
    };
    // Hold alone is checked and no box is locked, the same state that a stored word of 0x8000
    // fills in.
    const pc::OptionBoxes fresh{{false, false, true, false}, {true, true, true, true}};
    // Unlocking does not restore a check mark. Autoset on unchecks Hold and locks Hold and
    // Dropout; autoset off unlocks them, but Hold stays unchecked. With Jump checked, Hold also
    // stays locked after autoset goes off, because Jump holds a lock of its own on it.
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
        // The rule is applied to a box even while that box is locked: in "autoset then dropout"
        // the first step disables Dropout and the second still sets it. The function therefore
        // leaves it to its caller to keep clicks off disabled boxes.
        for (const Step& s : c.steps)
            pc::setOption(boxes, s.box, s.on, c.singleSpeed);
        EXPECT_EQ(boxes.checked, c.checked);
        EXPECT_EQ(boxes.enabled, c.enabled);
    }
}

// Loading a stored word must leave checks and locks as the click rules would. Bit 0x10 is Autoset,
// 0x100 Jump and 0x01 Dropout, while Hold is coded the other way round: it is checked when 0x02 is
// clear.
TEST(PtoCustomOptions, FillFromTheStoredWord) {
    struct Case {
        std::uint16_t option;
        std::array<bool, 4> checked;
        std::array<bool, 4> enabled;
    };
    // A clear 0x02 does not check Hold in every word. In 0x8004 bit 0x04, single speed, leaves
    // Hold unchecked and locked, and 0x0000, which lacks 0x8000, gives the same result.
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
    // The hold text matters to the bump rows alone; the ramp and hold corrections take no second
    // value.
    struct Case {
        ValueRow row;
        const char* text;
        const char* hold;
        const char* expected;
    };
    // A ramp is kept within 50 to 2000. A hold of 3 drops to 0 while 5 stands, and 2000 is the
    // top. A bump is first limited to 2000 and then rounded down to a multiple of the hold: 2500
    // with hold 300 becomes 2000, then 6 * 300 = 1800. A hold of 0 gives 0 instead of a division
    // by zero, and a number too long for an integer still ends at the limit.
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
        // The corrections work on text, not on numbers, so a value already in range keeps its
        // spelling: "0050" comes back with its zeros. The default branch serves both bump rows,
        // which share one rule.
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

// Leaving a hold box changes more than that box: the bumps of both PTOs are corrected again, each
// against the hold of its own PTO.
TEST(PtoCustomValues, AHoldReCorrectsEveryBumpOfThePair) {
    pc::PairValues v;
    // The five texts stand in the order of ValueRow: accel bump, decel bump, hold, accel ramp,
    // decel ramp.
    v[0] = {"1234", "700", "100", "50", "50"};
    v[1] = {"1000", "250", "300", "50", "50"};
    // PTO 1's hold of 100 turns 1234 into 1200 and keeps 700. PTO 2 is measured by its own 300, so
    // 1000 becomes 900 and 250, being smaller than one step, becomes 0.
    pc::leaveValue(pair, v, 0, ValueRow::Hold);
    EXPECT_EQ(v[0][0], "1200");
    EXPECT_EQ(v[0][1], "700");
    EXPECT_EQ(v[1][0], "900");
    EXPECT_EQ(v[1][1], "0");
    // A hold below the smallest accepted value becomes 0 first, and a hold of 0 then leaves no
    // bump but 0. PTO 1 keeps 1200, since its own hold is still 100.
    v[1][2] = "3";
    pc::leaveValue(pair, v, 1, ValueRow::Hold);
    EXPECT_EQ(v[1][2], "0");
    EXPECT_EQ(v[1][0], "0");
    EXPECT_EQ(v[0][0], "1200");
}

// The save corrects each PTO's hold before its bumps.
TEST(PtoCustomValues, TheSavePassCorrectsTheHoldFirst) {
    // The hold of 2001 must become 2000 before the accel bump of 2000 is looked at. Measured
    // against 2001 the bump would round down to 0, and correcting the hold later could not bring
    // it back.
    pc::PairValues v;
    v[0] = {"2000", "1234", "2001", "20", "2500"};
    v[1] = {"2500", "", "300", "", "0050"};
    pc::settleValues(pair, v);
    EXPECT_EQ(v[0], (std::array<std::string, 5>{"2000", "0", "2000", "50", "2000"}));
    EXPECT_EQ(v[1], (std::array<std::string, 5>{"1800", "0", "300", "50", "0050"}));

    // The second PTO's hold too is corrected before the first PTO's hold re-corrects its bumps.
    for (const pc::PtoPair* p : {&pc::pto12(), &pc::pto34()}) {
        pc::PairValues w;
        w[0] = {"100", "100", "100", "50", "50"};
        // The same trap across the pair: PTO 2's bumps of 2000 fit a hold of 2000 but not 2001. If
        // leaving PTO 1's hold re-corrected them while 2001 still stood, both would be lost as 0.
        w[1] = {"2000", "2000", "2001", "50", "50"};
        pc::settleValues(*p, w);
        EXPECT_EQ(w[1], (std::array<std::string, 5>{"2000", "2000", "2000", "50", "50"}));
    }
}

// The lower end of the hint is the hold itself, the smallest bump above zero that survives the
// rounding. An empty hold reads as 0, and then 0 is the sole value left.
TEST(PtoCustomValues, BumpHints) {
    EXPECT_EQ(pc::bumpHint("0"), "The valid range for this parameter is 0 RPM.");
    EXPECT_EQ(pc::bumpHint(""), "The valid range for this parameter is 0 RPM.");
    EXPECT_EQ(pc::bumpHint("250"), "The valid range for this parameter is 250 to 2000 RPM.");
}

// ---- Conflicts and the dropout rule ------------------------------------------------------

TEST(PtoCustomConflicts, TheSavePassInOrder) {
    // Each combo is visited in conflict order. The one visited first keeps its setting and a
    // partner in the same row that contradicts it goes back to Ignore, so the order decides which
    // requirement survives.
    pc::Selections s;
    for (const int i : pair.conflictOrder)
        s[i] = 0;
    // PTO 1 park brake: engagement ON, dropout ON, temporary OFF (stored contradictions).
    s[0] = 1;
    // Two equal settings in engagement and dropout contradict each other, since one input state
    // would then both engage and drop out.
    s[7] = 1;
    s[78] = 2;
    // PTO 2 clutch: engagement and dropout Pedal Pushed.
    s[36] = 1;
    s[29] = 1;
    // PTO 2 Control 1: dropout ON and temporary OFF.
    s[28] = 1;
    // Dropout and temporary dropout of one input clash even with different positions, here ON and
    // OFF; it is enough that neither is Ignore.
    s[20] = 2;
    std::vector<dc::RequirementReset> resets;
    const std::vector<int> reset = pc::resolveAll(pair, s, &resets);
    // Combo 0 runs first: its dropout partner yields; combo 20
    // (temporary Control 1 of PTO 2) runs before 28 and resets the dropout; 29 runs before
    // 36 and resets the engagement.
    EXPECT_EQ(reset, (std::vector<int>{7, 28, 36}));
    // An assertion and not an expectation, because the next statement reads the first element and
    // must not run on an empty list.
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
    // Whatever was reset, the pass has to leave each row of both PTOs free of contradictions, also
    // the rows that held none before.
    for (const auto& side : pair.ptos)
        for (const auto& row : side.rows)
            EXPECT_FALSE(dc::contradicts({s[row.combos[0]], s[row.combos[1]], s[row.combos[2]]}));
}

// Tells whether a PTO has some condition that drops it out. A setting on an input whose gate is
// shut does not count, because the truck lacks that input.
TEST(PtoCustomConflicts, DropoutRequirementCountsPresentInputsOnly) {
    pc::Selections s;
    for (const int i : pair.conflictOrder)
        s[i] = 0;
    const pc::Presence none = pc::presenceFrom(0, 0, false);
    EXPECT_FALSE(pc::hasDropoutRequirement(pair, 0, s, none));
    // The setting stays in the map while PTO 3 is absent, and the answer changes with the presence
    // alone: 0x01 in the first byte brings the input in.
    s[12] = 1; // PTO 1 dropout on PTO 3
    EXPECT_FALSE(pc::hasDropoutRequirement(pair, 0, s, none));
    EXPECT_TRUE(pc::hasDropoutRequirement(pair, 0, s, pc::presenceFrom(0x01, 0, false)));
    // OFF is a requirement just as ON is; what counts is that the position is not 0. The service
    // brake has no gate here, so it counts even with no input reported present.
    s[77] = 2; // service brake
    EXPECT_TRUE(pc::hasDropoutRequirement(pair, 0, s, none));
    EXPECT_FALSE(pc::hasDropoutRequirement(pair, 1, s, none));
    s[0] = 1; // an engagement does not count
    s[78] = 1;
    EXPECT_FALSE(pc::hasDropoutRequirement(pair, 1, s, none));
}

// ---- Words the save builds ---------------------------------------------------------------

TEST(PtoCustomWords, CustomOptionWords) {
    // The loaded word and the check marks on one side, the word the save writes on the other.
    struct Case {
        std::uint16_t loaded;
        std::array<bool, 4> checked; // Autoset, Jump, Hold, Dropout
        std::uint16_t expected;
    };
    // The word is rebuilt from 0x8040 and the boxes, and of the loaded bits only 0x04 is carried
    // over. Loaded 0x7EFF with nothing checked gives 0x8000 + 0x40 + 0x04 = 0x8044. Bit 0x02 is
    // written when Hold is unchecked, unless Autoset, Jump or single speed rules it out, as 0x8042
    // from 0x0000 shows.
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

// A PTO put back to standard loses its custom bits: 0x8010 becomes 0x0042. With single speed
// loaded the two sides part, PTO 1 getting 0x0044 without bit 0x02 and PTO 2 0x0046 with it.
TEST(PtoCustomWords, StandardWords) {
    EXPECT_EQ(pc::standardOption(pair.ptos[0], 0x8010), 0x0042);
    EXPECT_EQ(pc::standardOption(pair.ptos[1], 0x8010), 0x0042);
    EXPECT_EQ(pc::standardOption(pair.ptos[0], 0x0004), 0x0044);
    EXPECT_EQ(pc::standardOption(pair.ptos[1], 0x0004), 0x0046);
    // Element 0 is the option word and is left out here. The other six are mask and state of
    // engagement, dropout and temporary dropout. For PTO 1 the engagement pair 0x12 and 0x10 asks
    // for its own bit 0x10 ON and the service brake bit 0x02 OFF.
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

// In the engagement words the save sets the PTO's own bit and clears those of the other PTOs
// before it applies the combos. The dropout and temporary words get no such treatment.
TEST(PtoCustomWords, CustomRequirementsSetTheOwnBit) {
    pc::Selections s;
    for (const int i : pair.conflictOrder)
        s[i] = 0;
    s[4] = 1;  // PTO 1 engagement on PTO 2
    s[11] = 2; // PTO 1 dropout on PTO 2 OFF
    // Engagement traced: mask 0x0401 gains the own bit 0x10 and PTO 2's 0x20, giving 0x0431. State
    // 0x00E0 loses the other PTOs' bits, then gains 0x10 and 0x20, giving 0x0030. Dropout on PTO 2
    // OFF adds 0x20 to the mask alone, and 0x8000 passes through.
    const dc::ControlWords loaded{0, {0x0401, 0x00E0}, {0x0010, 0x0010}, {0x8000, 0x0000}};
    const dc::ControlWords w = pc::customRequirements(pair, 0, loaded, s);
    EXPECT_EQ(w.engagement, (dc::RequirementWords{0x0431, 0x0030}));
    EXPECT_EQ(w.dropout, (dc::RequirementWords{0x0030, 0x0010}));
    EXPECT_EQ(w.tempDropout, (dc::RequirementWords{0x8000, 0x0000}));
}

// With the combos a save takes given, every other combo's bits stay as loaded, state bits
// without their mask bits included.
TEST(PtoCustomWords, CustomRequirementsTakeOnlyTheGivenCombos) {
    pc::Selections s;
    for (const int i : pair.conflictOrder)
        s[i] = 0;
    s[11] = 1; // PTO 1 dropout on PTO 2 ON
    // Each group carries state bits that have no mask bit, such as 0x0004 beside mask 0x0010. A
    // full encoding would clear them, so they show whether an untaken combo was rewritten.
    const dc::ControlWords loaded{0, {0x0010, 0x0014}, {0x0008, 0x0204}, {0x0000, 0x0002}};
    const dc::ControlWords w = pc::customRequirements(pair, 0, loaded, s, pc::ComboSet{11});
    EXPECT_EQ(w.engagement, (dc::RequirementWords{0x0010, 0x0014}));
    // Combo 11 set to ON adds 0x20 to both words: 0x0008 becomes 0x0028 and 0x0204 becomes 0x0224.
    EXPECT_EQ(w.dropout, (dc::RequirementWords{0x0028, 0x0224}));
    EXPECT_EQ(w.tempDropout, loaded.tempDropout);
    // An empty set means that no combo is taken, which is not the same as leaving the argument
    // out: without it the whole PTO is encoded.
    const dc::ControlWords none = pc::customRequirements(pair, 0, loaded, s, pc::ComboSet{});
    EXPECT_EQ(none.dropout, loaded.dropout);
}

// ---- PTO 3-4 -----------------------------------------------------------------------------

const pc::PtoPair& pair34 = pc::pto34();

// Turns the steps of a pass, each a PTO and a row, into the index numbers of the boxes on the
// screen, so that an order can be compared as a plain list. The row's numeric value indexes
// valueBoxes.
std::vector<int> boxIndexes(const pc::PtoPair& p,
                            const std::vector<std::pair<int, ValueRow>>& order) {
    std::vector<int> out;
    for (const auto& [pto, row] : order)
        out.push_back(
            p.ptos[static_cast<std::size_t>(pto)].valueBoxes[static_cast<std::size_t>(row)]);
    return out;
}

// The PTO 3-4 table against its index maps: every combo row in screen order, the option, value
// and label indexes by row, the slots, the bits and the gates.
TEST(PtoCustom34, TheTableFollowsTheIndexMaps) {
    namespace In = dc::Input;
    using G = pc::Gate;
    struct Row {
        std::uint16_t input;
        std::array<int, 3> combos;
        const char* caption;
        const char* tempCaption;
        G gate;
    };
    // Each PTO lists the three other PTOs but not itself, which gives eight rows a side. The
    // combos stand as engagement, dropout, temporary dropout. Captions are compared to the letter,
    // including the space in "PTO 1 :" that the temporary caption lacks.
    const std::array<std::array<Row, 8>, 2> rows{{
        {{{In::ParkBrake, {56, 49, 88}, "Park Brake:", "Park Brake:", G::None},
          {In::ServiceBrake, {86, 87, 89}, "Ravoror Brake:", "Ravoror Brake:", G::None},
          {In::Clutch, {55, 48, 90}, "Clutch:", "Clutch:", G::None},
          {In::Pto1, {52, 45, 42}, "PTO 1:", "PTO 1:", G::None},
          {In::Pto2, {51, 44, 41}, "PTO 2:", "PTO 2:", G::None},
          {In::Pto4, {50, 43, 40}, "PTO 4:", "PTO 4:", G::Pto4Present},
          {In::Control1, {54, 47, 39}, "Control 1:", "Control 1:", G::Control1Present},
          {In::Control2, {53, 46, 38}, "Control 2:", "Control 2:", G::Control2Present}}},
        {{{In::ParkBrake, {75, 68, 93}, "Park Brake:", "Park Brake:", G::None},
          {In::ServiceBrake, {91, 92, 94}, "Ravoror Brake:", "Ravoror Brake:", G::None},
          {In::Clutch, {74, 67, 95}, "Clutch:", "Clutch:", G::None},
          {In::Pto1, {71, 64, 61}, "PTO 1 :", "PTO 1:", G::None},
          {In::Pto2, {70, 63, 60}, "PTO 2:", "PTO 2:", G::None},
          {In::Pto3, {69, 62, 59}, "PTO 3:", "PTO 3:", G::Pto3Present},
          {In::Control1, {73, 66, 58}, "Control 1:", "Control 1:", G::Control1Present},
          {In::Control2, {72, 65, 57}, "Control 2:", "Control 2:", G::Control2Present}}},
    }};
    // The own bit and the bits of the other PTOs must together fill 0xF0 without overlapping, as
    // 0x40 with 0xB0 and 0x80 with 0x70 do. The save relies on that split when it rewrites the
    // engagement words.
    struct Side {
        int number;
        G present;
        std::uint16_t ownBit, otherPtoBits;
        std::array<int, 4> options;  // Autoset, Jump, Hold, Dropout
        std::array<int, 5> values;   // accel bump, decel bump, hold, accel ramp, decel ramp
        std::array<int, 5> captions; // the same rows
        std::array<int, 5> units;
        int optionRow, accelRamp, accelBump; // offsets in 240 and 242
        const char* names[4];                // enable box, settings, switch frame, caption
    };
    const Side sides[] = {
        {3,
         G::Pto3Present,
         0x40,
         0xB0,
         {11, 10, 9, 8},
         {14, 13, 12, 11, 10},
         {25, 29, 28, 27, 26},
         {24, 23, 22, 21, 20},
         8,
         6,
         22,
         {"Check3", "Frame4", "Frame8", "Enable Custom PTO 3:"}},
        {4,
         G::Pto4Present,
         0x80,
         0x70,
         {15, 14, 13, 12},
         {19, 18, 17, 16, 15},
         {35, 39, 38, 37, 36},
         {34, 33, 32, 31, 30},
         10,
         8,
         24,
         {"Check4", "Frame5", "Frame9", "Enable Custom PTO 4:"}},
    };
    EXPECT_STREQ(pair34.screenName, "PTOCust2");
    EXPECT_STREQ(pair34.caption, "Program PTO 3-4 Control (Custom)");
    EXPECT_STREQ(pair34.heading, "Program PTO 3 - 4 Control (Custom):");
    EXPECT_STREQ(pair34.saveTitle, "Custom PTO Control");
    EXPECT_STREQ(pair34.cancelHelp, "Return to Customer Data/Vehicle ECU menu");
    for (std::size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const pc::PtoSide& side = pair34.ptos[p];
        const Side& e = sides[p];
        EXPECT_EQ(side.number, e.number);
        EXPECT_EQ(side.present, e.present);
        EXPECT_EQ(side.ownBit, e.ownBit);
        EXPECT_EQ(side.otherPtoBits, e.otherPtoBits);
        EXPECT_EQ(side.optionBoxes, e.options);
        EXPECT_EQ(side.valueBoxes, e.values);
        EXPECT_EQ(side.captionLabels, e.captions);
        EXPECT_EQ(side.unitLabels, e.units);
        EXPECT_STREQ(side.enableBox, e.names[0]);
        EXPECT_STREQ(side.settingsFrame, e.names[1]);
        EXPECT_STREQ(side.switchFrame, e.names[2]);
        EXPECT_STREQ(side.enableCaption, e.names[3]);
        EXPECT_FALSE(side.driveshaftGated.has_value());
        // The pair's table rows lie 16 bytes apart with one slot per PTO in each: PTO 3 starts at
        // 8, so its second row is at 24. A wrong slot would put one PTO's settings into another's
        // place.
        for (std::size_t k = 0; k < pair34.pairRows.size(); ++k)
            EXPECT_EQ(dc::slotOffset(pair34.pairRows[k], side.slot),
                      e.optionRow + 16 * static_cast<int>(k));
        EXPECT_EQ(dc::slotOffset(dc::SpeedRow::AccelRamp, side.slot), e.accelRamp);
        EXPECT_EQ(dc::slotOffset(dc::SpeedRow::AccelBump, side.slot), e.accelBump);
        for (std::size_t r = 0; r < rows[p].size(); ++r) {
            const Row& want = rows[p][r];
            const pc::InputRow& got = side.rows[r];
            SCOPED_TRACE(want.caption);
            EXPECT_EQ(got.input, want.input);
            EXPECT_EQ(got.combos, want.combos);
            EXPECT_STREQ(got.caption, want.caption);
            EXPECT_STREQ(got.tempCaption, want.tempCaption);
            EXPECT_EQ(got.gate, want.gate);
        }
    }
}

// The passes and the pair-wide settings: the save's value pass runs boxes 10-19 ascending, a
// hold box re-corrects 13, 14, 18, 19, the conflict pass runs 38-75 then 86-95.
TEST(PtoCustom34, PassOrdersAndSettings) {
    std::vector<int> ascending;
    for (int i = 10; i <= 19; ++i)
        ascending.push_back(i);
    // Ascending order still meets the rule that a hold precedes its bumps: box 12 is PTO 3's hold
    // and 13 and 14 its bumps, and 17 stands likewise before 18 and 19.
    EXPECT_EQ(boxIndexes(pair34, pair34.settleOrder), ascending);
    EXPECT_EQ(boxIndexes(pair34, pair34.bumpOrder), (std::vector<int>{13, 14, 18, 19}));
    std::vector<int> combos;
    for (int i = 38; i <= 75; ++i)
        combos.push_back(i);
    for (int i = 86; i <= 95; ++i)
        combos.push_back(i);
    EXPECT_EQ(pair34.conflictOrder, combos);
    // The list above is built by hand, so the table is counted separately to show that the screen
    // rows use exactly these indexes, once each. The size is checked before the lookups because
    // operator[] adds missing keys.
    std::map<int, int> seen;
    for (const auto& side : pair34.ptos)
        for (const auto& row : side.rows)
            for (const int i : row.combos)
                ++seen[i];
    EXPECT_EQ(seen.size(), 48u);
    for (const int i : combos)
        EXPECT_EQ(seen[i], 1) << i;

    // The PTO 1-2 pair keeps its own: accel before decel after a hold, no Ignore at load.
    EXPECT_EQ(boxIndexes(pair, pair.bumpOrder), (std::vector<int>{0, 1, 9, 8}));
    EXPECT_EQ(boxIndexes(pair, pair.settleOrder), (std::vector<int>{2, 0, 1, 3, 4, 7, 9, 8, 6, 5}));
    EXPECT_TRUE(pair34.combosStartIgnore);
    EXPECT_FALSE(pair.combosStartIgnore);
    EXPECT_TRUE(pair34.enableBoxF9);
    EXPECT_FALSE(pair.enableBoxF9);
    EXPECT_EQ(pair34.valueBoxF9, pc::ValueBoxF9::FocusesSave);
    EXPECT_EQ(pair.valueBoxF9, pc::ValueBoxF9::Saves);
    EXPECT_FALSE(pc::usesDriveshaft(pair34));
    EXPECT_TRUE(pc::usesDriveshaft(pair));
}

TEST(PtoCustom34, CodecExamples) {
    struct Case {
        int pto;
        Group group;
        dc::RequirementWords words;
        int combo;
        int position;
    };
    // One bit pair at a time in words that are otherwise zero. The third case has a state bit
    // without its mask and must read as Ignore.
    const Case cases[] = {
        {0, Group::Engagement, {0x0004, 0x0000}, 56, 2},
        {0, Group::Engagement, {0x0004, 0x0004}, 56, 1},
        {0, Group::Engagement, {0x0000, 0x0004}, 56, 0},
        {0, Group::Dropout, {0x0008, 0x0008}, 48, 1},
        {0, Group::Dropout, {0x0008, 0x0000}, 48, 2},
        {1, Group::Dropout, {0x0100, 0x0000}, 66, 2},
        {1, Group::TempDropout, {0x0200, 0x0200}, 57, 1},
        {0, Group::TempDropout, {0x0080, 0x0080}, 40, 1}, // the other PTO's row
        {1, Group::Engagement, {0x0040, 0x0000}, 69, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.combo);
        dc::ControlWords words{};
        words.group(c.group) = c.words;
        pc::Selections s;
        pc::decodeSwitches(pair34, c.pto, words, s);
        // Decoding fills the 8 * 3 = 24 combos of the PTO asked for and adds none for its
        // neighbour.
        EXPECT_EQ(s.size(), 24u);
        for (const auto& [combo, position] : s)
            EXPECT_EQ(position, combo == c.combo ? c.position : 0) << combo;
        const dc::ControlWords back = pc::encodeSwitches(pair34, c.pto, words, s);
        dc::ControlWords expected = words;
        // A stray state bit under Ignore is dropped by the encoder, so the third case comes back
        // as zero words instead of the ones it began with.
        if (c.position == 0)
            expected.group(c.group) = {};
        EXPECT_EQ(back, expected);
    }
    // The standard words read as the standard requirements and encode back unchanged.
    for (int pto = 0; pto < 2; ++pto) {
        const dc::ControlWords standard =
            pair34.ptos[static_cast<std::size_t>(pto)].standardRequirements;
        pc::Selections s;
        pc::decodeSwitches(pair34, pto, standard, s);
        // The service brake and clutch combos are the ones that standard words set. The PTO's own
        // bit is also set in them but has no combo, so it does not appear in the map and has to
        // survive the encoding as an uncoded bit.
        const std::set<int> set = pto == 0 ? std::set<int>{86, 48, 87} : std::set<int>{91, 67, 92};
        for (const auto& [combo, position] : s) {
            // Combos 86 and 91 are the engagement on the brake and read OFF. The three-way choice
            // gives 1 to the two dropout combos and 0 to what is not in the set.
            const int expected = !set.contains(combo) ? 0 : (combo == 86 || combo == 91) ? 2 : 1;
            EXPECT_EQ(position, expected) << combo;
        }
        EXPECT_EQ(pc::encodeSwitches(pair34, pto, standard, s), standard);
    }
}

// The gates: the other PTO of the pair and Control 1/2 only; no driveshaft gate.
TEST(PtoCustom34, Gates) {
    struct Case {
        std::uint8_t b164, b165;
        bool pto3, pto4;
        std::vector<int> closed;
    };
    // With 0x80 and 0x10, PTO 4 and Control 2 are present. Shut are Control 1 on both sides and,
    // on PTO 4's side, the PTO 3 row; PTO 3's own row for PTO 4 stays open.
    const Case cases[] = {
        {0x00,
         0x00,
         false,
         false,
         {50, 43, 40, 54, 47, 39, 53, 46, 38, 69, 62, 59, 73, 66, 58, 72, 65, 57}},
        {0x01, 0x00, true, false, {50, 43, 40, 54, 47, 39, 53, 46, 38, 73, 66, 58, 72, 65, 57}},
        {0x80, 0x10, false, true, {54, 47, 39, 69, 62, 59, 73, 66, 58}},
        {0x11, 0x11, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.b164) << " " << int(c.b165));
        // The driveshaft flag is set in each case to show that it shuts nothing here, while in the
        // PTO 1-2 pair it would shut a combo.
        const pc::Presence presence = pc::presenceFrom(c.b164, c.b165, true);
        EXPECT_EQ(presence.holds(pair34.ptos[0].present), c.pto3);
        EXPECT_EQ(presence.holds(pair34.ptos[1].present), c.pto4);
        for (const int i : pair34.conflictOrder) {
            const bool closed = std::find(c.closed.begin(), c.closed.end(), i) != c.closed.end();
            EXPECT_EQ(pc::comboGateOpen(pair34, i, presence), !closed) << i;
        }
    }
    // PTO 3's dropout on PTO 4 counts only while PTO 4's input is present.
    pc::Selections s;
    for (const int i : pair34.conflictOrder)
        s[i] = 0;
    s[43] = 1;
    EXPECT_FALSE(pc::hasDropoutRequirement(pair34, 0, s, pc::presenceFrom(0x01, 0, false)));
    EXPECT_TRUE(pc::hasDropoutRequirement(pair34, 0, s, pc::presenceFrom(0x11, 0, false)));
}

TEST(PtoCustom34, ValueCorrections) {
    pc::PairValues v;
    // [pto] = accel bump, decel bump, hold, accel ramp, decel ramp
    v[0] = {"50", "250", "100", "50", "50"};
    v[1] = {"300", "600", "3", "50", "50"};
    // Leaving a bump box measures it against the hold of its own PTO: 250 with hold 100 becomes
    // 200, and 50 then becomes 0.
    pc::leaveValue(pair34, v, 0, ValueRow::DecelBump);
    EXPECT_EQ(v[0][1], "200");
    pc::leaveValue(pair34, v, 0, ValueRow::AccelBump);
    EXPECT_EQ(v[0][0], "0");
    v[0][0] = "300";
    // PTO 4's hold of 3 falls to 0 and takes both of its bumps with it. PTO 3's bumps are
    // corrected again too, but 300 and 200 are multiples of 100 and stay.
    pc::leaveValue(pair34, v, 1, ValueRow::Hold); // PTO 4's hold: every bump of the pair
    EXPECT_EQ(v[1][2], "0");
    EXPECT_EQ(v[1][0], "0");
    EXPECT_EQ(v[1][1], "0");
    EXPECT_EQ(v[0][0], "300") << "fits PTO 3's own hold";
    EXPECT_EQ(v[0][1], "200");

    // The same input as in the PTO 1-2 save test, with the same outcome: the two pairs visit their
    // boxes in different orders, and the order must not show in the result.
    pc::PairValues w;
    w[0] = {"2000", "1234", "2001", "20", "2500"};
    w[1] = {"2500", "", "300", "", "0050"};
    pc::settleValues(pair34, w);
    EXPECT_EQ(w[0], (std::array<std::string, 5>{"2000", "0", "2000", "50", "2000"}));
    EXPECT_EQ(w[1], (std::array<std::string, 5>{"1800", "0", "300", "50", "0050"}));
}

// Contradictions read from the controller, as the save's pass leaves them.
TEST(PtoCustom34, TheSavePassKeepsTheSurvivors) {
    struct Case {
        const char* what;
        std::map<int, int> stored;
        std::map<int, int> after;
        std::vector<int> reset;
        const char* message; // the first reset's message begins with it
    };
    // The survivor follows from the conflict order 38-75, then 86-95. For Control 1, temporary
    // combo 39 comes before dropout 47 and wins. For the park brake, dropout 49 comes before
    // temporary 88, so there the dropout wins. For the brake of PTO 4, engagement 91 comes before
    // dropout 92.
    const Case cases[] = {
        {"PTO 3 Control 1: temporary dropout stands",
         {{47, 1}, {39, 2}},
         {{54, 0}, {47, 0}, {39, 2}},
         {47},
         "Setting both Temporary Dropout and Dropout Requirements is not allowed."},
        {"PTO 3 park brake: dropout stands",
         {{49, 1}, {88, 2}},
         {{56, 0}, {49, 1}, {88, 0}},
         {88},
         "Setting both Temporary Dropout and Dropout Requirements is not allowed."},
        {"PTO 4 Ravoror brake: engagement stands",
         {{91, 1}, {92, 1}},
         {{91, 1}, {92, 0}, {94, 0}},
         {92},
         "Engagement Requirement cannot be the same as Dropout Requirement."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::Selections s;
        for (const int i : pair34.conflictOrder)
            s[i] = 0;
        for (const auto& [i, v] : c.stored)
            s[i] = v;
        std::vector<dc::RequirementReset> resets;
        EXPECT_EQ(pc::resolveAll(pair34, s, &resets), c.reset);
        ASSERT_FALSE(resets.empty());
        // Searching backwards from position 0 can match at the very start alone, so this is a test
        // for a prefix.
        EXPECT_EQ(resets[0].message.rfind(c.message, 0), 0u) << resets[0].message;
        for (const auto& [i, v] : c.after)
            EXPECT_EQ(s[i], v) << i;
    }
}

// Both PTOs of this pair keep bit 0x02 beside single speed, giving 0x0046, where PTO 1 of the
// other pair gives 0x0044.
TEST(PtoCustom34, Words) {
    for (const auto& side : pair34.ptos) {
        EXPECT_EQ(pc::standardOption(side, 0x8010), 0x0042) << side.number;
        EXPECT_EQ(pc::standardOption(side, 0x8004), 0x0046) << side.number;
    }
    const auto w3 = dc::toArray(pair34.ptos[0].standardRequirements);
    const auto w4 = dc::toArray(pair34.ptos[1].standardRequirements);
    EXPECT_EQ((std::array<std::uint16_t, 6>{w3[1], w3[2], w3[3], w3[4], w3[5], w3[6]}),
              (std::array<std::uint16_t, 6>{0x42, 0x40, 0x4A, 0x0A, 0x40, 0x00}));
    EXPECT_EQ((std::array<std::uint16_t, 6>{w4[1], w4[2], w4[3], w4[4], w4[5], w4[6]}),
              (std::array<std::uint16_t, 6>{0x82, 0x80, 0x8A, 0x0A, 0x80, 0x00}));
    // PTO 3 custom: own bit set, PTO 1, PTO 2 and PTO 4 cleared in the engagement words, then
    // the combos; the own bit elsewhere kept.
    pc::Selections s;
    for (const int i : pair34.conflictOrder)
        s[i] = 0;
    s[51] = 1; // engagement on PTO 2 ON
    s[43] = 2; // dropout on PTO 4 OFF
    // Engagement traced: mask 0x04B1 without 0xB0 is 0x0401, then the own bit 0x40 and PTO 2's
    // 0x20 make 0x0461; state 0x00F0 goes the same way to 0x0060. In dropout, OFF on PTO 4 adds
    // 0x80 to the mask alone, so 0x0040 becomes 0x00C0.
    const dc::ControlWords loaded{0, {0x04B1, 0x00F0}, {0x0040, 0x0040}, {0x8040, 0x0000}};
    const dc::ControlWords w = pc::customRequirements(pair34, 0, loaded, s);
    EXPECT_EQ(w.engagement, (dc::RequirementWords{0x0461, 0x0060}));
    EXPECT_EQ(w.dropout, (dc::RequirementWords{0x00C0, 0x0040}));
    EXPECT_EQ(w.tempDropout, (dc::RequirementWords{0x8040, 0x0000}));
}

} // namespace

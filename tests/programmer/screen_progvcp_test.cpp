// The vehicle component parameters screen against the simulated truck: opened from the main
// menu, the values shown per step band and make, the component block and the word writes
// with their exact bytes and order, unchanged saves byte for byte, the road speed, incentive,
// engine brake and check box rules, and failed reads and writes.
#include "fleetid_fixture.h"

#include "fleetid/editownerstg.h"
#include "fleetid/progvcp.h"

#include "forms/twips.h"
#include "profile.h"

#include "session/sessionstate.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <filesystem>

namespace {

using namespace fleetidtest;
using qwl3::fleetid::ProgVCP;

constexpr std::uint8_t VehicleTable = 11; // directory entry 236
constexpr std::uint8_t LimitTable = 10;   // 226
constexpr std::uint8_t ControlTable = 13; // 240
constexpr std::uint8_t FleetTable = 14;   // 244
// The highest field is the word at 70, which ends at byte 71, so 72 bytes hold the table exactly.
// The profile test requires the same size of the tables it loads.
constexpr std::size_t VehicleSize = 72;
// The entry behind the gear ratio fault box. SetUp stores the bytes 1, 0 in it, which count as
// open; GearRatioFaultByGate also stores 0, 0 and an entry without bytes.
constexpr int GateEntry = 592;

// A vehicle component table with every field set, unused bytes marked.
Bytes storedVehicle() {
    // Words are stored low byte first, bytes singly. Speeds are in 412ths of a mph: 65 * 412 =
    // 26780 at offset 24 is shown as 65.0. The ratio at 18 is in hundredths, so 411 is shown as
    // 4.11. The word at 64 lies between the words the screen writes and is in none of the expected
    // write lists, so a change to it shows up in the comparison of the whole table.
    Bytes b = wordImage(VehicleSize,
                        {{18, 411},
                         {20, 512},
                         {24, 65 * 412},
                         {28, 55 * 412},
                         {36, 611},
                         {38, 611},
                         {40, 778},
                         {42, 1},
                         {44, 1850},
                         {46, 150},
                         {60, 824},
                         {62, 412},
                         {64, 0x1234},
                         {66, 5 * 412},
                         {68, 3 * 412},
                         {70, 206}},
                        {{22, 16},
                         {23, 0x20},
                         {26, 50},
                         {27, 0x20},
                         {30, 74},
                         {31, 1},
                         {32, 1},
                         {33, 0},
                         {34, 40},
                         {35, 0x20},
                         {48, 24},
                         {49, 0},
                         {50, 1}});
    // The ID fills offsets 2 to 17, six characters and ten spaces, and ends right before the ratio
    // word at 18. The box shows it without the trailing spaces.
    const std::string id = "UNIT42          ";
    for (std::size_t i = 0; i < id.size(); ++i)
        b[2 + i] = static_cast<std::uint8_t>(id[i]);
    // Offsets 51 to 59 lie between the end of the component block and the first single word at 60.
    // The filler makes a block written too long visible.
    for (std::size_t i = 51; i < 60; ++i)
        b[i] = 0x66;
    return b;
}

// A write is table, offset and length. 49 bytes from offset 2 reach offset 50, the gear ratio
// fault byte; the first two bytes of the table are left out.
const std::vector<Write> BlockOnly{{VehicleTable, 2, 49}};
// The order counts, since the lists are compared element by element: the block goes first, then
// the words at 60 and 62 in writes of their own.
const std::vector<Write> WithBrake{
    {VehicleTable, 2, 49}, {VehicleTable, 60, 2}, {VehicleTable, 62, 2}};
// The incentive words at 66, 68 and 70 follow the engine brake words. The step from 62 to 66
// leaves out the word at 64.
const std::vector<Write> WithIncentive{{VehicleTable, 2, 49}, {VehicleTable, 60, 2},
                                       {VehicleTable, 62, 2}, {VehicleTable, 66, 2},
                                       {VehicleTable, 68, 2}, {VehicleTable, 70, 2}};

// The help topic of a box's help line.
int helpTopic(std::string_view box) {
    // Only boxes used in HelpLinesNameTheUnitsShown are listed. A box added there needs its topic
    // here too, or the lookup ends in -1.
    const std::pair<std::string_view, int> topics[] = {
        {"Text12", 146},          {"Text6", 133},          {"Text9", 102},
        {"txtEBEngage", 236},     {"txtEBDisengage", 237}, {"txtDIIncrease", 238},
        {"txtCustTorqLimit", 214}};
    for (const auto& [name, topic] : topics) {
        if (name == box)
            return topic;
    }
    return -1;
}

class VcpScreen : public MainMenuScreen {
protected:
    // The tables must be in place before a screen is opened, since the screen takes its values
    // from them. The words at 10 in the limit table and 146 in the control table give the
    // incentive its upper bound: 72 - 65 = 7 mph. The member vehicle stays behind as the image
    // that saves are compared with.
    void SetUp() override {
        MainMenuScreen::SetUp();
        vehicle = storedVehicle();
        side(142)->addTable(VehicleTable, vehicle, 236);
        side(142)->addTable(LimitTable, wordImage(32, {{10, 72 * 412}}), 226);
        side(142)->addTable(ControlTable, wordImage(192, {{146, 65 * 412}}), 240);
        setIncentive(1, 1);
        side(142)->setEntry(GateEntry, {1, 0});
    }

    // The option table's driver incentive byte and make of engine, the fleet table's mode.
    void setIncentive(std::uint8_t option, std::uint8_t fleet, bool otherMake = false) {
        setOptionBytes({{84, option}, {17, otherMake ? 1 : 0}});
        side(142)->addTable(FleetTable, wordImage(264, {}, {{206, fleet}}), 244);
    }

    ProgVCP* open() { return openFromMainMenu<ProgVCP>("CmdProgVehicle"); }

    // Types a box's text and leaves it.
    static void enter(QLineEdit* box, const QString& text) {
        typeInto(box, text);
        box->clearFocus();
        QApplication::processEvents();
    }

    Bytes vehicle;
};

TEST_F(VcpScreen, UnchangedSaveWritesBackEveryByteAsRead) {
    struct Case {
        const char* name;
        int step;
        bool otherMake;
        std::uint8_t fleetIncentive;
        std::vector<Write> writes;
        bool torqueShown;
    };
    // The step decides how much is written. At step 22 the block is 42 bytes, offsets 2 to 43, and
    // stops before the torque limit word at 44; from step 28 it runs to offset 50. Step 69 adds
    // the engine brake words, and the incentive words where the fleet byte is 1. The make of
    // engine hides the torque frame but does not shorten the writes.
    const Case cases[] = {
        {"step 22: the short block", 22, false, 1, {{VehicleTable, 2, 42}}, false},
        {"step 28", 28, false, 1, BlockOnly, true},
        {"step 64", 64, false, 1, BlockOnly, true},
        {"step 69 with the incentive", 69, false, 1, WithIncentive, true},
        {"step 69 without the incentive: its words untouched", 69, false, 2, WithBrake, true},
        {"step 69, another make's engine", 69, true, 1, WithIncentive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Step and option bytes are set before the screen opens, because the opening decides from
        // them which frames are shown and which fields are read.
        setStep(c.step);
        setIncentive(1, c.fleetIncentive, c.otherMake);
        ProgVCP* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        EXPECT_EQ(screen->windowTitle(), "Program Vehicle Component Parameters");
        EXPECT_EQ(screen->box("Text1")->text(), "UNIT42");
        EXPECT_EQ(screen->box("Text11")->text(), "4.11");
        EXPECT_EQ(screen->box("Text6")->text(), "65.0");
        EXPECT_EQ(screen->box("Text10")->text(), "11");
        EXPECT_EQ(screen->frame("fraElecTorq")->isVisibleTo(screen), c.torqueShown);
        save(screen);
        EXPECT_EQ(writes(), c.writes);
        // Comparing the whole table covers the bytes outside the writes as well. It also lets the
        // next case start from the same table without storing it again.
        EXPECT_EQ(ram(VehicleTable), vehicle);
        // The program with its screen is destroyed before the next case, so that the next opening
        // starts from a new main menu and an empty list of message boxes.
        program.reset();
        freshMsgBoxes();
    }
}

// Stored values outside the boxes' bounds (a carrier ratio, pickup teeth, voltage, load and
// power thresholds of 0) go back as read when their boxes are untouched; an edited box gets
// its bounds.
TEST_F(VcpScreen, UntouchedValuesOutsideTheBoundsGoBackAsRead) {
    Bytes zeros(VehicleSize, 0);
    // These three bytes hold 0x20 in storedVehicle too. They keep it here, so that only the other
    // fields are put at zero.
    for (const int filler : {23, 27, 35})
        zeros[static_cast<std::size_t>(filler)] = 0x20;
    side(142)->addTable(VehicleTable, zeros, 236);
    setStep(69);
    ProgVCP* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->state(), State::Editing);
    save(screen);
    EXPECT_EQ(ram(VehicleTable), zeros);
    program.reset();
    freshMsgBoxes();

    screen = open();
    ASSERT_NE(screen, nullptr);
    // A ratio of 1 would be stored as 100. The box is edited, so its lower bound of 2.00 applies
    // and 200 is written, while the stored 0 had passed through the first save unchanged.
    enter(screen->box("Text11"), "1");
    save(screen);
    EXPECT_EQ(wordAt(ram(VehicleTable), 18), 200) << "an edited carrier ratio gets its bounds";
}

TEST_F(VcpScreen, SaveWritesTheEditedValues) {
    struct Case {
        const char* name;
        bool metric;
        std::function<void(ProgVCP*)> edit;
        std::string unitId;                // the unit ID expected after the save
        Words words;                       // words expected after the save
        std::map<int, std::uint8_t> bytes; // bytes expected after the save
    };
    // Each case lists only what differs from storedVehicle. The ratio 4.56 becomes 456 and 70 mph
    // becomes 70 * 412 = 28840. In metric, 80 kph is 49.71 mph, and times 412 that gives 20480.
    // For the clamped values, 999 ends at 100, and a ramp up time of 99 ends at its 10 seconds,
    // stored as 120, or 12 counts a second.
    const Case cases[] = {
        {"English: block boxes and checks",
         false,
         [](ProgVCP* s) {
             s->box("Text1")->setText("AB");
             s->box("Text11")->setText("4.56");
             s->box("Text6")->setText("70");
             s->box("Text5")->setText("20");
             s->box("Text2")->setText("1.5");
             s->box("Text4")->setText("14.5");
             s->check("Check4")->click(); // off: Check1 off and disabled
             s->check("chkTorqLimitWithPTO")->click();
             s->box("txtCustTorqLimit")->setText("2100");
         },
         "AB              ",
         {{18, 456}, {24, 70 * 412}, {40, 806}, {44, 2100}},
         {{22, 20}, {30, 150}, {31, 0}, {33, 0}, {49, 1}}},
        {"English: a unit ID of 16 characters, values above their bytes clamped",
         false,
         [](ProgVCP* s) {
             s->box("Text1")->setText("0123456789ABCDEF");
             s->box("Text5")->setText("999");
             s->box("txtTorqRampUpTime")->setText("99");
         },
         "0123456789ABCDEF",
         {},
         {{22, 100}, {48, 120}}},
        {"metric: an untouched speed stays, an edited one converts",
         true,
         [](ProgVCP* s) { s->box("Text9")->setText("80"); },
         "UNIT42          ",
         {{24, 65 * 412}, {28, 20480}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Step 64 keeps the writes to the block alone, so all edited values have to arrive through
        // that one write.
        setStep(64);
        setUnits(c.metric ? "Metric" : "English");
        ProgVCP* screen = open();
        ASSERT_NE(screen, nullptr);
        c.edit(screen);
        save(screen);
        ASSERT_EQ(writes(), BlockOnly);
        // Starting from the stored image makes the comparison strict: a byte that no case lists
        // must come back as it was read.
        Bytes expected = vehicle;
        for (std::size_t i = 0; i < c.unitId.size(); ++i)
            expected[2 + i] = static_cast<std::uint8_t>(c.unitId[i]);
        // Words go in low byte first: 28840 is 0x70A8, so 0xA8 lands at offset 24 and 0x70 at 25.
        for (const auto& [offset, w] : c.words) {
            expected[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(w & 0xFF);
            expected[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(w >> 8);
        }
        for (const auto& [offset, b] : c.bytes)
            expected[static_cast<std::size_t>(offset)] = b;
        EXPECT_EQ(ram(VehicleTable), expected);
        program.reset();
        freshMsgBoxes();
        // The save changed the table, so the stored image is put back before the next case opens
        // its screen.
        side(142)->addTable(VehicleTable, vehicle, 236);
    }
}

// A unit ID of zero bytes shows as an empty box, goes back as read while untouched, and the box
// takes typing.
TEST_F(VcpScreen, AUnitIdOfZeroBytesShowsEmptyAndTakesTyping) {
    // All 16 bytes of the ID are cleared, the padding spaces included, and one letter is then set
    // at offset 6. The box drops the zero bytes on both sides of it and shows the letter alone.
    for (std::size_t i = 2; i < 18; ++i)
        vehicle[i] = 0;
    vehicle[6] = 'Z'; // a character between zero bytes
    const struct {
        const char* name;
        const char* typed; // null: left alone
        std::string written;
    } cases[] = {
        {"untouched", nullptr, ""},
        {"typed", "AB", "AB              "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        side(142)->addTable(VehicleTable, vehicle, 236);
        setStep(64);
        ProgVCP* screen = open();
        ASSERT_NE(screen, nullptr);
        QLineEdit* id = screen->box("Text1");
        EXPECT_EQ(id->text(), "Z");
        if (c.typed) {
            // Selecting the text first makes the typed characters replace the letter read from the
            // table instead of being added to it.
            id->setFocus();
            id->selectAll();
            QTest::keyClicks(id, c.typed);
            EXPECT_EQ(id->text(), c.typed);
        }
        save(screen);
        // In the untouched case nothing is laid over the image, so the zero bytes must survive the
        // save. In the typed case the two letters and 14 spaces replace all 16 bytes, and no zero
        // byte is left.
        Bytes expected = vehicle;
        for (std::size_t i = 0; i < c.written.size(); ++i)
            expected[2 + i] = static_cast<std::uint8_t>(c.written[i]);
        EXPECT_EQ(ram(VehicleTable), expected);
        program.reset();
        freshMsgBoxes();
    }
}

// The unit ID box takes printable Windows-1252 characters only, typed or pasted, 16 at most.
TEST_F(VcpScreen, TheUnitIdTakesOnlyPrintableWindows1252) {
    setStep(64);
    ProgVCP* screen = open();
    ASSERT_NE(screen, nullptr);
    QLineEdit* id = screen->box("Text1");
    id->setFocus();
    id->selectAll();
    // The key events are built by hand so that each carries its character as text, whatever the
    // keyboard layout. The Euro sign is outside Latin-1 but has a place in Windows-1252, so it
    // must pass; the Cyrillic letter has none.
    for (const QChar c : QString::fromUtf8("A\u0416\u20AC")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(id, &press);
    }
    EXPECT_EQ(id->text(), QString::fromUtf8("A\u20AC")) << "a Cyrillic letter refused";
    // Inserting several characters at once goes the way of a paste. The refused ones, a Chinese
    // character, a control character and a tab, are dropped singly, and the accepted ones around
    // them stay.
    id->insert(QString::fromUtf8("\u00E9\u4E2D\x01\tB"));
    EXPECT_EQ(id->text(), QString::fromUtf8("A\u20AC\u00E9B"));
    // Four characters are in the box already, so only twelve of these eighteen fit.
    id->insert("0123456789ABCDEFGH");
    EXPECT_EQ(id->text().size(), 16);
    id->setSelection(4, 12);
    id->insert("");
    save(screen);
    const Bytes written = ram(VehicleTable);
    // One byte is written for each character: the Euro sign as 0x80 and the accented e as 0xE9,
    // then spaces up to 16. The literal is split before the B because B is a hex digit and would
    // otherwise be taken into the escape.
    EXPECT_EQ(std::string(written.begin() + 2, written.begin() + 18), std::string("A\x80\xE9"
                                                                                  "B            "));
}

TEST_F(VcpScreen, OtherMakeKeepsTheTorqueBytesItDidNotShow) {
    setStep(28);
    // Torque limiting bytes outside their boxes' ranges: written back as they are.
    for (std::size_t at = 44; at <= 50; ++at)
        vehicle[at] = 0;
    side(142)->addTable(VehicleTable, vehicle, 236);
    setIncentive(1, 1, true);
    ProgVCP* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->frame("fraElecTorq")->isVisibleTo(screen));
    EXPECT_FALSE(screen->box("Text6")->isVisibleTo(screen));
    EXPECT_FALSE(screen->check("Check3")->isVisibleTo(screen));
    EXPECT_FALSE(screen->frame("Frame1")->isVisibleTo(screen));
    EXPECT_TRUE(screen->box("Text10")->isVisibleTo(screen));
    save(screen);
    EXPECT_EQ(ram(VehicleTable), vehicle);
}

TEST_F(VcpScreen, GearRatioFaultByGate) {
    struct Case {
        const char* name;
        std::function<void()> gate;
        bool enabled;
        std::uint8_t written;
    };
    // The stored fault byte is 1, so a written 0 can only come from the closed gate. An unreadable
    // gate disables the box as a closed one does, but it leaves the byte alone: not knowing the
    // gate's state is no reason to clear it.
    const Case cases[] = {
        {"gate open: as read",
         [this] {
             side(142)->setEntry(GateEntry, {1, 0});
         },
         true, 1},
        {"gate closed: written 0",
         [this] {
             side(142)->setEntry(GateEntry, {0, 0});
         },
         false, 0},
        {"gate unreadable: kept", [this] { side(142)->setEntry(GateEntry, {}); }, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setStep(64);
        // The closed gate case leaves a 0 at offset 50, so the table is stored again before each
        // opening.
        side(142)->addTable(VehicleTable, vehicle, 236);
        c.gate();
        ProgVCP* screen = open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->check("chkFltEnable")->isEnabled(), c.enabled);
        save(screen);
        EXPECT_EQ(ram(VehicleTable).at(50), c.written);
        side(142)->clearFaults();
        program.reset();
        freshMsgBoxes();
    }
}

TEST_F(VcpScreen, EngineBrakeRuleRefusesTheSave) {
    setStep(69);
    ProgVCP* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->box("txtEBEngage")->setText("1");
    // A disengagement of 2 above an engagement of 1 is the combination refused here.
    screen->box("txtEBDisengage")->setText("2");
    // The answer is set up before the key is pressed, because the message comes up while the key
    // is being handled. F9 is sent directly here, as the save has to stop at this message and the
    // screen has to stay in editing.
    answer(MsgBoxResult::Ok);
    QTest::keyClick(screen->cmdSaveExit(), Qt::Key_F9);
    EXPECT_EQ(screen->state(), State::Editing);
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown().back().title, "EB Disengagement Delay in Cruise");
    EXPECT_TRUE(writes().empty());
    cancel(screen);
    EXPECT_EQ(ram(VehicleTable), vehicle);
}

TEST_F(VcpScreen, NoAtTheConfirmationWritesNothing) {
    setStep(69);
    ProgVCP* screen = open();
    ASSERT_NE(screen, nullptr);
    // The edit gives the save something to write, so the empty list of writes shows that the
    // answer stopped it.
    screen->box("Text6")->setText("70");
    save(screen, MsgBoxResult::No);
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_TRUE(writes().empty());
    cancel(screen);
    EXPECT_EQ(ram(VehicleTable), vehicle);
}

TEST_F(VcpScreen, RefusedReadAndRefusedWrite) {
    setStep(64);
    // The refusal is on offset 2, where the component block starts. Without the block the screen
    // has no values to write back, so saving stays disabled and only cancelling is left.
    side(142)->setReadFault(VehicleTable, 2,
                            {.kind = sim::ReplyFault::Kind::refusal, .value = sim::addressInvalid});
    ProgVCP* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::ReadFailed);
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    cancel(screen);
    EXPECT_TRUE(writes().empty());
    side(142)->clearFaults();
    program.reset();
    freshMsgBoxes();

    setStep(69);
    screen = open();
    ASSERT_NE(screen, nullptr);
    screen->box("Text6")->setText("70");
    // The fault is set after the screen has opened, so the reading succeeds and only the write of
    // the save is refused.
    side(142)->setFault(sim::Request::tableWrite,
                        {.kind = sim::ReplyFault::Kind::refusal, .value = sim::addressInvalid});
    const std::size_t savesBefore = side(142)->saves().size();
    save(screen);
    EXPECT_EQ(side(142)->saves().size(), savesBefore) << "no save, no history";
    // Step 69 with the incentive would send five more writes after the block. Whatever was
    // recorded must start at offset 2, which shows that the refusal ended the sequence before the
    // single words.
    for (const Write& w : writes())
        EXPECT_EQ(std::get<1>(w), 2) << "nothing after the refused block";
    EXPECT_EQ(ram(VehicleTable), vehicle);
}

// A box's rule follows the technician's typing, whether or not the text typed differs from
// the one read: a lower gear limit read above the road speed limit and typed as it stands
// comes down to the road speed limit; a focus pass through the untouched road speed box
// leaves both as they are.
TEST_F(VcpScreen, ARuleRunsOnTypingTheTextRead) {
    setStep(69);
    // The lower gear limit is raised to 28840, or 70 mph, above the road speed limit of 65, a pair
    // the rule between the two boxes would not let through on entry.
    vehicle[28] = static_cast<std::uint8_t>(70 * 412 & 0xFF);
    vehicle[29] = static_cast<std::uint8_t>(70 * 412 >> 8);
    side(142)->addTable(VehicleTable, vehicle, 236);
    ProgVCP* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->box("Text9")->text(), "70");
    passFocusThroughControls(screen);
    EXPECT_EQ(screen->box("Text9")->text(), "70");
    // The text is the same before and after this entry, so comparing texts would not show that
    // anything was typed. The rule must still run and bring 70 down to 65.
    enter(screen->box("Text9"), "70");
    EXPECT_EQ(screen->box("Text9")->text(), "65");
    passFocusThroughControls(screen);
    save(screen);
    EXPECT_EQ(wordAt(ram(VehicleTable), 28), 65 * 412);
    EXPECT_EQ(wordAt(ram(VehicleTable), 24), 65 * 412) << "untouched: as read";
}

TEST_F(VcpScreen, FieldRulesBetweenBoxes) {
    setStep(69);
    ProgVCP* screen = open();
    ASSERT_NE(screen, nullptr);
    // Road speed: lowering the limit lowers the lower gear limit.
    enter(screen->box("Text6"), "50");
    EXPECT_EQ(screen->box("Text9")->text(), "50");
    enter(screen->box("Text9"), "90");
    EXPECT_EQ(screen->box("Text9")->text(), "50");
    // Incentive: 72 mph vehicle limit, 65 mph cruise maximum: at most 7, read once.
    const auto limitReads = [this] {
        int n = 0;
        for (const Bytes& m : sent(142, 95))
            n += m.size() >= 7 && m[5] == 'R' && (m[6] == LimitTable || m[6] == ControlTable);
        return n;
    };
    EXPECT_EQ(screen->incentiveIncreaseLimit(), 7);
    // Clearing the log here leaves out the reads made while the screen opened. A count of 0 after
    // both entries then shows that the bound of 7 is kept and not read again for each entry.
    truck().clearReceived();
    enter(screen->box("txtDIIncrease"), "12");
    EXPECT_EQ(screen->box("txtDIIncrease")->text(), "7");
    // An emptied box counts as zero and is shown as 0.0, not left blank.
    enter(screen->box("txtDIIncrease"), "");
    EXPECT_EQ(screen->box("txtDIIncrease")->text(), "0.0");
    EXPECT_EQ(limitReads(), 0);
    // Check boxes.
    screen->check("Check4")->click();
    EXPECT_FALSE(screen->check("Check1")->isChecked());
    EXPECT_FALSE(screen->check("Check1")->isEnabled());
    EXPECT_TRUE(screen->check("Check2")->isEnabled());
    screen->check("Check4")->click();
    EXPECT_TRUE(screen->check("Check1")->isEnabled());
    // The count is taken first so that the note is measured as one box more, whatever was shown
    // before it.
    const std::size_t boxes = msgBoxes->shown().size();
    screen->check("Check3")->click(); // off: the note
    ASSERT_EQ(msgBoxes->shown().size(), boxes + 1);
    EXPECT_EQ(msgBoxes->shown().back().title, "Cruise Button Bonus");
    EXPECT_EQ(msgBoxes->shown().back().text,
              "NOTE: It is possible that the current Cruise Max Road Speed is above the Road "
              "Speed Limit.  To verify, select Program Cruise Control to set the Cruise Max Road "
              "Speed to the value you require.");
    screen->check("Check3")->click(); // on: nothing
    EXPECT_EQ(msgBoxes->shown().size(), boxes + 1);
    cancel(screen);
}

TEST_F(VcpScreen, HelpLinesNameTheUnitsShown) {
    struct Case {
        const char* units;
        std::vector<std::pair<const char*, const char*>> focus; // box, help line on focus
    };
    // The upper bound of the lower gear limit is the road speed limit read, 65, and the
    // incentive's is the computed 7. Metric texts convert the same bounds: 40 to 100 mph become 64
    // to 161 kph, and 7 mph becomes 11. The tire size is a count per distance and goes the other
    // way: 300 / 1.609 gives 186.
    const Case cases[] = {
        {"English",
         {{"Text12", "The valid range for Tire Size is 300 to 600."},
          {"Text6", "The valid range for the Road Speed Limit is 40 to 100 mph."},
          {"Text9", "The valid range for the Lower Gear Road Speed Limit is 40 to 65 mph."},
          {"txtEBEngage",
           "The valid range for Engine Brake Engagement Delay in Cruise is 1.0 to 10.0 MPH."},
          {"txtEBDisengage",
           "The valid range for Engine Brake Disengagement Delay in Cruise is 0.5 to 9.0 MPH."},
          {"txtDIIncrease",
           "The valid range for Driver Incentive Increase in RSL is 0.0 to 7 MPH."},
          {"txtCustTorqLimit",
           "The valid range for the Customer Torque Limit is500 to 2200 lb-ft."}}},
        {"Metric",
         {{"Text12", "The valid range for Tire Size is 186 to 373."},
          {"Text6", "The valid range for the Road Speed Limit is 64 to 161 kph."},
          {"txtEBEngage",
           "The valid range for Engine Brake Engagement Delay in Cruise is 1.6 to 16.1 KPH."},
          {"txtDIIncrease",
           "The valid range for Driver Incentive Increase in RSL is 0.0 to 11 KPH."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        setStep(69);
        setUnits(c.units);
        ProgVCP* screen = open();
        ASSERT_NE(screen, nullptr);
        std::vector<HelpCase> help;
        for (const auto& [name, text] : c.focus) {
            help.push_back({screen->box(name), QEvent::FocusIn, text, helpTopic(name)});
        }
        expectHelp(screen, help);
        cancel(screen);
        program.reset();
        freshMsgBoxes();
    }
}

TEST_F(VcpScreen, FieldLabelsShowTheirHelpUnderThePointer) {
    setStep(69);
    ProgVCP* screen = open();
    ASSERT_NE(screen, nullptr);
    struct Row {
        const char* label;
        const char* text;
        int topic; // 1: the topic is left as it was
    };
    // These lines are shown when the pointer enters a label, whereas the boxes show theirs on
    // focus. The texts for the torque limit, gear ratio and ramp up time give fixed ranges with
    // their defaults.
    const Row rows[] = {
        {"Label26", "Vehicle Unit ID number", 150},
        {"Label29", "The ratio of the highest (fastest vehicle speed) gear.", 149},
        {"Label39", "K-DOR III uses the Carrier Ratio to provide accurate road speed information.",
         13},
        {"Label41",
         "If tires are changed to a different size, it will be necessary to change this "
         "parameter to show correct vehicle speed.",
         146},
        {"Label43", "Affects the accuracy of the speedometer display.", 134},
        {"Label52", "Controls the maximum vehicle road speed when the accelerator pedal is used.",
         133},
        {"Label35",
         "The highest road speed allowed when the vehicle is operated in any gear below the "
         "transmission's highest gear.",
         102},
        {"Label48", "Engine Load Limit when no road speed sensor signal is detected.", 49},
        {"Label50",
         "If a road speed sensor fails, engine load must exceed this number before the inactive "
         "vehicle speed fault is detected.",
         58},
        {"Label37",
         "If the engine is not running and the battery voltage drops below this threshold then "
         "a fault will be logged.",
         11},
        {"Label30",
         "If the engine is running and the system voltage drops below this threshold then a "
         "fault will be logged.",
         9},
        {"Label32",
         "If the engine is running and the system voltage rises above this threshold then a "
         "fault will be logged.",
         8},
        {"lblEBEngage", "Delta speed above cruise for engaging engine brake.", 236},
        {"lblEBDisengage", "Delta speed above cruise for disengaging engine brake.", 237},
        {"Label6",
         "The valid range for the Customer Torque Limit is 500 to 2200 lb-ft (Default is 2000).",
         208},
        {"Label7", "Data Programming History", 1},
        {"Label8", "The valid range for the Customer Gear Ratio is 1 to 65 (Default is 1.00).",
         209},
        {"Label9", "The valid range for the Torque RampUp Time is 1 to 10 sec (Default is 1 sec).",
         210},
        // Labels without a help line of their own leave the line as it was.
        {"lblDIIncrease", "before", 1},
        {"lblDIAdjust", "before", 1},
        {"Label46", "before", 1},
    };
    std::vector<HelpCase> help;
    for (const Row& r : rows)
        help.push_back({screen->findChild<QLabel*>(r.label), QEvent::Enter, r.text, r.topic});
    // The last argument is the line the rows without a text of their own expect to find unchanged.
    expectHelp(screen, help, "before");
    cancel(screen);
}

// PgDn goes a page further below each control's threshold, otherwise to its own stop; PgUp
// a page back, or to the top from 1000 and less. The bar keeps the maximum of the full panel
// at every step, also where the panel is shorter, so every stop is reached.
TEST_F(VcpScreen, PagingStopsByControl) {
    struct Case {
        const char* control;
        int from;
        Qt::Key key;
        int to;
    };
    // Positions are in twips. Below the threshold a page is 1000, as in 3000 to 4000; past it the
    // stop depends on the control with the focus: 5600 for save, 5250 for cancel and the panel,
    // 6000 for the bar. The bar's own threshold lies between 4500 and 4605.
    const Case cases[] = {
        {"cmdSaveExit", 3000, Qt::Key_PageDown, 4000},
        {"cmdSaveExit", 4260, Qt::Key_PageDown, 5600},
        {"cmdCancel", 4260, Qt::Key_PageDown, 5250},
        {"PictureContent", 4260, Qt::Key_PageDown, 5250},
        {"VScroll1", 4500, Qt::Key_PageDown, 5500},
        {"VScroll1", 4605, Qt::Key_PageDown, 6000},
        {"cmdCancel", 3000, Qt::Key_PageUp, 2000},
        {"VScroll1", 900, Qt::Key_PageUp, 0},
    };
    for (const int step : {64, 69}) {
        SCOPED_TRACE("step " + std::to_string(step));
        setStep(step);
        ProgVCP* screen = open();
        ASSERT_NE(screen, nullptr);
        QScrollBar* bar = screen->findChild<QScrollBar*>("VScroll1");
        ASSERT_NE(bar, nullptr);
        EXPECT_NEAR(platform::pixelsToTwips(bar->maximum()), 6600, 15);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.control) + " from " + std::to_string(c.from));
            auto* control = screen->findChild<QWidget*>(c.control);
            ASSERT_NE(control, nullptr);
            // The key goes to the control that has the focus, and its stop is what the case tests,
            // so focus and bar position are both set anew for each case.
            control->setFocus();
            bar->setValue(platform::twipsToPixels(c.from));
            QTest::keyClick(control, c.key);
            // The position goes through whole pixels on the way in and out, so it can miss the
            // exact twips by a little; 30 twips allow for that rounding.
            EXPECT_NEAR(platform::pixelsToTwips(bar->value()), c.to, 30);
            // The panel is moved up by the bar's value, so the two must agree to the pixel.
            EXPECT_EQ(screen->PictureContent()->y(), -bar->value());
        }
        cancel(screen);
        program.reset();
        freshMsgBoxes();
    }
}

TEST_F(VcpScreen, PanelHeightByStep) {
    // The engine brake and incentive frames appear at step 69, and the panel is 1905 twips taller
    // there. The incentive frame also relies on the fleet byte of 1 that SetUp stored.
    for (const auto& [step, height] : {std::pair{64, 7950}, std::pair{69, 9855}}) {
        SCOPED_TRACE(step);
        setStep(step);
        ProgVCP* screen = open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->PictureContent()->height(), platform::twipsToPixels(height));
        EXPECT_EQ(screen->frame("fraEB")->isVisibleTo(screen), step >= 69);
        EXPECT_EQ(screen->frame("fraDrvIncent")->isVisibleTo(screen), step >= 69);
        cancel(screen);
        program.reset();
        freshMsgBoxes();
    }
}

TEST_F(VcpScreen, Top2RefreshByStep) {
    struct Case {
        const char* name;
        int step;
        std::uint8_t option; // option byte 15
        bool refused;        // the screen's read of it refused
        bool before;         // the program's flag before the screen opens
        bool optionRead;     // the screen asked for option byte 15
        bool top2;           // the flag after the opening
    };
    // Each case starts from a flag that a wrong path would leave visibly different. In the last
    // one the option byte holds 0, so a flag that is still true shows that the refused read did
    // not overwrite it.
    const Case cases[] = {
        {"step 16: false, nothing read", 16, 1, false, true, false, false},
        {"step 64: from the option byte", 64, 1, false, false, true, true},
        {"step 64, the byte unreadable: the flag kept", 64, 0, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setStep(c.step);
        setOptionBytes({{15, c.option}, {84, 1}});
        // The program is built by hand instead of through open(), because the flag and the read
        // fault must be set after the main menu has loaded and before the button is clicked.
        connectedShell();
        program = std::make_unique<qwl3::MDIForm1>();
        qwl3::MainMenu* programMenu = program->mainMenu();
        registerProgramScreens(*programMenu);
        programMenu->Form_Load();
        session::sessionState().InstalledComponents.Top2Installed = c.before;
        if (c.refused) {
            side(142)->setReadFault(
                OptionTableNumber, 15,
                {.kind = sim::ReplyFault::Kind::refusal, .value = sim::addressInvalid});
        }
        program->show();
        programMenu->show();
        // The log is emptied just before the click, so a read of option byte 15 found later
        // belongs to opening the screen and not to connecting.
        truck().clearReceived();
        script->typing = {typed("SIMVEH")};
        programMenu->button("CmdProgVehicle")->click();
        QPointer<ProgVCP> screen = program->findChild<ProgVCP*>();
        ASSERT_FALSE(screen.isNull());
        ASSERT_TRUE(waitLoaded(screen));
        EXPECT_EQ(session::sessionState().InstalledComponents.Top2Installed, c.top2);
        // The lower gear limit and its label are shown only while the flag is false.
        EXPECT_EQ(screen->box("Text9")->isVisibleTo(screen), !c.top2);
        EXPECT_EQ(screen->label("Label35")->isVisibleTo(screen), !c.top2);
        bool optionRead = false;
        // A read of the option byte is recognised by the letter R at index 5, the table at 6 and
        // the offset 15 at 7. The length is checked first so that shorter messages are not indexed
        // past their end.
        for (const Bytes& m : sent(142, 95))
            optionRead |= m.size() >= 9 && m[5] == 'R' && m[6] == OptionTableNumber && m[7] == 15;
        EXPECT_EQ(optionRead, c.optionRead);
        EXPECT_EQ(screen->state(), State::Editing);
        side(142)->clearFaults();
        cancel(screen);
        program.reset();
        freshMsgBoxes();
    }
}

TEST_F(VcpScreen, ClosingTheWindowResetsTheLink) {
    setStep(64);
    ProgVCP* screen = open();
    ASSERT_NE(screen, nullptr);
    // The guarded pointer becomes null when the screen is destroyed, so the wait can watch it
    // without touching a deleted object. The port is checked only after the screen is gone.
    QPointer<QWidget> watch(screen);
    screen->close();
    ASSERT_TRUE(waitGone(watch));
    EXPECT_FALSE(session::sessionState().PortOpen);
}

} // namespace

namespace {

// The vehicle component profiles of the simulated truck, as the programs meet them.
class VcpProfiles : public fleetidtest::MainMenuScreen {
protected:
    // The profile file supplies the tables, so this fixture does not build on VcpScreen and its
    // hand-made ones. The faults are emptied after the file is loaded, so that none it brings can
    // disturb the test.
    void load(const char* file) {
        sim::loadProfileFile(truck(), std::filesystem::path(KDOR_SIM_PROFILES_DIR) / file);
        controller(142)->setFaults({});
    }
};

TEST_F(VcpProfiles, UnchangedSavesKeepEveryByte) {
    struct Case {
        const char* file;
        std::vector<fleetidtest::Write> writes;
        bool torqueShown;
    };
    // Neither case sets a step or option bytes; the frames shown and the writes expected follow
    // from the profile alone.
    const Case cases[] = {
        {"vehicle_components.json", WithIncentive, true},
        {"vehicle_components_other_make.json", BlockOnly, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        load(c.file);
        // The image is taken from the simulated truck before the screen opens, as the stored bytes
        // come from the file and are not known to the test.
        const Bytes before = ram(VehicleTable);
        ASSERT_EQ(before.size(), VehicleSize);
        ProgVCP* screen = openFromMainMenu<ProgVCP>("CmdProgVehicle");
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->frame("fraElecTorq")->isVisibleTo(screen), c.torqueShown);
        EXPECT_EQ(screen->box("Text1")->text(), "UNIT42");
        save(screen);
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(ram(VehicleTable), before);
        program.reset();
        freshMsgBoxes();
    }
}

TEST_F(VcpProfiles, OwnerStorageOfTheProfile) {
    load("vehicle_components.json");
    constexpr std::uint8_t OwnerTable = 96;
    const Bytes before = ram(OwnerTable);
    auto* screen = openFromMainMenu<qwl3::fleetid::EditOwnerStg>("CmdEditOwner");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->storageLength(), 511);
    EXPECT_EQ(screen->Text6()->toPlainText(), "Kelvor fleet 7\nyard 3, bay 12");
    save(screen);
    // The storage goes out as one write of its full length, offsets 2 to 512, although the text
    // shown has only 29 characters. The bytes behind the text therefore have to be sent back as
    // they were read, which the last comparison checks.
    EXPECT_EQ(writes(), (std::vector<fleetidtest::Write>{{OwnerTable, 2, 511}}));
    EXPECT_EQ(ram(OwnerTable), before);
}

} // namespace

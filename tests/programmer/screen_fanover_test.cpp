// The cab fan screen against the simulated truck: opened from the vehicle controller menu,
// the stored values shown, the time rule, the keys of the time box, the help texts, and
// Save/Exit writing exactly the expected bytes of the customer data table.
#include "screen_fixture.h"

#include "session/utility.h"

#include "fanover.h"

#include "session/sessionstate.h"

#include "forms/help.h"
#include "forms/keyfilters.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {

using namespace screentest;
using State = qwl3::ParameterScreenFrame::State;

using ByteMap = std::map<int, std::uint8_t>;

// Bytes around the screen's own (24 and 31), to see that they are left alone.
ByteMap withNeighbours(ByteMap bytes) {
    // emplace adds a byte only where the map has no entry yet, so a case that sets 24 or 31 itself
    // would keep its own value.
    bytes.emplace(24, 0x5A);
    bytes.emplace(31, 0xA5);
    return bytes;
}

// Puts the time in as a little-endian word, replacing any bytes already at 28 and 29. The word
// counts 25 per second: 40 secs is 1000 = 0x03E8, so byte 28 gets 0xE8 and byte 29 gets 0x03. The
// screen's upper limit of 1800 secs is 45000, which still fits in 16 bits.
ByteMap withTime(ByteMap bytes, int word) {
    bytes[28] = static_cast<std::uint8_t>(word & 0xFF);
    bytes[29] = static_cast<std::uint8_t>(word >> 8);
    return bytes;
}

// Opens the fan screen on the vehicle menu, reads its PTO boxes, leaves it by Cancel and builds
// the table images to compare with. The tests put bytes into the customer table first and open
// afterwards, since the screen reads them while loading.
class FanScreen : public ScreenTruck {
protected:
    // Null when no screen opened or its loading did not end in time. A failed read still gives a
    // screen, which is why tests also check state().
    qwl3::FanOver* openFan() { return openScreen<qwl3::FanOver>("cmdFanOverride"); }

    // Which of the PTO boxes are checked, PTO 1 to PTO 4.
    static std::array<bool, 4> ptos(qwl3::FanOver* s) {
        // The box numbers do not run with the PTO numbers: PTO 2 is Check(6) and PTO 3 is
        // Check(5). In byte 30, PTO 1 to PTO 4 are bits 0x01, 0x02, 0x04 and 0x08, so a stored
        // 0x05 gives {true, false, true, false}.
        return {s->Check(4)->isChecked(), s->Check(6)->isChecked(), s->Check(5)->isChecked(),
                s->Check(7)->isChecked()};
    }

    void cancel(qwl3::FanOver* screen) {
        // The QPointer becomes null when the screen is destroyed, so it can be polled after the
        // click. The raw pointer must not be used from then on.
        QPointer<QWidget> watch(screen);
        screen->cmdCancel()->click();
        // A failed ASSERT here returns from this helper, not from the test that called it.
        ASSERT_TRUE(waitGone(watch));
    }

    // The whole table of 128 bytes with the given ones set and the rest 0. Comparing it with ram()
    // or eeprom() therefore also catches a stray write outside the screen's bytes.
    Bytes image(const ByteMap& bytes) {
        Bytes b(CustomerTableSize, 0);
        for (const auto& [offset, value] : bytes)
            b[static_cast<std::size_t>(offset)] = value;
        return b;
    }
};

// Loading maps any stored code other than 0 to a checked box (1, 2 and 7 are used here) and
// divides the time word by 25, keeping decimals: 1001 shows as 40.04. A time above 1800 secs is
// shown as it is, so 50000 gives 2000. In byte 30 the upper four bits have no box: 0xF3 checks PTO
// 1 and PTO 2.
TEST_F(FanScreen, ShowsTheStoredValues) {
    struct Case {
        const char* name;
        ByteMap stored;
        std::array<bool, 3> checks; // Check1 (parked), Check2 (moving), Check3 (engine brake)
        const char* time;
        std::array<bool, 4> ptos;
    };
    const Case cases[] = {
        {"all on",
         withTime({{25, 1}, {26, 1}, {27, 1}, {30, 0x05}}, 1000),
         {true, true, true},
         "40",
         {true, false, true, false}},
        {"time with decimals, other codes",
         withTime({{27, 7}, {30, 0x0A}}, 1001),
         {false, false, true},
         "40.04",
         {false, true, false, true}},
        {"time above the range, no PTO",
         withTime({{25, 2}}, 50000),
         {true, false, false},
         "2000",
         {false, false, false, false}},
        {"PTO bits no screen owns",
         withTime({{30, 0xF3}}, 0),
         {false, false, false},
         "0",
         {true, true, false, false}},
    };
    // The main menu and vehicle menu stay open between the cases. Cancel must have released the
    // old screen before the next openFan looks for one by its type.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCustomerData(c.stored);
        qwl3::FanOver* screen = openFan();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->state(), State::Editing);
        EXPECT_EQ(screen->windowTitle(), "Customer Data Fan Control Options");
        EXPECT_EQ(screen->Check(1)->isChecked(), c.checks[0]);
        EXPECT_EQ(screen->Check(2)->isChecked(), c.checks[1]);
        EXPECT_EQ(screen->Check(3)->isChecked(), c.checks[2]);
        EXPECT_EQ(screen->Text1()->text(), c.time);
        EXPECT_EQ(ptos(screen), c.ptos);
        // The time is enabled with "Allow fan override when moving:".
        EXPECT_EQ(screen->Text1()->isEnabled(), c.checks[1]);
        EXPECT_EQ(screen->findChild<QLabel*>("Label3")->isEnabled(), c.checks[1]);
        EXPECT_EQ(screen->findChild<QLabel*>("Label4")->text(), "secs");
        cancel(screen);
        EXPECT_EQ(ram(), image(c.stored)) << "nothing written by Cancel";
    }
}

// SetUp leaves the customer table all 0, so the screen starts with Check(2) unchecked and the time
// disabled.
TEST_F(FanScreen, TheTimeFollowsOverrideWhenMoving) {
    qwl3::FanOver* screen = openFan();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->Text1()->isEnabled());
    screen->Check(2)->click();
    EXPECT_TRUE(screen->Text1()->isEnabled());
    EXPECT_TRUE(screen->findChild<QLabel*>("Label4")->isEnabled());
    screen->Check(2)->click();
    EXPECT_FALSE(screen->Text1()->isEnabled());
}

// Each case edits the loaded screen, confirms the save and compares RAM and EEPROM with a complete
// table image. A box that ends as it was loaded keeps its stored code, while a changed one is
// written as 0 or 1. Byte 30 is rebuilt from the four PTO boxes, which drops its upper bits: 0xF5
// becomes 0x05.
TEST_F(FanScreen, SaveWritesExactlyTheExpectedBytes) {
    struct Case {
        const char* name;
        ByteMap stored;
        std::function<void(qwl3::FanOver*)> edit;
        ByteMap written; // the screen's bytes after the save
    };
    const Case cases[] = {
        {"unchanged: every value as read, the bits of no PTO written 0",
         withTime({{25, 1}, {26, 2}, {27, 0}, {30, 0xF5}}, 1001), [](qwl3::FanOver*) {},
         withTime({{25, 1}, {26, 2}, {27, 0}, {30, 0x05}}, 1001)},
        {"only bits of no PTO stored: written 0", withTime({{30, 0xF0}}, 0), [](qwl3::FanOver*) {},
         withTime({}, 0)},
        {"stored codes kept while their boxes are unchanged",
         withTime({{25, 7}, {26, 0xFF}, {27, 2}}, 25),
         [](qwl3::FanOver* s) {
             // Two clicks end where loading began, so the stored code 2 has to survive. A save
             // that noted clicks instead of comparing states would write 1 here.
             s->Check(3)->click(); // off and on again: as loaded
             s->Check(3)->click();
         },
         withTime({{25, 7}, {26, 0xFF}, {27, 2}}, 25)},
        {"stored codes of changed boxes written 0 or 1",
         withTime({{25, 7}, {26, 0xFF}, {27, 0}}, 25),
         [](qwl3::FanOver* s) {
             // Code 7 was loaded as checked, so this click clears the box and 0 is written.
             // Check(3) was loaded from 0 and goes to 1, while the untouched 0xFF in byte 26
             // stays.
             s->Check(1)->click();
             s->Check(3)->click();
         },
         withTime({{25, 0}, {26, 0xFF}, {27, 1}}, 25)},
        {"edits, the bits of no PTO written 0", withTime({{26, 1}, {30, 0x91}}, 1000),
         [](qwl3::FanOver* s) {
             s->Check(1)->setChecked(true);
             s->Check(3)->setChecked(true);
             // 1800 secs times 25 is 45000 = 0xAFC8, so byte 28 becomes 0xC8 and byte 29 becomes
             // 0xAF.
             s->Text1()->setText("1800");
             // From 0x91, bit 0x01 goes off and 0x02 and 0x04 come on. With the upper bits
             // dropped, byte 30 ends as 0x06.
             s->Check(4)->setChecked(false); // PTO 1
             s->Check(6)->setChecked(true);  // PTO 2
             s->Check(5)->setChecked(true);  // PTO 3
         },
         withTime({{25, 1}, {26, 1}, {27, 1}, {30, 0x06}}, 45000)},
        {"a stored time above the range, untouched, goes back as read", withTime({{26, 1}}, 50000),
         [](qwl3::FanOver*) {}, withTime({{26, 1}}, 50000)},
        {"an empty time is written as 0", withTime({{26, 1}}, 1000),
         [](qwl3::FanOver* s) { s->Text1()->clear(); }, withTime({{26, 1}}, 0)},
        {"a disabled time is still written", withTime({{26, 1}}, 1000),
         [](qwl3::FanOver* s) {
             // 12.5 secs times 25 is 312.5, which is rounded up to 313. The click after it
             // unchecks override when moving and so disables the box, but the typed time must
             // still be written.
             s->Text1()->setText("12.5");
             s->Check(2)->click();
         },
         withTime({{26, 0}}, 313)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The neighbour bytes go into both the stored and the expected image, so a write that
        // spills over to 24 or 31 shows up as a difference.
        const ByteMap stored = withNeighbours(c.stored);
        setCustomerData(stored);
        qwl3::FanOver* screen = openFan();
        ASSERT_NE(screen, nullptr);
        c.edit(screen);
        // Queued before the key press, because the confirmation box appears while that key press
        // is still being handled.
        answer(MsgBoxResult::Yes);
        // Drops the traffic of connecting and loading, so that the session messages compared below
        // are those of the save and the leaving.
        truck().clearReceived();
        // The list of saves grows over the cases, so the test counts from this size on.
        const std::size_t savesBefore = side(142)->saves().size();
        QPointer<QWidget> watch(screen);
        QTest::keyClick(screen->cmdSaveExit(), Qt::Key_Return);
        ASSERT_TRUE(waitGone(watch));
        // Guards the back() below, which is undefined on an empty list.
        ASSERT_FALSE(msgBoxes->shown().empty());
        EXPECT_EQ(msgBoxes->shown().back().text,
                  "You are about to save changes made in Fan Override Options.  Are you sure you "
                  "wish to continue?");
        const Bytes expected = image(withNeighbours(c.written));
        EXPECT_EQ(ram(), expected);
        EXPECT_EQ(eeprom(), expected);
        // Five writes, each saved, then the history commit.
        const std::vector<std::uint8_t> saves = side(142)->saves();
        EXPECT_EQ(saves.size() - savesBefore, 6u);
        EXPECT_EQ(session::sessionState().ProgDataType, 2);
        // Waits for the number of messages first, as they may still be arriving when the screen is
        // gone. The comparison after it then checks their content and order.
        EXPECT_TRUE(waitForSessionMessages(LeavingMessages.size()));
        EXPECT_EQ(sessionMessages(), LeavingMessages) << "reset once";
        EXPECT_FALSE(session::sessionState().PortOpen);
        EXPECT_TRUE(menu->vehicleMenu()->isVisible());
        // Without a new script the boxes of this case would still be listed in the next one, and
        // its check that a box was shown could pass on an old box.
        freshMsgBoxes();
    }
}

// Answering No returns to the open screen with its edits and its connection intact, and with the
// focus on Cancel. The save is started by F9 from a PTO box, so this also covers the key as
// another way to Save/Exit.
TEST_F(FanScreen, NoAtTheConfirmationWritesNothing) {
    setCustomerData(withTime({{26, 1}}, 1000));
    const Bytes before = ram();
    qwl3::FanOver* screen = openFan();
    ASSERT_NE(screen, nullptr);
    screen->Text1()->setText("99");
    screen->Check(7)->setChecked(true);
    answer(MsgBoxResult::No);
    QTest::keyClick(screen->Check(7), Qt::Key_F9);
    EXPECT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
    EXPECT_EQ(screen->Text1()->text(), "99");
    EXPECT_TRUE(screen->Check(7)->isChecked());
    EXPECT_EQ(ram(), before);
    EXPECT_TRUE(session::sessionState().PortOpen);
    // Leaving by Cancel with edits still in the boxes must not write them either.
    cancel(screen);
    EXPECT_EQ(ram(), before);
}

TEST_F(FanScreen, TheTimeBoxTakesFourDigits) {
    // Byte 26 is set so that the time box is enabled, since a disabled box ignores typed keys.
    setCustomerData(withTime({{26, 1}}, 1000));
    qwl3::FanOver* screen = openFan();
    ASSERT_NE(screen, nullptr);
    QLineEdit* time = screen->Text1();
    platform::BeepCounter beeps;
    time->selectAll();
    // Of the six keys, x is refused as no digit and 5 because four characters are already there.
    // That leaves 1234 and two beeps.
    QTest::keyClicks(time, "1x2345");
    EXPECT_EQ(time->text(), "1234");
    EXPECT_EQ(beeps.count(), 2);
    time->selectAll();
    // The box is full at this point, but its text is selected. The limit has to allow for the
    // characters the key replaces, or the 9 would be refused.
    QTest::keyClicks(time, "9");
    EXPECT_EQ(time->text(), "9") << "typing over a selection";
}

// Sends the events straight to the controls, so no pointer or real focus is involved. The table is
// all 0 here, which leaves the time box and its label disabled, and their help must appear all the
// same.
TEST_F(FanScreen, HelpTexts) {
    qwl3::FanOver* screen = openFan();
    ASSERT_NE(screen, nullptr);
    const std::vector<HelpCase> cases = {
        {screen->Check(1), QEvent::Enter,
         "Engages the fan to prevent fan cycling from occurring while the vehicle is parked.", 7},
        {screen->Check(2), QEvent::Enter,
         "Engages the fan for the amount of time set by the \"Fan Override Time When Moving\" "
         "parameter.",
         6},
        {screen->Check(3), QEvent::Enter,
         "Engages the fan when the engine brake is engaged (provided the engine brake switch is "
         "in the HIGH or number 2 position).",
         46},
        {screen->findChild<QGroupBox*>("Frame1"), QEvent::Enter,
         "The fan can be programmed to engage when any of four specified PTOs are engaged.", 47},
        {screen->Text1(), QEvent::FocusIn, "The valid range for this parameter is 0 to 1800 secs.",
         110},
        {screen->findChild<QLabel*>("Label3"), QEvent::Enter,
         "The valid range for this parameter is 0 to 1800 secs.", 110},
    };
    expectHelp(screen, cases);
    // The check boxes react to the mouse only; the PTO boxes not at all.
    screen->SSPanel1()->setText("kept");
    // The marker text shows whether a rule fired: it stays after a focus event on Check(1) and a
    // mouse enter on a PTO box, and it is cleared by the enter on Frame2.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(screen->Check(1), &focus);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(screen->Check(5), &enter);
    EXPECT_EQ(screen->SSPanel1()->text(), "kept");
    QApplication::sendEvent(screen->findChild<QGroupBox*>("Frame2"), &enter);
    EXPECT_TRUE(screen->SSPanel1()->text().isEmpty());
}

// Uses real pointer moves, where an enter also reaches the parents of a control. This shows which
// text wins when controls are nested, which events sent directly cannot show.
TEST_F(FanScreen, HelpLineFollowsThePointer) {
    qwl3::FanOver* screen = openFan();
    ASSERT_NE(screen, nullptr);
    expectHelpOver(
        screen,
        {{screen->Check(1),
          "Engages the fan to prevent fan cycling from occurring while the vehicle is parked."},
         {screen->Check(3), "Engages the fan when the engine brake is engaged (provided the "
                            "engine brake switch is in the HIGH or number 2 position)."},
         {screen->Text1(), "The valid range for this parameter is 0 to 1800 secs."},
         {screen->findChild<QGroupBox*>("Frame1"),
          "The fan can be programmed to engage when any of four specified PTOs are engaged."},
         {screen->cmdSaveExit(), "After making the desired changes press here to save and exit."},
         {screen->cmdCancel(), "Return to Customer Data/Vehicle ECU menu"},
         {screen->findChild<QLabel*>("Label24"), ""}});
    EXPECT_EQ(helpLineOver(screen, screen->Check(2)).left(40),
              "Engages the fan for the amount of time s");
    EXPECT_EQ(platform::helpContextId(screen), 6);
    // A PTO box has no rule: moving on into it from its frame keeps the frame's text.
    QTest::mouseMove(screen->Check(4), screen->Check(4)->rect().center());
    QTest::mouseMove(screen->Check(4), screen->Check(4)->rect().center() + QPoint(1, 1));
    EXPECT_EQ(screen->SSPanel1()->text(),
              "The fan can be programmed to engage when any of four specified PTOs are engaged.");
}

TEST_F(FanScreen, TheDefaultTruckShowsItsProfile) {
    adapter.reset(); // the shipped profile's tables, as scripts/run-qwl3 shows them
    truck().setBroadcastInterval(0ms);
    // SetUp made this call before the adapter was reset, so it is repeated.
    controller(142)->setFaults({});
    qwl3::FanOver* screen = openFan();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->headerBox("lblVehID")->text(), "1KDOR3SIM00000042");
    EXPECT_EQ(screen->headerBox("lblDatafile")->text(), "DF7QZ34101");
    EXPECT_TRUE(screen->Check(1)->isChecked());
    EXPECT_TRUE(screen->Check(2)->isChecked());
    EXPECT_FALSE(screen->Check(3)->isChecked());
    // 300 secs corresponds to a stored word of 7500.
    EXPECT_EQ(screen->Text1()->text(), "300");
    EXPECT_EQ(ptos(screen), (std::array<bool, 4>{true, false, true, false}));
}

// Goes through the program's own main window and registrations instead of the fixture's bare
// window, so it also proves that the button is enabled there.
TEST_F(FanScreen, TheProgramsMainMenuOpensIt) {
    auto* screen = openFromProgram<qwl3::FanOver>("cmdFanOverride");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::Editing);
    cancel(screen);
    EXPECT_TRUE(programVehicleMenu()->isVisible());
}

// The program's main window closed between a write of the save and its EEPROM save: the close
// is held until the save, its history commit and the screen's leaving have run; then the port
// closes. The truck holds the whole save, in RAM and EEPROM.
TEST_F(FanScreen, AMainWindowCloseDuringTheSaveWaitsForItsEnd) {
    setCustomerData(withNeighbours(withTime({{26, 1}}, 1000)));
    auto* screen = openFromProgram<qwl3::FanOver>("cmdFanOverride");
    ASSERT_NE(screen, nullptr);
    screen->Text1()->setText("1800");
    answer(MsgBoxResult::Yes);
    // Emptied so that a non-empty received() in the hook below can only mean traffic sent after
    // this point.
    truck().clearReceived();
    const std::size_t savesBefore = side(142)->saves().size();
    bool closedInWait = false;
    // Runs while the save is waiting and closes the window once. An unchanged save count means
    // that no write has reached its EEPROM save yet, and InsideWait() confirms that the close
    // falls inside a wait of the session.
    script->onPump = [&] { // inside the save's waits, once its first write went out
        if (closedInWait || side(142)->saves().size() != savesBefore ||
            truck().received().empty() || !session::InsideWait())
            return;
        closedInWait = true;
        program->close();
    };
    QPointer<QWidget> watch(screen);
    QTest::keyClick(screen->cmdSaveExit(), Qt::Key_Return);
    ASSERT_TRUE(waitGone(watch));
    // The hook refers to locals of this test, so it is removed before they go out of scope.
    script->onPump = nullptr;
    // Without this check the test could pass with the window never closed during the save.
    ASSERT_TRUE(closedInWait);
    ASSERT_TRUE(waitUntil([&] { return !program->isVisible(); }));
    const Bytes expected = image(withNeighbours(withTime({{26, 1}}, 45000)));
    EXPECT_EQ(ram(), expected);
    EXPECT_EQ(eeprom(), expected);
    EXPECT_EQ(side(142)->saves().size() - savesBefore, 6u) << "five writes saved and the history";
    EXPECT_FALSE(session::sessionState().PortOpen);
}

} // namespace

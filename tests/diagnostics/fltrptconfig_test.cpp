// The fault reporter configuration window, opened from the diagnostic tools menu, against the
// simulated truck.
#include "fault_reporter_truck.h"
#include "tvx3_fixture.h"

#include "hub_check.h"
#include "owned_windows.h"

#include "diagnostics/shell/frmfltrptconfig.h"
#include "session/utility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tvx3test;
using platform::MsgBoxResult;

namespace {

// Drives the fault reporter window through its controls and handlers, then reads the simulated
// controller's tables to see what reached it. A test builds a 21-byte block, open() installs it
// and clicks through the menus, and advanced() brings up the setup controls. Answers to message
// boxes are queued before the action that asks. Byte 0 of the block is the mode; groups of five
// then hold the retrigger count, MID, low PID byte and FMI byte for slots 1 to 5, so slot 3 sits
// at 3, 8, 13 and 18.
const QString Note = "NOTE: Expertise with the J1587 protocol is required";

} // namespace

// Holds the one configuration window under test. The helpers dereference config, so a test calls
// open() and checks its result before using them.
class FaultReporterConfig : public Tvx3Truck {
protected:
    // The window opened with the block in the unprotected data table.
    tvx3::frmFltRptConfig* open(const Bytes& block) {
        // The table goes in before the session starts and the window is opened, so the window's
        // first read already finds the test's block.
        side(142)->addTable(UnprotectedTable, unprotectedImage(block), 234);
        started();
        click("Diagnostics");
        // A null return stands for a menu that did not appear. ASSERT macros need a void function,
        // so the check is left to the caller.
        if (!screen("DiagnosticToolsMenu"))
            return nullptr;
        click("cmdConfigFltRpt");
        config = window->findChild<tvx3::frmFltRptConfig*>();
        return config;
    }
    void advanced() {
        // Queued first because the click handler raises the box and does not return until it is
        // answered.
        boxes.answer(MsgBoxResult::Ok);
        config->cdbAdvancedSetup_Click();
        // A failed ASSERT leaves only this helper; the calling test still runs on.
        ASSERT_TRUE(boxes.shown().back().text.startsWith(Note));
        EXPECT_EQ(boxes.shown().back().title, "ATTENTION");
    }
    // An unknown name gives null, and so does a control that is not a T. Most callers dereference
    // the result at once, so a renamed control crashes the test instead of failing a check.
    template <class T = QWidget> T* c(const char* name) const {
        return config->findChild<T*>(name);
    }
    QString boxText(const char* name) const { return c<QLineEdit>(name)->text(); }
    void type(const char* name, const QString& text) {
        // setText() does not emit editingFinished, so the signal is sent by hand to run the
        // window's check of the entry, as leaving the box would.
        c<QLineEdit>(name)->setText(text);
        emit c<QLineEdit>(name)->editingFinished();
    }
    // The index counts from 0 and the slots from 1: index 2 is slot 3. Setting the index from code
    // does not emit the combo box's activated signal, so the handler is called directly.
    void chooseSlot(int index) {
        c<QComboBox>("cmbOccurrenceSet")->setCurrentIndex(index);
        config->cmbOccurrenceSet_Click(index);
    }
    // Index 0 is occurrence mode and 1 is history mode. A change raises a question, so its answer
    // must be queued before the call.
    void chooseMode(int index) {
        c<QComboBox>("cmbModeSelect")->setCurrentIndex(index);
        config->cmbModeSelect_Click(index);
    }
    Bytes writtenBlock() {
        const Bytes ram = *side(142)->ramImage(UnprotectedTable);
        // The block starts at byte 4 of the table and the end is exclusive, giving bytes 4 to 24.
        // Table byte 4 is therefore the mode byte that the clear tests read directly.
        return Bytes(ram.begin() + 4, ram.begin() + 25);
    }
    bool closed() {
        // Waits until the window is gone from the main window's children, not just hidden, so a
        // later findChild() cannot pick up the old one.
        return waitFor([&] { return window->findChild<tvx3::frmFltRptConfig*>() == nullptr; });
    }

    // Becomes null by itself when the window is destroyed, so a closed window leaves no dangling
    // pointer here.
    QPointer<tvx3::frmFltRptConfig> config;
};

TEST_F(FaultReporterConfig, ModeTextsSayDefaultOnlyForTheDefaultConfiguration) {
    Bytes customised = defaultBlock();
    customised[8] = 130; // slot 3 MID
    Bytes history = defaultBlock();
    history[0] = 0x81;
    struct Case {
        const char* name;
        Bytes block;
        const char* mode;
        const char* description;
        bool setDefaults;
    };
    // The customised block differs from the default by one byte, which is enough to drop the
    // sentence on default settings and enable the defaults button.
    for (const Case& k : {
             Case{"default", defaultBlock(), "Occurrence Mode",
                  "Fault Reporter is set to Occurrence Mode.  All settings are in their default "
                  "configuration.  For help on Occurrence Mode, press the F1 key.",
                  false},
             Case{"customised", customised, "Occurrence Mode",
                  "Fault Reporter is set to Occurrence Mode.  For help on Occurrence Mode, press "
                  "the F1 key.",
                  true},
             Case{"history", history, "History Mode",
                  "Fault Reporter is in History Mode.  For help on History Mode, press the F1 key.",
                  true},
         }) {
        SCOPED_TRACE(k.name);
        ASSERT_NE(open(k.block), nullptr);
        EXPECT_EQ(config->windowTitle(), "Fault Reporter Configuration");
        EXPECT_TRUE(config->isWindow());
        EXPECT_FALSE(window->currentScreen()->isEnabled()) << "the menu waits for the window";
        EXPECT_EQ(c<QLabel>("lblMode")->text(), k.mode);
        EXPECT_EQ(c<QLabel>("lblModeDescription")->text(), k.description);
        EXPECT_EQ(c("cdbSetDefaults")->isEnabled(), k.setDefaults);
        config->cmdBack_Click();
        ASSERT_TRUE(closed());
        EXPECT_TRUE(window->currentScreen()->isEnabled());
        click("Back");
        EXPECT_NE(screen("MainMenu"), nullptr);
        // Each case calls open() again, which starts a new session, so the main window and the
        // port from this one must go first.
        window.reset();
        session::Close_Port();
    }
}

TEST_F(FaultReporterConfig, SetWritesTheBlockInHistoryModeAndCommitsIt) {
    Bytes block = defaultBlock();
    block[0] = 0x81;
    block[6] = 0; // slot 1 MID: never shown in history mode, so never forced
    ASSERT_NE(open(block), nullptr);
    advanced();
    EXPECT_EQ(c<QComboBox>("cmbModeSelect")->currentText(), "History Mode");
    EXPECT_EQ(c<QComboBox>("cmbOccurrenceSet")->currentText(), "History");
    EXPECT_FALSE(c("cmbOccurrenceSet")->isEnabled());
    // A number loaded from the block is shown with a leading space, so the expected text needs it
    // too.
    EXPECT_EQ(boxText("txtRetrigger"), " 2");
    EXPECT_EQ(boxText("txtMIDFilter"), "ALL");
    EXPECT_TRUE(c<QCheckBox>("ckbAllowAnyMID")->isChecked());
    EXPECT_EQ(boxText("txtFMIFilter"), "ALL");

    // PID 300 with any FMI and SID: low byte 44, FMI byte 0xB0.
    c<QCheckBox>("ckbAllowAnyPID")->click();
    // Clearing the "any PID" box replaces ALL with 0, a starting value for the entry typed next.
    EXPECT_EQ(boxText("txtPIDFilter"), "0");
    type("txtPIDFilter", "300");
    c<QRadioButton>("rdbSIDDefined")->click();
    type("txtRetrigger", "17");
    // Taken as a baseline so that only the save made by the Set button is counted.
    const std::size_t saves = side(142)->saves().size();
    config->cmbSetConfiguration_Click();
    ASSERT_TRUE(closed());
    // Starting from the block as read makes the comparison cover the untouched bytes as well,
    // among them slot 1's MID of 0.
    Bytes expected = block;
    // The mode was read as 0x81 and is written as 1, without the top bit.
    expected[0] = 1;
    expected[5] = 17;
    // 300 does not fit in a byte: 300 - 256 = 44 goes here, and the 256 is carried by bit 0x20 of
    // the FMI byte.
    expected[15] = 44;
    expected[20] = 0xB0;
    EXPECT_EQ(writtenBlock(), expected);
    const Bytes ram = *side(142)->ramImage(UnprotectedTable);
    // Bytes 3 and 25 lie just outside the block, so a write that starts early or runs long would
    // change them.
    EXPECT_EQ(ram[3], 0xEE);
    EXPECT_EQ(ram[25], 0xEE);
    // Comparing whole images shows that the write was committed to EEPROM, not left in RAM alone.
    EXPECT_EQ(*side(142)->eepromImage(UnprotectedTable), ram);
    EXPECT_EQ(side(142)->saves().size(), saves + 1);
    EXPECT_TRUE(window->currentScreen()->isEnabled());
}

TEST_F(FaultReporterConfig, AModeChangeStoresOnlyTheSlotShown) {
    Bytes block = defaultBlock();
    block[6] = 0; // slot 1 MID 0
    ASSERT_NE(open(block), nullptr);
    advanced();
    EXPECT_EQ(boxText("txtMIDFilter"), " 128") << "slot 1 always filters MID 128";
    EXPECT_FALSE(c("txtMIDFilter")->isEnabled());
    chooseSlot(2); // "Three"
    EXPECT_TRUE(c("ckbAllowAnyMID")->isEnabled());
    // The click turns "any MID" off, so that a single MID can be entered.
    c<QCheckBox>("ckbAllowAnyMID")->click();
    type("txtMIDFilter", "136");
    type("txtRetrigger", "99");

    // To history mode: the question, slot 3 keeps what was shown, slot 5 keeps its own.
    boxes.answer(MsgBoxResult::Yes);
    chooseMode(1);
    EXPECT_EQ(boxes.shown().back().text, "This action will clear all data in the fault reporter.  "
                                         "Are you sure you wish to do this?");
    // History mode works on slot 5, so the mode change moves there from slot 3 without a choice in
    // the slot list.
    EXPECT_EQ(config->currentSlot(), 5);
    EXPECT_EQ(boxText("txtRetrigger"), " 2");
    // The working copy is indexed by slot number. Storing slot 3's 99 under the new slot as well
    // would show up in HoldOff[5], which must still be 2.
    EXPECT_EQ(config->workingCopy().HoldOff[3], 99);
    EXPECT_EQ(config->workingCopy().MidFilter[3], 136);
    EXPECT_EQ(config->workingCopy().HoldOff[5], 2);

    // Back to occurrence mode, answered No: nothing changes.
    boxes.answer(MsgBoxResult::No);
    chooseMode(0);
    // The handler runs after the list already shows the new mode, so a No has to put the list back
    // as well as keep the mode.
    EXPECT_TRUE(config->historyMode());
    EXPECT_EQ(c<QComboBox>("cmbModeSelect")->currentText(), "History Mode");

    config->cmbSetConfiguration_Click();
    ASSERT_TRUE(closed());
    // Built from the default block, not the one opened, because slot 1's MID of 0 is expected to
    // come out as 128.
    Bytes expected = defaultBlock();
    expected[0] = 1;
    expected[3] = 99;
    expected[8] = 136;
    EXPECT_EQ(writtenBlock(), expected) << "slot 1 written as MID 128";
}

TEST_F(FaultReporterConfig, ValidatorsRefuseEntriesOutOfRange) {
    Bytes block = defaultBlock();
    // A specific MID in slot 3 keeps its filter from being ALL, so only the PID and FMI filters
    // need their "any" boxes clicked.
    block[8] = 130;
    ASSERT_NE(open(block), nullptr);
    advanced();
    chooseSlot(2);
    c<QCheckBox>("ckbAllowAnyPID")->click();
    c<QCheckBox>("ckbAllowAnyFMI")->click();
    struct Case {
        const char* box;
        const char* entry;
        const char* after; // nullptr: accepted
    };
    // The cases share one window, and each box ends with an accepted entry. Those last values, 1,
    // 234, 510 and 7, are what the written block is checked for, so a new case must not go after
    // them.
    for (const Case& k : {
             Case{"txtRetrigger", "0", "240"},
             Case{"txtRetrigger", "241", "240"},
             Case{"txtRetrigger", "abc", "240"},
             Case{"txtRetrigger", "1", nullptr},
             Case{"txtMIDFilter", "127", "128"},
             Case{"txtMIDFilter", "235", "128"},
             Case{"txtMIDFilter", "ALL", nullptr},
             Case{"txtMIDFilter", "234", nullptr},
             Case{"txtPIDFilter", "511", "254"},
             Case{"txtPIDFilter", "510", nullptr},
             Case{"txtFMIFilter", "16", "15"},
             Case{"txtFMIFilter", "7", nullptr},
         }) {
        SCOPED_TRACE(std::string(k.box) + " " + k.entry);
        // Compared afterwards to show that a refused entry raises exactly one box and an accepted
        // one raises none.
        const std::size_t before = boxes.shown().size();
        if (k.after)
            boxes.answer(MsgBoxResult::Ok);
        type(k.box, k.entry);
        if (k.after) {
            ASSERT_EQ(boxes.shown().size(), before + 1);
            EXPECT_EQ(boxes.shown().back().text,
                      QString("An entry of ") + k.entry + " is invalid for this field.");
            EXPECT_EQ(boxText(k.box), k.after);
        } else {
            EXPECT_EQ(boxes.shown().size(), before);
            EXPECT_EQ(boxText(k.box), k.entry);
        }
    }
    config->cmbSetConfiguration_Click();
    ASSERT_TRUE(closed());
    const Bytes written = writtenBlock();
    EXPECT_EQ(written[3], 1);
    EXPECT_EQ(written[8], 234);
    // 510 - 256 = 254 is the low byte; the FMI byte below carries the rest as 0x20, giving 0x27
    // with FMI 7.
    EXPECT_EQ(written[13], 254);
    EXPECT_EQ(written[18], 0x20 | 7) << "PID above 255, FMI 7";
}

TEST_F(FaultReporterConfig, AbortAndFailedReadsWriteNothing) {
    ASSERT_NE(open(defaultBlock()), nullptr);
    advanced();
    type("txtRetrigger", "5");
    // No must leave the window open with nothing written; only the Yes that follows closes it.
    boxes.answer(MsgBoxResult::No);
    config->cmbAbort_Click();
    EXPECT_EQ(boxes.shown().back().text,
              "Your changes will be lost!  Are you sure you wish to do this?");
    EXPECT_NE(window->findChild<tvx3::frmFltRptConfig*>(), nullptr);
    boxes.answer(MsgBoxResult::Yes);
    config->cmbAbort_Click();
    ASSERT_TRUE(closed());
    EXPECT_EQ(writtenBlock(), defaultBlock());

    // A block that cannot be read offers nothing to write back.
    side(142)->setFault(sim::Request::tableRead, {});
    // The menu is still the current screen, so the window is reopened from there; open() would
    // start another session.
    click("cmdConfigFltRpt");
    // The pointer went null when the first window was destroyed, so it has to be looked up again.
    config = window->findChild<tvx3::frmFltRptConfig*>();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(window->PromptBox()->text(), "Failed to read fault reporter configuration data");
    EXPECT_FALSE(c("cdbAdvancedSetup")->isEnabled());
    config->close();
    ASSERT_TRUE(closed());
}

TEST_F(FaultReporterConfig, ClearUsesTheModeByteJustReadAndReportsASilentReset) {
    Bytes block = defaultBlock();
    ASSERT_NE(open(block), nullptr);
    tvx3::programData().FltRptMode = 1; // stale: the controller is in history mode now
    // Changes the mode the controller reports after the window has read its block, so the clear
    // can get it right only by reading it again.
    side(142)->setEntry(728, Bytes{0x81});
    const std::size_t saves = side(142)->saves().size();
    // Yes answers the question before the clear, OK the message that ends it.
    boxes.answer(MsgBoxResult::Yes).answer(MsgBoxResult::Ok);
    config->cdbClear_Click();
    EXPECT_EQ(side(142)->resetCommands().back(), (std::pair<std::uint8_t, std::uint8_t>{1, 5}));
    // Table byte 4 is the block's mode byte: 0x81 as read goes back as 0x01, in RAM and, after the
    // save, in EEPROM.
    EXPECT_EQ(side(142)->ramImage(UnprotectedTable)->at(4), 0x01);
    EXPECT_EQ(side(142)->eepromImage(UnprotectedTable)->at(4), 0x01);
    EXPECT_EQ(side(142)->saves().size(), saves + 1);
    EXPECT_TRUE(boxes.shown().back().text.startsWith("Fault Reporter is cleared."));

    // Occurrence mode: the reset only, no message.
    side(142)->setEntry(728, Bytes{0x00});
    // The first clear left 1 in the mode byte. Putting the table back makes the later check for
    // 0x00 show that this clear wrote nothing.
    side(142)->addTable(UnprotectedTable, unprotectedImage(block), 234);
    std::size_t before = boxes.shown().size();
    boxes.answer(MsgBoxResult::Yes);
    config->cdbClear_Click();
    // The one new box is the question itself.
    EXPECT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(side(142)->ramImage(UnprotectedTable)->at(4), 0x00);

    // No reply to the reset: reported, nothing written.
    side(142)->setEntry(728, Bytes{0x81});
    side(142)->setFault(sim::Request::resetCommand, {});
    before = boxes.shown().size();
    boxes.answer(MsgBoxResult::Yes);
    config->cdbClear_Click();
    EXPECT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(window->PromptBox()->text(), "Failed to clear fault reporter");
    // The controller reports history mode again, yet the mode byte stays 0: the write comes only
    // after a reset that was answered.
    EXPECT_EQ(side(142)->ramImage(UnprotectedTable)->at(4), 0x00);
    config->close();
    ASSERT_TRUE(closed());
}

// While the clear waits for the controller, a click on any of the window's buttons starts
// nothing and Back leaves nothing undone: one reset and one save reach the truck.
TEST_F(FaultReporterConfig, ButtonsTakeNoClickWhileTheClearWaits) {
    ASSERT_NE(open(defaultBlock()), nullptr);
    side(142)->setEntry(728, Bytes{0x81});
    const std::size_t saves = side(142)->saves().size();
    const std::size_t shown = boxes.shown().size();
    // Yes and OK for the clear; the rest for a second sequence a click might start.
    boxes.answer(MsgBoxResult::Yes).answer(MsgBoxResult::Ok);
    // One spare answer for each of the four buttons clicked below. They also keep a wrongly
    // started sequence from stalling on a question.
    for (int i = 0; i < 4; ++i)
        boxes.answer(MsgBoxResult::Yes);
    // Shows that the clicks really fell inside the wait; without it the test could pass with none
    // made.
    bool pressed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The clicks are held back until the reset has been sent and the session is waiting, the
        // moment when the event loop runs and a click could get through.
        if (side(142)->resetCommands().empty() || !session::InsideWait())
            return;
        // Stopped before the clicks, since events handled during them could fire the timer again
        // and repeat them.
        poll.stop();
        pressed = true;
        for (const char* name : {"cdbClear", "cdbSetDefaults", "cdbAdvancedSetup", "cmdBack"})
            QTest::mouseClick(c<QPushButton>(name), Qt::LeftButton);
    });
    poll.start(1);
    // Returns only when the whole clear is done; the timer fires inside this call.
    QTest::mouseClick(c<QPushButton>("cdbClear"), Qt::LeftButton);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(side(142)->resetCommands().size(), 1u);
    EXPECT_EQ(side(142)->saves().size(), saves + 1);
    EXPECT_EQ(side(142)->ramImage(UnprotectedTable)->at(4), 0x01);
    EXPECT_EQ(side(142)->eepromImage(UnprotectedTable)->at(4), 0x01);
    EXPECT_EQ(boxes.shown().size(), shown + 2);
    // All four spare answers are still queued, so no click reached a question.
    EXPECT_EQ(boxes.pendingAnswers(), 4u);
    ASSERT_NE(window->findChild<tvx3::frmFltRptConfig*>(), nullptr);
    EXPECT_FALSE(c("freAdvancedSetup")->isVisible());
    config->close();
    ASSERT_TRUE(closed());
}

// Every caption of the configuration window fits its control: as opened, with the advanced
// setup, and in the other mode.
TEST_F(FaultReporterConfig, CaptionsFitInEveryState) {
    ASSERT_NE(open(defaultBlock()), nullptr);
    hubtest::expectCaptionsFit(config);
    advanced();
    hubtest::expectCaptionsFit(config);
    boxes.answer(MsgBoxResult::Yes);
    // Comes after advanced(), which brings up the mode list.
    chooseMode(1);
    hubtest::expectCaptionsFit(config);
}

// The windows TVX3 opens while their opener is greyed for them, as the walks' owned-windows
// check finds them: each stays above its opener whatever is clicked there (one click on the
// greyed menu once let the window manager raise the main window over it), a window of its own
// with its title bar, owned by the opener's window; its close enables the opener again.
TEST_F(FaultReporterConfig, AWindowOpenedOverItsGreyedOpenerIsOwnedByIt) {
    struct Opening {
        const char* window;
        const char* opener; // the screen greyed for it
        // A function rather than a window, so that the opening happens inside the loop, after the
        // check has been created.
        std::function<QWidget*()> open;
    };
    const Opening openings[] = {
        {"Fault Reporter Configuration", "DiagnosticToolsMenu",
         [this] { return open(defaultBlock()); }},
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.window);
        // Must exist before the window opens, as its count of windows is compared at the end.
        const testsupport::OwnedWindowsCheck check;
        QWidget* opened = o.open();
        ASSERT_NE(opened, nullptr);
        QWidget* opener = screen(o.opener);
        ASSERT_NE(opener, nullptr);
        ASSERT_FALSE(opener->isEnabled());
        EXPECT_TRUE(opened->isWindow() && opened->isVisible());
        EXPECT_EQ(opened->windowTitle(), o.window);
        EXPECT_FALSE(opened->isModal());
        // An empty string means no fault; otherwise the text says what is wrong and appears in the
        // failure.
        EXPECT_EQ(testsupport::ownershipFault(opened, opener), "");
        // A click on the greyed opener changes none of it.
        for (QPushButton* b : opener->findChildren<QPushButton*>())
            if (b->isVisible())
                QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_TRUE(opened->isVisible());
        EXPECT_EQ(testsupport::ownershipFault(opened, opener), "");
        opened->close();
        // Checked straight after close(), with no wait: the opener is enabled by the closing
        // itself, not by the window's later destruction.
        EXPECT_TRUE(opener->isEnabled());
        EXPECT_EQ(check.checked, 1) << "the check found the window";
    }
}

// The owner storage screen against the simulated truck: opened from the main menu, the text
// shown, the length by step, the typing limit, and Save/Exit writing exactly the text's bytes
// with the history of the step's data type; failed reads and writes.
#include "fleetid_fixture.h"

#include "fleetid/editownerstg.h"

#include "session/sessionstate.h"

#include <QApplication>
#include <QPlainTextEdit>

namespace {

using namespace fleetidtest;
using qwl3::fleetid::EditOwnerStg;

constexpr std::uint8_t OwnerTable = 96; // directory entry 260
// Data tables whose save ends a successful write of the owner text: table 11 at the vehicle steps,
// table 14 at step 43.
constexpr std::uint8_t VehicleTable = 11;
constexpr std::uint8_t FleetTable = 14;

// Fixture for the owner table. setOwner puts a table into the simulated controller and keeps the
// same bytes in `stored`, so a test can later compare RAM and EEPROM with what the screen was
// given.
class OwnerStorageScreen : public MainMenuScreen {
protected:
    // Table 260 of `size` bytes: two bytes that are not the screen's, the text, zero bytes,
    // and a marker in the last byte when the text leaves it free.
    Bytes image(std::size_t size, const std::string& text) {
        // `size` must be at least 2, since the first two bytes are set unconditionally.
        Bytes b(size, 0);
        b[0] = 0xAB;
        b[1] = 0xCD;
        // Text that does not fit is cut at the end of the table: with a size of 2 no character is
        // stored, with 12 at most ten.
        for (std::size_t i = 0; i < text.size() && i + 2 < size; ++i)
            b[i + 2] = static_cast<std::uint8_t>(text[i]);
        return b;
    }
    void setOwner(std::size_t size, const std::string& text) {
        stored = image(size, text);
        side(142)->addTable(OwnerTable, stored, 260);
    }

    // The step only picks the identity handed to the main menu and is not set here, so setStep and
    // setOwner come first. The default stands for every step other than 43, which is why tests at
    // steps 69 and 79 may call it without an argument.
    EditOwnerStg* open(int step = 64) {
        return openFromMainMenu<EditOwnerStg>("CmdEditOwner", step == 43 ? "SIMFLEET" : "SIMVEH");
    }

    Bytes stored;
};

TEST_F(OwnerStorageScreen, SaveWritesTheTextAtEachStep) {
    struct Case {
        const char* name;
        int step;
        std::size_t size;
        std::string stored;
        // The edit box holds line ends as a bare LF, so a stored CR LF is expected here as one
        // character.
        QString shown;
        std::function<void(QPlainTextEdit*)> edit;
        // An edited text loses the blanks at its very end but keeps leading blanks and those
        // before a line end, and its LF becomes CR LF: "abc  \n d   " is written as "abc  \r\n d".
        std::string written; // from offset 2, before the zero padding
        // Bytes the screen may fill from offset 2: 511 at steps 64 and 43, the table size less 2
        // at step 69, so 40 gives 38.
        int length;          // L
        std::uint8_t historyTable;
    };
    const Case cases[] = {
        {"step 64: 511 bytes whatever the table holds", 64, 600, "Hello\r\nWorld", "Hello\nWorld",
         [](QPlainTextEdit* t) { t->setPlainText("  New owner\n line 2   "); },
         "  New owner\r\n line 2", 511, VehicleTable},
        {"step 69: the table's length less 2, unchanged text as read", 69, 40, "abc  \r\n d   ",
         "abc  \n d   ", [](QPlainTextEdit*) {}, "abc  \r\n d   ", 38, VehicleTable},
        {"step 69: an edited text trimmed", 69, 40, "abc", "abc",
         [](QPlainTextEdit* t) { t->setPlainText("abc  \n d   "); }, "abc  \r\n d", 38,
         VehicleTable},
        {"step 43: fleet data history", 43, 520, "owner", "owner",
         [](QPlainTextEdit* t) { t->setPlainText("x"); }, "x", 511, FleetTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setStep(c.step);
        setOwner(c.size, c.stored);
        EditOwnerStg* screen = open(c.step);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        EXPECT_EQ(screen->windowTitle(), "Edit Owner Storage");
        EXPECT_EQ(screen->Text6()->toPlainText(), c.shown);
        EXPECT_EQ(screen->storageLength(), c.length);
        c.edit(screen->Text6());
        // Counted after the screen has opened, so that the comparison below covers just the saves
        // made by Save/Exit.
        const std::size_t savesBefore = side(142)->saves().size();
        save(screen);
        EXPECT_EQ(msgBoxes->shown().back().text,
                  "You are about to save changes made in Owner Storage.  Are you sure you wish "
                  "to continue?");
        // Starting from the stored image makes the check cover the two leading bytes and whatever
        // follows the text area, which must survive the save.
        Bytes expected = stored;
        for (int i = 0; i < c.length; ++i) {
            const auto at = static_cast<std::size_t>(i);
            // The rest of the area must be zeroed so that no tail of a longer old text remains:
            // "owner" replaced by "x" leaves one character and 510 zero bytes.
            expected[at + 2] = at < c.written.size() ? static_cast<std::uint8_t>(c.written[at]) : 0;
        }
        EXPECT_EQ(ram(OwnerTable), expected);
        EXPECT_EQ(eeprom(OwnerTable), expected);
        // One single write of the full length from offset 2, however short the text is.
        EXPECT_EQ(writes(), (std::vector<Write>{{OwnerTable, 2, c.length}}));
        const std::vector<std::uint8_t> saves = side(142)->saves();
        // Order matters here: the owner table is saved twice, and the history table follows.
        EXPECT_EQ(
            std::vector<std::uint8_t>(saves.begin() + static_cast<long>(savesBefore), saves.end()),
            (std::vector<std::uint8_t>{OwnerTable, OwnerTable, c.historyTable}));
        EXPECT_TRUE(program->mainMenu()->isVisible());
        program.reset();
        freshMsgBoxes();
    }
}

// An unchanged text goes back with its line ends as read, also when it fills L.
TEST_F(OwnerStorageScreen, AnUnchangedTextKeepsItsLineEnds) {
    // Each text would change if its line ends were normalised to CR LF. "a\nb\nc\nd\nef" is
    // exactly 10 bytes and would grow to 14, more than the table can take.
    const struct {
        const char* name;
        std::string stored; // L = 10
    } cases[] = {
        {"bare LF and lone CR", "ab\ncd\ref"},
        {"bare LFs filling L", "a\nb\nc\nd\nef"},
        {"CR LF filling L", "abc\r\ndef\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setStep(69);
        // 12 bytes less the leading 2 give the length of 10 at step 69.
        setOwner(12, c.stored);
        EditOwnerStg* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->storageLength(), 10);
        save(screen);
        EXPECT_EQ(ram(OwnerTable), stored);
        EXPECT_EQ(eeprom(OwnerTable), stored);
        program.reset();
        freshMsgBoxes();
    }
}

// The owner's text with trailing blanks and bytes after a byte 0 goes back byte for byte when
// the technician saves without typing, after a focus pass through the screen or not.
TEST_F(OwnerStorageScreen, AnUntouchedTextKeepsItsBlanksAndTheBytesAfterAZero) {
    // Built from a std::string because a plain literal would be cut at the embedded zero byte.
    const std::string text = std::string("Simulated fleet unit 42    ") + '\0' + "XYZ";
    for (const int step : {43, 79}) {
        for (const bool focusPass : {false, true}) {
            SCOPED_TRACE(std::to_string(step) + (focusPass ? ", focus pass" : ""));
            setStep(step);
            setOwner(600, text);
            EditOwnerStg* screen = open(step);
            ASSERT_NE(screen, nullptr);
            ASSERT_EQ(screen->state(), State::Editing);
            // The shown text stops at the zero byte, so the bytes behind it cannot be rebuilt from
            // the edit box and must come from what was read.
            EXPECT_EQ(screen->Text6()->toPlainText(), "Simulated fleet unit 42    ");
            if (focusPass)
                passFocusThroughControls(screen);
            // The answer is queued before the click because the confirmation opens while the click
            // is being handled.
            answer(MsgBoxResult::Yes);
            // A QPointer becomes null when its widget is deleted, so it can be watched after the
            // screen has gone.
            QPointer<QWidget> watch(screen);
            clickSaveExit(screen);
            ASSERT_TRUE(waitGone(watch));
            EXPECT_EQ(eeprom(OwnerTable), stored);
            // The text has 27 characters before the zero byte, so 'Z' is character 30 and lies at
            // offset 32 of the table.
            EXPECT_EQ(eeprom(OwnerTable).at(32), 'Z');
            program.reset();
            freshMsgBoxes();
        }
    }
}

// Tab and Shift+Tab in the text move the focus as in every other box: a technician tabbing
// through the screen types nothing, and the save writes the table back as read.
TEST_F(OwnerStorageScreen, TabInTheTextMovesTheFocus) {
    const std::string text = std::string("Owner\r\nline 2  ") + '\0' + "kept";
    for (const Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
        SCOPED_TRACE(modifier == Qt::NoModifier ? "Tab" : "Shift+Tab");
        setStep(79);
        setOwner(600, text);
        EditOwnerStg* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        QPlainTextEdit* box = screen->Text6();
        const QString shown = box->toPlainText();
        box->setFocus(Qt::OtherFocusReason);
        // A QPlainTextEdit by default takes Tab as a character to insert, which would alter the
        // text and make it count as edited.
        QTest::keyClick(box, Qt::Key_Tab, modifier);
        QApplication::processEvents();
        EXPECT_EQ(box->toPlainText(), shown);
        EXPECT_FALSE(box->hasFocus());
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(screen);
        clickSaveExit(screen);
        ASSERT_TRUE(waitGone(watch));
        EXPECT_EQ(eeprom(OwnerTable), stored);
        program.reset();
        freshMsgBoxes();
    }
}

TEST_F(OwnerStorageScreen, TypingAndPastingStopAtTheLength) {
    setStep(69);
    setOwner(12, "123456789"); // L = 10
    EditOwnerStg* screen = open();
    ASSERT_NE(screen, nullptr);
    QPlainTextEdit* text = screen->Text6();
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    // Nine of ten characters are in use, so "a" fits and "b" is dropped.
    QTest::keyClicks(text, "ab");
    EXPECT_EQ(text->toPlainText(), "123456789a");
    text->moveCursor(QTextCursor::Start);
    // Inserting at the start of a full text must not push characters out at its end.
    text->insertPlainText("XYZ");
    EXPECT_EQ(text->toPlainText(), "123456789a") << "nothing fits";
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_Backspace);
    // Two deletions leave room for two characters. The control character is dropped without using
    // up room, so "p" and "q" go in and "rs" is cut.
    text->insertPlainText(QString("p") + QChar(2) + "qrs");
    EXPECT_EQ(text->toPlainText(), "12345678pq") << "a paste cut where the text is full";
    expectHelp(screen,
               {{text, QEvent::FocusIn, "Owner Storage can contain up to  10 characters", 195}});
    cancel(screen);
    EXPECT_EQ(ram(OwnerTable), stored);
}

TEST_F(OwnerStorageScreen, NoAtTheConfirmationWritesNothing) {
    setStep(64);
    setOwner(520, "keep");
    EditOwnerStg* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->Text6()->setPlainText("changed");
    save(screen, MsgBoxResult::No);
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_TRUE(writes().empty());
    cancel(screen);
    EXPECT_EQ(ram(OwnerTable), stored);
}

TEST_F(OwnerStorageScreen, FailedReadsOfferOnlyCancel) {
    struct Case {
        const char* name;
        int step;
        std::size_t size;
        // Run after the table is in place and before the screen opens, because the screen reads
        // its data while opening.
        std::function<void()> fault;
    };
    const Case cases[] = {
        {"the text refused", 64, 520,
         [this] {
             side(142)->setReadFault(
                 OwnerTable, 2,
                 {.kind = sim::ReplyFault::Kind::refusal, .value = sim::addressInvalid});
         }},
        {"the length entry refused", 69, 520,
         [this] {
             // Step 69 depends on the table's length, so a refused length entry is enough to stop
             // it.
             side(142)->setFault(
                 sim::Request::ramMonitorRead,
                 {.kind = sim::ReplyFault::Kind::refusal, .value = sim::addressInvalid});
         }},
        {"a length of 0", 69, 2, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setStep(c.step);
        // In the last case a 2-byte table leaves 2 - 2 = 0 bytes for text, which the screen must
        // treat like a failed read.
        setOwner(c.size, "text");
        c.fault();
        EditOwnerStg* screen = open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->state(), State::ReadFailed);
        EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
        EXPECT_TRUE(screen->cmdCancel()->isEnabled());
        cancel(screen);
        EXPECT_TRUE(writes().empty());
        // Removes this case's fault so that the next one meets just its own.
        side(142)->clearFaults();
        program.reset();
        freshMsgBoxes();
    }
}

TEST_F(OwnerStorageScreen, ARefusedWriteRecordsNoHistory) {
    setStep(64);
    setOwner(520, "old");
    EditOwnerStg* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->Text6()->setPlainText("new");
    // Set once the screen is open and the text changed, so the refusal meets the save.
    side(142)->setFault(sim::Request::tableWrite,
                        {.kind = sim::ReplyFault::Kind::refusal, .value = sim::addressInvalid});
    const std::size_t savesBefore = side(142)->saves().size();
    answer(MsgBoxResult::Yes);
    QPointer<QWidget> watch(screen);
    QTest::keyClick(screen->cmdSaveExit(), Qt::Key_F9);
    // The screen closes even though the write was refused; the message box is what tells the
    // technician.
    ASSERT_TRUE(waitGone(watch));
    EXPECT_EQ(side(142)->saves().size(), savesBefore) << "no save, no history";
    EXPECT_EQ(ram(OwnerTable), stored);
    EXPECT_EQ(boxTitles().back(), "Programming Error");
}

} // namespace

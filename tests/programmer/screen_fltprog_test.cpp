// The driver ID screen against the simulated truck, opened as the fleet menu opens it: the IDs
// loaded, edited and saved as the exact bytes of the driver ID table and the record length,
// an untouched list written back as read at every record geometry, Clear IDs and the
// full-access question, the duplicate check at Save, and nothing written after a failed read;
// a list without a record length written back as read.
#include "screen_fixture.h"

#include "fleetid/fltheft.h"
#include "fleetid/fltprog.h"
#include "fleetid/frmoxdrmon.h"
#include "fleetid/registerscreens.h"

#include "session/passwordaccess.h"
#include "session/proghistory.h"
#include "session/sessionstate.h"

#include "forms/keyfilters.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

namespace {

using namespace screentest;
using qwl3::fleetid::FltProg;
using State = qwl3::ParameterScreenFrame::State;

constexpr std::uint8_t FleetTable = 14; // directory entry 244
constexpr std::uint8_t IdTable = 93;    // directory entry 246
constexpr std::size_t FleetSize = 264;
// Two head bytes plus a 60-byte record area. A record is its digits and one access byte, so record
// length 4 gives 60 / 4 = 15 drivers. At step 69 the screen uses 30 bytes of the area.
constexpr std::size_t IdSize = 62;
constexpr std::uint8_t B = 0x20; // a blank position

// The ID table: two head bytes, then the area from `records` (each a record's bytes), the
// rest blank.
Bytes idImage(const std::vector<Bytes>& records) {
    Bytes image(IdSize, B);
    // The head bytes get values no record uses, so a save that started before offset 2 would show
    // up when whole images are compared.
    image[0] = 0xA5;
    image[1] = 0x5A;
    std::size_t at = 2;
    // Records are packed without gaps, so their size has to match the record length given to
    // setFleet, or the screen splits them at other places. at() throws if they run past the 62
    // bytes.
    for (const Bytes& r : records) {
        for (const std::uint8_t b : r)
            image.at(at++) = b;
    }
    return image;
}

// One table write as sent: table number, offset, length.
struct Write {
    int table;
    int offset;
    int length;
    // Needed by EXPECT_EQ and by writes(), which drops a write equal to the one before it.
    bool operator==(const Write&) const = default;
};
// Lets a failed EXPECT_EQ print the three numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Write& w) {
    return out << "(" << w.table << ", " << w.offset << ", " << w.length << ")";
}

// A test sets the step, the record length and the ID image, opens the screen, works its widgets,
// then leaves by save() or leave() and compares the simulator's tables with the expected bytes.
// Digits are stored as the values 0 to 9, followed by the access code: 1 for F, 3 for P, 5 for S,
// 7 for T. So 123 with full access is {1, 2, 3, 1}.
class FltProgScreen : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        // The registry test at the end asks for access with the same 142 and 3 and types this
        // password.
        side(142)->setPassword(3, "SIMFLEET");
        // The default for tests that don't call setFleet themselves: 4-byte records, that is
        // 3-digit IDs, on the dash display.
        setFleet(4, 2);
    }

    // The step becomes the two digits after "7QZ3": atStep(16) gives "7QZ316A01". It has to be set
    // before open(), since the size of the ID area depends on it.
    void atStep(int step) { setVecuId("7QZ3" + std::to_string(step) + "A01"); }
    void setFleet(std::uint8_t recordLength, std::uint8_t display) {
        // Byte 6 holds the record length, one more than the ID length, and byte 62 the display: 2
        // for the dash display, 1 for the Dashvue. Bytes 5 and 7 are marked so that a length write
        // touching its neighbours makes the image differ from `fleet`.
        fleet = wordImage(FleetSize, {}, {{6, recordLength}, {62, display}, {5, 0x77}, {7, 0x99}});
        side(142)->addTable(FleetTable, fleet, 244);
    }
    void setIds(const Bytes& image) {
        // Kept so that a test can check later that the table still holds what was loaded.
        ids = image;
        side(142)->addTable(IdTable, image, 246);
    }

    // Also sets `hub`, the menu widget the screen returns to. beforeLoading is the place to set a
    // fault that the first read must meet.
    FltProg* open(const std::function<void()>& beforeLoading = {}) {
        return openAsTheFleetMenuDoes<FltProg>(hub, beforeLoading);
    }

    // Save/Exit with these answers queued; true when the screen left.
    bool save(FltProg* screen, std::vector<MsgBoxResult> answers) {
        // Queued before the click because the message boxes take their answers while
        // cmdSaveExit_Click runs. The order matters: the full-access question comes before the
        // save confirmation.
        for (const MsgBoxResult a : answers)
            answer(a);
        // The screen is destroyed when it leaves. A QPointer turns null then, where the plain
        // pointer would dangle.
        QPointer<QWidget> watch(screen);
        screen->cmdSaveExit_Click();
        return waitGone(watch);
    }

    void leave(FltProg* screen) {
        QPointer<QWidget> watch(screen);
        screen->cmdCancel()->click();
        // ASSERT_TRUE needs a function returning void, and a failure here returns from leave()
        // alone; the calling test goes on.
        ASSERT_TRUE(waitGone(watch));
    }

    // Types an ID and its access letter into the record shown.
    static void typeId(FltProg* screen, const std::string& digits, char access) {
        // Digit boxes count from 1. Each key goes straight to its box, so the result doesn't
        // depend on how the focus moves. With empty `digits` just the access letter is typed.
        for (std::size_t k = 0; k < digits.size(); ++k)
            QTest::keyClick(screen->digitBox(static_cast<int>(k) + 1), digits[k]);
        QTest::keyClick(screen->accessBox(), access);
    }

    static QString shownId(FltProg* screen, int length) {
        QString s;
        // An empty box shows as "_" to keep positions countable: an empty 3-digit record reads
        // "___/", and 123 with full access "123/F".
        for (int k = 1; k <= length; ++k)
            s += screen->digitBox(k)->text().isEmpty() ? "_" : screen->digitBox(k)->text();
        return s + "/" + screen->accessBox()->text();
    }

    // The table writes, as the kernel sends them in pieces (first messages only).
    std::vector<Write> writes() {
        std::vector<Write> out;
        for (const Bytes& m : sent(142, 95)) {
            // Takes messages long enough to hold the whole header, with 'w' at byte 5.
            if (m.size() < 11 || m[5] != 'w')
                continue;
            // Offset and length are sent low byte first: 0x06, 0x00 is offset 6. The shift binds
            // tighter than the |, so no parentheses are needed.
            const Write w{m[6], m[7] | m[8] << 8, m[9] | m[10] << 8};
            // A header equal to the last one kept counts as the same write. Two separate writes of
            // the same piece directly after each other would therefore also count once.
            if (out.empty() || !(out.back() == w))
                out.push_back(w);
        }
        return out;
    }
    // The bytes written to a table from offset 2 on, summed over its pieces.
    int idBytesWritten() {
        int n = 0;
        // Pieces are added up whatever their offset, so the test doesn't depend on how the area is
        // split for sending.
        for (const Write& w : writes())
            n += w.table == IdTable ? w.length : 0;
        return n;
    }

    // The titles in the order shown since the last freshMsgBoxes(), which is why looping tests
    // call that at the end of each round.
    std::vector<QString> titles() const {
        std::vector<QString> out;
        for (const auto& b : msgBoxes->shown())
            out.push_back(b.title);
        return out;
    }

    // The images last given to the simulator, used as the expected bytes when nothing may change.
    Bytes fleet;
    Bytes ids;
    // Set by open(), or by hand in the registry test. Looping tests delete it at the end of each
    // round, and the next open() sets it again.
    QWidget* hub = nullptr;
};

TEST_F(FltProgScreen, EditedIdsSaveTheirExactBytes) {
    const struct {
        int step;
        int written;
    } steps[] = {{12, 60}, {16, 60}, {64, 60}, {69, 30}};
    // The same edits at four steps give the same image, as three 4-byte records take 12 bytes and
    // fit in the smaller area too. What differs is the number of bytes written, 60 or 30.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        atStep(s.step);
        setFleet(4, 2);
        // Loaded anew each round, because the last round's save changed the simulator's table.
        setIds(idImage({{1, 2, 3, 1}, {B, B, B, B}, {9, 9, 9, 7}}));
        FltProg* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        EXPECT_EQ(screen->lengthList()->currentText(), "3");
        EXPECT_EQ(screen->driverNumber()->text(), "1");
        EXPECT_EQ(shownId(screen, 3), "123/F");
        EXPECT_FALSE(screen->prevId()->isEnabled());
        // isVisibleTo asks whether the box would show if the screen did, so the answer doesn't
        // depend on the window being shown.
        EXPECT_FALSE(screen->digitBox(4)->isVisibleTo(screen));
        screen->nextId()->click();
        EXPECT_EQ(shownId(screen, 3), "___/");
        typeId(screen, "407", 's');
        screen->nextId()->click();
        EXPECT_EQ(screen->driverNumber()->text(), "3");
        EXPECT_EQ(shownId(screen, 3), "999/T");
        // Changes the middle digit and the level alone: 999/T becomes 959/P, stored as {9, 5, 9,
        // 3}.
        QTest::keyClick(screen->digitBox(2), '5');
        QTest::keyClick(screen->accessBox(), 'p');
        // The simulator's list of saves grows over the rounds, so just the entries added from here
        // on are compared.
        const std::size_t savesBefore = side(142)->saves().size();
        ASSERT_TRUE(save(screen, {MsgBoxResult::Yes}));
        Bytes want = idImage({{1, 2, 3, 1}, {4, 0, 7, 5}, {9, 5, 9, 3}});
        EXPECT_EQ(side(142)->ramImage(IdTable), want);
        EXPECT_EQ(side(142)->eepromImage(IdTable), want);
        EXPECT_EQ(side(142)->ramImage(FleetTable), fleet) << "the record length as read";
        ASSERT_FALSE(writes().empty());
        // The record length goes out first, as one byte at offset 6, before any ID bytes.
        EXPECT_EQ(writes().front(), (Write{FleetTable, 6, 1}));
        EXPECT_EQ(idBytesWritten(), s.written);
        const auto saves = side(142)->saves();
        EXPECT_EQ(std::vector<std::uint8_t>(saves.begin() + long(savesBefore), saves.end()),
                  (std::vector<std::uint8_t>{FleetTable, IdTable, FleetTable}))
            << "each table saved after its write, then the fleet data history";
        EXPECT_EQ(titles(), std::vector<QString>{"Confirm Save Settings"});
        EXPECT_TRUE(hub->isVisible());
        delete hub;
        freshMsgBoxes();
    }
}

TEST_F(FltProgScreen, PagingThroughEveryRecordWritesTheListBackAsRead) {
    const struct {
        const char* name;
        int step;
        std::uint8_t recordLength;
        int records;
        Bytes image;
        bool asksFullAccess;
    } cases[] = {
        {"ID length 3 below 69: 15 records", 16, 4, 15,
         idImage({{1, 2, 3, 1}, {0x41, 2, 3, 0}, {B, B, B, B}}), false},
        {"ID length 9 at 69: 3 records", 69, 10, 3, idImage({{1, 2, 3, 4, 5, 6, 7, 8, 9, 1}}),
         false},
        {"ID length 6 at 69: 4 records, the tail kept", 69, 7, 4,
         [] {
             // At 30 bytes, four 7-byte records take 28 and leave 2 over. Those two get values
             // other than blank, so a save that blanked the tail instead of keeping it would fail.
             Bytes b = idImage({{1, 2, 3, 4, 5, 6, 1}});
             b[2 + 28] = 0x11;
             b[2 + 29] = 0x00;
             return b;
         }(),
         false},
        {"only empty records: nothing created", 16, 6, 10, idImage({}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        atStep(c.step);
        setFleet(c.recordLength, 2);
        setIds(c.image);
        FltProg* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        int pages = 1;
        // The limit of 20 ends the loop if Next never becomes disabled; the longest case has 15
        // records.
        while (screen->nextId()->isEnabled() && pages < 20) {
            screen->nextId()->click();
            ++pages;
        }
        EXPECT_EQ(pages, c.records);
        EXPECT_EQ(screen->driverNumber()->text(), QString::number(c.records));
        std::vector<MsgBoxResult> answers{MsgBoxResult::Yes};
        // With no record at full access the screen asks about that first, so a second Yes is
        // needed for the save confirmation.
        if (c.asksFullAccess)
            answers.push_back(MsgBoxResult::Yes);
        ASSERT_TRUE(save(screen, answers));
        EXPECT_EQ(side(142)->ramImage(IdTable), c.image);
        EXPECT_EQ(side(142)->ramImage(FleetTable), fleet);
        EXPECT_EQ(idBytesWritten(), c.step >= 69 ? 30 : 60);
        // Holds both ways: the question must come first when no full-access ID exists, and must
        // not come first otherwise.
        EXPECT_EQ(titles().front() == "No Full Access IDs Defined", c.asksFullAccess);
        delete hub;
        freshMsgBoxes();
    }
}

TEST_F(FltProgScreen, ClearIdsThenSaveAsksForAFullAccessId) {
    atStep(16);
    setFleet(8, 2);
    setIds(idImage({{1, 2, 3, 4, 5, 6, 7, 1}}));
    FltProg* screen = open();
    ASSERT_NE(screen, nullptr);
    // Clearing raises no message box of its own: the list of titles checked below holds just the
    // question from Save.
    screen->clearIds()->click();
    // The table was loaded with 7-digit IDs; clearing sets the length to 5, hence the record
    // length 6 expected at the end.
    EXPECT_EQ(screen->lengthList()->currentText(), "5");
    EXPECT_EQ(shownId(screen, 5), "_____/") << "no access level made up";
    // No at the full-access question: nothing written, the focus on the access box.
    answer(MsgBoxResult::No);
    screen->cmdSaveExit_Click();
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_EQ(titles(), std::vector<QString>{"No Full Access IDs Defined"});
    EXPECT_EQ(msgBoxes->shown().back().text,
              "All Driver IDs have been assigned limited access. Are you sure you wish to "
              "continue?");
    EXPECT_TRUE(writes().empty());
    // Yes, Yes: every position blank, the length 6.
    ASSERT_TRUE(save(screen, {MsgBoxResult::Yes, MsgBoxResult::Yes}));
    // All 60 bytes must be blank, not just the first record, while the two head bytes stay.
    Bytes want = idImage({});
    EXPECT_EQ(side(142)->ramImage(IdTable), want);
    EXPECT_EQ(side(142)->ramImage(FleetTable)->at(6), 6);
}

TEST_F(FltProgScreen, AFailedReadNeverReachesSave) {
    const struct {
        const char* name;
        std::uint8_t table;
        std::uint16_t offset;
    } cases[] = {{"the ID table", IdTable, 2}, {"the record length", FleetTable, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        atStep(16);
        setIds(idImage({{1, 2, 3, 1}}));
        // The fault is set just before loading, so opening the screen works and the read itself is
        // what fails.
        FltProg* screen = open([this, &c] {
            side(142)->setReadFault(c.table, c.offset, {sim::ReplyFault::Kind::refusal, 1});
        });
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->state(), State::ReadFailed);
        EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
        EXPECT_TRUE(screen->cmdCancel()->isEnabled());
        EXPECT_FALSE(screen->digitBox(1)->isVisible());
        // Called directly because the button is disabled: the handler too must refuse to save
        // after a failed read.
        screen->cmdSaveExit_Click();
        // Cleared so that the fault can't reach leave() or the next round.
        side(142)->clearFaults();
        leave(screen);
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(side(142)->ramImage(IdTable), ids);
        delete hub;
        freshMsgBoxes();
    }
}

TEST_F(FltProgScreen, ADuplicatePairIsRefusedAtSave) {
    const struct {
        const char* name;
        std::uint8_t display;
        Bytes image;
        QString text;
    } cases[] = {
        {"equal digits on the dash display", 2, idImage({{1, 2, 3, 1}, {B, B, B, B}, {1, 2, 3, 7}}),
         "Driver ID 3 and Driver ID 1 use identical keystrokes for different Access levels. You "
         "must change this Driver ID."},
        {"a Dashvue key pair", 1, idImage({{1, 3, 5, 1}, {2, 4, 6, 3}}),
         "Driver ID 2 and Driver ID 1 use identical keystrokes for different Access levels. You "
         "must change this Driver ID."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        atStep(16);
        setFleet(4, c.display);
        setIds(c.image);
        FltProg* screen = open();
        ASSERT_NE(screen, nullptr);
        screen->cmdSaveExit_Click();
        EXPECT_EQ(screen->state(), State::Editing);
        ASSERT_EQ(titles(), std::vector<QString>{"Error"});
        EXPECT_EQ(msgBoxes->shown().back().text, c.text);
        // Character 10 of "Driver ID 3 and ..." is the driver number, so the expected record comes
        // from the message itself.
        EXPECT_EQ(screen->driverNumber()->text(), c.text.mid(10, 1)) << "the later record shown";
        EXPECT_TRUE(writes().empty());
        leave(screen);
        delete hub;
        freshMsgBoxes();
    }
}

TEST_F(FltProgScreen, RecordLengthNotSetIsWrittenBackAsReadUntilALengthIsChosen) {
    // None of these is taken as a record length. 11 would mean 10-digit IDs, one digit more than
    // the longest the tests here use.
    for (const std::uint8_t stored : {0, 32, 11, 0xFF}) {
        SCOPED_TRACE(int(stored));
        atStep(16);
        setFleet(stored, 2);
        Bytes image = idImage({});
        if (stored == 0xFF)
            std::fill(image.begin(), image.end(), 0xFF);
        setIds(image);
        FltProg* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        EXPECT_EQ(screen->lengthList()->currentIndex(), -1);
        EXPECT_EQ(screen->lengthList()->placeholderText(), "not set");
        EXPECT_FALSE(screen->nextId()->isEnabled());
        EXPECT_FALSE(screen->digitBox(1)->isEnabled());
        // Nothing could be edited: Save/Exit asks only its confirmation and writes both tables
        // back as read.
        ASSERT_TRUE(save(screen, {MsgBoxResult::Yes}));
        // No full-access question here, although no ID has full access: without a length there are
        // no records to judge.
        EXPECT_EQ(titles(), std::vector<QString>{"Confirm Save Settings"});
        EXPECT_EQ(side(142)->ramImage(FleetTable), fleet);
        EXPECT_EQ(side(142)->eepromImage(FleetTable), fleet);
        EXPECT_EQ(side(142)->ramImage(IdTable), image);
        EXPECT_EQ(side(142)->eepromImage(IdTable), image);
        delete hub;
        freshMsgBoxes();

        // Choosing a length (Yes to erasing) lets IDs be entered and saved.
        screen = open();
        ASSERT_NE(screen, nullptr);
        answer(MsgBoxResult::Yes);
        screen->lengthList()->setCurrentIndex(1);
        // setCurrentIndex alone doesn't emit activated, which Qt keeps for a choice made by the
        // user, so the test emits it. The answer has to be queued before this.
        emit screen->lengthList()->activated(1);
        // Entry 1 is ID length 4, so 60 / 5 gives 12 records.
        EXPECT_EQ(screen->list()->count(), 12);
        typeId(screen, "4242", 'f');
        ASSERT_TRUE(save(screen, {MsgBoxResult::Yes}));
        EXPECT_EQ(side(142)->ramImage(FleetTable)->at(6), 5);
        Bytes want = idImage({{4, 2, 4, 2, 1}});
        // The head bytes aren't part of what is erased. They stay as loaded, which is 0xFF in the
        // last round.
        std::copy(image.begin(), image.begin() + 2, want.begin());
        EXPECT_EQ(side(142)->ramImage(IdTable), want);
        delete hub;
        freshMsgBoxes();
    }
}

TEST_F(FltProgScreen, UnknownBytesAreKeptUntilTheRecordIsChanged) {
    atStep(16);
    setFleet(4, 2);
    const Bytes image = idImage({{1, 0x41, 3, 0}, {5, 6, 7, 0x09}});
    setIds(image);
    FltProg* screen = open();
    ASSERT_NE(screen, nullptr);
    // Bytes that are neither a digit, a blank nor a known access code show as "?".
    EXPECT_EQ(shownId(screen, 3), "1?3/?");
    // A changed digit with the unknown access level is refused: a level must be given.
    QTest::keyClick(screen->digitBox(2), '2');
    screen->nextId()->click();
    EXPECT_EQ(screen->driverNumber()->text(), "1");
    EXPECT_EQ(titles(), std::vector<QString>{"Incomplete Driver ID"});
    // A blank digit beside others is refused too, never stored as 0.
    QTest::keyClick(screen->accessBox(), 't');
    // Backspace empties a digit box, whereas the access box ignores it.
    QTest::keyClick(screen->digitBox(3), Qt::Key_Backspace);
    screen->nextId()->click();
    EXPECT_EQ(screen->driverNumber()->text(), "1");
    QTest::keyClick(screen->digitBox(3), '3');
    screen->nextId()->click();
    EXPECT_EQ(screen->driverNumber()->text(), "2");
    EXPECT_EQ(shownId(screen, 3), "567/?");
    // Record 2 untouched: its unknown access code goes back as read.
    ASSERT_TRUE(save(screen, {MsgBoxResult::Yes, MsgBoxResult::Yes}));
    EXPECT_EQ(side(142)->ramImage(IdTable), idImage({{1, 2, 3, 7}, {5, 6, 7, 0x09}}));
}

TEST_F(FltProgScreen, PagingOnTheDashvueAsksAboutAKeyPairConflict) {
    atStep(16);
    setFleet(4, 1);
    setIds(idImage({{9, 9, 9, 1}, {1, 3, 5, 1}, {2, 4, 6, 7}}));
    FltProg* screen = open();
    ASSERT_NE(screen, nullptr);
    // Driver 1's 999 matches no other record, so paging on asks nothing.
    screen->nextId()->click();
    EXPECT_TRUE(msgBoxes->shown().empty());
    // No: the second message, the record stays.
    answer(MsgBoxResult::No);
    screen->nextId()->click();
    EXPECT_EQ(screen->driverNumber()->text(), "2");
    ASSERT_EQ(titles(), (std::vector<QString>{"Error", "Error"}));
    EXPECT_EQ(msgBoxes->shown().front().text,
              "Driver ID 2 and Driver ID 3 use identical keystrokes for different Access levels. "
              "Do you want the same access levels for both drivers?");
    EXPECT_EQ(msgBoxes->shown().back().text,
              "Driver ID 2 and Driver ID 3 use identical keystrokes for different Access levels. "
              "You must change this Driver ID.");
    // Yes: the level of driver 3, and on to driver 3.
    answer(MsgBoxResult::Yes);
    screen->nextId()->click();
    EXPECT_EQ(screen->driverNumber()->text(), "3");
    // The two IDs still share their keystrokes, but now have the same level, so the duplicate
    // check lets them through. Driver 1 has full access, which leaves just the confirmation.
    ASSERT_TRUE(save(screen, {MsgBoxResult::Yes}));
    EXPECT_EQ(side(142)->ramImage(IdTable), idImage({{9, 9, 9, 1}, {1, 3, 5, 7}, {2, 4, 6, 7}}));
}

TEST_F(FltProgScreen, AccessBoxTakesOnlyTheFourLevels) {
    atStep(16);
    setIds(idImage({{1, 2, 3, 1}}));
    FltProg* screen = open();
    ASSERT_NE(screen, nullptr);
    platform::BeepCounter beeps;
    QLineEdit* access = screen->accessBox();
    // Each pair is a key and the text expected after it. Letters are taken in either case, a space
    // clears the box, and a refused key leaves the last level standing.
    const std::pair<char, QString> keys[] = {{'p', "P"}, {'x', "P"}, {'s', "S"}, {' ', ""},
                                             {'t', "T"}, {'1', "T"}, {'F', "F"}};
    for (const auto& [key, shown] : keys) {
        QTest::keyClick(access, key);
        EXPECT_EQ(access->text(), shown) << key;
    }
    QTest::keyClick(access, Qt::Key_Backspace);
    EXPECT_EQ(access->text(), "F");
    // The beeps are for 'x', '1' and Backspace; the space clears without one.
    EXPECT_EQ(beeps.count(), 3);
    QTest::keyClick(screen->digitBox(1), 'a');
    EXPECT_EQ(screen->digitBox(1)->text(), "1");
    // A typed digit replaces the one in the box, so no deleting is needed first.
    QTest::keyClick(screen->digitBox(1), '7');
    EXPECT_EQ(screen->digitBox(1)->text(), "7");
    EXPECT_EQ(beeps.count(), 4);
    // Hints; the help topic stays as it was.
    const QString digitHint = "Enter a single digit, 0 through 9.  A blank will be set to 0";
    expectHelp(screen,
               {{screen->digitBox(1), QEvent::FocusIn, digitHint, 1},
                {screen->digitBox(3), QEvent::Enter, digitHint, 1},
                {screen->accessBox(), QEvent::FocusIn,
                 "F-Full Access, P-Power Limited, S-Speed Limited, or T-Theft Mode.", 1},
                {screen->prevId(), QEvent::FocusIn, "View previous Driver ID.", 1},
                {screen->nextId(), QEvent::Enter, "View next Driver ID.", 1},
                {screen->clearIds(), QEvent::FocusIn, "Clear Driver ID.", 1},
                {screen->cmdCancel(), QEvent::FocusIn, "Return to the Fleet Menu", 1},
                {screen->findChild<QWidget*>("Frame1"), QEvent::Enter, "", 218}},
               "kept");
    leave(screen);
    // Digit 1 was changed from 1 to 7, yet leaving by Cancel writes nothing.
    EXPECT_TRUE(writes().empty());
}

TEST_F(FltProgScreen, ChangingTheLengthErasesOnlyAfterYes) {
    atStep(16);
    setFleet(4, 2);
    setIds(idImage({{1, 2, 3, 1}, {4, 5, 6, 3}}));
    FltProg* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->nextId()->click();
    // No: the old length again, nothing erased.
    answer(MsgBoxResult::No);
    // Entry 3 is ID length 6, as the list starts at 3.
    screen->lengthList()->setCurrentIndex(3);
    emit screen->lengthList()->activated(3);
    EXPECT_EQ(screen->lengthList()->currentText(), "3");
    // Driver 2 is still shown with its ID: No leaves the place in the list alone too.
    EXPECT_EQ(shownId(screen, 3), "456/P");
    // Yes: every position blank, driver 1 shown with the new length.
    answer(MsgBoxResult::Yes);
    screen->lengthList()->setCurrentIndex(3);
    emit screen->lengthList()->activated(3);
    EXPECT_EQ(titles(), (std::vector<QString>{"Change ID Length", "Change ID Length"}));
    EXPECT_EQ(screen->driverNumber()->text(), "1");
    EXPECT_TRUE(screen->digitBox(6)->isVisibleTo(screen));
    EXPECT_FALSE(screen->digitBox(7)->isVisibleTo(screen));
    EXPECT_EQ(shownId(screen, 6), "______/");
    typeId(screen, "908070", 'f');
    ASSERT_TRUE(save(screen, {MsgBoxResult::Yes}));
    EXPECT_EQ(side(142)->ramImage(FleetTable)->at(6), 7);
    // Typed zeros are stored as 0, distinct from the blank 0x20 that fills the rest.
    EXPECT_EQ(side(142)->ramImage(IdTable), idImage({{9, 0, 8, 0, 7, 0, 1}}));
}

TEST_F(FltProgScreen, AFailedWriteStopsWithoutHistory) {
    atStep(16);
    setIds(idImage({{1, 2, 3, 1}}));
    FltProg* screen = open();
    ASSERT_NE(screen, nullptr);
    typeId(screen, "321", 't');
    // Types the access letter alone, so F replaces the T just entered and no full-access question
    // comes.
    typeId(screen, "", 'f');
    // Refuses table writes of any kind, so the first one, the record length, already fails.
    side(142)->setFault(sim::Request::tableWrite, {sim::ReplyFault::Kind::refusal, 1});
    const std::size_t savesBefore = side(142)->saves().size();
    // The screen leaves after the failure as well; it doesn't go back to editing.
    ASSERT_TRUE(save(screen, {MsgBoxResult::Yes}));
    side(142)->clearFaults();
    for (const Write& w : writes())
        EXPECT_EQ(w.table, FleetTable) << "the IDs never written after the length failed";
    EXPECT_EQ(side(142)->saves().size(), savesBefore) << "no save, no history";
    EXPECT_EQ(side(142)->ramImage(IdTable), ids);
    EXPECT_EQ(titles().back(), "Programming Error");
}

TEST_F(FltProgScreen, TheFleetMenuOpensTheScreensThroughTheRegistry) {
    qwl3::ScreenRegistry registry;
    qwl3::fleetid::registerScreens(registry);
    ASSERT_TRUE(registry.has("FltTheft"));
    ASSERT_TRUE(registry.has("FltProg"));
    ASSERT_TRUE(registry.has("frmOXDRMON"));
    // find() gives a pointer to the function that makes the screen, called with the parent and the
    // menu to return to. No menu is needed here, as just the type is checked.
    auto* theft = (*registry.find("FltTheft"))(window.get(), nullptr);
    EXPECT_NE(qobject_cast<qwl3::fleetid::FltTheft*>(theft), nullptr);
    delete theft;
    auto* list = (*registry.find("frmOXDRMON"))(window.get(), nullptr);
    EXPECT_NE(qobject_cast<qwl3::fleetid::FrmOxdRmon*>(list), nullptr);
    delete list;

    atStep(16);
    setIds(idImage({{1, 2, 3, 1}}));
    connectedShell();
    session::PreGrabHistories();
    // The password has to be queued first, since the access check on the next line asks for it.
    script->typing = {typed("SIMFLEET")};
    ASSERT_TRUE(session::KDOR_Password_Access(142, 3));
    // A child widget counts as visible only while its parents are shown, so the check on `hub` at
    // the end needs the window shown.
    window->show();
    hub = new QWidget(window.get());
    hub->setObjectName("FleetMnu");
    // Hidden first, so that finding it visible at the end shows that Cancel brought it back.
    hub->hide();
    auto* screen = qobject_cast<FltProg*>((*registry.find("FltProg"))(window.get(), hub));
    ASSERT_NE(screen, nullptr);
    screen->show();
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(shownId(screen, 3), "123/F");
    leave(screen);
    EXPECT_TRUE(hub->isVisible()) << "the fleet menu shown again";
    EXPECT_FALSE(session::sessionState().PortOpen);
}

} // namespace

// The customer label screen against the simulated truck, opened as the fleet menu opens it
// (connect, histories, fleet data password) over a stand-in hub: the labels shown as read, the
// bytes each save writes to the label table (RAM and EEPROM) with the fleet data history, the
// box filter, and nothing written or recorded when a read or a write fails. Last, the
// maintenance monitor's column heading shows a label saved here.
#include "screen_fixture.h"

#include "engineidentification.h"
#include "fleetid/fleetmnu.h"
#include "maintenance/cdlabels.h"
#include "maintenance/mmonitor.h"

#include "session/passwordaccess.h"
#include "session/proghistory.h"
#include "session/sessionstate.h"

#include "forms/keyfilters.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>
#include <string>

namespace {

using namespace screentest;
using qwl3::maintenance::CdLabels;
using qwl3::maintenance::MMonitor;
using State = qwl3::ParameterScreenFrame::State;

// Used together with 263 (LabelEntry + 1): the failed-write test changes that length entry to make
// the table look shorter than it is.
constexpr std::uint8_t LabelTable = 50;     // directory entry 262, its length in 263
constexpr std::uint8_t FleetDataTable = 14; // entry 244: the fleet data history's save
constexpr std::uint16_t LabelEntry = 262;

// The label table: a head of two bytes, then 16 bytes for each label as given (shorter ones
// zero-filled).
Bytes labelImage(const std::string& label1, const std::string& label2, std::size_t size = 34) {
    // The size decides how much of label 2 exists. With 34 both labels fit, at 2 to 17 and 18 to
    // 33; with 20 only the first two characters of label 2 are stored, at 18 and 19, which is how
    // the tests get a table too short to hold it.
    Bytes image(size, 0);
    for (std::size_t i = 0; i < label1.size() && i < 16 && 2 + i < size; ++i)
        image[2 + i] = static_cast<std::uint8_t>(label1[i]);
    for (std::size_t i = 0; i < label2.size() && i < 16 && 18 + i < size; ++i)
        image[18 + i] = static_cast<std::uint8_t>(label2[i]);
    image[0] = 0x5A; // the head, which nothing writes
    return image;
}

// One table write: table number, offset, length.
struct Write {
    int table;
    int offset;
    int length;
    bool operator==(const Write&) const = default;
};

// Lets a failed comparison of write lists print each write as (table, offset, length), for example
// (50, 18, 8).
std::ostream& operator<<(std::ostream& out, const Write& w) {
    return out << "(" << w.table << ", " << w.offset << ", " << w.length << ")";
}

// The pieces of a whole label's write and of a single zero byte.
std::vector<Write> whole(int offset) {
    // A label takes 16 bytes and goes out in pieces of at most 8, so whole(18) is (50, 18, 8)
    // followed by (50, 26, 8).
    return {{LabelTable, offset, 8}, {LabelTable, offset + 8, 8}};
}
// Only the place and the length are stated here; that the byte written is zero shows in the
// comparison of the table images.
std::vector<Write> zeroByte(int offset) {
    return {{LabelTable, offset, 1}};
}
// Joins the expected writes of label 1 and label 2 in the order they must be sent. The first list
// is taken by value, so the caller's list stays unchanged.
std::vector<Write> operator+(std::vector<Write> a, const std::vector<Write>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The length is given because the text holds a zero byte: built from the literal alone, the string
// would end after PUMP and the bytes behind the zero would be lost.
const std::string PumpService("PUMP\0SERVICE", 12);
const std::string Sixteen = "ABCDEFGHIJKLMNOP";

// Each test starts with PUMP, a zero and SERVICE as label 1 and an empty label 2. A test that
// needs other contents calls setLabels before open, since the screen shows what it read while
// loading.
class CdLabelsScreen : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        setLabels(labelImage(PumpService, ""));
    }

    // Puts the image in as the whole label table of side 142 and keeps a copy, so a test can
    // compare the table with what it held at the start.
    void setLabels(const Bytes& image) {
        labels = image;
        side(142)->addTable(LabelTable, image, LabelEntry);
    }

    // Opens the screen as the fleet menu does; beforeLoading runs before it is shown. Null when
    // the access failed or the screen did not reach editing or a failed read.
    CdLabels* open(const std::function<void()>& beforeLoading = {}) {
        // The hub is filled in by this call. Tests that open the screen several times delete the
        // hub after each round, before the next open sets it again.
        return openAsTheFleetMenuDoes<CdLabels>(hub, beforeLoading);
    }

    // The answer is queued before the click because the confirmation comes up while the click is
    // being handled. The screen is gone when this returns, so the pointer passed in must not be
    // used afterwards.
    void save(CdLabels* screen) {
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(screen);
        screen->cmdSaveExit()->click();
        ASSERT_TRUE(waitGone(watch));
    }

    // No answer is queued, as Cancel is expected to close the screen without a question, even
    // after typing. As with save, the screen pointer is dead afterwards.
    void leave(CdLabels* screen) {
        QPointer<QWidget> watch(screen);
        screen->cmdCancel()->click();
        ASSERT_TRUE(waitGone(watch));
    }

    // The table writes the tool sent, as the kernel sends them in pieces of at most 8 bytes
    // (first messages only, a repeated attempt once).
    std::vector<Write> writes() {
        std::vector<Write> out;
        for (const Bytes& m : sent(142, 95)) {
            // The fields read below reach up to byte 10, hence the minimum of 11. Only the fleet
            // data history is left out, so a stray write to some other table would still appear in
            // the list and fail the comparison.
            if (m.size() < 11 || m[5] != 'w' || m[6] == FleetDataTable)
                continue;
            // Offset and length come low byte first: the bytes 18, 0, 8, 0 give offset 18 and
            // length 8.
            const Write w{m[6], m[7] | m[8] << 8, m[9] | m[10] << 8};
            // A write equal to the one just before it counts as a repeated attempt. The same piece
            // sent again after a different one is listed again.
            if (out.empty() || !(out.back() == w))
                out.push_back(w);
        }
        return out;
    }

    // The tables asked to be saved since `from` saves.
    std::vector<std::uint8_t> savesSince(std::size_t from) {
        const std::vector<std::uint8_t> all = side(142)->saves();
        // The limit on the start keeps the range valid when there are fewer saves than `from`; the
        // result is then empty.
        return {all.begin() + long(std::min(from, all.size())), all.end()};
    }

    // The image last given to setLabels, not updated by what the screen writes.
    Bytes labels;
    QWidget* hub = nullptr;
};

// Through the program's own menus: the main menu shows the fleet menu, whose button opens the
// screen after the fleet data password; leaving shows the fleet menu again, enabled.
TEST_F(CdLabelsScreen, OpensFromTheFleetMenuAndReturnsToIt) {
    connectedShell();
    menu = new qwl3::MainMenu(window.get());
    registerProgramScreens(*menu);
    menu->Form_Load();
    window->show();
    menu->show();
    menu->button("CmdProgFleet")->click();
    auto* fleet = window->findChild<qwl3::FleetMnu*>();
    ASSERT_NE(fleet, nullptr);
    ASSERT_TRUE(fleet->button("cmdCustomerDefined")->isEnabled());
    // The password must be waiting before the click, because the prompt is answered while the
    // click is handled and the screen is looked up straight after it.
    script->typing = {typed("SIMFLEET")};
    fleet->button("cmdCustomerDefined")->click();
    auto* screen = window->findChild<CdLabels*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_FALSE(fleet->isVisible());
    // Checked first because back() on an empty list is undefined.
    ASSERT_FALSE(side(142)->accesses().empty());
    EXPECT_EQ(side(142)->accesses().back(), (sim::ProprietarySide::Access{3, true, false}));
    leave(screen);
    EXPECT_TRUE(fleet->isVisible());
    for (const char* name : {"cmdCustomerDefined", "cmdFleetDisplay", "cmdMainMenu"})
        EXPECT_TRUE(fleet->button(name)->isEnabled()) << name;
    EXPECT_EQ(ram(LabelTable), labels) << "nothing written";
}

TEST_F(CdLabelsScreen, ShowsTheLabelsAsRead) {
    // Bytes are shown up to the first zero or the full 16, and an empty result gives way to the
    // default name. Leading blanks stay, and bytes above 127 are read as Windows-1252, so 0x80
    // shows as the euro sign.
    const struct {
        const char* name;
        Bytes image;
        QString text1;
        QString text2;
    } cases[] = {
        {"no labels", labelImage("", ""), "Customer Def. 1", "Customer Def. 2"},
        {"no label, old bytes behind the zero", labelImage(std::string("\0OLD", 4), ""),
         "Customer Def. 1", "Customer Def. 2"},
        {"cut at the zero byte; 16 characters without one", labelImage(PumpService, Sixteen),
         "PUMP", Sixteen.c_str()},
        {"Windows-1252 bytes, leading blanks", labelImage("  Caf\xE9 \x80", "\xC4L"),
         QString::fromUtf8("  Caf\xC3\xA9 \xE2\x82\xAC"), QString::fromUtf8("\xC3\x84L")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLabels(c.image);
        CdLabels* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        EXPECT_EQ(screen->windowTitle(), "Customer Defined Labels");
        EXPECT_EQ(screen->heading()->text(), "Maintenance Customer Defined Labels:");
        EXPECT_EQ(screen->headerBox("lblTitle")->text(), qwl3::frameTitle());
        EXPECT_EQ(screen->Text1()->text(), c.text1);
        EXPECT_EQ(screen->Text2()->text(), c.text2);
        EXPECT_FALSE(hub->isVisible());
        // Esc is sent to the box, not to the Cancel button, so this also checks that the key gets
        // from an edit box to the screen.
        QTest::keyClick(screen->Text1(), Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([this] { return hub->isVisible(); })) << "Esc returns to the hub";
        EXPECT_TRUE(writes().empty());
        EXPECT_FALSE(session::sessionState().PortOpen);
        EXPECT_EQ(side(142)->ramImage(LabelTable), c.image);
        delete hub;
    }
}

TEST_F(CdLabelsScreen, SaveWritesTheLabelBytes) {
    // Both labels begin with a zero byte and so read as empty, but the old text behind it lets the
    // cases tell a single zero byte from a cleared label: only the single byte leaves that text in
    // place.
    const Bytes noLabels = labelImage(std::string("\0OLD ONE", 8), std::string("\0OLD TWO", 8));
    // Works on a copy of the image and overwrites only the given bytes, so the expected table
    // keeps everything a save must not touch.
    const auto with = [](Bytes image, std::size_t at, const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            image[at + i] = static_cast<std::uint8_t>(bytes[i]);
        return image;
    };
    // A blank box or a default name, with or without blanks around it, becomes one zero byte;
    // other text fills all 16 bytes. "  OIL FILTER" is 12 characters with its leading blanks, so
    // four zeros follow. A label left alone goes back with the bytes behind its zero: the box
    // shows PUMP, yet SERVICE must survive.
    const struct {
        const char* name;
        Bytes image;
        std::optional<QString> typed1; // nullopt: left as loaded
        std::optional<QString> typed2;
        std::vector<Write> writes;
        Bytes stored;
    } cases[] = {
        {"default names left: one zero byte each, the bytes behind kept", noLabels, std::nullopt,
         std::nullopt, zeroByte(2) + zeroByte(18), noLabels},
        {"labels left: written back as read", labelImage(PumpService, Sixteen), std::nullopt,
         std::nullopt, whole(2) + whole(18), labelImage(PumpService, Sixteen)},
        {"a blank box: one zero byte, the other 15 kept", labelImage(PumpService, Sixteen), "   ",
         std::nullopt, zeroByte(2) + whole(18),
         with(labelImage(PumpService, Sixteen), 2, std::string(1, '\0'))},
        {"labels typed over the defaults", noLabels, "  OIL FILTER", QString(Sixteen.c_str()),
         whole(2) + whole(18),
         with(with(noLabels, 2, std::string("  OIL FILTER\0\0\0\0", 16)), 18, Sixteen)},
        {"a default name typed over a label", labelImage(PumpService, Sixteen), std::nullopt,
         " Customer Def. 2 ", whole(2) + zeroByte(18),
         with(labelImage(PumpService, Sixteen), 18, std::string(1, '\0'))},
        {"Windows-1252 characters", noLabels, QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC"),
         std::nullopt, whole(2) + zeroByte(18),
         with(noLabels, 2, std::string("Caf\xE9 \x80\0\0\0\0\0\0\0\0\0\0", 16))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLabels(c.image);
        CdLabels* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        if (c.typed1)
            screen->Text1()->setText(*c.typed1);
        if (c.typed2)
            screen->Text2()->setText(*c.typed2);
        // Counted after loading and just before the save, so the list checked below holds only
        // what this save caused.
        const std::size_t savesBefore = side(142)->saves().size();
        save(screen);
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(side(142)->ramImage(LabelTable), c.stored);
        EXPECT_EQ(side(142)->eepromImage(LabelTable), c.stored);
        EXPECT_EQ(savesSince(savesBefore),
                  (std::vector<std::uint8_t>{LabelTable, LabelTable, FleetDataTable}))
            << "each label saved, then the fleet data history";
        EXPECT_EQ(side(142)->accesses().back().type, 3);
        EXPECT_TRUE(hub->isVisible());
        EXPECT_FALSE(session::sessionState().PortOpen);
        delete hub;
    }
}

TEST_F(CdLabelsScreen, BoxesTakeSixteenPrintableWindows1252Characters) {
    CdLabels* screen = open();
    ASSERT_NE(screen, nullptr);
    QLineEdit* box = screen->Text1();
    platform::BeepCounter beeps;
    box->setFocus();
    EXPECT_EQ(box->selectedText(), "PUMP") << "focus selects the text";
    box->clear();
    QTest::keyClicks(box, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(box->text(), QString::fromStdString(Sixteen));
    EXPECT_EQ(beeps.count(), 0);
    // The box is full, so the key must be refused with one beep and leave the text as it was.
    QTest::keyClick(box, Qt::Key_Q);
    EXPECT_EQ(box->text(), QString::fromStdString(Sixteen)) << "a 17th character";
    EXPECT_EQ(beeps.count(), 1);
    // Selecting one character makes room: Z replaces the A, the length stays 16 and no beep is
    // added.
    box->setSelection(0, 1);
    QTest::keyClick(box, Qt::Key_Z);
    EXPECT_EQ(box->text(), "zBCDEFGHIJKLMNOP") << "typing over a selection";
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text().size(), 15);

    box->clear();
    // Sends the character as the text of a key press with no key code, because several of these
    // characters have no plain key that keyClick could press.
    const auto type = [box](const QString& text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(box, &press);
    };
    for (const char* typed : {"a", "\xE4\xB8\xAD", "\xC3\xA9", "\x01", "\xE2\x82\xAC"})
        type(QString::fromUtf8(typed));
    EXPECT_EQ(box->text(), QString::fromUtf8("a\xC3\xA9\xE2\x82\xAC"))
        << "characters outside Windows-1252 and controls refused";
    // One beep came from the 17th character above, so only one is new here: the control character
    // is dropped silently.
    EXPECT_EQ(beeps.count(), 2) << "the character outside Windows-1252 beeps";

    // The first text has 21 letters and is cut to 16. The second loses its tab and the character
    // outside Windows-1252, while the euro sign and the z after it stay.
    const struct {
        QString pasted;
        QString kept;
    } pastes[] = {
        {"ABCDEFGHIJKLMNOPQRSTU", Sixteen.c_str()},
        {QString::fromUtf8("x\ty\xE2\x82\xAC\xF0\x9F\x98\x80z"), QString::fromUtf8("xy\xE2\x82\xAC"
                                                                                   "z")},
    };
    for (const auto& p : pastes) {
        box->clear();
        // insert changes the text without key events, so the filter must also hold for text that
        // arrives in one piece.
        box->insert(p.pasted);
        EXPECT_EQ(box->text(), p.kept) << p.pasted.toStdString();
    }

    // Hints: the buttons', none for the boxes.
    expectHelp(screen,
               {{screen->cmdCancel(), QEvent::FocusIn, "Return to Fleet Menu", 1},
                {screen->cmdSaveExit(), QEvent::FocusIn,
                 "After making the desired changes press here to save and exit.", 1},
                {screen->Text1(), QEvent::FocusIn, "x", 1},
                {screen->Text2(), QEvent::FocusIn, "x", 1}},
               "x");
    // F9 in a box runs Save/Exit: No at the confirmation writes nothing.
    answer(MsgBoxResult::No);
    QTest::keyClick(screen->Text2(), Qt::Key_F9);
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown().back().title, "Confirm Save Settings");
    EXPECT_EQ(screen->state(), State::Editing);
    // After No the focus is on Cancel, not back in the box where F9 was pressed.
    EXPECT_EQ(QApplication::focusWidget(), screen->cmdCancel());
    leave(screen);
    EXPECT_TRUE(writes().empty());
}

TEST_F(CdLabelsScreen, AFailedReadOffersOnlyCancel) {
    // The identity is read first, so one answered read means label 1 is refused, and two mean
    // label 1 arrives and label 2 is refused. With -1 no fault is set: label 2 would need bytes 18
    // to 33 and the table ends at 19.
    const struct {
        const char* name;
        int readsFirst; // table reads answered before the refusal (the identity is the first)
        std::size_t size;
    } cases[] = {
        {"label 1 refused", 1, 34},
        {"label 2 refused", 2, 34},
        {"a table too short to hold label 2", -1, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLabels(labelImage(PumpService, Sixteen, c.size));
        // The fault is set just before the screen is shown, so the count of answered reads starts
        // with the screen's own reads and not with those of the connection.
        CdLabels* screen = open([this, &c] {
            if (c.readsFirst >= 0)
                side(142)->setFault(sim::Request::tableRead,
                                    {sim::ReplyFault::Kind::refusal, 1, 0, {}, c.readsFirst, -1});
        });
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->state(), State::ReadFailed);
        EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
        EXPECT_TRUE(screen->cmdCancel()->isEnabled());
        // Asks whether the box itself is hidden within the screen, whatever the state of the
        // windows around it.
        EXPECT_FALSE(screen->Text1()->isVisibleTo(screen));
        ASSERT_FALSE(msgBoxes->shown().empty());
        EXPECT_EQ(msgBoxes->shown().back().title, "Read Error");
        side(142)->clearFaults();
        leave(screen);
        EXPECT_TRUE(writes().empty());
        EXPECT_TRUE(hub->isVisible());
        delete hub;
        // Fresh boxes for the next case, so that its last message cannot be one left over from
        // this round.
        freshMsgBoxes();
    }
}

TEST_F(CdLabelsScreen, AFailedWriteStopsWithoutHistory) {
    // Each case stops the save at a different point. With the length entry at 20, label 1 ends at
    // 2 + 16 = 18 and fits, but label 2 would end at 34 and is not sent. BRAKES replaces all 16
    // bytes of label 1, so SERVICE is gone wherever the write went through.
    const struct {
        const char* name;
        std::optional<sim::Request> failing; // from the first request of the kind on
        int lengthEntry;                     // the table length entry 263 says; 0: the table's own
        std::vector<Write> writes;
        Bytes ram;
        Bytes eeprom; // an unanswered save may still have been carried out
    } cases[] = {
        {"label 1 refused at its first piece: label 2 not written",
         sim::Request::tableWrite,
         0,
         {{LabelTable, 2, 8}},
         labelImage(PumpService, Sixteen),
         labelImage(PumpService, Sixteen)},
        {"label 1's EEPROM save unanswered: label 2 not written", sim::Request::tableSave, 0,
         whole(2), labelImage("BRAKES", Sixteen), labelImage("BRAKES", Sixteen)},
        {"a length too short for label 2: only label 1 written", std::nullopt, 20, whole(2),
         labelImage("BRAKES", Sixteen), labelImage("BRAKES", Sixteen)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLabels(labelImage(PumpService, Sixteen));
        // Only the directory entry is shortened; the table keeps its 34 bytes, so both labels
        // still load and the screen reaches editing.
        if (c.lengthEntry)
            side(142)->setEntry(LabelEntry + 1, {std::uint8_t(c.lengthEntry), 0});
        CdLabels* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        // The faults are set after this, once the screen has loaded, so that they hit only the
        // save.
        screen->Text1()->setText("BRAKES");
        // A write fails when refused, a save when unanswered (any answer counts as saved).
        if (c.failing == sim::Request::tableWrite)
            side(142)->setFault(*c.failing, {sim::ReplyFault::Kind::refusal, 1});
        else if (c.failing)
            side(142)->setFault(*c.failing, {sim::ReplyFault::Kind::silence});
        const std::size_t savesBefore = side(142)->saves().size();
        save(screen);
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(side(142)->ramImage(LabelTable), c.ram);
        EXPECT_EQ(side(142)->eepromImage(LabelTable), c.eeprom);
        const std::vector<std::uint8_t> saves = savesSince(savesBefore);
        // Only history saves are counted, because the number of label saves differs between the
        // cases.
        EXPECT_EQ(std::count(saves.begin(), saves.end(), FleetDataTable), 0) << "no history";
        EXPECT_EQ(msgBoxes->shown().back().title, "Programming Error");
        EXPECT_TRUE(hub->isVisible());
        side(142)->clearFaults();
        delete hub;
        freshMsgBoxes();
    }
}

TEST_F(CdLabelsScreen, TheMonitorHeadingShowsALabelSavedHere) {
    // With both labels empty and only the second one typed, the first must still show its default
    // name in the monitor.
    setLabels(labelImage("", ""));
    CdLabels* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->Text2()->setText(QString::fromUtf8("  Br\xC3\xA4kes  "));
    save(screen);

    // The monitor is opened over a new connection, so the label it shows has to come from the
    // truck's table, not from the screen that saved it.
    connectedShell();
    qwl3::MainMenu* programMenu = showProgram(registerProgramScreens);
    script->typing = {typed("SIMFLEET")};
    programMenu->button("CmdMMonitor")->click();
    QPointer<MMonitor> monitor = program->findChild<MMonitor*>();
    ASSERT_TRUE(monitor);
    monitor->engineIdentification()->pid_timer()->setInterval(20);
    ASSERT_TRUE(waitLoaded(monitor));
    // Columns 13 and 14 carry labels 1 and 2. The heading adds a colon and shows the label without
    // the blanks typed around it.
    EXPECT_EQ(monitor->columnCaption(13)->text(), "Customer Def. 1:");
    EXPECT_EQ(monitor->columnCaption(14)->text(), QString::fromUtf8("Br\xC3\xA4kes:"));
    monitor->cmdCancel()->click();
    ASSERT_TRUE(waitGone(monitor.data()));
}

} // namespace

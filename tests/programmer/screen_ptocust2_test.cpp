// The PTO 3-4 custom PTO screen against the simulated truck: a PTO whose input is not assigned
// is neither read, shown as custom, checked nor written; the reads of an opening by input
// assignment; Save/Exit writing exactly the expected words in the expected order, with what
// the technician did not change and the halves of an absent PTO kept as read.
#include "screen_fixture.h"

#include "ptocustom/ptocustomscreen.h"

#include "session/sessionstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <tuple>

namespace {

using namespace screentest;
using State = qwl3::ParameterScreenFrame::State;
using Screen = qwl3::PtoCustomScreen;
using Requests = std::vector<std::pair<int, int>>;

constexpr std::uint8_t ControlTableNumber = 13; // directory entry 240
constexpr std::uint8_t SpeedTableNumber = 16;   // directory entry 242
constexpr std::size_t ControlTableSize = 192;
constexpr std::size_t SpeedTableSize = 128;

// Both PTOs custom, every input assigned, neighbours in the other slots.
Words customControl() {
    return {
        {4, 0x1111},           // PTO 1's option word
        {8, 0x8000},           // PTO 3: custom, hold minimum speed on
        {10, 0x8002},          // PTO 4: custom, hold minimum speed off
        {12, 0x2222},          // the slot after PTO 4
        {24, 0x0444},          // PTO 3 engagement: park brake ON, own bit, 0x0400
        {26, 0x0084},          // PTO 4 engagement: park brake ON, own bit
        {40, 0x0044},          //
        {42, 0x0084},          //
        {56, 0x0008 | 0x8000}, // PTO 3 dropout: clutch Pedal NOT Pushed
        {58, 0x0002},          // PTO 4 dropout: service brake OFF
        {164, 0x1111},         // PTO 3, PTO 4, Control 1, Control 2 on wire 1
    };
}

Words customSpeeds() {
    return {{22, 800},   {54, 1600},  {70, 800}, {6, 160}, {38, 16}, // PTO 3
            {24, 1600},  {56, 800},   {72, 800}, {8, 320}, {40, 17}, // PTO 4
            {2, 0x3333}, {66, 0x4444}};                              // PTO 1
}

const Requests RowReads{{13, 8},  {13, 24}, {13, 40},  {13, 56},
                        {13, 72}, {13, 88}, {13, 104}, {13, 164}};
const Requests Pto3Speeds{{16, 22}, {16, 54}, {16, 70}, {16, 6}, {16, 38}};
const Requests Pto4Speeds{{16, 24}, {16, 56}, {16, 72}, {16, 8}, {16, 40}};
const Requests RowWrites{{13, 8}, {13, 24}, {13, 40}, {13, 56}, {13, 72}, {13, 88}, {13, 104}};

Requests operator+(Requests a, const Requests& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PtoCust2Screen : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        setControl(customControl());
        setSpeeds(customSpeeds());
    }

    void setControl(const Words& words) {
        side(142)->addTable(ControlTableNumber, wordImage(ControlTableSize, words), 240);
    }
    void setSpeeds(const Words& words) {
        side(142)->addTable(SpeedTableNumber, wordImage(SpeedTableSize, words), 242);
    }

    // Opens the screen; what the truck received from then on is the screen's alone.
    Screen* open(const std::function<void()>& beforeLoading = {}) {
        return openScreen<Screen>("cmdPTOSet3", [&] {
            truck().clearReceived();
            if (beforeLoading)
                beforeLoading();
        });
    }

    void cancel(Screen* screen) {
        QPointer<QWidget> watch(screen);
        screen->cmdCancel()->click();
        ASSERT_TRUE(waitGone(watch));
    }

    void save(Screen* screen) {
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(screen);
        screen->cmdSaveExit()->click();
        ASSERT_TRUE(waitGone(watch));
    }

    Requests requests(std::uint8_t kind) {
        Requests out;
        for (const Bytes& m : sent(142, 95)) {
            if (m.size() >= 9 && m[5] == kind && m[6] != 255)
                out.push_back({m[6], m[7] | m[8] << 8});
        }
        return out;
    }
    Requests reads() { return requests('R'); }
    Requests writes() {
        Requests done = requests('w');
        done.erase(std::unique(done.begin(), done.end()), done.end());
        return done;
    }

    // The text pasted into the box (past its key filter), then the box left for Save/Exit.
    static void enter(Screen* s, int index, const QString& text) {
        pasteInto(s->CstmText(index), text);
        s->cmdSaveExit()->setFocus();
    }

    // The table images as stored, with `words` put in.
    static Bytes controlWith(const Words& words) {
        Words all = customControl();
        for (const auto& [offset, word] : words)
            all[offset] = word;
        return wordImage(ControlTableSize, all);
    }
    static Bytes speedsWith(const Words& words) {
        Words all = customSpeeds();
        for (const auto& [offset, word] : words)
            all[offset] = word;
        return wordImage(SpeedTableSize, all);
    }
};

// Input assignment 00: nothing of either PTO is read or usable, and there is nothing to save.
TEST_F(PtoCust2Screen, WithNeitherPtoAssignedNothingCanBeSaved) {
    Words control = customControl();
    control[164] = 0x1100; // Control 1 and 2 only
    setControl(control);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_EQ(screen->windowTitle(), "Program PTO 3-4 Control (Custom)");
    EXPECT_EQ(reads(), (Requests{{7, 2}} + RowReads)) << "9 reads, no 238";
    for (int p = 0; p < 2; ++p) {
        EXPECT_FALSE(screen->enableBox(p)->isChecked()) << "stored custom, not shown";
        EXPECT_FALSE(screen->enableBox(p)->isEnabled());
    }
    for (int i : {38, 56, 57, 75, 86, 95}) {
        EXPECT_FALSE(screen->SwitchCom(i)->isEnabled()) << i;
        EXPECT_EQ(screen->SwitchCom(i)->currentText(), "Ignore") << i;
    }
    for (int i = 8; i <= 15; ++i) {
        EXPECT_FALSE(screen->Cstmcheck(i)->isEnabled()) << i;
        EXPECT_FALSE(screen->Cstmcheck(i)->isChecked()) << i;
    }
    for (int i = 10; i <= 19; ++i) {
        EXPECT_FALSE(screen->CstmText(i)->isEnabled()) << i;
        EXPECT_EQ(screen->CstmText(i)->text(), "") << i;
    }
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
    QTest::keyClick(screen->cmdCancel(), Qt::Key_F9);
    QTest::keyClick(screen->VScroll1(), Qt::Key_F9);
    screen->cmdSaveExit()->click();
    EXPECT_TRUE(msgBoxes->shown().empty()) << "no check, no confirmation";
    EXPECT_EQ(screen->state(), State::Editing);
    cancel(screen);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(ram(ControlTableNumber), wordImage(ControlTableSize, control));
}

// The reads and the enabling of each PTO by its own input and the gated rows by the others.
TEST_F(PtoCust2Screen, ReadsAndEnablesByInputAssignment) {
    struct Case {
        const char* what;
        int inputs; // word at 164
        int option3, option4;
        Requests speedReads;
        std::array<bool, 2> boxEnabled, boxChecked;
        std::vector<int> enabled, disabled; // combos
        std::vector<std::pair<int, QString>> combos, texts;
    };
    const Case cases[] = {
        {"01: PTO 3 only",
         0x0001,
         0x8000,
         0x8002,
         Pto3Speeds,
         {true, false},
         {true, false},
         {56, 49, 88, 86, 87, 89, 55, 48, 90, 52, 45, 42, 51, 44, 41},
         {50, 43, 40, 54, 47, 39, 53, 46, 38, 75, 68, 93, 69, 62, 59, 73, 91},
         {{56, "ON Required"}, {48, "Pedal NOT Pushed"}, {75, "Ignore"}, {92, "Ignore"}},
         {{14, "100"}, {13, "200"}, {12, "100"}, {11, "500"}, {10, "50"}, {19, ""}, {15, ""}}},
        {"80: PTO 4 by its high bit",
         0x0080,
         0x8000,
         0x8002,
         Pto4Speeds,
         {false, true},
         {false, true},
         {75, 68, 93, 91, 92, 94, 74, 67, 95, 71, 64, 61, 70, 63, 60},
         {69, 62, 59, 73, 66, 58, 72, 65, 57, 56, 86},
         {{75, "ON Required"}, {92, "OFF Required"}, {56, "Ignore"}, {48, "Ignore"}},
         {{19, "200"}, {18, "100"}, {17, "100"}, {16, "1000"}, {15, "53.125"}, {14, ""}}},
        {"11 with neither custom: read and shown disabled",
         0x0011,
         0x0042,
         0x0046,
         Pto3Speeds + Pto4Speeds,
         {true, true},
         {false, false},
         {},
         {56, 49, 88, 86, 52, 50, 54, 75, 91, 69, 73, 72},
         {{56, "ON Required"}, {48, "Pedal NOT Pushed"}, {75, "ON Required"}, {92, "OFF Required"}},
         {{14, "100"}, {10, "50"}, {19, "200"}, {15, "53.125"}}},
        {"11 11 both custom: every row usable",
         0x1111,
         0x8000,
         0x8002,
         Pto3Speeds + Pto4Speeds,
         {true, true},
         {true, true},
         {50, 43, 40, 54, 47, 39, 53, 46, 38, 69, 62, 59, 73, 66, 58, 72, 65, 57, 75},
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Words control = customControl();
        control[164] = c.inputs;
        control[8] = c.option3;
        control[10] = c.option4;
        setControl(control);
        setCustomerData({{2, 0x04}}); // the driveshaft PTO 2 option gates nothing here
        Screen* screen = open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(reads(), (Requests{{7, 2}} + RowReads + c.speedReads));
        for (std::size_t p = 0; p < 2; ++p) {
            EXPECT_EQ(screen->enableBox(static_cast<int>(p))->isEnabled(), c.boxEnabled[p]) << p;
            EXPECT_EQ(screen->enableBox(static_cast<int>(p))->isChecked(), c.boxChecked[p]) << p;
        }
        for (const int i : c.enabled) {
            EXPECT_TRUE(screen->SwitchCom(i)->isEnabled()) << i;
            EXPECT_TRUE(screen->SwitchLab(i)->isEnabled()) << i;
        }
        for (const int i : c.disabled) {
            EXPECT_FALSE(screen->SwitchCom(i)->isEnabled()) << i;
            EXPECT_FALSE(screen->SwitchLab(i)->isEnabled()) << i;
        }
        for (const auto& [i, text] : c.combos)
            EXPECT_EQ(screen->SwitchCom(i)->currentText(), text) << i;
        for (const auto& [i, text] : c.texts)
            EXPECT_EQ(screen->CstmText(i)->text(), text) << i;
        EXPECT_TRUE(screen->cmdSaveExit()->isEnabled());
        EXPECT_EQ(screen->focusWidget(), screen->cmdSaveExit());
        cancel(screen);
        freshMsgBoxes();
    }
}

// PTO 3 custom and PTO 4 standard: PTO 3's five speed words, PTO 4's three, the seven rows,
// each saved, then the history.
TEST_F(PtoCust2Screen, SavesPto3CustomWithPto4Standard) {
    Words control = customControl();
    control[10] = 0x0042;
    setControl(control);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    enter(screen, 14, "300");                  // PTO 3 accel bump speed
    enter(screen, 11, "55");                   // accel ramp rate: 17.6 counts
    screen->SwitchCom(45)->setCurrentIndex(1); // PTO 3 dropout on PTO 1 ON
    screen->Cstmcheck(11)->click();            // PTO 3 autoset
    const std::size_t savesBefore = side(142)->saves().size();
    truck().clearReceived();
    save(screen);
    const Requests order = Pto3Speeds + Requests{{16, 24}, {16, 56}, {16, 72}} + RowWrites;
    EXPECT_EQ(writes(), order);
    const std::vector<std::uint8_t> saves = side(142)->saves();
    ASSERT_EQ(saves.size() - savesBefore, order.size() + 1) << "each write, then the history";
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(saves[savesBefore + i], order[i].first) << i;
    EXPECT_EQ(session::sessionState().ProgDataType, 2) << "history recorded";
    EXPECT_EQ(ram(SpeedTableNumber), speedsWith({{22, 2400}, {6, 18}}));
    EXPECT_EQ(ram(ControlTableNumber),
              controlWith({{8, 0x8050}, {10, 0x0042}, {56, 0x8018}, {72, 0x0010}}));
    EXPECT_EQ(ram(ControlTableNumber), eeprom(ControlTableNumber));
}

// An absent PTO 3 marked custom in the controller: none of its speed words is written and its
// halves go back as read, custom bit included.
TEST_F(PtoCust2Screen, AnAbsentPtoIsWrittenBackAsRead) {
    Words control = customControl();
    control[164] = 0x0010;
    setControl(control);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->enableBox(0)->isChecked());
    enter(screen, 19, "400");                  // PTO 4 accel bump speed
    screen->SwitchCom(75)->setCurrentIndex(2); // PTO 4 engagement park brake OFF
    truck().clearReceived();
    save(screen);
    EXPECT_EQ(writes(), Pto4Speeds + RowWrites);
    EXPECT_EQ(ram(SpeedTableNumber), speedsWith({{24, 3200}}));
    EXPECT_EQ(ram(ControlTableNumber), controlWith({{164, 0x0010}, {26, 0x0084}, {42, 0x0080}}));
}

// An unchanged save writes every word back as read: stored autoset with dropout, a state bit
// without its mask bit, an unassigned input's requirement, a standard PTO's words.
TEST_F(PtoCust2Screen, AnUnchangedSaveIsByteIdentical) {
    struct Case {
        const char* what;
        Words words;
        std::size_t writes;
    };
    const Case cases[] = {
        {"both custom", {{8, 0x8011}, {26, 0x0185}, {42, 0x0280}, {164, 0x0011}}, 17},
        {"PTO 4 standard with single speed", {{10, 0x0046}, {164, 0x0011}}, 15},
        {"PTO 3 only", {{164, 0x1101}}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Words control = customControl();
        for (const auto& [offset, word] : c.words)
            control[offset] = word;
        setControl(control);
        setSpeeds(customSpeeds());
        Screen* screen = open();
        ASSERT_NE(screen, nullptr);
        truck().clearReceived();
        save(screen);
        EXPECT_EQ(writes().size(), c.writes);
        EXPECT_EQ(ram(ControlTableNumber), wordImage(ControlTableSize, control));
        EXPECT_EQ(ram(SpeedTableNumber), wordImage(SpeedTableSize, customSpeeds()));
        freshMsgBoxes();
    }
}

// A custom single-speed PTO 3 switched to standard gets 46 00 and the standard words; its ramps
// are not written.
TEST_F(PtoCust2Screen, SwitchingToStandardWritesTheStandardWords) {
    Words control = customControl();
    control[8] = 0x8004;
    setControl(control);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    answer(MsgBoxResult::No);
    screen->enableBox(0)->click();
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "PTO Settings Change");
    EXPECT_EQ(msgBoxes->shown()[0].text,
              "You have selected Standard PTO 3 settings.  Your custom settings for PTO 3 will "
              "be lost!  Do you wish to continue?");
    EXPECT_TRUE(screen->enableBox(0)->isChecked());
    EXPECT_TRUE(screen->SwitchCom(50)->isEnabled());
    answer(MsgBoxResult::Yes);
    screen->enableBox(0)->click();
    EXPECT_FALSE(screen->SwitchCom(86)->isEnabled());
    EXPECT_FALSE(screen->CstmText(10)->isEnabled());
    EXPECT_EQ(screen->CstmText(14)->text(), "100") << "values stay";
    truck().clearReceived();
    save(screen);
    EXPECT_EQ(writes(), (Requests{{16, 22}, {16, 54}, {16, 70}} + Pto4Speeds + RowWrites));
    const Bytes c = ram(ControlTableNumber);
    EXPECT_EQ(c[8], 0x46);
    EXPECT_EQ(c[9], 0x00);
    EXPECT_EQ(c, controlWith({{8, 0x0046},
                              {24, 0x0042},
                              {40, 0x0040},
                              {56, 0x004A},
                              {72, 0x000A},
                              {88, 0x0040},
                              {104, 0x0000}}));
    EXPECT_EQ(ram(SpeedTableNumber), speedsWith({{22, 0}, {54, 0}, {70, 8}}));
}

// The dropout rule counts present inputs only and skips an absent PTO.
TEST_F(PtoCust2Screen, TheDropoutRuleCountsPresentInputs) {
    Words control = customControl();
    control[164] = 0x0001; // PTO 3 only; PTO 4 stored custom without any dropout requirement
    control[56] = 0x0088;  // PTO 3 dropout on PTO 4 and the clutch pushed
    control[72] = 0x0088;
    control[58] = 0;
    setControl(control);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->SwitchCom(43)->currentIndex(), 1);
    // The technician takes the clutch off PTO 3's dropout requirements.
    screen
        ->SwitchCom(ptocustom::comboAt(ptocustom::pto34(), 0, drivectl::Group::Dropout,
                                       drivectl::Input::Clutch))
        ->setCurrentIndex(0);
    truck().clearReceived();
    screen->cmdSaveExit()->click();
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].text,
              "You must select AT LEAST ONE Dropout Requirement for PTO 3!");
    EXPECT_EQ(msgBoxes->shown()[0].title, "PTO 3 Dropout Requirements");
    EXPECT_EQ(screen->focusWidget(), screen->SwitchCom(49));
    EXPECT_TRUE(writes().empty());

    screen->SwitchCom(49)->setCurrentIndex(2);
    save(screen);
    ASSERT_EQ(msgBoxes->shown().size(), 2u) << "the confirmation, nothing for PTO 4";
    EXPECT_EQ(msgBoxes->shown()[1].title, "Confirm Save Settings");
    EXPECT_EQ(wordAt(ram(ControlTableNumber), 56), 0x0084);
    EXPECT_EQ(wordAt(ram(ControlTableNumber), 72), 0x0080);
    EXPECT_EQ(wordAt(ram(ControlTableNumber), 10), 0x8002);
}

// Contradictions read from the controller, their lists untouched, go back as read at Save/Exit
// without a conflict message; the saturated words (every bit set) as well.
TEST_F(PtoCust2Screen, StoredContradictionsGoBackAsRead) {
    Words contradictions = customControl();
    contradictions[24] = 0x0440;          // PTO 3 engagement: own bit only
    contradictions[40] = 0x0040;          //
    contradictions[56] = 0x0104 | 0x0008; // PTO 3 dropout: Control 1 ON, park brake ON, clutch
    contradictions[72] = 0x0104;          //
    contradictions[88] = 0x0104;          // PTO 3 temporary: Control 1 OFF, park brake OFF
    contradictions[104] = 0x0000;         //
    contradictions[26] = 0x0086;          // PTO 4 engagement: Ravoror brake ON
    contradictions[42] = 0x0086;          //
    contradictions[58] = 0x000A;          // PTO 4 dropout: Ravoror brake ON, clutch Pedal Pushed
    contradictions[74] = 0x000A;          //
    Words saturated = customControl();
    for (const int offset : {8, 10, 24, 26, 40, 42, 56, 58, 72, 74, 88, 90, 104, 106})
        saturated[offset] = 0xFFFF;
    for (const Words& control : {contradictions, saturated}) {
        setControl(control);
        const Bytes before = ram(ControlTableNumber);
        Screen* screen = open();
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(msgBoxes->shown().empty());
        save(screen);
        ASSERT_EQ(msgBoxes->shown().size(), 1u);
        EXPECT_EQ(msgBoxes->shown()[0].title, "Confirm Save Settings");
        EXPECT_EQ(ram(ControlTableNumber), before);
        freshMsgBoxes();
    }
}

// Saved by Enter from a hold box still holding a value above its bound: the save corrects both
// holds of the pair before any bump, so each PTO's bump is checked against its corrected hold.
TEST_F(PtoCust2Screen, EnterFromAHoldBoxCorrectsBothHoldsBeforeTheBumps) {
    const struct {
        const char* name;
        int bump;
        int hold;
        int bumpOffset;
        int holdOffset;
    } cases[] = {
        {"PTO 3", 14, 12, 22, 70},
        {"PTO 4", 19, 17, 24, 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSpeeds(customSpeeds());
        Screen* screen = open();
        ASSERT_NE(screen, nullptr);
        enter(screen, c.bump, "2000");
        screen->CstmText(c.hold)->setFocus();
        screen->CstmText(c.hold)->setText("2001");
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(screen);
        QTest::keyClick(screen->CstmText(c.hold), Qt::Key_Return);
        ASSERT_TRUE(waitGone(watch));
        const Bytes speeds = ram(SpeedTableNumber);
        EXPECT_EQ(wordAt(speeds, c.holdOffset), 16000);
        EXPECT_EQ(wordAt(speeds, c.bumpOffset), 16000);
        freshMsgBoxes();
    }
}

// Keys: F9 in a value box moves the focus to Save/Exit (the box corrected), on an enable box it
// runs Save/Exit, Esc leaves from any control.
TEST_F(PtoCust2Screen, Keys) {
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    truck().clearReceived();
    typeInto(screen->CstmText(12), "3");
    QTest::keyClick(screen->CstmText(12), Qt::Key_F9);
    EXPECT_EQ(screen->focusWidget(), screen->cmdSaveExit());
    EXPECT_EQ(screen->CstmText(12)->text(), "0");
    EXPECT_EQ(screen->CstmText(13)->text(), "0") << "PTO 3's bumps follow their hold";
    EXPECT_EQ(screen->CstmText(18)->text(), "100") << "PTO 4's fit its own";
    EXPECT_TRUE(msgBoxes->shown().empty()) << "no save";
    EXPECT_EQ(screen->state(), State::Editing);

    // Pasted text past the key filter: whatever it holds, the box ends in range.
    const std::vector<std::tuple<int, QString, QString>> pasted{
        {16, "99999999999999999999", "2000"},
        {15, "75 rpm/sec", "50"}, // not a number: the ramp's empty value
        {19, "-5x", "0"},
        {17, "1e9", "0"},
    };
    for (const auto& [index, text, corrected] : pasted) {
        enter(screen, index, text);
        EXPECT_EQ(screen->CstmText(index)->text(), corrected) << text.toStdString();
    }

    answer(MsgBoxResult::No);
    screen->enableBox(1)->setFocus();
    QTest::keyClick(screen->enableBox(1), Qt::Key_F9);
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "Confirm Save Settings");
    EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
    EXPECT_TRUE(writes().empty());

    // Esc in a box moves the focus to Cancel; Esc there leaves.
    QPointer<QWidget> watch(screen);
    screen->activateWindow();
    screen->CstmText(17)->setFocus();
    QTest::keyClick(screen->CstmText(17), Qt::Key_Escape);
    EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
    QTest::keyClick(screen->cmdCancel(), Qt::Key_Escape);
    ASSERT_TRUE(waitGone(watch));
    EXPECT_TRUE(writes().empty());
}

TEST_F(PtoCust2Screen, HelpTextsAndCaptions) {
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    const QEvent::Type focus = QEvent::FocusIn;
    const QEvent::Type enter = QEvent::Enter;
    expectHelp(
        screen,
        {
            {screen->Cstmcheck(11), focus, "Enable/Disable autoset for PTO 3.", 114},
            {screen->Cstmcheck(14), enter, "Enable/Disable jump to minimum speed for PTO 4.", 122},
            {screen->Cstmcheck(9), enter, "Enable/Disable hold minimum speed for PTO 3.", 120},
            {screen->Cstmcheck(8), enter, "Enable/Disable dropout above max speed for PTO 3.", 117},
            {screen->Cstmcheck(12), focus, "Enable/Disable dropout about max speed for PTO 4.",
             117},
            {screen->CstmText(17), focus, "The valid range for this field is 0, or 5 to 2000 rpm.",
             121},
            {screen->CstmText(10), enter, "The valid range for this field is 50 to 2000 rpm/sec.",
             116},
            {screen->CstmText(19), enter, "The valid range for this parameter is 100 to 2000 RPM.",
             112},
            {screen->CstmLabel(25), enter, "PTO 3 accel bump speed.", 112},
            {screen->CstmLabel(36), enter, "PTO 4 decel ramp rate.", 116},
            {screen->SwitchLab(50), enter, "Require PTO 4 condition for PTO 3 engagement. ", 118},
            {screen->SwitchLab(87), enter, "Require Ravoror Brake condition for PTO 3 dropout.",
             118},
            {screen->SwitchLab(59), enter, "Require PTO 3 condition for PTO 4 temporary dropout.",
             118},
            {screen->enableBox(1), focus, "Enable/Disable custom PTO 4.", 1},
            {screen->cmdCancel(), focus, "Return to Customer Data/Vehicle ECU menu", 1},
            {screen->cmdSaveExit(), enter,
             "After making the desired changes press here to save and exit.", 1},
        });
    const std::vector<std::pair<QWidget*, QString>> captions{
        {screen->enableBox(0), "Enable Custom PTO 3:"},
        {screen->SwitchLab(71), "PTO 1 :"},
        {screen->SwitchLab(64), "PTO 1 :"},
        {screen->SwitchLab(61), "PTO 1:"},
        {screen->SwitchLab(52), "PTO 1:"},
        {screen->SwitchLab(43), "PTO 4:"},
        {screen->CstmLabel(22), "rpm"},
        {screen->CstmLabel(30), "rpm/sec"},
    };
    for (const auto& [w, text] : captions) {
        const auto* box = qobject_cast<QCheckBox*>(w);
        EXPECT_EQ(box ? box->text() : qobject_cast<QLabel*>(w)->text(), text);
    }
    EXPECT_EQ(screen->SwitchCom(95)->itemText(1), "Pedal Pushed");
    EXPECT_EQ(screen->SwitchCom(94)->itemText(2), "OFF Required");
    cancel(screen);
}

// A failed or short read stops the loading: only Cancel, nothing written.
TEST_F(PtoCust2Screen, AFailedReadOffersOnlyCancel) {
    const sim::ReplyFault faults[] = {
        {sim::ReplyFault::Kind::refusal, 1, 0, {}, 9, -1}, // the first speed word
        {sim::ReplyFault::Kind::partial, 1, 1, {}, 3, -1}, // a pair row, one byte of four
    };
    for (const sim::ReplyFault& fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault.kind));
        Screen* screen = open([&] { side(142)->setFault(sim::Request::tableRead, fault); });
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->state(), State::ReadFailed);
        EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
        side(142)->clearFaults();
        truck().clearReceived();
        cancel(screen);
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(ram(ControlTableNumber), wordImage(ControlTableSize, customControl()));
        freshMsgBoxes();
    }
}

TEST_F(PtoCust2Screen, ARefusedWriteStopsWithoutHistory) {
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    enter(screen, 14, "300");
    const std::size_t savesBefore = side(142)->saves().size();
    side(142)->setFault(sim::Request::tableWrite,
                        {sim::ReplyFault::Kind::refusal, 1, 0, {}, 2, -1});
    truck().clearReceived();
    save(screen);
    ASSERT_EQ(msgBoxes->shown().size(), 2u);
    EXPECT_EQ(msgBoxes->shown()[1].title, "Programming Error");
    EXPECT_EQ(writes(), (Requests{{16, 22}, {16, 54}, {16, 70}})) << "stops at the third";
    EXPECT_EQ(wordAt(ram(SpeedTableNumber), 22), 2400);
    EXPECT_EQ(side(142)->saves().size() - savesBefore, 2u) << "no history commit";
}

} // namespace

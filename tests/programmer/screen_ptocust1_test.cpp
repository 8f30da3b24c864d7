// The PTO 1-2 custom PTO screen against the simulated truck: the reads of an opening, the
// enabling by mode, input presence and the driveshaft PTO 2 option, the enable boxes, the
// dropout rule, the conflicts stored in the controller, and Save/Exit writing exactly the
// expected words in the expected order, with what the technician did not change kept.
#include "screen_fixture.h"

#include "ptocustom/ptocustomscreen.h"
#include "ptocustom/ptopair.h"

#include "session/sessionstate.h"

#include "comma_locale.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using namespace screentest;
using State = qwl3::ParameterScreenFrame::State;
using Screen = qwl3::PtoCustomScreen;

constexpr std::uint8_t ControlTableNumber = 13; // directory entry 240
constexpr std::uint8_t SpeedTableNumber = 16;   // directory entry 242
constexpr std::size_t ControlTableSize = 192;
constexpr std::size_t SpeedTableSize = 128;

// Both PTOs custom, with neighbours in the other slots and bits the screen does not own.
Words customControl() {
    return {
        {4, 0x8000},           // PTO 1: custom, hold minimum speed on
        {6, 0x8002},           // PTO 2: custom, hold minimum speed off
        {8, 0x1111},           // PTO 3's option word
        {20, 0x0415},          // PTO 1 engagement: park brake ON, own bit, 0x0001, 0x0400
        {22, 0x0024},          // PTO 2 engagement: park brake ON, own bit
        {24, 0x2222},          // PTO 3
        {36, 0x0014},          //
        {38, 0x0024},          //
        {52, 0x0008 | 0x8000}, // PTO 1 dropout: clutch Pedal NOT Pushed
        {54, 0x0002},          // PTO 2 dropout: service brake OFF
        {68, 0x0000},          //
        {70, 0x0000},          //
        {84, 0x0000},          //
        {86, 0x0000},          //
        {100, 0x0000},         //
        {102, 0x0000},         //
        {164, 0x0000},         // no optional input wired
    };
}

Words customSpeeds() {
    return {{2, 160},   {4, 320},  {18, 800}, {20, 1600}, {34, 16},    {36, 17},
            {50, 1600}, {52, 800}, {66, 800}, {68, 1600}, {6, 0x3333}, {70, 0x4444}};
}

class PtoCust1Screen : public ScreenTruck {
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

    Screen* open(const std::function<void()>& beforeLoading = {}) {
        return openScreen<Screen>("cmdPTOSet", beforeLoading);
    }

    void cancel(Screen* screen) {
        QPointer<QWidget> watch(screen);
        screen->cmdCancel()->click();
        ASSERT_TRUE(waitGone(watch));
    }

    void save(Screen* screen) {
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(screen);
        QTest::keyClick(screen->cmdSaveExit(), Qt::Key_F9);
        ASSERT_TRUE(waitGone(watch));
    }

    std::vector<std::pair<int, int>> requests(std::uint8_t kind) {
        std::vector<std::pair<int, int>> out;
        for (const Bytes& m : sent(142, 95)) {
            if (m.size() >= 9 && m[5] == kind)
                out.push_back({m[6], m[7] | m[8] << 8});
        }
        return out;
    }
    std::vector<std::pair<int, int>> writes() { return requests('w'); }

    // The text pasted into the box (past its key filter), then the box left for Save/Exit.
    static void enter(Screen* s, int index, const QString& text) {
        pasteInto(s->CstmText(index), text);
        s->cmdSaveExit()->setFocus();
    }

    std::vector<QString> boxTexts() const {
        std::vector<QString> out;
        for (const auto& b : msgBoxes->shown())
            out.push_back(b.text);
        return out;
    }
};

TEST_F(PtoCust1Screen, OpensWithTheStoredSettings) {
    truck().clearReceived();
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_EQ(screen->windowTitle(), "Program PTO 1-2 Control (Custom)");
    const std::vector<std::pair<int, int>> reads = requests('R');
    std::vector<std::pair<int, int>> tables;
    for (const auto& r : reads) {
        if (r.first != 255)
            tables.push_back(r);
    }
    const std::vector<std::pair<int, int>> expected{
        {7, 2},    {13, 4},   {13, 20}, {13, 36}, {13, 52}, {13, 68}, {13, 84},
        {13, 100}, {13, 164}, {12, 2},  {16, 18}, {16, 50}, {16, 66}, {16, 2},
        {16, 34},  {16, 20},  {16, 52}, {16, 68}, {16, 4},  {16, 36}};
    ASSERT_GE(tables.size(), expected.size());
    tables.erase(tables.begin(), tables.end() - static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(tables, expected) << "the screen's reads, after the menu's";
    EXPECT_TRUE(msgBoxes->shown().empty());

    EXPECT_TRUE(screen->enableBox(0)->isChecked());
    EXPECT_TRUE(screen->enableBox(1)->isChecked());
    EXPECT_TRUE(screen->Cstmcheck(2)->isChecked()) << "PTO 1 hold minimum on";
    EXPECT_FALSE(screen->Cstmcheck(5)->isChecked()) << "PTO 2 hold minimum off";
    // Values: bumps and hold word / 8, ramps word x 25 / 8.
    const std::vector<std::pair<int, QString>> texts{
        {0, "100"}, {1, "200"}, {2, "100"}, {3, "500"},  {4, "50"},
        {9, "200"}, {8, "100"}, {7, "200"}, {6, "1000"}, {5, "53.125"}};
    for (const auto& [index, text] : texts)
        EXPECT_EQ(screen->CstmText(index)->text(), text) << index;
    EXPECT_EQ(screen->SwitchCom(0)->currentText(), "ON Required");
    EXPECT_EQ(screen->SwitchCom(8)->currentText(), "Pedal NOT Pushed");
    EXPECT_EQ(screen->SwitchCom(82)->currentText(), "OFF Required");
    EXPECT_EQ(screen->SwitchCom(37)->currentIndex(), 1);
    EXPECT_EQ(screen->SwitchCom(4)->currentIndex(), 0) << "PTO 2's bit not in PTO 1's mask";
    EXPECT_EQ(screen->focusWidget(), screen->cmdSaveExit());
    cancel(screen);
}

// Enabling by mode, input presence (bytes 164 and 165) and the driveshaft PTO 2 option.
TEST_F(PtoCust1Screen, EnablesByModePresenceAndDriveshaft) {
    struct Case {
        const char* what;
        int option1, option2;
        int inputs; // word at 164
        bool driveshaft;
        std::vector<int> enabled, disabled; // combos
    };
    const Case cases[] = {
        {"no inputs",
         0x8000,
         0x8000,
         0x0000,
         false,
         {0, 7, 78, 76, 77, 79, 1, 8, 80, 4, 11, 14, 37, 30, 83, 33, 26, 23},
         {5,  12, 15, 6,  13, 16, 2,  9,  17, 3,  10, 18,
          32, 25, 22, 31, 24, 21, 35, 28, 20, 34, 27, 19}},
        {"30 01",
         0x8000,
         0x8000,
         0x0130,
         false,
         {6, 13, 16, 2, 9, 17, 31, 24, 21, 35, 28, 20},
         {5, 12, 15, 3, 10, 18, 32, 25, 22, 34, 27, 19}},
        {"driveshaft", 0x8000, 0x8000, 0x0000, true, {0, 30, 83}, {37}},
        {"PTO 1 standard",
         0x0042,
         0x8000,
         0x1111,
         true,
         {30, 32},
         {0, 7, 78, 76, 77, 79, 80, 5, 37}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Words control = customControl();
        control[4] = c.option1;
        control[6] = c.option2;
        control[164] = c.inputs;
        setControl(control);
        setCustomerData({{2, static_cast<std::uint8_t>(c.driveshaft ? 0x04 : 0x00)}});
        Screen* screen = open();
        ASSERT_NE(screen, nullptr);
        for (const int i : c.enabled) {
            EXPECT_TRUE(screen->SwitchCom(i)->isEnabled()) << i;
            EXPECT_TRUE(screen->SwitchLab(i)->isEnabled()) << i;
        }
        for (const int i : c.disabled) {
            EXPECT_FALSE(screen->SwitchCom(i)->isEnabled()) << i;
            EXPECT_FALSE(screen->SwitchLab(i)->isEnabled()) << i;
        }
        const bool custom1 = c.option1 & 0x8000;
        EXPECT_EQ(screen->Cstmcheck(0)->isEnabled(), custom1);
        EXPECT_EQ(screen->CstmText(0)->isEnabled(), custom1);
        EXPECT_EQ(screen->CstmLabel(5)->isEnabled(), custom1);
        cancel(screen);
        freshMsgBoxes();
    }
}

// Both PTOs custom: the ten speed words, then the seven pair rows, with the option bits,
// the own bits and the combos encoded.
TEST_F(PtoCust1Screen, SavesBothCustomInOrder) {
    Words control = customControl();
    control[4] = 0x7E00 | 0x8000 | 0x08; // high byte bits the save clears
    setControl(control);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->Cstmcheck(1)->click();             // PTO 1 jump to minimum speed
    screen->Cstmcheck(7)->click();             // PTO 2 autoset
    screen->SwitchCom(11)->setCurrentIndex(1); // PTO 1 dropout on PTO 2 ON
    screen->SwitchCom(85)->setCurrentIndex(1); // PTO 2 temporary clutch Pedal Pushed
    enter(screen, 0, "2000");
    enter(screen, 3, "2000");
    enter(screen, 7, "5");
    enter(screen, 5, "50");
    const std::size_t savesBefore = side(142)->saves().size();
    truck().clearReceived();
    save(screen);
    const std::vector<std::pair<int, int>> order{
        {16, 18}, {16, 50}, {16, 66}, {16, 2},  {16, 34}, {16, 20}, {16, 52}, {16, 68}, {16, 4},
        {16, 36}, {13, 4},  {13, 20}, {13, 36}, {13, 52}, {13, 68}, {13, 84}, {13, 100}};
    std::vector<std::pair<int, int>> done = writes();
    done.erase(std::unique(done.begin(), done.end()), done.end());
    EXPECT_EQ(done, order);
    const Bytes speeds = ram(SpeedTableNumber);
    EXPECT_EQ(wordAt(speeds, 18), 16000);
    EXPECT_EQ(wordAt(speeds, 2), 640);
    EXPECT_EQ(wordAt(speeds, 68), 40);
    EXPECT_EQ(wordAt(speeds, 36), 16);
    EXPECT_EQ(wordAt(speeds, 20), 200 * 8 - 0) << "200 is a multiple of 5";
    EXPECT_EQ(wordAt(speeds, 6), 0x3333) << "PTO 3 untouched";
    const Bytes written = ram(ControlTableNumber);
    EXPECT_EQ(wordAt(written, 4), 0x8140);
    EXPECT_EQ(wordAt(written, 6), 0x8050);
    EXPECT_EQ(wordAt(written, 8), 0x1111);
    EXPECT_EQ(wordAt(written, 52), 0x0028 | 0x8000);
    EXPECT_EQ(wordAt(written, 68), 0x0020);
    EXPECT_EQ(wordAt(written, 86), 0x0008);
    EXPECT_EQ(wordAt(written, 102), 0x0008);
    EXPECT_EQ(wordAt(written, 20), 0x0415) << "engagement unchanged: written as read";
    EXPECT_EQ(side(142)->saves().size() - savesBefore, 18u) << "each write, then the history";
    EXPECT_EQ(ram(ControlTableNumber), eeprom(ControlTableNumber));
}

// An unchanged save writes every word back as read, a stored autoset with dropout included.
TEST_F(PtoCust1Screen, AnUnchangedSaveKeepsEveryWord) {
    Words control = customControl();
    control[4] = 0x8011;  // autoset and dropout above max speed stored together
    control[6] = 0x0046;  // PTO 2 standard, single speed
    control[22] = 0x0121; // a state bit without its mask bit, an unwired Control 1
    setControl(control);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->Cstmcheck(0)->isChecked());
    EXPECT_TRUE(screen->Cstmcheck(3)->isChecked());
    truck().clearReceived();
    save(screen);
    std::vector<std::pair<int, int>> done = writes();
    done.erase(std::unique(done.begin(), done.end()), done.end());
    EXPECT_EQ(done.size(), 15u) << "five speed words, three of the standard PTO, seven rows";
    EXPECT_EQ(ram(ControlTableNumber), wordImage(ControlTableSize, control));
    EXPECT_EQ(ram(SpeedTableNumber), wordImage(SpeedTableSize, customSpeeds()));
}

// Saved by Enter from a hold box still holding a value above its bound: the save corrects both
// holds of the pair before any bump, so each PTO's bump is checked against its corrected hold.
TEST_F(PtoCust1Screen, EnterFromAHoldBoxCorrectsBothHoldsBeforeTheBumps) {
    const struct {
        const char* name;
        int bump;
        int hold;
        int bumpOffset;
        int holdOffset;
    } cases[] = {
        {"PTO 1", 0, 2, 18, 66},
        {"PTO 2", 9, 7, 20, 68},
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

// Stored values the boxes' rules would correct go back as read while their boxes and holds are
// untouched: a bump that is no multiple of its hold, a hold below 5 rpm with bumps above it, a
// ramp below 50 rpm/sec, a word that is no whole rpm.
TEST_F(PtoCust1Screen, AnUnchangedSaveKeepsValuesTheRulesWouldCorrect) {
    Words speeds = customSpeeds();
    speeds[18] = 1200; // PTO 1 accel bump 150 with hold 100
    speeds[50] = 801;  // PTO 1 decel bump 100.125
    speeds[68] = 24;   // PTO 2 hold 3 with its bumps 200 and 100
    speeds[2] = 8;     // PTO 1 accel ramp 25
    setSpeeds(speeds);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->CstmText(0)->text(), "150");
    EXPECT_EQ(screen->CstmText(7)->text(), "3");
    screen->CstmText(0)->setFocus(); // focus passing through changes nothing
    screen->CstmText(7)->setFocus();
    screen->cmdSaveExit()->setFocus();
    EXPECT_EQ(screen->CstmText(0)->text(), "150");
    save(screen);
    EXPECT_EQ(ram(SpeedTableNumber), wordImage(SpeedTableSize, speeds));
}

// A box's rule runs on what the technician typed, also when it is the text as read: a stored
// bump of 150 over a hold of 100 typed again becomes 100, and a hold typed again corrects its
// PTO's bumps.
TEST_F(PtoCust1Screen, TheReadTextTypedAgainGetsTheBoxsRule) {
    const struct {
        const char* name;
        int box;
        const char* text;
    } cases[] = {
        {"the bump", 0, "150"},
        {"the hold", 2, "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Words speeds = customSpeeds();
        speeds[18] = 1200; // PTO 1 accel bump 150 with hold 100
        setSpeeds(speeds);
        Screen* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->CstmText(c.box)->text(), c.text);
        typeInto(screen->CstmText(c.box), c.text);
        screen->cmdSaveExit()->setFocus();
        EXPECT_EQ(screen->CstmText(0)->text(), "100");
        save(screen);
        speeds[18] = 800;
        EXPECT_EQ(ram(SpeedTableNumber), wordImage(SpeedTableSize, speeds));
        freshMsgBoxes();
    }
}

// A changed hold still corrects the bumps of its PTO, untouched or not.
TEST_F(PtoCust1Screen, AChangedHoldCorrectsItsBumps) {
    Words speeds = customSpeeds();
    speeds[18] = 1200; // PTO 1 accel bump 150 with hold 100
    setSpeeds(speeds);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    enter(screen, 2, "40");
    EXPECT_EQ(screen->CstmText(0)->text(), "120");
    save(screen);
    const Bytes written = ram(SpeedTableNumber);
    EXPECT_EQ(wordAt(written, 66), 320);
    EXPECT_EQ(wordAt(written, 18), 960);
    EXPECT_EQ(wordAt(written, 50), 1600) << "200 is a multiple of 40";
}

// Under a decimal comma a corrected bump still shows and saves with the point: a hold of
// 12.5 rpm turns a typed bump of 40 into 37.5.
TEST_F(PtoCust1Screen, ACorrectedBumpUnderADecimalComma) {
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma";
    Words speeds = customSpeeds();
    speeds[66] = 100; // PTO 1 hold 12.5
    setSpeeds(speeds);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->CstmText(2)->text(), "12.5");
    typeInto(screen->CstmText(0), "40");
    screen->cmdSaveExit()->setFocus();
    EXPECT_EQ(screen->CstmText(0)->text(), "37.5");
    save(screen);
    speeds[18] = 300;
    EXPECT_EQ(ram(SpeedTableNumber), wordImage(SpeedTableSize, speeds));
}

// No at the enable box keeps custom mode; Yes switches to standard, whose words are written.
TEST_F(PtoCust1Screen, EnableBoxesAskBeforeStandard) {
    Words control = customControl();
    control[6] = 0x8004; // PTO 2 single speed
    setControl(control);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    answer(MsgBoxResult::No);
    screen->enableBox(0)->click();
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "PTO Settings Change");
    EXPECT_EQ(msgBoxes->shown()[0].text,
              "You have selected Standard PTO 1 settings.  Your custom settings for PTO 1 will "
              "be lost!  Do you wish to continue?");
    EXPECT_TRUE(screen->enableBox(0)->isChecked());
    EXPECT_TRUE(screen->SwitchCom(0)->isEnabled());

    answer(MsgBoxResult::Yes);
    screen->enableBox(0)->click();
    EXPECT_FALSE(screen->enableBox(0)->isChecked());
    EXPECT_FALSE(screen->SwitchCom(76)->isEnabled());
    EXPECT_FALSE(screen->CstmText(0)->isEnabled());
    EXPECT_EQ(screen->CstmText(0)->text(), "100") << "values stay";
    answer(MsgBoxResult::Yes);
    screen->enableBox(1)->click();
    EXPECT_EQ(msgBoxes->shown().back().text,
              "You have selected Standard PTO 2 settings.  Your custom settings for PTO 2 will "
              "be lost!  Do you wish to continue?");
    truck().clearReceived();
    save(screen);
    std::vector<std::pair<int, int>> done = writes();
    done.erase(std::unique(done.begin(), done.end()), done.end());
    const std::vector<std::pair<int, int>> order{{16, 18}, {16, 50}, {16, 66}, {16, 20}, {16, 52},
                                                 {16, 68}, {13, 4},  {13, 20}, {13, 36}, {13, 52},
                                                 {13, 68}, {13, 84}, {13, 100}};
    EXPECT_EQ(done, order);
    const Bytes c = ram(ControlTableNumber);
    const std::vector<std::pair<int, int>> rows{
        {4, 0x0042},  {6, 0x0046},  {20, 0x0012}, {22, 0x0022}, {36, 0x0010},
        {38, 0x0020}, {52, 0x001A}, {54, 0x002A}, {68, 0x000A}, {70, 0x000A},
        {84, 0x0010}, {86, 0x0020}, {100, 0},     {102, 0}};
    for (const auto& [offset, word] : rows)
        EXPECT_EQ(wordAt(c, offset), word) << offset;
    const Bytes s = ram(SpeedTableNumber);
    for (const auto& [offset, word] : std::vector<std::pair<int, int>>{
             {18, 0}, {50, 0}, {66, 8}, {20, 0}, {52, 0}, {68, 8}, {2, 160}, {4, 320}})
        EXPECT_EQ(wordAt(s, offset), word) << offset;
}

// The dropout rule, for a PTO whose mode or dropout lists the technician changed: one message
// for the first such PTO left without a dropout requirement on a present input, the focus on
// its park brake dropout list, nothing written.
TEST_F(PtoCust1Screen, TheDropoutRuleStopsTheSave) {
    Words control = customControl();
    control[52] = 0x0040 | 0x0008; // PTO 1 dropout on PTO 3 (not wired) and the clutch pushed
    control[68] = 0x0040 | 0x0008;
    control[54] = 0x0008; // PTO 2 dropout: the clutch pushed
    control[70] = 0x0008;
    setControl(control);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->SwitchCom(12)->currentIndex(), 1);
    // The technician takes the clutch off both PTOs' dropout requirements.
    for (const int pto : {0, 1})
        screen
            ->SwitchCom(ptocustom::comboAt(ptocustom::pto12(), pto, drivectl::Group::Dropout,
                                           drivectl::Input::Clutch))
            ->setCurrentIndex(0);
    truck().clearReceived();
    screen->cmdSaveExit()->click();
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].text,
              "You must select AT LEAST ONE Dropout Requirement for PTO 1!");
    EXPECT_EQ(msgBoxes->shown()[0].title, "PTO 1 Dropout Requirements");
    EXPECT_EQ(screen->focusWidget(), screen->SwitchCom(7));
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(screen->state(), State::Editing);

    screen->SwitchCom(7)->setCurrentIndex(2);
    screen->cmdSaveExit()->click();
    ASSERT_EQ(msgBoxes->shown().size(), 2u);
    EXPECT_EQ(msgBoxes->shown()[1].title, "PTO 2 Dropout Requirements");
    EXPECT_EQ(screen->focusWidget(), screen->SwitchCom(30));
    EXPECT_TRUE(writes().empty());
    cancel(screen);
    EXPECT_EQ(ram(ControlTableNumber), wordImage(ControlTableSize, control));
}

// Custom PTOs stored without a dropout requirement on a present input, their mode and lists
// untouched: the dropout rule does not stop the save, and every word goes back as read.
TEST_F(PtoCust1Screen, UntouchedPtosWithoutDropoutSaveAsRead) {
    Words control = customControl();
    control[52] = 0x0040; // PTO 1 dropout on PTO 3 alone, PTO 3 not wired
    control[68] = 0x0040;
    control[54] = 0; // PTO 2: no dropout requirement
    setControl(control);
    const Bytes before = ram(ControlTableNumber);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    save(screen);
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "Confirm Save Settings");
    EXPECT_EQ(ram(ControlTableNumber), before);
}

TEST_F(PtoCust1Screen, NoAtTheConfirmationWritesNothing) {
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    const std::size_t savesBefore = side(142)->saves().size();
    truck().clearReceived();
    answer(MsgBoxResult::No);
    screen->cmdSaveExit()->click();
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "Confirm Save Settings");
    EXPECT_EQ(msgBoxes->shown()[0].text,
              "You are about to save changes made in Custom PTO Control.  Are you sure you wish "
              "to continue?");
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(side(142)->saves().size(), savesBefore);
    EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
    cancel(screen);
}

// Picking the entry a list already holds runs the rule: a contradiction read from the
// controller is resolved at once.
// A pick of the entry a list already holds is no edit: a stored contradiction stays, without
// a message, and goes back as read; a pick that changes the entry runs the rule once.
TEST_F(PtoCust1Screen, RepickingTheHeldEntryIsNoEdit) {
    Words control = customControl();
    control[52] = 0x0004 | 0x0008; // PTO 1 dropout park brake ON (as its engagement), clutch
    control[68] = 0x0004;
    setControl(control);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    const int engagement = ptocustom::comboAt(ptocustom::pto12(), 0, drivectl::Group::Engagement,
                                              drivectl::Input::ParkBrake);
    const auto pick = [](QComboBox* combo, int entry) {
        combo->setFocus();
        combo->showPopup();
        ASSERT_TRUE(waitUntil([&] { return combo->view()->isVisible(); }));
        combo->view()->setCurrentIndex(combo->model()->index(entry, 0));
        QTest::keyClick(combo->view(), Qt::Key_Return);
    };
    QComboBox* combo = screen->SwitchCom(engagement);
    const int held = combo->currentIndex();
    ASSERT_GT(held, 0);
    ASSERT_EQ(screen->SwitchCom(7)->currentIndex(), held);
    // The technician opens the list and takes the entry it shows.
    pick(combo, held);
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_EQ(combo->currentIndex(), held);
    EXPECT_EQ(screen->SwitchCom(7)->currentIndex(), held);
    // A pick that changes the entry runs the rule once.
    pick(screen->SwitchCom(7), 2);
    EXPECT_TRUE(boxTexts().empty()) << "OFF against ON: no contradiction";
    pick(screen->SwitchCom(7), held);
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_EQ(boxTexts()[0], "Dropout Requirement cannot be the same as Engagement Requirement.  "
                             "To correct this problem, the Engagement switch setting will be "
                             "changed.");
    EXPECT_EQ(combo->currentIndex(), 0);
    cancel(screen);
}

// A re-pick before Save/Exit leaves every word as read.
TEST_F(PtoCust1Screen, ARepickedListGoesBackAsRead) {
    Words control = customControl();
    control[52] = 0x0004 | 0x0008;
    control[68] = 0x0004;
    setControl(control);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    const Bytes before = ram(ControlTableNumber);
    QComboBox* combo = screen->SwitchCom(ptocustom::comboAt(
        ptocustom::pto12(), 0, drivectl::Group::Engagement, drivectl::Input::ParkBrake));
    combo->setFocus();
    combo->showPopup();
    ASSERT_TRUE(waitUntil([&] { return combo->view()->isVisible(); }));
    combo->view()->setCurrentIndex(combo->model()->index(combo->currentIndex(), 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    save(screen);
    ASSERT_EQ(boxTexts().size(), 1u) << "the confirmation only";
    EXPECT_EQ(ram(ControlTableNumber), before);
}

// Contradictions stored in the controller show as stored and, their lists untouched, go back as
// read at Save/Exit without a conflict message.
TEST_F(PtoCust1Screen, StoredContradictionsGoBackAsRead) {
    Words control = customControl();
    control[52] = 0x0004 | 0x0008; // PTO 1 dropout park brake ON (as its engagement), clutch
    control[68] = 0x0004;
    setControl(control);
    const Bytes before = ram(ControlTableNumber);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(msgBoxes->shown().empty());
    EXPECT_EQ(screen->SwitchCom(7)->currentIndex(), 1);
    save(screen);
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "Confirm Save Settings");
    EXPECT_EQ(ram(ControlTableNumber), before);
}

// A changed list takes its own bits from the screen; the other lists' bits go back as read,
// state bits without their mask bits included (an unwired Control 2's too).
TEST_F(PtoCust1Screen, AChangedListTakesOnlyItsOwnBits) {
    Words control = customControl();
    control[68] = 0x0004 | 0x0200; // PTO 1 dropout: park brake and Control 2 state bits alone
    setControl(control);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->SwitchCom(11)->setCurrentIndex(1); // PTO 1 dropout on PTO 2 ON
    save(screen);
    ASSERT_EQ(boxTexts().size(), 1u) << "the confirmation only";
    control[52] |= 0x0020;
    control[68] |= 0x0020;
    EXPECT_EQ(ram(ControlTableNumber), wordImage(ControlTableSize, control));
}

// The option boxes' lock rules and the value corrections on leaving a box, on the screen.
TEST_F(PtoCust1Screen, OptionAndValueRules) {
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->Cstmcheck(0)->click(); // PTO 1 autoset
    EXPECT_FALSE(screen->Cstmcheck(2)->isEnabled());
    EXPECT_FALSE(screen->Cstmcheck(2)->isChecked());
    EXPECT_FALSE(screen->Cstmcheck(3)->isEnabled());
    EXPECT_TRUE(screen->Cstmcheck(5)->isEnabled()) << "PTO 2 untouched";
    screen->Cstmcheck(0)->click();
    EXPECT_TRUE(screen->Cstmcheck(2)->isEnabled());
    EXPECT_FALSE(screen->Cstmcheck(2)->isChecked());
    screen->Cstmcheck(4)->click(); // PTO 2 dropout above max speed
    EXPECT_FALSE(screen->Cstmcheck(7)->isEnabled());

    enter(screen, 0, "1234");
    EXPECT_EQ(screen->CstmText(0)->text(), "1200");
    enter(screen, 3, "20");
    EXPECT_EQ(screen->CstmText(3)->text(), "50");
    enter(screen, 7, "3"); // PTO 2 hold: every bump of the pair follows
    EXPECT_EQ(screen->CstmText(7)->text(), "0");
    EXPECT_EQ(screen->CstmText(9)->text(), "0");
    EXPECT_EQ(screen->CstmText(8)->text(), "0");
    EXPECT_EQ(screen->CstmText(0)->text(), "1200");
    cancel(screen);
}

TEST_F(PtoCust1Screen, HelpTexts) {
    Words speeds = customSpeeds();
    speeds[68] = 0; // PTO 2 hold 0
    setSpeeds(speeds);
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    const QEvent::Type focus = QEvent::FocusIn;
    const QEvent::Type enter = QEvent::Enter;
    expectHelp(
        screen,
        {
            {screen->Cstmcheck(0), focus, "Enable/Disable autoset for PTO 1.", 114},
            {screen->Cstmcheck(6), enter, "Enable/Disable jump to minimum speed for PTO 2.", 122},
            {screen->Cstmcheck(5), focus, "Enable/Disable hold minimum speed for PTO 2.", 120},
            {screen->Cstmcheck(4), enter, "Enable/Disable dropout about max speed for PTO 2.", 117},
            {screen->Cstmcheck(3), enter, "Enable/Disable dropout above max speed for PTO 1.", 117},
            {screen->CstmText(2), focus, "The valid range for this field is 0, or 5 to 2000 rpm.",
             121},
            {screen->CstmText(6), enter, "The valid range for this field is 50 to 2000 rpm/sec.",
             113},
            {screen->CstmText(0), focus, "The valid range for this parameter is 100 to 2000 RPM.",
             112},
            {screen->CstmText(8), enter, "The valid range for this parameter is 0 RPM.", 115},
            {screen->CstmLabel(15), enter, "PTO 2 accel bump speed.", 112},
            {screen->CstmLabel(4), enter, "PTO 1 decel ramp rate.", 116},
            {screen->SwitchLab(0), enter, "Require Park Brake condition for PTO 1 engagement. ",
             118},
            {screen->SwitchLab(29), enter, "Require Clutch condition for PTO 2 dropout.", 118},
            {screen->SwitchLab(19), enter,
             "Require Control 2 condition for PTO 2 temporary dropout.", 118},
        });
    EXPECT_EQ(screen->CstmLabel(5)->text(), "rpm");
    EXPECT_EQ(screen->CstmLabel(11)->text(), "rpm/sec");
    EXPECT_EQ(screen->SwitchLab(23)->text(), "PTO 1:");
    EXPECT_EQ(screen->SwitchLab(33)->text(), "PTO 1 :");
    cancel(screen);
}

// Esc in a box moves the focus to Cancel (the box's correction runs); Esc on Cancel leaves.
TEST_F(PtoCust1Screen, EscMovesTheFocusToCancelWhichLeaves) {
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    truck().clearReceived();
    QPointer<QWidget> watch(screen);
    screen->activateWindow();
    screen->CstmText(2)->setFocus();
    QTest::keyClick(screen->CstmText(2), Qt::Key_Escape);
    EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
    EXPECT_EQ(screen->state(), State::Editing);
    QTest::keyClick(screen->cmdCancel(), Qt::Key_Escape);
    ASSERT_TRUE(waitGone(watch));
    EXPECT_TRUE(writes().empty());
}

TEST_F(PtoCust1Screen, AFailedReadOffersOnlyCancel) {
    Screen* screen = open([this] {
        side(142)->setFault(sim::Request::tableRead,
                            {sim::ReplyFault::Kind::refusal, 1, 0, {}, 4, -1});
    });
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::ReadFailed);
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    side(142)->clearFaults();
    truck().clearReceived();
    cancel(screen);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(ram(ControlTableNumber), wordImage(ControlTableSize, customControl()));
}

TEST_F(PtoCust1Screen, ARefusedWriteStopsWithoutHistory) {
    Screen* screen = open();
    ASSERT_NE(screen, nullptr);
    enter(screen, 0, "300");
    const std::size_t savesBefore = side(142)->saves().size();
    side(142)->setFault(sim::Request::tableWrite,
                        {sim::ReplyFault::Kind::refusal, 1, 0, {}, 2, -1});
    truck().clearReceived();
    save(screen);
    ASSERT_EQ(msgBoxes->shown().size(), 2u);
    EXPECT_EQ(msgBoxes->shown()[1].title, "Programming Error");
    std::vector<std::pair<int, int>> tried = writes();
    tried.erase(std::unique(tried.begin(), tried.end()), tried.end());
    const std::vector<std::pair<int, int>> order{{16, 18}, {16, 50}, {16, 66}};
    EXPECT_EQ(tried, order) << "stops at the refused third write";
    EXPECT_EQ(wordAt(ram(SpeedTableNumber), 18), 2400);
    EXPECT_EQ(side(142)->saves().size() - savesBefore, 2u) << "no history commit";
}

} // namespace

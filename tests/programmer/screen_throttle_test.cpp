// The electronic hand throttle screen against the simulated truck: opened from the vehicle
// controller menu, the option word, values and requirement words shown, the mode and option
// rules, the requirement conflict rule, the field rules, and Save/Exit writing exactly the
// expected words in the expected order in both modes, with the bits it does not own kept.
#include "screen_fixture.h"

#include "drivectl/throttle.h"

#include "session/sessionstate.h"

#include "forms/help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using namespace screentest;
using State = qwl3::ParameterScreenFrame::State;
using ByteMap = std::map<int, std::uint8_t>;

constexpr std::uint8_t ControlTableNumber = 13; // directory entry 240
constexpr std::uint8_t SpeedTableNumber = 16;   // directory entry 242
constexpr std::size_t ControlTableSize = 192;
constexpr std::size_t SpeedTableSize = 128;

// A custom hand throttle with neighbours in the other slots and bits it does not own.
Words customControl() {
    return {
        {12, 0x1111},          // PTO 4's option word: another slot
        {14, 0x8042},          // custom, hold minimum off
        {16, 0x2222},          // slot 6
        {30, 0x0002 | 0x0030}, // engagement: service brake OFF, PTO 1 and 2 bits
        {46, 0x0020},
        {62, 0x000A | 0x0401 | 0x0080}, // dropout: service brake, clutch; 0x0001, 0x0400, PTO 4
        {78, 0x000A | 0x8000},
        {94, 0x0000},
        {110, 0x0000},
        {126, 700 * 8},
        {130, 25 * 412}, // cruise min road speed
        {142, 1800 * 8},
        {158, 1200 * 8},
        {164, 0x0100}, // Control 1 assigned
    };
}

Words customSpeeds() {
    return {{10, 0x3333}, {12, 80},      {28, 200},       {44, 96},     {60, 200},
            {76, 200},    {92, 5 * 412}, {108, 2100 * 8}, {110, 0x4444}};
}

// The control words as a custom save leaves them: the engagement words without their PTO bits.
Words engagementPtoBitsCleared(Words words) {
    for (const int offset : {30, 46})
        words[offset] &= ~0x00F0;
    return words;
}

class ThrottleScreen : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        setControl(customControl());
        setSpeeds(customSpeeds());
    }

    void setControl(const Words& words, const ByteMap& bytes = {}) {
        side(142)->addTable(ControlTableNumber, wordImage(ControlTableSize, words, bytes), 240);
    }
    void setSpeeds(const Words& words) {
        side(142)->addTable(SpeedTableNumber, wordImage(SpeedTableSize, words), 242);
    }

    qwl3::Throttle* openThrottle(const std::function<void()>& beforeLoading = {}) {
        return openScreen<qwl3::Throttle>("cmdThrottleSet", beforeLoading);
    }

    void cancel(qwl3::Throttle* screen) {
        QPointer<QWidget> watch(screen);
        screen->cmdCancel()->click();
        ASSERT_TRUE(waitGone(watch));
    }

    // Confirms Save/Exit with F9 on the widget and waits until the screen is gone.
    void save(qwl3::Throttle* screen, QWidget* on = nullptr) {
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(screen);
        QTest::keyClick(on ? on : screen->cmdSaveExit(), Qt::Key_F9);
        ASSERT_TRUE(waitGone(watch));
    }

    // The table writes the tool sent: (table number, offset), in order.
    std::vector<std::pair<int, int>> writes() {
        std::vector<std::pair<int, int>> out;
        for (const Bytes& m : sent(142, 95)) {
            if (m.size() >= 11 && m[5] == 'w')
                out.push_back({m[6], m[7] | m[8] << 8});
        }
        return out;
    }

    // Types into a box and leaves it (the focus moves to Save/Exit).
    static void enter(qwl3::Throttle* s, int n, const QString& text) {
        typeInto(s->Text(n), text);
        s->cmdSaveExit()->setFocus();
    }

    std::vector<QString> boxTexts() const {
        std::vector<QString> out;
        for (const auto& b : msgBoxes->shown())
            out.push_back(b.text);
        return out;
    }
};

// Each option word and input assignment opens with its boxes, lists and rows.
TEST_F(ThrottleScreen, OpensWithTheStoredWords) {
    struct Case {
        int option;
        int byte165;
        bool custom;
        std::array<int, 6> checked; // Check1 .. Check6
        std::array<int, 6> enabled;
        bool control1, control2; // rows usable
    };
    const Case cases[] = {
        {0x0000, 0x00, false, {0, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, 0}, false, false},
        {0x8011, 0x01, true, {1, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 0, 1}, true, false},
        {0x8010, 0x10, true, {1, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 1}, false, true},
        {0x8001, 0x11, true, {1, 0, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1}, true, true},
        {0x8002, 0x11, true, {1, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, true, true},
        {0x8104, 0x00, true, {1, 0, 1, 1, 0, 0}, {1, 1, 1, 1, 0, 1}, false, false},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        Words control{{14, c.option},        {30, 0x0004 | 0x0008 | 0x0100},
                      {46, 0x0004 | 0x0002}, // service brake: a state bit alone
                      {62, 0x0008 | 0x0200}, {78, 0x0008},
                      {94, 0x0004 | 0x0001}, {110, 0x0004},
                      {126, 700 * 8},        {130, 8446},
                      {142, 1800 * 8},       {158, 4001}};
        setControl(control, {{165, static_cast<std::uint8_t>(c.byte165)}});
        setSpeeds({{12, 4}, {28, 200}, {44, 10}, {60, 0}, {76, 200}, {92, 10300}, {108, 16800}});
        qwl3::Throttle* screen = openThrottle();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        for (int n = 1; n <= 6; ++n) {
            EXPECT_EQ(screen->Check(n)->isChecked(), c.checked[n - 1] != 0) << "Check" << n;
            EXPECT_EQ(screen->Check(n)->isEnabled(), c.enabled[n - 1] != 0) << "Check" << n;
        }
        for (const char* frame : {"Frame1", "Frame3", "Frame4", "Frame5"})
            EXPECT_EQ(screen->findChild<QGroupBox*>(frame)->isEnabled(), c.custom) << frame;
        EXPECT_TRUE(screen->findChild<QGroupBox*>("Frame2")->isEnabled());
        EXPECT_EQ(screen->Text(11)->isEnabled(), !c.custom);
        EXPECT_EQ(screen->Combo(1)->isEnabled(), c.custom);
        for (const int n : {3, 6, 10})
            EXPECT_EQ(screen->Combo(n)->isEnabled(), c.control1) << "Combo" << n;
        for (const int n : {4, 5, 9})
            EXPECT_EQ(screen->Combo(n)->isEnabled(), c.control2) << "Combo" << n;
        EXPECT_EQ(screen->control1Assigned(), (c.byte165 & 0x0F) != 0);
        EXPECT_EQ(screen->control2Assigned(), (c.byte165 & 0xF0) != 0);
        if (first) {
            first = false;
            // Values as the display rule shows them, whatever the mode.
            const std::vector<std::pair<int, QString>> texts{
                {1, "500.125"}, {2, "25"},   {3, "0"},    {4, "25"},  {5, "13"}, {6, "31"},
                {7, "700"},     {8, "1800"}, {9, "2100"}, {10, "25"}, {11, "13"}};
            for (const auto& [n, text] : texts)
                EXPECT_EQ(screen->Text(n)->text(), text) << "Text" << n;
            EXPECT_EQ(screen->cruiseMinSetSpeed(), 20); // 20.5 to the even neighbour
            EXPECT_EQ(screen->findChild<QLabel*>("Label22")->text(), "mph");
            // Lists: engagement park brake ON, clutch NOT pushed, Control 1 OFF; the service
            // brake's state bit alone shows Ignore; dropout clutch pushed and Control 2 OFF;
            // temporary park brake ON.
            const std::vector<std::pair<int, QString>> lists{
                {1, "ON required"},  {2, "Pedal NOT pushed"}, {3, "OFF required"}, {4, "Ignore"},
                {15, "Ignore"},      {7, "Pedal pushed"},     {5, "OFF required"}, {8, "Ignore"},
                {11, "ON required"}, {12, "Ignore"},          {13, "Ignore"}};
            for (const auto& [n, text] : lists)
                EXPECT_EQ(screen->Combo(n)->currentText(), text) << "Combo" << n;
            EXPECT_EQ(screen->Combo(7)->count(), 3);
            EXPECT_TRUE(msgBoxes->shown().empty()) << "loading raises no message";
        }
        cancel(screen);
    }
}

TEST_F(ThrottleScreen, TheCustomBoxSwitchesModesAfterAsking) {
    qwl3::Throttle* screen = openThrottle();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->Check(1)->isChecked());
    answer(MsgBoxResult::No);
    screen->Check(1)->click();
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "Switch to Standard Settings");
    EXPECT_EQ(msgBoxes->shown()[0].text,
              "You have selected the Standard Electronic Hand Throttle Settings.  Your Custom "
              "Settings will lost!  Are you sure you wish to continue?");
    EXPECT_EQ(msgBoxes->shown()[0].buttons, platform::MsgBoxButtons::YesNo);
    EXPECT_EQ(msgBoxes->shown()[0].icon, platform::MsgBoxIcon::None);
    EXPECT_TRUE(screen->Check(1)->isChecked());
    EXPECT_TRUE(screen->findChild<QGroupBox*>("Frame1")->isEnabled());
    EXPECT_FALSE(screen->Text(11)->isEnabled());

    answer(MsgBoxResult::Yes);
    screen->Check(1)->click();
    EXPECT_FALSE(screen->Check(1)->isChecked());
    EXPECT_FALSE(screen->findChild<QGroupBox*>("Frame1")->isEnabled());
    EXPECT_FALSE(screen->Check(5)->isEnabled());
    EXPECT_TRUE(screen->Text(11)->isEnabled());
    EXPECT_EQ(screen->Text(7)->text(), "700") << "no value changes";
    EXPECT_EQ(screen->Combo(13)->currentIndex(), 1);

    screen->Check(1)->click();
    EXPECT_EQ(msgBoxes->shown().size(), 2u) << "back to custom without a question";
    EXPECT_TRUE(screen->findChild<QGroupBox*>("Frame3")->isEnabled());
    EXPECT_TRUE(screen->Check(5)->isEnabled()) << "no box excludes hold minimum speed";
    EXPECT_FALSE(screen->Combo(4)->isEnabled()) << "Control 2 is not assigned";

    // The option rules.
    screen->Check(2)->click();
    EXPECT_FALSE(screen->Check(6)->isEnabled());
    EXPECT_FALSE(screen->Check(5)->isEnabled());
    screen->Check(2)->click();
    EXPECT_TRUE(screen->Check(6)->isEnabled());
    EXPECT_TRUE(screen->Check(5)->isEnabled());
    screen->Check(6)->click();
    EXPECT_FALSE(screen->Check(2)->isEnabled());
    screen->Check(4)->click();
    EXPECT_FALSE(screen->Check(5)->isEnabled());
    EXPECT_FALSE(screen->Check(5)->isChecked());
    cancel(screen);
}

TEST_F(ThrottleScreen, SavesCustomModeWordsInOrder) {
    Words control = customControl();
    control[62] |= 0x0200; // Control 2 OFF for dropout, Control 2 not assigned
    setControl(control);
    qwl3::Throttle* screen = openThrottle();
    ASSERT_NE(screen, nullptr);
    screen->Check(2)->click();            // autoset
    screen->Combo(8)->setCurrentIndex(2); // dropout park brake OFF
    screen->Combo(3)->setCurrentIndex(1); // engagement Control 1 ON
    screen->Combo(5)->setCurrentIndex(0); // Control 2 is not assigned: its bits stay
    enter(screen, 7, "750");
    enter(screen, 10, "15");
    truck().clearReceived();
    save(screen);
    const std::vector<std::pair<int, int>> order{
        {13, 126}, {13, 142}, {16, 108}, {16, 92}, {13, 158}, {16, 28},
        {16, 60},  {16, 76},  {16, 12},  {16, 44}, {13, 14},  {13, 30},
        {13, 46},  {13, 62},  {13, 78},  {13, 94}, {13, 110}};
    EXPECT_EQ(writes(), order);
    Words written = control;
    written[126] = 6000;
    written[14] = 0x8050; // custom, 0x0040, autoset; hold minimum bit cleared
    written[30] = 0x0102; // PTO bits cleared, Control 1 ON, service brake OFF
    written[46] = 0x0100;
    written[62] = 0x068B | 0x0004; // park brake OFF; 0x0001, 0x0400, PTO 4, Control 2 kept
    written[78] = 0x800A;
    EXPECT_EQ(ram(ControlTableNumber), wordImage(ControlTableSize, written));
    Words speeds = customSpeeds();
    speeds[92] = 6180;
    EXPECT_EQ(ram(SpeedTableNumber), wordImage(SpeedTableSize, speeds));
    EXPECT_EQ(eeprom(ControlTableNumber), ram(ControlTableNumber));
    EXPECT_EQ(msgBoxes->shown().size(), 1u) << "the confirmation only";
}

TEST_F(ThrottleScreen, SavesStandardModeWordsInOrder) {
    qwl3::Throttle* screen = openThrottle();
    ASSERT_NE(screen, nullptr);
    answer(MsgBoxResult::Yes);
    screen->Check(1)->click();
    enter(screen, 11, "55");
    enter(screen, 1, "1500"); // not written in standard mode
    truck().clearReceived();
    save(screen);
    const std::vector<std::pair<int, int>> order{
        {13, 126}, {13, 142}, {16, 108}, {16, 92}, {13, 14}, {13, 30}, {13, 46}, {13, 62},
        {13, 78},  {13, 94},  {13, 110}, {16, 28}, {16, 60}, {16, 76}, {16, 12}, {16, 44}};
    EXPECT_EQ(writes(), order);
    Words written = customControl();
    for (const auto& [offset, word] :
         Words{{14, 0x42}, {30, 2}, {46, 0}, {62, 0xA}, {78, 0xA}, {94, 0}, {110, 0}})
        written[offset] = word;
    EXPECT_EQ(ram(ControlTableNumber), wordImage(ControlTableSize, written));
    Words speeds = customSpeeds();
    for (const auto& [offset, word] : Words{{28, 0}, {60, 0}, {76, 8}, {12, 18}, {44, 18}})
        speeds[offset] = word;
    EXPECT_EQ(ram(SpeedTableNumber), wordImage(SpeedTableSize, speeds));
}

// Words the technician did not change go back as read, whatever the screen shows of them; a
// custom save writes only the bits no box shows as its rule decides them.
TEST_F(ThrottleScreen, AnUnchangedSaveLeavesTheTablesAsReadButTheFixedBits) {
    struct Case {
        Words control;
        Words speeds;
        std::size_t writes;
        Words fixed; // the control words as the save writes them
    };
    const Case cases[] = {
        // Custom: autoset and dropout above max (autoset shown off), option bits no box shows,
        // fractional speeds shown rounded, a state bit alone, PTO bits in the engagement
        // words, Control 2 not assigned.
        {{{14, 0x80B9},
          {30, 0x00F2},
          {46, 0x0041},
          {62, 0x0304},
          {78, 0x0200},
          {94, 0x0008},
          {110, 0x0009},
          {126, 4001},
          {130, 25 * 412},
          {142, 15003},
          {158, 4001},
          {164, 0x0100}},
         {{12, 161}, {28, 400}, {44, 163}, {60, 0}, {76, 200}, {92, 8192}, {108, 16799}},
         17,
         {{14, 0x8051}, {30, 0x0002}, {46, 0x0001}}},
        // Standard: words that are not the standard words, custom fields out of their ranges
        // (corrected on the screen, not written in this mode).
        {{{14, 0x0001},
          {30, 0x1234},
          {46, 0x0F0F},
          {62, 0},
          {78, 0xFFFF},
          {126, 3801},
          {130, 25 * 412},
          {142, 8000},
          {158, 3}},
         {{12, 250}, {28, 1}, {44, 3}, {76, 0}, {92, 1}, {108, 16000}},
         16,
         {}},
    };
    for (const Case& c : cases) {
        setControl(c.control);
        setSpeeds(c.speeds);
        Words written = c.control;
        for (const auto& [offset, word] : c.fixed)
            written[offset] = word;
        const Bytes control = wordImage(ControlTableSize, written);
        const Bytes speeds = ram(SpeedTableNumber);
        qwl3::Throttle* screen = openThrottle();
        ASSERT_NE(screen, nullptr);
        truck().clearReceived();
        save(screen);
        EXPECT_EQ(writes().size(), c.writes);
        EXPECT_EQ(ram(ControlTableNumber), control);
        EXPECT_EQ(eeprom(ControlTableNumber), control);
        EXPECT_EQ(ram(SpeedTableNumber), speeds);
        freshMsgBoxes();
    }
}

// An untouched custom save writes the option word's bits that no box shows and the engagement
// words' PTO bits as the save's rule decides them, on every save; the options and requirements
// the boxes and lists show, the dropout words' PTO bits and every other byte go back as read.
TEST_F(ThrottleScreen, AnUnchangedCustomSaveWritesTheFixedBits) {
    struct Case {
        const char* what;
        int option;
        int written; // the option word the save writes
    };
    const Case cases[] = {
        {"bits 0x0008, 0x0020, 0x0080 set; autoset and dropout above max", 0x80B9, 0x8051},
        {"bits 0x0200 to 0x4000 set, 0x0040 clear; hold minimum off", 0xFE02, 0x8042},
        {"hold minimum on, 0x0040 clear", 0x8000, 0x8040},
        {"hold minimum off stored with jump to minimum and single speed control", 0x8106, 0x8144},
        {"hold minimum off stored with autoset", 0x8052, 0x8050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Words control = customControl();
        control[14] = c.option;
        control[30] = 0x00F2; // PTO bits in the engagement words
        control[46] = 0x00A0;
        control[62] = 0x00FA; // and in the dropout words (kept)
        control[78] = 0x0058;
        control[94] = 0x0030;
        control[110] = 0x0010;
        setControl(control);
        Words written = control;
        written[14] = c.written;
        written[30] = 0x0002;
        written[46] = 0x0000;
        const Bytes speeds = ram(SpeedTableNumber);
        qwl3::Throttle* screen = openThrottle();
        ASSERT_NE(screen, nullptr);
        truck().clearReceived();
        save(screen);
        EXPECT_EQ(writes().size(), 17u);
        EXPECT_EQ(ram(ControlTableNumber), wordImage(ControlTableSize, written));
        EXPECT_EQ(eeprom(ControlTableNumber), wordImage(ControlTableSize, written));
        EXPECT_EQ(ram(SpeedTableNumber), speeds);
        EXPECT_EQ(eeprom(SpeedTableNumber), speeds);
        freshMsgBoxes();
    }
}

// Words outside what the field rules allow go back as read while their fields are untouched:
// holds of 0.5 and 4.5 rpm (the rule zeroes 1 to 4 rpm only) and ramp rates outside 50 to
// 2000 rpm/sec, in both modes (custom mode clears the engagement words' PTO bits).
TEST_F(ThrottleScreen, AnUnchangedSaveKeepsWordsOutsideTheFieldRules) {
    struct Case {
        const char* what;
        int option;
        Words speeds;
    };
    const Case cases[] = {
        {"hold 0.5 rpm", 0x8042, {{12, 80}, {28, 0}, {44, 96}, {60, 0}, {76, 4}}},
        {"hold 4.5 rpm", 0x8042, {{12, 80}, {28, 36}, {44, 96}, {60, 72}, {76, 36}}},
        {"custom ramps 0 and 2187.5", 0x8042, {{12, 0}, {44, 700}, {76, 200}}},
        {"standard ramp 0", 0x0042, {{12, 0}, {44, 0}, {76, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Words control = customControl();
        control[14] = c.option;
        setControl(control);
        Words speeds = c.speeds;
        speeds[92] = 5 * 412;
        speeds[108] = 2100 * 8;
        setSpeeds(speeds);
        const Bytes controlRam = wordImage(
            ControlTableSize, c.option & 0x8000 ? engagementPtoBitsCleared(control) : control);
        const Bytes speedRam = ram(SpeedTableNumber);
        qwl3::Throttle* screen = openThrottle();
        ASSERT_NE(screen, nullptr);
        save(screen);
        EXPECT_EQ(ram(ControlTableNumber), controlRam);
        EXPECT_EQ(ram(SpeedTableNumber), speedRam);
        freshMsgBoxes();
    }
}

// The custom checks stop a save whose dropout lists or options the technician changed; with the
// same words untouched, the save goes on and writes them back as read.
TEST_F(ThrottleScreen, CustomChecksStopTheSave) {
    struct Case {
        const char* what;
        Words dropout; // 62, 78
        int option;
        int byte165;
        std::function<void(qwl3::Throttle*)> edit;
        QString title, text;
    };
    const QString none = "You must select AT LEAST ONE Dropout Requirement for Electronic Hand "
                         "Throttle!";
    const QString autoset = "Either Park Brake, Control 1, or Control 2 must be enabled in "
                            "Autoset Mode. If you wish to use the Park Brake, it must be OFF.";
    const auto clutchIgnored = [](qwl3::Throttle* s) { s->Combo(7)->setCurrentIndex(0); };
    const Case cases[] = {
        {"the last dropout taken off",
         {{62, 0x0008}, {78, 0x0008}},
         0x8042,
         0x01,
         clutchIgnored,
         "No Dropout Requirements",
         none},
        {"an unassigned Control 2's dropout does not count",
         {{62, 0x0208}, {78, 0x0008}},
         0x8042,
         0x01,
         clutchIgnored,
         "No Dropout Requirements",
         none},
        {"autoset ticked with the park brake ON",
         {{62, 0x0004}, {78, 0x0004}},
         0x8042,
         0x11,
         [](qwl3::Throttle* s) { s->Check(2)->click(); },
         "",
         autoset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Words control = customControl();
        control.erase(164);
        control[14] = c.option;
        for (const auto& [offset, word] : c.dropout)
            control[offset] = word;
        setControl(control, {{165, static_cast<std::uint8_t>(c.byte165)}});
        const Bytes before = ram(ControlTableNumber);
        qwl3::Throttle* screen = openThrottle();
        ASSERT_NE(screen, nullptr);
        c.edit(screen);
        truck().clearReceived();
        QTest::keyClick(screen->Combo(12), Qt::Key_F9); // F9 on any list saves
        ASSERT_EQ(msgBoxes->shown().size(), 1u);
        EXPECT_EQ(msgBoxes->shown()[0].text, c.text);
        if (!c.title.isEmpty()) {
            EXPECT_EQ(msgBoxes->shown()[0].title, c.title);
        }
        EXPECT_EQ(screen->state(), State::Editing);
        EXPECT_TRUE(writes().empty());
        if (c.text == none) {
            EXPECT_EQ(screen->focusWidget(), screen->Combo(8));
        }
        cancel(screen);
        EXPECT_EQ(ram(ControlTableNumber), before);
        freshMsgBoxes();

        // Without the edit the words the check would refuse are the truck's own.
        Words asStored = control;
        if (c.text == none) {
            asStored[62] &= ~0x0008; // no dropout stored on an assigned input
            asStored[78] &= ~0x0008;
        } else {
            asStored[14] = 0x8050; // autoset stored
        }
        setControl(asStored, {{165, static_cast<std::uint8_t>(c.byte165)}});
        const Bytes stored = wordImage(ControlTableSize, engagementPtoBitsCleared(asStored),
                                       {{165, static_cast<std::uint8_t>(c.byte165)}});
        screen = openThrottle();
        ASSERT_NE(screen, nullptr);
        save(screen);
        ASSERT_EQ(msgBoxes->shown().size(), 1u);
        EXPECT_EQ(msgBoxes->shown()[0].title, "Confirm Save Settings");
        EXPECT_EQ(ram(ControlTableNumber), stored);
        freshMsgBoxes();
    }
}

TEST_F(ThrottleScreen, NoAtTheConfirmationWritesNothing) {
    Words control = customControl();
    control[14] = 0x8050; // autoset
    control[62] = 0x0004; // park brake OFF for dropout: the autoset check passes
    control[78] = 0;
    setControl(control);
    qwl3::Throttle* screen = openThrottle();
    ASSERT_NE(screen, nullptr);
    const std::size_t savesBefore = side(142)->saves().size();
    truck().clearReceived();
    answer(MsgBoxResult::No);
    screen->cmdSaveExit()->click();
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "Confirm Save Settings");
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(side(142)->saves().size(), savesBefore);
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
    EXPECT_TRUE(session::sessionState().PortOpen);
    cancel(screen);
    EXPECT_EQ(ram(ControlTableNumber), wordImage(ControlTableSize, control));
}

// Conflicting requirements read from the controller go back as read while their lists are
// untouched: no conflict message, no word rewritten; a list the technician changes is encoded
// and the stored requirements of the other lists stay as read.
TEST_F(ThrottleScreen, ConflictsReadGoBackAsReadWhileTheirListsAreUntouched) {
    struct Case {
        const char* what;
        int changedCombo; // 0: none
        int index;
        int dropout; // 62 and 78 as written
    };
    const Case cases[] = {
        {"nothing touched", 0, 0, 0x0006},
        {"dropout clutch Pedal pushed", 7, 1, 0x000E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Words control = customControl();
        control[30] = 0x0006; // engagement park brake and service brake ON
        control[46] = 0x0006;
        control[62] = 0x0006; // dropout the same
        control[78] = 0x0006;
        setControl(control);
        qwl3::Throttle* screen = openThrottle();
        ASSERT_NE(screen, nullptr);
        if (c.changedCombo > 0)
            screen->Combo(c.changedCombo)->setCurrentIndex(c.index);
        EXPECT_TRUE(msgBoxes->shown().empty());
        truck().clearReceived();
        save(screen);
        const std::vector<QString> texts{
            "You are about to save changes made in Electronic Hand Throttle Control.  Are you "
            "sure you wish to continue?"};
        EXPECT_EQ(boxTexts(), texts);
        control[62] = c.dropout;
        control[78] = c.dropout;
        EXPECT_EQ(ram(ControlTableNumber), wordImage(ControlTableSize, control));
        freshMsgBoxes();
    }
}

// A changed list takes its own bits from the screen; the bits of the group's other lists go
// back as read, a state bit without its mask bit included.
TEST_F(ThrottleScreen, AChangedListTakesOnlyItsOwnBits) {
    struct Case {
        const char* what;
        int combo;
        int index;
        Words written; // the words that differ from the read ones
    };
    const Case cases[] = {
        {"dropout Control 1 OFF", 6, 2, {{62, 0x048B | 0x0100}}},
        {"temporary dropout Control 1 ON", 10, 1, {{94, 0x0100}, {110, 0x0104}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Words control = customControl();
        control[78] |= 0x0004; // dropout: park brake's state bit without its mask bit
        control[110] = 0x0004; // temporary dropout: the same
        setControl(control);
        qwl3::Throttle* screen = openThrottle();
        ASSERT_NE(screen, nullptr);
        screen->Combo(c.combo)->setCurrentIndex(c.index);
        EXPECT_TRUE(msgBoxes->shown().empty());
        save(screen);
        Words written = engagementPtoBitsCleared(control);
        for (const auto& [offset, word] : c.written)
            written[offset] = word;
        EXPECT_EQ(ram(ControlTableNumber), wordImage(ControlTableSize, written));
        freshMsgBoxes();
    }
}

TEST_F(ThrottleScreen, PickingAConflictingRequirement) {
    qwl3::Throttle* screen = openThrottle();
    ASSERT_NE(screen, nullptr);
    // Service brake: engagement OFF, dropout ON. A temporary OFF resets the engagement (the
    // same value), then the dropout (both dropouts set).
    screen->Combo(14)->setCurrentIndex(2);
    const std::vector<QString> texts{
        "Temporary Dropout Requirement cannot be the same as Engagement Requirement.  To "
        "correct this problem, the Engagement switch setting will be changed.",
        "Setting both Temporary Dropout and Dropout Requirements is not allowed.  To correct "
        "this problem, the Dropout switch setting will be changed."};
    EXPECT_EQ(boxTexts(), texts);
    EXPECT_EQ(boxTitles(), std::vector<QString>(2, "Switch Settings"));
    EXPECT_EQ(screen->Combo(15)->currentIndex(), 0);
    EXPECT_EQ(screen->Combo(13)->currentIndex(), 0);
    EXPECT_EQ(screen->Combo(14)->currentIndex(), 2);
    // Engagement clutch OFF against dropout clutch ON: allowed; ON: the dropout is reset.
    screen->Combo(2)->setCurrentIndex(2);
    EXPECT_EQ(msgBoxes->shown().size(), 2u);
    screen->Combo(2)->setCurrentIndex(1);
    ASSERT_EQ(msgBoxes->shown().size(), 3u);
    EXPECT_EQ(screen->Combo(7)->currentIndex(), 0);
    screen->Combo(2)->setCurrentIndex(0);
    EXPECT_EQ(msgBoxes->shown().size(), 3u) << "Ignore is silent";
    // Esc on a list only moves the focus to Cancel; Esc there leaves, with the reset sent once.
    truck().clearReceived();
    QPointer<QWidget> watch(screen);
    screen->activateWindow();
    screen->Combo(11)->setFocus();
    QTest::keyClick(screen->Combo(11), Qt::Key_Escape);
    EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
    EXPECT_FALSE(watch.isNull());
    QTest::keyClick(screen->cmdCancel(), Qt::Key_Escape);
    ASSERT_TRUE(waitGone(watch));
    EXPECT_EQ(sessionMessages(), LeavingMessages);
}

TEST_F(ThrottleScreen, FieldRulesOnLeavingAndAtSave) {
    qwl3::Throttle* screen = openThrottle();
    ASSERT_NE(screen, nullptr);
    enter(screen, 4, "3");
    EXPECT_EQ(screen->Text(4)->text(), "0");
    EXPECT_EQ(screen->Text(2)->text(), "0");
    EXPECT_EQ(screen->Text(3)->text(), "0");
    enter(screen, 9, "1800");
    enter(screen, 1, "2050");
    EXPECT_EQ(screen->Text(1)->text(), "2050");
    screen->Check(4)->click(); // single speed control
    enter(screen, 1, "2050");
    EXPECT_EQ(screen->Text(1)->text(), "1800");
    enter(screen, 10, "45");
    EXPECT_EQ(screen->Text(10)->text(), "20");
    enter(screen, 7, "1000");
    // A fifth digit is refused unless it replaces a selection.
    screen->Text(7)->setFocus();
    QApplication::processEvents();
    screen->Text(7)->deselect();
    QTest::keyClick(screen->Text(7), Qt::Key_5);
    EXPECT_EQ(screen->Text(7)->text(), "1000");
    // F9 in an emptied max set speed: its own bounds first, then the min set speed follows.
    typeInto(screen->Text(8), "");
    truck().clearReceived();
    save(screen, screen->Text(8));
    const Bytes control = ram(ControlTableNumber);
    EXPECT_EQ(wordAt(control, 142), 750 * 8);
    EXPECT_EQ(wordAt(control, 126), 750 * 8);
    EXPECT_EQ(wordAt(control, 158), 1800 * 8);
    EXPECT_EQ(wordAt(ram(SpeedTableNumber), 92), 20 * 412);
}

// A field's rule runs on leaving it after typing into it, not on a later focus pass: the
// preset speed typed above the engine speed limit stays while single speed control is off,
// though the control was on while the focus passed through the box.
TEST_F(ThrottleScreen, AFieldRuleRunsOnlyOnATypedLeave) {
    Words speeds = customSpeeds();
    speeds[108] = 1800 * 8; // the engine speed limit
    setSpeeds(speeds);
    qwl3::Throttle* screen = openThrottle();
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->Check(4)->isChecked());
    enter(screen, 1, "2050");
    EXPECT_EQ(screen->Text(1)->text(), "2050");
    screen->Check(4)->click(); // single speed control on
    passFocusThroughControls(screen);
    EXPECT_EQ(screen->Text(1)->text(), "2050");
    screen->Check(4)->click(); // and off again
    truck().clearReceived();
    save(screen);
    EXPECT_EQ(wordAt(ram(ControlTableNumber), 158), 2050 * 8);
    EXPECT_EQ(wordAt(ram(SpeedTableNumber), 108), 1800 * 8) << "untouched: as read";
}

TEST_F(ThrottleScreen, HelpTexts) {
    qwl3::Throttle* screen = openThrottle();
    ASSERT_NE(screen, nullptr);
    const QString range = "The valid range for this parameter is ";
    const std::vector<HelpCase> cases = {
        {screen->Check(1), QEvent::FocusIn,
         "Enable/Disable Custom Electronic Hand Throttle settings.", 1},
        {screen->Check(1), QEvent::Enter,
         "Enable/Disable Custom Electronic Hand Throttle settings.", 220},
        {screen->Check(2), QEvent::FocusIn, "Enable/Disable Autoset.", 66},
        {screen->Check(6), QEvent::Enter, "Enable/Disable Dropout above max speed.", 69},
        {screen->findChild<QLabel*>("Label2"), QEvent::Enter,
         "Electronic hand throttle single speed control RPM.", 63},
        {screen->findChild<QLabel*>("Label48"), QEvent::Enter,
         "Require Ravoror Brake condition for dropout.", 70},
        {screen->findChild<QLabel*>("Label1"), QEvent::Enter, "Programs EHT control options.", 1},
        {screen->findChild<QGroupBox*>("Frame2"), QEvent::Enter, "EHT General Prorammable Options",
         1},
        {screen->Text(1), QEvent::FocusIn, range + "475 to 2100 RPM.", 76},
        {screen->Text(2), QEvent::Enter, range + "25 to 2000 RPM.", 64},
        {screen->Text(7), QEvent::FocusIn, range + "475 to 1800 RPM.", 76},
        {screen->Text(10), QEvent::FocusIn, range + "0 to 20 mph.", 74},
        {screen->Text(11), QEvent::Enter, range + "50 to 2000 RPM/sec.", 77},
        {screen->cmdCancel(), QEvent::Enter, "Return to Customer Data/Vehicle ECU menu", 1},
    };
    expectHelp(screen, cases);
    cancel(screen);
}

TEST_F(ThrottleScreen, AFailedReadOffersOnlyCancel) {
    const Bytes before = ram(ControlTableNumber);
    qwl3::Throttle* screen = openThrottle([this] {
        side(142)->setFault(sim::Request::tableRead,
                            {sim::ReplyFault::Kind::refusal, 1, 0, {}, 10, -1});
    });
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::ReadFailed);
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "Read Error");
    side(142)->clearFaults();
    truck().clearReceived();
    cancel(screen);
    EXPECT_EQ(sessionMessages(), LeavingMessages);
    EXPECT_EQ(ram(ControlTableNumber), before);
    EXPECT_TRUE(side(142)->saves().empty());
}

TEST_F(ThrottleScreen, ARefusedWriteStopsWithoutHistory) {
    qwl3::Throttle* screen = openThrottle();
    ASSERT_NE(screen, nullptr);
    enter(screen, 7, "800");
    enter(screen, 8, "1900");
    enter(screen, 9, "2000");
    const std::size_t savesBefore = side(142)->saves().size();
    side(142)->setFault(sim::Request::tableWrite,
                        {sim::ReplyFault::Kind::refusal, 1, 0, {}, 2, -1});
    truck().clearReceived();
    save(screen);
    ASSERT_EQ(msgBoxes->shown().size(), 2u);
    EXPECT_EQ(msgBoxes->shown()[1].title, "Programming Error");
    std::vector<std::pair<int, int>> tried = writes();
    tried.erase(std::unique(tried.begin(), tried.end()), tried.end());
    const std::vector<std::pair<int, int>> order{{13, 126}, {13, 142}, {16, 108}};
    EXPECT_EQ(tried, order) << "stops at the refused third write";
    EXPECT_EQ(wordAt(ram(ControlTableNumber), 142), 1900 * 8);
    EXPECT_EQ(wordAt(ram(SpeedTableNumber), 108), 2100 * 8) << "refused";
    EXPECT_EQ(side(142)->saves().size() - savesBefore, 2u) << "no history commit";
    EXPECT_TRUE(waitForSessionMessages(LeavingMessages.size()));
    EXPECT_EQ(sessionMessages(), LeavingMessages);
}

TEST_F(ThrottleScreen, TheProgramsMainMenuOpensIt) {
    auto* screen = openFromProgram<qwl3::Throttle>("cmdThrottleSet");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_EQ(screen->windowTitle(), "Program Electronic Hand Throttle Control");
    EXPECT_FALSE(programVehicleMenu()->isVisible());
    cancel(screen);
    EXPECT_TRUE(programVehicleMenu()->isVisible());
}

} // namespace

// The PTO speed control screen against the simulated truck: opened from the vehicle
// controller menu at software steps 22 and 28 with each input assignment, the reads it makes,
// what it shows, and Save/Exit writing exactly the expected words in the expected order, with
// an unassigned PTO's words, a custom-mode PTO's ramps and non-standard rows kept as read.
#include "screen_fixture.h"

#include "ptostd/ptostd.h"

#include "forms/help.h"
#include "registry/registry.h"

#include "profile.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using namespace screentest;
using State = qwl3::ParameterScreenFrame::State;
using ptostd::Box;

constexpr std::uint8_t ControlTableNumber = 13; // directory entry 240
constexpr std::uint8_t SpeedTableNumber = 16;   // directory entry 242
constexpr std::size_t ControlTableSize = 192;
constexpr std::size_t SpeedTableSize = 128;
const char* const Step22 = "7QZ322A01";
const char* const Step28 = "7QZ328A01";

// Bytes no slot owns carry a pattern, so that a write over them stays visible.
Bytes image(std::size_t size, const Words& words) {
    std::map<int, std::uint8_t> background;
    for (std::size_t i = 0; i < size; ++i)
        background[static_cast<int>(i)] = static_cast<std::uint8_t>(0xA0 + i % 16);
    return wordImage(size, words, background);
}

// Four PTOs: 1 checked pattern, single speed; 2 unchecked pattern, custom mode; 3 a
// non-standard pattern, option 0x46; 4 checked pattern.
Words control(int assignment) {
    Words w{{4, 0x0044},     {6, 0x8042},      {8, 0x0046},  {10, 0x0042}, {20, 0x1206},
            {22, 0x0002},    {24, 0x0007},     {26, 0x0006}, {36, 0x0004}, {38, 0x0000},
            {40, 0x0004},    {42, 0x0004},     {52, 0x0406}, {54, 0x0002}, {56, 0x0006},
            {58, 0x0006},    {68, 0x0002},     {70, 0x0002}, {72, 0x0002}, {74, 0x000A},
            {130, 25 * 412}, {164, assignment}};
    for (int k = 0; k < 4; ++k) {
        w[116 + 2 * k] = 9601 + k;     // min set speed
        w[132 + 2 * k] = 1500 * 8 + k; // max set speed
        w[148 + 2 * k] = 1000 * 8;     // preset
    }
    return w;
}

Words speeds() {
    Words w;
    for (int k = 0; k < 4; ++k) {
        w[2 + 2 * k] = 32 + k;     // accel ramp, 100 rpm/sec and up
        w[34 + 2 * k] = 40;        // decel ramp, unlike the accel ramp
        w[82 + 2 * k] = 8240;      // dropout road speed 20 mph
        w[98 + 2 * k] = 2000 * 8;  // engine speed limit
        w[114 + 2 * k] = 50 * 412; // road speed limit
    }
    return w;
}

class PtoStdScreen : public ScreenTruck {
protected:
    void setTables(int assignment) {
        side(142)->addTable(ControlTableNumber, image(ControlTableSize, control(assignment)), 240);
        side(142)->addTable(SpeedTableNumber, image(SpeedTableSize, speeds()), 242);
    }

    qwl3::PTOStd* open(const char* softwareId, int assignment,
                       const std::function<void()>& beforeLoading = {}) {
        setVecuId(softwareId);
        setTables(assignment);
        truck().clearReceived();
        return openScreen<qwl3::PTOStd>("cmdPTOSet2", beforeLoading);
    }

    void cancel(qwl3::PTOStd* screen) {
        QPointer<QWidget> watch(screen);
        screen->cmdCancel()->click();
        ASSERT_TRUE(waitGone(watch));
    }

    void save(qwl3::PTOStd* screen) {
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(screen);
        QTest::keyClick(screen->cmdSaveExit(), Qt::Key_F9);
        ASSERT_TRUE(waitGone(watch));
    }

    std::vector<std::pair<int, int>> accesses(std::uint8_t kind) {
        std::vector<std::pair<int, int>> out;
        for (const Bytes& m : sent(142, 95)) {
            if (m.size() >= 9 && m[5] == kind && m[6] != 255 &&
                (m[6] == 7 || m[6] == 12 || m[6] == 13 || m[6] == 16))
                out.push_back({m[6], m[7] | m[8] << 8});
        }
        return out;
    }
    std::vector<std::pair<int, int>> writes() {
        std::vector<std::pair<int, int>> w = accesses('w');
        w.erase(std::unique(w.begin(), w.end()), w.end());
        return w;
    }

    static void enter(qwl3::PTOStd* s, int pto, Box box, const QString& text) {
        typeInto(s->valueBox(pto, box), text);
        s->cmdSaveExit()->setFocus();
    }
};

// The expected writes of one PTO (table, offset).
std::vector<std::pair<int, int>> ptoWrites(int k, bool ramps, bool roadLimit) {
    std::vector<std::pair<int, int>> w{{13, 116 + 2 * k},
                                       {13, 132 + 2 * k},
                                       {16, 82 + 2 * k},
                                       {16, 98 + 2 * k},
                                       {13, 148 + 2 * k}};
    if (ramps)
        w.push_back({16, 2 + 2 * k});
    if (roadLimit)
        w.push_back({16, 114 + 2 * k});
    return w;
}

// Per step and input assignment: reads, shown PTOs, and an unchanged save that leaves both
// tables byte-identical with no write to an unassigned PTO.
TEST_F(PtoStdScreen, ReadsAndWritesBackPerStepAndAssignment) {
    struct Case {
        const char* id;
        int assignment;
        std::size_t reads;
        bool pto3, pto4;
    };
    const Case cases[] = {
        {Step28, 0x11, 37, true, true},  {Step28, 0x00, 23, false, false},
        {Step28, 0x01, 30, true, false}, {Step28, 0x10, 30, false, true},
        {Step22, 0x11, 33, true, true},  {Step22, 0x00, 21, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.assignment));
        qwl3::PTOStd* screen = open(c.id, c.assignment);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        EXPECT_EQ(accesses('R').size(), c.reads);
        EXPECT_EQ(screen->ptoShown(3), c.pto3);
        EXPECT_EQ(screen->ptoShown(4), c.pto4);
        EXPECT_EQ(screen->valueBox(1, Box::MinSet)->text(), "1200.125");
        EXPECT_EQ(screen->valueBox(1, Box::Ramp)->text(), "100");
        EXPECT_EQ(screen->valueBox(2, Box::Ramp)->text(), "103.125");
        EXPECT_EQ(screen->valueBox(1, Box::Dropout)->text(), "20");
        EXPECT_TRUE(screen->singleSpeedBox(1)->isChecked());
        EXPECT_TRUE(screen->parkBrakeBox(1)->isChecked());
        EXPECT_TRUE(screen->parkBrakeBox(1)->isEnabled());
        EXPECT_FALSE(screen->parkBrakeBox(2)->isChecked());
        EXPECT_TRUE(screen->modeNotice(2)->isVisibleTo(screen));
        EXPECT_FALSE(screen->valueBox(2, Box::Ramp)->isEnabled());
        EXPECT_EQ(screen->valueBox(1, Box::RoadLimit)->isEnabled(), c.id == Step28);
        if (c.pto3) {
            EXPECT_TRUE(screen->singleSpeedBox(3)->isChecked()) << "0x46";
            EXPECT_FALSE(screen->parkBrakeBox(3)->isEnabled());
            EXPECT_TRUE(screen->customLabel(3)->isVisibleTo(screen));
        }
        const Bytes controlBefore = ram(ControlTableNumber);
        const Bytes speedBefore = ram(SpeedTableNumber);
        truck().clearReceived();
        save(screen);
        std::vector<std::pair<int, int>> expected;
        const bool step28 = c.id == Step28;
        for (int k = 0; k < 4; ++k) {
            if ((k == 2 && !c.pto3) || (k == 3 && !c.pto4))
                continue;
            const auto w = ptoWrites(k, k != 1, step28);
            expected.insert(expected.end(), w.begin(), w.end());
        }
        for (const int row : {4, 20, 36, 52, 68})
            expected.push_back({13, row});
        EXPECT_EQ(writes(), expected);
        EXPECT_EQ(ram(ControlTableNumber), controlBefore);
        EXPECT_EQ(ram(SpeedTableNumber), speedBefore);
    }
}

// Edits write their words; the single speed and park brake boxes change only their bits; an
// unassigned PTO keeps every byte.
TEST_F(PtoStdScreen, SavesTheEditedWords) {
    qwl3::PTOStd* screen = open(Step28, 0x01);
    ASSERT_NE(screen, nullptr);
    enter(screen, 1, Box::RoadLimit, "55");
    enter(screen, 1, Box::MinSet, "475");
    enter(screen, 1, Box::Ramp, "50");
    enter(screen, 2, Box::Ramp, "55"); // disabled in custom mode: not written
    screen->singleSpeedBox(1)->setChecked(false);
    screen->parkBrakeBox(1)->setChecked(false);
    screen->singleSpeedBox(2)->setChecked(true);
    screen->singleSpeedBox(3)->setChecked(false);
    const Bytes speedBefore = ram(SpeedTableNumber);
    save(screen);
    const Bytes c = ram(ControlTableNumber);
    const Bytes s = ram(SpeedTableNumber);
    EXPECT_EQ(wordAt(s, 114), 22660);
    EXPECT_EQ(wordAt(c, 116), 3800);
    EXPECT_EQ(wordAt(s, 2), 16);
    EXPECT_EQ(wordAt(s, 34), 16);
    EXPECT_EQ(wordAt(s, 4), 33) << "custom mode";
    EXPECT_EQ(wordAt(s, 36), 40);
    EXPECT_EQ(wordAt(c, 4), 0x0040);
    EXPECT_EQ(wordAt(c, 6), 0x8044) << "custom mode kept";
    EXPECT_EQ(wordAt(c, 8), 0x0042);
    EXPECT_EQ(wordAt(c, 10), 0x0042) << "PTO 4 unassigned";
    EXPECT_EQ(wordAt(c, 20), 0x1202);
    EXPECT_EQ(wordAt(c, 36), 0x0000);
    EXPECT_EQ(wordAt(c, 52), 0x0402);
    EXPECT_EQ(wordAt(c, 68), 0x0002);
    EXPECT_EQ(wordAt(c, 24), 0x0007) << "non-standard rows as read";
    for (int offset : {10, 26, 42, 58, 74, 122, 138, 154})
        EXPECT_EQ(wordAt(c, offset), control(0x01).at(offset)) << offset;
    for (int offset : {8, 40, 88, 104, 120})
        EXPECT_EQ(wordAt(s, offset), wordAt(speedBefore, offset)) << offset;
}

TEST_F(PtoStdScreen, NoAtTheConfirmationWritesNothing) {
    qwl3::PTOStd* screen = open(Step28, 0x11);
    ASSERT_NE(screen, nullptr);
    enter(screen, 1, Box::MaxSet, "3000");
    answer(MsgBoxResult::No);
    truck().clearReceived();
    QTest::keyClick(screen->cmdSaveExit(), Qt::Key_Return);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_EQ(screen->valueBox(1, Box::MaxSet)->text(), "2100");
    EXPECT_TRUE(screen->cmdCancel()->hasFocus());
    cancel(screen);
}

// Rule 8 warns once per leave, from either box, and changes only the min set speed.
TEST_F(PtoStdScreen, SetSpeedGapWarnsOnce) {
    qwl3::PTOStd* screen = open(Step28, 0x00);
    ASSERT_NE(screen, nullptr);
    enter(screen, 1, Box::MinSet, "1490");
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "Warning");
    EXPECT_EQ(screen->valueBox(1, Box::MinSet)->text(), "1475");
    EXPECT_TRUE(screen->valueBox(1, Box::MinSet)->hasFocus());
    enter(screen, 2, Box::MaxSet, "1000");
    EXPECT_EQ(msgBoxes->shown().size(), 2u);
    EXPECT_EQ(screen->valueBox(2, Box::MinSet)->text(), "975");
    EXPECT_EQ(screen->valueBox(2, Box::MaxSet)->text(), "1000");
    cancel(screen);
}

TEST_F(PtoStdScreen, AFailedReadOffersOnlyCancel) {
    qwl3::PTOStd* screen = open(Step28, 0x11, [this] {
        side(142)->setFault(sim::Request::tableRead,
                            {sim::ReplyFault::Kind::refusal, 1, 0, {}, 12, -1});
    });
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::ReadFailed);
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    side(142)->clearFaults();
    truck().clearReceived();
    cancel(screen);
    EXPECT_TRUE(writes().empty());
}

TEST_F(PtoStdScreen, ARefusedWriteStopsWithoutHistory) {
    qwl3::PTOStd* screen = open(Step28, 0x00);
    ASSERT_NE(screen, nullptr);
    enter(screen, 1, Box::MinSet, "500");
    enter(screen, 1, Box::MaxSet, "1600");
    enter(screen, 1, Box::Dropout, "10");
    const std::size_t savesBefore = side(142)->saves().size();
    side(142)->setFault(sim::Request::tableWrite,
                        {sim::ReplyFault::Kind::refusal, 1, 0, {}, 2, -1});
    truck().clearReceived();
    save(screen);
    const std::vector<std::pair<int, int>> order{{13, 116}, {13, 132}, {16, 82}};
    EXPECT_EQ(writes(), order);
    EXPECT_EQ(wordAt(ram(ControlTableNumber), 132), 1600 * 8);
    EXPECT_EQ(wordAt(ram(SpeedTableNumber), 82), 8240) << "refused";
    EXPECT_EQ(side(142)->saves().size() - savesBefore, 2u) << "no history commit";
}

// F9 in a value box only moves the focus to Save/Exit; on an option box it saves.
TEST_F(PtoStdScreen, F9InABoxMovesToSaveExit) {
    qwl3::PTOStd* screen = open(Step28, 0x00);
    ASSERT_NE(screen, nullptr);
    QLineEdit* preset = screen->valueBox(1, Box::Preset);
    typeInto(preset, "3000");
    QTest::keyClick(preset, Qt::Key_F9);
    EXPECT_TRUE(screen->cmdSaveExit()->hasFocus());
    EXPECT_EQ(preset->text(), "2000") << "single speed: up to the engine speed limit";
    EXPECT_TRUE(msgBoxes->shown().empty());
    EXPECT_EQ(screen->state(), State::Editing);

    answer(MsgBoxResult::No);
    QTest::keyClick(screen->singleSpeedBox(1), Qt::Key_F9);
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "Confirm Save Settings");
    EXPECT_TRUE(screen->cmdCancel()->hasFocus());
    cancel(screen);
}

// A deactivated window or a second focus change does not raise the set speed warning again.
TEST_F(PtoStdScreen, SetSpeedWarningOncePerLeave) {
    qwl3::PTOStd* screen = open(Step28, 0x00);
    ASSERT_NE(screen, nullptr);
    QLineEdit* min = screen->valueBox(1, Box::MinSet);
    typeInto(min, "1490");
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(min, &deactivated);
    EXPECT_TRUE(msgBoxes->shown().empty());
    screen->cmdSaveExit()->setFocus();
    EXPECT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(min->text(), "1475");
    screen->cmdSaveExit()->setFocus();
    EXPECT_EQ(msgBoxes->shown().size(), 1u);
    cancel(screen);
}

// Metric units: road speeds in kph, the driveshaft option's three-digit dropout bound, the
// road speed limit up to 161 kph.
TEST_F(PtoStdScreen, MetricBounds) {
    platform::Registry store;
    store.setString(kerneltest::CommonStoreKey, "Units", "Metric");
    setCustomerData({{2, 0x04}});
    qwl3::PTOStd* screen = open(Step28, 0x00);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->valueBox(1, Box::Dropout)->text(), "32");
    EXPECT_EQ(screen->valueBox(1, Box::RoadLimit)->text(), "80");
    const std::vector<HelpCase> hints{
        {screen->valueBox(1, Box::Dropout), QEvent::FocusIn,
         "The valid range for this field is 0 to 145 kph.", 123},
        {screen->valueBox(2, Box::Dropout), QEvent::FocusIn,
         "The valid range for this field is 0 to 145 kph.", 117},
        {screen->valueBox(1, Box::RoadLimit), QEvent::FocusIn,
         "The valid range for this field is 0 to 161 kph.", 216},
    };
    expectHelp(screen, hints);
    EXPECT_EQ(platform::helpContextId(screen->valueBox(1, Box::RoadLimit)), 223);
    EXPECT_EQ(platform::helpContextId(screen->valueBox(1, Box::Dropout)), 0);
    QLineEdit* dropout = screen->valueBox(1, Box::Dropout);
    dropout->setFocus();
    dropout->setText("");
    QTest::keyClicks(dropout, "1409");
    EXPECT_EQ(dropout->text(), "140") << "three digits";
    enter(screen, 1, Box::RoadLimit, "170");
    EXPECT_EQ(screen->valueBox(1, Box::RoadLimit)->text(), "161");
    enter(screen, 2, Box::RoadLimit, "100");
    save(screen);
    const Bytes s = ram(SpeedTableNumber);
    EXPECT_EQ(wordAt(s, 116), 25601);
    EXPECT_EQ(wordAt(s, 114), 41217); // 161 x 412 / 1.60934
}

// A row that came back shorter than its eight bytes is a failed read.
TEST_F(PtoStdScreen, AShortRowReadOffersOnlyCancel) {
    qwl3::PTOStd* screen = open(Step28, 0x11, [this] {
        side(142)->setFault(sim::Request::tableRead,
                            {sim::ReplyFault::Kind::partial, 1, 5, {}, 3, -1});
    });
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::ReadFailed);
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    side(142)->clearFaults();
    truck().clearReceived();
    cancel(screen);
    EXPECT_TRUE(writes().empty());
}

} // namespace

// The default truck, worked as a technician does before Save/Exit: the focus passed through
// every control by Tab and a click into each box, nothing typed, then a click on Save/Exit.
// No box's rule runs, so both tables stay as read (PTO 1's dropout speed of 24 mph, 9888,
// included), in either unit system.
TEST_F(PtoStdScreen, AFocusPassOnTheDefaultTruckChangesNothing) {
    for (const char* units : {"English", "Metric"}) {
        SCOPED_TRACE(units);
        sim::loadProfile(truck(), sim::defaultProfile());
        controller(142)->setFaults({}); // no fault table before the screen
        platform::Registry store;
        store.setString(kerneltest::CommonStoreKey, "Units", units);
        const Bytes control = eeprom(ControlTableNumber);
        const Bytes speeds = eeprom(SpeedTableNumber);
        ASSERT_EQ(wordAt(speeds, 82), 9888);
        qwl3::PTOStd* screen = openScreen<qwl3::PTOStd>("cmdPTOSet2");
        ASSERT_NE(screen, nullptr);
        QPointer<QWidget> watch(screen);
        ASSERT_EQ(screen->state(), State::Editing);
        passFocusThroughControls(screen);
        answer(MsgBoxResult::Yes);
        clickSaveExit(screen);
        ASSERT_TRUE(waitGone(watch));
        EXPECT_EQ(wordAt(eeprom(SpeedTableNumber), 82), 9888);
        EXPECT_EQ(eeprom(SpeedTableNumber), speeds);
        EXPECT_EQ(eeprom(ControlTableNumber), control);
        menu = nullptr;
        window = std::make_unique<QWidget>();
    }
}

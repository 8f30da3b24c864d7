// The theft deterrence screen against the simulated truck, opened as the fleet menu opens it:
// an unchanged save byte-identical (flags with both mode bits, odd attempt counts, an
// unrounded time), edits written as their exact words in both unit systems, the mode boxes
// excluding each other, the speed floor from the hand throttle and its conflict, the step
// gate of the mechanic road speed, and nothing written after a failed read.
#include "screen_fixture.h"

#include "fleetid/fltheft.h"

#include "session/passwordaccess.h"
#include "session/proghistory.h"
#include "session/sessionstate.h"

#include "registry/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <string>

namespace {

using namespace screentest;
using qwl3::fleetid::FltTheft;
using State = qwl3::ParameterScreenFrame::State;

constexpr std::uint8_t FleetTable = 14; // directory entry 244
// The screen takes its lowest road speed from this second table, at offset 92, so both tables must
// exist before it opens.
constexpr std::uint8_t SpeedTable = 16; // directory entry 242
constexpr std::size_t FleetSize = 264;

// The theft fields as a controller may hold them.
struct Theft {
    // Bit 1 is the first mode box and bit 0 the second. The default 0x02 therefore opens with
    // check(1) ticked and check(2) clear.
    std::uint8_t flags = 0x02;
    // Tenths of a mile: 500 reads as 50 miles. The lamp distance uses the same scale, so its 20 is
    // 2 miles.
    int distance = 500; // 8
    // 600 units make a minute, so 3000 shows as 5 in box 3.
    int time = 3000;    // 10
    // The English scale is 412 units to the mph, and 40 * 412 = 16480. The metric scale is 256
    // units to the kph.
    int speed = 16480;  // 12, 40 mph
    int lamp = 20;      // 14
    int noId = 25;      // 16
    int mechanic = 100; // 18
    std::uint8_t attempts = 3;
    int preShutdown = 40; // 22
};

// Builds the image from the words and single bytes at the offsets noted in Theft. Tests change one
// field and leave the rest at values the screen shows without correcting them.
Bytes fleetImage(const Theft& t) {
    Bytes b = wordImage(FleetSize,
                        {{8, t.distance},
                         {10, t.time},
                         {12, t.speed},
                         {14, t.lamp},
                         {16, t.noId},
                         {18, t.mechanic},
                         {22, t.preShutdown}},
                        {{4, t.flags}, {20, t.attempts}, {62, 2}});
    b[5] = 0x5A; // bytes between the fields, which nothing writes
    b[21] = 0xA5;
    return b;
}

class FltTheftScreen : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        side(142)->setPassword(3, "SIMFLEET");
        // The floor is loaded before the theft fields and equals 5 * 412. Tests that need another
        // floor call setFloor again before open.
        setFloor(2060); // 5 mph
        setTheft({});
    }

    // The step sits in the middle of the id text, so step 16 gives 7QZ316A01. Call it before open.
    void atStep(int step) { setVecuId("7QZ3" + std::to_string(step) + "A01"); }
    void setTheft(const Theft& t) {
        // Keeps a copy of what went into the table, which the tests later use as the expected
        // image or as the base for it.
        fleet = fleetImage(t);
        side(142)->addTable(FleetTable, fleet, 244);
    }
    void setFloor(int raw) { side(142)->addTable(SpeedTable, wordImage(128, {{92, raw}}), 242); }
    // The unit choice is kept in the registry store and not in the screen, so it has to be set
    // before open, and tests that switch to metric set English again at the end.
    static void metric(bool on) {
        platform::Registry store;
        store.setString(kerneltest::CommonStoreKey, "Units", on ? "Metric" : "English");
    }

    // The hook runs before the screen reads the controller, which is the moment to plant a read
    // fault. The looping tests delete hub before they open the next screen.
    FltTheft* open(const std::function<void()>& beforeLoading = {}) {
        return openAsTheFleetMenuDoes<FltTheft>(hub, beforeLoading);
    }

    // The Yes is set up before the click that asks for it. The result tells whether the screen
    // closed, so false means the save left it open.
    bool save(FltTheft* screen) {
        answer(MsgBoxResult::Yes);
        QPointer<QWidget> watch(screen);
        screen->cmdSaveExit_Click();
        return waitGone(watch);
    }

    // The fleet table offsets written, in order (first pieces only).
    std::vector<int> writtenOffsets() {
        std::vector<int> out;
        for (const Bytes& m : sent(142, 95)) {
            // The length is tested first, so that the later indexes up to 8 exist. Other message
            // kinds and other tables are passed over.
            if (m.size() < 11 || m[5] != 'w' || m[6] != FleetTable)
                continue;
            // The offset comes low byte first, so bytes 12 and 0 give 12.
            const int offset = m[7] | m[8] << 8;
            // Repeats are dropped only when they follow each other, so an offset written again
            // after a different one would still appear twice in the list.
            if (out.empty() || out.back() != offset)
                out.push_back(offset);
        }
        return out;
    }

    // setText() doesn't send Qt's textEdited signal, so this isn't the same as a technician's
    // typing. Tests that depend on real typing call the screentest function of the same name
    // instead.
    static void typeInto(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->setText(text);
    }

    Bytes fleet;
    QWidget* hub = nullptr;
};

TEST_F(FltTheftScreen, UnchangedSaveIsByteIdentical) {
    // The cases pick stored values that are awkward to show, such as both mode bits set or 25
    // attempts. Each has to appear as listed and still go back unchanged.
    const struct {
        const char* name;
        int step;
        bool metricUnits;
        Theft theft;
        bool operate;
        bool run;
        QString attempts;
        QString time;
    } cases[] = {
        {"flags 00", 16, false, {.flags = 0x00}, false, false, "3", "5"},
        {"flags 01, bits 2-7 set", 16, false, {.flags = 0xFD}, false, true, "3", "5"},
        {"flags 10", 16, false, {.flags = 0x02}, true, false, "3", "5"},
        {"flags 11 shows only the second, kept", 16, false, {.flags = 0x03}, false, true, "3", "5"},
        {"attempts 0 and an unrounded time",
         16,
         false,
         {.time = 100, .attempts = 0},
         true,
         false,
         "0",
         "0.1666667"},
        {"attempts above 20, metric",
         16,
         true,
         {.distance = 333, .speed = 16000, .attempts = 25},
         true,
         false,
         "25",
         "5"},
        {"below step 16", 12, false, {.flags = 0x83}, false, true, "3", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        metric(c.metricUnits);
        atStep(c.step);
        setTheft(c.theft);
        FltTheft* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        EXPECT_EQ(screen->check(1)->isChecked(), c.operate);
        // Flags 0x03 tick only the second box, yet the save must write 0x03 again. The boxes alone
        // can't give that byte, so the value read has to play a part.
        EXPECT_EQ(screen->check(2)->isChecked(), c.run);
        EXPECT_EQ(screen->attempts()->currentText(), c.attempts);
        // 100 / 600 shows as 0.1666667. Going back, 0.1666667 * 600 is slightly over 100, and the
        // stored word must still be 100.
        EXPECT_EQ(screen->box(3)->text(), c.time);
        EXPECT_EQ(screen->box(5)->isEnabled(), c.step >= 16);
        ASSERT_TRUE(save(screen));
        // Conversion must not wear the data down: in metric, speed 16000 is 62.5 kph and distance
        // 333 is about 53.6 km, and both words have to come back exact.
        EXPECT_EQ(side(142)->ramImage(FleetTable), fleet);
        EXPECT_EQ(side(142)->eepromImage(FleetTable), fleet);
        // Flags and attempts go first, then the words in the order of boxes 1 to 7, which isn't
        // the order of their offsets. Below step 16 box 5 is disabled and its word at 12 is left
        // out.
        const std::vector<int> order = c.step >= 16
                                           ? std::vector<int>{4, 20, 8, 14, 10, 18, 12, 22, 16}
                                           : std::vector<int>{4, 20, 8, 14, 10, 18, 22, 16};
        EXPECT_EQ(writtenOffsets(), order);
        delete hub;
        freshMsgBoxes();
    }
    metric(false);
}

TEST_F(FltTheftScreen, EditsWriteTheirWords) {
    const struct {
        const char* name;
        bool metricUnits;
        std::vector<std::pair<int, QString>> typed; // box, text
        bool clickRun;
        // A plain function pointer is enough, since the lambdas capture nothing. Each gets its own
        // copy of the image and returns it with the expected changes.
        Bytes (*expected)(Bytes);
    } cases[] = {
        {"English values",
         false,
         {{1, "12.3"}, {2, "4.5"}, {3, "99.9"}, {4, "55"}, {5, "45"}, {6, "33"}, {7, "12"}},
         false,
         [](Bytes b) {
             // Worked from the typed texts: 12.3 miles is 123 tenths, 99.9 * 600 = 59940, which
             // still fits an unsigned 16-bit word, and 45 * 412 = 18540. The percentages are
             // stored as typed.
             const std::pair<int, int> words[] = {{8, 123},    {14, 45}, {10, 59940}, {18, 55},
                                                  {12, 18540}, {22, 33}, {16, 12}};
             for (const auto& [o, v] : words) {
                 b[std::size_t(o)] = std::uint8_t(v & 0xFF);
                 b[std::size_t(o) + 1] = std::uint8_t(v >> 8);
             }
             return b;
         }},
        {"metric distance and speed; the run mode keeps bits 2-7",
         true,
         {{1, "40.2"}, {5, "65"}},
         true,
         [](Bytes b) {
             // 40.2 km is about 24.98 miles, which rounds to 250 tenths.
             b[8] = 250 & 0xFF;
             b[9] = 250 >> 8;
             // 65 * 256 = 16640: a metric speed goes straight to the stored unit, without a detour
             // through mph.
             b[12] = 16640 & 0xFF;
             b[13] = 16640 >> 8;
             // The default 0x02 becomes 0x01 as the two mode bits change places.
             b[4] = 0x01;
             return b;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        metric(c.metricUnits);
        atStep(16);
        setTheft({});
        FltTheft* screen = open();
        ASSERT_NE(screen, nullptr);
        for (const auto& [n, text] : c.typed)
            typeInto(screen->box(n), text);
        if (c.clickRun) {
            screen->check(2)->click();
            EXPECT_FALSE(screen->check(1)->isChecked()) << "the modes exclude each other";
            // The chosen mode also decides which box can be edited: the second mode opens box 6
            // and closes box 7.
            EXPECT_TRUE(screen->box(6)->isEnabled());
            EXPECT_FALSE(screen->box(7)->isEnabled());
        }
        ASSERT_TRUE(save(screen));
        EXPECT_EQ(side(142)->ramImage(FleetTable), c.expected(fleet));
        delete hub;
        freshMsgBoxes();
    }
    metric(false);
}

TEST_F(FltTheftScreen, CorrectionsOnLeavingABox) {
    atStep(16);
    FltTheft* screen = open();
    ASSERT_NE(screen, nullptr);
    // The rows run in order on one open screen and build on each other. The lamp distance 9
    // becomes 0 because the row before set the shutdown distance to 0, and 30 becomes 20 after
    // that distance was set to 20. Moving a row changes its result.
    const struct {
        int box;
        QString typed;
        QString after;
    } cases[] = {
        {1, "77", "50"}, {1, "", "0"},      {2, "9", "0"}, {1, "20", "20"},    {2, "30", "20"},
        {1, "10", "10"}, {3, "", "0"},      {3, ".", "0"}, {3, "100", "99.9"}, {4, "", "10"},
        {4, "5", "10"},  {4, "150", "100"}, {5, "3", "5"}, {5, "60", "50"},    {6, "", "10"},
        {6, "60", "50"}, {7, "9", "10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        typeInto(screen->box(c.box), c.typed);
        // Runs the correction directly, so each row tests one box's rule. Empty text counts as 0
        // and is then raised to the box's minimum, which gives 0 in boxes 1 and 3 but 10 in boxes
        // 4 and 6.
        screen->correct(screen->box(c.box));
        EXPECT_EQ(screen->box(c.box)->text(), c.after);
    }
    // Lowering the shutdown distance below the lamp distance lowers the lamp distance.
    typeInto(screen->box(2), "8");
    // The lamp distance of 8 is now above the new limit. It takes over the text 6.25 before box 1
    // is rounded to 6.3, so the two boxes differ until box 2 has its own correction.
    typeInto(screen->box(1), "6.25");
    screen->correct(screen->box(1));
    EXPECT_EQ(screen->box(1)->text(), "6.3");
    EXPECT_EQ(screen->box(2)->text(), "6.25");
    screen->correct(screen->box(2));
    EXPECT_EQ(screen->box(2)->text(), "6.3");
    // Hints with their bounds.
    expectHelp(screen,
               {{screen->box(1), QEvent::FocusIn,
                 "This parameter has a valid range of 0 to 50 miles", 143},
                {screen->box(2), QEvent::FocusIn,
                 "The valid range for this parameter is 0 to 6.3 miles", 144},
                {screen->box(5), QEvent::FocusIn,
                 "The valid range for this parameter is 5 to 50 mph.", 141},
                {screen->check(1), QEvent::FocusIn,
                 "If checked, the engine is power limited to the Power Limit if NO ID entered "
                 "value until a valid ID is entered.",
                 29},
                {screen->check(2), QEvent::Enter,
                 "If checked, the engine will shutdown in 30 seconds unless a valid ID is "
                 "entered.",
                 28},
                {screen->findChild<QLabel*>("Label4"), QEvent::Enter,
                 "Number of attempts the Theft Deterence algorithm will make to receive a valid "
                 "Driver ID.",
                 105},
                {screen->box(3), QEvent::FocusIn,
                 "This valid range for this parameter is 0 to 99.9 minutes.", 145},
                {screen->box(7), QEvent::FocusIn,
                 "The valid range for this parameter is 10 to 50 %.", 256}});
    QPointer<QWidget> watch(screen);
    screen->cmdCancel()->click();
    ASSERT_TRUE(waitGone(watch));
    // Corrections change the boxes alone; leaving with Cancel sends nothing to the fleet table.
    EXPECT_TRUE(writtenOffsets().empty());
}

// A box's rule follows the technician's typing, whether or not the text typed differs from
// the one read: a lamp distance read above the shutdown distance stays through a focus pass,
// and comes down to it once the technician types the shutdown distance as it stands.
TEST_F(FltTheftScreen, ARuleRunsOnTypingTheTextRead) {
    atStep(16);
    Theft t;
    t.distance = 100; // 10 miles
    t.lamp = 200;     // 20 miles
    setTheft(t);
    FltTheft* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->box(1)->text(), "10");
    ASSERT_EQ(screen->box(2)->text(), "20");
    // Moving the focus through the controls without typing must not start the rules, or merely
    // looking at the screen would alter stored data.
    passFocusThroughControls(screen);
    EXPECT_EQ(screen->box(2)->text(), "20");
    // The qualified name is needed, because the fixture's own typeInto hides this one and only
    // sets the text. The text equals what is already shown, so comparing texts couldn't detect the
    // entry.
    screentest::typeInto(screen->box(1), "10");
    // The rule runs when box 1 loses the focus, and processEvents lets anything queued by that
    // finish before the check.
    screen->box(3)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(screen->box(2)->text(), "10");
    passFocusThroughControls(screen);
    ASSERT_TRUE(save(screen));
    Bytes expected = fleet;
    // The lamp word drops from 200 to 100, that is from 20 to 10 miles. The shutdown distance was
    // typed as it stood and keeps its word.
    expected[14] = 100;
    expected[15] = 0;
    EXPECT_EQ(side(142)->ramImage(FleetTable), expected);
}

TEST_F(FltTheftScreen, ASpeedFloorAboveTheLimitIsAConflict) {
    const struct {
        const char* name;
        bool metricUnits;
        // Raw floors on the two scales: 55 * 412 = 22660 and 97 * 256 = 24832. The raw 2060 is 5
        // mph, and in metric about 8.05, shown as 8.
        int floorRaw;
        bool conflict;
        QString typed;
        QString after;
    } cases[] = {
        {"floor 5 mph", false, 2060, false, "3", "5"},
        {"floor 55 mph", false, 22660, true, "30", "50"},
        {"metric floor 97 kph", true, 24832, true, "40", "80"},
        {"metric floor 8 kph", true, 2060, false, "2", "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        metric(c.metricUnits);
        atStep(16);
        setFloor(c.floorRaw);
        FltTheft* screen = open();
        ASSERT_NE(screen, nullptr);
        // The conflict shows when the floor passes the upper limit of 50 mph or 80 kph, as 55 and
        // 97 do.
        EXPECT_EQ(screen->speedConflict()->isVisibleTo(screen), c.conflict);
        typeInto(screen->box(5), c.typed);
        screen->correct(screen->box(5));
        // With a conflict no value meets both bounds, and the upper limit wins: 30 becomes 50
        // although the floor is 55. Without one, the low entry is raised to the floor.
        EXPECT_EQ(screen->box(5)->text(), c.after);
        QPointer<QWidget> watch(screen);
        screen->cmdCancel()->click();
        ASSERT_TRUE(waitGone(watch));
        delete hub;
    }
    metric(false);
}

TEST_F(FltTheftScreen, AFailedReadOffersOnlyCancel) {
    // One read from the speed table and three from different places in the fleet table, so that a
    // failure early or late in the loading has the same outcome.
    const std::pair<std::uint8_t, std::uint16_t> reads[] = {
        {SpeedTable, 92}, {FleetTable, 4}, {FleetTable, 12}, {FleetTable, 22}};
    for (const auto& [table, offset] : reads) {
        SCOPED_TRACE(std::to_string(table) + ":" + std::to_string(offset));
        atStep(16);
        // The names are copied into new captures because structured bindings can't be captured
        // directly before C++20.
        FltTheft* screen = open([this, table = table, offset = offset] {
            side(142)->setReadFault(table, offset, {sim::ReplyFault::Kind::refusal, 1});
        });
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->state(), State::ReadFailed);
        EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
        // Calls the handler although the button is disabled, to show that the handler itself
        // refuses to write values that were never fully read.
        screen->cmdSaveExit_Click();
        side(142)->clearFaults();
        QPointer<QWidget> watch(screen);
        screen->cmdCancel()->click();
        ASSERT_TRUE(waitGone(watch));
        EXPECT_TRUE(writtenOffsets().empty());
        EXPECT_EQ(side(142)->ramImage(FleetTable), fleet);
        delete hub;
        freshMsgBoxes();
    }
}

} // namespace

// The maintenance monitor against the simulated truck, opened from the program's main menu with
// the fleet data password: the load by step and Predictive Oil Change, the labels, the leaving
// with the fleet data byte restored, Save/Exit writing the exact bytes of the interval and
// due tables with the programming history, or nothing when a read, a check or a write fails,
// and Load Defaults through its two dialogs.
#include "screen_fixture.h"

#include "profile.h"

#include "engineidentification.h"
#include "maintenance/form11.h"
#include "maintenance/form5.h"
#include "maintenance/frmshorthauldflts.h"
#include "maintenance/mmonitor.h"

#include "tables/maintenanceduedata.h"
#include "tables/maintenanceminderdata.h"

#include "session/datetime.h"
#include "session/sessionstate.h"

#include "forms/captionfit.h"
#include "forms/keyfilters.h"

#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace {

using namespace screentest;
using qwl3::maintenance::MMonitor;
using State = qwl3::ParameterScreenFrame::State;
namespace MC = tables::MaintenanceMinderControlData;
namespace MD = tables::MaintenanceDueData;

// These numbers are the table numbers that travel in byte 6 of a write message; the directory
// entry beside each is a separate key, handed to addTable together with the number. A test that
// replaces a table must give the same pair again, such as 48 with 248.
constexpr std::uint8_t FleetDataTable = 14; // directory entry 244
// Offset within the fleet data table of the one byte that the screen clears while it is open and
// puts back when it leaves. Tests that compare the whole table therefore have to wait until the
// screen is gone.
constexpr std::size_t FleetTripByte = 40;
constexpr std::uint8_t IntervalTable = 48; // entry 248
constexpr std::uint8_t DueTable = 49;      // entry 266
constexpr std::uint8_t LabelTable = 50;    // entry 262
constexpr std::uint16_t PredictiveEntry = 731;

// Slots of the records used here.
constexpr std::size_t ClutchLube = 0; // screen column 7, months
constexpr std::size_t OilChange = 1;  // column 0, days
constexpr std::size_t OilFilter = 2;  // column 1, days

// A distance counts units of 10 metres: 15000 miles times 160.9344 gives 2414016. Converting the
// shown 15000 back with the factor the screen uses would give 2414021, so the tests can tell a
// value kept as read from one that was recomputed. Fields not named here stay 0, which means the
// interval is off.
MC::Records storedIntervals() {
    MC::Records r{};
    r[OilChange] = {.distance = 2414016, // 15000 miles
                    .distanceAlarm = 90,
                    .engineSeconds = 500 * 3600,
                    .engineAlarm = 80,
                    .timeSeconds = 90 * 86400,
                    .timeAlarm = 70};
    // 45 days is one and a half months of 30 days, and the box rounds it to 2. The stored value
    // thus differs from what is shown, and a save that went through the text would turn 45 days
    // into 60.
    r[ClutchLube] = {.timeSeconds = 45 * 86400, .timeAlarm = 50}; // shown as 2 months
    return r;
}

// Due points are absolute readings, not intervals, and they use the same units as the interval
// table. A changed interval shifts its due point by the difference between the new and the old
// interval.
MD::Records storedDue() {
    MD::Records d{};
    d[OilChange] = {.distance = 5000000, .engineSeconds = 3600000, .time = 1700000000};
    d[ClutchLube] = {.time = 1750000000};
    return d;
}

// Puts an encoded block behind two leading zero bytes and pads it with zeros up to the table's
// size. The sizes used are 272, which is 2 plus 15 records of 18 bytes, and 182, which is 2 plus
// 15 records of 12. A block that is too long is cut off at the image's end.
Bytes withHeader(const std::string& block, std::size_t size) {
    Bytes image(size, 0);
    for (std::size_t i = 0; i < block.size() && i + 2 < size; ++i)
        image[i + 2] = static_cast<std::uint8_t>(block[i]);
    return image;
}

using sim::dword;

// Fixture with a truck whose tables are known byte for byte, so a test can compare RAM and EEPROM
// with the images kept here. Boxes are numbered six to a column: distance, its alarm, engine
// hours, alarm, time, alarm. The first box of column c is 6c + 1, so column 7 (Clutch Lube) has
// its time in Text47.
class MMonitorScreen : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        setVecuId("7QZ341B03");
        setEecuId("334A*X*386*100*2300");
        // The filler 7 makes a stray write elsewhere in this table visible, while the trip byte
        // gets a value of its own.
        Bytes fleet(64, 7);
        fleet[FleetTripByte] = 1;
        side(142)->addTable(FleetDataTable, fleet, 244);
        intervalImage = withHeader(MC::encode(storedIntervals()), 272);
        // Byte 25 of the image: 2 for the header, 18 for the slot before, then offset 5, right
        // after the four distance bytes and the alarm percentage. With a value other than 0 here,
        // an unchanged save must return the loaded image, while a changed Oil Change item gets 0.
        intervalImage[2 + 18 * OilChange + 5] = 0x77; // a reserved byte the save keeps as read
        side(142)->addTable(IntervalTable, intervalImage, 248);
        dueImage = withHeader(MD::encode(storedDue()), 182);
        side(142)->addTable(DueTable, dueImage, 266);
        // Only the first label has text, with two blanks in front. The screen drops the blanks and
        // shows "PUMP S:", and the other label, left at zero, falls back to "Customer Def. 2:".
        Bytes labels(34, 0);
        const std::string pump = "  PUMP S";
        for (std::size_t i = 0; i < pump.size(); ++i)
            labels[2 + i] = static_cast<std::uint8_t>(pump[i]);
        side(142)->addTable(LabelTable, labels, 262);
        side(142)->setEntry(PredictiveEntry, {0});
    }

    // Opens the screen from the program's main menu; beforeLoading runs once the screen
    // exists. Null when it did not open or left during its loading.
    MMonitor* open(const std::function<void(MMonitor*)>& beforeLoading = {}) {
        // The tables and ids must be set up before this call, since the loading reads them.
        // Anything that has to change between the screen's creation and its first reads belongs in
        // beforeLoading.
        connectedShell();
        qwl3::MainMenu* programMenu = showProgram(registerProgramScreens);
        QPushButton* button = programMenu->button("CmdMMonitor");
        if (!button->isEnabled())
            return nullptr;
        // The password has to be queued before the click, because the prompt is answered while the
        // click is still running and the screen is looked up straight afterwards.
        script->typing = {typed("SIMFLEET")};
        button->click();
        // A guarded pointer, since the screen may delete itself while the loading is awaited; a
        // plain one would then dangle in the checks below.
        QPointer<MMonitor> screen = program->findChild<MMonitor*>();
        if (!screen)
            return nullptr;
        // Shortens the identification's timer so that the wait below ends sooner.
        screen->engineIdentification()->pid_timer()->setInterval(20);
        // Stands in for the modal reference date dialog: it records which column asked and returns
        // dateAnswer. An empty dateAnswer acts as a cancelled dialog, which is the state each test
        // starts in.
        screen->askReferenceDate = [this](int column, const QString& caption) {
            asked.emplace_back(column, caption);
            return dateAnswer;
        };
        if (beforeLoading)
            beforeLoading(screen);
        // The event loop runs only from here on, so the timer, the date hook and beforeLoading are
        // all in place before any loading step. A failed read also ends the wait, and the screen
        // is then returned in state ReadFailed for the test to examine.
        const bool loaded = waitUntil([&screen] {
            return !screen ||
                   (screen->state() != State::Created && screen->state() != State::Loading);
        });
        if (!loaded || !screen || screen->state() == State::Closed)
            return nullptr;
        return screen;
    }

    // Answers the confirmation in advance and presses F9 on the Save/Exit button. After Yes the
    // screen is gone when this returns, so the caller must not use its pointer again; after No it
    // is still open. The ASSERT ends only this helper, not the calling test.
    void save(MMonitor* screen, MsgBoxResult confirm = MsgBoxResult::Yes) {
        answer(confirm);
        QPointer<QWidget> watch(screen);
        QTest::keyClick(screen->cmdSaveExit(), Qt::Key_F9);
        if (confirm == MsgBoxResult::Yes) {
            ASSERT_TRUE(waitGone(watch));
        }
    }

    // Leaves through Cancel and waits until the screen is destroyed. The fleet data byte is
    // checked after this, because it is restored on the way out.
    void cancel(MMonitor* screen) {
        QPointer<QWidget> watch(screen);
        screen->cmdCancel()->click();
        ASSERT_TRUE(waitGone(watch));
    }

    // Types into a box and leaves it.
    static void enter(MMonitor* s, int n, const QString& text) {
        // Moving the focus to Save/Exit matters as much as the typing: leaving the box is what
        // applies its bounds and asks for a reference date when a time interval is switched on.
        typeInto(s->box(n), text);
        s->cmdSaveExit()->setFocus();
    }

    // The table writes the tool sent: (table number, offset) of each first message, in order.
    std::vector<int> writtenTables() {
        // Returns table numbers only. Consecutive messages for the same table count once, so a
        // table sent in several pieces, 48, 48, 49, gives {48, 49}. Writes to the fleet data table
        // are left out, because the screen clears and restores its trip byte on each visit and
        // would otherwise spoil every "nothing written" check. The length test comes first so that
        // bytes 5 and 6 exist.
        std::vector<int> out;
        for (const Bytes& m : sent(142, 95)) {
            if (m.size() >= 11 && m[5] == 'w' && m[6] != FleetDataTable &&
                (out.empty() || out.back() != m[6]))
                out.push_back(m[6]);
        }
        return out;
    }

    // Reads the simulated RAM, where the screen's clearing shows; the EEPROM copy is checked
    // separately. at() throws if the table is too short.
    std::uint8_t fleetTripByte() { return ram(FleetDataTable).at(FleetTripByte); }

    Bytes intervalImage;
    Bytes dueImage;
    std::optional<double> dateAnswer;
    // Grows for the whole test, across several openings as well, so a test that counts the
    // questions of one step has to clear it first.
    std::vector<std::pair<int, QString>> asked;
};

TEST_F(MMonitorScreen, LoadsTheIntervalsInTheTechniciansUnits) {
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_EQ(screen->windowTitle(), "Maintenance Monitor");
    EXPECT_EQ(screen->heading()->text(), "Maintenance Monitor:");
    EXPECT_EQ(screen->findChild<QLabel*>("Label29")->text(), "Distance:  (miles)");
    EXPECT_EQ(screen->findChild<QLabel*>("lblUnit1")->text(), "days");
    EXPECT_EQ(screen->findChild<QLabel*>("lblUnit8")->text(), "months");
    EXPECT_EQ(screen->columnCaption(13)->text(), "PUMP S:");
    EXPECT_EQ(screen->columnCaption(14)->text(), "Customer Def. 2:");
    // Text1 to Text6 are column 0, Oil Change, with all six values set. Text7 and Text11 belong to
    // an item stored as zero, and Text47 is the 45 days shown in months.
    const std::vector<std::pair<int, QString>> shown{{1, "15000"}, {2, "90"}, {3, "500"}, {4, "80"},
                                                     {5, "90"},    {6, "70"}, {7, "0"},   {11, "0"},
                                                     {47, "2"},    {48, "50"}};
    for (const auto& [n, text] : shown)
        EXPECT_EQ(screen->box(n)->text(), text) << "Text" << n;
    EXPECT_FALSE(screen->predictiveOilChangeActive());
    for (int n = 1; n <= 12; ++n)
        EXPECT_TRUE(screen->box(n)->isEnabled()) << n;
    EXPECT_EQ(fleetTripByte(), 0) << "cleared while the screen is open";
    // Forgets the messages of the opening, so that the check for written tables covers only the
    // leaving.
    truck().clearReceived();
    cancel(screen);
    EXPECT_EQ(fleetTripByte(), 1) << "restored on leaving";
    EXPECT_TRUE(writtenTables().empty());
    EXPECT_TRUE(program->mainMenu()->isVisible());
}

TEST_F(MMonitorScreen, PredictiveOilChangeLocksTheOilBoxesByStep) {
    // Both conditions have to hold: entry 731 reads exactly 1, and the vehicle controller's part
    // is one that supports the feature. 2 and 255 do not count as on, and 7QZ330 and 7QZ312 stay
    // inactive even with a 1.
    const struct {
        const char* vecuId;
        std::uint8_t entry;
        bool active;
    } cases[] = {
        {"7QZ341B03", 1, true}, {"7QZ341B03", 2, false}, {"7QZ341B03", 255, false},
        {"7QZ336A01", 1, true}, {"7QZ330A01", 1, false}, {"7QZ312A01", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.vecuId) + " entry " + std::to_string(c.entry));
        setVecuId(c.vecuId);
        side(142)->setEntry(PredictiveEntry, {c.entry});
        MMonitor* screen = open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->predictiveOilChangeActive(), c.active);
        // The twelve boxes are the columns Oil Change and Oil Change and Filter. When the feature
        // is active only Text8, the distance alarm of the second column, can still be edited;
        // Text13, the first box of the next column, is not affected.
        for (int n = 1; n <= 12; ++n)
            EXPECT_EQ(screen->box(n)->isEnabled(), !c.active || n == 8) << "Text" << n;
        EXPECT_TRUE(screen->box(13)->isEnabled());
        cancel(screen);
        // Destroys the program so that the next case opens a new screen and reads the changed id
        // and entry.
        program.reset();
    }
}

TEST_F(MMonitorScreen, AnUnchangedSaveWritesBothTablesBackAsRead) {
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    truck().clearReceived();
    // saves() covers the truck's whole life, so the count before the save marks where this test's
    // commits begin.
    const std::size_t savesBefore = side(142)->saves().size();
    save(screen);
    // The order is part of the contract: intervals first, then due points, and the programming
    // history in the fleet data table only after both have been committed. The failure tests
    // further down rely on it, as a failure stops whatever comes later.
    EXPECT_EQ(writtenTables(), (std::vector<int>{IntervalTable, DueTable}));
    EXPECT_EQ(ram(IntervalTable), intervalImage);
    EXPECT_EQ(eeprom(IntervalTable), intervalImage);
    EXPECT_EQ(ram(DueTable), dueImage);
    EXPECT_EQ(eeprom(DueTable), dueImage);
    const std::vector<std::uint8_t> all = side(142)->saves();
    const std::vector<std::uint8_t> saves(all.begin() + long(savesBefore), all.end());
    // Must stay fatal, since the three lines after it index the vector.
    ASSERT_GE(saves.size(), 3u);
    EXPECT_EQ(saves[0], IntervalTable);
    EXPECT_EQ(saves[1], DueTable);
    EXPECT_EQ(saves[2], FleetDataTable) << "the fleet data history after both tables";
    EXPECT_EQ(fleetTripByte(), 1);
    EXPECT_EQ(side(142)->accesses().back().type, 3);
}

// The identification clears the trip display byte in RAM only; the history's commit of the
// fleet data table must not make that clearing last: the truck ends as it began, whatever
// the byte held.
TEST_F(MMonitorScreen, TheSavedFleetDataKeepsTheTripDisplayByte) {
    // Two values, so that a screen that always wrote back 1 instead of the byte it had read would
    // fail on the second pass.
    for (const std::uint8_t held : {1, 0xFF}) {
        SCOPED_TRACE(int(held));
        Bytes fleet(64, 7);
        fleet[FleetTripByte] = held;
        side(142)->addTable(FleetDataTable, fleet, 244);
        MMonitor* screen = open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(fleetTripByte(), 0) << "cleared while the screen is open";
        save(screen);
        EXPECT_EQ(fleetTripByte(), held);
        EXPECT_EQ(eeprom(FleetDataTable).at(FleetTripByte), held);
        EXPECT_EQ(ram(FleetDataTable), fleet);
        EXPECT_EQ(eeprom(FleetDataTable), fleet);
        program.reset();
        freshMsgBoxes();
    }
}

// Follows three edits into both tables. Oil Change distance: 20000 miles is 3218694 units, so the
// due point goes to 5000000 + 3218694 - 2414016 = 5804678. Its time goes from 90 to 120 days and
// the due time moves 30 days later. The engine hours are not touched and their due point stays.
TEST_F(MMonitorScreen, AChangedIntervalMovesItsDuePoint) {
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    enter(screen, 1, "20000"); // miles
    enter(screen, 5, "120");   // days
    enter(screen, 47, "3");    // months, Clutch Lube
    save(screen);
    const Bytes intervals = ram(IntervalTable);
    const Bytes due = ram(DueTable);
    // The same arithmetic as the screen's, with the conversion factor held as a float and widened
    // to double, then rounded to the nearest unit.
    const std::uint32_t distance =
        static_cast<std::uint32_t>(std::lround(20000 / static_cast<double>(0.0062137f)));
    // Start of the Oil Change record, 20. Within it the distance is at 0, its alarm at 4, the
    // engine seconds at 6, the time at 12 and the time alarm at 16. A due record is 12 bytes:
    // distance at 0, engine seconds at 4, time at 8.
    const std::size_t oil = 2 + 18 * OilChange;
    EXPECT_EQ(dword(intervals, oil), distance);
    EXPECT_EQ(intervals[oil + 4], 90);
    EXPECT_EQ(intervals[oil + 5], 0) << "reserved bytes are written 0";
    EXPECT_EQ(dword(intervals, oil + 6), 500u * 3600);
    EXPECT_EQ(dword(intervals, oil + 12), 120u * 86400);
    EXPECT_EQ(intervals[oil + 16], 70);
    EXPECT_EQ(dword(intervals, 2 + 12), 3u * 30 * 86400);
    const std::size_t oilDue = 2 + 12 * OilChange;
    EXPECT_EQ(dword(due, oilDue), 5000000u + distance - 2414016u);
    EXPECT_EQ(dword(due, oilDue + 4), 3600000u) << "unchanged engine hours";
    EXPECT_EQ(dword(due, oilDue + 8), 1700000000u + 30u * 86400);
    // The shift is measured from the 45 days stored, not from the 2 months shown: 90 - 45 moves
    // the due time by 45 days, where the shown value would give only 30.
    EXPECT_EQ(dword(due, 2 + 8), 1750000000u + 3u * 30 * 86400 - 45u * 86400);
    EXPECT_EQ(eeprom(IntervalTable), intervals);
    EXPECT_EQ(eeprom(DueTable), due);
    EXPECT_EQ(fleetTripByte(), 1);
}

TEST_F(MMonitorScreen, ASwitchedOnIntervalNeedsAReferenceDate) {
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    // The item had no time interval, so there is no due time to shift and a starting date is
    // needed. dateAnswer is still empty, which acts as a cancel; the typed 30 stays in the box and
    // is asked about again at the save.
    enter(screen, 11, "30"); // Oil Change and Filter, loaded 0: the dialog is asked and cancelled
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, 1);
    EXPECT_EQ(asked[0].second, "OIL CHANGE && FILTER:");
    truck().clearReceived();
    // Pressed directly and not through save(), which would wait for a screen that has to stay open
    // here. The one box shown is the error, so the confirmation is never reached.
    QTest::keyClick(screen->cmdSaveExit(), Qt::Key_F9);
    EXPECT_EQ(asked.size(), 2u) << "the sweep asks again";
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].title, "Reference Date Error");
    EXPECT_EQ(msgBoxes->shown()[0].text,
              "You must enter valid reference dates for all changed Time Intervals!");
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_TRUE(writtenTables().empty());

    // With a date the due time counts from it.
    const double reference = 1690000000;
    // The value stays set for the sweep of the next save, which asks a third time and now gets a
    // date. The due time becomes 1690000000 + 2592000 = 1692592000.
    dateAnswer = reference;
    save(screen);
    const std::size_t at = 2 + 12 * OilFilter + 8;
    EXPECT_EQ(dword(ram(DueTable), at), std::uint32_t(reference) + 30u * 86400);
    EXPECT_EQ(dword(ram(IntervalTable), 2 + 18 * OilFilter + 12), 30u * 86400);
}

// Stored values that do not fit their boxes: the boxes show them whole and an unchanged save
// writes them back as read, though each lies outside its box's length or bounds.
TEST_F(MMonitorScreen, ValuesBeyondTheBoxesGoBackAsRead) {
    constexpr std::size_t PowerSteering = 7; // column 9, engine hours in Text57
    // Three kinds of misfit: too many digits, a value above the upper bound, and a fraction of an
    // hour (901800 / 3600 = 250.5). Passing any of them through the box's rules would change the
    // bytes, so the save has to recognise boxes that were not edited.
    MC::Records r = storedIntervals();
    r[OilChange].distance = 2414016 * 10;        // 150000 miles in a five-digit box
    r[ClutchLube].timeSeconds = 12 * 30 * 86400; // 12 months in a one-digit box
    r[PowerSteering].engineSeconds = 901800;     // 250.5 hours
    MD::Records due = storedDue();
    due[PowerSteering] = {.distance = 7, .engineSeconds = 2000000, .time = 1760000000};
    intervalImage = withHeader(MC::encode(r), 272);
    side(142)->addTable(IntervalTable, intervalImage, 248);
    dueImage = withHeader(MD::encode(due), 182);
    side(142)->addTable(DueTable, dueImage, 266);

    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->box(1)->text(), "150000");
    EXPECT_EQ(screen->box(47)->text(), "12");
    EXPECT_EQ(screen->box(57)->text(), "250.5");
    // Typing stays within the box's length.
    platform::BeepCounter beeps;
    screen->box(1)->setFocus();
    // Gaining the focus selects the whole text, and a typed digit would replace it. Dropping the
    // selection and going to the end makes the 7 a seventh character, which the length limit has
    // to refuse with a beep.
    screen->box(1)->deselect();
    screen->box(1)->end(false);
    QTest::keyClick(screen->box(1), Qt::Key_7);
    EXPECT_EQ(screen->box(1)->text(), "150000");
    EXPECT_EQ(beeps.count(), 1);
    screen->box(57)->setFocus(); // leaving an untouched box rewrites nothing
    screen->cmdSaveExit()->setFocus();
    EXPECT_EQ(screen->box(1)->text(), "150000");
    EXPECT_EQ(screen->box(47)->text(), "12");
    save(screen);
    // Text47 was already on when loaded, so its odd value must not be taken for a newly switched
    // on interval.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(ram(IntervalTable), intervalImage);
    EXPECT_EQ(eeprom(IntervalTable), intervalImage);
    EXPECT_EQ(ram(DueTable), dueImage);
}

// With Predictive Oil Change on and a stored distance alarm of 0, an untouched save says
// nothing about that alarm; typing the 0 again does.
TEST_F(MMonitorScreen, ThePredictiveWarningFollowsOnlyAnEditOfTheAlarm) {
    MC::Records r = storedIntervals();
    // Slot 2 is screen column 1, so its alarm is Text8, the one oil box that can be edited while
    // the feature is active.
    r[OilFilter] = {.distance = 2414016, .distanceAlarm = 0};
    intervalImage = withHeader(MC::encode(r), 272);
    side(142)->addTable(IntervalTable, intervalImage, 248);
    side(142)->setEntry(PredictiveEntry, {1});
    const QString warning = "Setting the distance alarm to 0 will disable Predictive Oil Change.";
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "the 0 typed again" : "untouched");
        freshMsgBoxes();
        MMonitor* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->predictiveOilChangeActive());
        ASSERT_EQ(screen->box(8)->text(), "0");
        // The typed 0 equals the loaded one, so the warning must depend on the edit and not on a
        // difference in value. That is also why the table must come out the same on both passes.
        if (typed)
            enter(screen, 8, "0");
        // Every box takes its default button: OK for a warning, Yes for the confirmation.
        QPointer<QWidget> watch(screen);
        QTest::keyClick(screen->cmdSaveExit(), Qt::Key_F9);
        ASSERT_TRUE(waitGone(watch));
        const auto& shown = msgBoxes->shown();
        const auto warnings = std::count_if(shown.begin(), shown.end(),
                                            [&](const auto& b) { return b.text == warning; });
        if (typed)
            EXPECT_GT(warnings, 0);
        else
            EXPECT_EQ(warnings, 0);
        EXPECT_EQ(ram(IntervalTable), intervalImage);
        program.reset();
    }
}

// An edited box still gets its bounds when it is left.
TEST_F(MMonitorScreen, AnEditedBoxGetsItsBounds) {
    MC::Records r = storedIntervals();
    r[ClutchLube].timeSeconds = 12 * 30 * 86400;
    intervalImage = withHeader(MC::encode(r), 272);
    side(142)->addTable(IntervalTable, intervalImage, 248);
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->box(47)->setFocus();
    // setText sends no keys, yet it counts as an edit. The focus is not moved off the box by the
    // test, as F9 goes straight to the button, so the save itself must apply the limit: 9 becomes
    // 3 months, 7776000 seconds.
    screen->box(47)->setText("9");
    save(screen);
    EXPECT_EQ(dword(ram(IntervalTable), 2 + 18 * ClutchLube + 12), 3u * 30 * 86400);
}

// An item whose time interval is on with a due time of 0 counts from today, whatever reference
// date another item was given during the visit.
TEST_F(MMonitorScreen, ADueTimeOfZeroCountsFromToday) {
    MD::Records due = storedDue();
    // Only the due time is cleared; the 90 day interval stays on. This item is never asked for a
    // date, since it was not switched on during the visit.
    due[OilChange].time = 0;
    dueImage = withHeader(MD::encode(due), 182);
    side(142)->addTable(DueTable, dueImage, 266);
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    const double reference = 1690000000;
    // Gives the other item a date far from today, so that a reference carried over from one item
    // to the next would show in the Oil Change due time.
    dateAnswer = reference;
    enter(screen, 11, "30"); // Oil Change and Filter switched on, its date entered
    ASSERT_EQ(asked.size(), 1u);
    save(screen);
    const QDate today = QDate::currentDate();
    // Midnight at the start of today, built with the same functions the dialog's dates go through.
    // The due time counts from the day, not from the moment of the save.
    const double midnight = session::DateToSeconds(
        qwl3::maintenance::dateSerial({today.year(), today.month(), today.day()}));
    const Bytes written = ram(DueTable);
    EXPECT_EQ(dword(written, 2 + 12 * OilChange + 8), std::uint32_t(midnight) + 90u * 86400);
    EXPECT_EQ(dword(written, 2 + 12 * OilFilter + 8), std::uint32_t(reference) + 30u * 86400);
}

TEST_F(MMonitorScreen, NoAtTheConfirmationWritesNothing) {
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    enter(screen, 1, "20000");
    truck().clearReceived();
    // With No the helper returns at once and the screen stays open with its edits, so the pointer
    // is still good for the checks and for cancel().
    save(screen, MsgBoxResult::No);
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_EQ(QApplication::focusWidget(), screen->cmdCancel());
    EXPECT_TRUE(writtenTables().empty());
    EXPECT_EQ(ram(IntervalTable), intervalImage);
    cancel(screen);
    EXPECT_EQ(fleetTripByte(), 1);
}

TEST_F(MMonitorScreen, ARefusedIntervalReadOffersOnlyCancel) {
    // Set from the hook because the reads begin as soon as open() starts waiting; set after open()
    // it would come too late, and set before it could hit other reads.
    MMonitor* screen = open([this](MMonitor*) {
        // The two label reads pass; the interval table's read is refused.
        side(142)->setFault(sim::Request::tableRead,
                            {sim::ReplyFault::Kind::refusal, 1, 0, {}, 2, -1});
    });
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::ReadFailed);
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    EXPECT_FALSE(screen->cmdDefaults()->isEnabled());
    EXPECT_TRUE(screen->cmdCancel()->isEnabled());
    EXPECT_FALSE(screen->PictureContent5()->isVisibleTo(screen));
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown().back().title, "Read Error");
    // The truck answers normally again before the screen leaves, so the restored byte is checked
    // without the fault in play.
    side(142)->clearFaults();
    cancel(screen);
    EXPECT_EQ(fleetTripByte(), 1);
    EXPECT_EQ(ram(IntervalTable), intervalImage);
}

TEST_F(MMonitorScreen, ASilentControllerAtSaveWritesNothing) {
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    enter(screen, 1, "20000");
    const std::size_t savesBefore = side(142)->saves().size();
    // Set only after the loading, so the first read it hits belongs to the save. The due points
    // are read again before anything is written, which is why a silent controller leaves both
    // tables untouched.
    side(142)->setFault(sim::Request::tableRead, {sim::ReplyFault::Kind::silence});
    truck().clearReceived();
    save(screen);
    EXPECT_TRUE(writtenTables().empty());
    EXPECT_EQ(side(142)->saves().size(), savesBefore) << "no history";
    // The first box is the confirmation, the second the report of the failed read.
    ASSERT_EQ(msgBoxes->shown().size(), 2u);
    EXPECT_EQ(msgBoxes->shown()[1].text,
              "The maintenance due points could not be read. Nothing was written.");
    EXPECT_EQ(ram(IntervalTable), intervalImage);
    EXPECT_EQ(ram(DueTable), dueImage);
    EXPECT_EQ(fleetTripByte(), 1);
}

TEST_F(MMonitorScreen, ARefusedIntervalWriteStopsBeforeTheDueTable) {
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    enter(screen, 1, "20000");
    const std::size_t savesBefore = side(142)->saves().size();
    // The refusal applies to each table write from here on, including the one that puts back the
    // trip byte as the screen leaves. The edit would move the Oil Change due point, so an
    // unchanged due table shows that the second write was never tried.
    side(142)->setFault(sim::Request::tableWrite, {sim::ReplyFault::Kind::refusal, 1});
    truck().clearReceived();
    save(screen);
    EXPECT_EQ(writtenTables(), (std::vector<int>{IntervalTable}));
    EXPECT_EQ(side(142)->saves().size(), savesBefore) << "no commit, no history";
    const auto& shown = msgBoxes->shown();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [](const auto& b) { return b.title == "Programming Error"; }));
    // The truck refuses the trip codes byte back as well, and the technician is told.
    ASSERT_FALSE(script->texts().empty());
    EXPECT_EQ(script->texts().back(), "Failed to set EnableTripCodes");
    EXPECT_EQ(script->statusLines.back(), "Failed to set EnableTripCodes");
    EXPECT_EQ(ram(DueTable), dueImage);
}

TEST_F(MMonitorScreen, AFailedDueTableCommitRecordsNoHistory) {
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    enter(screen, 1, "20000");
    const std::size_t savesBefore = side(142)->saves().size();
    // The interval table's commit passes; the due table's goes unanswered.
    side(142)->setFault(sim::Request::tableSave, {sim::ReplyFault::Kind::silence, 1, 0, {}, 1, -1});
    truck().clearReceived();
    save(screen);
    EXPECT_EQ(writtenTables(), (std::vector<int>{IntervalTable, DueTable}));
    const std::vector<std::uint8_t> all = side(142)->saves();
    const std::vector<std::uint8_t> saves(all.begin() + long(savesBefore), all.end());
    // Guards front() below. The simulator lists the unanswered commit too, and a repeated request
    // would add further entries, so the due table is counted as at least one.
    ASSERT_FALSE(saves.empty());
    EXPECT_EQ(saves.front(), IntervalTable);
    EXPECT_GE(std::count(saves.begin(), saves.end(), DueTable), 1);
    EXPECT_EQ(std::count(saves.begin(), saves.end(), FleetDataTable), 0) << "no history";
    const std::vector<QString> titles = boxTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Programming Error"), titles.end());
}

TEST_F(MMonitorScreen, KeysScrollTheStripAndFilterTheBoxes) {
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    QScrollBar* bar = screen->HScroll1();
    EXPECT_EQ(bar->value(), 0);
    // The full range is 11 pages of 1683, so one page back from the end is 16830.
    EXPECT_EQ(bar->maximum(), 18513);
    // First box of column 14, the last one. It lies outside the view at scroll position 0, so
    // giving it the focus has to move the strip.
    QLineEdit* last = screen->box(85);
    last->setFocus();
    EXPECT_GT(bar->value(), 0);
    QWidget* clip = screen->findChild<QWidget*>("PictureFrame5");
    const int left = last->mapTo(clip, QPoint(0, 0)).x();
    EXPECT_GE(left, 0);
    EXPECT_LE(left + last->width(), clip->width()) << "the focused column is in view";

    QTest::keyClick(last, Qt::Key_F9);
    EXPECT_EQ(QApplication::focusWidget(), screen->cmdSaveExit()) << "F9 in a box only moves";
    EXPECT_EQ(screen->state(), State::Editing);
    bar->setValue(bar->maximum());
    QTest::keyClick(screen->cmdSaveExit(), Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 18513 - 1683);
    QTest::keyClick(screen->cmdCancel(), Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), 18513);

    platform::BeepCounter beeps;
    QLineEdit* distance = screen->box(13);
    distance->setFocus();
    distance->clear();
    // The letter and the point are refused with one beep each while the digits around them get
    // through, which leaves 123.
    QTest::keyClicks(distance, "12a.3");
    EXPECT_EQ(distance->text(), "123");
    EXPECT_EQ(beeps.count(), 2);
    // setText goes around the key filter, as a way to bring letters in. Leaving the box reduces
    // the text to 250 and then raises it to the lower bound of 10000.
    distance->setText("250abc");
    screen->cmdSaveExit()->setFocus();
    EXPECT_EQ(screen->box(13)->text(), "10000") << "normalised and raised to the minimum";
    EXPECT_EQ(screen->box(14)->text(), "0") << "no alarm without an interval";
    cancel(screen);
}

// The row labels carry their names and show their hints under the pointer.
TEST_F(MMonitorScreen, RowLabelsShowTheirHints) {
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    // The six rows from top to bottom, in the same order as the six boxes of a column.
    const std::pair<const char*, const char*> rows[] = {
        {"Label29", "Distance to elapse before next maintenance is due.  (A value of zero "
                    "disables this parameter.)"},
        {"Label28", "When vehicle distance exceeds this percentage alarm is activated.  (A value "
                    "of zero disables this parameter.)"},
        {"Label27", "Engine hours to elapse before next maintenance is due.  (A value of zero "
                    "disables this parameter.)"},
        {"Label26", "When engine hours exceeds this percentage alarm is activated.  (A value of "
                    "zero disables this parameter.)"},
        {"Label11", "Time to elapse before next maintenance is due.  (A value of zero disables "
                    "this parameter.)"},
        {"Label1", "When time has exceeded this percentage alarm is activated.  (A value of zero "
                   "disables this parameter.)"},
    };
    std::vector<HelpCase> help;
    for (const auto& [name, text] : rows)
        help.push_back({screen->findChild<QLabel*>(name), QEvent::Enter, text, 1});
    expectHelp(screen, help);
    EXPECT_EQ(screen->findChild<QLabel*>("Label1")->text(), "Interval Alarm:  (%)");
    cancel(screen);
}

// The scroll bar takes the focus by Tab or a click; its keys page the strip and F9 saves.
TEST_F(MMonitorScreen, TheScrollBarTakesTheFocusAndItsKeys) {
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    QScrollBar* bar = screen->HScroll1();
    EXPECT_TRUE(bar->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(bar->focusPolicy() & Qt::ClickFocus);
    screen->activateWindow();
    // The focus checks below need an active window, and activation arrives through the event loop.
    ASSERT_TRUE(waitUntil([&] { return screen->isActiveWindow(); }));
    bar->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), bar);
    bar->setValue(15000);
    QTest::keyClick(bar, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), 16683);
    // From 16830 a page lands exactly on the maximum, as the page up from 1683 lands exactly on 0.
    // Together with the move from 15000 this pins the page at 1683.
    bar->setValue(16830);
    QTest::keyClick(bar, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), 18513);
    bar->setValue(1683);
    QTest::keyClick(bar, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 0);
    // Over the strip itself (not a box), the same keys.
    QWidget* strip = screen->findChild<QWidget*>("PictureContent5");
    strip->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(strip, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), 1683);
    // No keeps the screen open after the confirmation has appeared, so the test can still leave
    // through Cancel.
    answer(MsgBoxResult::No); // the confirmation
    QTest::keyClick(bar, Qt::Key_F9);
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown().back().title, "Confirm Save Settings");
    cancel(screen);
}

// A box that gains the focus by a click or by code has its whole text selected, as by Tab:
// the first digit typed replaces it. A character outside ASCII is refused like a letter.
TEST_F(MMonitorScreen, FocusByClickOrCodeSelectsTheWholeText) {
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->activateWindow();
    QLineEdit* byCode = screen->box(16);
    // With an empty box the comparison below would hold at once and prove nothing about the
    // selection.
    ASSERT_FALSE(byCode->text().isEmpty());
    byCode->setFocus(Qt::OtherFocusReason);
    // Waits, since the selection need not be there yet when setFocus returns.
    ASSERT_TRUE(waitUntil([&] { return byCode->selectedText() == byCode->text(); }));
    QTest::keyClick(byCode, Qt::Key_7);
    EXPECT_EQ(byCode->text(), "7");

    QLineEdit* byClick = screen->box(18);
    ASSERT_FALSE(byClick->text().isEmpty());
    QTest::mouseClick(byClick, Qt::LeftButton, Qt::NoModifier, byClick->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), byClick);
    ASSERT_TRUE(waitUntil([&] { return byClick->selectedText() == byClick->text(); }));
    QTest::keyClick(byClick, Qt::Key_5);
    EXPECT_EQ(byClick->text(), "5");

    platform::BeepCounter beeps;
    // An accented letter and a superscript two, which looks like a digit but is none of 0 to 9.
    // The key events are built by hand so that they can carry such text.
    for (const char* typed : {"\u00e9", "\u00b2"}) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(typed));
        QApplication::sendEvent(byClick, &key);
    }
    EXPECT_EQ(byClick->text(), "5");
    EXPECT_EQ(beeps.count(), 2);
    cancel(screen);
}

TEST_F(MMonitorScreen, AFailedConnectLeavesAfterTheMessage) {
    // The link is closed and the controller silenced once the screen exists but before it
    // connects, and the connect error is answered with Quit. open() then returns null because the
    // screen has closed itself.
    MMonitor* screen = open([this](MMonitor*) {
        session::Close_Port();
        controller(142)->setMisbehaviour({.silent = true});
        shell->choices = {session::ConnectErrorChoice::Quit};
        truck().clearReceived();
    });
    EXPECT_EQ(screen, nullptr);
    EXPECT_TRUE(waitUntil([this] { return program->findChild<MMonitor*>() == nullptr; }));
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown().back().text, "Cannot connect to K-DOR.");
    EXPECT_EQ(msgBoxes->shown().size(), 1u) << "no read error after the connect message";
    EXPECT_TRUE(sent(142, 95).empty()) << "no reads against a closed link";
    EXPECT_TRUE(program->mainMenu()->isVisible());
}

// Engine software ids: part 7QZ363 is the oil engine type (9), the default truck's 7QZ334A
// another one.
constexpr const char* OilEngineId = "363*X*363*100*2300";
constexpr const char* OtherEngineId = "334A*X*386*100*2300";

using qwl3::maintenance::Form5;
using qwl3::maintenance::frmShortHaulDflts;

// Adds the handling of the modal defaults dialogs. The click on the defaults button returns only
// after the dialogs are closed, so every handler has to be registered before that click.
class MMonitorDefaults : public MMonitorScreen {
protected:
    // Every box's text.
    static std::vector<QString> boxTexts(MMonitor* s) {
        // Text n is found at index n - 1, and the tests subtract 1 whenever they look a box up.
        std::vector<QString> out;
        for (int n = 1; n <= 90; ++n)
            out.push_back(s->box(n)->text());
        return out;
    }

    // Chooses an option in the defaults dialog and sets it with this answer to the question.
    void onForm5(int option, MsgBoxResult confirm = MsgBoxResult::Yes,
                 const std::function<void(Form5*)>& before = {}) {
        // Everything is captured by value, as the handler runs long after onForm5 has returned.
        // The starting option is recorded before anything is changed, and the answer is queued
        // before the click that raises the question. After No the dialog stays open, so a test
        // that wants No has to close it itself.
        onNextModal<Form5>([this, option, confirm, before](Form5* f) {
            form5Seen.push_back(f->selected());
            if (before)
                before(f);
            f->option(option)->setChecked(true);
            answer(confirm);
            f->cmdSetDefaults()->click();
        });
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& b : msgBoxes->shown())
            out.push_back((b.title + ": " + b.text).toStdString());
        return out;
    }

    std::vector<int> form5Seen; // the option each showing of the defaults dialog started on
};

// Title and text joined the way messages() joins them.
constexpr const char* Question = "Maintenance Defaults Selection: Setting the defaults will erase "
                                 "your previous settings.  Are you sure you wish to continue?";

TEST_F(MMonitorDefaults, EachSetWritesItsValueBoxesAfterSetDefaults) {
    // Each case names the option, the engine, the predictive entry and the boxes expected
    // afterwards. In the predictive cases the value boxes of the first two columns are locked, so
    // the set must pass over them; with short haul on the oil engine that also removes the reason
    // to ask for a type.
    const struct {
        const char* name;
        int option;
        const char* engineId;
        std::uint8_t predictive; // entry 731
        std::vector<std::pair<int, QString>> shown;
        std::vector<int> kept; // value boxes left as loaded
        const char* message;
    } cases[] = {
        {"line haul 1, other engine",
         0,
         OtherEngineId,
         0,
         {{1, "30000"},
          {3, "700"},
          {5, "0"},
          {7, "30000"},
          {11, "0"},
          {13, "50000"},
          {47, "1"},
          {67, "500000"},
          {71, "36"}},
         {},
         "Default Settings: Line Haul Type 1 Defaults set!"},
        {"line haul 2, oil engine",
         1,
         OilEngineId,
         0,
         {{1, "10000"},
          {3, "300"},
          {5, "90"},
          {7, "20000"},
          {11, "180"},
          {13, "25000"},
          {67, "250000"}},
         {},
         "Default Settings: Line Haul Type 2 Defaults set!"},
        {"short haul, other engine",
         2,
         OtherEngineId,
         0,
         {{1, "0"},
          {3, "300"},
          {5, "90"},
          {7, "0"},
          {9, "600"},
          {11, "180"},
          {45, "250"},
          {69, "1200"}},
         {},
         "Default Settings: Short Haul Defaults set!"},
        {"line haul 1, predictive oil change",
         0,
         OilEngineId,
         1,
         {{13, "50000"}, {67, "500000"}},
         {1, 3, 5, 7, 9, 11},
         "Default Settings: Line Haul Type 1 Defaults set!"},
        {"short haul, oil engine, predictive oil change: no second dialog, no message",
         2,
         OilEngineId,
         1,
         {{13, "0"}, {15, "300"}, {17, "90"}},
         {1, 3, 5, 7, 9, 11},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setEecuId(c.engineId);
        side(142)->setEntry(PredictiveEntry, {c.predictive});
        MMonitor* screen = open();
        ASSERT_NE(screen, nullptr);
        freshMsgBoxes();
        form5Seen.clear();
        const std::vector<QString> before = boxTexts(screen);
        onForm5(c.option);
        bool secondDialog = false;
        // No case here should bring up the second dialog. The handler is registered all the same
        // and cancels it, so that one shown by mistake fails the check and does not hold up the
        // click.
        onNextModal<frmShortHaulDflts>([&secondDialog](frmShortHaulDflts* d) {
            secondDialog = true;
            d->cmdCancel()->click();
        });
        screen->cmdDefaults()->click();
        EXPECT_EQ(form5Seen, std::vector<int>{0}) << "opens on Line Haul Type 1";
        EXPECT_FALSE(secondDialog);
        std::vector<std::string> expected{Question};
        if (c.message)
            expected.push_back(c.message);
        EXPECT_EQ(messages(), expected);
        const std::vector<QString> after = boxTexts(screen);
        for (const auto& [n, text] : c.shown)
            EXPECT_EQ(after[std::size_t(n - 1)], text) << "Text" << n;
        for (const int n : c.kept)
            EXPECT_EQ(after[std::size_t(n - 1)], before[std::size_t(n - 1)]) << "Text" << n;
        // Even numbers are the alarm percentages, which no default set changes.
        for (int n = 2; n <= 90; n += 2)
            EXPECT_EQ(after[std::size_t(n - 1)], before[std::size_t(n - 1)]) << "alarm Text" << n;
        EXPECT_TRUE(screen->cmdDefaults()->isEnabled());
        EXPECT_TRUE(screen->cmdSaveExit()->isEnabled());
        EXPECT_TRUE(screen->cmdCancel()->isEnabled());
        // Leaves without saving, so the tables stay as SetUp made them for the next case.
        cancel(screen);
        program.reset();
    }
}

TEST_F(MMonitorDefaults, ShortHaulOnTheOilEngineAsksTheTypeWithTheEngineReadAgain) {
    MMonitor* screen = open(); // identified as another engine type at the opening
    ASSERT_NE(screen, nullptr);
    // Changed after the screen has identified the truck. The second dialog can appear only if the
    // engine id is read again when the defaults are asked for.
    setEecuId(OilEngineId);
    freshMsgBoxes();
    const std::vector<QString> before = boxTexts(screen);
    QPointer<MMonitor> alive(screen);
    bool checked = false;
    onForm5(2, MsgBoxResult::Yes, [screen](Form5* f) {
        EXPECT_EQ(f->windowTitle(), "Maintenance Monitor Defaults ");
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(f->cmdCancel(), &focus);
        EXPECT_EQ(screen->SSPanel1()->text(), "Return to Maintenance Monitor");
        QApplication::sendEvent(f->cmdSetDefaults(), &focus);
        EXPECT_EQ(screen->SSPanel1()->text(), "Apply default intervals to Maintenance Monitor");
    });
    // Capturing by reference works here, as the handler runs inside the click below while this
    // function's variables are alive.
    onNextModal<frmShortHaulDflts>([&](frmShortHaulDflts* d) {
        checked = true;
        EXPECT_EQ(d->windowTitle(), "Short Haul Defaults");
        EXPECT_TRUE(d->option(0)->isChecked());
        EXPECT_EQ(boxTexts(screen), before) << "nothing written before the type is chosen";
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(d->cmdCancel(), &focus);
        EXPECT_EQ(screen->SSPanel1()->text(), "Return to Maintenance Monitor Defaults");
        // The monitor cannot be left while the dialog is open.
        EXPECT_TRUE(screen->defaultsOpen());
        // Four ways out are tried while the dialog is open: Cancel, Escape, F9 and close(). Each
        // must be ignored, since destroying the monitor would leave the open dialog without its
        // owner. Handling the pending events brings out a departure that was only put off.
        screen->cmdCancel()->click();
        QTest::keyClick(screen->box(1), Qt::Key_Escape);
        QTest::keyClick(screen->box(1), Qt::Key_F9);
        EXPECT_FALSE(screen->close());
        QApplication::processEvents();
        EXPECT_TRUE(alive);
        EXPECT_EQ(screen->state(), State::Editing);
        EXPECT_TRUE(d->isVisible());
        d->option(1)->setChecked(true);
        d->cmdSetDefaults()->click();
    });
    screen->cmdDefaults()->click();
    // Without this flag the checks inside the handler would be skipped unnoticed if the dialog
    // never came.
    ASSERT_TRUE(checked);
    ASSERT_TRUE(alive);
    EXPECT_FALSE(screen->defaultsOpen());
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              Question, "Default Settings: Short Haul Type 2 Defaults set!"}));
    // This set leaves two distances, Text1 and Text7, blank and not 0.
    const std::vector<std::pair<int, QString>> shown{
        {1, ""},   {3, "250"},  {5, "60"},  {7, ""},        {9, "500"},   {11, "120"},
        {13, "0"}, {15, "300"}, {17, "90"}, {19, "100000"}, {69, "1200"}, {71, "12"}};
    for (const auto& [n, text] : shown)
        EXPECT_EQ(screen->box(n)->text(), text) << "Text" << n;
    for (int n = 2; n <= 90; n += 2)
        EXPECT_EQ(screen->box(n)->text(), before[std::size_t(n - 1)]) << "alarm Text" << n;
    EXPECT_EQ(screen->state(), State::Editing);
    EXPECT_TRUE(screen->cmdCancel()->isEnabled());
    cancel(screen);
    EXPECT_EQ(ram(IntervalTable), intervalImage) << "nothing written without a save";
}

TEST_F(MMonitorDefaults, CancelAtEitherDialogChangesNoBox) {
    setEecuId(OilEngineId);
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->cmdDefaults()->isEnabled());
    expectHelp(screen, {{screen->cmdDefaults(), QEvent::FocusIn,
                         "Select default maintenance intervals", 1}});
    freshMsgBoxes();
    const std::vector<QString> before = boxTexts(screen);

    // Cancel at once: no question.
    onNextModal<Form5>([](Form5* f) { f->cmdCancel()->click(); });
    screen->cmdDefaults()->click();
    EXPECT_TRUE(msgBoxes->shown().empty());
    EXPECT_EQ(boxTexts(screen), before);

    // No keeps the dialog open with its option; then Cancel.
    bool stayed = false;
    onNextModal<Form5>([this, &stayed](Form5* f) {
        f->option(2)->setChecked(true);
        answer(MsgBoxResult::No);
        f->cmdSetDefaults()->click();
        stayed = f->isVisible() && f->selected() == 2;
        f->cmdCancel()->click();
    });
    screen->cmdDefaults()->click();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(boxTexts(screen), before);

    // Cancel at the short haul dialog: the defaults dialog again, on Line Haul Type 1.
    form5Seen.clear();
    bool shortHaulShown = false;
    // First showing of the defaults dialog: picks short haul and confirms, which leads to the
    // second dialog.
    onForm5(2);
    onNextModal<frmShortHaulDflts>([this, &shortHaulShown](frmShortHaulDflts* d) {
        shortHaulShown = true;
        // Registered from inside the short haul handler and before its Cancel, because that click
        // brings the defaults dialog back. It starts on option 0 again, not on the 2 chosen
        // before.
        onNextModal<Form5>([this](Form5* f) {
            form5Seen.push_back(f->selected());
            f->cmdCancel()->click();
        });
        d->cmdCancel()->click();
    });
    screen->cmdDefaults()->click();
    EXPECT_TRUE(shortHaulShown);
    EXPECT_EQ(form5Seen, (std::vector<int>{0, 0}));
    EXPECT_EQ(boxTexts(screen), before) << "no box changed by either dialog";
    // One question from the pass answered No and one from the pass answered Yes; the reopened
    // dialog was cancelled without asking.
    EXPECT_EQ(messages(), (std::vector<std::string>{Question, Question}));
    EXPECT_TRUE(screen->cmdSaveExit()->isEnabled());
    cancel(screen);
}

TEST_F(MMonitorDefaults, TheOilEngineTruckProfile) {
    // Replaces the truck built in SetUp with one from a file, so ids, labels and tables come from
    // there. The faults are cleared afterwards so that the test runs against a truck that answers.
    sim::loadProfileFile(truck(), std::filesystem::path(KDOR_SIM_PROFILES_DIR) / "oil_engine.json");
    controller(142)->setFaults({});
    MMonitor* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->columnCaption(13)->text(), "PUMP SERVICE:");
    EXPECT_EQ(screen->columnCaption(14)->text(), "Brakes:");
    freshMsgBoxes();
    onForm5(2);
    bool shortHaulShown = false;
    onNextModal<frmShortHaulDflts>([&shortHaulShown](frmShortHaulDflts* d) {
        shortHaulShown = true;
        // Accepts the option the dialog opens on, which the final message names as Short Haul Type
        // 1.
        d->cmdSetDefaults()->click();
    });
    screen->cmdDefaults()->click();
    EXPECT_TRUE(shortHaulShown) << "identified as the oil engine type";
    EXPECT_EQ(screen->box(1)->text(), "10000");
    EXPECT_EQ(screen->box(7)->text(), "20000");
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              Question, "Default Settings: Short Haul Type 1 Defaults set!"}));
    cancel(screen);
}

// On the base truck a default set switches time intervals on where the truck holds none:
// Save/Exit asks one reference date for each of those items, and for no other.
TEST_F(MMonitorDefaults, SaveAsksADateForEachTimeIntervalASetSwitchesOn) {
    const struct {
        const char* name;
        int option;
        std::vector<int> asked; // screen columns
    } cases[] = {
        {"line haul 1: power steering and gear oil", 0, {9, 11}},
        {"short haul: fuel filter, coolant conditioner, power steering, gear oil",
         2,
         {2, 5, 9, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::loadProfileFile(truck(), std::filesystem::path(KDOR_SIM_PROFILES_DIR) / "base.json");
        controller(142)->setFaults({});
        MMonitor* screen = open();
        ASSERT_NE(screen, nullptr);
        freshMsgBoxes();
        onForm5(c.option);
        // Registered for both cases, though only the short haul choice can lead to this dialog.
        onNextModal<frmShortHaulDflts>([](frmShortHaulDflts* d) { d->cmdSetDefaults()->click(); });
        screen->cmdDefaults()->click();
        // Drops questions from earlier steps and from the case before, so that only those of the
        // save are counted.
        asked.clear();
        dateAnswer = 1690000000;
        save(screen);
        // The order is checked too: the sweep goes through the columns from left to right.
        std::vector<int> columns;
        for (const auto& a : asked)
            columns.push_back(a.first);
        EXPECT_EQ(columns, c.asked);
        program.reset();
    }
}

// The two defaults dialogs alone: their captions fit, their hints go to the help line given,
// and the mouse over the frame's background empties it.
TEST(DefaultsDialogs, CaptionsAndHints) {
    // No fixture is used here, so the test brings its own message box script and help line; the
    // dialogs write their hints into the line edit they are given.
    platform::MsgBoxScript boxes;
    QLineEdit help;
    Form5 form(nullptr, &help, [] { return 0; });
    frmShortHaulDflts shortHaul(nullptr, &help);
    const struct {
        qwl3::maintenance::DefaultsDialog* dialog;
        QString cancelHint;
    } cases[] = {{&form, "Return to Maintenance Monitor"},
                 {&shortHaul, "Return to Maintenance Monitor Defaults"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog->objectName().toStdString());
        c.dialog->show();
        const std::vector<std::string> faults = platform::captionFaults(c.dialog);
        EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults.front());
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(c.dialog->cmdCancel(), &enter);
        EXPECT_EQ(help.text(), c.cancelHint);
        QApplication::sendEvent(c.dialog->cmdSetDefaults(), &enter);
        EXPECT_EQ(help.text(), "Apply default intervals to Maintenance Monitor");
        auto* frame = c.dialog->findChild<QGroupBox*>("Frame1");
        ASSERT_NE(frame, nullptr);
        // A point 3 pixels inside the right edge and a third of the way down, chosen to hit the
        // frame's background and not an option button.
        QTest::mouseMove(frame, QPoint(frame->width() - 3, frame->height() / 3));
        EXPECT_EQ(help.text(), "");
        c.dialog->hide();
    }
}

// The reference date dialog on 15 May 2007: the boxes as typed, what Save Date gives.
TEST(ReferenceDateDialog, SaveDateCorrectsTheBoxesAndGivesMidnight) {
    using qwl3::maintenance::CivilDate;
    using qwl3::maintenance::dateSerial;
    using qwl3::maintenance::Form11;
    const CivilDate today{2007, 5, 15};
    // 12/31/07 lies after today and is brought back to it. 6/1/07 loses only its month, giving 1
    // May. Days are cut to the month's length, 29 February in 2004 and 28 in 2003. Year 70 is
    // 1970, with 2 January as the earliest date, while 69 is taken as a future year and ends at
    // today. Blank boxes give 1 January of the current year.
    const struct {
        const char* month;
        const char* day;
        const char* year;
        CivilDate saved;
    } cases[] = {
        {"12", "31", "07", {2007, 5, 15}}, {"6", "1", "07", {2007, 5, 1}},
        {"2", "30", "04", {2004, 2, 29}},  {"2", "29", "03", {2003, 2, 28}},
        {"1", "1", "70", {1970, 1, 2}},    {"12", "31", "69", {2007, 5, 15}},
        {"", "", "", {2007, 1, 1}},
    };
    QLineEdit help;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.month) + "/" + c.day + "/" + c.year);
        Form11 dialog(nullptr, "OIL CHANGE && FILTER:", 1178000000, &help);
        // Has to come before Save Date, as today is the upper limit for the corrected date; the
        // result would otherwise depend on the day the test runs.
        dialog.setToday(today);
        // The caption arrives with a doubled ampersand, as Qt labels need it, and the prompt shows
        // a single one.
        EXPECT_EQ(dialog.prompt()->text(),
                  "Enter the date of the last maintenance performed on OIL CHANGE & FILTER:");
        dialog.Text1()->setText(c.month);
        dialog.Text2()->setText(c.day);
        dialog.Text3()->setText(c.year);
        dialog.cmdSaveDate()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.date(), session::DateToSeconds(dateSerial(c.saved)));
    }
}

TEST(ReferenceDateDialog, ProposesTheDateAndFiltersKeys) {
    using qwl3::maintenance::Form11;
    QLineEdit help;
    const double proposed = session::DateToSeconds(qwl3::maintenance::dateSerial({2007, 3, 9}));
    Form11 dialog(nullptr, "FUEL FILTER:", proposed, &help);
    EXPECT_EQ(dialog.Text1()->text(), "3");
    EXPECT_EQ(dialog.Text2()->text(), "9");
    EXPECT_EQ(dialog.Text3()->text(), "07");
    platform::BeepCounter beeps;
    const auto focus = [](QWidget* w, QEvent::Type type) {
        QFocusEvent e(type, Qt::TabFocusReason);
        QApplication::sendEvent(w, &e);
    };
    focus(dialog.Text2(), QEvent::FocusIn);
    EXPECT_EQ(help.text(), "The valid range for the day field 1 to 31.");
    // The digit is to be added behind the 9 and not replace it. The 91 this gives is out of range
    // but allowed while typing; only leaving the field brings it down to 31.
    dialog.Text2()->deselect();
    dialog.Text2()->end(false);
    QTest::keyClicks(dialog.Text2(), "1x");
    EXPECT_EQ(dialog.Text2()->text(), "91");
    EXPECT_EQ(beeps.count(), 1) << "a letter";
    QTest::keyClick(dialog.Text2(), Qt::Key_5);
    EXPECT_EQ(dialog.Text2()->text(), "91") << "a third digit";
    EXPECT_EQ(beeps.count(), 2);
    dialog.show();
    focus(dialog.Text2(), QEvent::FocusOut);
    EXPECT_EQ(dialog.Text2()->text(), "31") << "the day clamped on leaving";
    focus(dialog.Text3(), QEvent::FocusIn);
    EXPECT_EQ(help.text(), "The valid range for the year field is 00 to 99.");
    // A character outside ASCII is refused as a letter is.
    dialog.Text3()->selectAll();
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                       QString::fromUtf8("\u00e9"));
    QApplication::sendEvent(dialog.Text3(), &accented);
    EXPECT_EQ(dialog.Text3()->text(), "07");
    EXPECT_EQ(beeps.count(), 3);
    // The pointer over the dialog's background clears the status line.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), dialog.mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    EXPECT_EQ(help.text(), "");
    // Focus by a click selects the whole field.
    dialog.activateWindow();
    QTest::mouseClick(dialog.Text1(), Qt::LeftButton, Qt::NoModifier,
                      dialog.Text1()->rect().center());
    EXPECT_TRUE(waitUntil([&] { return dialog.Text1()->selectedText() == "3"; }));
    dialog.cmdCancel()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace

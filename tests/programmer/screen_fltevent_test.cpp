// The driver event settings screen against the simulated truck, opened through the fleet menu:
// what it shows of the stored bytes at each step band (unknown item ids and hours by their
// number), an unchanged save leaving the fleet data byte-identical, edits writing exactly their
// bits and words in the screen's order with the other bits kept, the hour written only while
// the daily report is on, No writing nothing, a refused read offering only Cancel and a refused
// write stopping the save without a history.
#include "fleetscreen_open.h"

#include "fleet/fltevent.h"

#include "session/sessionstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace {

using namespace screentest;
using qwl3::FltEvent;
using State = qwl3::ParameterScreenFrame::State;

// The number setFleet registers the table under. The write lists, the stored images and the read
// fault below all refer to the table by this number, not by 244.
constexpr std::uint8_t FleetTable = 90; // directory entry 244
constexpr std::size_t FleetSize = 264;

// Report byte: daily and next driver on, bits 4-7 set; an hour past 23; exceptions: PTO 1 and
// the fuelled engine overspeed, bit 7 set; items: an id outside the catalogue, one gone at 69,
// one from 28, and 65535.
Bytes eventImage(std::uint8_t report = 0xF5, std::uint8_t hour = 30) {
    // The ten item words lie at even offsets from 116 to 134, one for each item box. Report 0xF5
    // is 1111 0101, so bits 0 and 2 are on and bits 1 and 3 off. Bytes 71 and 75 hold odd values
    // next to the edited ones, so a write that is too wide or one byte off shows up in the
    // whole-image comparisons.
    return wordImage(FleetSize,
                     {{116, 9},
                      {118, 5},
                      {120, 569},
                      {122, 8},
                      {124, 334},
                      {126, 0},
                      {128, 10},
                      {130, 300},
                      {132, 530},
                      {134, 65535}},
                     {{72, report}, {73, hour}, {74, 0x85}, {71, 0x3C}, {75, 0xA7}});
}

// Takes the image by value, so the caller's copy stays as it was and the result can serve as an
// expectation. An offset past the end throws from at() instead of lengthening the image.
Bytes withBytes(Bytes image, const std::map<std::size_t, std::uint8_t>& bytes) {
    for (const auto& [offset, value] : bytes)
        image.at(offset) = value;
    return image;
}

// The writes of a save: the hour (when written), the report and exception bytes, the items.
std::vector<TableWrite> saveWrites(bool hour) {
    // The order matters, since the tests compare this list with the recorded writes element by
    // element. With the hour there are 13 entries: three single bytes, then ten words from 116 to
    // 134.
    std::vector<TableWrite> out;
    if (hour)
        out.push_back({73, 1});
    out.push_back({72, 1});
    out.push_back({74, 1});
    for (int offset = 116; offset <= 134; offset += 2)
        out.push_back({offset, 2});
    return out;
}

class FltEventScreen : public FleetScreenTruck {
protected:
    // The base set-up comes first and the default image goes in last, so a test that needs other
    // bytes calls setFleet again before it opens the screen.
    void SetUp() override {
        FleetScreenTruck::SetUp();
        setFleet(eventImage());
    }

    void setFleet(const Bytes& image) { side(142)->addTable(FleetTable, image, 244); }

    // Opens the screen at the given step through the menu button named here. The tests check the
    // result for null before they use it.
    FltEvent* open(int step) { return openFromFleetMenu<FltEvent>(step, "cmdFleetEvents"); }
};

TEST_F(FltEventScreen, UnchangedSaveKeepsEveryByteAtEachStep) {
    // One step from each band. The next-driver box is hidden at 16 and shown at 69, and the item
    // lists differ too, yet the same stored bytes have to survive at each of them.
    for (const int step : {16, 28, 69}) {
        SCOPED_TRACE(step);
        setFleet(eventImage());
        freshMsgBoxes();
        FltEvent* screen = open(step);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->state(), State::Editing);
        // Clears what was recorded while the screen opened, so the list compared below holds the
        // writes of the save alone.
        truck().clearReceived();
        saveAndLeave(screen);
        EXPECT_EQ(eeprom(FleetTable), eventImage());
        // Nothing was edited, yet the full list is expected: the save writes its fields whether or
        // not they changed, and the image stays identical because the same values go back.
        EXPECT_EQ(tableWrites(FleetTable), saveWrites(true));
        EXPECT_EQ(session::sessionState().ProgDataType, 3) << "the fleet data history";
    }
}

TEST_F(FltEventScreen, ShowsTheStoredValuesAndUnknownOnesByNumber) {
    FltEvent* screen = open(69);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->pos(), QPoint(0, 0));
    EXPECT_TRUE(screen->check("Check1")->isChecked());
    EXPECT_FALSE(screen->check("Check2")->isChecked());
    // isVisibleTo asks whether the box would show if the screen were shown, so the check doesn't
    // depend on the window being on display.
    EXPECT_TRUE(screen->check("chkDENextDrv")->isVisibleTo(screen));
    EXPECT_TRUE(screen->check("chkDENextDrv")->isChecked());
    EXPECT_FALSE(screen->check("Check4")->isChecked());
    EXPECT_TRUE(screen->combo("Combo11")->isEnabled());
    // The list has entries for the hours of a day. The stored 30 gets an entry of its own, which
    // is how an unchanged save can write 30 back.
    EXPECT_EQ(screen->combo("Combo11")->currentText(), "Unknown hour (30)");
    // Exception byte 0x85 is 1000 0101. Bits 0 to 6 belong to Check5 to Check11, which ticks
    // Check5 and Check7; bit 7 has no box and must simply be kept.
    const std::vector<bool> exceptions{true, false, true, false, false, false, false};
    for (int i = 0; i < 7; ++i) {
        const QString name = QString("Check%1").arg(i + 5);
        EXPECT_EQ(screen->check(name)->isChecked(), exceptions[static_cast<std::size_t>(i)])
            << name.toStdString();
    }
    const std::vector<QString> items{"Unknown item (id 9)",
                                     "Unknown item (id 5)",
                                     "Distance in Sweet Spot",
                                     "Engine Running Time",
                                     "Vehicle Overspeed Time - All Conditions",
                                     "Disabled",
                                     "Current Date & Time",
                                     "PTO 1 Time",
                                     "Percent Qualified Idle Fuel",
                                     "Unknown item (id 65535)"};
    // Box i shows the word at 116 + 2 * i; box 2, for example, shows 569 from offset 120.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(screen->itemBox(i)->currentText(), items[static_cast<std::size_t>(i)]) << i;
    // The stored id here is 8 but its position in the list at step 69 is 5, so an index must never
    // be taken for an id.
    EXPECT_EQ(screen->itemBox(3)->currentIndex(), 5) << "positions follow the shown list";
    EXPECT_EQ(screen->itemBox(4)->count(), 39);
    // Box 0 holds id 9, which this step doesn't know, so it has one entry more than the 39 of box
    // 4, whose id 334 is in the list.
    EXPECT_EQ(screen->itemBox(0)->count(), 40) << "the unknown id after the list";
    screen->cmdCancel_Click();

    // The same bytes are read again at a lower step. Id 5 now has a name and id 569 has lost its
    // own, so the names depend on the step and not on the stored data.
    screen = open(16);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->check("chkDENextDrv")->isVisibleTo(screen));
    EXPECT_FALSE(screen->check("chkDENextDrv")->isEnabled());
    EXPECT_EQ(screen->itemBox(1)->currentText(), "Power Cycles");
    EXPECT_EQ(screen->itemBox(2)->currentText(), "Unknown item (id 569)");
    EXPECT_EQ(screen->itemBox(4)->count(), 45);
    screen->cmdCancel_Click();
}

TEST_F(FltEventScreen, EditsWriteTheirBitsAndWordsWithOtherBitsKept) {
    using Edit = std::function<void(FltEvent*)>;
    // One edit with its whole expected effect. Bytes not named in the map must equal the image
    // that was read, so a stray write fails the case.
    struct Case {
        int step;
        Edit edit;
        std::map<std::size_t, std::uint8_t> changed; // the bytes that change
        bool hourWritten;
    };
    const Case cases[] = {
        // Below 69 bit 2 goes back as read; the daily report off: the hour stays unwritten.
        {16,
         [](FltEvent* s) {
             // click() sends the clicked signal as a technician's press would, while setChecked()
             // doesn't. Unticking the report must also grey out the hour and its label.
             s->check("Check1")->click();
             EXPECT_FALSE(s->combo("Combo11")->isEnabled());
             EXPECT_FALSE(s->label("Label4")->isEnabled());
             // With the daily report already off, 0xF5 loses bit 0 and gains bit 1, giving 0xF6.
             // Bit 2 stays set although its box is hidden at this step.
             s->check("Check2")->setChecked(true);
             // Check5 is bit 0 and Check11 is bit 6, so 0x85 becomes 0x84 and then 0xC4, with the
             // unshown bit 7 kept.
             s->check("Check5")->setChecked(false);
             s->check("Check11")->setChecked(true);
             s->itemBox(0)->setCurrentIndex(8); // "Engine Running Time"
             s->itemBox(1)->setCurrentIndex(0); // "Disabled"
         },
         {{72, 0xF6}, {74, 0xC4}, {116, 8}, {118, 0}},
         false},
        // From 69 bit 2 follows its box; list positions differ from the catalogue order.
        {69,
         [](FltEvent* s) {
             // Clearing bit 2 turns 0xF5 into 0xF1. At this step the box is shown, so it decides
             // the bit.
             s->check("chkDENextDrv")->setChecked(false);
             s->combo("Combo11")->setCurrentIndex(3);
             // Id 569 is 0x0239 and is stored low byte first: 0x39 at 122 and 0x02 at 123.
             s->itemBox(3)->setCurrentIndex(38); // "Distance in Sweet Spot"
             s->itemBox(4)->setCurrentIndex(5);  // "Engine Running Time"
             // Duplicates are accepted: boxes 4 and 6 both end up with id 8. Word 128 changes in
             // its low byte only, from 10 to 8, because its high byte was already 0.
             s->itemBox(6)->setCurrentIndex(5);  // the same item twice
         },
         {{72, 0xF1}, {73, 3}, {122, 569 & 0xFF}, {123, 569 >> 8}, {124, 8}, {125, 0}, {128, 8}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // The previous case has saved its edits into the table, so the image is put back before
        // the screen opens again.
        setFleet(eventImage());
        freshMsgBoxes();
        FltEvent* screen = open(c.step);
        ASSERT_NE(screen, nullptr);
        c.edit(screen);
        truck().clearReceived();
        saveAndLeave(screen);
        EXPECT_EQ(eeprom(FleetTable), withBytes(eventImage(), c.changed));
        EXPECT_EQ(tableWrites(FleetTable), saveWrites(c.hourWritten));
    }
}

TEST_F(FltEventScreen, TheHourFollowsTheDailyReport) {
    // Off when read: the hour is not read; ticking the box writes "0:00" before the report.
    setFleet(eventImage(0xF0, 17));
    FltEvent* screen = open(28);
    ASSERT_NE(screen, nullptr);
    // The stored 17 is a valid hour, yet nothing is selected: with bit 0 clear the screen leaves
    // the hour aside. Ticking the box therefore starts from hour 0, and the save replaces 17 with
    // 0.
    EXPECT_EQ(screen->combo("Combo11")->currentIndex(), -1);
    EXPECT_FALSE(screen->combo("Combo11")->isEnabled());
    screen->check("Check1")->click();
    EXPECT_TRUE(screen->combo("Combo11")->isEnabled());
    truck().clearReceived();
    saveAndLeave(screen);
    EXPECT_EQ(eeprom(FleetTable), withBytes(eventImage(0xF0, 17), {{72, 0xF1}, {73, 0}}));
    EXPECT_EQ(tableWrites(FleetTable), saveWrites(true));

    // Unticked and ticked again: the stored hour past 23 is kept.
    setFleet(eventImage());
    screen = open(28);
    ASSERT_NE(screen, nullptr);
    // Two clicks bring the box back to ticked. The hour read earlier has to return, not the 0:00
    // that a report switched on for the first time gets.
    screen->check("Check1")->click();
    screen->check("Check1")->click();
    EXPECT_EQ(screen->combo("Combo11")->currentText(), "Unknown hour (30)");
    saveAndLeave(screen);
    EXPECT_EQ(eeprom(FleetTable), eventImage());
}

TEST_F(FltEventScreen, HintsAndHelpTopics) {
    FltEvent* screen = open(69);
    ASSERT_NE(screen, nullptr);
    const auto mouse = QEvent::Enter;
    const auto focus = QEvent::FocusIn;
    const auto overspeed = [](const char* name) {
        return QString("Triggers a Driver Event when the \"%1\" threshold is exceeded.").arg(name);
    };
    // Each row gives a widget, the event that triggers the hint, the expected text and the help
    // topic number. Label4 and Combo11 share a text and a topic but are reached in different ways,
    // by mouse and by focus.
    expectHelp(
        screen,
        {
            {screen->check("Check1"), mouse,
             "Programs K-DOR to write a Driver Event Summary report at a specified time each day.",
             155},
            {screen->check("chkDENextDrv"), mouse,
             "Programs K-DOR to write a Driver Event Summary report at the next driver change.",
             250},
            {screen->label("Label4"), mouse,
             "Sets the time of day when the daily report will be generated.", 40},
            {screen->combo("Combo11"), focus,
             "Sets the time of day when the daily report will be generated.", 40},
            {screen->check("Check6"), mouse, "Triggers a Driver Event when PTO 2 is engaged.", 36},
            {screen->check("Check7"), mouse, overspeed("Fueled Engine Overspeed"), 33},
            {screen->check("Check11"), mouse, overspeed("Vehicle Overspeed, All Conditions"), 38},
            {screen->findChild<QWidget*>("Frame3"), mouse,
             "These parameters set which items will be included in the Driver Event summary "
             "report.",
             39},
            {screen->cmdCancel(), focus, "Return to the Fleet Menu", 1},
        });
    // Qt takes a single ampersand in a group title as a shortcut mark, so the title property holds
    // two where one is displayed.
    EXPECT_TRUE(screen->findChild<QWidget*>("Frame3")->property("title").toString().contains(
        "Current Time && Date"));
    screen->cmdCancel_Click();
}

TEST_F(FltEventScreen, NoWritesNothing) {
    FltEvent* screen = open(69);
    ASSERT_NE(screen, nullptr);
    screen->check("Check2")->setChecked(true);
    screen->itemBox(0)->setCurrentIndex(1);
    truck().clearReceived();
    // The answer is set up before the click, because the save asks its question while the click is
    // being handled.
    answer(MsgBoxResult::No);
    screen->cmdSaveExit_Click();
    EXPECT_EQ(screen->state(), State::Editing);
    // After No the edits remain on the open screen and the focus rests on Cancel, not on the save
    // button.
    EXPECT_EQ(screen->focusWidget(), screen->cmdCancel());
    EXPECT_TRUE(tableWrites(FleetTable).empty());
    EXPECT_EQ(eeprom(FleetTable), eventImage());
    screen->cmdCancel_Click();
    EXPECT_EQ(eeprom(FleetTable), eventImage());
}

TEST_F(FltEventScreen, ARefusedReadOffersOnlyCancel) {
    // The fault has to be in place before opening, since the screen reads its values then. Offset
    // 74 is the exception byte, so one failed byte is enough to block the whole screen.
    side(142)->setReadFault(FleetTable, 74, {sim::ReplyFault::Kind::refusal, 1, 0, {}, 0, -1});
    FltEvent* screen = open(69);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state(), State::ReadFailed);
    EXPECT_FALSE(screen->cmdSaveExit()->isEnabled());
    EXPECT_TRUE(screen->cmdCancel()->isEnabled());
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown().back().title, "Read Error");
    side(142)->clearFaults();
    truck().clearReceived();
    // QPointer turns null once the widget is destroyed, so waiting on it works where the plain
    // screen pointer would be left dangling.
    QPointer<QWidget> watch(screen);
    screen->cmdCancel_Click();
    ASSERT_TRUE(waitGone(watch));
    EXPECT_TRUE(tableWrites(FleetTable).empty());
    EXPECT_EQ(eeprom(FleetTable), eventImage());
}

TEST_F(FltEventScreen, ARefusedWriteStopsTheSaveWithoutHistory) {
    FltEvent* screen = open(69);
    ASSERT_NE(screen, nullptr);
    screen->combo("Combo11")->setCurrentIndex(5);
    screen->check("Check2")->setChecked(true);
    screen->check("Check6")->setChecked(true);
    // The hour is written; the report byte is refused.
    side(142)->setFault(sim::Request::tableWrite,
                        {sim::ReplyFault::Kind::refusal, 1, 0, {}, 1, -1});
    // An earlier save may have left 3 here. Starting from 0 lets the last check tell that this
    // save set nothing.
    session::sessionState().ProgDataType = 0;
    truck().clearReceived();
    answer(MsgBoxResult::Yes);
    QPointer<QWidget> watch(screen);
    screen->cmdSaveExit_Click();
    // Unlike the answer No, a refused write closes the screen, so it must not be used after this
    // line.
    ASSERT_TRUE(waitGone(watch));
    side(142)->clearFaults();
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown().back().title, "Programming Error");
    // The refused report byte is listed too, because it was sent. The exception byte and the items
    // never follow.
    EXPECT_EQ(tableWrites(FleetTable), (std::vector<TableWrite>{{73, 1}, {72, 1}}));
    // There is no rollback: hour 5 stays in the controller's RAM image, while the report and
    // exception edits never arrive.
    EXPECT_EQ(ram(FleetTable), withBytes(eventImage(), {{73, 5}}));
    EXPECT_EQ(session::sessionState().ProgDataType, 0) << "no history";
}

} // namespace

// The parameter menu against the simulated truck: the catalogue as check boxes, the limits of
// both displays, the default selection in the settings store and the way to the monitor.
#include "tvx3_fixture.h"

#include "hub_check.h"

#include "diagnostics/livedata/commands.h"
#include "diagnostics/livedata/parammenu.h"
#include "diagnostics/shell/mainmenu.h"

#include "session/settings.h"

#include "forms/help.h"
#include "forms/twips.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <optional>

using namespace tvx3test;

namespace {

// The settings key that the tests read, fill and delete directly. The menu reports it under
// HKEY_CURRENT_USER when it cannot be opened.
const std::string RavororKey = "Software\\Kelvor Zoruda, Inc\\Ravoror Software";
// The message texts are compared character for character, so the two blanks after "Only" and
// before "Unselect" must stay.
const QString StandardMessage = "Only  30 parameters can be selected.  Unselect a parameter.";
const QString AdvancedMessage = "Only  7 parameters can be selected for the advanced display.";
const QString PromptText = "Select the parameters that you want to view";

// Builds the expected value of "View Parameters": 60 slots of two bytes, the row number first and
// a blank after it, with unused slots left as two blanks. Row numbers count from 1, so rows 0, 4
// and 11 are passed as 1, 5 and 12 and give 1, ' ', 5, ' ', 12, ' ' and then blanks. At most 60
// numbers fit, as the index is not checked. Number 32 needs a marker in its second byte, which
// this helper does not write.
std::vector<std::uint8_t> storedBytes(std::vector<std::uint8_t> rowNumbers) {
    std::vector<std::uint8_t> bytes(120, ' ');
    for (std::size_t k = 0; k < rowNumbers.size(); ++k)
        bytes[2 * k] = rowNumbers[k];
    return bytes;
}

} // namespace

class ParamMenuScreen : public Tvx3Truck {
protected:
    void openMenu() {
        click("MonitorParams");
        // A failed ASSERT in a helper ends the helper only; the calling test runs on.
        ASSERT_NE(screen("ParamMenu"), nullptr);
    }
    // Started with the menu open.
    void startedInMenu() {
        started();
        openMenu();
    }
    // The main menu shown again (its activation rebuilds the catalogue), then the menu.
    void reopen() {
        window->showMainMenu();
        openMenu();
    }
    // Gives Next a screen to open. The menu has to be opened after this for NextB to be enabled,
    // so the tests call it before openMenu() or reopen().
    void registerMonitor() {
        window->screenRegistry().add(tvx3::livedata::ParamMonitorCommand, [](tvx3::MDIMain& main) {
            return new StandInScreen(main, "ParamMonitor");
        });
    }
    // The menu with both display options, as it will be once the advanced display is built.
    void offerAdvancedDisplay() {
        // Registered under the menu's own name, so it takes effect at the next opening; an open
        // menu keeps its displays.
        window->screenRegistry().add("ParamMenu", [](tvx3::MDIMain& main) {
            return new tvx3::livedata::ParamMenu(
                main, tvx3::livedata::ParamMenu::Displays::StandardAndAdvanced);
        });
    }
    // Changes only the part number in the session state. The catalogue and the AdvancedEngine flag
    // follow when the main menu is shown again, so a reopen() has to come after it.
    void useAdvancedEngine(bool on) {
        session::sessionState().EecuSoftwarePart = on ? "7QZ334A" : "7QZ335";
    }
    // The boxes are numbered from 100: row 0 is ParamList(100) and row 53, the last, is
    // ParamList(153).
    QCheckBox* paramBox(int row) const {
        return control<QCheckBox>(("ParamList(" + std::to_string(100 + row) + ")").c_str());
    }
    void clickBox(int row) {
        QCheckBox* b = paramBox(row);
        ASSERT_NE(b, nullptr) << row;
        // click() works on a hidden button too, so without this check a test could check a box
        // that no user can reach.
        ASSERT_TRUE(b->isVisible()) << row;
        b->click();
    }
    // A click toggles, so the range must be unchecked beforehand if the boxes are to end up
    // checked. Boxes over the display's limit are clicked as well and refused by the menu.
    void clickBoxes(int first, int count) {
        for (int row = first; row < first + count; ++row)
            clickBox(row);
    }
    // Reads the boxes on the screen, hidden ones included. selectedRows() reads the catalogue's
    // flags instead; the two differ from a click until Next takes the choice over.
    std::vector<int> checkedRows() const {
        std::vector<int> rows;
        for (int row = 0; row < 54; ++row)
            if (paramBox(row)->isChecked())
                rows.push_back(row);
        return rows;
    }
    std::vector<int> selectedRows() const {
        std::vector<int> rows;
        const auto& d = tvx3::programData();
        for (int row = 0; row < d.ParamCount; ++row)
            if (d.ParamCatalogue[static_cast<std::size_t>(row)].Selected == 1)
                rows.push_back(row);
        return rows;
    }
    std::vector<QString> shownTexts() const {
        std::vector<QString> texts;
        for (const auto& b : boxes.shown())
            texts.push_back(b.text);
        return texts;
    }
    // Reads the raw value past the settings reader, so the stored bytes are checked apart from the
    // code that decodes them.
    std::optional<platform::RegValue> storedView() const {
        return platform::Registry().queryValue(RavororKey, "View Parameters");
    }
    // The default selection in memory: row numbers counted from 1, with 0 in an unused slot. It is
    // a reference so that tests can wipe it before ReadSettings() and prove that the values come
    // from the store.
    std::array<std::int16_t, 60>& defaults() const {
        return session::sessionState().settings.DefaultSelections;
    }
    // Looked up afresh on each call, because the notice goes away by itself; a null result means
    // that none is there.
    QWidget* notice() const { return window->findChild<QWidget*>("defaults_message"); }
    QString status() const { return window->PromptBox()->text(); }
};

TEST_F(ParamMenuScreen, ShowsTheCatalogueWithTheRunsSelection) {
    started();
    auto& d = tvx3::programData();
    // Flags set directly in the catalogue, without a click, so that the check marks seen later can
    // come only from the menu's loading.
    d.ParamCatalogue[3].Selected = 1;
    d.ParamCatalogue[40].Selected = 1;
    d.AdvancedDisplay = true; // chosen earlier on an engine of the advanced family
    openMenu();
    ASSERT_EQ(d.ParamCount, 50);
    for (int row = 0; row < 54; ++row) {
        SCOPED_TRACE(row);
        QCheckBox* b = paramBox(row);
        ASSERT_NE(b, nullptr);
        // The screen has 54 boxes and this engine 50 parameters: boxes 50 to 53 exist but stay
        // hidden.
        EXPECT_EQ(b->isVisible(), row < 50);
        if (row < 50) {
            EXPECT_EQ(b->text().toStdString(),
                      d.ParamCatalogue[static_cast<std::size_t>(row)].caption);
        }
    }
    EXPECT_EQ(checkedRows(), (std::vector<int>{3, 40}));
    EXPECT_EQ(status(), PromptText);
    // The prompt is kept in the program data as well as on the status line, and both must agree.
    EXPECT_EQ(d.PromptText, PromptText.toStdString());
    EXPECT_FALSE(control<QRadioButton>("optDisplayType(0)")->isVisible());
    EXPECT_FALSE(control<QRadioButton>("optDisplayType(1)")->isVisible());
    EXPECT_FALSE(d.AdvancedDisplay) << "no advanced display on this engine";
    EXPECT_TRUE(boxes.shown().empty());

    // The two columns of 26 rows.
    using platform::twipsToPixels;
    // Positions count from the parent widget. Rows are 240 twips apart, so row 25 stands at 480 +
    // 240 * 25 = 6480, and row 26 starts the second column back at 480.
    EXPECT_EQ(paramBox(0)->pos(), QPoint(twipsToPixels(120), twipsToPixels(480)));
    EXPECT_EQ(paramBox(25)->pos(), QPoint(twipsToPixels(120), twipsToPixels(480 + 240 * 25)));
    EXPECT_EQ(paramBox(26)->pos(), QPoint(twipsToPixels(3480), twipsToPixels(480)));
    EXPECT_EQ(paramBox(26)->parentWidget()->objectName(), "PictureContents");
    // Box 52 lies beyond the two columns and hangs on Picture1 directly, not on the contents that
    // scroll.
    EXPECT_EQ(paramBox(52)->parentWidget()->objectName(), "Picture1");
    EXPECT_TRUE(control("DefaultSelections")->isDefault());
}

// The menu the program registers offers both displays on an advanced engine and keeps the
// advanced display chosen earlier in the run.
TEST_F(ParamMenuScreen, TheProgramOffersTheAdvancedDisplay) {
    // offerAdvancedDisplay() is left out on purpose: the registration under test is the program's
    // own.
    started();
    useAdvancedEngine(true);
    tvx3::programData().AdvancedDisplay = true;
    reopen();
    ASSERT_TRUE(tvx3::programData().AdvancedEngine);
    EXPECT_EQ(paramBox(36)->text(), "Boost Pressure (439)");
    EXPECT_TRUE(control<QRadioButton>("optDisplayType(0)")->isVisible());
    EXPECT_TRUE(control<QRadioButton>("optDisplayType(1)")->isVisible());
    EXPECT_TRUE(control<QRadioButton>("optDisplayType(1)")->isChecked());
    EXPECT_TRUE(tvx3::programData().AdvancedDisplay);
    // Eight clicks from an empty selection: seven are taken, and the eighth brings the one message
    // and stays unchecked.
    clickBoxes(0, 8);
    ASSERT_EQ(boxes.shown().size(), 1u) << "the advanced display's limit";
    EXPECT_EQ(boxes.shown()[0].text,
              "Only  7 parameters can be selected for the advanced display.");
    EXPECT_EQ(checkedRows().size(), 7u);
}

TEST_F(ParamMenuScreen, AThirtyFirstBoxIsRefused) {
    startedInMenu();
    clickBoxes(0, 30);
    EXPECT_TRUE(boxes.shown().empty());
    clickBox(35);
    EXPECT_EQ(shownTexts(), std::vector<QString>{StandardMessage});
    EXPECT_FALSE(paramBox(35)->isChecked());
    EXPECT_EQ(checkedRows().size(), 30u);
    // Unchecking brings nothing; then a box may be checked again.
    clickBox(0);
    // Unchecking row 0 leaves 29, so row 35, refused a moment ago, now becomes the thirtieth
    // without a message.
    clickBox(35);
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(paramBox(35)->isChecked());

    // A selection of 31 rows loads as 30: the load checks like a click.
    auto& d = tvx3::programData();
    for (int row = 0; row < 31; ++row)
        d.ParamCatalogue[static_cast<std::size_t>(row)].Selected = 1;
    // The 31 flagged rows load in ascending order. Rows 0 to 29 fill the limit and row 30 is
    // refused, which adds exactly one message to the one shown before.
    reopen();
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown().back().text, StandardMessage);
    EXPECT_EQ(checkedRows().size(), 30u);
    EXPECT_FALSE(paramBox(30)->isChecked());
}

TEST_F(ParamMenuScreen, SavesRestoresAndClearsTheDefault) {
    startedInMenu();
    for (int row : {11, 0, 4})
        clickBox(row);
    window->setmessage("something");
    // The rows were clicked as 11, 0, 4 but are stored in catalogue order and counted from 1, as
    // 1, 5, 12. The save fills the store and the defaults in memory together, and it clears the
    // text put on the status line just before.
    click("ChangeDefault");
    const auto stored = storedView();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, platform::RegType::String);
    EXPECT_EQ(stored->data, storedBytes({1, 5, 12}));
    EXPECT_EQ(defaults()[0], 1);
    EXPECT_EQ(defaults()[1], 5);
    EXPECT_EQ(defaults()[2], 12);
    EXPECT_EQ(defaults()[3], 0);
    EXPECT_TRUE(boxes.shown().empty());
    ASSERT_NE(notice(), nullptr);
    EXPECT_TRUE(notice()->isVisible());
    EXPECT_EQ(notice()->findChild<QLabel*>()->text(), "Defaults saved");
    EXPECT_TRUE(status().isEmpty());

    // Command1 empties the boxes but not the saved default, so the three check marks that return
    // can come only from DefaultSelections.
    click("Command1");
    EXPECT_TRUE(checkedRows().empty());
    click("DefaultSelections");
    EXPECT_EQ(checkedRows(), (std::vector<int>{0, 4, 11}));
    // Enter: Default Selections, the default button.
    click("Command1");
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window->currentScreen(), Qt::Key_Return);
    EXPECT_EQ(checkedRows(), (std::vector<int>{0, 4, 11}));

    // The notice clears the status line and goes after two seconds.
    window->setmessage("something");
    // The status line was filled again after the save had cleared it, so its being empty here is
    // the work of the notice as it goes. Ten seconds leave a slow machine room beyond the two.
    ASSERT_TRUE(waitFor([&] { return notice() == nullptr; }, 10s));
    EXPECT_TRUE(status().isEmpty());

    // The settings reader reads the saved value back.
    defaults().fill(0);
    // The defaults were zeroed first; without that, the values left in memory by the save would
    // satisfy the checks below.
    session::ReadSettings();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(defaults()[0], 1);
    EXPECT_EQ(defaults()[1], 5);
    EXPECT_EQ(defaults()[2], 12);
    EXPECT_EQ(defaults()[3], 0);

    // Nothing checked: 120 blanks, and the default unchecks everything.
    click("Command1");
    // An empty selection is a valid default. It is stored as 60 blank slots, and restoring it has
    // to uncheck rows 1 to 3, not leave the boxes as they are.
    click("ChangeDefault");
    ASSERT_TRUE(storedView());
    EXPECT_EQ(storedView()->data, storedBytes({}));
    clickBoxes(1, 3);
    click("DefaultSelections");
    EXPECT_TRUE(checkedRows().empty());
}

// Row 31 has the number 32, which is also the code of a blank. Followed by the usual blank it
// would look just like an unused slot, so its second byte has to differ and the reader has to give
// 32 back.
TEST_F(ParamMenuScreen, RowThirtyTwoSurvivesTheStore) {
    startedInMenu();
    for (int row : {2, 31, 49})
        clickBox(row);
    click("ChangeDefault");
    const auto stored = storedView();
    ASSERT_TRUE(stored);
    const std::vector<std::uint8_t>& bytes = stored->data;
    ASSERT_EQ(bytes.size(), 120u);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], ' ');
    EXPECT_EQ(bytes[2], 32);
    EXPECT_NE(bytes[3], ' ') << "row 32 is marked";
    EXPECT_EQ(bytes[4], 50);
    // From byte 5 on, the blank after row number 50 and the 57 unused slots make 1 + 114 = 115
    // blanks.
    EXPECT_EQ(std::count(bytes.begin() + 5, bytes.end(), ' '), 115);

    defaults().fill(0);
    session::ReadSettings();
    EXPECT_EQ(defaults()[1], 32);
    click("Command1");
    click("DefaultSelections");
    EXPECT_EQ(checkedRows(), (std::vector<int>{2, 31, 49}));
}

TEST_F(ParamMenuScreen, AStoredDefaultSelectsRowPositions) {
    // Written by an earlier run, 100 bytes: slots 50 on keep their values; slots naming no row
    // of the catalogue are skipped.
    auto bytes = storedBytes({2, 51, 0, 20, 50});
    // 100 bytes hold 50 slots, ten fewer than a save writes today. The value is put in place
    // before the start, because the start reads the settings.
    bytes.resize(100);
    platform::Registry().setValue(RavororKey, "View Parameters",
                                  platform::RegValue{platform::RegType::String, bytes});
    startedInMenu();
    // The number 51 is kept in memory although the catalogue has 50 rows; it is left out only when
    // the default is applied.
    EXPECT_EQ(defaults()[1], 51);
    click("DefaultSelections");
    // The numbers 2, 20 and 50 become rows 1, 19 and 49. The 51 and the 0 select nothing, and they
    // do not end the list: the slots after them still count.
    EXPECT_EQ(checkedRows(), (std::vector<int>{1, 19, 49}));

    // An engine of another make: 19 rows, the same positions whatever stands there now.
    tvx3::programData().OtherMakeEngine = true;
    reopen();
    // With fewer than 20 rows the number 20 names no row any more, so of the stored numbers only 2
    // still finds one.
    ASSERT_LT(tvx3::programData().ParamCount, 20);
    click("DefaultSelections");
    EXPECT_EQ(checkedRows(), (std::vector<int>{1}));
    EXPECT_FALSE(paramBox(19)->isVisible());
}

TEST_F(ParamMenuScreen, SaveWithoutTheSettingsKeySaysSoAndKeepsTheSelection) {
    startedInMenu();
    // Deleted after the start, so that it is the save that meets the missing key.
    ASSERT_TRUE(platform::Registry().deleteKey(RavororKey));
    clickBox(6);
    click("ChangeDefault");
    EXPECT_EQ(
        shownTexts(),
        std::vector<QString>{
            "Can't open key HKEY_CURRENT_USER\\Software\\Kelvor Zoruda, Inc\\Ravoror Software"});
    EXPECT_EQ(notice(), nullptr);
    // Row 6 is kept as 7. The memory is filled even though the store refused, so DefaultSelections
    // still works for the rest of the run.
    EXPECT_EQ(defaults()[0], 7) << "the selection in memory is kept";
    click("Command1");
    click("DefaultSelections");
    EXPECT_EQ(checkedRows(), std::vector<int>{6});
}

// Works through the limit of the advanced display in one run. The steps build on each other: the
// flags taken by the first Next, rows 0 to 11, are what the reopenings near the end load.
TEST_F(ParamMenuScreen, AdvancedDisplayTakesSeven) {
    started();
    registerMonitor();
    offerAdvancedDisplay();
    useAdvancedEngine(true);
    reopen();
    ASSERT_TRUE(tvx3::programData().AdvancedEngine);
    auto* standard = control<QRadioButton>("optDisplayType(0)");
    auto* advanced = control<QRadioButton>("optDisplayType(1)");
    ASSERT_TRUE(standard->isVisible() && advanced->isVisible());
    EXPECT_TRUE(standard->isChecked());
    EXPECT_EQ(paramBox(36)->text(), "Boost Pressure (439)");

    // Twelve chosen in the standard display, then the advanced one: one message, all kept.
    clickBoxes(0, 12);
    // Changing the display checks the limit once for the whole selection and unchecks nothing,
    // unlike a single click over the limit.
    advanced->click();
    EXPECT_EQ(shownTexts(), std::vector<QString>{AdvancedMessage});
    EXPECT_EQ(checkedRows().size(), 12u);
    EXPECT_TRUE(tvx3::programData().AdvancedDisplay);
    EXPECT_EQ(status(), "You may select a maximum of 7 items.");
    // Next says it again and stays, with the flags taken.
    click("NextB");
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown().back().text, AdvancedMessage);
    ASSERT_NE(screen("ParamMenu"), nullptr);
    // Next writes the flags before it checks the limit, so the catalogue holds all twelve rows
    // although the menu stays open.
    EXPECT_EQ(tvx3::programData().SelectedCount, 12);
    EXPECT_EQ(selectedRows().size(), 12u);

    // An eighth box is refused.
    click("Command1");
    // Command1 has cleared the boxes only; the twelve flags in the catalogue remain.
    clickBoxes(0, 7);
    EXPECT_EQ(boxes.shown().size(), 2u);
    clickBox(20);
    EXPECT_EQ(boxes.shown().size(), 3u);
    EXPECT_FALSE(paramBox(20)->isChecked());

    // Thirty kept from the standard display: a thirty-first breaks both limits.
    standard->click();
    // The standard display comes first, since the advanced one would refuse the boxes after the
    // seventh. Changing over with thirty checked brings a message of its own, so the count is
    // taken after that.
    click("Command1");
    clickBoxes(0, 30);
    advanced->click();
    const std::size_t shown = boxes.shown().size();
    clickBox(40);
    ASSERT_EQ(boxes.shown().size(), shown + 2);
    EXPECT_EQ(boxes.shown()[shown].text, StandardMessage);
    EXPECT_EQ(boxes.shown()[shown + 1].text, AdvancedMessage);
    EXPECT_FALSE(paramBox(40)->isChecked());

    // A default of ten rows restores the first seven, one message for each other.
    standard->click();
    EXPECT_EQ(status(), "You may select a maximum of 30 items.");
    EXPECT_FALSE(tvx3::programData().AdvancedDisplay);
    click("Command1");
    clickBoxes(10, 10);
    click("ChangeDefault");
    advanced->click();
    const std::size_t before = boxes.shown().size();
    // The boxes are emptied before the default is applied: ten rows are checked now and seven
    // afterwards. Rows 10 to 16 fit, and rows 17, 18 and 19 bring one message each.
    click("DefaultSelections");
    EXPECT_EQ(boxes.shown().size(), before + 3);
    EXPECT_EQ(checkedRows(), (std::vector<int>{10, 11, 12, 13, 14, 15, 16}));

    // The choice holds for the next opening, which loads the selection within its limit.
    reopen();
    EXPECT_TRUE(control<QRadioButton>("optDisplayType(1)")->isChecked());
    EXPECT_EQ(checkedRows().size(), 7u) << "the twelve rows taken by Next load as seven";

    // On an engine without the advanced display it is never chosen.
    useAdvancedEngine(false);
    // Twelve flags are within the standard limit of 30, so on this engine Next goes on to the
    // monitor without a message.
    reopen();
    EXPECT_FALSE(control<QRadioButton>("optDisplayType(1)")->isVisible());
    EXPECT_FALSE(tvx3::programData().AdvancedDisplay);
    click("NextB");
    EXPECT_NE(screen("ParamMonitor"), nullptr);
}

TEST_F(ParamMenuScreen, NextHandsTheChoiceOnAndMainMenuDropsIt) {
    started();
    // Without a registered monitor Next has nowhere to go and must be disabled. After
    // registerMonitor() the menu is opened anew to find it.
    window->screenRegistry().remove(tvx3::livedata::ParamMonitorCommand);
    openMenu();
    EXPECT_FALSE(control("NextB")->isEnabled()) << "no monitor to open";
    registerMonitor();
    reopen();
    ASSERT_TRUE(control("NextB")->isEnabled());
    clickBox(7);
    clickBox(1);
    click("NextB");
    ASSERT_NE(screen("ParamMonitor"), nullptr);
    // Row 7 was clicked before row 1, but flags have no order, so the rows come out as the
    // catalogue has them.
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 7}));
    EXPECT_EQ(tvx3::programData().SelectedCount, 2);

    reopen();
    EXPECT_EQ(checkedRows(), (std::vector<int>{1, 7}));
    clickBox(1);
    // The boxes now show rows 3 and 7, while the flags still say 1 and 7. Main Menu leaves without
    // writing the flags.
    clickBox(3);
    window->setmessage("something");
    click("MainMenuB");
    ASSERT_NE(screen("MainMenu"), nullptr);
    EXPECT_TRUE(status().isEmpty());
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 7})) << "changes are dropped";

    // No minimum.
    openMenu();
    // The menu opens with rows 1 and 7 checked. After clearing, Next has to take the empty
    // selection too and reset both old flags.
    click("Command1");
    click("NextB");
    EXPECT_NE(screen("ParamMonitor"), nullptr);
    EXPECT_TRUE(selectedRows().empty());
    EXPECT_EQ(tvx3::programData().SelectedCount, 0);
}

TEST_F(ParamMenuScreen, HintsAndHelpTopics) {
    startedInMenu();
    struct Case {
        const char* control; // null: the screen itself
        const char* status;
        int topic; // -1: left as it was
    };
    const Case cases[] = {
        {nullptr, "You may select a maximum of 30 items.", -1},
        {"ButtonFrame", "You may select a maximum of 30 items.", -1},
        {"PictureContents", "SAE Parameter Menu", -1},
        {"DefaultSelections", "Default Selections", 174},
        {"ChangeDefault", "Save as Default", 183},
        {"Command1", "Clear current selections", 168},
        {"NextB", "Next", -1},
        {"MainMenuB", "Main Menu", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control ? c.control : "the screen");
        QWidget* w = c.control ? control<QWidget>(c.control) : window->currentScreen();
        ASSERT_NE(w, nullptr);
        // 5 serves as a marker: a control without a topic must leave it alone. The topic is set on
        // the screen, whichever control the pointer enters. The status line is emptied as well, so
        // that the text of the case before cannot pass for this one.
        platform::setHelpContextId(window->currentScreen(), 5);
        window->setmessage("");
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(w, &enter);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(platform::helpContextId(window->currentScreen()), c.topic < 0 ? 5 : c.topic);
    }
}

TEST_F(ParamMenuScreen, FocusScrollsTheList) {
    startedInMenu();
    auto* bar = control<QScrollBar>("VScroll1");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 1600);
    struct Case {
        const char* target;
        int from;
        int to;
    };
    // Rows 22 to 25 need the bar at 50, 300, 550 and 800 at least, 250 more for each row. Focus
    // moves the bar only if it stands lower: row 23 takes it from 250 to 300 but leaves 400. The
    // buttons below bring it back to 0.
    const Case cases[] = {
        {"ParamList(122)", 0, 50},    {"ParamList(122)", 25, 25},
        {"ParamList(123)", 250, 300}, {"ParamList(123)", 400, 400},
        {"ParamList(124)", 0, 550},   {"ParamList(125)", 700, 800},
        {"ParamList(125)", 900, 900}, {"ParamList(121)", 0, 0},
        {"ParamList(149)", 0, 0},     {"NextB", 800, 0},
        {"DefaultSelections", 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " from " << c.from);
        bar->setValue(c.from);
        // Sent directly, so the case needs neither an active window nor a real change of focus.
        QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(control<QWidget>(c.target), &focus);
        EXPECT_EQ(bar->value(), c.to);
        // The contents move up by the bar's value in twips, so a bar at 800 puts them at -800
        // twips.
        EXPECT_EQ(control<QWidget>("PictureContents")->y(), platform::twipsToPixels(-c.to));
    }
}

TEST_F(ParamMenuScreen, MonitorParametersFollowsTheMenuStates) {
    started();
    auto* menu = qobject_cast<tvx3::MainMenu*>(window->currentScreen());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(control("MonitorParams")->isEnabled()) << "connected";
    // State 1 comes last because the menu is opened by this button right after the loop. The first
    // pair gives the list its element type.
    for (const auto& [state, enabled] : {std::pair{2, false}, {3, false}, {1, true}}) {
        SCOPED_TRACE(state);
        menu->SetMenuButtons(state);
        EXPECT_EQ(control("MonitorParams")->isEnabled(), enabled);
    }
    openMenu();
    click("MainMenuB");
    ASSERT_NE(screen("MainMenu"), nullptr);
    EXPECT_TRUE(control("MonitorParams")->isEnabled()) << "the state holds";
}

TEST_F(ParamMenuScreen, EveryCaptionFits) {
    started();
    offerAdvancedDisplay();
    useAdvancedEngine(true);
    reopen();
    ASSERT_TRUE(control<QRadioButton>("optDisplayType(1)")->isVisible());
    hubtest::expectRowTableHolds(window->currentScreen(), tvx3::livedata::ParamMenu::rows());
    hubtest::expectCaptionsFit(window.get());
    // The notice exists only after a save and was not covered by the check of the window, so it is
    // checked by itself.
    click("ChangeDefault");
    ASSERT_NE(notice(), nullptr);
    hubtest::expectCaptionsFit(notice());
}

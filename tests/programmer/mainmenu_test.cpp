// The main menu against the simulated truck: layouts by software step and option bytes, the
// tool id, the buttons' preparation, Preferences and Quit.
#include "shell_fixture.h"

#include "mainmenu.h"

#include "session/dalcoreextras.h"
#include "session/passwordaccess.h"
#include "session/utility.h"

#include "forms/captionfit.h"

#include "box_titles.h"
#include "fault_lines.h"
#include "prefs_standin.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <cstring>
#include <set>

namespace {

using namespace shelltest;

// Runs the main menu on a bare window against a simulated truck and checks what its labels, its
// buttons and the session state show afterwards. A test first sets what the truck answers, then
// starts the shell with or without a connection, and then calls loadedMenu(), because Form_Load()
// fills the menu from the session as it stands at that moment. A click runs to its end before
// click() returns, so typed input and the script's onPump callback have to be in place beforehand.
// TearDown() drops the window ahead of the fixture's own teardown, and the raw menu pointer must
// not be used after that.
class MainMenuTest : public ShellTruck {
protected:
    void TearDown() override {
        window.reset();
        ShellTruck::TearDown();
    }

    // The quit handler goes in before Form_Load() and just counts, so CmdQuit can be pressed
    // without ending the test program. The pointer returned is the one kept in the menu member.
    qwl3::MainMenu* loadedMenu() {
        menu = new qwl3::MainMenu(window.get());
        menu->setQuitHandler([this] { ++quits; });
        menu->Form_Load();
        return menu;
    }

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Null until loadedMenu() has run. The window is passed as parent and deletes the menu, so no
    // test may delete it.
    qwl3::MainMenu* menu = nullptr;
    int quits = 0;
};

struct LayoutCase {
    // The two digits after "7QZ3" give the software step the cases name: "7QZ341B03" is step 41.
    const char* softwareId;
    // Option byte number to value. A byte left out of the map counts as clear, as in the step 79
    // case for bytes 15 and 86.
    std::map<int, std::uint8_t> optionBytes;
    const char* transmissionLine; // empty: hidden
    const char* engineLine;
    // Filled by position in the cases: Allison, Super 10 Top 2, other make's engine.
    session::InstalledComponentFlags flags;
};

// WithParamInterface and not TestWithParam, because the fixture already brings in ::testing::Test
// and a second copy of that base would make the class ambiguous.
class MainMenuLayouts : public MainMenuTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MainMenuLayouts, LinesFlagsAndButtonsFollowTheOptionTable) {
    const LayoutCase& c = GetParam();
    setVecuId(c.softwareId);
    setOptionBytes(c.optionBytes);
    connectedShell();
    loadedMenu();
    const auto& flags = session::sessionState().InstalledComponents;
    EXPECT_EQ(flags.AllisonInstalled, c.flags.AllisonInstalled);
    EXPECT_EQ(flags.Top2Installed, c.flags.Top2Installed);
    EXPECT_EQ(flags.OtherMakeEngine, c.flags.OtherMakeEngine);
    // isVisibleTo() asks whether the label would show once the menu does. The window is not shown
    // in this test, so isVisible() would be false for a label that is switched on as well.
    EXPECT_EQ(menu->Label7()->isVisibleTo(menu), std::string(c.transmissionLine) != "");
    if (std::string(c.transmissionLine) != "") {
        EXPECT_EQ(menu->Label7()->text(), c.transmissionLine);
    }
    EXPECT_EQ(menu->Label6()->text(), c.engineLine);

    const std::array<const char*, 6> kept{"CmdViewPrint", "CmdProgVehicle", "CmdEditOwner",
                                          "CmdSetTime",   "CmdUtilities",   "CmdQuit"};
    const std::array<const char*, 5> others{"CmdVehicleECU", "CmdUnitPump", "CmdEngineECU",
                                            "CmdProgFleet", "CmdMMonitor"};
    for (const char* name : others)
        EXPECT_EQ(menu->button(name)->isVisibleTo(menu), !c.flags.OtherMakeEngine) << name;
    if (c.flags.OtherMakeEngine) {
        // The kept buttons close up into one column, in the order of the array. Positions are in
        // units of 15 to the pixel: the first sits at (184, 112), each next one 40 pixels lower,
        // and CmdQuit at 4680 / 15 = 312.
        int top = 1680;
        for (const char* name : kept) {
            EXPECT_EQ(menu->button(name)->geometry().topLeft(), QPoint(2760 / 15, top / 15))
                << name;
            top += 600;
        }
    } else {
        EXPECT_EQ(menu->button("CmdMMonitor")->geometry().topLeft(), QPoint(5040 / 15, 1440 / 15));
        EXPECT_EQ(menu->button("CmdViewPrint")->geometry().topLeft(), QPoint(480 / 15, 1440 / 15));
    }
    // Every caption, the installed lines and the tool id among them, fits its control.
    std::string faults;
    // The faults are joined into one string, so a failure prints them all at once and not just the
    // first.
    for (const std::string& f : platform::captionFaults(menu))
        faults += f + "\n";
    EXPECT_EQ(faults, "");
    // Picture1 shows the tools' logo over its whole place.
    auto* picture = menu->findChild<QLabel*>("Picture1");
    ASSERT_NE(picture, nullptr);
    const QImage logo = picture->pixmap().toImage();
    ASSERT_EQ(logo.size(), picture->size());
    // Every second pixel in both directions is enough to tell a drawing from a flat fill, which
    // would leave a single colour in the set.
    std::set<QRgb> colours;
    for (int y = 0; y < logo.height(); y += 2)
        for (int x = 0; x < logo.width(); x += 2)
            colours.insert(logo.pixel(x, y));
    EXPECT_GT(colours.size(), 3u) << "a drawn logo, not an empty picture";
    // A QRgb of 0 is fully transparent black, so the middle of the logo must really have been
    // painted.
    EXPECT_NE(logo.pixel(logo.width() / 2, logo.height() / 2), 0u);
}

// Steps 12 and 16 are given the same three option bytes, so the difference in their transmission
// line comes from the software step alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainMenuLayouts,
    ::testing::Values(
        // Step 12: no option byte is read.
        LayoutCase{"7QZ312A01", {{9, 1}, {15, 1}, {17, 1}}, "", "Kelvor Engine Installed", {}},
        // Step 16: Allison, but Super 10 Top 2 and the engine make are not read yet.
        LayoutCase{"7QZ316A01",
                   {{9, 1}, {15, 1}, {17, 1}},
                   "Allison Transmission Installed",
                   "Kelvor Engine Installed",
                   {true, false, false}},
        // Step 20 with another make's engine: the reduced layout.
        LayoutCase{"7QZ320A01", {{17, 1}}, "", "Cummins Engine Installed", {false, false, true}},
        // Step 41: Super 10 Top 2 is read after Allison and wins the line.
        LayoutCase{"7QZ341B03",
                   {{9, 1}, {15, 2}},
                   "Super 10 Top 2 Tranmission Installed",
                   "Kelvor Engine Installed",
                   {true, true, false}},
        // Step 79: bytes 9 and 87 set, 15 and 86 clear.
        LayoutCase{"7QZ379A01",
                   {{9, 1}, {87, 1}},
                   "UltraShift Transmission Installed",
                   "Kelvor Engine Installed",
                   {true, false, false}},
        // Step 76 with Liberant only.
        LayoutCase{"7QZ376A01",
                   {{86, 1}},
                   "Liberant Transmission Installed",
                   "Kelvor Engine Installed",
                   {false, false, false}}));

// The serial depends on the machine the test runs on. The test therefore asks getMediaID() itself
// and accepts either outcome, as long as the label agrees with it.
TEST_F(MainMenuTest, ToolIdIsTheVolumeSerialAsThePasswordDialogShowsIt) {
    connectedShell();
    loadedMenu();
    std::array<std::uint8_t, 28> buffer{};
    if (session::dal::getMediaID(buffer.data()) == 0) {
        EXPECT_EQ(menu->Label5()->text(), "No serial number");
    } else {
        std::uint32_t serial = 0;
        // The serial lies four bytes into the buffer. It is copied out because the byte array
        // promises no alignment for a 32-bit read.
        std::memcpy(&serial, buffer.data() + 4, sizeof serial);
        EXPECT_EQ(menu->Label5()->text().toStdString(), session::ToolIdText(serial));
    }
}

TEST_F(MainMenuTest, WithoutAnOpenPortOnlyPreferencesAboutAndQuit) {
    startShell();
    loadedMenu();
    for (const char* name :
         {"CmdViewPrint", "CmdProgVehicle", "CmdVehicleECU", "CmdEngineECU", "CmdProgFleet",
          "CmdEditOwner", "CmdMMonitor", "CmdUnitPump", "CmdSetTime"})
        EXPECT_FALSE(menu->button(name)->isEnabled()) << name;
    // These three stay usable without a truck, so the user can still correct the settings, read
    // the version or leave.
    for (const char* name : {"CmdUtilities", "Command1", "CmdQuit"})
        EXPECT_TRUE(menu->button(name)->isEnabled()) << name;
    EXPECT_FALSE(menu->Label6()->isVisibleTo(menu));
    EXPECT_FALSE(menu->Label7()->isVisibleTo(menu));
}

// About: the version under the program's name as the program titles its boxes, the whole
// title shown.
TEST_F(MainMenuTest, AboutShowsTheVersionUnderTheWholeProgramTitle) {
    startShell();
    loadedMenu();
    const QString title = QString::fromStdString(session::qwl3Profile().programName);
    platform::setMsgBoxProgramTitle(title);
    menu->button("Command1")->click();
    // Cleared before the first ASSERT, which returns from the test on failure and would otherwise
    // leave the title set for the tests that follow.
    platform::setMsgBoxProgramTitle(QString());
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].text, "Ombrell  v2.9.4");
    EXPECT_EQ(msgBoxes->shown()[0].title, title);
    const std::vector<std::string> faults = testsupport::boxTitleFaults(msgBoxes->shown());
    EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
}

// An open port alone does not enable a button. One without a screen behind it stays disabled until
// a test registers one with setScreen(), as the next two tests do.
TEST_F(MainMenuTest, ButtonsOfScreensNotYetBuiltStayDisabled) {
    connectedShell();
    loadedMenu();
    for (const char* name : {"CmdViewPrint", "CmdProgVehicle", "CmdEngineECU", "CmdProgFleet",
                             "CmdEditOwner", "CmdMMonitor", "CmdUnitPump"})
        EXPECT_FALSE(menu->button(name)->isEnabled()) << name;
    for (const char* name : {"CmdVehicleECU", "CmdSetTime", "CmdUtilities", "CmdQuit", "Command1"})
        EXPECT_TRUE(menu->button(name)->isEnabled()) << name;
    // The leading blank is part of the caption.
    EXPECT_EQ(menu->button("CmdViewPrint")->text(), " View/Print Current Parameters");
}

TEST_F(MainMenuTest, AScreenButtonConnectsAsksThePasswordAndShowsItsScreen) {
    controller(142)->setFaults({});
    connectedShell();
    QWidget* shown = nullptr;
    loadedMenu();
    // The factory gets the main window as parent for the new screen and the menu as the hub. It
    // sets the captured pointer, which therefore stays null if the click never gets as far as the
    // screen.
    menu->setScreen("CmdProgVehicle", [&](QWidget* main, QWidget* hub) {
        EXPECT_EQ(hub, menu);
        shown = new QWidget(main);
        return shown;
    });
    // Form_Load() ran before the screen was registered and left this button disabled. The enabling
    // is run again, since click() does nothing on a disabled button.
    menu->SetMainMenuEnabled(1);
    window->show();
    menu->show();
    script->typing = {typed("SIMVEH")};
    menu->button("CmdProgVehicle")->click();
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(menu->button("CmdProgVehicle")->isEnabled()) << "enabled again while hidden";
    // Comparing the whole list also proves that the click led to one access and no second.
    EXPECT_EQ(side(142)->accesses(), (std::vector<sim::ProprietarySide::Access>{{1, true, false}}));
}

TEST_F(MainMenuTest, ARefusedPasswordLeavesTheMenuShownAndEnabled) {
    controller(142)->setFaults({});
    connectedShell();
    bool shown = false;
    loadedMenu();
    menu->setScreen("CmdEditOwner", [&](QWidget* main, QWidget*) {
        shown = true;
        return new QWidget(main);
    });
    menu->SetMainMenuEnabled(1);
    window->show();
    menu->show();
    // With the password dialog cancelled the factory must not run at all, and the menu has to come
    // back usable, not hidden or locked.
    script->typing = {cancelled()};
    menu->button("CmdEditOwner")->click();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->button("CmdEditOwner")->isEnabled());
}

TEST_F(MainMenuTest, PreferencesRunsTheConfigurationReconnectsAndRereadsTheOptions) {
    setOptionBytes({{9, 0}});
    connectedShell();
    loadedMenu();
    // The Tag "False" marks the button as ruled out by a declined clock check. The enabling after
    // the reconnect has to respect it, which the check near the end confirms.
    menu->button("CmdMMonitor")->setProperty("Tag", "False");
    EXPECT_FALSE(menu->Label7()->isVisibleTo(menu));
    // Changed behind the menu's back after loading: Label7 can pick up byte 9 only if the options
    // are read again after the reconnect.
    setOptionBytes({{9, 1}});
    setenv("KDOR_PREFS_VALUES", "Units=Metric", 1);
    bool enabledDuringConnect = false;
    int pumps = 0;
    int hourglassPumps = 0;
    script->onPump = [&] {
        // Accumulated with "or" over all wait rounds, so a single round with one of these buttons
        // enabled is remembered to the end.
        enabledDuringConnect = enabledDuringConnect || menu->button("CmdSetTime")->isEnabled() ||
                               menu->button("CmdUtilities")->isEnabled();
        const QCursor* pointer = QGuiApplication::overrideCursor();
        ++pumps;
        hourglassPumps += pointer && pointer->shape() == Qt::WaitCursor ? 1 : 0;
    };
    menu->button("CmdUtilities")->click();
    // The callback holds references to this function's locals and must not outlive them.
    script->onPump = nullptr;
    EXPECT_EQ(prefsRuns(), 1);
    EXPECT_FALSE(enabledDuringConnect);
    // Integer halves: with 11 rounds at least 6 must show the hourglass. Without any round the
    // test fails too, as 0 is not greater than 0.
    EXPECT_GT(hourglassPumps, pumps / 2) << "the busy state shows while the link reopens";
    // Qt keeps override cursors on a stack, so null means that each hourglass set was also taken
    // off again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(session::sessionState().PortOpen) << "closed after the successful connect";
    EXPECT_TRUE(session::sessionState().settings.MetricUnits);
    EXPECT_TRUE(menu->button("CmdSetTime")->isEnabled());
    EXPECT_FALSE(menu->button("CmdMMonitor")->isEnabled()) << "declined clock check holds";
    EXPECT_TRUE(session::sessionState().InstalledComponents.AllisonInstalled);
    EXPECT_EQ(menu->Label7()->text(), "Allison Transmission Installed");
}

// Records the paints of a widget: whether the hourglass showed, whether a close would be held,
// and how often the adapter had been opened at each.
class PaintWatch : public QObject {
public:
    // Keeps a pointer and a reference and owns neither: the widget and the adapter must outlive
    // the watch.
    PaintWatch(QWidget* watched, const sim::SimAdapter& adapter)
        : watched_(watched), adapter_(adapter) {
        watched->installEventFilter(this);
    }
    struct Paint {
        int connects;
        bool hourglass;
        bool closeHeld;
    };
    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == watched_ && event->type() == QEvent::Paint) {
            const QCursor* pointer = QGuiApplication::overrideCursor();
            paints.push_back({adapter_.connects(), pointer && pointer->shape() == Qt::WaitCursor,
                              session::InsideWait()});
        }
        // False lets the event go on to the widget, so watching does not stop it from being
        // painted.
        return false;
    }

private:
    QWidget* watched_;
    const sim::SimAdapter& adapter_;
};

// The main window comes back painted, with the hourglass, before the link is opened again: the
// opening waits without drawing the window.
TEST_F(MainMenuTest, PreferencesPaintsTheMenuAndShowsTheWaitBeforeReconnecting) {
    connectedShell();
    loadedMenu();
    window->show();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    const int connects = adapter.connects();
    PaintWatch watch(menu, adapter);
    menu->button("CmdUtilities")->click();
    ASSERT_EQ(adapter.connects(), connects + 1) << "the link was opened again";
    ASSERT_FALSE(watch.paints.empty());
    // The count noted at a paint tells which side of the reopening it fell on. With one opening so
    // far, the first paint must still note 1 although the count ends at 2.
    EXPECT_EQ(watch.paints.front().connects, connects)
        << "the first paint came only once the link was being opened";
    EXPECT_TRUE(watch.paints.front().hourglass);
    EXPECT_TRUE(watch.paints.front().closeHeld) << "a close while it is drawn waits";
}

// The configuration program is waited for as the truck is (the fixture's watchdog sees the window
// thread's rounds throughout): while it is open the kernel's wait rounds go on (the program's
// dialogs process the windows' events at each), the main window stays hidden with the hourglass,
// and the link opens again only once it has ended.
TEST_F(MainMenuTest, PreferencesKeepsTheEventLoopWhileTheConfigurationProgramIsOpen) {
    connectedShell();
    loadedMenu();
    window->show();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    const int runs = prefsRuns();
    const int connects = adapter.connects();
    // Set up before the click, so that the program is held open from its start until let() is
    // called.
    testsupport::PrefsStandInHold hold(home.root() / "prefs-hold");
    bool clicked = false;
    int rounds = 0;
    bool hiddenWithHourglass = true;
    bool linkClosed = true;
    script->onPump = [&] {
        // A round counts from the click for as long as the run counter keeps its old value. Rounds
        // of the reconnect after the program has ended are left out.
        if (!clicked || prefsRuns() != runs)
            return;
        const QCursor* pointer = QGuiApplication::overrideCursor();
        hiddenWithHourglass = hiddenWithHourglass && !window->isVisible() && pointer &&
                              pointer->shape() == Qt::WaitCursor;
        linkClosed =
            linkClosed && !session::sessionState().PortOpen && adapter.connects() == connects;
        // The release has to come from inside a wait round, because click() does not return while
        // the program is open. The test for exactly 3 calls let() once.
        if (++rounds == 3)
            hold.let();
    };
    clicked = true;
    menu->button("CmdUtilities")->click();
    clicked = false;
    script->onPump = nullptr;
    EXPECT_EQ(prefsRuns(), runs + 1);
    EXPECT_GE(rounds, 3) << "the window thread stood still while the program was open";
    EXPECT_TRUE(hiddenWithHourglass);
    EXPECT_TRUE(linkClosed);
    EXPECT_EQ(adapter.connects(), connects + 1) << "the link opened again afterwards";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(menu->button("CmdSetTime")->isEnabled());
}

TEST_F(MainMenuTest, PreferencesWithoutTheConfigurationProgramSaysSo) {
    // Taken away before the click, so that starting the program fails.
    std::filesystem::remove(shared() / "kelvor-config");
    connectedShell();
    loadedMenu();
    menu->button("CmdUtilities")->click();
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown()[0].text, "Could not execute the Kelvor Configuration Manager.");
    EXPECT_EQ(msgBoxes->shown()[0].title, platform::msgBoxProgramTitle());
}

TEST_F(MainMenuTest, QuitResetsClosesAndEnds) {
    connectedShell();
    loadedMenu();
    menu->button("CmdQuit")->click();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(session::sessionState().PortOpen);
    // At least one reset has to reach the controller besides the port being closed.
    EXPECT_GE(side(142)->resets(), 1);
}

TEST_F(MainMenuTest, HelpLineAndContextFollowTheFocus) {
    connectedShell();
    loadedMenu();
    window->show();
    menu->show();
    // Focus is set once the window is shown, because a hidden widget gets no focus event;
    // processEvents() then lets the change arrive before the help line is read.
    menu->button("CmdSetTime")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(menu->SSPanel1()->text(), "Set Time and Date");
    EXPECT_EQ(platform::helpContextId(menu), 197);
}

} // namespace

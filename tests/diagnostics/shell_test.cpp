// TVX3's start-up, main menu and parameter catalogue against the simulated truck.
#include "tvx3_fixture.h"

#include "prefs_standin.h"

#include "diagnostics/livedata/snapshot.h"
#include "diagnostics/shell/defaultcontroller.h"
#include "diagnostics/shell/mainmenu.h"

#include "session/utility.h"

#include "box_titles.h"
#include "fault_lines.h"
#include "forms/singleinstance.h"
#include "held_input.h"
#include "prefs_standin.h"
#include "second_start.h"
#include "stop_case.h"

#include <QCursor>
#include <QTimer>
#include <functional>

using namespace tvx3test;
using platform::MsgBoxResult;

class Startup : public Tvx3Truck {};

TEST_F(Startup, ConnectsShowsTheNoticeAndReadsTheVehicleOnce) {
    ASSERT_TRUE(startProgram());
    EXPECT_EQ(window->windowTitle(), "Sendral  V3.2");
    EXPECT_EQ(dialogs->notices, std::vector<std::string>{"Using RP1210A connection"});
    ASSERT_NE(screen("MainMenu"), nullptr);
    const auto& d = tvx3::programData();
    EXPECT_FALSE(d.ConnectedAtStart);
    EXPECT_EQ(d.ChassisSerialNumber, "K30412");
    EXPECT_EQ(d.VehicleVIN, "1KDOR3SIM00000042");
    EXPECT_EQ(d.ParamCount, 50);
    EXPECT_TRUE(control("FaultCodes")->isEnabled());
    EXPECT_TRUE(control("Quit")->isEnabled());
    EXPECT_TRUE(control("Diagnostics")->isEnabled());
    EXPECT_TRUE(control("MonitorParams")->isEnabled());
    ASSERT_NE(control("SpecialDiagnostic"), nullptr);
    EXPECT_TRUE(control("SpecialDiagnostic")->isEnabled());
    EXPECT_TRUE(window->PromptBox()->text().isEmpty());
    EXPECT_FALSE(session::sessionState().LoggedFaults);
    EXPECT_TRUE(boxes.shown().empty());
    // Step 41: the other-make and transmission flags are read, the step-76 flags are not.
    const auto reads = ramMonitorReads();
    for (int entry : {345, 220, 540, 541})
        EXPECT_NE(std::find(reads.begin(), reads.end(), entry), reads.end()) << entry;
    for (int entry : {797, 798})
        EXPECT_EQ(std::find(reads.begin(), reads.end(), entry), reads.end()) << entry;

    // Returning to the menu reads nothing again and keeps the selections; the faults logged
    // on the way are forgotten, as at every showing of the menu.
    tvx3::programData().ParamCatalogue[3].Selected = 1;
    truck().clearReceived();
    click("FaultCodes");
    session::sessionState().LoggedFaults = true;
    click("Back");
    ASSERT_NE(screen("MainMenu"), nullptr);
    EXPECT_FALSE(session::sessionState().LoggedFaults);
    EXPECT_TRUE(ramMonitorReads().empty());
    EXPECT_EQ(tvx3::programData().ParamCatalogue[3].Selected, 1);
    EXPECT_EQ(tvx3::programData().ParamCatalogue[3].caption, "Cruise Control Low Set Limit Speed");
}

TEST_F(Startup, FirstStartRunsTheConfigurationProgram) {
    platform::Registry store;
    store.deleteValue(CommonStoreKey, "Port Number");
    store.deleteValue(CommonStoreKey, "Device ID");
    setenv("KDOR_PREFS_VALUES", "Port Number:=1;Device ID=1", 1);
    ASSERT_TRUE(startProgram());
    EXPECT_EQ(prefsRuns(), 1);
    EXPECT_EQ(session::sessionState().KDOR_Step_Number, 41);
    ASSERT_NE(screen("MainMenu"), nullptr);
}

TEST_F(Startup, QuitInTheConnectDialogEndsWithoutANotice) {
    // The serial driver has no port here: the connect loop's dialog answers Quit, and the
    // program ends without a notice.
    platform::Registry store;
    store.setDword(CommonStoreKey, "Use Hwlink", 1);
    EXPECT_FALSE(startProgram());
    EXPECT_TRUE(dialogs->notices.empty());
    EXPECT_GE(dialogs->connectErrors, 1);
    EXPECT_FALSE(session::sessionState().PortOpen);
    // Nothing is left for the session to end after the application has gone.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the connect's pointer left on";
}

// A case whose program does not start ends there, with what the start said: here the adapter's
// refusal of a device it does not offer.
TEST_F(Startup, AFailedStartEndsTheCaseWithItsReason) {
    platform::Registry().setString(CommonStoreKey, "Device ID", "2");
    try {
        started();
        ADD_FAILURE() << "the case went on past the failed start";
    } catch (const testsupport::CaseStopped& stop) {
        const std::string why = stop.what();
        EXPECT_TRUE(why.starts_with("TVX3 did not start: ")) << why;
        EXPECT_NE(why.find("the connect-error dialog shown 1 time(s), last \"The adapter \"SIMRP\" "
                           "(Simulated K-DOR III truck) refused the connection to device 2 "
                           "(error 134)\""),
                  std::string::npos)
            << why;
    }
}

// The connect-error dialog's Preferences with the configuration program left open a while:
// the window thread runs its event loop throughout (the fixture's watchdog), and the settings
// it stores connect.
TEST_F(Startup, ConnectErrorPreferencesKeepsTheEventLoopWhileTheConfigurationProgramIsOpen) {
    platform::Registry store;
    store.setDword(CommonStoreKey, "Use Hwlink", 1);
    setenv("KDOR_PREFS_VALUES", "Use Hwlink:=0", 1);
    setenv(testsupport::PrefsStayVariable, "1500", 1);
    bool answered = false;
    startingConnectErrorAnswer = [&answered] {
        const bool first = !answered;
        answered = true;
        return first ? session::ConnectErrorChoice::Preferences : session::ConnectErrorChoice::Quit;
    };
    ASSERT_TRUE(startProgram());
    EXPECT_EQ(prefsRuns(), 1);
    EXPECT_EQ(dialogs->connectErrors, 1);
    EXPECT_NE(screen("MainMenu"), nullptr);
}

TEST_F(Startup, UnsupportedStepCarriesOnAsStep12) {
    Bytes id = bytesOf("7QZ399B03");
    id.push_back(255);
    controller(142)->setData(234, id);
    ASSERT_TRUE(startProgram());
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().front().text, "VECU software version is not known");
    EXPECT_EQ(session::sessionState().KDOR_Step_Number, 12);
    const auto reads = ramMonitorReads();
    EXPECT_EQ(std::find(reads.begin(), reads.end(), 540), reads.end());
    EXPECT_FALSE(tvx3::programData().OtherMakeEngine);
    EXPECT_FALSE(tvx3::programData().Super10Trans);
}

TEST_F(Startup, AMissingDictionaryEndsTheProgramAndClosesTheLink) {
    std::filesystem::remove(shared() / "fdict32.so");
    EXPECT_FALSE(startProgram());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "Could not open " + QString::fromStdString(shared().string()) + "/fdict32.so");
    EXPECT_EQ(boxes.shown()[0].title, "Error");
    EXPECT_FALSE(session::sessionState().PortOpen);
    EXPECT_FALSE(adapter.connected());
}

// One TVX3 runs for each user, whatever settings profile a start uses.
TEST_F(Startup, ASecondInstanceRaisesTheRunningOneAndEndsBeforeConnecting) {
    platform::SingleInstance running("tvx3");
    int raised = 0;
    running.onRaise = [&raised](const std::function<void()>& done) {
        ++raised;
        done();
    };
    ASSERT_TRUE(running.acquire());
    // This start has a settings profile of its own.
    const testsupport::TempHome otherProfile;
    qputenv("HOME", QByteArray::fromStdString(home.root().string()));
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(home.runtimeDir().string()));
    const int connects = adapter.connects();
    EXPECT_FALSE(startProgram());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("There is already an active instance"));
    EXPECT_EQ(boxes.shown()[0].title, "...duplicate instance.");
    EXPECT_EQ(adapter.connects(), connects);
    EXPECT_TRUE(waitFor([&raised] { return raised == 1; }));
    platform::setMsgBoxProgramTitle("Sendral");
    QCoreApplication::setApplicationName("Sendral");
}

// The program itself, started again by the same user with another settings profile, raises
// the running one (it once kept its lock in the profile's state folder and ran beside it).
TEST_F(Startup, TheProgramStartedAgainWithAnotherProfileRaisesTheRunningOne) {
    ASSERT_TRUE(startProgram());
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(waitFor([&elsewhere] { return QApplication::activeWindow() == &elsewhere; }));
    testsupport::SecondStart second("tvx3", home.root() / "other-profile");
    EXPECT_TRUE(waitFor([this] { return QApplication::activeWindow() == window.get(); }, 120s))
        << second.report();
    watch.disarm(); // the test's own wait for the second start's end follows
}

TEST_F(Startup, OtherMakeEngineHidesSpecialDiagnosticsAndShortensTheCatalogue) {
    side(142)->setEntry(540, Bytes{1});
    side(142)->setEntry(541, Bytes{1});
    ASSERT_TRUE(startProgram());
    EXPECT_TRUE(tvx3::programData().OtherMakeEngine);
    EXPECT_TRUE(tvx3::programData().Super10Trans);
    EXPECT_TRUE(control("SpecialDiagnostic")->isHidden());
    EXPECT_EQ(tvx3::programData().ParamCount, 19);
}

// The About box opens centred on the main window with its title bar on the screen (it once
// opened at the screen's top left corner with its title bar off the screen).
TEST_F(Startup, TheAboutBoxOpensCentredOnTheMainWindow) {
    started();
    click("Command1");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, window->windowTitle());
    const std::vector<std::string> faults =
        testsupport::boxPlacementFaults(boxes.shown(), window.get());
    EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
}

class QuitTest : public Tvx3Truck {};

TEST_F(QuitTest, LoggedFaultsAskFirstAndCancelKeepsTheProgram) {
    started();
    session::sessionState().LoggedFaults = true;
    boxes.answer(MsgBoxResult::Cancel);
    click("Quit");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "The default controller has logged faults. You may want to "
                                     "clear the faults before exiting.");
    EXPECT_EQ(boxes.shown()[0].title, "Verify Clear Faults");
    EXPECT_FALSE(window->quitRequested());
    EXPECT_TRUE(session::sessionState().PortOpen);

    boxes.answer(MsgBoxResult::Ok);
    click("Quit");
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_TRUE(window->quitRequested());
    EXPECT_FALSE(session::sessionState().PortOpen);
}

TEST_F(QuitTest, EveryReturnToTheMainMenuForgetsLoggedFaults) {
    started();
    session::sessionState().LoggedFaults = true;
    click("FaultCodes");
    click("Back");
    ASSERT_NE(screen("MainMenu"), nullptr);
    EXPECT_FALSE(session::sessionState().LoggedFaults);
    click("Quit");
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(window->quitRequested());
}

TEST_F(QuitTest, WithoutLoggedFaultsQuitEndsAtOnce) {
    started();
    click("Quit");
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(window->quitRequested());
    EXPECT_FALSE(adapter.connected());
}

// From the Quit on, and from the main window's close (a quit too), the program takes no input
// while the link closes: no click, wheel turn or key of any row of the shared table, made at
// the first rounds of its waits, reaches the main window, and nothing starts.
class HeldWhileLeaving : public testsupport::HeldWhileLeavingOf<Tvx3Truck> {};

TEST_P(HeldWhileLeaving, NoInputReachesTheMainWindow) {
    const std::string way = leavingWay();
    const testsupport::WindowInput& input = leavingInput();
    SCOPED_TRACE(way + ", " + input.name);
    started();
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    QWidget* menu = screen("MainMenu");
    const int runs = prefsRuns();
    std::vector<std::string> reached;
    const int made = testsupport::inputWhile(
        dialogs->onPump, window.get(), input,
        [&] {
            if (way == "Quit")
                click("Quit");
            else
                window->close();
        },
        reached);
    EXPECT_GT(made, 0);
    EXPECT_TRUE(reached.empty()) << testsupport::faultLines(reached);
    EXPECT_EQ(window->currentScreen(), menu);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(prefsRuns(), runs);
    EXPECT_FALSE(adapter.connected());
    EXPECT_TRUE(way == "Quit" ? window->quitRequested() : !window->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Rows, HeldWhileLeaving, testsupport::leavingRows(),
                         testsupport::leavingRowName);

TEST(ParamCatalogue, RowsByEngineKind) {
    struct Case {
        bool otherMake, naturalGas, advanced;
        int count;
        int boostPid;
    };
    for (const Case c : {Case{false, false, false, 50, 102}, Case{false, true, false, 41, 102},
                         Case{true, false, true, 19, 439}, Case{true, true, false, 15, 102}}) {
        SCOPED_TRACE(testing::Message() << c.otherMake << c.naturalGas << c.advanced);
        std::array<tvx3::ParamCatalogueRow, tvx3::ParamCatalogueRows> rows;
        rows[60].caption = "kept";
        rows[0].Selected = 1;
        const int n = tvx3::BuildParamCatalogue(rows, c.otherMake, c.naturalGas, c.advanced);
        EXPECT_EQ(n, c.count);
        EXPECT_EQ(rows[60].caption, "kept");
        EXPECT_EQ(rows[0].Selected, 1);
        const auto boost = std::find_if(rows.begin(), rows.begin() + n, [](const auto& r) {
            return r.caption.starts_with("Boost Pressure");
        });
        ASSERT_NE(boost, rows.begin() + n);
        EXPECT_EQ(boost->PID, c.boostPid);
        EXPECT_EQ(boost->caption, "Boost Pressure (" + std::to_string(c.boostPid) + ")");
    }
    std::array<tvx3::ParamCatalogueRow, tvx3::ParamCatalogueRows> rows;
    tvx3::BuildParamCatalogue(rows, false, false, false);
    EXPECT_EQ(rows[0].caption, "Maximum Road Speed Limit");
    EXPECT_EQ(rows[49].caption, "PTO 4 Road Speed Limit");
    EXPECT_EQ(rows[49].PID, 0);
}

TEST(ParamCatalogue, AdvancedEngineParts) {
    EXPECT_TRUE(tvx3::IsAdvancedEnginePart("7QZ334A"));
    EXPECT_TRUE(tvx3::IsAdvancedEnginePart("x7qz386y"));
    EXPECT_TRUE(tvx3::IsAdvancedEnginePart("7QZ378A12"));
    EXPECT_FALSE(tvx3::IsAdvancedEnginePart("7QZ335"));
    EXPECT_FALSE(tvx3::IsAdvancedEnginePart(""));
}

class Preferences : public Tvx3Truck {
protected:
    void openUtilities() {
        started();
        click("Utilities");
        ASSERT_NE(screen("UtilitiesMenu"), nullptr);
    }
    void preferences(const char* values) {
        setenv("KDOR_PREFS_VALUES", values, 1);
        const int runs = prefsRuns();
        click("btnPrefs");
        EXPECT_EQ(prefsRuns(), runs + 1);
    }
};

// The configuration program left open a while: the window thread runs its event loop
// throughout (the fixture's watchdog), and the program's wait ends when it ends.
TEST_F(Preferences, TheWindowKeepsItsEventLoopWhileTheConfigurationProgramIsOpen) {
    openUtilities();
    setenv(testsupport::PrefsStayVariable, "1500", 1);
    preferences("");
    EXPECT_NE(screen("UtilitiesMenu"), nullptr);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Preferences, UnchangedSettingsKeepTheLink) {
    openUtilities();
    const int connects = adapter.connects();
    preferences("");
    // The configuration program was started over the main window, to stay above it.
    EXPECT_EQ(testsupport::prefsStandInCallers(home.root() / "prefs-runs"),
              std::vector<std::string>{std::to_string(window->winId())});
    EXPECT_EQ(adapter.connects(), connects);
    EXPECT_TRUE(session::sessionState().PortOpen);
    EXPECT_TRUE(adapter.connected());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Preferences, APortChangeReopensTheLink) {
    openUtilities();
    const int connects = adapter.connects();
    preferences("Port Number:=2");
    EXPECT_EQ(session::sessionState().settings.PortNumber, 2);
    EXPECT_EQ(adapter.connects(), connects + 1);
    EXPECT_TRUE(session::sessionState().PortOpen);
    // The reopened link reaches the truck.
    click("Back");
    click("FaultCodes");
    click("FaultTable");
    auto* s = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitFor([&] { return s->loaded(); }));
    EXPECT_TRUE(text("Text1").startsWith("Vehicle Management System"));
}

// The link's reopen after Preferences is a wait of the menu: a real click on Back meanwhile is
// dropped (it once left the menu, freed in the middle of the handler).
TEST_F(Preferences, BackDuringTheReopenIsDropped) {
    openUtilities();
    QWidget* menu = screen("UtilitiesMenu");
    const QPointer<QPushButton> back = control("Back");
    // Pressed at each round of the kernel's waits (the reopen's own round among them), not from
    // a timer that a loaded machine may not fire in time.
    int presses = 0;
    dialogs->onPump = [&] {
        if (back) {
            ++presses;
            QTest::mouseClick(back, Qt::LeftButton);
        }
    };
    preferences("Port Number:=2");
    dialogs->onPump = nullptr;
    EXPECT_GT(presses, 0);
    EXPECT_EQ(window->currentScreen(), menu);
    EXPECT_TRUE(session::sessionState().PortOpen);
    EXPECT_TRUE(control("btnPrefs")->isEnabled());
}

// Counts the paints of a widget while a condition holds.
class PaintCount : public QObject {
public:
    PaintCount(QWidget* watched, std::function<bool()> counting) : counting_(std::move(counting)) {
        watched->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && counting_())
            ++paints;
        return false;
    }

private:
    std::function<bool()> counting_;
};

// The configuration program is waited for as the truck is: while it is open the window thread
// keeps its event loop (timers fire, the menu is painted), clicks and keys on the menu reach
// nothing, and a close of the main window waits for the program's end and is then carried out.
TEST_F(Preferences, TheWindowAnswersWhileTheConfigurationProgramIsOpen) {
    openUtilities();
    QWidget* menu = screen("UtilitiesMenu");
    const int runs = prefsRuns();
    testsupport::PrefsStandInHold hold(home.root() / "prefs-hold");
    bool clicked = false;
    const auto programOpen = [&] { return clicked && prefsRuns() == runs; };
    PaintCount painted(menu, programOpen);
    int ticks = 0;
    bool closeHeld = false;
    std::size_t sentWhileOpen = 0;
    std::vector<std::string> looksLive;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!programOpen())
            return;
        switch (++ticks) {
        case 1:
            menu->update();
            // The menu looks busy as in its other waits: greyed, under the busy pointer.
            for (const char* name : {"Back", "btnPrefs", "Command1", "Command2"})
                if (control(name)->isEnabled())
                    looksLive.push_back(name);
            if (const QCursor* pointer = QGuiApplication::overrideCursor();
                !pointer || pointer->shape() != Qt::WaitCursor)
                looksLive.push_back("pointer");
            break;
        case 2:
            for (const char* name : {"Back", "btnPrefs", "Command1", "Command2"})
                QTest::mouseClick(control(name), Qt::LeftButton);
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space})
                QTest::keyClick(menu->focusWidget() ? menu->focusWidget() : menu, key);
            window->close();
            closeHeld = window->isVisible();
            break;
        default:
            if (painted.paints > 0) {
                sentWhileOpen = truck().received().size();
                hold.let();
            }
        }
    });
    probe.start(20);
    // What the menu's start sent has reached the truck.
    std::size_t sent = 0;
    ASSERT_TRUE(waitFor([&] {
        const std::size_t before = std::exchange(sent, truck().received().size());
        QTest::qWait(200);
        return truck().received().size() == before;
    }));
    truck().clearReceived();
    clicked = true;
    click("btnPrefs");
    clicked = false;
    probe.stop();
    EXPECT_EQ(prefsRuns(), runs + 1) << "one run: the second click reached nothing";
    EXPECT_GE(ticks, 3) << "the timers stood still while the program was open";
    EXPECT_GT(painted.paints, 0) << "the menu was not painted while the program was open";
    EXPECT_EQ(looksLive, std::vector<std::string>{}) << "live while the program was open";
    EXPECT_EQ(sentWhileOpen, 0u);
    EXPECT_TRUE(fileDialogs.asked().empty());
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(window->currentScreen(), menu);
    EXPECT_TRUE(closeHeld) << "the close did not wait for the program";
    EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }, 10s))
        << "the held close was not carried out";
}

TEST_F(Preferences, AConnectionTypeChangeReopensAndAFailedOpenLeavesThePortClosed) {
    openUtilities();
    // COM9 of the serial driver does not exist here.
    preferences("Use Hwlink:=1;Port Number:=9");
    EXPECT_FALSE(session::sessionState().settings.UseRP1210A);
    EXPECT_FALSE(adapter.connected());
    EXPECT_FALSE(session::sessionState().PortOpen);
    EXPECT_FALSE(session::sessionState().LinkUp);
}

TEST_F(Preferences, AUnitsChangeRebuildsTheUnitTables) {
    openUtilities();
    const std::string before = session::sessionState().UnitNames.Distance;
    const int connects = adapter.connects();
    preferences("Units=Metric");
    EXPECT_TRUE(session::sessionState().settings.MetricUnits);
    EXPECT_NE(session::sessionState().UnitNames.Distance, before);
    EXPECT_EQ(adapter.connects(), connects);
}

TEST_F(Preferences, SnapshotFilesAreShownAndPrinted) {
    openUtilities();
    const auto file = home.root() / "snap.prm";
    std::ofstream(file) << "Road Speed 55\r\nEngine Speed 1200\n";
    fileDialogs.answerPath(QString::fromStdString(file.string()));
    click("Command1");
    EXPECT_EQ(text("Text1"), "Road Speed 55\nEngine Speed 1200\n");
    fileDialogs.answerCancel();
    click("Command1");
    EXPECT_EQ(text("Text1"), "Road Speed 55\nEngine Speed 1200\n") << "cancel keeps the text";
    EXPECT_TRUE(boxes.shown().empty());

    const auto pdf = home.root() / "snap.pdf";
    fileDialogs.answerPath(QString::fromStdString(file.string()))
        .answerPrintToPdf(QString::fromStdString(pdf.string()));
    click("Command2");
    EXPECT_TRUE(std::filesystem::exists(pdf));
    fileDialogs.answerCancel();
    click("Command2");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Print Parameter Snapshots");
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgBoxIcon::Critical);
    click("Back");
    EXPECT_NE(screen("MainMenu"), nullptr);
}

// A file far larger than any snapshot (here 4 MB and a byte, a sparse file) is refused, not
// read into memory: Display leaves the box as it was and says why on the status line, Print
// says why in its box and asks for no printer.
TEST_F(Preferences, ASnapshotFileFarTooLargeIsRefusedWithItsReason) {
    openUtilities();
    const auto small = home.root() / "snap.prm";
    std::ofstream(small) << "Road Speed 55\r\n";
    const auto large = home.root() / "large.prm";
    std::ofstream(large).close();
    std::filesystem::resize_file(large, ::livedata::SnapshotFileLimit + 1);
    fileDialogs.answerPath(QString::fromStdString(small.string()))
        .answerPath(QString::fromStdString(large.string()));
    click("Command1");
    click("Command1");
    EXPECT_EQ(text("Text1"), "");
    EXPECT_EQ(window->PromptBox()->text().toStdString(), ::livedata::SnapshotTooLarge);
    EXPECT_TRUE(boxes.shown().empty());

    fileDialogs.answerPath(QString::fromStdString(large.string()));
    click("Command2");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text.toStdString(), ::livedata::SnapshotTooLarge);
    EXPECT_EQ(boxes.shown()[0].title, "Print Parameter Snapshots");
    EXPECT_EQ(fileDialogs.asked().size(), 3u) << "no printer dialog for a refused file";
}

// Display and Print open where the monitor writes its snapshots (the working folder), with the
// snapshot files shown first.
TEST_F(Preferences, SnapshotDialogsOpenWhereTheSnapshotsAreWritten) {
    struct WorkingFolder {
        std::filesystem::path was = std::filesystem::current_path();
        ~WorkingFolder() { std::filesystem::current_path(was); }
    } restore;
    const std::filesystem::path work = home.root() / "work";
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);
    openUtilities();
    fileDialogs.answerCancel().answerCancel();
    click("Command1");
    click("Command2");
    ASSERT_EQ(fileDialogs.asked().size(), 2u);
    for (const platform::AskedDialog& d : fileDialogs.asked()) {
        EXPECT_EQ(d.kind, platform::DialogKind::OpenFile);
        EXPECT_EQ(std::filesystem::path(d.dir.toStdString()), work);
        EXPECT_EQ(d.selectedFilter, "Snapshot Files (*.prm *.PRM)");
        EXPECT_TRUE(d.filter.split(";;").contains(d.selectedFilter)) << d.filter.toStdString();
    }
}

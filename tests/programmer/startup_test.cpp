// QWL3's start-up against the simulated truck: connect, connection notice, truck clock
// check, and the ways the program ends early; the single-instance lock.
#include "shell_fixture.h"

#include "form15.h"
#include "forms/singleinstance.h"
#include "mainmenu.h"
#include "mdiform1.h"

#include "fault_lines.h"
#include "held_input.h"
#include "prefs_standin.h"
#include "second_start.h"
#include "stop_case.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using namespace shelltest;

// Compared whole with a box's text, so the line breaks count as much as the words.
const QString DateCheckText =
    "Truck Date/Time is NOT in acceptable range with PC Date/Time.\r\n"
    "The Maintenance Monitor will be disabled unless the Date/Time is changed.\r\n"
    "Do you want change the Date/Time?";

// The simulated truck with a main window in front of it. The window is a member built with the
// fixture object, so it exists before SetUp runs, but nothing connects until a test calls
// Form_Load. That leaves each test room to change the truck, the answers or the menu first.
class Startup : public ShellTruck {
protected:
    // The base SetUp comes first because the lines after it use the truck it provides. With no
    // faults and the clock at the PC's time, a plain start has nothing to report, so a test sees
    // only the trouble it sets up itself.
    void SetUp() override {
        ShellTruck::SetUp();
        controller(142)->setFaults({});
        truckClockFromNow(0);
        startShell();
    }
    // The window goes before the base takes down the truck and shell; left to the member's own
    // destruction, it would outlive them.
    void TearDown() override {
        form.reset();
        ShellTruck::TearDown();
    }

    // The first box with this text decides: its title and its OK/Cancel buttons must match as
    // well.
    bool dateCheckShown() const {
        for (const auto& b : msgBoxes->shown())
            if (b.text == DateCheckText)
                return b.title == "Date/Time Check" &&
                       b.buttons == platform::MsgBoxButtons::OKCancel;
        return false;
    }

    // A stand-in screen for the Maintenance Monitor, so that its button can be enabled.
    void withMonitorScreen() {
        // Tests call this before Form_Load, so the screen is already registered when the start
        // decides on the button. The widget gets the main window as its parent, which then owns
        // it.
        form->mainMenu()->setScreen("CmdMMonitor",
                                    [](QWidget* main, QWidget*) { return new QWidget(main); });
    }

    std::error_code ec;
    std::unique_ptr<qwl3::MDIForm1> form = std::make_unique<qwl3::MDIForm1>();
};

TEST_F(Startup, ATruckThatAnswersReachesTheMainMenu) {
    ASSERT_TRUE(form->Form_Load());
    EXPECT_EQ(form->windowTitle(), "Ombrell  v2.9");
    EXPECT_TRUE(form->ConnectedAtStart());
    EXPECT_TRUE(session::sessionState().PortOpen);
    EXPECT_EQ(shell->notices, std::vector<std::string>{"Using RP1210A connection"});
    EXPECT_FALSE(dateCheckShown());
    EXPECT_TRUE(form->isVisible());
    // At 15 twips to the pixel, 9540 / 15 = 636 and 7200 / 15 = 480.
    EXPECT_EQ(form->size(), QSize(636, 480)); // 9540 x 7200 twips
    EXPECT_TRUE(form->mainMenu()->isVisible());
    EXPECT_EQ(form->mainMenu()->parentWidget(), form.get());
    EXPECT_TRUE(form->mainMenu()->button("CmdVehicleECU")->isEnabled());
    EXPECT_TRUE(form->mainMenu()->button("CmdSetTime")->isEnabled());
    EXPECT_TRUE(form->HelpFile().endsWith("Ravoror.hlp"));
    // The truck was asked for its date and then its clock.
    std::vector<Bytes> clockRequests;
    // Picks the clock requests out of all the traffic: exactly four bytes, with 252 (date) or 251
    // (clock) as the third and controller 142 as the last. Other messages may lie between them
    // without upsetting the order checked below.
    for (const Bytes& m : truck().received())
        if (m.size() == 4 && m[0] == 172 && m[1] == 128 && (m[2] == 252 || m[2] == 251) &&
            m[3] == 142)
            clockRequests.push_back(m);
    // Stops the test here if there are fewer than two, because the next lines index both. More
    // than two is accepted.
    ASSERT_GE(clockRequests.size(), 2u);
    EXPECT_EQ(clockRequests[0][2], 252);
    EXPECT_EQ(clockRequests[1][2], 251);
}

TEST_F(Startup, NoTruckShowsTheConnectErrorAndQuitEnds) {
    sim::Controller::Misbehaviour silent;
    silent.silent = true;
    controller(142)->setMisbehaviour(silent);
    // The answer is queued before Form_Load, since the dialog comes up inside that call.
    shell->choices = {session::ConnectErrorChoice::Quit};
    EXPECT_FALSE(form->Form_Load());
    EXPECT_EQ(shell->connectErrors, 1);
    EXPECT_GE(shell->quitRequests, 1);
    EXPECT_FALSE(session::sessionState().PortOpen);
    EXPECT_TRUE(shell->notices.empty());
    EXPECT_FALSE(dateCheckShown());
}

// A case whose kernel does not connect ends there, with what the connect said: here the
// adapter's refusal of a device it does not offer.
TEST_F(Startup, AFailedConnectEndsTheCaseWithItsReason) {
    // Set before the connect, which then asks the adapter for device 2.
    platform::Registry().setString(kerneltest::CommonStoreKey, "Device ID", "2");
    // Passing takes the exception: a connectedShell that returns normally runs into ADD_FAILURE.
    try {
        connectedShell();
        ADD_FAILURE() << "the case went on past the failed connect";
    } catch (const testsupport::CaseStopped& stop) {
        // The whole text is compared, so the number of dialogs shown and the last refusal are both
        // part of what is promised.
        EXPECT_EQ(std::string(stop.what()),
                  "QWL3 did not connect: the connect-error dialog shown 3 time(s), last \"The "
                  "adapter \"SIMRP\" (Simulated K-DOR III truck) refused the connection to "
                  "device 2 (error 134)\"");
    }
}

// The connect-error dialog's Preferences: the configuration program is waited for with the busy
// pointer at every round (the fixture's wait rounds check each), and the connect goes on.
TEST_F(Startup, ConnectErrorPreferencesWaitsForTheConfigurationProgramBusy) {
    sim::Controller::Misbehaviour silent;
    silent.silent = true;
    controller(142)->setMisbehaviour(silent);
    testsupport::PrefsStandInHold hold(home.root() / "prefs-hold");
    shell->choices = {session::ConnectErrorChoice::Preferences};
    bool answered = false;
    // The truck starts answering again while the error dialog is up, so the attempt that follows
    // the Preferences choice succeeds and the dialog is shown only once.
    shell->onConnectError = [&] {
        answered = true;
        controller(142)->setMisbehaviour({});
    };
    int rounds = 0;
    int busyRounds = 0;
    // Counts only the rounds between the dialog's answer and the first recorded run of the
    // program. Rounds of the connect itself, before or after, need no busy pointer here.
    shell->onPump = [&] {
        if (!answered || prefsRuns() != 0)
            return;
        const QCursor* pointer = QGuiApplication::overrideCursor();
        // overrideCursor() is null when no override is set, and such a round counts as not busy.
        busyRounds += pointer && pointer->shape() == Qt::WaitCursor ? 1 : 0;
        // The program is released from inside the wait, at its fifth round. A wait that blocked
        // the window thread would never get here, and the count below would show it.
        if (++rounds == 5)
            hold.let();
    };
    EXPECT_TRUE(form->Form_Load());
    // The callback refers to local variables of this test, so it is removed before they go out of
    // scope and a later round could call it.
    shell->onPump = nullptr;
    EXPECT_EQ(shell->connectErrors, 1);
    EXPECT_EQ(prefsRuns(), 1);
    EXPECT_GE(rounds, 5) << "the window thread stood still while the program was open";
    // Equal counts mean that no counted round lacked the wait pointer.
    EXPECT_EQ(busyRounds, rounds);
    EXPECT_TRUE(form->ConnectedAtStart());
}

// From the Quit on, and from the main window's close (a quit too), the program takes no input
// while the link closes: no click, wheel turn or key of any row of the shared table, made at
// the first rounds of its waits, reaches the main window, and nothing starts.
class HeldWhileLeaving : public testsupport::HeldWhileLeavingOf<Startup> {};

// Runs once for each row, a way of leaving paired with one kind of input. The window must be
// connected and visible first, or input that fails to reach it would prove nothing.
TEST_P(HeldWhileLeaving, NoInputReachesTheMainWindow) {
    const std::string way = leavingWay();
    const testsupport::WindowInput& input = leavingInput();
    SCOPED_TRACE(way + ", " + input.name);
    ASSERT_TRUE(form->Form_Load());
    ASSERT_TRUE(session::sessionState().PortOpen);
    ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
    // Counts taken before leaving, so that the checks afterwards see only what the input started.
    const int runs = prefsRuns();
    const std::size_t boxes = msgBoxes->shown().size();
    std::vector<std::string> reached;
    // Makes the input from the shell's pump rounds while the action given here leaves the program,
    // and collects in reached whatever got through to the window.
    const int made = testsupport::inputWhile(
        shell->onPump, form.get(), input,
        [&] {
            if (way == "Quit")
                form->mainMenu()->button("CmdQuit")->click();
            else
                form->close();
        },
        reached);
    // Guards against an empty pass: if no input was made, an empty reached list would say nothing.
    EXPECT_GT(made, 0);
    EXPECT_TRUE(reached.empty()) << testsupport::faultLines(reached);
    EXPECT_EQ(prefsRuns(), runs);
    EXPECT_EQ(msgBoxes->shown().size(), boxes);
    EXPECT_FALSE(session::sessionState().PortOpen);
    EXPECT_FALSE(form->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Rows, HeldWhileLeaving, testsupport::leavingRows(),
                         testsupport::leavingRowName);

TEST_F(Startup, AnUnsupportedStepEndsAfterItsNotice) {
    // The truck still answers, so the start gets as far as the version check and has an open port
    // to close again, which the last checks confirm.
    setVecuId("7QZ399A01");
    EXPECT_FALSE(form->Form_Load());
    // front() below needs at least one entry, hence the assertion.
    ASSERT_FALSE(shell->shown.empty());
    EXPECT_EQ(shell->shown.front().title, "NOTICE");
    EXPECT_NE(shell->shown.front().text.find("does not support the software version"),
              std::string::npos);
    EXPECT_FALSE(session::sessionState().PortOpen);
    EXPECT_GE(shell->quitRequests, 1);
}

TEST_F(Startup, AMissingFaultDictionaryEndsBeforeAnyConnect) {
    // Removed before Form_Load. The empty message list at the end shows that the file is checked
    // before anything is sent to the truck.
    std::filesystem::remove(shared() / "fdict32.so");
    EXPECT_FALSE(form->Form_Load());
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].text, "Could not open fdict32.so");
    EXPECT_EQ(msgBoxes->shown()[0].title, "Error");
    EXPECT_TRUE(truck().received().empty());
}

TEST_F(Startup, ClockWithinADayShowsNothing) {
    // A day is 86400 seconds. The offsets are 86280 either way, leaving two minutes for the time
    // the start itself takes.
    for (const std::int64_t offset : {86400 - 120, -(86400 - 120)}) {
        truckClockFromNow(offset);
        // Every pass loads a fresh window, so nothing is carried over from the first offset.
        form = std::make_unique<qwl3::MDIForm1>();
        withMonitorScreen();
        ASSERT_TRUE(form->Form_Load());
        EXPECT_FALSE(dateCheckShown()) << offset;
        EXPECT_TRUE(form->mainMenu()->button("CmdMMonitor")->isEnabled()) << offset;
        // Closes the link so that the second pass connects from the start again.
        session::Close_Port();
    }
}

TEST_F(Startup, ClockMoreThanADayAheadDeclinedDisablesTheMonitorForTheRun) {
    // 86520 seconds ahead, two minutes past the limit.
    truckClockFromNow(86400 + 120);
    withMonitorScreen();
    msgBoxes->answer(platform::MsgBoxResult::Cancel);
    ASSERT_TRUE(form->Form_Load());
    EXPECT_TRUE(dateCheckShown());
    qwl3::MainMenu* menu = form->mainMenu();
    QPushButton* monitor = menu->button("CmdMMonitor");
    EXPECT_FALSE(monitor->isEnabled());
    EXPECT_EQ(monitor->property("Tag").toString(), "False");
    // Switching the whole menu off and on again enables the other buttons, but the monitor's must
    // stay off: declining holds for the run, not just until the next refresh.
    menu->SetMainMenuEnabled(0);
    menu->SetMainMenuEnabled(1);
    EXPECT_FALSE(monitor->isEnabled());
    EXPECT_TRUE(menu->button("CmdSetTime")->isEnabled());
}

TEST_F(Startup, ClockMoreThanADayBehindAcceptedOpensTheClockScreen) {
    truckClockFromNow(-(86400 + 120));
    withMonitorScreen();
    msgBoxes->answer(platform::MsgBoxResult::Ok);
    bool clockScreen = false;
    // Registered before Form_Load, because the clock screen opens modally inside it. The delayed
    // Command2_Click lets the start go on; the timer is tied to the screen and lapses if the
    // screen is gone first.
    onNextModal<qwl3::Form15>([&](qwl3::Form15* f) {
        clockScreen = true;
        QTimer::singleShot(700, f, [f] { f->Command2_Click(); });
    });
    ASSERT_TRUE(form->Form_Load());
    EXPECT_TRUE(dateCheckShown());
    EXPECT_TRUE(clockScreen);
    EXPECT_TRUE(form->mainMenu()->button("CmdMMonitor")->isEnabled());
}

TEST_F(Startup, ATruckThatSendsNoClockRaisesNoAlarm) {
    // No clock reading is not the same as a wrong one: there is no question, and the monitor stays
    // available.
    controller(142)->clearClock();
    withMonitorScreen();
    ASSERT_TRUE(form->Form_Load());
    EXPECT_FALSE(dateCheckShown());
    EXPECT_TRUE(form->mainMenu()->button("CmdMMonitor")->isEnabled());
}

TEST(SingleInstance, ASecondInstanceIsRefusedAndRaisesTheFirst) {
    // A directory of its own keeps this lock apart from that of a running program.
    QTemporaryDir dir;
    platform::SingleInstance first("qwl3", dir.path());
    int raised = 0;
    // The handler is in place before acquire(), so a request finds it from the first moment the
    // lock is held. It calls done() to report that the raise was carried out.
    first.onRaise = [&](const std::function<void()>& done) {
        ++raised;
        done();
    };
    ASSERT_TRUE(first.acquire());
    platform::SingleInstance second("qwl3", dir.path());
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.raiseRunning());
    // Waited for rather than read at once, so the handler may run after raiseRunning() returns.
    EXPECT_TRUE(waitUntil([&] { return raised == 1; }));
}

// One QWL3 runs for each user, whatever settings profile a start uses: the program started
// with another profile asks the running one (as the program claims it) to come forward.
TEST(SingleInstance, TheProgramStartedAgainWithAnotherProfileRaisesTheRunningOne) {
    const testsupport::TempHome home;
    // No directory is given, so this claims the lock in its default place, as the program itself
    // does.
    platform::SingleInstance running("qwl3");
    int raised = 0;
    running.onRaise = [&](const std::function<void()>& done) {
        ++raised;
        done();
    };
    ASSERT_TRUE(running.acquire());
    testsupport::SecondStart second("qwl3", home.root() / "other-profile");
    // Two minutes allow for the start of a whole program. Its report is added to the failure
    // message.
    EXPECT_TRUE(waitUntil([&] { return raised == 1; }, std::chrono::seconds(120)))
        << second.report();
}

} // namespace

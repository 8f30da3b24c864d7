// The windows that wait for the technician under a real window manager (Xvfb and openbox), as a
// technician treats them with the task bar: minimised all together, one restored; and a second
// start's box over what the running program shows.
#include "session/configmgr.h"
#include "session/msgboxdialogs.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "forms/fonts.h"
#include "forms/owners.h"
#include "forms/placement.h"
#include "forms/singleinstance.h"
#include "kernel_dialogs.h"
#include "second_start.h"
#include "temp_home.h"
#include "window_manager.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

using namespace session;

namespace {

// The display, then the application on it, as a program starts.
class OnWindowManager : public testing::Environment {
public:
    void SetUp() override {
        display = std::make_unique<testsupport::WindowManagerDisplay>();
        if (display->display().isEmpty())
            return;
        qputenv("DISPLAY", display->display().toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        platform::installFormFonts();
        platform::installDialogPlacement();
        platform::installDialogOwners();
    }
    void TearDown() override {
        app_.reset();
        display.reset();
    }

    std::unique_ptr<testsupport::WindowManagerDisplay> display;

private:
    int argc_ = 1;
    char name_[16] = "kdor_wm_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

OnWindowManager* const environment = [] {
    auto* env = new OnWindowManager;
    testing::AddGlobalTestEnvironment(env); // owned by GoogleTest
    return env;
}();

testsupport::WindowManagerDisplay& wm() {
    return *environment->display;
}

#define SKIP_WITHOUT_WINDOW_MANAGER()                                                              \
    if (environment->display->display().isEmpty())                                                 \
    GTEST_SKIP() << environment->display->whyNot()

xcb_window_t xid(const QWidget* w) {
    return static_cast<xcb_window_t>(w->winId());
}

// Whether the manager has framed, shown and activated the window: where a technician's next
// click can act on it.
bool settled(xcb_window_t window) {
    return wm().shownNormal(window) && wm().viewable(window) && wm().activeWindow() == window;
}

// The modal window up once the window manager shows it; null when none came.
QWidget* shownModal() {
    QWidget* modal = nullptr;
    [[maybe_unused]] const bool came = QTest::qWaitFor(
        [&modal] {
            modal = QApplication::activeModalWidget();
            return modal != nullptr && modal->isVisible() && settled(xid(modal));
        },
        10000);
    return modal != nullptr && settled(xid(modal)) ? modal : nullptr;
}

// A request to the window manager, asked again while it has not taken effect: on a loaded
// machine the manager now and then drops one that comes just after a window was mapped, and a
// technician would click again.
bool askedUntil(const std::function<void()>& ask, const std::function<bool()>& done) {
    for (int tries = 0; tries < 10; ++tries) {
        ask();
        if (QTest::qWaitFor(done, 2000))
            return true;
    }
    return false;
}

// Closes every modal window up, so that the exec that shows it returns.
void closeModals() {
    for (int i = 0; i < 10; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
    }
}

// Runs `checks` once the modal exec that follows has begun, then closes every modal window up:
// a failed ASSERT_* returns from the checks at once, and the case fails at once rather than wait
// for the test program's time limit in an exec nobody answers.
void whileModal(std::function<void()> checks) {
    QTimer::singleShot(0, [checks = std::move(checks)] {
        checks();
        closeModals();
    });
}

} // namespace

// "Show desktop" (minimise all windows), then a click on the main window's task-bar entry: the
// dialog that waits over the main window comes back with it, active, and takes the answer.
TEST(WindowManager, TheMainWindowRestoredAloneBringsBackTheDialogThatWaitsOverIt) {
    SKIP_WITHOUT_WINDOW_MANAGER();
    for (const testsupport::KernelDialog& dialog : testsupport::kernelDialogs) {
        if (dialog.startUp)
            continue; // over no window: the next case
        SCOPED_TRACE(dialog.name);
        QWidget main;
        main.setWindowTitle("Main Menu");
        main.resize(640, 480);
        main.show();
        ASSERT_TRUE(QTest::qWaitFor([&main] { return settled(xid(&main)); }, 10000));
        bool answered = false;
        whileModal([&] {
            QWidget* modal = shownModal();
            ASSERT_NE(modal, nullptr);
            const xcb_window_t box = xid(modal);
            EXPECT_TRUE(
                askedUntil([] { wm().showDesktop(); },
                           [&] { return !wm().viewable(xid(&main)) && !wm().viewable(box); }))
                << "not all hidden";
            EXPECT_TRUE(askedUntil([&] { wm().activateFromTaskBar(xid(&main)); },
                                   [&] { return wm().viewable(xid(&main)); }));
            EXPECT_TRUE(QTest::qWaitFor([&] { return wm().viewable(box); }, 10000))
                << "the dialog stayed out of sight";
            EXPECT_TRUE(QTest::qWaitFor([&] { return wm().activeWindow() == box; }, 10000))
                << "the dialog is not active";
            QTest::keyClick(modal, Qt::Key_Escape);
            answered = QApplication::activeModalWidget() != modal;
        });
        dialog.open();
        EXPECT_TRUE(answered);
        if (HasFatalFailure())
            return;
    }
}

// A dialog shown before the program shows any window (the connection notice at start-up) blocks
// no window but itself: a window of its own, listed by a task bar (transient for none), which
// the window manager minimises and restores by itself.
TEST(WindowManager, ADialogShownBeforeAnyWindowIsAWindowOfItsOwn) {
    SKIP_WITHOUT_WINDOW_MANAGER();
    bool answered = false;
    whileModal([&] {
        QWidget* modal = shownModal();
        ASSERT_NE(modal, nullptr);
        const xcb_window_t notice = xid(modal);
        EXPECT_EQ(wm().transientFor(notice), 0u);
        EXPECT_TRUE(wm().has(notice, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL"));
        EXPECT_TRUE(
            askedUntil([&] { wm().minimise(notice); }, [&] { return wm().minimised(notice); }));
        EXPECT_TRUE(askedUntil([&] { wm().activateFromTaskBar(notice); },
                               [&] { return wm().shownNormal(notice); }));
        QTest::keyClick(modal, Qt::Key_Escape);
        answered = QApplication::activeModalWidget() != modal;
    });
    MsgBoxDialogs().notice("Using serial connection");
    EXPECT_TRUE(answered);
}

// QWL3 started again while the running one shows a dialog over its maximised main window: the
// running one's dialog comes forward, the second start's box is kept above it, and the second
// start ends once its box is answered.
TEST(WindowManager, ASecondStartsBoxIsAboveTheDialogOfTheRunningProgram) {
    SKIP_WITHOUT_WINDOW_MANAGER();
    const testsupport::TempHome home;
    platform::SingleInstance running("qwl3");
    ASSERT_TRUE(running.acquire());
    QWidget main;
    main.setWindowTitle("QWL3");
    main.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&main] { return settled(xid(&main)); }, 10000));
    int raised = 0;
    running.onRaise = [&raised, &main](const std::function<void()>& done) {
        platform::bringForward(&main, done);
        ++raised;
    };
    QDialog reports(&main);
    reports.setWindowTitle("Select Reports to View");
    reports.resize(400, 300);
    whileModal([&] {
        ASSERT_EQ(shownModal(), &reports);
        testsupport::SecondStart second("qwl3", home.root() / "other-profile", wm().display());
        xcb_window_t box = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                box = wm().windowTitled("...duplicate instance.");
                return box != 0 && wm().shownNormal(box) && raised > 0;
            },
            60000))
            << second.report();
        QTest::qWait(500); // what the running program's raise does has reached the manager
        EXPECT_TRUE(main.isMaximized());
        EXPECT_TRUE(wm().has(box, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
        const std::vector<xcb_window_t> order = wm().stacking();
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.back(), box) << "the box is not the top window";
        wm().close(box);
        EXPECT_TRUE(second.endsWithin(30000)) << second.report();
    });
    reports.exec();
    running.onRaise = nullptr;
}

namespace {

constexpr char BoxTitle[] = "...duplicate instance.";

// Watches a second start's box from the moment the window manager makes it active to its end:
// whether anything else took the keyboard or the activation from it meanwhile.
class BoxWatch {
public:
    BoxWatch() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(10);
    }
    // The box once it is in sight and active, else 0.
    xcb_window_t box() const { return active_ ? box_ : 0; }
    // Whether the box took the activation and the keyboard within `ms`.
    bool comesActive(int ms) {
        return QTest::qWaitFor([this] { return active_; }, ms);
    }
    // What took the keyboard or the activation from the box since it had them, if anything.
    const std::string& lost() const { return lost_; }

private:
    void look() {
        if (box_ == 0 || !wm().viewable(box_)) {
            box_ = wm().windowTitled(BoxTitle);
            if (box_ == 0 || !wm().viewable(box_))
                return;
        }
        const xcb_window_t active = wm().activeWindow();
        const xcb_window_t focus = wm().inputFocus();
        if (!active_) {
            active_ = active == box_ && focus == box_;
            return;
        }
        if (lost_.empty() && (active != box_ || focus != box_))
            lost_ = "active " + std::to_string(active) + ", keyboard " + std::to_string(focus) +
                    ", box " + std::to_string(box_);
    }

    QTimer timer_;
    xcb_window_t box_ = 0;
    bool active_ = false;
    std::string lost_;
};

// The running program of a second-start case: its instance and its main window, shown and settled,
// with the kernel's own dialogs and waits.
struct RunningQwl3 {
    RunningQwl3() {
        sessionState().setDialogs(std::make_shared<MsgBoxDialogs>());
        main.setWindowTitle("Ombrell  v1.0");
        main.resize(640, 480);
    }
    ~RunningQwl3() { sessionState().setDialogs(nullptr); }
    RunningQwl3(const RunningQwl3&) = delete;
    RunningQwl3& operator=(const RunningQwl3&) = delete;

    bool start() {
        if (!instance.acquire())
            return false;
        instance.onRaise = [this](const std::function<void()>& done) {
            platform::bringForward(&main, done);
        };
        main.show();
        return QTest::qWaitFor([this] { return settled(xid(&main)); }, 10000);
    }
    // The technician minimises the main window from its title bar.
    bool minimiseMain() {
        return askedUntil([this] { wm().minimise(xid(&main)); },
                          [this] { return wm().minimised(xid(&main)); });
    }

    const testsupport::TempHome home;
    platform::SingleInstance instance{"qwl3"};
    QWidget main;
};

// QWL3 started again beside the running one: its box takes the keyboard, and Return answers it.
testing::AssertionResult secondStartAnsweredByReturn(const RunningQwl3& running) {
    testsupport::SecondStart second("qwl3", running.home.root() / "other-profile", wm().display());
    BoxWatch watch;
    if (!watch.comesActive(60000))
        return testing::AssertionFailure()
               << "the box did not take the keyboard: " << second.report();
    wm().typeReturn();
    if (!second.endsWithin(10000))
        return testing::AssertionFailure() << "Return did not answer the box";
    return testing::AssertionSuccess();
}

// Whether the window is back as a technician left it before the minimise: in sight, not minimised.
bool back(xcb_window_t window) {
    return QTest::qWaitFor([window] { return wm().shownNormal(window) && wm().viewable(window); },
                           10000);
}

} // namespace

// QWL3 started again while the running one waits for the truck with its main window minimised;
// the wait ends after the box has shown and leads to the Fault Table. The box has the keyboard from
// its first moment until it is answered, and Return answers it; then the main window is back with
// the Fault Table over it, which takes the answer.
TEST(WindowManager, ASecondStartsBoxKeepsTheKeyboardWhenTheWaitLeadsToADialog) {
    SKIP_WITHOUT_WINDOW_MANAGER();
    RunningQwl3 running;
    ASSERT_TRUE(running.start());
    ASSERT_TRUE(running.minimiseMain());
    std::optional<testsupport::SecondStart> second;
    BoxWatch watch;
    QElapsedTimer sinceBox;
    // The wait the program makes (its reads): the second start comes in it, and the box shows.
    WaitWithEventsUntil(
        [&] {
            if (!second)
                second.emplace("qwl3", running.home.root() / "other-profile", wm().display());
            if (watch.box() != 0 && !sinceBox.isValid())
                sinceBox.start();
            return (sinceBox.isValid() && sinceBox.hasExpired(300)) || !second->running();
        },
        1);
    ASSERT_NE(watch.box(), 0u) << "no box, or it never had the keyboard: " << second->report();
    whileModal([&] {
        QWidget* table = QApplication::activeModalWidget();
        ASSERT_NE(table, nullptr);
        // What the table's show asks of the window manager has reached it.
        ASSERT_TRUE(QTest::qWaitFor([table] { return wm().viewable(xid(table)); }, 10000));
        QTest::qWait(500);
        EXPECT_EQ(watch.lost(), "") << "the box lost the keyboard";
        wm().typeReturn();
        EXPECT_TRUE(second->endsWithin(10000)) << "Return did not answer the box";
        EXPECT_TRUE(back(xid(&running.main))) << "the main window";
        EXPECT_TRUE(QTest::qWaitFor([table] { return wm().activeWindow() == xid(table); }, 10000))
            << "the Fault Table is not active";
    });
    testsupport::kernelDialogs[0].open();
}

// The technician minimised the main window while the program read; the Fault Table the reads led
// to shows alone. QWL3 started again while the program waits with it up (the password exchange's
// wait): after the box the main window is back, with the Fault Table over it, active.
TEST(WindowManager, ASecondStartBringsBackTheMainWindowMinimisedUnderTheDialogOfAWait) {
    SKIP_WITHOUT_WINDOW_MANAGER();
    RunningQwl3 running;
    ASSERT_TRUE(running.start());
    ASSERT_TRUE(running.minimiseMain());
    whileModal([&] {
        QWidget* table = QApplication::activeModalWidget();
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([table] { return wm().viewable(xid(table)); }, 10000));
        ASSERT_TRUE(wm().minimised(xid(&running.main)));
        std::optional<testsupport::SecondStart> second;
        BoxWatch watch;
        WaitWithEventsUntil(
            [&] {
                if (!second)
                    second.emplace("qwl3", running.home.root() / "other-profile", wm().display());
                return watch.box() != 0 || !second->running();
            },
            1);
        ASSERT_NE(watch.box(), 0u) << second->report();
        wm().typeReturn();
        EXPECT_TRUE(second->endsWithin(10000)) << "Return did not answer the box";
        EXPECT_TRUE(back(xid(&running.main))) << "the main window";
        EXPECT_TRUE(back(xid(table))) << "the Fault Table";
        EXPECT_TRUE(QTest::qWaitFor([table] { return wm().activeWindow() == xid(table); }, 10000))
            << "the Fault Table is not active";
    });
    testsupport::kernelDialogs[0].open();
}

// QWL3 hides its main window while the configuration program runs (Preferences). The technician
// minimised the configuration program's window and started QWL3 again: after the box the
// configuration program's window is back, active.
TEST(WindowManager, ASecondStartBringsForwardTheConfigurationProgramTheRunningOneWaitsFor) {
    SKIP_WITHOUT_WINDOW_MANAGER();
    RunningQwl3 running;
    ASSERT_TRUE(running.instance.acquire());
    running.instance.onRaise = [&running](const std::function<void()>& done) {
        platform::bringForward(&running.main, done);
    };
    QTimer::singleShot(0, [&] {
        xcb_window_t preferences = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                preferences = wm().windowTitled("Preferences");
                return preferences != 0 && settled(preferences);
            },
            30000));
        ASSERT_TRUE(askedUntil([&] { wm().minimise(preferences); },
                               [&] { return wm().minimised(preferences); }));
        ASSERT_TRUE(secondStartAnsweredByReturn(running));
        EXPECT_TRUE(back(preferences)) << "the configuration program's window";
        EXPECT_TRUE(QTest::qWaitFor([&] { return wm().activeWindow() == preferences; }, 10000))
            << "the configuration program's window is not active";
        wm().close(preferences);
    });
    // Should the case fail before it closes the configuration program, the program is ended.
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        if (!HasFatalFailure())
            return;
        if (const std::uint32_t pid = wm().pidOf(wm().windowTitled("Preferences")); pid != 0)
            ::kill(static_cast<pid_t>(pid), SIGTERM);
    });
    stop.start(500);
    EXPECT_TRUE(RunConfigurationManager(testsupport::buildDir() / "shared"));
}

// A running program that does not answer in time (in a wait that processes nothing) gets the box
// anyway. When it comes back to its events it leaves the keyboard to the box, and its windows come
// back once the box is answered.
TEST(WindowManager, ARunningProgramThatAnswersLateLeavesTheKeyboardToTheBox) {
    SKIP_WITHOUT_WINDOW_MANAGER();
    RunningQwl3 running;
    ASSERT_TRUE(running.start());
    ASSERT_TRUE(running.minimiseMain());
    testsupport::SecondStart second("qwl3", running.home.root() / "other-profile", wm().display());
    // No event of this program is processed until the box is up.
    xcb_window_t box = 0;
    for (int i = 0; i < 1200 && box == 0 && second.running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        box = wm().windowTitled(BoxTitle);
        if (box != 0 && !wm().viewable(box))
            box = 0;
    }
    ASSERT_NE(box, 0u) << second.report();
    ASSERT_TRUE(QTest::qWaitFor([box] { return wm().activeWindow() == box; }, 10000));
    QTest::qWait(1000); // the late request is read and served
    EXPECT_EQ(wm().activeWindow(), box) << "the box lost the activation";
    EXPECT_EQ(wm().inputFocus(), box) << "the box lost the keyboard";
    wm().typeReturn();
    EXPECT_TRUE(second.endsWithin(10000)) << "Return did not answer the box";
    EXPECT_TRUE(back(xid(&running.main))) << "the main window";
    EXPECT_TRUE(QTest::qWaitFor([&] { return wm().activeWindow() == xid(&running.main); }, 10000))
        << "the main window is not active";
}

namespace {

// How the window manager keeps the running program's windows out of sight when the second start
// comes.
struct OutOfSight {
    const char* name;
    std::function<void(const std::vector<xcb_window_t>&)> hide;
    std::function<void()> undo;
};

// Whether the window is out of the technician's sight: unmapped, or rolled up.
bool outOfSightNow(xcb_window_t window) {
    return !wm().viewable(window) || wm().has(window, "_NET_WM_STATE", "_NET_WM_STATE_SHADED");
}

const OutOfSight outOfSight[] = {
    {"rolled up to their title bars",
     [](const std::vector<xcb_window_t>& windows) {
         for (xcb_window_t w : windows)
             wm().shade(w, true);
     },
     [] {}},
    {"show desktop", [](const std::vector<xcb_window_t>&) { wm().showDesktop(); },
     [] { wm().clientMessageToRoot("_NET_SHOWING_DESKTOP", 0); }},
    {"another desktop", [](const std::vector<xcb_window_t>&) { wm().switchDesktop(1); },
     [] { wm().switchDesktop(0); }},
};

} // namespace

// The running program waits with a dialog over its main window; the technician hides everything
// ("show desktop") or goes to another desktop, and starts the program again. After the box the
// main window and the dialog are back in sight, the dialog active.
TEST(WindowManager, ASecondStartBringsBackWindowsTheManagerKeepsOutOfSight) {
    SKIP_WITHOUT_WINDOW_MANAGER();
    for (const OutOfSight& way : outOfSight) {
        SCOPED_TRACE(way.name);
        RunningQwl3 running;
        ASSERT_TRUE(running.start());
        QDialog reports(&running.main);
        reports.setWindowTitle("Select Reports to View");
        reports.resize(400, 300);
        whileModal([&] {
            ASSERT_EQ(shownModal(), &reports);
            const std::vector<xcb_window_t> windows{xid(&running.main), xid(&reports)};
            ASSERT_TRUE(askedUntil(
                [&] { way.hide(windows); },
                [&] { return outOfSightNow(xid(&running.main)) && outOfSightNow(xid(&reports)); }));
            ASSERT_TRUE(secondStartAnsweredByReturn(running));
            for (const xcb_window_t w : windows)
                EXPECT_TRUE(QTest::qWaitFor([w] { return !outOfSightNow(w); }, 10000))
                    << (w == xid(&reports) ? "the dialog" : "the main window");
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return wm().activeWindow() == xid(&reports); }, 10000))
                << "the dialog is not active";
        });
        reports.exec();
        way.undo();
        QTest::qWait(200);
    }
}

namespace {

// The point at the middle of a widget, on the screen.
QPoint middleOf(const QWidget* w) {
    return w->mapToGlobal(w->rect().center());
}

// Collects the toolkit's warnings about activation requests while it lives.
class ActivationWarnings {
public:
    ActivationWarnings() { previous_ = qInstallMessageHandler(&ActivationWarnings::handle); }
    ~ActivationWarnings() { qInstallMessageHandler(previous_); }
    ActivationWarnings(const ActivationWarnings&) = delete;
    ActivationWarnings& operator=(const ActivationWarnings&) = delete;

    static std::string& seen() {
        static std::string text;
        return text;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (message.contains("requestActivate"))
            seen() += message.toStdString() + "\n";
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace

// The technician clicks a button of the running program again and again as the second start
// begins, until its box is listed: the box still takes the keyboard when it shows, and Return
// answers it, not the button that had the keyboard.
TEST(WindowManager, ASecondStartsBoxTakesTheKeyboardFromAClickAsItBegins) {
    SKIP_WITHOUT_WINDOW_MANAGER();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        RunningQwl3 running;
        QPushButton button("Clear Fault Table", &running.main);
        button.setGeometry(20, 20, 200, 40); // well above the box, in the middle of the screen
        int pressed = 0;
        int sent = 0;
        QObject::connect(&button, &QPushButton::clicked, [&pressed] { ++pressed; });
        ASSERT_TRUE(running.start());
        QTimer clicks;
        QObject::connect(&clicks, &QTimer::timeout, [&] {
            if (wm().windowTitled(BoxTitle) != 0) {
                clicks.stop();
                return;
            }
            const QPoint at = middleOf(&button);
            wm().click(at.x(), at.y());
            ++sent;
        });
        running.instance.onRaise = [&](const std::function<void()>& done) {
            clicks.start(5);
            platform::bringForward(&running.main, done);
        };
        testsupport::SecondStart second("qwl3", running.home.root() / "other-profile",
                                        wm().display());
        BoxWatch watch;
        ASSERT_TRUE(QTest::qWaitFor([&] { return wm().windowTitled(BoxTitle) != 0; }, 60000))
            << second.report();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !clicks.isActive(); }, 10000));
        // Every click handled (on a loaded machine some come well after the box).
        ASSERT_TRUE(QTest::qWaitFor([&] { return pressed == sent; }, 10000))
            << sent << " clicks, " << pressed << " reached the button";
        const int before = pressed;
        ASSERT_GT(before, 0) << "no click reached the button";
        EXPECT_TRUE(watch.comesActive(10000)) << "the box did not take the keyboard";
        // The technician reads the box before pressing Return; by then a click that the window
        // manager handled just after it showed the box has not kept the keyboard.
        QTest::qWait(300);
        const xcb_window_t box = wm().windowTitled(BoxTitle);
        EXPECT_TRUE(QTest::qWaitFor(
            [box] { return wm().activeWindow() == box && wm().inputFocus() == box; }, 10000))
            << "the box did not keep the keyboard";
        wm().typeReturn();
        EXPECT_TRUE(second.endsWithin(10000)) << "Return did not answer the box";
        QTest::qWait(100);
        EXPECT_EQ(pressed, before) << "Return pressed the running program's button";
    }
}

// While the box is up, the running program shows a dialog by itself: the box keeps the keyboard.
// The technician then clicks the dialog, or the main window beside it: the dialog takes the
// keyboard, and the toolkit warns of nothing. Once the box is answered, a window the program shows
// takes the keyboard.
TEST(WindowManager, AClickTakesTheKeyboardBackFromTheBoxForTheRunningProgram) {
    SKIP_WITHOUT_WINDOW_MANAGER();
    const ActivationWarnings warnings;
    for (const bool onTheDialog : {true, false}) {
        SCOPED_TRACE(onTheDialog ? "a click on the dialog" : "a click on the main window");
        ActivationWarnings::seen().clear();
        RunningQwl3 running;
        running.main.resize(900, 700);
        ASSERT_TRUE(running.start());
        testsupport::SecondStart second("qwl3", running.home.root() / "other-profile",
                                        wm().display());
        BoxWatch watch;
        ASSERT_TRUE(watch.comesActive(60000)) << second.report();
        QDialog table(&running.main);
        table.setWindowTitle("Fault Table");
        table.resize(700, 500);
        whileModal([&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return wm().viewable(xid(&table)); }, 10000));
            // The box no longer asks for the keyboard: the technician's click is no longer one
            // made as it showed.
            QTest::qWait(platform::KeyboardClaimMs + 500);
            EXPECT_EQ(watch.lost(), "") << "the dialog the program showed took the keyboard";
            // Near the dialog's top left corner, out from under the box in the middle of the
            // screen; or on the main window below the dialog.
            const QPoint at =
                onTheDialog ? table.mapToGlobal(QPoint(30, 30))
                            : running.main.mapToGlobal(QPoint(30, running.main.height() - 30));
            wm().click(at.x(), at.y());
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return wm().inputFocus() == xid(&table) && table.isActiveWindow(); }, 10000))
                << "the click did not give the dialog the keyboard";
            EXPECT_EQ(ActivationWarnings::seen(), "");
            wm().close(watch.box());
            EXPECT_TRUE(second.endsWithin(10000)) << second.report();
        });
        table.exec();
        QDialog after(&running.main);
        after.setWindowTitle("Programming Access");
        whileModal([&] {
            EXPECT_EQ(shownModal(), &after)
                << "a dialog shown after the box did not take the keyboard";
            EXPECT_EQ(wm().inputFocus(), xid(&after));
        });
        after.exec();
        EXPECT_EQ(ActivationWarnings::seen(), "");
    }
}

// The windows that wait for the technician under a real window manager (Xvfb and openbox), as a
// technician treats them with the task bar: minimised all together, one restored; and a second
// start's box over what the running program shows.
#include "session/msgboxdialogs.h"
#include "session/sessionstate.h"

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
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
        QTimer::singleShot(0, [&] {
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
    }
}

// A dialog shown before the program shows any window (the connection notice at start-up) blocks
// no window but itself: a window of its own, listed by a task bar (transient for none), which
// the window manager minimises and restores by itself.
TEST(WindowManager, ADialogShownBeforeAnyWindowIsAWindowOfItsOwn) {
    SKIP_WITHOUT_WINDOW_MANAGER();
    bool answered = false;
    QTimer::singleShot(0, [&] {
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
    running.onRaise = [&raised, &main] {
        platform::bringForward(&main);
        ++raised;
    };
    QDialog reports(&main);
    reports.setWindowTitle("Select Reports to View");
    reports.resize(400, 300);
    QTimer::singleShot(0, [&] {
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
        reports.reject();
    });
    reports.exec();
    running.onRaise = nullptr;
}

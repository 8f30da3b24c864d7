// A second start of a running program brings forward what waits for the technician: the dialog
// up, over the main window as the program last showed it; a window the program has not shown
// yet stays unshown.
#include "session/msgboxdialogs.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "forms/singleinstance.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace session;

namespace {

// What waits for the technician when the second start comes, and how the program shows its main
// window by then.
struct Waiting {
    const char* name;
    bool mainShown;            // maximised, as a technician leaves it
    std::function<void()> run; // returns once the technician has answered (or the wait ended)
};

// The modal window up, else none.
QWidget* modalUp() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal->isVisible() ? modal : nullptr;
}

const Waiting waitings[] = {
    {"the connection notice at start-up", false,
     [] { MsgBoxDialogs().notice("Using serial connection"); }},
    {"the connect-error dialog at start-up", false, [] { MsgBoxDialogs().connectError({}); }},
    {"a modal dialog over the main window", true,
     [] {
         QDialog dialog;
         dialog.setWindowTitle("Select Reports to View");
         dialog.exec();
     }},
    {"a wait in the main window", true, [] { DelayWithEvents(1500); }},
};

} // namespace

// The technician minimised everything and started the program again: the dialog comes back,
// active, over the main window restored as it was (maximised); before the program has shown its
// main window, the main window stays unshown. The main window is never shown as a plain empty
// window of its unplaced size.
TEST(SecondStart, BringsForwardWhatWaitsForTheTechnicianAsTheProgramShowedIt) {
    const QTemporaryDir lockFolder;
    platform::SingleInstance running("secondstart", lockFolder.path());
    ASSERT_TRUE(running.acquire());
    auto dialogs = std::make_shared<MsgBoxDialogs>();
    sessionState().setDialogs(dialogs);
    for (const Waiting& waiting : waitings) {
        SCOPED_TRACE(waiting.name);
        QWidget main;
        main.setWindowTitle("Main Menu");
        main.resize(200, 100);
        if (waiting.mainShown)
            main.showMaximized();
        int raised = 0;
        running.onRaise = [&raised, &main](const std::function<void()>& done) {
            platform::bringForward(&main, [&raised, done] {
                ++raised;
                done();
            });
        };
        bool done = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = modalUp();
            if (modal != nullptr)
                modal->showMinimized();
            if (main.isVisible())
                main.showMinimized();
            platform::SingleInstance second("secondstart", lockFolder.path());
            ASSERT_FALSE(second.acquire());
            ASSERT_TRUE(second.raiseRunning());
            ASSERT_TRUE(QTest::qWaitFor([&raised] { return raised > 0; }));
            EXPECT_EQ(main.isVisible(), waiting.mainShown) << "the main window";
            if (waiting.mainShown) {
                EXPECT_FALSE(main.isMinimized()) << "the main window";
                EXPECT_TRUE(main.isMaximized()) << "the main window";
            }
            QWidget* forward = modal != nullptr ? modal : &main;
            EXPECT_FALSE(forward->isMinimized()) << forward->windowTitle().toStdString();
            EXPECT_TRUE(QTest::qWaitFor([forward] { return forward->isActiveWindow(); }))
                << forward->windowTitle().toStdString() << " not active";
            if (QWidget* up = modalUp())
                static_cast<QDialog*>(up)->done(QDialog::Rejected);
            done = true;
        });
        waiting.run();
        EXPECT_TRUE(done);
        running.onRaise = nullptr;
    }
    sessionState().setDialogs(nullptr);
}

// The kernel's waits as the programs show them (MsgBoxDialogs): the busy pointer from a wait's
// first round to its end, whatever pointer the sequence left before it, and every window shown
// before the wait painted at its first round. The case is QWL3's password access: the stored
// fault table shown over the greyed menu, with the reads before it having ended their
// hourglass, and a wait of the kernel going on at once.
#include "session/faulttbl.h"
#include "session/msgboxdialogs.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "forms/busystate.h"
#include "forms/delaywithevents.h"
#include "forms/singleinstance.h"
#include "wait_rounds.h"

#include <QApplication>
#include <QCursor>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace session;

namespace {

// The programs' dialogs, with each round of a wait checked before its events are processed.
class CheckedDialogs : public MsgBoxDialogs {
public:
    explicit CheckedDialogs(
        testsupport::WaitRounds::Check check = testsupport::WaitRounds::Check::PointerAndWindows)
        : rounds(check) {}
    void pumpEvents() override {
        rounds.round();
        MsgBoxDialogs::pumpEvents();
    }

    testsupport::WaitRounds rounds;
};

struct KernelWait {
    const char* name;
    std::function<void()> wait;
};

// Counts the rounds of event processing, whoever makes them: an event that posts itself again
// is delivered once each time the posted events are sent.
class EventRounds : public QObject {
public:
    EventRounds() { post(); }
    long count() const { return count_; }

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++count_;
        post();
        return true;
    }

private:
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    long count_ = 0;
};

// A window the program shows and the window system never does (as one on another desktop).
class NeverOnScreen : public QWidget {
public:
    NeverOnScreen() {
        setWindowTitle("Elsewhere");
        setAttribute(Qt::WA_DontShowOnScreen);
        resize(200, 100);
        show();
    }
};

} // namespace

TEST(KernelWaits, ShowTheBusyPointerAndAPaintedFaultTableFromTheFirstRound) {
    const KernelWait waits[] = {
        {"DelayWithEvents", [] { DelayWithEvents(100); }},
        {"PumpEvents", [] { PumpEvents(); }},
        // The wait for a child program (the configuration program).
        {"WaitWithEventsUntil",
         [] {
             int polls = 0;
             WaitWithEventsUntil([&polls] { return ++polls > 5; }, 1);
         }},
    };
    for (const KernelWait& w : waits) {
        SCOPED_TRACE(w.name);
        auto dialogs = std::make_shared<CheckedDialogs>();
        sessionState().setDialogs(dialogs);
        {
            QWidget menu;
            menu.setWindowTitle("Main Menu");
            auto* button = new QPushButton("Program Fleet Data", &menu);
            menu.resize(400, 300);
            platform::ShowPainted(&menu);
            button->setEnabled(false);
            SetHourglass(true);
            SetHourglass(false); // the last read before the fault check

            faulttbl table(FaultTableSource{}, VecuMid);
            table.show();
            w.wait();
            EXPECT_GT(dialogs->rounds.rounds(), 0);
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the pointer after the wait";
        }
        sessionState().setDialogs(nullptr);
    }
}

// The hourglass a screen ends in the middle of a wait (a timer's handler, a read's own end)
// does not end the wait's busy pointer; after the wait the pointer is the screen's again.
TEST(KernelWaits, KeepTheBusyPointerWhenTheHourglassEndsDuringThem) {
    auto dialogs = std::make_shared<CheckedDialogs>();
    sessionState().setDialogs(dialogs);
    for (const bool hourglassAfter : {false, true}) {
        SCOPED_TRACE(hourglassAfter ? "hourglass set again" : "hourglass ended");
        SetHourglass(true);
        QTimer::singleShot(0, [hourglassAfter] {
            SetHourglass(false);
            if (hourglassAfter)
                SetHourglass(true);
        });
        const long before = dialogs->rounds.rounds();
        DelayWithEvents(100);
        EXPECT_GT(dialogs->rounds.rounds(), before + 1);
        const QCursor* pointer = QGuiApplication::overrideCursor();
        if (hourglassAfter) {
            ASSERT_NE(pointer, nullptr);
            EXPECT_EQ(pointer->shape(), Qt::WaitCursor);
        } else {
            EXPECT_EQ(pointer, nullptr);
        }
        SetHourglass(false);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    sessionState().setDialogs(nullptr);
}

// A window the window system does not show costs a wait nothing once a wait has begun after
// it was shown: each wait makes its own rounds and none besides.
TEST(KernelWaits, CostTheirOwnLengthWithAWindowTheScreenDoesNotShow) {
    auto dialogs = std::make_shared<CheckedDialogs>();
    sessionState().setDialogs(dialogs);
    {
        const NeverOnScreen elsewhere;
        DelayWithEvents(10); // the first wait after its show may give it its chance
        const EventRounds all;
        const long before = dialogs->rounds.rounds();
        for (int i = 0; i < 10; ++i)
            DelayWithEvents(10);
        const long waitRounds = dialogs->rounds.rounds() - before;
        EXPECT_GT(waitRounds, 0);
        EXPECT_LE(all.count() - waitRounds, 10) << "rounds besides the waits' own";
    }
    sessionState().setDialogs(nullptr);
}

// A plain pause shows the busy pointer and processes no event, whatever window waits to be
// shown.
TEST(KernelWaits, APlainPauseShowsTheBusyPointerWithoutProcessingEvents) {
    auto dialogs = std::make_shared<CheckedDialogs>();
    sessionState().setDialogs(dialogs);
    {
        const NeverOnScreen elsewhere;
        const EventRounds all;
        {
            const WaitPointer pause(WaitEvents::None);
            const QCursor* pointer = QGuiApplication::overrideCursor();
            ASSERT_NE(pointer, nullptr);
            EXPECT_EQ(pointer->shape(), Qt::WaitCursor);
        }
        EXPECT_EQ(all.count(), 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    sessionState().setDialogs(nullptr);
}

namespace {

// The pointer the technician sees over the program's windows: Qt's override pointer, else the
// windows' own arrow.
Qt::CursorShape pointerShown() {
    const QCursor* pointer = QGuiApplication::overrideCursor();
    return pointer ? pointer->shape() : Qt::ArrowCursor;
}

struct PointerStep {
    const char* what;
    std::function<void()> step;
    Qt::CursorShape after;
};

} // namespace

// The screen's hourglass, the waits' busy pointer and the arrow over a dialog that waits for
// the technician set one pointer: what ends inside the dialog leaves its arrow, a wait inside
// it shows the busy pointer, and once it closes the pointer is what the states left ask for.
TEST(KernelWaits, OneOwnerSetsThePointerFromTheHourglassTheWaitsAndTheDialogs) {
    auto dialogs = std::make_shared<CheckedDialogs>();
    sessionState().setDialogs(dialogs);
    for (const bool hourglassAfter : {false, true}) {
        SCOPED_TRACE(hourglassAfter ? "hourglass set again after the dialog" : "hourglass ended");
        std::optional<TechnicianDialog> dialog;
        const PointerStep steps[] = {
            {"hourglass set", [] { SetHourglass(true); }, Qt::WaitCursor},
            {"dialog opens", [&dialog] { dialog.emplace(); }, Qt::ArrowCursor},
            {"hourglass ends inside it", [] { SetHourglass(false); }, Qt::ArrowCursor},
            {"a wait inside it",
             [] {
                 const WaitPointer pause(WaitEvents::None);
                 EXPECT_EQ(pointerShown(), Qt::WaitCursor) << "during the wait inside it";
             },
             Qt::ArrowCursor},
            {"hourglass set inside it", [] { SetHourglass(true); }, Qt::WaitCursor},
            {"hourglass ends inside it again", [] { SetHourglass(false); }, Qt::ArrowCursor},
            {"dialog closes",
             [&dialog, hourglassAfter] {
                 dialog.reset();
                 if (hourglassAfter)
                     SetHourglass(true);
             },
             hourglassAfter ? Qt::WaitCursor : Qt::ArrowCursor},
        };
        for (const PointerStep& s : steps) {
            s.step();
            EXPECT_EQ(pointerShown(), s.after) << "after: " << s.what;
        }
        SetHourglass(false);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    sessionState().setDialogs(nullptr);
}

namespace {

// A window with one button that counts its clicks.
struct CountingWindow {
    explicit CountingWindow(const char* title) {
        window.setWindowTitle(title);
        window.resize(200, 100);
        button = new QPushButton(title, &window);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    QWidget window;
    QPushButton* button;
    int clicks = 0;
};

} // namespace

// What the technician (or a second start) does to the held windows in a wait before clicking
// them: none of it frees them.
struct DoneToHeld {
    const char* name;
    std::function<void(QWidget* main, QWidget* opener)> done;
};

// No click reaches a window shown before a wait began, whose code may be suspended below it
// (the main window, a screen still being built over it), whatever is done to it in the wait: only
// a window the wait opens, and a live control of a busy state (a Cancel that ends the wait), take
// clicks. Once the wait has ended the windows take clicks again.
TEST(KernelWaits, HoldInputOffTheWindowsShownBeforeThemButTheirLiveControls) {
    const QTemporaryDir lockFolder;
    platform::SingleInstance running("kernelwaits", lockFolder.path());
    ASSERT_TRUE(running.acquire());
    int raised = 0;
    const DoneToHeld rows[] = {
        {"nothing", [](QWidget*, QWidget*) {}},
        {"both minimised and restored (the task bar)",
         [](QWidget* main, QWidget* opener) {
             for (QWidget* w : {main, opener}) {
                 w->showMinimized();
                 w->showNormal();
             }
         }},
        {"the main window minimised, then raised by a second start",
         [&](QWidget* main, QWidget*) {
             main->showMinimized();
             running.onRaise = [&raised, main](const std::function<void()>& done) {
                 platform::bringForward(main, done);
                 ++raised;
             };
             platform::SingleInstance second("kernelwaits", lockFolder.path());
             ASSERT_TRUE(second.raiseRunning());
             ASSERT_TRUE(QTest::qWaitFor([&raised] { return raised > 0; }));
         }},
        {"both hidden and shown again",
         [](QWidget* main, QWidget* opener) {
             for (QWidget* w : {main, opener}) {
                 w->hide();
                 w->show();
             }
         }},
    };
    // The pointer checked at each round; the windows the case restores and shows in the wait
    // are painted by the window system, not the program.
    auto dialogs = std::make_shared<CheckedDialogs>(testsupport::WaitRounds::Check::Pointer);
    sessionState().setDialogs(dialogs);
    for (const DoneToHeld& row : rows) {
        SCOPED_TRACE(row.name);
        CountingWindow main("Main Menu");
        // The screen that waits, in the main window beside the main window's own button.
        auto* screen = new QWidget(&main.window);
        screen->setGeometry(0, 50, 200, 50);
        auto* cancel = new QPushButton("Cancel", screen);
        int cancels = 0;
        QObject::connect(cancel, &QPushButton::clicked, [&cancels] { ++cancels; });
        CountingWindow opener("Diagnostic Tools");
        platform::ShowPainted(&main.window);
        platform::ShowPainted(&opener.window);
        const platform::BusyState busy(screen, platform::BusyState::Pointer::AsItIs, {cancel});
        std::optional<CountingWindow> box;
        QTimer::singleShot(0, [&] {
            row.done(&main.window, &opener.window);
            QTest::mouseClick(main.button, Qt::LeftButton);
            QTest::mouseClick(opener.button, Qt::LeftButton);
            QTest::keyClick(opener.button, Qt::Key_Space);
            QTest::mouseClick(cancel, Qt::LeftButton);
            box.emplace("Opened in the wait");
            box->window.show();
            QTest::mouseClick(box->button, Qt::LeftButton);
        });
        DelayWithEvents(50);
        ASSERT_TRUE(box);
        EXPECT_EQ(main.clicks, 0) << "the main window";
        EXPECT_EQ(opener.clicks, 0) << "the opener";
        EXPECT_EQ(cancels, 1) << "the live control";
        EXPECT_EQ(box->clicks, 1) << "the window opened in the wait";
        QTest::mouseClick(opener.button, Qt::LeftButton);
        EXPECT_EQ(opener.clicks, 1) << "after the wait";
    }
    running.onRaise = nullptr;
    sessionState().setDialogs(nullptr);
}

// Waits nest: a window the outer wait opened is held in a wait inside it, and one an inner wait
// opened and left up is no window the outer wait's suspended code has: it takes clicks once the
// inner wait has ended, as a window the outer wait opened.
TEST(KernelWaits, HoldInANestedWaitTheWindowsOfTheWaitAroundIt) {
    auto dialogs = std::make_shared<CheckedDialogs>();
    sessionState().setDialogs(dialogs);
    {
        CountingWindow main("Main Menu");
        platform::ShowPainted(&main.window);
        std::optional<CountingWindow> outerBox;
        std::optional<CountingWindow> innerBox;
        int outerBoxInInner = -1;
        int innerBoxInInner = -1;
        QTimer::singleShot(0, [&] {
            outerBox.emplace("Opened in the outer wait");
            outerBox->window.show();
            QTimer::singleShot(0, [&] {
                innerBox.emplace("Opened in the inner wait");
                innerBox->window.show();
                QTest::mouseClick(outerBox->button, Qt::LeftButton);
                QTest::mouseClick(innerBox->button, Qt::LeftButton);
                outerBoxInInner = outerBox->clicks;
                innerBoxInInner = innerBox->clicks;
            });
            DelayWithEvents(20);
            QTest::mouseClick(main.button, Qt::LeftButton);
            QTest::mouseClick(outerBox->button, Qt::LeftButton);
            QTest::mouseClick(innerBox->button, Qt::LeftButton);
        });
        DelayWithEvents(50);
        ASSERT_TRUE(innerBox);
        EXPECT_EQ(outerBoxInInner, 0) << "the outer wait's window in the inner wait";
        EXPECT_EQ(innerBoxInInner, 1) << "the inner wait's window in it";
        EXPECT_EQ(main.clicks, 0) << "the main window in the outer wait";
        EXPECT_EQ(outerBox->clicks, 1) << "the outer wait's window after the inner wait";
        EXPECT_EQ(innerBox->clicks, 2) << "the inner wait's window after the inner wait";
    }
    sessionState().setDialogs(nullptr);
}

namespace {

// A read-only text box that counts the drags of its text it begins.
class DragSourceBox : public QPlainTextEdit {
public:
    mutable int drags = 0;

protected:
    QMimeData* createMimeDataFromSelection() const override {
        ++drags;
        return QPlainTextEdit::createMimeDataFromSelection();
    }
};

} // namespace

// The technician pressed on selected text of a read-only box (the monitor's) just before a wait
// of the kernel began, and moves the pointer with the button held while it runs: the box's text
// is not dragged in the wait (the drag's own loop would hold the wait until the button is
// released), nor once it has ended without a new press.
TEST(KernelWaits, ABoxWhoseTextWasPressedBeforeAWaitStartsNoDragInIt) {
    auto dialogs = std::make_shared<CheckedDialogs>(testsupport::WaitRounds::Check::Pointer);
    sessionState().setDialogs(dialogs);
    {
        DragSourceBox box;
        box.setReadOnly(true);
        box.setPlainText("Torque limit: 1200 lb-ft\nEGR status: closed");
        box.selectAll();
        box.resize(300, 120);
        platform::ShowPainted(&box);
        QWidget* viewport = box.viewport();
        const QPoint start(12, 10);
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTimer::singleShot(0, [&] {
            for (int x = 20; x <= 120; x += 20)
                QTest::mouseMove(viewport, QPoint(x, 10));
        });
        DelayWithEvents(50);
        EXPECT_EQ(box.drags, 0) << "a drag in the wait";
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(120, 10));
        QTest::mouseMove(viewport, QPoint(200, 40));
        QTest::qWait(20);
        EXPECT_EQ(box.drags, 0) << "a drag after the wait";
    }
    sessionState().setDialogs(nullptr);
}

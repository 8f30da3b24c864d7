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
#include "wait_rounds.h"

#include <QApplication>
#include <QCursor>
#include <QPushButton>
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

// No click reaches a window shown before a wait began, whose code may be suspended below it
// (the main window, a screen still being built over it): only a window the wait opens, and a
// live control of a busy state (a Cancel that ends the wait), take clicks. Once the wait has
// ended the windows take clicks again.
TEST(KernelWaits, HoldInputOffTheWindowsShownBeforeThemButTheirLiveControls) {
    auto dialogs = std::make_shared<CheckedDialogs>();
    sessionState().setDialogs(dialogs);
    {
        CountingWindow main("Main Menu");
        auto* cancel = new QPushButton("Cancel", &main.window);
        cancel->move(0, 50);
        int cancels = 0;
        QObject::connect(cancel, &QPushButton::clicked, [&cancels] { ++cancels; });
        CountingWindow opener("Diagnostic Tools");
        platform::ShowPainted(&main.window);
        platform::ShowPainted(&opener.window);
        const platform::BusyState busy(&main.window, platform::BusyState::Pointer::AsItIs,
                                       {cancel});
        std::optional<CountingWindow> box;
        QTimer::singleShot(0, [&] {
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
    sessionState().setDialogs(nullptr);
}

/*
 * Checks that a wait keeps the Qt event loop running: posted events and timers are handled before
 * DelayWithEvents returns, even for waits of zero or less and for a wait started inside a handler.
 * The last test runs under the faster test clock and compares waits with timers scaled by realMs.
 */
#include "forms/delaywithevents.h"

#include "clock/clock.h"
#include "test_clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

using platform::DelayWithEvents;

namespace {

class EventCounter : public QObject {
public:
    int count = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            ++count;
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(DelayWithEvents, HandlesPostedEventsAndTimersWhileWaiting) {
    EventCounter receiver;
    // The event queue takes ownership of a posted event, so it has to come from the heap.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });

    const auto start = std::chrono::steady_clock::now();
    DelayWithEvents(200);
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(receiver.count, 1);
    EXPECT_TRUE(timerFired);
    EXPECT_GE(waited, std::chrono::milliseconds(200));
}

TEST(DelayWithEvents, ZeroAndNegativeWaitsStillProcessEventsOnce) {
    for (int ms : {0, -5}) {
        EventCounter receiver;
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        DelayWithEvents(ms);
        EXPECT_EQ(receiver.count, 1) << ms << " ms";
    }
}

TEST(DelayWithEvents, NestedWaitFromAnEventHandlerReturns) {
    bool innerDone = false;
    // The handler runs inside the outer wait of 100 ms and starts its own of 10 ms, which must end
    // without ending or blocking the outer one.
    QTimer::singleShot(0, [&] {
        DelayWithEvents(10);
        innerDone = true;
    });
    DelayWithEvents(100);
    EXPECT_TRUE(innerDone);
}

TEST(DelayWithEvents, UnderTheTestClockTimersAndPausesKeepTheirOrder) {
    const testsupport::TestClock clock({10, 20, 500});
    // A 300 ms timer fires within a 1 s wait, a 3 s one only after it, as in real time.
    bool shortFired = false;
    bool longFired = false;
    // At ten times the speed the timers take 30 ms and 300 ms of real time, and the 1000 ms wait
    // takes 100 ms, so it ends between them.
    QTimer::singleShot(platform::realMs(300), [&] { shortFired = true; });
    QTimer::singleShot(platform::realMs(3000), [&] { longFired = true; });
    const auto start = std::chrono::steady_clock::now();
    DelayWithEvents(1000);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(shortFired);
    EXPECT_FALSE(longFired);
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
    // The long timer's handler writes to a local variable by reference, so the test must not
    // return before it has fired.
    while (!longFired)
        DelayWithEvents(100);
}

// The tool's clock at the rate of the programs and under the tests' faster clock: how long
// pauses, time-outs and timer intervals last in real time, and that the tick count runs on
// without a jump when the rate changes.
#include "clock/clock.h"

#include "test_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Real = std::chrono::steady_clock;

// Real milliseconds that f takes.
template <class F> long long realMsOf(F f) {
    const auto start = Real::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Real::now() - start).count();
}

// Real milliseconds until the deadline has passed, polled every millisecond.
long long realMsUntil(const platform::Deadline& d) {
    return realMsOf([&] {
        while (!d.passed())
            std::this_thread::sleep_for(1ms);
    });
}

} // namespace

TEST(ClockRate, TheProgramsRunTheSpecifiedMillisecondsInRealTime) {
    const platform::ClockRate rate = platform::clockRate();
    EXPECT_EQ(rate.speed, 1);
    EXPECT_EQ(rate.pauseFloorMs, 0);
    EXPECT_EQ(rate.replyFloorMs, 0);
    for (const int ms : {1, 20, 250, 2000, 5000})
        EXPECT_EQ(platform::realMs(ms), ms);
    EXPECT_EQ(platform::realMs(0), 0);

    EXPECT_GE(realMsOf([] { platform::sleepMs(60); }), 60);
    EXPECT_GE(realMsUntil(platform::Deadline(60)), 59);
    EXPECT_GE(realMsUntil(platform::Deadline::forReply(60)), 59);
    const std::uint32_t before = platform::tickCount();
    std::this_thread::sleep_for(50ms);
    EXPECT_GE(platform::tickCount() - before, 50u);
}

TEST(ClockRate, TheTestClockShortensWaitsDownToTheirFloors) {
    const testsupport::TestClock clock({10, 20, 500});
    // Timer intervals: a tenth, never below the pause floor, never above themselves.
    EXPECT_EQ(platform::realMs(2500), 250);
    EXPECT_EQ(platform::realMs(1000), 100);
    EXPECT_EQ(platform::realMs(100), 20);
    EXPECT_EQ(platform::realMs(10), 10);
    EXPECT_EQ(platform::realMs(0), 0);
    EXPECT_EQ(platform::realMs(-5), -5);

    // A long pause takes a tenth, a short one its floor.
    const auto longPause = realMsOf([] { platform::sleepMs(2000); });
    EXPECT_GE(longPause, 200);
    EXPECT_LT(longPause, 2000);
    EXPECT_GE(realMsOf([] { platform::sleepMs(100); }), 20);
    EXPECT_GE(realMsOf([] { platform::sleepMs(10); }), 10);

    // The tick count runs ten times faster.
    const std::uint32_t before = platform::tickCount();
    std::this_thread::sleep_for(50ms);
    EXPECT_GE(platform::tickCount() - before, 500u);
}

TEST(ClockRate, UnderTheTestClockATimeOutForAReplyStillExpires) {
    const testsupport::TestClock clock({10, 20, 500});
    // The password exchange's 5 s for each reply: a tenth of it, and not below the floor.
    const auto password = realMsUntil(platform::Deadline::forReply(5000));
    EXPECT_GE(password, 499);
    EXPECT_LT(password, 5000);
    // A time-out shorter than the floor lasts its own length.
    EXPECT_GE(realMsUntil(platform::Deadline::forReply(200)), 199);
    // Nothing is left of a wait of 0 or less.
    EXPECT_TRUE(platform::Deadline::forReply(0).passed());
    EXPECT_TRUE(platform::Deadline(-1).passed());
}

TEST(ClockRate, PausesKeepTheirOrder) {
    const testsupport::TestClock clock({10, 20, 500});
    const platform::Deadline shortPause(300);
    const platform::Deadline longPause(3000);
    while (!shortPause.passed())
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(longPause.passed());
    EXPECT_GT(longPause.remainingNs(), 0);
}

TEST(ClockRate, TheTickCountRunsOnAcrossChangesAndTheRateComesBack) {
    std::uint32_t last = platform::tickCount();
    const auto noStepBack = [&last] {
        const std::uint32_t now = platform::tickCount();
        EXPECT_LT(now - last, 0x80000000u) << "the tick count went back";
        last = now;
    };
    {
        const testsupport::TestClock fast({10, 20, 500});
        noStepBack();
        {
            const testsupport::TestClock faster({50, 0, 0});
            EXPECT_EQ(platform::clockRate().speed, 50);
            noStepBack();
            const testsupport::TestClock real(testsupport::RealTime);
            EXPECT_EQ(platform::realMs(2000), 2000);
            noStepBack();
        }
        EXPECT_EQ(platform::clockRate().speed, 10);
        EXPECT_EQ(platform::clockRate().replyFloorMs, 500);
        noStepBack();
    }
    EXPECT_EQ(platform::clockRate().speed, 1);
    EXPECT_EQ(platform::clockRate().pauseFloorMs, 0);
    noStepBack();
}

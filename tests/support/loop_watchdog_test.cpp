// The event-loop watchdog on the window thread: a spell outside the loop over its limit is a
// finding that says where the thread was; the loop's own waits, and time spent waiting for a
// CPU, are not.
#include "loop_watchdog.h"

#include "clock/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Kept out of line and named, so that a finding's stack shows them.
[[gnu::noinline]] void sleepOutsideTheLoop(std::chrono::milliseconds length) {
    std::this_thread::sleep_for(length);
}

// Computes for `length` of this thread's time on a CPU, however long a loaded machine makes it.
[[gnu::noinline]] void computeOutsideTheLoop(std::chrono::milliseconds length) {
    const auto onCpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto end = onCpu() + length;
    std::atomic<unsigned> sink{0};
    while (onCpu() < end)
        sink.fetch_add(1, std::memory_order_relaxed);
}

// Pauses made with the platform's sleep, as the programs make theirs; the barrier after each
// sleep keeps the function's own frame on the stack (no tail call).
[[gnu::noinline]] void pauseOnTheList(std::chrono::milliseconds length) {
    platform::sleepMs(static_cast<std::uint32_t>(length.count()));
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void sleepForTheList(std::chrono::milliseconds length) {
    platform::sleepMs(static_cast<std::uint32_t>(length.count()));
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void pauseThroughAHelper(std::chrono::milliseconds length) {
    sleepForTheList(length);
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void pauseOffTheList(std::chrono::milliseconds length) {
    platform::sleepMs(static_cast<std::uint32_t>(length.count()));
    asm volatile("" ::: "memory");
}

void pumpFor(std::chrono::milliseconds length, std::chrono::milliseconds pause) {
    const auto end = Clock::now() + length;
    while (Clock::now() < end) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(pause);
    }
}

struct WatchCase {
    const char* name;
    std::function<void()> act;
    const char* where; // a text the finding holds; null: no finding
};

// Runs each case in an armed scope of its own: one finding that holds its text, or none.
void expectFindings(testsupport::LoopWatchdog& dog, const std::vector<WatchCase>& cases) {
    QTest::qWait(50);
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> found;
        {
            auto armed = dog.armed();
            QTest::qWait(50);
            c.act();
            QTest::qWait(50);
            found = dog.takeFindings();
        }
        if (!c.where) {
            EXPECT_TRUE(found.empty()) << (found.empty() ? "" : found.front());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NE(found[0].find("ran no event loop"), std::string::npos) << found[0];
        EXPECT_NE(found[0].find(c.where), std::string::npos) << found[0];
    }
}

// A spell well over the watchdog's limit.
constexpr auto Over = testsupport::LoopWatchdog::Limit * 12 / 5;

TEST(LoopWatchdog, FindsASpellOutsideTheLoopAndSaysWhere) {
    const std::vector<WatchCase> cases{
        {"asleep outside the loop", [] { sleepOutsideTheLoop(Over); }, "sleepOutsideTheLoop"},
        {"computing outside the loop", [] { computeOutsideTheLoop(Over); },
         "computeOutsideTheLoop"},
        {"two spells under the limit",
         [] {
             sleepOutsideTheLoop(150ms);
             QTest::qWait(60);
             sleepOutsideTheLoop(150ms);
         },
         nullptr},
        {"events processed every 10 ms", [] { pumpFor(800ms, 10ms); }, nullptr},
        {"the loop's own wait", [] { QTest::qWait(800); }, nullptr},
    };
    testsupport::LoopWatchdog dog;
    expectFindings(dog, cases);
}

// A listed pause is excused for the time the thread was seen asleep in it, and nothing else in
// its spell is.
TEST(LoopWatchdog, ExcusesOnlyTheTimeSeenInAListedPause) {
    const std::vector<WatchCase> cases{
        {"a listed pause", [] { pauseOnTheList(Over * 2); }, nullptr},
        {"a listed pause made through a helper", [] { pauseThroughAHelper(Over * 2); }, nullptr},
        {"a pause not listed", [] { pauseOffTheList(Over); }, "pauseOffTheList"},
        {"a listed pause, then a block outside it",
         [] {
             pauseOnTheList(Over);
             sleepOutsideTheLoop(Over);
         },
         "sleepOutsideTheLoop"},
    };
    testsupport::LoopWatchdog dog({{"pauseOnTheList", "a listed pause"},
                                   {"pauseThroughAHelper", "one made through a helper"}});
    expectFindings(dog, cases);
}

TEST(LoopWatchdog, ASpellEndedByTheScopeIsReportedThere) {
    testsupport::LoopWatchdog dog;
    std::vector<std::string> found;
    {
        auto armed = dog.armed();
        sleepOutsideTheLoop(Over);
        found = dog.takeFindings();
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].find("clock_nanosleep"), std::string::npos) << found[0];
}

TEST(LoopWatchdog, WatchesOnlyWhileArmedAndNotPaused) {
    testsupport::LoopWatchdog dog;
    sleepOutsideTheLoop(Over);
    auto armed = dog.armed();
    {
        auto paused = dog.paused();
        sleepOutsideTheLoop(Over);
    }
    QTest::qWait(50);
    EXPECT_TRUE(dog.takeFindings().empty());
}

// A window thread made to wait for a CPU: pinned to one with threads that keep it busy, at the
// lowest priority there is, while it processes events every millisecond. A thread of its own,
// which keeps that priority to its end.
TEST(LoopWatchdog, TimeWaitingForACpuIsLeftOut) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &all))
        ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 4; ++i)
        busy.emplace_back([&stop, one] {
            sched_setaffinity(0, sizeof one, &one);
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    std::vector<std::string> found;
    std::uint64_t spells = 0;
    std::thread window([&] {
        sched_setaffinity(0, sizeof one, &one);
        setpriority(PRIO_PROCESS, 0, 19); // this thread only (Linux)
        QEventLoop loop;                  // the thread's event dispatcher
        testsupport::LoopWatchdog dog;
        auto armed = dog.armed();
        pumpFor(1500ms, 1ms);
        spells = dog.spellsMeasured();
        found = dog.takeFindings();
    });
    window.join();
    stop = true;
    for (auto& t : busy)
        t.join();
    EXPECT_GT(spells, 0u);
    EXPECT_TRUE(found.empty()) << found.front();
}

} // namespace

// The event-loop watchdog on the window thread: a spell outside the loop over its limit is a
// finding that says where the thread was; the loop's own waits, and time spent waiting for a
// CPU, are not.
#include "loop_watchdog.h"

#include "clock/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Kept out of line and named, so that a finding's stack shows them.
[[gnu::noinline]] void sleepFor(std::chrono::milliseconds length) {
    std::this_thread::sleep_for(length);
    asm volatile("" ::: "memory");
}

// Computes for `length` of this thread's time on a CPU, however long a loaded machine makes it.
[[gnu::noinline]] void computeFor(std::chrono::milliseconds length) {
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

} // namespace

// The program the cases drive: a watchdog made with its namespace judges its functions, as the
// fixtures' watchdogs judge the programs'. Each is kept out of line, and its frame on the stack
// (no tail call), so that a finding names it.
namespace standin {

[[gnu::noinline]] void sleepOutsideTheLoop(std::chrono::milliseconds length) {
    sleepFor(length);
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void computeOutsideTheLoop(std::chrono::milliseconds length) {
    computeFor(length);
    asm volatile("" ::: "memory");
}

// Pauses made with the platform's sleep, as the programs make theirs.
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

} // namespace standin

namespace {

using namespace standin;

const std::vector<std::string_view> StandIn{"standin::"};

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
    testsupport::LoopWatchdog dog(testsupport::plainPauses(), StandIn);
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
                                   {"pauseThroughAHelper", "one made through a helper"}},
                                  StandIn);
    expectFindings(dog, cases);
}

TEST(LoopWatchdog, ASpellEndedByTheScopeIsReportedThere) {
    testsupport::LoopWatchdog dog(testsupport::plainPauses(), StandIn);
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
    testsupport::LoopWatchdog dog(testsupport::plainPauses(), StandIn);
    sleepOutsideTheLoop(Over);
    auto armed = dog.armed();
    {
        auto paused = dog.paused();
        sleepOutsideTheLoop(Over);
    }
    QTest::qWait(50);
    EXPECT_TRUE(dog.takeFindings().empty());
}

// The watchdog judges the program's work, not the test's own: a test's own measuring or pause
// between the actions it drives is no finding, a block of the program's is, in a click's slot
// (below Qt's dispatch of the event) as in a call the test makes into the program; and a test's
// own work before a program's block does not count towards it.
TEST(LoopWatchdog, JudgesTheProgramNotTheTestsOwnWork) {
    QPushButton button("Go");
    button.show();
    std::function<void()> slot;
    QObject::connect(&button, &QPushButton::clicked, [&slot] {
        if (slot)
            slot();
    });
    const auto click = [&button, &slot](std::function<void()> work) {
        slot = std::move(work);
        QTest::mouseClick(&button, Qt::LeftButton);
        slot = nullptr;
    };
    const std::vector<WatchCase> cases{
        {"the test's own check between two clicks",
         [&] {
             click(nullptr);
             computeFor(Over);
             click(nullptr);
         },
         nullptr},
        {"the test's own pause between two clicks",
         [&] {
             click(nullptr);
             sleepFor(Over);
             click(nullptr);
         },
         nullptr},
        {"the test's own check, then the program's call under the limit",
         [&] {
             computeFor(Over);
             computeOutsideTheLoop(testsupport::LoopWatchdog::Limit / 2);
         },
         nullptr},
        {"the program's block in a click", [&] { click([] { computeFor(Over); }); },
         "QApplication::notify"},
        {"the program's pause in a click", [&] { click([] { sleepFor(Over); }); },
         "QApplication::notify"},
        {"the test's own check, then the program's block in a click",
         [&] {
             computeFor(Over);
             click([] { computeFor(Over); });
         },
         "QApplication::notify"},
        {"the program's block in a call of the test's", [] { computeOutsideTheLoop(Over); },
         "standin::computeOutsideTheLoop"},
    };
    testsupport::LoopWatchdog dog(testsupport::plainPauses(), StandIn);
    expectFindings(dog, cases);
}

// Stops this whole process for `length`, `after` from now, from a child process: every thread
// stands still, as on a machine whose CPUs its host holds back.
class ProcessStop {
public:
    ProcessStop(std::chrono::milliseconds after, std::chrono::milliseconds length) {
        const pid_t parent = ::getpid();
        const timespec wait = timespecOf(after);
        const timespec stopped = timespecOf(length);
        child_ = ::fork();
        if (child_ == 0) { // only calls safe after a fork
            ::nanosleep(&wait, nullptr);
            ::kill(parent, SIGSTOP);
            ::nanosleep(&stopped, nullptr);
            ::kill(parent, SIGCONT);
            ::_exit(0);
        }
    }
    ~ProcessStop() {
        if (child_ > 0)
            ::waitpid(child_, nullptr, 0);
    }
    ProcessStop(const ProcessStop&) = delete;
    ProcessStop& operator=(const ProcessStop&) = delete;

private:
    static timespec timespecOf(std::chrono::milliseconds length) {
        return {static_cast<time_t>(length.count() / 1000),
                static_cast<long>(length.count() % 1000 * 1000000)};
    }
    pid_t child_ = -1;
};

// Time the whole process stood still is the machine's, as a wait for a CPU is: the program's
// work around it is judged, a block over the limit still found.
TEST(LoopWatchdog, TimeTheProcessStoodStillIsLeftOut) {
    const auto stopped = testsupport::LoopWatchdog::Limit * 2;
    const std::vector<WatchCase> cases{
        {"the program's work under the limit, the process stopped meanwhile",
         [stopped] {
             ProcessStop stop(50ms, stopped);
             computeOutsideTheLoop(testsupport::LoopWatchdog::Limit / 2);
         },
         nullptr},
        {"the program's block over the limit, the process stopped meanwhile",
         [stopped] {
             ProcessStop stop(50ms, stopped);
             computeOutsideTheLoop(Over);
         },
         "standin::computeOutsideTheLoop"},
    };
    testsupport::LoopWatchdog dog(testsupport::plainPauses(), StandIn);
    expectFindings(dog, cases);
}

// A window thread made to wait for a CPU: pinned to one that sixteen threads keep busy, so that it
// waits there many times as long as it runs. Its work outside the loop, 95 % of the limit on the
// CPU, spans many times the limit; counted less its wait it is under, though a wait not yet counted
// when the watcher looks can put it over: it is judged at the moment it answered for its stack. A
// thread of its own per row.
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
    for (int i = 0; i < 16; ++i)
        busy.emplace_back([&stop, one] {
            sched_setaffinity(0, sizeof one, &one);
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    const auto work = testsupport::LoopWatchdog::Limit * 95 / 100;
    const std::vector<WatchCase> cases{
        {"events processed every millisecond", [] { pumpFor(1500ms, 1ms); }, nullptr},
        {"work outside the loop", [work] { computeOutsideTheLoop(work); }, nullptr},
    };
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> found;
        std::uint64_t spells = 0;
        Clock::duration took{};
        std::thread window([&] {
            QEventLoop loop; // the thread's event dispatcher
            // Made first: its watcher, a thread of this one's, keeps every CPU.
            testsupport::LoopWatchdog dog(testsupport::plainPauses(), StandIn);
            sched_setaffinity(0, sizeof one, &one);
            auto armed = dog.armed();
            QCoreApplication::processEvents();
            const auto start = Clock::now();
            c.act();
            took = Clock::now() - start;
            spells = dog.spellsMeasured();
            found = dog.takeFindings();
        });
        window.join();
        EXPECT_GT(spells, 0u);
        EXPECT_GT(took, 2 * work) << "the thread hardly waited for its CPU";
        EXPECT_TRUE(found.empty()) << found.front();
    }
    stop = true;
    for (auto& t : busy)
        t.join();
}

} // namespace

// The event-loop watchdog on the window thread: a spell outside the loop over its limit is a
// finding that says where the thread was; the loop's own waits, and time spent waiting for a
// CPU, are not.
#include "loop_watchdog.h"
#include "loop_watchdog_standin.h"
#include "sanitizers.h"
#include "thread_stack.h"

#include "clock/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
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
using namespace standin;
using watchdogtest::computeFor;
using watchdogtest::sleepFor;
using Clock = std::chrono::steady_clock;

// The stand-in for a program.
const std::vector<std::string> StandIn{"tests/support/loop_watchdog_standin.cpp"};

// A test's own helper that reaches the platform's sleep, as a test's wait could.
[[gnu::noinline]] void platformPauseInTheTestsHelper(std::chrono::milliseconds length) {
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
    testsupport::LoopWatchdog dog(testsupport::plainPauses(), StandIn);
    expectFindings(dog, cases);
}

// A listed pause is excused for the thread's time asleep in it, and nothing else in its spell
// is.
TEST(LoopWatchdog, ExcusesOnlyTheTimeAsleepInAListedPause) {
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
        {"a pause off the list between two listed ones",
         [] {
             pauseOnTheList(Over);
             pauseOffTheList(Over);
             pauseOnTheList(Over);
         },
         "pauseOffTheList"},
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
        {"the platform's pause reached from the test's own helper",
         [] { platformPauseInTheTestsHelper(Over); }, "platform::sleepMs"},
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

// One CPU of the process's that sixteen threads keep busy while it lives: a thread pinned to it
// waits there many times as long as it runs.
class StarvedCpu {
public:
    StarvedCpu() {
        cpu_set_t all;
        sched_getaffinity(0, sizeof all, &all);
        int cpu = 0;
        while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &all))
            ++cpu;
        CPU_ZERO(&one_);
        CPU_SET(cpu, &one_);
        for (int i = 0; i < 16; ++i)
            busy_.emplace_back([this] {
                pin();
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~StarvedCpu() {
        stop_ = true;
        for (auto& t : busy_)
            t.join();
    }
    StarvedCpu(const StarvedCpu&) = delete;
    StarvedCpu& operator=(const StarvedCpu&) = delete;

    // Pins the calling thread to the CPU (the threads it makes after inherit it).
    void pin() const { sched_setaffinity(0, sizeof one_, &one_); }

private:
    cpu_set_t one_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> busy_;
};

// A thread of its own that makes itself ready (`ready`), then runs `round` over and over while
// the object lives.
class RoundsThread {
public:
    RoundsThread(const std::function<void()>& ready, const std::function<void()>& round)
        : thread_([this, ready, round] {
              ready();
              tid_ = testsupport::ThreadStacks::currentThread();
              while (!stop_)
                  round();
          }) {
        while (tid_ == 0)
            std::this_thread::yield();
    }
    ~RoundsThread() {
        stop_ = true;
        thread_.join();
    }
    RoundsThread(const RoundsThread&) = delete;
    RoundsThread& operator=(const RoundsThread&) = delete;

    pid_t tid() const { return tid_; }

private:
    std::atomic<pid_t> tid_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_; // last: it starts once the rest is made
};

// A stack's limit leaves out the thread's wait for a CPU to answer on: a thread short of one
// answers seconds late, yet its stack is taken; one that does not answer is given up.
TEST(ThreadStacks, TheLimitLeavesOutTheThreadsWaitForACpu) {
    constexpr auto Limit = 20ms;
    std::vector<std::chrono::milliseconds> took;
    std::vector<testsupport::ThreadStacks::Taken> stacks;
    {
        const StarvedCpu cpu;
        const RoundsThread starved(
            [&cpu] {
                cpu.pin();
                setpriority(PRIO_PROCESS, 0, 10);
            },
            [] { computeOutsideTheLoop(1ms); });
        testsupport::ThreadStacks taker;
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(50ms); // past the slice it answered in
            const auto asked = Clock::now();
            stacks.push_back(taker.take(starved.tid(), Limit));
            took.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked));
        }
    }
    for (std::size_t i = 0; i < stacks.size(); ++i)
        EXPECT_FALSE(stacks[i].frames.empty())
            << "take " << i + 1 << ", after " << took[i].count() << " ms";
    EXPECT_GT(*std::max_element(took.begin(), took.end()), 5 * Limit)
        << "the thread hardly waited for its CPU";

    // A thread that blocks every signal, asleep between short rounds of work.
    const RoundsThread deaf(
        [] {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
        },
        [] { sleepFor(5ms); });
    testsupport::ThreadStacks taker;
    EXPECT_TRUE(taker.take(deaf.tid(), Limit).frames.empty());
}

struct StarvedRun {
    std::vector<std::string> found;
    std::uint64_t spells = 0;
    Clock::duration took{};
};

// Runs `act` in an armed scope on a window thread of its own, pinned to the starved CPU; its
// watchdog's watcher is made before the pinning (every CPU) or after it and with the thread's
// share of the CPU cut (`watcherStarved`).
StarvedRun runStarved(const StarvedCpu& cpu, const std::function<void()>& act,
                      std::vector<testsupport::PlainPause> pauses, bool watcherStarved) {
    StarvedRun run;
    std::thread window([&] {
        QEventLoop loop; // the thread's event dispatcher
        if (watcherStarved) {
            // The busy threads' share of the CPU ten times theirs: woken, the thread and its
            // watcher wait long for it, as a test's among a busy machine's builds.
            cpu.pin();
            setpriority(PRIO_PROCESS, 0, 10);
        }
        testsupport::LoopWatchdog dog(std::move(pauses), StandIn);
        cpu.pin();
        auto armed = dog.armed();
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        act();
        run.took = Clock::now() - start;
        // The program's action is over: a round of its loop ends the spell, as the test's own
        // code after an action does on the fixtures' thread; this thread's own code after it is
        // not watched (it is no test framework's, so not told for the test's own).
        dog.beat();
        const auto done = dog.paused();
        run.spells = dog.spellsMeasured();
        run.found = dog.takeFindings();
    });
    window.join();
    return run;
}

// A window thread made to wait for a CPU: its work outside the loop, 95 % of the limit on the
// CPU, spans many times the limit; counted less its wait it is under, though a wait not yet
// counted when the watcher looks can put it over: it is judged at the moment it answered for its
// stack. A thread of its own per row.
TEST(LoopWatchdog, TimeWaitingForACpuIsLeftOut) {
    const StarvedCpu cpu;
    const auto work = testsupport::LoopWatchdog::Limit * 95 / 100;
    const std::vector<WatchCase> cases{
        {"events processed every millisecond", [] { pumpFor(1500ms, 1ms); }, nullptr},
        {"work outside the loop", [work] { computeOutsideTheLoop(work); }, nullptr},
    };
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StarvedRun run = runStarved(cpu, c.act, testsupport::plainPauses(), false);
        EXPECT_GT(run.spells, 0u);
        EXPECT_GT(run.took, 2 * work) << "the thread hardly waited for its CPU";
        EXPECT_TRUE(run.found.empty()) << run.found.front();
    }
}

// A listed pause's sleeps are excused however seldom the watcher, itself waiting for the CPU,
// sees the thread asleep in them: woken and waiting for the CPU at most of its rounds, the
// thread was asleep for the time it was neither on the CPU nor waiting for it.
TEST(LoopWatchdog, AListedPauseIsExcusedForItsSleepsOnAStarvedCpu) {
    const StarvedCpu cpu;
    const StarvedRun run = runStarved(
        cpu, [] { pollOnTheList(16); }, {{"pollOnTheList", "the reply polls"}}, true);
    EXPECT_GT(run.took, 2400ms) << "the thread hardly waited for its CPU";
    EXPECT_TRUE(run.found.empty()) << run.found.front();
}

// A block of the program's followed by its work is found on a starved CPU as on a free one:
// however seldom the watcher, itself waiting for the CPU, looks, the thread's time off a CPU
// that no round placed before one found it at work is charged when the spell ends.
TEST(LoopWatchdog, ABlockThenWorkIsFoundOnAStarvedCpuAsOnAFreeOne) {
    // A look at the sleeping thread wakes it for its stack; the handler's work, several times
    // slower under AddressSanitizer, waits long for the starved CPU, and the sleep, resumed to its
    // first deadline, is that much shorter: a longer block keeps the margin there.
#if defined(KDOR_ADDRESS_SANITIZER)
    const auto block = testsupport::LoopWatchdog::Limit * 8 / 5;
#else
    const auto block = testsupport::LoopWatchdog::Limit * 6 / 5;
#endif
    const auto work = testsupport::LoopWatchdog::Limit * 2 / 25;
    const auto act = [block, work] {
        sleepOutsideTheLoop(block);
        computeOutsideTheLoop(work);
    };
    {
        SCOPED_TRACE("a free CPU");
        testsupport::LoopWatchdog dog(testsupport::plainPauses(), StandIn);
        expectFindings(dog, {{"a block, then work", act, "OutsideTheLoop"}});
    }
    const StarvedCpu cpu;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("a starved CPU, run " + std::to_string(run + 1));
        const StarvedRun starved = runStarved(cpu, act, testsupport::plainPauses(), true);
        ASSERT_EQ(starved.found.size(), 1u);
        EXPECT_NE(starved.found[0].find("OutsideTheLoop"), std::string::npos) << starved.found[0];
    }
}

// A listed pause, then the program's work, is no finding on a starved CPU: the platform's record
// of the pause's sleep excuses it where no round of the watcher's, itself waiting for a CPU, saw
// the thread asleep there.
TEST(LoopWatchdog, AListedPauseThenWorkIsNoFindingOnAStarvedCpu) {
    const auto pause = testsupport::LoopWatchdog::Limit * 6 / 5;
    const auto work = testsupport::LoopWatchdog::Limit * 2 / 25;
    const StarvedCpu cpu;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const StarvedRun starved = runStarved(
            cpu,
            [pause, work] {
                pauseOnTheList(pause);
                computeOutsideTheLoop(work);
            },
            {{"pauseOnTheList", "a listed pause"}}, true);
        EXPECT_TRUE(starved.found.empty()) << starved.found.front();
    }
}

} // namespace

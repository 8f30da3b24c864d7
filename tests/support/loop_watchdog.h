#pragma once

// A watchdog of the window thread's event loop. A timer of that thread beats every 20 ms,
// which it can only do while the thread runs its event loop (an exec, a processEvents, the
// kernel's waits); a test's stand-in for the program's own pump beats too (beat()). A watching
// thread measures each spell between beats by what the window thread did in it: time spent
// waiting for a CPU (a loaded machine, a sanitizer build's other threads) is left out, and so
// is time spent waiting on the process's other threads (a lock, the painter's helpers) up to
// the time they waited for a CPU meanwhile; time on a CPU outside the loop or asleep in any
// other system call counts. From two beats into a spell on, each time the watcher finds the
// thread asleep in one of the plain pauses listed in loop_watchdog.cpp (a sleep without events
// that the programs are to make), the time since its round before is excused, and so is the time
// the platform's sleep recorded the thread asleep in one where no round saw it (the watched
// thread's platform sleeps are recorded as they end); a thread found at work is judged without
// its time off a CPU that no round has placed yet, until one finds it
// blocked or the spell ends: then that time counts where the thread was found at work in the
// programs' code, outside a function that makes a listed pause, and not later asleep in one.
// The watchdog judges the programs' work, not a test's own: each time the watcher finds the
// window thread in the test's own code (called by the test framework, neither inside Qt's
// dispatch of an event or signal nor in the programs' code: a test's measuring and comparing
// between the actions it drives), the spell ends there, as at a beat. The programs' code is
// told by what it is: a function whose source file, by the line tables of the file it was linked
// into, lies in the project's source tree (or the build tree's files made from it) outside
// tests/: the programs, their libraries and the platform's, wherever a test reaches them from. A
// thread at work is looked at only when its spell would become a finding, then at each round of
// that stretch; taking a stack interrupts it. Once a spell counts over 250 ms (750 ms under
// AddressSanitizer) besides what was excused, the window thread's stack is taken there and then,
// and the spell becomes a finding if it still counts over the limit at the moment the thread
// answered (its wait for a CPU is counted only once it runs), reported as a test failure when the
// armed scope ends.

#include "sanitizers.h"
#include "thread_stack.h"

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class QTimer;

namespace testsupport {

// A pause of the window thread without events that the program is to make: the time the thread
// is seen in the platform's sleep called from `function` (its qualified name), directly or
// through a few helpers of its own that the compiler may or may not have inlined, is excused.
struct PlainPause {
    std::string_view function;
    std::string_view what; // the pause and its length as the program makes it
};

// Every such pause of the two programs (loop_watchdog.cpp).
const std::vector<PlainPause>& plainPauses();

class LoopWatchdog {
public:
    // Under AddressSanitizer the programs' own work runs several times slower: the limit with it.
#if defined(KDOR_ADDRESS_SANITIZER)
    static constexpr std::chrono::milliseconds Limit{750};
#else
    static constexpr std::chrono::milliseconds Limit{250};
#endif

    // Made on the window thread, with the application there; excusing the pauses given, judging
    // also the code of the source files given (in the source tree: a test's stand-in for a
    // program) as the programs'.
    explicit LoopWatchdog(std::vector<PlainPause> pauses = plainPauses(),
                          const std::vector<std::string>& standIns = {});
    ~LoopWatchdog();
    LoopWatchdog(const LoopWatchdog&) = delete;
    LoopWatchdog& operator=(const LoopWatchdog&) = delete;

    // Watching while it lives; the spells found in it are reported as failures (with the
    // scoped traces of that moment) when it ends. Scopes nest.
    class Armed {
    public:
        explicit Armed(LoopWatchdog& dog) : dog_(&dog) { dog_->arm(); }
        ~Armed() {
            if (dog_)
                dog_->disarm();
        }
        Armed(Armed&& other) noexcept : dog_(other.dog_) { other.dog_ = nullptr; }
        Armed(const Armed&) = delete;
        Armed& operator=(const Armed&) = delete;
        Armed& operator=(Armed&&) = delete;

    private:
        LoopWatchdog* dog_;
    };
    [[nodiscard]] Armed armed() {
        return Armed(*this);
    }

    // Not watching while it lives (the program's windows going, as at a tear-down).
    class Paused {
    public:
        explicit Paused(LoopWatchdog& dog) : dog_(dog) { dog_.pause(true); }
        ~Paused() { dog_.pause(false); }
        Paused(const Paused&) = delete;
        Paused& operator=(const Paused&) = delete;

    private:
        LoopWatchdog& dog_;
    };
    [[nodiscard]] Paused paused() {
        return Paused(*this);
    }

    // A round of events processed elsewhere than through the event loop: by a test's stand-in
    // for the program's own pump, where the program processes its window events. On the
    // window thread.
    void beat();

    // The findings so far, taken (each a description with the stack).
    std::vector<std::string> takeFindings();

    // Spells measured, and the longest one's counted milliseconds (excused pauses included),
    // for the cost and the margin.
    std::uint64_t spellsMeasured() const {
        return spells_.load();
    }
    std::int64_t longestSpellMs() const {
        return longestMs_.load();
    }
    // The watching thread's own time on a CPU so far.
    std::int64_t watcherCpuMs() const;

private:
    struct Spell;
    using Stack = std::vector<ThreadStacks::Frame>;
    void arm();
    void disarm();
    void pause(bool on);
    void watch();
    // Under the mutex: a round's look at the window thread and judgement (loop_watchdog.cpp).
    struct Look {
        ThreadStacks::Taken taken;
        Stack stack;         // named; empty where none was taken
        bool atWork = false; // in no system call when the stack was asked for
        long call = -1;      // the system call it was blocked in when the round looked, or -1
    };
    void check(Spell& spell, std::chrono::steady_clock::time_point now, bool measure);
    bool lookWhere(Spell& spell, std::chrono::steady_clock::time_point now, Look& look);
    void judge(Spell& spell, std::chrono::steady_clock::time_point now, Look& look);
    void judgeAtItsEnd(Spell& spell, Look& look);
    void takeStack(Look& look);
    bool answeredInSpell(const Spell& spell, const ThreadStacks::Taken& taken);
    void moveMark(Spell& spell, bool inListedPause, const ThreadStacks::Taken& taken);
    void foldRecordedSleeps(Spell& spell, std::int64_t toOffCpuNs);
    const PlainPause* listedPause(const Stack& stack) const;
    bool inPauseMaker(const Stack& stack) const;
    bool programs(const ThreadStacks::Frame& frame);
    bool testsOwn(const Stack& stack);
    bool programsAtWork(const Stack& stack);
    bool endedInTestsOwn(Spell& spell, std::chrono::steady_clock::time_point now,
                         const Stack& stack);
    void startSpell(Spell& spell, std::chrono::steady_clock::time_point now, std::uint64_t beats,
                    std::uint64_t arming, bool fromBeat);
    // A spell's time to a moment: its wall time less what is left out, in nanoseconds.
    struct Counted {
        std::int64_t ns = 0;
        std::int64_t queuedNs = 0;  // waiting for a CPU
        std::int64_t stalledNs = 0; // the whole process standing still
    };
    Counted counted(const Spell& spell, std::int64_t atNs, std::int64_t windowQueuedNs) const;
    bool overLimit(const Spell& spell, std::int64_t atNs, std::int64_t windowQueuedNs,
                   std::int64_t lessNs = 0) const;
    bool overWhenSeen(const Spell& spell, const ThreadStacks::Taken& taken,
                      std::int64_t unplacedNs = 0) const;
    std::int64_t unplacedNs(const Spell& spell, const ThreadStacks::Taken& taken) const;
    void measured(const Spell& spell, std::chrono::steady_clock::time_point now, bool toTheBeat);
    void finish(Spell& spell, std::chrono::steady_clock::time_point now, bool toTheBeat,
                bool ended);
    std::string describe(const Spell& spell, std::int64_t countedMs, std::int64_t queuedMs,
                         std::int64_t stalledMs, const Stack& stack, const std::string& state,
                         std::int64_t unplacedMs = 0) const;
    // Under the mutex: a stall seen in the watcher's round since `before` (the round's end,
    // returned); the time the process stood still from `fromNs` to `toNs`.
    struct Round {
        std::int64_t atNs;     // steady clock
        std::int64_t queuedNs; // the watcher's run-queue time
        std::int64_t onCpuNs;  // and its time on a CPU
    };
    Round noteStall(const Round& before);
    std::int64_t stalledNs(std::int64_t fromNs, std::int64_t toNs) const;

    const pid_t windowThread_;
    const std::vector<PlainPause> pauses_;
    std::vector<std::string> standIns_; // absolute
    std::unique_ptr<QTimer> beat_;
    std::atomic<std::uint64_t> beats_{0};
    struct Beat {
        std::int64_t atNs = 0;     // steady clock
        std::int64_t queuedNs = 0; // the window thread's run-queue time then
        std::int64_t offCpuNs = 0; // and its off-CPU tally (loop_watchdog.cpp)
    };
    std::mutex beatMutex_;
    Beat lastBeat_;  // under beatMutex_
    Beat armedFrom_; // the same, at the last arming (atNs 0: not known)
    void noteArming();
    Beat endOf(const Spell& spell, std::chrono::steady_clock::time_point now, bool toTheBeat);
    std::array<Beat, 64> recentBeats_{}; // by their number, under beatMutex_
    const Beat* beatAfter(std::uint64_t beats) const;
    std::atomic<std::int64_t> armedAtNs_{0}; // written under beatMutex_
    std::atomic<int> depth_{0};
    std::atomic<int> pausedDepth_{0};
    std::atomic<std::uint64_t> armings_{0}; // a new arming starts a new spell
    std::atomic<std::uint64_t> spells_{0};
    std::atomic<std::int64_t> longestMs_{0};
    std::atomic<pid_t> watcherThread_{0};
    ThreadStacks stacks_;

    std::mutex mutex_;             // guards what follows
    std::unique_ptr<Spell> spell_; // the spell being measured
    std::condition_variable wake_;
    bool stop_ = false;
    std::vector<std::string> findings_;
    // Stretches in which the whole process stood still (the machine's CPUs held by its host,
    // the process stopped), the last minute's: the watcher's round overran its tick by more than
    // its own time on a CPU and waiting for one.
    struct Stall {
        std::int64_t endNs;
        std::int64_t lengthNs;
    };
    std::vector<Stall> stalls_;
    std::map<std::string, bool> programSources_; // the source files judged so far
    std::map<std::uint64_t, bool> listedSleeps_; // recorded sleeps told listed or not, by id
    std::int64_t takingNs_ = 0;                  // the round's wait for the window thread's stacks
    std::thread watcher_;
};

} // namespace testsupport

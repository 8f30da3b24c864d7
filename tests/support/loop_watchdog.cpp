#include "loop_watchdog.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace testsupport {

// The window thread's pauses without events that the programs are to make, each named by the
// function that makes it. The configuration program's wait
// is none of them: it is to be a wait with events.
const std::vector<PlainPause>& plainPauses() {
    static const std::vector<PlainPause> pauses{
        {"session::Open_Port", "the port's opening: two sleeps of 1000 ms after it opened"},
        // Where the optimiser inlines Open_Port into its caller (the UBSan build) but keeps
        // QWL3's opening apart, that opening is the frame that makes the sleeps.
        {"session::(anonymous namespace)::openOnce",
         "QWL3's port opening (Open_Port): two sleeps of 1000 ms after it opened"},
        {"session::Reset_KDOR", "TVX3's reset: 500 ms after the two reset messages"},
        {"session::ReadEecuSoftwareId", "TVX3's engine software id: 500 ms after each request"},
        {"session::Reset_Trip", "a trip reset: 500 ms after each of up to four sends"},
        {"session::Get_From_Table",
         "TVX3's table read: 150 ms after each of its two tries (of the directory, of the table)"},
        {"session::Get_From_Table255", "a directory read: 10 ms before its reply is polled"},
        {"session::KDOR_Password_Access",
         "the password access: QWL3's 1000 ms after the fault list request, then each of the "
         "exchange's two replies polled every 100 ms for up to 5 s"},
        {"qwl3::MDIForm1::ClockCheck", "QWL3's clock check: 200 ms after each of its two requests"},
    };
    return pauses;
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Tick = std::chrono::milliseconds(20);

// A field of the thread's scheduler figures (0: its time on a CPU; 1: its time waiting on a
// run queue for one), in nanoseconds; 0 where the system does not tell.
std::int64_t schedNs(pid_t tid, int field) {
    const int fd = ::open(taskFile(tid, "schedstat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[96] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    char* end = nullptr;
    const std::int64_t onCpu = std::strtoll(text, &end, 10);
    return field == 0 ? onCpu : std::strtoll(end, nullptr, 10);
}

std::int64_t queuedNs(pid_t tid) {
    return schedNs(tid, 1);
}

std::int64_t nsOf(Clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

std::int64_t nowNs() {
    return nsOf(Clock::now());
}

// A tally of the thread's time neither on a CPU nor waiting for one (asleep, blocked), to `atNs`
// (now): the difference of two is that time between them.
std::int64_t offCpuNs(pid_t tid, std::int64_t atNs) {
    return atNs - schedNs(tid, 0) - schedNs(tid, 1);
}

// The calling thread's off-CPU tally now.
std::int64_t ownOffCpuNs() {
    return offCpuNs(ThreadStacks::currentThread(), nowNs());
}

// The run-queue time of the process's other threads, the watcher's own included (it is
// seldom queued).
std::int64_t othersQueuedNs(pid_t window) {
    std::int64_t sum = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string name = task.path().filename().string();
        const pid_t tid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
        if (tid != window)
            sum += queuedNs(tid);
    }
    return sum;
}

// The system call the thread is blocked in, or -1.
long blockedIn(pid_t tid) {
    std::ifstream in(taskFile(tid, "syscall"));
    long number = -1;
    return in >> number ? number : -1;
}

// Whether the thread is blocked in a futex: on a lock, a condition, a join, a semaphore.
bool waitingOnAThread(pid_t tid) {
    return blockedIn(tid) == SYS_futex;
}

bool isSleep(long number) {
    return number == SYS_clock_nanosleep || number == SYS_nanosleep;
}

std::string syscallName(long number) {
    switch (number) {
#ifdef SYS_poll
    case SYS_poll:
        return "poll";
#endif
    case SYS_ppoll:
        return "ppoll";
    case SYS_wait4:
        return "wait4 (waitpid)";
    case SYS_waitid:
        return "waitid";
    case SYS_clock_nanosleep:
        return "clock_nanosleep";
    case SYS_nanosleep:
        return "nanosleep";
    case SYS_futex:
        return "futex (a lock or condition)";
    case SYS_read:
        return "read";
    case SYS_write:
        return "write";
#ifdef SYS_select
    case SYS_select:
        return "select";
#endif
    case SYS_pselect6:
        return "pselect6";
    case SYS_epoll_pwait:
        return "epoll_pwait";
    default:
        return "system call " + std::to_string(number);
    }
}

// Where the thread is: its scheduler state and the system call it is in, if any.
std::string threadState(pid_t tid) {
    std::string out;
    {
        std::ifstream in(taskFile(tid, "stat"));
        const std::string line((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size())
            out = std::string("state ") + line[close + 2];
    }
    std::ifstream in(taskFile(tid, "syscall"));
    std::string first;
    if (in >> first) {
        if (first == "running")
            out += ", running";
        else if (first != "-1" && !first.empty() &&
                 std::isdigit(static_cast<unsigned char>(first[0])))
            out += ", in " + syscallName(std::stol(first));
    }
    return out;
}

// Qt's dispatch of events (a test's clicks and keys, the rounds of the loops it runs) and of
// signals and calls to the objects' slots: below it, the program is at work.
constexpr std::string_view QtDispatch[] = {
    "QCoreApplication::notify",
    "QApplication::notify",
    "QCoreApplication::processEvents",
    "QCoreApplication::sendPostedEvents",
    "QCoreApplication::exec",
    "QEventLoop::",
    "QMetaObject::activate",
    "QMetaObject::invokeMethod",
    "QMetaObject::metacall",
    "QMetaMethod::invoke",
    "QTest::qWait",
};

// A named frame's function by its qualified name, without its file, return type and
// parameters: "ns::Class::method" of "void ns::Class::method<int>(int) const (file)".
std::string_view functionName(std::string_view frame) {
    if (!frame.empty() && frame.back() == ')') {
        const auto file = frame.rfind(" (");
        if (file != std::string_view::npos &&
            frame.substr(file + 2).find_first_of("() ") == frame.size() - file - 3)
            frame = frame.substr(0, file);
    }
    constexpr std::string_view Anonymous = "(anonymous namespace)";
    int angles = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const char c = frame[i];
        if (c == '(' && frame.substr(i).starts_with(Anonymous)) {
            i += Anonymous.size() - 1;
        } else if (c == '(' && angles == 0) {
            return frame.substr(start, i - start);
        } else if (c == '<') {
            ++angles;
        } else if (c == '>' && angles > 0) {
            --angles;
        } else if (c == ' ' && angles == 0) {
            start = i + 1;
        }
    }
    return frame.substr(start);
}

bool startsWithAny(std::string_view name, const auto& prefixes) {
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [name](std::string_view prefix) { return name.starts_with(prefix); });
}

// The project's source tree and the build tree the test program was built in.
constexpr std::string_view SourceTree = KDOR_SOURCE_TREE;
constexpr std::string_view BuildTree = KDOR_BUILD_TREE;

// The first folder of `path` inside `tree`, or empty where it is not inside.
std::string_view firstFolderIn(std::string_view path, std::string_view tree) {
    if (path.size() <= tree.size() + 1 || !path.starts_with(tree) || path[tree.size()] != '/')
        return {};
    const std::string_view rest = path.substr(tree.size() + 1);
    return rest.substr(0, rest.find('/'));
}

// The file of this build's trees a source file named by the line tables is (absolute, or relative
// to the build tree, where the compilers run), or empty. An object a compiler cache made in
// another checkout of the project names that checkout's file: the trees' file at the same place.
std::string inTheTrees(const std::string& source) {
    if (source.empty())
        return {};
    const std::string path =
        source.front() == '/'
            ? source
            : (std::filesystem::path(BuildTree) / source).lexically_normal().string();
    if (!firstFolderIn(path, BuildTree).empty() || !firstFolderIn(path, SourceTree).empty())
        return path;
    std::error_code error;
    for (auto slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        for (const std::string_view tree : {BuildTree, SourceTree}) {
            const std::filesystem::path there =
                std::filesystem::path(tree) / path.substr(slash + 1);
            if (std::filesystem::is_regular_file(there, error))
                return there.string();
        }
    return {};
}

// Whether a file of the trees is the programs': in the source tree outside tests/, or made in
// the build tree from such a folder (the build tree first: it may lie in the source tree).
bool programFile(std::string_view file) {
    for (const std::string_view tree : {BuildTree, SourceTree}) {
        const std::string_view folder = firstFolderIn(file, tree);
        if (!folder.empty())
            return folder != "tests";
    }
    return false;
}

// The platform's sleeps (platform::sleepMs) of the watched window thread, recorded as they
// end: a listed pause's sleep that no round saw is still known (a watcher short of a CPU may
// see none of them). Each holds the thread's off-CPU tally at its start and end, and the
// caller's return addresses to tell whose pause it was. An interposed C function reaches no
// object but a static one.
struct PlatformSleep {
    std::uint64_t id = 0;
    std::int64_t fromOffCpuNs = 0;
    std::int64_t toOffCpuNs = 0;
    std::vector<void*> frames; // innermost first
};

struct PlatformSleeps {
    std::atomic<pid_t> watched{0};
    std::mutex mutex;
    std::vector<PlatformSleep> ended; // the last ones, oldest first
    std::uint64_t count = 0;
};

PlatformSleeps& platformSleeps() {
    static PlatformSleeps sleeps;
    return sleeps;
}

} // namespace

struct LoopWatchdog::Spell {
    bool open = false;
    std::uint64_t beats = 0;
    std::uint64_t arming = 0;
    Clock::time_point start;
    std::int64_t queuedAtStart = 0;
    std::int64_t excusedNs = 0; // asleep in listed pauses
    // From the last round that saw the thread blocked outside a listed pause, or in one: its
    // time then, and its off-CPU tally.
    std::int64_t markAtNs = 0;
    std::int64_t markOffCpuNs = 0;
    // The off-CPU tally up to which the platform's recorded sleeps in listed pauses are excused,
    // and how much of them since the mark.
    std::int64_t sleepsFoldedToNs = 0;
    std::int64_t foldedSinceMarkNs = 0;
    // From half the limit on: the time the thread was seen waiting on another thread of the
    // process (a lock, a join, the painter's helper threads), and those threads' run-queue time.
    bool watchingWaits = false;
    Clock::time_point lastLook;
    std::int64_t waitingOnThreadsNs = 0;
    std::int64_t othersQueuedAtHalf = 0;
    bool testsSeen = false; // the test's own code seen in this stretch (looked at each round)
    bool found = false;     // a finding is pending: its stack and state below
    bool reported = false;  // its finding is out
    Stack stack;
    std::string state;
    // A round found the thread at work, outside the functions that make listed pauses, over the
    // limit only with its time off a CPU that no round had placed: the finding made when the
    // spell ends unless a round finds the thread in a listed pause first.
    std::string unplacedFinding;
};

LoopWatchdog::LoopWatchdog(std::vector<PlainPause> pauses, const std::vector<std::string>& standIns)
    : windowThread_(ThreadStacks::currentThread()), pauses_(std::move(pauses)),
      spell_(std::make_unique<Spell>()) {
    for (const std::string& file : standIns)
        standIns_.push_back((std::filesystem::path(SourceTree) / file).lexically_normal());
    beat_ = std::make_unique<QTimer>();
    beat_->setTimerType(Qt::PreciseTimer);
    beat_->setInterval(Tick);
    QObject::connect(beat_.get(), &QTimer::timeout, beat_.get(), [this] { beat(); });
    beat_->start();
    platformSleeps().watched.store(windowThread_, std::memory_order_release);
    watcher_ = std::thread([this] { watch(); });
}

LoopWatchdog::~LoopWatchdog() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    platformSleeps().watched.store(0, std::memory_order_release);
}

void LoopWatchdog::beat() {
    const std::lock_guard<std::mutex> lock(beatMutex_);
    const std::int64_t at = nowNs();
    lastBeat_ = {at, queuedNs(windowThread_), offCpuNs(windowThread_, at)};
    recentBeats_[(beats_.load() + 1) % recentBeats_.size()] = lastBeat_;
    ++beats_;
}

// Under beatMutex_: the first beat after the `beats`th, if it is among the recent ones.
const LoopWatchdog::Beat* LoopWatchdog::beatAfter(std::uint64_t beats) const {
    const std::uint64_t now = beats_.load();
    if (now <= beats || now - beats > recentBeats_.size())
        return nullptr;
    return &recentBeats_[(beats + 1) % recentBeats_.size()];
}

void LoopWatchdog::arm() {
    if (depth_.fetch_add(1) == 0) {
        noteArming();
        ++armings_;
    }
}

// The arming's moment, with the window thread's own figures then when it is the one arming: a
// spell that starts at the arming starts from them (read by the watcher, a run-queue time is not
// the present one while the thread waits for a CPU).
void LoopWatchdog::noteArming() {
    const std::lock_guard<std::mutex> lock(beatMutex_);
    const std::int64_t at = nowNs();
    armedAtNs_ = at;
    armedFrom_ = ThreadStacks::currentThread() == windowThread_
                     ? Beat{at, queuedNs(windowThread_), offCpuNs(windowThread_, at)}
                     : Beat{};
}

void LoopWatchdog::disarm() {
    if (depth_.fetch_sub(1) == 1)
        ++armings_; // the spell ends here, at the latest
    for (const std::string& f : takeFindings())
        ADD_FAILURE() << f;
}

void LoopWatchdog::pause(bool on) {
    if (on)
        ++pausedDepth_;
    else
        --pausedDepth_;
    noteArming();
    ++armings_;
}

std::vector<std::string> LoopWatchdog::takeFindings() {
    // A spell that has a finding and is still open here ends here, as it stands.
    const std::lock_guard<std::mutex> lock(mutex_);
    check(*spell_, Clock::now(), false);
    std::vector<std::string> out;
    out.swap(findings_);
    return out;
}

std::int64_t LoopWatchdog::watcherCpuMs() const {
    const pid_t tid = watcherThread_.load();
    return tid ? schedNs(tid, 0) / 1000000 : 0;
}

void LoopWatchdog::watch() {
    watcherThread_ = ThreadStacks::currentThread();
    std::unique_lock<std::mutex> lock(mutex_);
    Round round{nowNs(), queuedNs(watcherThread_), schedNs(watcherThread_, 0)};
    while (!stop_) {
        wake_.wait_for(lock, Tick);
        if (stop_)
            break;
        round = noteStall(round);
        check(*spell_, Clock::now(), true);
    }
}

// A round of the watcher (its wait for the tick and its look) takes the tick and its own time on
// a CPU, waiting for one and waiting for a stack to be given; what it took more, the process
// stood still.
LoopWatchdog::Round LoopWatchdog::noteStall(const Round& before) {
    constexpr std::int64_t Least = 10'000'000; // a late wake-up's usual slack is far less
    const Round now{nowNs(), queuedNs(watcherThread_), schedNs(watcherThread_, 0)};
    const std::int64_t overran = now.atNs - before.atNs - std::chrono::nanoseconds(Tick).count() -
                                 (now.queuedNs - before.queuedNs) - (now.onCpuNs - before.onCpuNs) -
                                 takingNs_;
    takingNs_ = 0;
    std::erase_if(stalls_, [&now](const Stall& s) { return s.endNs < now.atNs - 60'000'000'000; });
    if (overran > Least)
        stalls_.push_back({now.atNs, overran});
    return now;
}

std::int64_t LoopWatchdog::stalledNs(std::int64_t fromNs, std::int64_t toNs) const {
    std::int64_t sum = 0;
    for (const Stall& s : stalls_)
        sum += std::max<std::int64_t>(0, std::min(toNs, s.endNs) -
                                             std::max(fromNs, s.endNs - s.lengthNs));
    return sum;
}

std::string LoopWatchdog::describe(const Spell& spell, std::int64_t countedMs,
                                   std::int64_t queuedMs, std::int64_t stalledMs,
                                   const Stack& stack, const std::string& state,
                                   std::int64_t unplacedMs) const {
    std::ostringstream out;
    out << "The window thread ran no event loop for " << countedMs << " ms (limit " << Limit.count()
        << " ms";
    if (unplacedMs > 0)
        out << "; " << unplacedMs << " ms of it off a CPU where no look of the watcher's saw it";
    if (spell.excusedNs > 0)
        out << ", " << spell.excusedNs / 1000000 << " ms asleep in plain pauses excused";
    out << "; " << queuedMs << " ms more waiting for a CPU";
    if (stalledMs > 0)
        out << " and " << stalledMs << " ms with the whole process standing still";
    out << " left out); when the limit passed it was " << (state.empty() ? "somewhere" : state)
        << ", at:";
    if (stack.empty())
        out << "\n    (its stack could not be taken)";
    for (std::size_t i = 0; i < stack.size(); ++i)
        out << "\n    #" << i << " " << stack[i].name;
    return out.str();
}

// The spell's end: `now`, or, ended by a beat (`toTheBeat`), the first beat after it (the
// last one where that is no longer known).
LoopWatchdog::Beat LoopWatchdog::endOf(const Spell& spell, Clock::time_point now, bool toTheBeat) {
    if (!toTheBeat)
        return {nsOf(now), queuedNs(windowThread_)};
    const std::lock_guard<std::mutex> beatLock(beatMutex_);
    const Beat* first = beatAfter(spell.beats);
    return first ? *first : lastBeat_;
}

// What the spell counts to `atNs` (the window thread's run-queue time then being
// `windowQueuedNs`): its wall time less the time the thread waited for a CPU, or (from half the
// limit on) on threads that did, less the time the whole process stood still.
LoopWatchdog::Counted LoopWatchdog::counted(const Spell& spell, std::int64_t atNs,
                                            std::int64_t windowQueuedNs) const {
    const std::int64_t othersQueued =
        spell.watchingWaits ? othersQueuedNs(windowThread_) - spell.othersQueuedAtHalf : 0;
    Counted c;
    c.queuedNs = windowQueuedNs - spell.queuedAtStart +
                 std::clamp<std::int64_t>(othersQueued, 0, spell.waitingOnThreadsNs);
    c.stalledNs = stalledNs(nsOf(spell.start), atNs);
    c.ns = atNs - nsOf(spell.start) - c.queuedNs - c.stalledNs;
    return c;
}

// Ends a spell's pending finding: described with its whole length, to its end. An ended spell
// without one that a round found at work over the limit with time off a CPU no round placed has
// that time charged: its finding is the one made then.
void LoopWatchdog::finish(Spell& spell, Clock::time_point now, bool toTheBeat, bool ended) {
    if (ended && !spell.found && !spell.reported && !spell.unplacedFinding.empty()) {
        findings_.push_back(std::move(spell.unplacedFinding));
        spell.unplacedFinding.clear();
        spell.reported = true;
        return;
    }
    if (!spell.found)
        return;
    const Beat end = endOf(spell, now, toTheBeat);
    const Counted c = counted(spell, end.atNs, end.queuedNs);
    findings_.push_back(describe(spell, c.ns / 1000000, c.queuedNs / 1000000, c.stalledNs / 1000000,
                                 spell.stack, spell.state));
    spell.found = false;
    spell.reported = true;
}

// The listed pause whose function made the sleep the stack is in, if any: the function itself
// or its own helpers between it and the sleep.
const PlainPause* LoopWatchdog::listedPause(const Stack& stack) const {
    const auto sleeping = std::find_if(stack.begin(), stack.end(), [](const auto& frame) {
        return frame.name.find("platform::sleepMs(") != std::string::npos;
    });
    if (sleeping == stack.end())
        return nullptr;
    constexpr std::ptrdiff_t HelperFrames = 3;
    const auto callers = sleeping + 1;
    const auto callersEnd = callers + std::min(HelperFrames + 1, stack.end() - callers);
    for (const PlainPause& pause : pauses_) {
        const std::string called = std::string(pause.function) + "(";
        if (std::any_of(callers, callersEnd, [&](const auto& frame) {
                return frame.name.find(called) != std::string::npos;
            }))
            return &pause;
    }
    return nullptr;
}

// Whether the stack is inside a function that makes a listed pause: at work there between its
// sleeps, the thread may have spent its time off a CPU asleep in them.
bool LoopWatchdog::inPauseMaker(const Stack& stack) const {
    return std::any_of(pauses_.begin(), pauses_.end(), [&stack](const PlainPause& pause) {
        const std::string called = std::string(pause.function) + "(";
        return std::any_of(stack.begin(), stack.end(), [&called](const auto& frame) {
            return frame.name.find(called) != std::string::npos;
        });
    });
}

// Whether a frame is of the programs' code: its function's source file, or that of a function
// inlined where it is, is theirs or a stand-in's.
bool LoopWatchdog::programs(const ThreadStacks::Frame& frame) {
    for (const std::string* source : {&frame.functionSource, &frame.source}) {
        auto known = programSources_.find(*source);
        if (known == programSources_.end()) {
            const std::string file = inTheTrees(*source);
            const bool program = programFile(file) || std::find(standIns_.begin(), standIns_.end(),
                                                                file) != standIns_.end();
            known = programSources_.emplace(*source, program).first;
        }
        if (known->second)
            return true;
    }
    return false;
}

// Whether the code a stack (innermost first) runs is the programs': one of their frames before any
// of Qt's dispatch. (Qt's own work under its dispatch, as a paint waiting on the toolkit's helper
// threads, is left to the rounds: those threads may have waited for a CPU meanwhile.)
bool LoopWatchdog::programsAtWork(const Stack& stack) {
    for (const ThreadStacks::Frame& frame : stack) {
        if (startsWithAny(functionName(frame.name), QtDispatch))
            return false;
        if (programs(frame))
            return true;
    }
    return false;
}

// Whether a stack (innermost first) is a test's own code: called by the test framework, with no
// frame of Qt's dispatch or of the programs' code anywhere on it.
bool LoopWatchdog::testsOwn(const Stack& stack) {
    bool calledByATest = false;
    for (const ThreadStacks::Frame& frame : stack) {
        const std::string_view name = functionName(frame.name);
        if (startsWithAny(name, QtDispatch) || programs(frame))
            return false;
        calledByATest = calledByATest || name.starts_with("testing::");
    }
    return calledByATest;
}

void LoopWatchdog::startSpell(Spell& spell, Clock::time_point now, std::uint64_t beats,
                              std::uint64_t arming, bool fromBeat) {
    spell = Spell{};
    spell.open = true;
    spell.beats = beats;
    spell.arming = arming;
    spell.start = now;
    spell.queuedAtStart = queuedNs(windowThread_);
    spell.markAtNs = nowNs();
    spell.markOffCpuNs = offCpuNs(windowThread_, spell.markAtNs);
    if (fromBeat) {
        // From the beat, when it is this spell's; else, with no beat since the arming, from the
        // arming, by the thread's figures then where it armed; else noticed now (a beat came
        // meanwhile: the next round starts the next spell).
        const std::lock_guard<std::mutex> beatLock(beatMutex_);
        const bool beaten = lastBeat_.atNs != 0 && lastBeat_.atNs >= armedAtNs_.load();
        const Beat* from = !beaten ? &armedFrom_ : beats_.load() == beats ? &lastBeat_ : nullptr;
        if (from != nullptr && from->atNs != 0) {
            spell.start = Clock::time_point(std::chrono::nanoseconds(from->atNs));
            spell.queuedAtStart = from->queuedNs;
            spell.markAtNs = from->atNs;
            spell.markOffCpuNs = from->offCpuNs;
        }
    }
    ++spells_;
}

// The longest spell so far, with one measured to its end (`toTheBeat`: the last beat).
void LoopWatchdog::measured(const Spell& spell, Clock::time_point now, bool toTheBeat) {
    if (!spell.open || now - spell.start <= Limit / 2)
        return;
    const Beat end = endOf(spell, now, toTheBeat);
    const std::int64_t countedMs = counted(spell, end.atNs, end.queuedNs).ns / 1000000;
    if (countedMs > longestMs_.load())
        longestMs_ = countedMs;
}

// One round of the watcher (`measure`), or the end of an armed scope on the window thread.
void LoopWatchdog::check(Spell& spell, Clock::time_point now, bool measure) {
    const bool watching = depth_.load() > 0 && pausedDepth_.load() == 0;
    const std::uint64_t beats = beats_.load();
    const std::uint64_t arming = armings_.load();
    const bool ended = !spell.open || beats != spell.beats || arming != spell.arming || !watching;
    if (ended || !measure) {
        finish(spell, now, beats != spell.beats, ended);
        if (!ended)
            return;
        measured(spell, now, beats != spell.beats); // ended by a beat: measured to it
        spell = Spell{};
        if (watching)
            startSpell(spell, now, beats, arming, true);
        return;
    }
    // Past two beats the loop is not running: from there on, where the thread is tells whose
    // work it is (lookWhere()).
    if (spell.found || spell.reported || now - spell.start < Tick * 2)
        return;
    Look look;
    if (!lookWhere(spell, now, look))
        return;
    if (!look.stack.empty() && beats_.load() != spell.beats) {
        // The loop ran while this round took and named the thread's stack (a watcher short of a
        // CPU naming its first stack can take seconds): no later round sees the spell.
        judgeAtItsEnd(spell, look);
        return;
    }
    if (now - spell.start < Limit / 2)
        return;
    // Waiting on threads that themselves wait for a CPU is waiting for a CPU.
    if (!spell.watchingWaits) {
        spell.watchingWaits = true;
        spell.othersQueuedAtHalf = othersQueuedNs(windowThread_);
    } else if (waitingOnAThread(windowThread_)) {
        spell.waitingOnThreadsNs += nsOf(now) - nsOf(spell.lastLook);
    }
    spell.lastLook = now;
    if (now - spell.start >= Limit)
        judge(spell, now, look);
}

// Where the thread is, at a round past two beats into its spell: in the test's own code, the
// spell ends (false); in a listed pause, its time off a CPU and out of the run queue since the
// mark is excused: asleep there, however seldom a round found it asleep rather than woken and
// waiting for a CPU. The mark moves to each round that sees it in a listed pause or blocked
// outside one; a round that sees it running keeps it. Taking a stack interrupts the thread, so
// one asleep is looked at each round, one at work or waiting on a lock each round only once the
// test's own code was seen in the stretch, else when the spell would become a finding (judge()).
// (A thread blocked in another system call is left there: a signal would end some of them
// early.)
bool LoopWatchdog::lookWhere(Spell& spell, Clock::time_point now, Look& look) {
    const long call = blockedIn(windowThread_);
    look.call = call;
    const bool sleeping = isSleep(call);
    if (sleeping || ((call == -1 || call == SYS_futex) && spell.testsSeen)) {
        look.atWork = call == -1;
        takeStack(look);
        if (!answeredInSpell(spell, look.taken))
            return false; // the loop ran before: the next round starts a new spell
        if (endedInTestsOwn(spell, now, look.stack))
            return false;
    }
    if (listedPause(look.stack))
        moveMark(spell, true, look.taken);
    else if (call != -1 &&
             !(sleeping && look.stack.empty())) // (asleep, unanswered: not known where)
        moveMark(spell, false, look.taken);
    return true;
}

// A spell past the limit becomes a finding if it counts over it besides what was excused. A
// thread waiting for a CPU has that wait counted only once it runs: judged as it stands here, the
// spell may be over the limit only by a wait not counted yet. It is judged again at the moment
// the thread answered for its stack, with its wait counted exactly then; one that got no CPU to
// answer is judged again at the next round. A thread found at work outside a listed pause is
// judged without its time off a CPU since the mark: no round saw where it spent that time (the
// watcher, itself short of a CPU, looked too seldom), and the next round that finds it blocked
// tells (moveMark()); its work and the time placed so far are judged at once. Where no round
// tells before the spell ends, the loop does: that time is charged then (finish()) where the
// thread was at work in the programs' code, outside a function that makes a listed pause.
void LoopWatchdog::judge(Spell& spell, Clock::time_point now, Look& look) {
    if (look.stack.empty() ? !overLimit(spell, nsOf(now), queuedNs(windowThread_))
                           : !overWhenSeen(spell, look.taken))
        return;
    const std::string state = threadState(windowThread_);
    if (look.stack.empty()) {
        look.atWork = blockedIn(windowThread_) == -1;
        takeStack(look);
        if (!answeredInSpell(spell, look.taken) || endedInTestsOwn(spell, now, look.stack))
            return;
        if (listedPause(look.stack))
            moveMark(spell, true, look.taken); // woken in it, waiting for a CPU
        if (look.stack.empty() || !overWhenSeen(spell, look.taken))
            return;
    }
    if (look.atWork && !listedPause(look.stack)) {
        if (look.taken.queuedNs >= 0 && look.taken.onCpuNs >= 0)
            foldRecordedSleeps(spell, look.taken.atNs - look.taken.onCpuNs - look.taken.queuedNs);
        const std::int64_t unplaced = unplacedNs(spell, look.taken);
        if (!overWhenSeen(spell, look.taken, unplaced)) {
            if (programsAtWork(look.stack) && !inPauseMaker(look.stack) &&
                overWhenSeen(spell, look.taken)) {
                const Counted c = counted(spell, look.taken.atNs, look.taken.queuedNs);
                spell.unplacedFinding =
                    describe(spell, c.ns / 1000000, c.queuedNs / 1000000, c.stalledNs / 1000000,
                             look.stack, state, unplaced / 1000000);
            }
            return;
        }
    }
    spell.found = true;
    spell.stack = std::move(look.stack);
    spell.state = state;
}

// A spell that ended while a round looked at the thread (lookWhere() took its stack in the spell)
// is judged to the beat that ended it, as the round would have judged it at the limit: its time
// off a CPU after the look, which no round placed, counts where the look found the thread in the
// programs' code outside a function that makes a listed pause (the platform's recorded sleeps in
// listed pauses excused), else not.
void LoopWatchdog::judgeAtItsEnd(Spell& spell, Look& look) {
    Beat end;
    {
        const std::lock_guard<std::mutex> beatLock(beatMutex_);
        const Beat* first = beatAfter(spell.beats);
        if (!first)
            return;
        end = *first;
    }
    if (end.atNs <= spell.markAtNs)
        return;
    foldRecordedSleeps(spell, end.offCpuNs);
    const std::int64_t unplaced =
        std::max<std::int64_t>(0, end.offCpuNs - spell.markOffCpuNs - spell.foldedSinceMarkNs -
                                      stalledNs(spell.markAtNs, end.atNs));
    const bool charged = programsAtWork(look.stack) && !inPauseMaker(look.stack);
    if (!overLimit(spell, end.atNs, end.queuedNs, charged ? 0 : unplaced))
        return;
    spell.found = true;
    spell.stack = std::move(look.stack);
    spell.state = std::string("last seen ") +
                  (look.call == -1 ? "at work" : "in " + syscallName(look.call)) +
                  ", before the loop ran again";
}

// Whether the thread answered for its stack before the spell ended: the loop has not beaten
// since, or its first beat since came after the answer (a thread short of a CPU may answer only
// late in its spell, and the watcher, short of one too, may see the answer only beats later).
bool LoopWatchdog::answeredInSpell(const Spell& spell, const ThreadStacks::Taken& taken) {
    if (beats_.load() == spell.beats)
        return true;
    if (taken.queuedNs < 0)
        return false;
    const std::lock_guard<std::mutex> beatLock(beatMutex_);
    const Beat* first = beatAfter(spell.beats);
    return first && taken.atNs < first->atNs;
}

void LoopWatchdog::takeStack(Look& look) {
    const std::int64_t asked = nowNs();
    look.taken = stacks_.take(windowThread_, std::chrono::seconds(1));
    takingNs_ += nowNs() - asked;
    look.stack = stacks_.named(look.taken.frames);
}

// Moves the spell's mark to now, or to the moment the thread answered for its stack, excusing the
// time since the last one (`inListedPause`).
void LoopWatchdog::moveMark(Spell& spell, bool inListedPause, const ThreadStacks::Taken& taken) {
    // At the moment the thread answered for its stack where it did, by its own figures then: the
    // ones the spell is judged by (time the system adds to the thread's run-queue time only once
    // it runs is then in both or in neither).
    const bool answered = taken.queuedNs >= 0 && taken.onCpuNs >= 0 && taken.atNs > spell.markAtNs;
    const std::int64_t atNs = answered ? taken.atNs : nowNs();
    const std::int64_t offCpu =
        answered ? atNs - taken.onCpuNs - taken.queuedNs : offCpuNs(windowThread_, atNs);
    if (inListedPause) {
        const std::int64_t from = std::max(spell.markOffCpuNs, spell.sleepsFoldedToNs);
        spell.excusedNs +=
            std::max<std::int64_t>(0, offCpu - from - stalledNs(spell.markAtNs, atNs));
        spell.sleepsFoldedToNs = std::max(spell.sleepsFoldedToNs, offCpu);
        spell.unplacedFinding.clear(); // its time was the pause's
    } else {
        foldRecordedSleeps(spell, offCpu);
    }
    spell.markAtNs = atNs;
    spell.markOffCpuNs = offCpu;
    spell.foldedSinceMarkNs = 0;
}

// Excuses the sleeps in listed pauses that the platform recorded (platformSleeps()) up to the
// window thread's off-CPU tally `toOffCpuNs`, each stretch of them once: a watcher short of a
// CPU may have had no round while the thread slept in them.
void LoopWatchdog::foldRecordedSleeps(Spell& spell, std::int64_t toOffCpuNs) {
    const std::int64_t from = std::max(spell.markOffCpuNs, spell.sleepsFoldedToNs);
    if (toOffCpuNs <= from)
        return;
    std::vector<PlatformSleep> overlapping;
    {
        auto& sleeps = platformSleeps();
        const std::lock_guard<std::mutex> lock(sleeps.mutex);
        for (const PlatformSleep& sleep : sleeps.ended)
            if (sleep.toOffCpuNs > from && sleep.fromOffCpuNs < toOffCpuNs)
                overlapping.push_back(sleep);
    }
    std::int64_t listed = 0;
    for (const PlatformSleep& sleep : overlapping) {
        auto known = listedSleeps_.find(sleep.id);
        if (known == listedSleeps_.end()) {
            if (listedSleeps_.size() > 256)
                listedSleeps_.erase(listedSleeps_.begin());
            known =
                listedSleeps_.emplace(sleep.id, listedPause(stacks_.named(sleep.frames)) != nullptr)
                    .first;
        }
        if (known->second)
            listed += std::min(toOffCpuNs, sleep.toOffCpuNs) - std::max(from, sleep.fromOffCpuNs);
    }
    spell.excusedNs += listed;
    spell.foldedSinceMarkNs += listed;
    spell.sleepsFoldedToNs = toOffCpuNs;
}

// Where the thread is in the test's own code, the spell ends; a new one starts there.
bool LoopWatchdog::endedInTestsOwn(Spell& spell, Clock::time_point now, const Stack& stack) {
    if (!testsOwn(stack))
        return false;
    finish(spell, now, false, true);
    measured(spell, now, false);
    startSpell(spell, now, spell.beats, spell.arming, false);
    spell.testsSeen = true;
    return true;
}

bool LoopWatchdog::overLimit(const Spell& spell, std::int64_t atNs, std::int64_t windowQueuedNs,
                             std::int64_t lessNs) const {
    return (counted(spell, atNs, windowQueuedNs).ns - lessNs) / 1000000 >
           Limit.count() + spell.excusedNs / 1000000;
}

// Judged at the moment the thread answered for its stack, else as it stands now; without
// `unplacedNs` of its time.
bool LoopWatchdog::overWhenSeen(const Spell& spell, const ThreadStacks::Taken& taken,
                                std::int64_t unplacedNs) const {
    return taken.queuedNs >= 0
               ? overLimit(spell, taken.atNs, taken.queuedNs, unplacedNs)
               : overLimit(spell, nsOf(Clock::now()), queuedNs(windowThread_), unplacedNs);
}

// The thread's time off a CPU and out of the run queue from the spell's mark to the moment it
// answered for its stack, besides the time the whole process stood still (0 where that moment's
// figures are not known).
std::int64_t LoopWatchdog::unplacedNs(const Spell& spell, const ThreadStacks::Taken& taken) const {
    if (taken.queuedNs < 0 || taken.onCpuNs < 0)
        return 0;
    return std::max<std::int64_t>(0, taken.atNs - taken.onCpuNs - taken.queuedNs -
                                         spell.markOffCpuNs - spell.foldedSinceMarkNs -
                                         stalledNs(spell.markAtNs, taken.atNs));
}

} // namespace testsupport

// The platform's sleep goes through here: on the watched window thread it is recorded.
extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec* request,
                               timespec* remaining) {
    using Real = int (*)(clockid_t, int, const timespec*, timespec*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_nanosleep"));
    auto& sleeps = testsupport::platformSleeps();
    const pid_t watched = sleeps.watched.load(std::memory_order_acquire);
    if (watched == 0 || watched != testsupport::ThreadStacks::currentThread())
        return real(clock, flags, request, remaining);
    testsupport::PlatformSleep sleep;
    sleep.frames.resize(24);
    sleep.frames.resize(static_cast<std::size_t>(
        backtrace(sleep.frames.data(), static_cast<int>(sleep.frames.size()))));
    sleep.fromOffCpuNs = testsupport::ownOffCpuNs();
    const int result = real(clock, flags, request, remaining);
    sleep.toOffCpuNs = testsupport::ownOffCpuNs();
    const std::lock_guard<std::mutex> lock(sleeps.mutex);
    sleep.id = ++sleeps.count;
    sleeps.ended.push_back(std::move(sleep));
    if (sleeps.ended.size() > 64)
        sleeps.ended.erase(sleeps.ended.begin());
    return result;
}

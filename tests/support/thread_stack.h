#pragma once

// The stack of another thread of this process, taken while it runs or blocks: a signal makes
// the thread record its return addresses, which are then named from the symbol tables of the
// program and its libraries (static functions included, so no debugger is needed), each with the
// source files its line tables give.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// A file of a thread of this process's in /proc (its stat, schedstat, syscall).
std::string taskFile(pid_t tid, const char* name);

class ThreadStacks {
public:
    // Installs the handler of the signal that asks for a stack; the one in place before comes
    // back with the destructor. One at a time in a process.
    ThreadStacks();
    ~ThreadStacks();
    ThreadStacks(const ThreadStacks&) = delete;
    ThreadStacks& operator=(const ThreadStacks&) = delete;

    // A thread's stack as it answered: its return addresses, innermost first (none when it did
    // not answer), and when it answered, with its run-queue time and its time on a CPU then
    // (exact: it was running).
    struct Taken {
        std::vector<void*> frames;
        std::int64_t atNs = 0;      // steady clock
        std::int64_t queuedNs = -1; // -1: not known
        std::int64_t onCpuNs = -1;  // -1: not known
    };
    // The stack of thread `tid`, waiting `limit` for its answer besides the time it waits for a
    // CPU to answer on. A system call the thread is blocked in is restarted or ends with EINTR,
    // as after any signal.
    Taken take(pid_t tid, std::chrono::milliseconds limit);

    struct Frame {
        std::string name; // "function (library)", or "library+offset" where no symbol holds it
        // The source file of its function (where its code starts) and of the code at the frame
        // (a function inlined there), absolute where the line tables say where; empty where
        // they do not tell.
        std::string functionSource;
        std::string source;
    };
    std::vector<Frame> named(const std::vector<void*>& frames);

    // The thread's id, as the system names it.
    static pid_t currentThread();

private:
    struct Module;
    Module* moduleOf(const std::string& path);

    std::mutex taking_;
    std::map<std::string, std::unique_ptr<Module>> modules_;
    Frame nameOf(std::uintptr_t address);
    // The addresses named so far, while no library has been unloaded since.
    std::map<std::uintptr_t, Frame> names_;
    unsigned long long unloads_ = 0;
    struct Previous;
    std::unique_ptr<Previous> previous_;
};

} // namespace testsupport

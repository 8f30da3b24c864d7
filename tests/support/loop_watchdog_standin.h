#pragma once

// The program the watchdog's cases drive: a watchdog made with its source file
// (loop_watchdog_standin.cpp) as a stand-in judges its functions as the programs', as the
// fixtures' watchdogs judge the programs'. Each is kept out of line, and its frame on the stack
// (no tail call), so that a finding names it. The helpers here are the test's own code.
#include <atomic>
#include <chrono>
#include <thread>

#include <time.h>

namespace watchdogtest {

// Kept out of line and named, so that a finding's stack shows them.
[[gnu::noinline]] inline void sleepFor(std::chrono::milliseconds length) {
    std::this_thread::sleep_for(length);
    asm volatile("" ::: "memory");
}

// Computes for `length` of this thread's time on a CPU, however long a loaded machine makes it.
[[gnu::noinline]] inline void computeFor(std::chrono::milliseconds length) {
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

} // namespace watchdogtest

namespace standin {

void sleepOutsideTheLoop(std::chrono::milliseconds length);
void computeOutsideTheLoop(std::chrono::milliseconds length);
// Pauses made with the platform's sleep, as the programs make theirs.
void pauseOnTheList(std::chrono::milliseconds length);
void pauseThroughAHelper(std::chrono::milliseconds length);
// Polls for a reply every 100 ms, `polls` times, as the password access polls its replies.
void pollOnTheList(int polls);
void pauseOffTheList(std::chrono::milliseconds length);

} // namespace standin

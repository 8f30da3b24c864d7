/*
 * Blocks the calling thread by a standard library sleep, by CPU work or by the platform's sleep,
 * each under its own function name for a watchdog's finding to show.
 */
#include "loop_watchdog_standin.h"

#include "clock/clock.h"

#include <cstdint>

namespace standin {

using watchdogtest::computeFor;
using watchdogtest::sleepFor;

[[gnu::noinline]] void sleepOutsideTheLoop(std::chrono::milliseconds length) {
    sleepFor(length);
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void computeOutsideTheLoop(std::chrono::milliseconds length) {
    computeFor(length);
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void pauseOnTheList(std::chrono::milliseconds length) {
    platform::sleepMs(static_cast<std::uint32_t>(length.count()));
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void sleepForTheList(std::chrono::milliseconds length) {
    platform::sleepMs(static_cast<std::uint32_t>(length.count()));
    asm volatile("" ::: "memory");
}

// The tests list this name and not sleepForTheList, so the excuse must come from a frame further
// out than the sleep's direct caller.
[[gnu::noinline]] void pauseThroughAHelper(std::chrono::milliseconds length) {
    sleepForTheList(length);
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void pollOnTheList(int polls) {
    for (int i = 0; i < polls; ++i) {
        platform::sleepMs(100);
        // Makes the thread need a CPU between sleeps: 16 polls ask for 1600 ms asleep and 16 ms of
        // CPU time.
        computeFor(std::chrono::milliseconds(1));
    }
    asm volatile("" ::: "memory");
}

// The body matches pauseOnTheList, so only the name, which the tests leave unlisted, sets the two
// apart.
[[gnu::noinline]] void pauseOffTheList(std::chrono::milliseconds length) {
    platform::sleepMs(static_cast<std::uint32_t>(length.count()));
    asm volatile("" ::: "memory");
}

} // namespace standin

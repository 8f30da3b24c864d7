#pragma once

// The watch of the window thread's event loop that a window fixture keeps from the end of its
// set-up to its tear-down. A program links one of its two builds: kdor_loop_watchdog's
// (fixture_watch.cpp, the test programs) arms the event-loop watchdog (loop_watchdog.h);
// kdor_fixture_watch_off's (fixture_watch_off.cpp, the benchmarks) makes none and arms nothing,
// so that a benchmark measures the programs as they run without it.

#include <memory>

namespace testsupport {

class LoopWatchdog;

class FixtureWatch {
public:
    FixtureWatch();
    ~FixtureWatch();
    FixtureWatch(const FixtureWatch&) = delete;
    FixtureWatch& operator=(const FixtureWatch&) = delete;

    void arm();
    void disarm();
    // A round of a test's stand-in for the program's own pump (LoopWatchdog::beat).
    void beat();
    // The watchdog, for a case that arms or pauses it around its own steps (the test
    // programs' build only).
    LoopWatchdog& dog();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace testsupport

#pragma once

#include "clock/clock.h"

namespace platform {

// Sets how the tool's clock runs (defined in platform/clock). Tests set it only through
// TestClock.
void setClockRate(const ClockRate& rate);

} // namespace platform

namespace testsupport {

// How the tests that talk to the simulated truck run the tool's clock: five times faster, a
// pause never shorter than 20 ms (or itself), a time-out for a reply never shorter than
// 500 ms (or itself). The datalink library sends at most one message each 10 ms of real
// time, whatever the clock: a reset of four messages takes 40 ms, and its specified 500 ms
// pause still lasts 100 ms. The floors keep the short pauses before a refusal test and every
// time-out well above what a reply takes under load.
inline constexpr platform::ClockRate FastTestClock{5, 20, 500};

// The fast clock for a truck that answers every request in full: reply time-outs never
// shorter than 2 s. The tool sizes a read's time-out by its length, and it runs five times
// faster here while the truck sends at its own real pace; on a loaded machine a long reply
// then misses every attempt's 500 ms. A wait for a reply ends when it arrives, so the longer
// floor costs such a truck nothing.
inline constexpr platform::ClockRate AnsweringTruckClock{5, 20, 2000};

// Runs the tool's clock at this rate while the object lives: the kernel's and the screens'
// pauses, time-outs and timer intervals keep their specified milliseconds and take less real
// time. The datalink library and the simulated truck keep real time (each has a clock of its
// own). The previous rate comes back when it goes.
class TestClock {
public:
    explicit TestClock(const platform::ClockRate& rate = FastTestClock)
        : previous_(platform::clockRate()) {
        platform::setClockRate(rate);
    }
    ~TestClock() { platform::setClockRate(previous_); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

private:
    platform::ClockRate previous_;
};

// The rate of the programs: the specified milliseconds in real time.
inline constexpr platform::ClockRate RealTime{};

} // namespace testsupport

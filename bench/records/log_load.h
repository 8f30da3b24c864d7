// One log screen's load against the simulated truck, timed against what the exchange needs
// (exchange_figures.h). The kernel's pauses for the reads it sent: 150 ms after each read
// request to the vehicle controller, 150 ms after each of the two calls of a table read (the
// directory look-up and the read), and any pause the screen makes before its first read.
#pragma once

#include "exchange_figures.h"
#include "paced_truck.h"
#include "truck_run.h"
#include "tvx3_fixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <utility>

namespace recordsbench {

constexpr double ReadPauseMs = 150;
constexpr double TableCallGapMs = 150;

struct Figures : benchsupport::ExchangeFigures {
    int valueReads = 0;
    int tableReads = 0;
    bool shown = false;
};

// The program against the simulated truck, through the simulated adapter or at the bus's speed
// through the serial datalink interface; a bench gives the truck its data in prepare().
class LoadRun : public benchsupport::TruckRun<tvx3test::Tvx3Truck> {
public:
    // screenName: the command that opens the screen, and the screen's name; loadPauseMs: the
    // screen's own pause before its first read.
    LoadRun(std::string screenName, double loadPauseMs)
        : screenName_(std::move(screenName)), loadPauseMs_(loadPauseMs) {}

    void start(benchsupport::Line line) {
        setUpRun(line, [this] { prepare(); });
        started();
    }
    void stop() { tearDownRun(); }

    Figures load() {
        truck().clearBusBytes();
        truck().clearReceived();
        const double cpuBefore = benchsupport::processCpuMs();
        const auto begin = std::chrono::steady_clock::now();
        window->open(screenName_);
        const auto end = std::chrono::steady_clock::now();
        Figures f;
        f.measure(begin, end, truck().busBytes(), benchsupport::processCpuMs() - cpuBefore);
        f.pausesMs = loadPauseMs_;
        for (const sim::Bytes& m : truck().received()) {
            if (m.size() < 7 || m[0] != 172 || m[1] != 254 || m[2] != 142 || m[3] != 95 ||
                m[5] != 'R')
                continue;
            f.pausesMs += ReadPauseMs;
            if (m[6] != 255) {
                f.pausesMs += 2 * TableCallGapMs;
                ++f.tableReads;
            } else {
                ++f.valueReads;
            }
        }
        f.valueReads -= f.tableReads; // each table read looks its number up first
        f.shown = screen(screenName_.c_str()) != nullptr && !text("Text1").isEmpty();
        return f;
    }

protected:
    virtual void prepare() = 0;

private:
    std::string screenName_;
    double loadPauseMs_;
};

// Opens the screen each iteration at the program's own pace and reports the last run's
// figures; notShown is the error when the screen did not load.
inline void timeLoads(benchmark::State& state, LoadRun& run, benchsupport::Line line,
                      const char* notShown) {
    run.start(line);
    // The kernel's pauses and time-outs as the program has them, not the tests' fast clock.
    const testsupport::TestClock realTime(testsupport::RealTime);
    const Figures last = benchsupport::timeEach(
        state, [&run] { return run.load(); }, [](const Figures& f) { return f.shown; }, notShown);
    run.stop();
    last.report(state);
    state.counters["value_reads"] = last.valueReads;
    state.counters["table_reads"] = last.tableReads;
}

} // namespace recordsbench

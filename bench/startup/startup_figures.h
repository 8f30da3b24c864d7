#pragma once

// A start-up or a click that the program's specified waits (its pauses and timer intervals)
// dominate, split into those waits and the rest. Each run is made twice: with the program's
// clock, and with every pause and timer interval at half its length (time-outs for replies
// kept). The waits are twice the difference. What is left of the elapsed time is, through the
// simulated adapter (where bytes take no time), the programs' own share, which should stay
// under 0.5 s; at the bus's speed it also holds the time the bytes took outside the waits.

#include "exchange_figures.h"
#include "paced_truck.h"
#include "test_clock.h"

#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace startupbench {

// One timed run: elapsed and CPU time, the bytes and messages on the bus, and whether it
// reached its end.
struct Run {
    double elapsedMs = 0;
    double cpuMs = 0;
    sim::Truck::BusBytes bus;
    bool reached = false;
};

// Pauses and timer intervals at half their length; time-outs for replies as specified.
inline constexpr platform::ClockRate HalfPauses{2, 0, 1 << 30};

struct Figures {
    double elapsedMs = 0;
    double halfPausesMs = 0;
    double cpuMs = 0;
    double busMs = 0;

    double waitsMs() const { return std::max(0.0, 2 * (elapsedMs - halfPausesMs)); }
    double ownMs() const { return std::max(0.0, elapsedMs - waitsMs()); }

    void report(benchmark::State& state) const {
        state.counters["elapsed_ms"] = elapsedMs;
        state.counters["waits_ms"] = waitsMs();
        state.counters["own_ms"] = ownMs();
        state.counters["bus_ms"] = busMs;
        state.counters["cpu_ms"] = cpuMs;
        state.counters["cpu_pct"] = elapsedMs > 0 ? 100.0 * cpuMs / elapsedMs : 0;
    }
};

// Runs the scenario at the program's clock and with half pauses, each iteration; the figures
// of the last iteration are reported. The scenario sets the clock it is given once its
// fixture is made (a fixture sets the tests' own clock). failed: the error when a run did not
// reach its end.
inline void measure(benchmark::State& state,
                    const std::function<Run(const platform::ClockRate&)>& scenario,
                    const char* failed) {
    Figures last;
    for (auto _ : state) {
        const Run real = scenario(testsupport::RealTime);
        const Run half = scenario(HalfPauses);
        if (!real.reached || !half.reached) {
            state.SkipWithError(failed);
            return;
        }
        last.elapsedMs = real.elapsedMs;
        last.halfPausesMs = half.elapsedMs;
        last.cpuMs = real.cpuMs;
        last.busMs =
            static_cast<double>(real.bus.fromTool + real.bus.toTool) * benchsupport::WireMsPerByte +
            static_cast<double>(real.bus.messagesFromTool + real.bus.messagesToTool) *
                benchsupport::IdleMsPerMessage;
        state.SetIterationTime(real.elapsedMs / 1000.0);
    }
    last.report(state);
}

// Times f from now until done() holds (events run meanwhile); false in reached when a
// generous limit passed first.
template <class Truck>
Run timed(Truck& truck, const std::function<void()>& f, const std::function<bool()>& done) {
    truck.clearBusBytes();
    Run r;
    const double cpuBefore = benchsupport::processCpuMs();
    const auto begin = std::chrono::steady_clock::now();
    f();
    const auto limit = begin + std::chrono::seconds(120);
    while (!(r.reached = done()) && std::chrono::steady_clock::now() < limit)
        QTest::qWait(1);
    const auto end = std::chrono::steady_clock::now();
    r.elapsedMs = std::chrono::duration<double, std::milli>(end - begin).count();
    r.cpuMs = benchsupport::processCpuMs() - cpuBefore;
    r.bus = truck.busBytes();
    return r;
}

// Measures a program's start-up (RunT::startUp(line), RunT::stop()) with a fresh run and clock
// each time; then, when given, continues a run that reached its main menu with a click and
// times that instead.
template <class RunT>
void measureStartUp(benchmark::State& state, benchsupport::Line line, const char* failed,
                    const std::function<Run(RunT&)>& then = {}) {
    measure(
        state,
        [&](const platform::ClockRate& rate) {
            RunT run;
            const testsupport::TestClock clock(rate);
            Run r = run.startUp(line);
            if (then && r.reached)
                r = then(run);
            run.stop();
            return r;
        },
        failed);
}

} // namespace startupbench

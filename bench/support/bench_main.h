#pragma once

// main() of a bench program that drives the programs' windows: the Qt application, then the
// benchmarks; and the registration of a bench once for each way of reaching the truck.

#include "paced_truck.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

namespace benchsupport {

// Registers f as name/adapter and name/paced, each run iterations times, timed by the bench
// itself and reported in milliseconds.
inline void registerOnEachLine(const std::string& name, void (*f)(benchmark::State&, Line),
                               int iterations) {
    for (const Line line : {Line::Adapter, Line::Paced})
        benchmark::RegisterBenchmark((name + "/" + lineName(line)).c_str(), f, line)
            ->UseManualTime()
            ->Iterations(iterations)
            ->Unit(benchmark::kMillisecond);
}

// Makes the application, runs setUp (which registers the benchmarks), then the benchmarks.
// brief: the test run's pass (a minimum time given), which only proves that each bench still
// runs: once is enough there; by hand a bench runs as often as it asks.
inline int benchMain(int argc, char** argv, const char* programName,
                     const std::function<void(bool brief)>& setUp) {
    int qtArgc = 1;
    std::string name = programName;
    char* qtArgv[] = {name.data(), nullptr};
    QApplication app(qtArgc, qtArgv);
    setUp(std::any_of(argv + 1, argv + argc, [](const char* a) {
        return std::string_view(a).starts_with("--benchmark_min_time");
    }));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport

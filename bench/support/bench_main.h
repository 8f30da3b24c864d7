#pragma once

// main() of a bench program that drives the programs' windows: the Qt application, then the
// benchmarks; and the registration of a bench once for each way of reaching the truck.

#include "paced_truck.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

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

// Makes the application, runs setUp (which registers the benchmarks; it sees the command
// line), then the benchmarks.
inline int benchMain(int argc, char** argv, const char* programName,
                     const std::function<void(int argc, char** argv)>& setUp) {
    int qtArgc = 1;
    std::string name = programName;
    char* qtArgv[] = {name.data(), nullptr};
    QApplication app(qtArgc, qtArgv);
    setUp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport

#pragma once

// A timed exchange with the simulated truck, against what the exchange itself needs: the wire
// time of the bytes the truck counted both ways (10 bits a byte at 9600 bit/s) plus the pauses
// the kernel made for the requests it sent. The goal is a ratio of at most 1.2.

#include "truck.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>

namespace benchsupport {

constexpr double WireMsPerByte = 10.0 * 1000.0 / 9600.0;

struct ExchangeFigures {
    double elapsedMs = 0;
    double wireMs = 0;
    double pausesMs = 0; // added up by the bench from the requests the truck received
    std::size_t bytes = 0;

    void measure(std::chrono::steady_clock::time_point begin,
                 std::chrono::steady_clock::time_point end, const sim::Truck::BusBytes& counted) {
        elapsedMs = std::chrono::duration<double, std::milli>(end - begin).count();
        bytes = static_cast<std::size_t>(counted.fromTool + counted.toTool);
        wireMs = static_cast<double>(bytes) * WireMsPerByte;
    }

    // The counters bytes, elapsed_ms, wire_ms, pauses_ms and ratio.
    void report(benchmark::State& state) const {
        const double needed = wireMs + pausesMs;
        state.counters["bytes"] = static_cast<double>(bytes);
        state.counters["elapsed_ms"] = elapsedMs;
        state.counters["wire_ms"] = wireMs;
        state.counters["pauses_ms"] = pausesMs;
        state.counters["ratio"] = needed > 0 ? elapsedMs / needed : 0;
    }
};

} // namespace benchsupport

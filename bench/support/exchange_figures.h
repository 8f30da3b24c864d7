#pragma once

// A timed exchange with the simulated truck, against what the exchange itself needs: the wire
// time of the bytes the truck counted both ways (10 bits a byte at 9600 bit/s), the J1708 bus
// idle before each message (12 bit times), and the pauses the kernel made for the requests it
// sent; with the process's CPU time over the exchange. Through the simulated adapter the
// bytes move at once, so only the truck on a pseudo-terminal, paced as the bus is, shows what
// the program costs on a real bus: there the goal is a ratio of at most 1.10 and CPU time under
// 5 % of the elapsed time (through the adapter, a ratio of at most 1.2).

#include "truck.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <ctime>

namespace benchsupport {

constexpr double WireMsPerByte = 10.0 * 1000.0 / 9600.0;
constexpr double IdleMsPerMessage = 12.0 * 1000.0 / 9600.0;

// The process's CPU time so far (every thread's, the simulated truck's included).
inline double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct ExchangeFigures {
    double elapsedMs = 0;
    double wireMs = 0;
    double idleMs = 0;
    double pausesMs = 0; // added up by the bench from the requests the truck received
    double cpuMs = 0;
    std::size_t bytes = 0;
    std::size_t bytesFromTool = 0;
    std::size_t bytesToTool = 0;
    std::size_t messages = 0;

    // What the exchange needs at the bus's speed.
    double neededMs() const { return wireMs + idleMs + pausesMs; }
    double ratio() const { return neededMs() > 0 ? elapsedMs / neededMs() : 0; }

    void measure(std::chrono::steady_clock::time_point begin,
                 std::chrono::steady_clock::time_point end, const sim::Truck::BusBytes& counted,
                 double cpuMsUsed = 0) {
        elapsedMs = std::chrono::duration<double, std::milli>(end - begin).count();
        bytesFromTool = static_cast<std::size_t>(counted.fromTool);
        bytesToTool = static_cast<std::size_t>(counted.toTool);
        bytes = bytesFromTool + bytesToTool;
        messages = static_cast<std::size_t>(counted.messagesFromTool + counted.messagesToTool);
        wireMs = static_cast<double>(bytes) * WireMsPerByte;
        idleMs = static_cast<double>(messages) * IdleMsPerMessage;
        cpuMs = cpuMsUsed;
    }

    // The counters: bytes each way, wire, idle and pause time, elapsed time, the ratio of the
    // elapsed time to what the exchange needs, and the CPU time with its share of the elapsed.
    void report(benchmark::State& state) const {
        state.counters["bytes"] = static_cast<double>(bytes);
        state.counters["bytes_from_tool"] = static_cast<double>(bytesFromTool);
        state.counters["bytes_to_tool"] = static_cast<double>(bytesToTool);
        state.counters["elapsed_ms"] = elapsedMs;
        state.counters["wire_ms"] = wireMs;
        state.counters["idle_ms"] = idleMs;
        state.counters["pauses_ms"] = pausesMs;
        state.counters["ratio"] = ratio();
        state.counters["cpu_ms"] = cpuMs;
        state.counters["cpu_pct"] = elapsedMs > 0 ? 100.0 * cpuMs / elapsedMs : 0;
    }
};

// Runs exchange() once each iteration, timed by the elapsed time of the figures it returns, and
// returns the last figures; where done(figures) does not hold, the run stops there with the
// error failed.
template <class Exchange, class Done>
auto timeEach(benchmark::State& state, const Exchange& exchange, const Done& done,
              const char* failed) {
    decltype(exchange()) last{};
    for (auto _ : state) {
        last = exchange();
        state.SetIterationTime(last.elapsedMs / 1000.0);
        if (!done(last)) {
            state.SkipWithError(failed);
            break;
        }
    }
    return last;
}

} // namespace benchsupport

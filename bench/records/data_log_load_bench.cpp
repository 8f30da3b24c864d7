// The vehicle data log's load against the simulated truck (step 79). Each run is timed
// against what the exchange itself needs: the wire time of the bytes the truck counted both
// ways (10 bits a byte at 9600 bit/s) plus the pauses the kernel makes for the reads it sent:
// 150 ms after each read request to the vehicle controller, 150 ms after each of the two
// calls of a table read (the directory look-up and the read), and the load's 500 ms before
// its first read. The goal is a ratio of at most 1.2; the counters show the figures.
#include "tvx3_fixture.h"

#include "diagnostics/records/registerscreens.h"

#include "trip_tables.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double WireMsPerByte = 10.0 * 1000.0 / 9600.0;
constexpr double ReadPauseMs = 150;
constexpr double TableCallGapMs = 150;
constexpr double LoadPauseMs = 500;

struct Figures {
    double elapsedMs = 0;
    double wireMs = 0;
    double pausesMs = 0;
    std::size_t bytes = 0;
    bool shown = false;
};

class LoadRun : public tvx3test::Tvx3Truck {
public:
    void TestBody() override {}
    void start() {
        SetUp();
        controller(142)->setData(234, tvx3test::bytesOf("7QZ379B03"));
        sim::TripCounters c;
        for (const std::uint16_t entry : sim::tripCounterEntries())
            c.life[entry] = 360000 + entry;
        sim::addTripCounters(*side(142), c);
        started();
    }
    void stop() { TearDown(); }

    Figures load() {
        truck().clearBusBytes();
        truck().clearReceived();
        const auto begin = std::chrono::steady_clock::now();
        window->open(tvx3::records::VehicleDataLogCommand);
        const auto end = std::chrono::steady_clock::now();
        Figures f;
        f.elapsedMs = std::chrono::duration<double, std::milli>(end - begin).count();
        const sim::Truck::BusBytes bytes = truck().busBytes();
        f.bytes = bytes.fromTool + bytes.toTool;
        f.wireMs = static_cast<double>(f.bytes) * WireMsPerByte;
        f.pausesMs = LoadPauseMs;
        for (const sim::Bytes& m : truck().received()) {
            if (m.size() < 7 || m[0] != 172 || m[1] != 254 || m[2] != 142 || m[3] != 95 ||
                m[5] != 'R')
                continue;
            f.pausesMs += ReadPauseMs;
            if (m[6] != 255)
                f.pausesMs += 2 * TableCallGapMs;
        }
        f.shown = screen("VehicleDataLog") != nullptr && !text("Text1").isEmpty();
        return f;
    }
};

void dataLogLoad(benchmark::State& state) {
    LoadRun run;
    run.start();
    // The kernel's pauses and time-outs as the program has them, not the tests' fast clock.
    const testsupport::TestClock realTime(testsupport::RealTime);
    Figures last;
    for (auto _ : state) {
        last = run.load();
        state.SetIterationTime(last.elapsedMs / 1000.0);
        if (!last.shown) {
            state.SkipWithError("the data log did not load");
            break;
        }
    }
    run.stop();
    const double needed = last.wireMs + last.pausesMs;
    state.counters["bytes"] = static_cast<double>(last.bytes);
    state.counters["elapsed_ms"] = last.elapsedMs;
    state.counters["wire_ms"] = last.wireMs;
    state.counters["pauses_ms"] = last.pausesMs;
    state.counters["ratio"] = needed > 0 ? last.elapsedMs / needed : 0;
}
BENCHMARK(dataLogLoad)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    int qtArgc = 1;
    char name[] = "data_log_load_bench";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

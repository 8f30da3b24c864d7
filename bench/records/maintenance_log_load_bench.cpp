// The maintenance data log's load against the simulated truck (step 36, the monitored sensors
// on: every read the log makes). Each run is timed against what the exchange itself needs:
// the wire time of the bytes the truck counted both ways (10 bits a byte at 9600 bit/s) plus
// the pauses the kernel makes for the reads it sent: 150 ms after each read request to the
// vehicle controller and 150 ms after each of the two calls of a table read (the directory
// look-up and the read). The goal is a ratio of at most 1.2; the counters show the figures.
#include "tvx3_fixture.h"

#include "diagnostics/records/registerscreens.h"

#include "profile.h"

#include <benchmark/benchmark.h>

namespace {

constexpr double WireMsPerByte = 10.0 * 1000.0 / 9600.0;
constexpr double ReadPauseMs = 150;
constexpr double TableCallGapMs = 150;

struct Figures {
    double elapsedMs = 0;
    double wireMs = 0;
    double pausesMs = 0;
    std::size_t bytes = 0;
    int valueReads = 0;
    int tableReads = 0;
    bool shown = false;
};

class LoadRun : public tvx3test::Tvx3Truck {
public:
    void TestBody() override {}
    void start() {
        SetUp();
        sim::loadProfileFile(truck(),
                             std::filesystem::path(KDOR_SIM_PROFILES_DIR) / "maintenance_log.json");
        truck().setBroadcastInterval(std::chrono::milliseconds(0));
        started();
    }
    void stop() { TearDown(); }

    Figures load() {
        truck().clearBusBytes();
        truck().clearReceived();
        const auto begin = std::chrono::steady_clock::now();
        window->open(tvx3::records::MaintenanceLogCommand);
        const auto end = std::chrono::steady_clock::now();
        Figures f;
        f.elapsedMs = std::chrono::duration<double, std::milli>(end - begin).count();
        const sim::Truck::BusBytes bytes = truck().busBytes();
        f.bytes = bytes.fromTool + bytes.toTool;
        f.wireMs = static_cast<double>(f.bytes) * WireMsPerByte;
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
        f.shown = screen("VehicleMaintenance") != nullptr && !text("Text1").isEmpty();
        return f;
    }
};

void maintenanceLogLoad(benchmark::State& state) {
    LoadRun run;
    run.start();
    // The kernel's pauses and time-outs as the program has them, not the tests' fast clock.
    const testsupport::TestClock realTime(testsupport::RealTime);
    Figures last;
    for (auto _ : state) {
        last = run.load();
        state.SetIterationTime(last.elapsedMs / 1000.0);
        if (!last.shown) {
            state.SkipWithError("the maintenance log did not load");
            break;
        }
    }
    run.stop();
    const double needed = last.wireMs + last.pausesMs;
    state.counters["bytes"] = static_cast<double>(last.bytes);
    state.counters["value_reads"] = last.valueReads;
    state.counters["table_reads"] = last.tableReads;
    state.counters["elapsed_ms"] = last.elapsedMs;
    state.counters["wire_ms"] = last.wireMs;
    state.counters["pauses_ms"] = last.pausesMs;
    state.counters["ratio"] = needed > 0 ? last.elapsedMs / needed : 0;
}
BENCHMARK(maintenanceLogLoad)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    int qtArgc = 1;
    char name[] = "maintenance_log_load_bench";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

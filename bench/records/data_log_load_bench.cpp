// The vehicle data log's load against the simulated truck (step 79), with the load's 500 ms
// before its first read.
#include "bench_main.h"
#include "log_load.h"

#include "diagnostics/records/registerscreens.h"

#include "trip_tables.h"

namespace {

class DataLogRun : public recordsbench::LoadRun {
public:
    // The 500 ms is the screen's own pause; load() adds it to the pauses that each run is measured
    // against.
    DataLogRun() : LoadRun(tvx3::records::VehicleDataLogCommand, 500) {}

protected:
    void prepare() override {
        controller(142)->setData(234, tvx3test::bytesOf("7QZ379B03"));
        sim::TripCounters c;
        // Each entry is given 360000 plus its own number, so entry 10 gets 360010 and a value
        // points back to its entry.
        for (const std::uint16_t entry : sim::tripCounterEntries())
            c.life[entry] = 360000 + entry;
        sim::addTripCounters(*side(142), c);
    }
};

void dataLogLoad(benchmark::State& state, benchsupport::Line line) {
    DataLogRun run;
    recordsbench::timeLoads(state, run, line, "the data log did not load");
}

} // namespace

int main(int argc, char** argv) {
    return benchsupport::benchMain(argc, argv, "data_log_load_bench", [](bool brief) {
        benchsupport::registerOnEachLine("dataLogLoad", dataLogLoad, brief ? 1 : 2);
    });
}

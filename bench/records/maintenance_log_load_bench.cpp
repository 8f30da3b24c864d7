// The maintenance data log's load against the simulated truck (step 36, the monitored sensors
// on: every read the log makes).
#include "bench_main.h"
#include "log_load.h"

#include "diagnostics/records/registerscreens.h"

#include "profile.h"

#include <filesystem>

namespace {

class MaintenanceLogRun : public recordsbench::LoadRun {
public:
    MaintenanceLogRun() : LoadRun(tvx3::records::MaintenanceLogCommand, 0) {}

protected:
    void prepare() override {
        sim::loadProfileFile(truck(),
                             std::filesystem::path(KDOR_SIM_PROFILES_DIR) / "maintenance_log.json");
        truck().setBroadcastInterval(std::chrono::milliseconds(0));
    }
};

void maintenanceLogLoad(benchmark::State& state, benchsupport::Line line) {
    MaintenanceLogRun run;
    recordsbench::timeLoads(state, run, line, "the maintenance log did not load");
}

} // namespace

int main(int argc, char** argv) {
    return benchsupport::benchMain(argc, argv, "maintenance_log_load_bench", [](bool brief) {
        benchsupport::registerOnEachLine("maintenanceLogLoad", maintenanceLogLoad, brief ? 1 : 2);
    });
}

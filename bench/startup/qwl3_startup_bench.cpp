// QWL3 against the default truck, through the simulated adapter and at the bus's speed: the
// start-up to a usable main menu, and a click on a programming screen's button in the vehicle
// menu up to the stored fault table that the truck's stored codes bring before every
// programming screen (startup_figures.h).
#include "bench_main.h"
#include "screen_fixture.h"
#include "startup_figures.h"
#include "truck_run.h"

#include "profile.h"

#include <memory>

namespace {

using benchsupport::Line;

class Qwl3Run : public benchsupport::TruckRun<screentest::ScreenTruck> {
public:
    // The program started against the default truck; the start-up timed.
    startupbench::Run startUp(Line line) {
        setUpRun(line, [this] { sim::loadProfile(truck(), sim::defaultProfile()); });
        startShell();
        program = std::make_unique<qwl3::MDIForm1>();
        registerProgramScreens(*program->mainMenu());
        bool loaded = false;
        return startupbench::timed(
            truck(), [&] { loaded = program->Form_Load(); },
            [&] {
                QPushButton* b = program->mainMenu()->button("CmdVehicleECU");
                return loaded && program->mainMenu()->isVisible() && b->isEnabled();
            });
    }

    // After start-up: the vehicle menu's General Features button up to the stored fault table.
    startupbench::Run faultTableClick() {
        program->mainMenu()->button("CmdVehicleECU")->click();
        qwl3::CDatVECU* vehicle = program->mainMenu()->vehicleMenu();
        if (!vehicle)
            return {};
        script->faultTables.clear();
        return startupbench::timed(
            truck(), [&] { vehicle->button("cmdGenFeatures")->click(); },
            [&] { return !script->faultTables.empty(); });
    }

    void stop() {
        program.reset();
        tearDownRun();
    }
};

void qwl3StartUp(benchmark::State& state, Line line) {
    startupbench::measureStartUp<Qwl3Run>(state, line, "QWL3 did not reach its main menu");
}

void qwl3ClickToStoredFaultTable(benchmark::State& state, Line line) {
    startupbench::measureStartUp<Qwl3Run>(state, line, "the stored fault table did not show",
                                          [](Qwl3Run& run) { return run.faultTableClick(); });
}

} // namespace

int main(int argc, char** argv) {
    return benchsupport::benchMain(argc, argv, "qwl3_startup_bench", [](bool) {
        benchsupport::registerOnEachLine("qwl3StartUp", qwl3StartUp, 1);
        benchsupport::registerOnEachLine("qwl3ClickToStoredFaultTable", qwl3ClickToStoredFaultTable,
                                         1);
    });
}

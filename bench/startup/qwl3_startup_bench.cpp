// QWL3 against the default truck, through the simulated adapter and at the bus's speed: the
// start-up to a usable main menu, and a click on a programming screen's button in the vehicle
// menu up to the stored fault table that the truck's stored codes bring before every
// programming screen (startup_figures.h).
#include "paced_truck.h"
#include "screen_fixture.h"
#include "startup_figures.h"

#include "profile.h"

#include <QApplication>

#include <memory>

namespace {

using benchsupport::Line;

class Qwl3Run : public screentest::ScreenTruck {
public:
    void TestBody() override {}

    // The program started against the default truck; the start-up timed.
    startupbench::Run startUp(Line line) {
        SetUp();
        sim::loadProfile(truck(), sim::defaultProfile());
        if (line == Line::Paced)
            paced_ = std::make_unique<benchsupport::PacedTruck>();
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
        TearDown();
        paced_.reset();
    }

private:
    std::unique_ptr<benchsupport::PacedTruck> paced_;
};

void qwl3StartUp(benchmark::State& state, Line line) {
    startupbench::measure(
        state,
        [line](const platform::ClockRate& rate) {
            Qwl3Run run;
            const testsupport::TestClock clock(rate);
            const startupbench::Run r = run.startUp(line);
            run.stop();
            return r;
        },
        "QWL3 did not reach its main menu");
}

void qwl3ClickToStoredFaultTable(benchmark::State& state, Line line) {
    startupbench::measure(
        state,
        [line](const platform::ClockRate& rate) {
            Qwl3Run run;
            const testsupport::TestClock clock(rate);
            startupbench::Run r = run.startUp(line);
            if (r.reached)
                r = run.faultTableClick();
            run.stop();
            return r;
        },
        "the stored fault table did not show");
}

BENCHMARK_CAPTURE(qwl3StartUp, adapter, Line::Adapter)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(qwl3StartUp, paced, Line::Paced)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(qwl3ClickToStoredFaultTable, adapter, Line::Adapter)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(qwl3ClickToStoredFaultTable, paced, Line::Paced)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return startupbench::benchMain(argc, argv, "qwl3_startup_bench");
}

// TVX3 against the default truck, through the simulated adapter and at the bus's speed: the
// start-up to a usable main menu (startup_figures.h).
#include "bench_main.h"
#include "startup_figures.h"
#include "truck_run.h"
#include "tvx3_fixture.h"

#include "profile.h"

#include <QAbstractButton>

namespace {

using benchsupport::Line;

class Tvx3Run : public benchsupport::TruckRun<tvx3test::Tvx3Truck> {
public:
    startupbench::Run startUp(Line line) {
        setUpRun(line, [this] { sim::loadProfile(truck(), sim::defaultProfile()); });
        bool loaded = false;
        return startupbench::timed(
            truck(), [&] { loaded = startProgram(); },
            [&] {
                auto* b = control<QAbstractButton>("FaultCodes");
                return loaded && screen("MainMenu") && b && b->isEnabled();
            });
    }

    void stop() { tearDownRun(); }
};

void tvx3StartUp(benchmark::State& state, Line line) {
    startupbench::measureStartUp<Tvx3Run>(state, line, "TVX3 did not reach its main menu");
}

} // namespace

int main(int argc, char** argv) {
    return benchsupport::benchMain(argc, argv, "tvx3_startup_bench", [](bool) {
        benchsupport::registerOnEachLine("tvx3StartUp", tvx3StartUp, 1);
    });
}

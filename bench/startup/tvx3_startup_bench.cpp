// TVX3 against the default truck, through the simulated adapter and at the bus's speed: the
// start-up to a usable main menu (startup_figures.h).
#include "paced_truck.h"
#include "startup_figures.h"
#include "tvx3_fixture.h"

#include "profile.h"

#include <QAbstractButton>

#include <memory>

namespace {

using benchsupport::Line;

class Tvx3Run : public tvx3test::Tvx3Truck {
public:
    void TestBody() override {}

    startupbench::Run startUp(Line line) {
        SetUp();
        sim::loadProfile(truck(), sim::defaultProfile());
        if (line == Line::Paced)
            paced_ = std::make_unique<benchsupport::PacedTruck>();
        bool loaded = false;
        return startupbench::timed(
            truck(), [&] { loaded = startProgram(); },
            [&] {
                auto* b = control<QAbstractButton>("FaultCodes");
                return loaded && screen("MainMenu") && b && b->isEnabled();
            });
    }

    void stop() {
        TearDown();
        paced_.reset();
    }

private:
    std::unique_ptr<benchsupport::PacedTruck> paced_;
};

void tvx3StartUp(benchmark::State& state, Line line) {
    startupbench::measure(
        state,
        [line](const platform::ClockRate& rate) {
            Tvx3Run run;
            const testsupport::TestClock clock(rate);
            const startupbench::Run r = run.startUp(line);
            run.stop();
            return r;
        },
        "TVX3 did not reach its main menu");
}

BENCHMARK_CAPTURE(tvx3StartUp, adapter, Line::Adapter)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tvx3StartUp, paced, Line::Paced)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return startupbench::benchMain(argc, argv, "tvx3_startup_bench");
}

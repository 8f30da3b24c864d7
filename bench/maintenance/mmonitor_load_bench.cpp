// The maintenance monitor's load against the default truck (intervals, due points, labels and
// the engine's identity and hours), through the simulated adapter and at the bus's speed,
// timed against what the exchange needs (exchange_figures.h): the kernel's pauses for the reads
// it sent (qwl3_pauses.h) and the engine identification's four ticks of 100 ms. The screen is
// opened from the program's main menu with the fleet data password, the technician clearing
// the default truck's stored fault table when it is offered; the time runs from the screen
// shown to its loading ended, and the screen is left with Cancel after each load.
#include "exchange_figures.h"
#include "paced_truck.h"
#include "qwl3_pauses.h"
#include "screen_fixture.h"

#include "maintenance/mmonitor.h"

#include "profile.h"
#include "test_clock.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using qwl3::maintenance::MMonitor;

constexpr double EngineIdentificationMs = 4 * 100;
constexpr int PredictiveOilChangeEntry = 731; // read as a value, with the short pause

class MonitorRun : public screentest::ScreenTruck {
public:
    void TestBody() override {}

    void start(benchsupport::Line line) {
        SetUp();
        sim::loadProfile(truck(), sim::defaultProfile());
        truck().setBroadcastInterval(std::chrono::milliseconds(0));
        if (line == benchsupport::Line::Paced)
            paced_ = std::make_unique<benchsupport::PacedTruck>();
        connectedShell();
        program = std::make_unique<qwl3::MDIForm1>();
        menu_ = program->mainMenu();
        registerProgramScreens(*menu_);
        menu_->Form_Load();
        program->show();
        menu_->show();
    }

    void stop() {
        program.reset();
        TearDown();
        paced_.reset();
    }

    struct Figures : benchsupport::ExchangeFigures {
        bool loaded = false;
    };

    // Opens the monitor from the program's main menu and waits until it has loaded; then
    // leaves it.
    Figures load() {
        Figures f;
        QPushButton* button = menu_->button("CmdMMonitor");
        if (!button->isEnabled())
            return f;
        script->typing = {screentest::typed("SIMFLEET")};
        script->clearFaultTable = true;
        button->click();
        // The access has run; the screen is shown and its loading waits for the event loop.
        QPointer<MMonitor> screen = program->findChild<MMonitor*>();
        if (!screen || screen->state() != MMonitor::State::Created)
            return f;
        truck().clearBusBytes();
        truck().clearReceived();
        const double cpuBefore = benchsupport::processCpuMs();
        const auto begin = std::chrono::steady_clock::now();
        screentest::waitUntil([&screen] {
            return !screen || (screen->state() != MMonitor::State::Created &&
                               screen->state() != MMonitor::State::Loading);
        });
        const auto end = std::chrono::steady_clock::now();
        f.measure(begin, end, truck().busBytes(), benchsupport::processCpuMs() - cpuBefore);
        f.pausesMs = EngineIdentificationMs;
        for (const sim::Bytes& m : truck().received())
            f.pausesMs += benchsupport::qwl3PauseMs(m, {PredictiveOilChangeEntry});
        f.loaded = screen && screen->state() == MMonitor::State::Editing;
        if (screen) {
            QPointer<QWidget> watch(screen.data());
            screen->cmdCancel()->click();
            f.loaded = waitGone(watch) && f.loaded;
        }
        return f;
    }

private:
    std::unique_ptr<benchsupport::PacedTruck> paced_;
    qwl3::MainMenu* menu_ = nullptr;
};

void maintenanceMonitorLoad(benchmark::State& state, benchsupport::Line line) {
    MonitorRun run;
    // The kernel's pauses and time-outs as the program has them, not the tests' fast clock.
    const testsupport::TestClock realTime(testsupport::RealTime);
    run.start(line);
    MonitorRun::Figures last;
    for (auto _ : state) {
        last = run.load();
        state.SetIterationTime(last.elapsedMs / 1000.0);
        if (!last.loaded) {
            state.SkipWithError("the maintenance monitor did not load");
            break;
        }
    }
    run.stop();
    last.report(state);
}
BENCHMARK_CAPTURE(maintenanceMonitorLoad, adapter, benchsupport::Line::Adapter)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(maintenanceMonitorLoad, paced, benchsupport::Line::Paced)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    int qtArgc = 1;
    char name[] = "mmonitor_load_bench";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

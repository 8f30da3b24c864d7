// The maintenance monitor's load against the default truck (intervals, due points, labels and
// the engine's identity and hours), through the simulated adapter and at the bus's speed,
// timed against what the exchange needs (exchange_figures.h): the kernel's pauses for the reads
// it sent (qwl3_pauses.h) and the engine identification's four ticks of 100 ms. The screen is
// opened from the program's main menu with the fleet data password, the technician clearing
// the default truck's stored fault table when it is offered; the time runs from the screen
// shown to its loading ended, and the screen is left with Cancel after each load.
#include "bench_main.h"
#include "exchange_figures.h"
#include "qwl3_pauses.h"
#include "screen_fixture.h"
#include "truck_run.h"

#include "maintenance/mmonitor.h"

#include "profile.h"
#include "test_clock.h"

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

class MonitorRun : public benchsupport::TruckRun<screentest::ScreenTruck> {
public:
    void start(benchsupport::Line line) {
        setUpRun(line, [this] {
            sim::loadProfile(truck(), sim::defaultProfile());
            truck().setBroadcastInterval(std::chrono::milliseconds(0));
        });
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
        tearDownRun();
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
    qwl3::MainMenu* menu_ = nullptr;
};

void maintenanceMonitorLoad(benchmark::State& state, benchsupport::Line line) {
    MonitorRun run;
    // The kernel's pauses and time-outs as the program has them, not the tests' fast clock.
    const testsupport::TestClock realTime(testsupport::RealTime);
    run.start(line);
    const MonitorRun::Figures last = benchsupport::timeEach(
        state, [&run] { return run.load(); }, [](const auto& f) { return f.loaded; },
        "the maintenance monitor did not load");
    run.stop();
    last.report(state);
}

} // namespace

int main(int argc, char** argv) {
    return benchsupport::benchMain(argc, argv, "mmonitor_load_bench", [](bool brief) {
        benchsupport::registerOnEachLine("maintenanceMonitorLoad", maintenanceMonitorLoad,
                                         brief ? 1 : 2);
    });
}

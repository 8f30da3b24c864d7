// The parameter report's "Select All" saved to a file against the simulated truck (the truck
// the tests start from), through the simulated adapter and at the bus's speed, timed against
// what the exchange needs (exchange_figures.h) with the kernel's pauses for the reads it sent
// (qwl3_pauses.h).
#include "bench_main.h"
#include "exchange_figures.h"
#include "on_dialog.h"
#include "qwl3_pauses.h"
#include "screen_fixture.h"
#include "truck_run.h"

#include "report/registerscreens.h"
#include "report/report.h"

#include "fixed_zone.h"
#include "forms/dialogs.h"
#include "forms/fonts.h"
#include "test_clock.h"

#include <QCheckBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using qwl3::report::Report;

constexpr int GearRatioFaultEntry = 592; // read as a value, with the short pause

// The report screen on the default truck, opened once with the view dialog cancelled.
class SaveRun : public benchsupport::TruckRun<screentest::ScreenTruck> {
public:
    void start(benchsupport::Line line) {
        setUpRun(line);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        connectedShell();
        menu = new qwl3::MainMenu(window.get());
        qwl3::report::registerScreens(menu->screenRegistry());
        menu->Form_Load();
        window->show();
        menu->show();
        onDialog("SelRep", [](QDialog* d) { d->findChild<QPushButton*>("Command3")->click(); });
        menu->button("CmdViewPrint")->click();
        screen_ = window->findChild<Report*>();
        if (screen_)
            shelltest::waitUntil([this] { return screen_.isNull() || screen_->ready(); });
    }
    void stop() {
        if (screen_)
            screen_->CmdCancel()->click();
        shelltest::waitUntil([this] { return screen_.isNull(); });
        tearDownRun();
    }
    bool ready() const { return !screen_.isNull() && screen_->ready(); }

    struct Figures : benchsupport::ExchangeFigures {
        bool written = false;
    };

    Figures saveAll(const QString& path) {
        truck().clearBusBytes();
        truck().clearReceived();
        platform::DialogScript dialogs;
        dialogs.answerPath(path);
        onDialog("SelPrn", [](QDialog* d) {
            d->findChild<QPushButton*>("Command2")->click(); // Select All
            d->findChild<QPushButton*>("Command5")->click(); // Save to File
        });
        const double cpuBefore = benchsupport::processCpuMs();
        const auto begin = std::chrono::steady_clock::now();
        screen_->Command1()->click();
        shelltest::waitUntil([this] { return screen_.isNull() || !screen_->busy(); });
        const auto end = std::chrono::steady_clock::now();
        Figures f;
        f.measure(begin, end, truck().busBytes(), benchsupport::processCpuMs() - cpuBefore);
        for (const sim::Bytes& m : truck().received())
            f.pausesMs += benchsupport::qwl3PauseMs(m, {GearRatioFaultEntry});
        f.written = std::filesystem::exists((path + ".txt").toStdString());
        return f;
    }

private:
    static void onDialog(const char* name, std::function<void(QDialog*)> action) {
        testsupport::onDialog(name, std::move(action));
    }

    QPointer<Report> screen_;
};

void selectAllSavedToFile(benchmark::State& state, benchsupport::Line line) {
    testsupport::FixedZone zone("UTC");
    SaveRun run;
    // The kernel's pauses and time-outs as the program has them, not the tests' fast clock.
    const testsupport::TestClock realTime(testsupport::RealTime);
    run.start(line);
    if (!run.ready()) {
        state.SkipWithError("the report screen did not open");
        run.stop();
        return;
    }
    QTemporaryDir dir;
    int n = 0;
    const SaveRun::Figures last = benchsupport::timeEach(
        state, [&] { return run.saveAll(dir.filePath("report" + QString::number(n++))); },
        [](const auto& f) { return f.written; }, "no report file was written");
    run.stop();
    last.report(state);
}

} // namespace

int main(int argc, char** argv) {
    return benchsupport::benchMain(argc, argv, "report_save_bench", [](bool brief) {
        platform::installFormFonts();
        benchsupport::registerOnEachLine("selectAllSavedToFile", selectAllSavedToFile,
                                         brief ? 1 : 3);
    });
}

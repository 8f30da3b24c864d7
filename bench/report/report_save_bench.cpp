// The parameter report's "Select All" saved to a file against the simulated truck (the
// default profile), timed against what the exchange needs (exchange_figures.h). The kernel's
// pauses for the reads it sent: 100 ms after a vehicle table read or a directory read, 10 ms
// after an engine table read or a RAM-monitor value read.
#include "exchange_figures.h"
#include "on_dialog.h"
#include "screen_fixture.h"

#include "report/registerscreens.h"
#include "report/report.h"

#include "fixed_zone.h"
#include "forms/dialogs.h"
#include "forms/fonts.h"
#include "test_clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>

namespace {

using qwl3::report::Report;

constexpr std::uint8_t TableAccess = 95;
constexpr std::uint8_t DirectoryTable = 255;
constexpr int GearRatioFaultEntry = 592; // read as a value, with the short pause

// The kernel's pause for one request the tool sent; 0 for anything but a read.
double pauseMs(const sim::Bytes& m) {
    if (m.size() < 11 || m[0] != 172 || m[1] != 254 || m[3] != TableAccess || m[5] != 'R')
        return 0;
    if (m[2] == 128)
        return 10;
    if (m[6] == DirectoryTable && (m[7] | m[8] << 8) == GearRatioFaultEntry)
        return 10;
    return 100;
}

// The report screen on the default truck, opened once with the view dialog cancelled.
class SaveRun : public screentest::ScreenTruck {
public:
    void TestBody() override {}
    void start() {
        SetUp();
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
        TearDown();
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
        const auto begin = std::chrono::steady_clock::now();
        screen_->Command1()->click();
        shelltest::waitUntil([this] { return screen_.isNull() || !screen_->busy(); });
        const auto end = std::chrono::steady_clock::now();
        Figures f;
        f.measure(begin, end, truck().busBytes());
        for (const sim::Bytes& m : truck().received())
            f.pausesMs += pauseMs(m);
        f.written = std::filesystem::exists((path + ".txt").toStdString());
        return f;
    }

private:
    static void onDialog(const char* name, std::function<void(QDialog*)> action) {
        testsupport::onDialog(name, std::move(action));
    }

    QPointer<Report> screen_;
};

void selectAllSavedToFile(benchmark::State& state) {
    testsupport::FixedZone zone("UTC");
    SaveRun run;
    // The kernel's pauses and time-outs as the program has them, not the tests' fast clock.
    const testsupport::TestClock realTime(testsupport::RealTime);
    run.start();
    if (!run.ready()) {
        state.SkipWithError("the report screen did not open");
        run.stop();
        return;
    }
    QTemporaryDir dir;
    SaveRun::Figures last;
    int n = 0;
    for (auto _ : state) {
        last = run.saveAll(dir.filePath("report" + QString::number(n++)));
        state.SetIterationTime(last.elapsedMs / 1000.0);
        if (!last.written) {
            state.SkipWithError("no report file was written");
            break;
        }
    }
    run.stop();
    last.report(state);
}

} // namespace

int main(int argc, char** argv) {
    int qtArgc = 1;
    char name[] = "report_save_bench";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    platform::installFormFonts();
    // The test run's brief pass (a minimum time given) saves once; by hand it saves three times.
    const bool brief = std::any_of(argv + 1, argv + argc, [](const char* a) {
        return std::string_view(a).starts_with("--benchmark_min_time");
    });
    benchmark::RegisterBenchmark("selectAllSavedToFile", selectAllSavedToFile)
        ->UseManualTime()
        ->Iterations(brief ? 1 : 3)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

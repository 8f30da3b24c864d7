// Runs TVX3's parameter monitor with 30 rows against trucksim on a pseudo-terminal and
// reports: the poll period and its jitter, the user-interface thread's time per poll, the
// program's CPU use, and the delay from the truck's clock turning to the next second to the
// Clock row showing it.
//
//   monitor_measure [SECONDS]        (default 30; the build's sim/ and shared/ folders are used)

#include "diagnostics/livedata/commands.h"
#include "diagnostics/livedata/parammonitor.h"
#include "diagnostics/livedata/registerscreens.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"
#include "diagnostics/shell/registerscreens.h"

#include "session/int_dll.h"
#include "session/sessionstate.h"

#include "forms/msgbox.h"
#include "registry/registry.h"
#include "serialdrv/serialdrv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Stats {
    double mean = 0, stddev = 0, min = 0, max = 0;
};

Stats stats(const std::vector<double>& v) {
    Stats s;
    if (v.empty())
        return s;
    s.mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    double sq = 0;
    for (double x : v)
        sq += (x - s.mean) * (x - s.mean);
    s.stddev = std::sqrt(sq / static_cast<double>(v.size()));
    s.min = *std::min_element(v.begin(), v.end());
    s.max = *std::max_element(v.begin(), v.end());
    return s;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Milliseconds since local midnight, now.
double localDayMs() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    return (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000.0 +
           static_cast<double>(ms);
}

// Stamps the start of each tick of the poll timer.
class TickWatch : public QObject {
public:
    QElapsedTimer clock;
    double lastStart = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            lastStart = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        return QObject::eventFilter(watched, event);
    }
};

// The kernel's forms without windows: a refused connection ends the run.
class BenchDialogs : public tvx3::Tvx3Dialogs {
public:
    session::ConnectErrorChoice connectError() override {
        std::fprintf(stderr, "connect error: %s\n",
                     session::sessionState().ConnectErrorDetail.c_str());
        return session::ConnectErrorChoice::Quit;
    }
    void notice(const std::string&) override {}
};

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 30;
    QApplication app(argc, argv);
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        qputenv(name, home.path().toLocal8Bit());
    const QString build = QCoreApplication::applicationDirPath() + "/..";

    // The live truck with a running clock.
    std::ifstream in((build + "/sim/profiles/live.json").toStdString());
    std::stringstream text;
    text << in.rdbuf();
    std::string profile = text.str();
    const std::string fixed = "\"clock\": \"2024-06-01T12:30:10Z\",";
    if (const auto at = profile.find(fixed); at != std::string::npos)
        profile.replace(at, fixed.size(), "\"clock\": \"now\",");
    if (const auto at = profile.find("\"clockRuns\": false,"); at != std::string::npos)
        profile.replace(at, 19, "");
    const QString profileFile = home.path() + "/live.json";
    std::ofstream(profileFile.toStdString()) << profile;

    QProcess truck;
    truck.start(build + "/sim/trucksim", {"--pty", profileFile});
    if (!truck.waitForReadyRead(10000)) {
        std::fprintf(stderr, "trucksim did not start\n");
        return 1;
    }
    const std::string tty = truck.readLine().trimmed().toStdString();

    platform::Registry store;
    const std::string common = "Software\\Kelvor Zoruda, Inc\\Common";
    store.createKey(common);
    store.setDword(common, "Port Number", 1);
    store.setDword(common, "Use Hwlink", 1);
    store.setString(common, "Vendor DLL", "");
    store.setString(common, "Device ID", "1");
    store.setString(common, "Units", "English");
    const std::string ravoror = "Software\\Kelvor Zoruda, Inc\\Ravoror Software";
    store.createKey(ravoror);
    store.setString(ravoror, "View Parameters", "    ");
    store.createKey(platform::kSerialPortsKey);
    store.setString(platform::kSerialPortsKey, "COM1", tty);

    platform::MsgBoxScript boxes; // message boxes answered with their default
    session::selectProfile(session::tvx3Profile());
    tvx3::resetProgramData();
    auto dialogs = std::make_shared<BenchDialogs>();
    session::sessionState().setDialogs(dialogs);
    session::sessionState().SharedFolderOverride = (build + "/shared").toStdString();
    auto window = std::make_unique<tvx3::MDIMain>(dialogs);
    tvx3::shell::registerScreens(window->screenRegistry());
    tvx3::livedata::registerScreens(window->screenRegistry());
    if (!window->Form_Load() || window->quitRequested()) {
        std::fprintf(stderr, "the program did not connect to the truck on %s\n", tty.c_str());
        return 1;
    }

    tvx3::ProgramData& d = tvx3::programData();
    // 29 rows and the clock row, whose changes give the delay.
    int chosen = 0;
    int clockRow = -1;
    for (int row = 0; row < d.ParamCount; ++row) {
        auto& r = d.ParamCatalogue[static_cast<std::size_t>(row)];
        if (r.PID == 251 || (r.PID != 0 && chosen < 29)) {
            r.Selected = 1;
            chosen += r.PID == 251 ? 0 : 1;
        }
    }
    window->open(tvx3::livedata::ParamMonitorCommand);
    auto* monitor = qobject_cast<tvx3::ParamMonitor*>(window->currentScreen());
    if (!monitor)
        return 1;
    int shown = 0;
    for (int row = 0; row < d.ParamCount; ++row)
        if (d.ParamCatalogue[static_cast<std::size_t>(row)].Selected == 1) {
            if (d.ParamCatalogue[static_cast<std::size_t>(row)].PID == 251)
                clockRow = shown;
            ++shown;
        }
    QLabel* clockLabel = monitor->findChild<QLabel*>(QString("Value(%1)").arg(clockRow));

    TickWatch watch;
    watch.clock.start();
    monitor->findChild<QTimer*>("Timer1")->installEventFilter(&watch);
    std::vector<double> starts, busy, delays;
    QString lastClock;
    double cpuAtStart = 0;
    double wallAtStart = 0;
    const int warmUpPolls = 10;
    QObject::connect(monitor, &tvx3::ParamMonitor::polled, [&] {
        const double end = static_cast<double>(watch.clock.nsecsElapsed()) / 1e6;
        if (monitor->polls() == warmUpPolls) {
            cpuAtStart = cpuSeconds();
            wallAtStart = end;
        }
        if (monitor->polls() <= warmUpPolls || watch.lastStart < 0)
            return;
        starts.push_back(watch.lastStart);
        busy.push_back(end - watch.lastStart);
        const QString now = clockLabel ? clockLabel->text() : QString();
        if (!lastClock.isEmpty() && now != lastClock && now.size() == 8) {
            const double labelMs = (now.mid(0, 2).toInt() * 3600 + now.mid(3, 2).toInt() * 60 +
                                    now.mid(6, 2).toInt()) *
                                   1000.0;
            double delay = localDayMs() - labelMs;
            if (delay < 0)
                delay += 86400000.0;
            delays.push_back(delay);
        }
        lastClock = now;
    });
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double wall = static_cast<double>(watch.clock.nsecsElapsed()) / 1e6 - wallAtStart;
    const double cpu = cpuSeconds() - cpuAtStart;

    std::vector<double> periods;
    for (std::size_t i = 1; i < starts.size(); ++i)
        periods.push_back(starts[i] - starts[i - 1]);
    const Stats p = stats(periods);
    const Stats b = stats(busy);
    const Stats l = stats(delays);
    std::printf("rows shown: %d, polls measured: %zu over %.1f s\n", shown, busy.size(),
                wall / 1000.0);
    std::printf("poll period: mean %.1f ms, jitter (sd) %.1f ms, min %.1f ms, max %.1f ms\n",
                p.mean, p.stddev, p.min, p.max);
    std::printf("UI thread per poll: mean %.2f ms, max %.2f ms\n", b.mean, b.max);
    std::printf("CPU of the program: %.2f %% of one core\n",
                wall > 0 ? 100.0 * cpu * 1000.0 / wall : 0.0);
    std::printf(
        "truck clock to Clock label: mean %.0f ms, min %.0f ms, max %.0f ms (%zu changes)\n",
        l.mean, l.min, l.max, delays.size());

    window.reset();
    session::Close_Port();
    truck.terminate();
    truck.waitForFinished(5000);
    return 0;
}

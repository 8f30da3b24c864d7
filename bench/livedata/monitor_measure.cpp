// Runs a TVX3 live-data screen against trucksim on a pseudo-terminal and reports the poll
// period and its jitter, the user-interface thread's time per poll and the program's CPU use.
//
//   monitor_measure [MODE] [SECONDS]   (default standard, 30 s; the build's sim/ and shared/
//                                       folders are used)
//
// Modes:
//   standard  the parameter monitor with 30 rows on the live truck; also the delay from the
//             truck's clock turning to the next second to the Clock row showing it
//   advanced  the monitor's advanced engine view with 7 rows of its own (1000 ms poll)
//   silent    the advanced view with no engine controller on the link: every RAM-monitor
//             read of a poll waits for its time-out
//   switch    the switch status display (250 ms poll)

#include "diagnostics/livedata/commands.h"
#include "diagnostics/livedata/parammonitor.h"
#include "diagnostics/livedata/pidscale.h"
#include "diagnostics/livedata/registerscreens.h"
#include "diagnostics/livedata/switchstatusform.h"
#include "diagnostics/shell/mainmenu.h"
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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
#include <string_view>
#include <vector>

namespace {

struct Stats {
    double mean = 0, stddev = 0, min = 0, max = 0;
};

// The deviation divides by the count, not the count less one: 240 and 260 give mean 250 and
// deviation 10. An empty list returns all zeros early, which keeps the division by zero and the
// reads through min_element and max_element from happening.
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

// User and system time of all the threads of this process, in seconds. The simulator is a child
// process, so its load does not count.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Milliseconds since local midnight, now.
double localDayMs() {
    // One reading serves both the whole seconds and the milliseconds, so the two cannot fall on
    // different sides of a second. 12:30:10.250 gives 45010 * 1000 + 250 = 45010250.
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

// Stamps the start and the end of each tick of a poll timer; the tick runs inside.
class TickWatch : public QObject {
public:
    QElapsedTimer clock;
    // Entry i of both lists belongs to the same tick; while a tick runs, starts is one longer than
    // ends.
    std::vector<double> starts, ends;
    double lastStart = -1;

    double now() const { return static_cast<double>(clock.nsecsElapsed()) / 1e6; }

protected:
    // Delivers the timer event itself, so the slots run between the two stamps. Returning true
    // stops Qt from delivering the event again, which would run each poll twice. The direct call
    // to event() does not pass through the event filters, so it does not come back here.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Timer)
            return QObject::eventFilter(watched, event);
        lastStart = now();
        starts.push_back(lastStart);
        watched->event(event);
        ends.push_back(now());
        return true;
    }
};

// The order matters: main() uses the value as an index into its table of names for the report.
enum class Mode { Standard, Advanced, Silent, Switch };

// A file that cannot be opened gives an empty string, not an error.
std::string readText(const QString& path) {
    std::ifstream in(path.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The live truck with a running clock.
std::string liveProfile(const QString& build) {
    // Both edits look for the exact text, spacing included; where it is not found, that part of
    // the profile stays as it was. The 19 below is the length of the clockRuns text searched for.
    std::string profile = readText(build + "/sim/profiles/live.json");
    const std::string fixed = "\"clock\": \"2024-06-01T12:30:10Z\",";
    if (const auto at = profile.find(fixed); at != std::string::npos)
        profile.replace(at, fixed.size(), "\"clock\": \"now\",");
    if (const auto at = profile.find("\"clockRuns\": false,"); at != std::string::npos)
        profile.replace(at, 19, "");
    return profile;
}

// The advanced engine's truck; without the engine controller when it is to be silent.
std::string advancedProfile(bool silentEngine) {
    const std::string text = readText(QString(KDOR_SIM_PROFILES_DIR) + "/advanced_engine.json");
    if (!silentEngine)
        return text;
    QJsonObject profile = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    // toArray() gives a copy, so the kept controllers are gathered in a new array and written back
    // to the profile. A controller without a numeric mid reads as 0 and is kept.
    QJsonArray kept;
    for (const QJsonValue c : profile["controllers"].toArray())
        if (c.toObject()["mid"].toInt() != 128)
            kept.append(c);
    profile["controllers"] = kept;
    return QJsonDocument(profile).toJson().toStdString();
}

// The kernel's forms without windows: a refused connection ends the run.
class BenchDialogs : public tvx3::Tvx3Dialogs {
public:
    // Answers at once, without calling the function it is given, so that a run with nobody at the
    // screen does not wait for a choice.
    session::ConnectErrorChoice connectError(const std::function<void()>&) override {
        std::fprintf(stderr, "connect error: %s\n",
                     session::sessionState().ConnectErrorDetail.c_str());
        return session::ConnectErrorChoice::Quit;
    }
    void notice(const std::string&) override {}
};

} // namespace

int main(int argc, char* argv[]) {
    // Has to come before QApplication is constructed, since Qt picks its platform plugin there. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Mode mode = Mode::Standard;
    int arg = 1;
    // atoi gives 0 for a word, so a first argument that is not a number is taken as the mode. With
    // "45" alone the mode stays standard and 45 is read as the seconds.
    if (argc > arg && std::atoi(argv[arg]) == 0) {
        const std::string_view name = argv[arg++];
        if (name == "advanced")
            mode = Mode::Advanced;
        else if (name == "silent")
            mode = Mode::Silent;
        else if (name == "switch")
            mode = Mode::Switch;
        else if (name != "standard") {
            std::fprintf(stderr, "usage: monitor_measure [standard|advanced|silent|switch] "
                                 "[SECONDS]\n");
            return 2;
        }
    }
    // Less than 5 is raised to 5, so "advanced 2" runs for 5 seconds.
    const int seconds = argc > arg ? std::max(5, std::atoi(argv[arg])) : 30;
    QApplication app(argc, argv);
    // The variables are changed before the simulator starts and the settings store is opened, so
    // both get the temporary folder, which is deleted when main() returns.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, home.path().toLocal8Bit());
    const QString build = QCoreApplication::applicationDirPath() + "/..";

    // The switch display also runs on the advanced engine's truck, with its engine controller
    // present.
    const std::string profile =
        mode == Mode::Standard ? liveProfile(build) : advancedProfile(mode == Mode::Silent);
    const QString profileFile = home.path() + "/truck.json";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before the simulator is started on it.
    std::ofstream(profileFile.toStdString()) << profile;

    QProcess truck;
    truck.start(build + "/sim/trucksim", {"--pty", profileFile});
    // The simulator's first line of output is the name of its terminal, which is stored as COM1
    // below.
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
    QWidget* shown = nullptr;
    int rows = 0;
    int clockRow = -1;
    if (mode == Mode::Switch) {
        window->open(tvx3::livedata::SwitchStatusCommand);
        // The cast gives null when another screen, or none, is current; the check after both
        // branches then ends the run.
        shown = qobject_cast<tvx3::livedata::SwitchStatusForm*>(window->currentScreen());
    } else {
        const bool advanced = mode != Mode::Standard;
        if (advanced) {
            const std::string part = "7QZ334A";
            session::sessionState().EecuSoftwarePart = part;
            d.AdvancedEngine = tvx3::IsAdvancedEnginePart(part);
            d.ErmonScales = ::livedata::buildErmonScaleTable(part);
        }
        d.AdvancedDisplay = advanced;
        // Standard: 29 rows and the clock row, whose changes give the delay. Advanced: 7 rows.
        const int wanted = advanced ? 7 : 29;
        // In the standard view the row with PID 251 is selected wherever it stands and does not
        // count towards the 29, which makes 30 rows at most. The advanced view leaves that row
        // out. Rows with PID 0 are never chosen.
        int chosen = 0;
        for (int row = 0; row < d.ParamCount; ++row) {
            auto& r = d.ParamCatalogue[static_cast<std::size_t>(row)];
            r.Selected = 0;
            if ((!advanced && r.PID == 251) || (r.PID != 0 && r.PID != 251 && chosen < wanted)) {
                r.Selected = 1;
                chosen += r.PID == 251 ? 0 : 1;
            }
        }
        window->open(tvx3::livedata::ParamMonitorCommand);
        shown = qobject_cast<tvx3::ParamMonitor*>(window->currentScreen());
        // clockRow is the place among the selected rows, not the index in the catalogue: if the
        // clock is the fifth selected row it is 4, and the label looked up is Value(4).
        for (int row = 0; row < d.ParamCount; ++row)
            if (d.ParamCatalogue[static_cast<std::size_t>(row)].Selected == 1) {
                if (d.ParamCatalogue[static_cast<std::size_t>(row)].PID == 251)
                    clockRow = rows;
                ++rows;
            }
    }
    if (!shown) {
        std::fprintf(stderr, "the screen did not open\n");
        return 1;
    }
    QLabel* clockLabel =
        clockRow >= 0 ? shown->findChild<QLabel*>(QString("Value(%1)").arg(clockRow)) : nullptr;

    // The clock must run before the filter is installed, since every stamp is read from it.
    TickWatch watch;
    watch.clock.start();
    shown->findChild<QTimer*>("Timer1")->installEventFilter(&watch);
    // Ticks of the warm-up (about 2.5 s) are left out.
    const std::size_t warmUpTicks = mode == Mode::Switch || mode == Mode::Standard ? 10 : 3;
    std::vector<double> delays;
    QString lastClock;
    double cpuAtStart = 0;
    double wallAtStart = 0;
    if (auto* monitor = qobject_cast<tvx3::ParamMonitor*>(shown); monitor && clockLabel)
        QObject::connect(monitor, &tvx3::ParamMonitor::polled, [&] {
            // With 10 warm-up ticks, nothing is noted until the eleventh start is stamped.
            if (watch.starts.size() <= warmUpTicks)
                return;
            const QString now = clockLabel->text();
            // The first text seen only fills lastClock, because the moment it appeared is unknown.
            // The length of 8 is that of HH:MM:SS, whose digits are cut out by position below.
            if (!lastClock.isEmpty() && now != lastClock && now.size() == 8) {
                const double labelMs = (now.mid(0, 2).toInt() * 3600 + now.mid(3, 2).toInt() * 60 +
                                        now.mid(6, 2).toInt()) *
                                       1000.0;
                // A label of 12:30:10 is 45010000 ms; read at 12:30:10.250 the delay is 250 ms.
                // Past midnight the difference turns negative: 23:59:59 read at 00:00:00.200 gives
                // -86398800, and adding a day makes it 1200 ms.
                double delay = localDayMs() - labelMs;
                if (delay < 0)
                    delay += 86400000.0;
                delays.push_back(delay);
            }
            lastClock = now;
        });
    QTimer warmUp;
    warmUp.setInterval(50);
    QObject::connect(&warmUp, &QTimer::timeout, [&] {
        // Processor time and wall time are taken together, once, so that the share printed at the
        // end covers the same stretch for both.
        if (watch.starts.size() >= warmUpTicks) {
            cpuAtStart = cpuSeconds();
            wallAtStart = watch.now();
            warmUp.stop();
        }
    });
    warmUp.start();
    // The measurement ends here; a tick still running then is left out.
    double wall = 0;
    double cpu = 0;
    // The seconds count from here, warm-up included, so a 30 s run measures about 27.5 s.
    QTimer::singleShot(seconds * 1000, &app, [&] {
        wall = watch.now() - wallAtStart;
        cpu = cpuSeconds() - cpuAtStart;
        // If this fires inside a tick that runs its own event loop, starts holds one more than
        // ends, and that start is dropped. The tick still adds its end afterwards, which is why
        // the loop below takes the shorter length.
        watch.starts.resize(watch.ends.size());
        shown->findChild<QTimer*>("Timer1")->removeEventFilter(&watch);
        app.quit();
    });
    app.exec();

    std::vector<double> periods, busy;
    const std::size_t done = std::min(watch.starts.size(), watch.ends.size());
    // The first measured tick has a duration but no period, as the tick before it belongs to the
    // warm-up: 40 ticks with 10 of warm-up give 30 durations and 29 periods.
    for (std::size_t i = warmUpTicks; i < done; ++i) {
        busy.push_back(watch.ends[i] - watch.starts[i]);
        if (i > warmUpTicks)
            periods.push_back(watch.starts[i] - watch.starts[i - 1]);
    }
    const Stats p = stats(periods);
    const Stats b = stats(busy);
    const char* names[] = {"standard view", "advanced view", "advanced view, engine silent",
                           "switch status display"};
    std::printf("%s", names[static_cast<int>(mode)]);
    if (mode != Mode::Switch)
        std::printf(", rows of its own: %d", rows);
    std::printf("; polls measured: %zu over %.1f s\n", busy.size(), wall / 1000.0);
    std::printf("poll period: mean %.1f ms, jitter (sd) %.1f ms, min %.1f ms, max %.1f ms\n",
                p.mean, p.stddev, p.min, p.max);
    std::printf("UI thread per poll: mean %.2f ms, sd %.2f ms, max %.2f ms\n", b.mean, b.stddev,
                b.max);
    // cpu is in seconds and wall in milliseconds: 0.55 s over 27500 ms is 2 %. Several busy
    // threads can take it above 100.
    std::printf("CPU of the program: %.2f %% of one core\n",
                wall > 0 ? 100.0 * cpu * 1000.0 / wall : 0.0);
    if (clockLabel) {
        const Stats l = stats(delays);
        std::printf(
            "truck clock to Clock label: mean %.0f ms, min %.0f ms, max %.0f ms (%zu changes)\n",
            l.mean, l.min, l.max, delays.size());
    }

    // The window goes first, then the port, and the simulator last, so the program closes its side
    // while the truck is still there. shown and clockLabel must not be used after this.
    window.reset();
    session::Close_Port();
    truck.terminate();
    truck.waitForFinished(5000);
    return 0;
}

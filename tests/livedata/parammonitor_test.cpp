// The parameter monitor end to end: the TVX3 main window against the live simulated truck
// through the real datalink library, on the real clock (the truck broadcasts in real time).
#include "diagnostics/livedata/commands.h"
#include "diagnostics/livedata/parammonitor.h"
#include "diagnostics/shell/fltmenu.h"

#include "fault_lines.h"
#include "forms/geometryfit.h"
#include "hub_check.h"
#include "profile.h"
#include "session/settings.h"
#include "session/utility.h"
#include "tvx3_fixture.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tvx3::ParamMonitor;
using Request = ParamMonitor::Request;

const QString LinkWarning = "Error in KDOR communications, please check the link to the vehicle.";

// A request the tool sent: [172, 128, PID, MID].
struct Asked {
    int mid;
    int pid;
    bool operator==(const Asked&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Asked& a) {
    return out << a.mid << "/" << a.pid;
}

// Calls `then` with each object (of those `watched` sees, itself or, for the application, any)
// that gets an event of the type given.
class OnEvent : public QObject {
public:
    OnEvent(QObject* watched, QEvent::Type type, std::function<void(QObject*)> then)
        : type_(type), then_(std::move(then)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == type_)
            then_(receiver);
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void(QObject*)> then_;
};

class Monitor : public tvx3test::Tvx3Truck {
protected:
    void SetUp() override {
        Tvx3Truck::SetUp();
        sim::loadProfileFile(truck(), fs::path(KDOR_SIM_PROFILES_DIR) / "live.json");
        // No active faults unless a test sets them: Main Menu then goes straight back.
        for (const std::uint8_t mid : {142, 128})
            controller(mid)->setFaults({});
        previousDir_ = fs::current_path();
        fs::current_path(home.root());
        previousTz_ = getenv("TZ") ? std::optional<std::string>(getenv("TZ")) : std::nullopt;
        setZone("UTC0");
    }
    void TearDown() override {
        Tvx3Truck::TearDown();
        realClock_.reset();
        fs::current_path(previousDir_);
        if (previousTz_)
            setenv("TZ", previousTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    static void setZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

    // The program started on the main menu, then the clock at its real rate.
    void startReal() {
        started();
        realClock_.emplace(platform::ClockRate{1, 0, 0});
    }

    // The monitor opened with the catalogue rows of these captions chosen (given in catalogue
    // order, so that the k-th caption is display row k).
    ParamMonitor* openMonitor(const std::vector<std::string_view>& captions) {
        tvx3::ProgramData& d = tvx3::programData();
        for (auto& row : d.ParamCatalogue)
            row.Selected = 0;
        for (std::string_view caption : captions) {
            auto* row = std::find_if(d.ParamCatalogue.begin(), d.ParamCatalogue.end(),
                                     [&](const auto& r) { return r.caption == caption; });
            EXPECT_NE(row, d.ParamCatalogue.end()) << caption;
            if (row != d.ParamCatalogue.end())
                row->Selected = 1;
        }
        EXPECT_TRUE(window->open(tvx3::livedata::ParamMonitorCommand));
        return monitor();
    }
    // The monitor of Road Speed, opened on the clock at its real rate, running or paused once it
    // has noted the truck's active fault, then the fast test clock for what Main Menu reads;
    // null where it did not get there.
    ParamMonitor* roadSpeedWithAFaultNoted(bool paused) {
        realClock_.emplace(platform::ClockRate{1, 0, 0});
        ParamMonitor* m = openMonitor({"Road Speed"});
        if (!m || !waitFor([&] { return m->Active_Faults(); }, 15s))
            return nullptr;
        if (paused) {
            click("Pause");
            if (!waitFor([&] { return control("Pause")->text() == "Play"; }, 5s))
                return nullptr;
        }
        realClock_.reset();
        return m;
    }
    // The same, paused, with a vehicle fault of its own.
    ParamMonitor* pausedWithAFaultNoted() {
        controller(142)->setFaults({{.number = 168, .fmi = 1, .active = true, .count = 1}});
        started();
        return roadSpeedWithAFaultNoted(true);
    }
    ParamMonitor* monitor() const {
        return window ? qobject_cast<ParamMonitor*>(window->currentScreen()) : nullptr;
    }
    // Waits for n more polls of the monitor on the screen.
    bool polls(int n) {
        ParamMonitor* m = monitor();
        if (!m)
            return false;
        const int until = m->polls() + n;
        QPointer<ParamMonitor> guard(m);
        return waitFor([&] { return !guard || guard->polls() >= until; }, 60s) && guard;
    }
    QString value(int k) const { return text(qPrintable(QString("Value(%1)").arg(k))); }
    QString unit(int k) const { return text(qPrintable(QString("Valuel(%1)").arg(k))); }
    QString state(int i) const { return text(qPrintable(QString("ControllV(%1)").arg(i))); }
    bool waitForValue(int k, const QString& expected, std::chrono::seconds limit = 10s) {
        return waitFor([&] { return value(k) == expected; }, limit);
    }

    // The requests the tool sent since the log was emptied, in order.
    std::vector<Asked> requests() {
        std::vector<Asked> out;
        for (const sim::Bytes& m : truck().received())
            if (m.size() == 4 && m[0] == 172 && m[1] == 128)
                out.push_back({m[3], m[2]});
        return out;
    }

    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path snapshotFile() const { return home.root() / "KDK30412.PRM"; }

    std::optional<testsupport::TestClock> realClock_;
    fs::path previousDir_;
    std::optional<std::string> previousTz_;
};

// The buttons stand as their table gives them; at most 30 rows are shown, the second 15 in
// the right-hand column; every caption fits.
TEST_F(Monitor, LayoutOfThirtyRowsAndTheButtons) {
    startReal();
    const tvx3::ProgramData& d = tvx3::programData();
    std::vector<std::string_view> captions;
    for (int row = 0; row < d.ParamCount && captions.size() < 31; ++row)
        if (d.ParamCatalogue[static_cast<std::size_t>(row)].PID != 0)
            captions.push_back(d.ParamCatalogue[static_cast<std::size_t>(row)].caption);
    ASSERT_EQ(captions.size(), 31u);
    ParamMonitor* m = openMonitor(captions);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(polls(2));
    for (int k = 0; k < ParamMonitor::RowCount; ++k)
        EXPECT_EQ(text(qPrintable(QString("Descr(%1)").arg(k))).toStdString(),
                  captions[static_cast<std::size_t>(k)]);
    EXPECT_GT(m->findChild<QLabel*>("Descr(15)")->x(), m->findChild<QLabel*>("Value(14)")->x());
    hubtest::expectRowTableHolds(m, ParamMonitor::rows());
    hubtest::expectCaptionsFit(m);

    // Hints in the status line.
    const auto hintOf = [&](QWidget* w) {
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(w, &enter);
        return window->PromptBox()->text();
    };
    EXPECT_EQ(hintOf(control("ViewFaults")), "View Faults");
    EXPECT_EQ(hintOf(control("Snapshot")), "Snapshot");
    EXPECT_EQ(hintOf(control("Pause")), "Pause");
    EXPECT_EQ(hintOf(control<QWidget>("LeftFrame")), "Select your choice.");
    EXPECT_EQ(hintOf(control<QWidget>("ButtonFrame")), "Select your choice.");
    click("Pause");
    ASSERT_TRUE(waitFor([&] { return control("Pause")->text() == "Play"; }, 5s));
    EXPECT_EQ(hintOf(control("Pause")), "Play");
}

// Every poll asks for the vehicle controller's clock and then the requests of its slot; the
// slots run 1 to 19 and start again, the same whatever rows are chosen.
TEST_F(Monitor, EachPollSendsTheClockRequestAndItsSlot) {
    startReal();
    ASSERT_NE(openMonitor({}), nullptr);
    truck().clearReceived();
    // One poll beyond the twenty compared, so that the twentieth one's requests are out.
    ASSERT_TRUE(polls(21));
    ASSERT_TRUE(waitFor(
        [&] {
            const std::vector<Asked> asked = requests();
            return std::count(asked.begin(), asked.end(), Asked{142, 251}) >= 21;
        },
        5s));
    const std::vector<std::vector<Asked>> schedule = {{{142, 252}, {128, 158}},
                                                      {{128, 166}},
                                                      {{128, 154}},
                                                      {{128, 188}},
                                                      {{128, 189}},
                                                      {{142, 66}},
                                                      {{142, 74}},
                                                      {{142, 87}},
                                                      {{142, 88}},
                                                      {{142, 150}},
                                                      {{142, 155}},
                                                      {{142, 235}},
                                                      {{142, 236}},
                                                      {{142, 246}},
                                                      {{142, 248}},
                                                      {{142, 249}},
                                                      {{142, 250}},
                                                      {{142, 247}},
                                                      {{128, 194}, {142, 194}},
                                                      {{142, 252}, {128, 158}}};
    std::vector<std::vector<Asked>> polled;
    for (const Asked& a : requests()) {
        if (a == Asked{142, 251})
            polled.emplace_back();
        else if (!polled.empty())
            polled.back().push_back(a);
    }
    ASSERT_GE(polled.size(), schedule.size());
    for (std::size_t i = 0; i < schedule.size(); ++i)
        EXPECT_EQ(polled[i], schedule[i]) << "poll " << i + 1;
}

// Showing the screen asks once for the chosen rows that the controllers do not send unasked,
// and reads the PTO road speed limits from the RAM monitor.
TEST_F(Monitor, ActivationAsksForTheChosenRowsAndReadsThePtoLimits) {
    startReal();
    ParamMonitor* m = openMonitor({"Maximum Road Speed Limit", "Engine Speed", "Rated Engine Power",
                                   "PTO 1 Road Speed Limit", "PTO 3 Road Speed Limit"});
    ASSERT_NE(m, nullptr);
    const std::vector<Asked> asked = requests();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(std::vector<Asked>(asked.begin(), asked.begin() + 2),
              (std::vector<Asked>{{142, 74}, {128, 166}}));
    EXPECT_EQ(ramMonitorReads(), (std::vector<int>{570, 572}));
    EXPECT_EQ(text("Descr(3)"), "PTO 1 Road Speed Limit");
    EXPECT_EQ(value(3), "65");
    EXPECT_EQ(unit(3), "mph");
    EXPECT_EQ(value(4), "45");
    ASSERT_TRUE(waitForValue(0, "65")) << "130 x 0.5 mph: " << value(0).toStdString();
    EXPECT_TRUE(waitForValue(2, "435"));
    EXPECT_EQ(value(1), "1500");
    ramMonitorReads();
    truck().clearReceived();
    ASSERT_TRUE(polls(3));
    EXPECT_TRUE(ramMonitorReads().empty()) << "the limits are not read again by the polls";
    EXPECT_EQ(value(3), "65");
}

// Each unit system scales every kind of row by its rule; status, clock and date rows show
// their texts.
TEST_F(Monitor, RowsInEachUnitSystem) {
    struct Row {
        const char* caption;
        const char* english;
        const char* metric;
        const char* englishUnit;
        const char* metricUnit;
    };
    const Row rows[] = {
        {"Total Idle Hours", "4.5", "4.5", "h", "h"},
        {"Total Engine Hours", "6000", "6000", "h", "h"},
        {"Percent Accelerator Pedal Position", "20", "20", "%", "%"},
        {"Engine Speed", "1500", "1500", "rpm", "rpm"},
        {"Total Fuel Used", "57098.625", "216061.197", "gal", "L"},
        {"Voltage (at K-DOR module)", "13.8", "13.8", "V", "V"},
        {"Engine Coolant Temperature", "185", "84.915", "\u00BAF", "\u00BAC"},
        {"Engine Oil Temperature", "220", "104.34", "\u00BAF", "\u00BAC"},
        {"Front Rear Axle Temperature", "120", "48.889", "\u00BAF", "\u00BAC"},
        {"Engine Retarder Status", "Off", "Off", "", ""},
        {"Parking Brake Status", "Active", "Active", "", ""},
        {"Total Engine Revs (x1000)", "7654321", "7654321", " ", " "},
    };
    struct System {
        const char* name;
        int index; // the store's Units value
        bool metric;
    };
    startReal();
    for (const System system : {System{"English", 0, false}, System{"Metric", 1, true},
                                System{"Imperial English", 2, false}}) {
        SCOPED_TRACE(system.name);
        session::SetUnitFlags(system.index);
        session::SetGlobalVars();
        ASSERT_EQ(session::sessionState().settings.MetricUnits, system.metric);
        std::vector<std::string_view> captions;
        for (const Row& r : rows)
            captions.push_back(r.caption);
        ParamMonitor* m = openMonitor(captions);
        ASSERT_NE(m, nullptr);
        for (std::size_t k = 0; k < std::size(rows); ++k) {
            const Row& r = rows[k];
            SCOPED_TRACE(r.caption);
            const int row = static_cast<int>(k);
            EXPECT_TRUE(waitForValue(row, system.metric ? r.metric : r.english))
                << value(row).toStdString();
            EXPECT_EQ(text(qPrintable(QString("Descr(%1)").arg(row))), r.caption);
            const QString u = QString::fromUtf8(system.metric ? r.metricUnit : r.englishUnit);
            EXPECT_EQ(unit(row), u.isEmpty() ? u : u.leftJustified(10, ' '));
        }
        // Each value and unit shown whole, clear of its neighbours.
        const std::vector<std::string> faults = platform::layoutFaults(m);
        EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
        click("MainMenuB");
        ASSERT_TRUE(waitFor([&] { return screen("MainMenu") != nullptr; }));
    }
}

// The eight states follow PIDs 85 and 89 and the PTO bits of the switch data.
TEST_F(Monitor, StatesFollowTheStatusPidsAndTheSwitchData) {
    struct Case {
        const char* name;
        int p85;
        int p89;
        sim::Bytes switchData;
        std::array<const char*, 8> states;
    };
    const Case cases[] = {
        {"cruise, switch on, clutch pushed, PTO 1 off",
         0x80,
         0x41,
         {0, 0x22, 0x00, 0x02, 0x00, 0x00},
         {"Active", "Inactive", "On", "Inactive", "Inactive", "Disengaged", "Engaged",
          "Disengaged (Pedal Pushed)"}},
        {"speed control, decel and accel, PTO 2 off",
         0x00,
         0x8A,
         {0, 0x22, 0x00, 0x04, 0x00, 0x00},
         {"Inactive", "Active", "Off", "Active", "Active", "Engaged", "Disengaged",
          "Engaged (Pedal Not Pushed)"}},
        {"the other decel and accel bits, a logical word of another length",
         0x00,
         0x14,
         {0, 0x21, 0x00, 0x06, 0xFF},
         {"Inactive", "Inactive", "Off", "Active", "Active", "Disengaged", "Disengaged",
          "Engaged (Pedal Not Pushed)"}},
    };
    for (const std::uint16_t pid : {85, 89})
        controller(142)->setBroadcastPeriod(pid, 100ms);
    startReal();
    ASSERT_NE(openMonitor({}), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller(142)->setParameter(85, static_cast<std::uint32_t>(c.p85));
        controller(142)->setParameter(89, static_cast<std::uint32_t>(c.p89));
        side(142)->setSwitchData(c.switchData);
        const auto shown = [&] {
            for (int i = 0; i < 8; ++i)
                if (state(i) != c.states[static_cast<std::size_t>(i)])
                    return false;
            return true;
        };
        EXPECT_TRUE(waitFor(shown, 10s));
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(state(i).toStdString(), c.states[static_cast<std::size_t>(i)]) << i;
    }
}

// The controller's clock and date in the local zone of each instant; the fixed instant is
// 2024-06-01 12:30:10 UTC.
TEST_F(Monitor, ClockAndDateInTheLocalZone) {
    struct Zone {
        const char* tz;
        const char* clock;
        const char* date;
    };
    startReal();
    ASSERT_NE(openMonitor({"Clock", "Date"}), nullptr);
    for (const Zone z :
         {Zone{"UTC0", "12:30:10", "01 Jun 24"},
          Zone{"EST5EDT,M3.2.0,M11.1.0", "08:30:10", "01 Jun 24"},
          Zone{"IST-5:30", "18:00:10", "01 Jun 24"}, Zone{"<+14>-14", "02:30:10", "02 Jun 24"},
          Zone{"<-11>11", "01:30:10", "01 Jun 24"}}) {
        SCOPED_TRACE(z.tz);
        setZone(z.tz);
        EXPECT_TRUE(waitForValue(0, z.clock)) << value(0).toStdString();
        EXPECT_TRUE(waitForValue(1, z.date)) << value(1).toStdString();
    }
}

// A controller that never sent its date shows no made-up date, nor a time made from it.
TEST_F(Monitor, NoDateHeldShowsNotAvailable) {
    controller(142)->clearClock();
    startReal();
    ASSERT_NE(openMonitor({"Road Speed", "Date", "Clock"}), nullptr);
    ASSERT_TRUE(waitForValue(0, "55"));
    ASSERT_TRUE(polls(2));
    EXPECT_EQ(value(1), "N/A");
    EXPECT_EQ(value(2), "N/A");
}

// Active PID codes mark their rows "FAULT" wherever they stand in the list; inactive and SID
// codes mark nothing, nor do status rows. The state stands through the poll that re-reads
// the tables, and Main Menu then lists the controllers with faults before the main menu.
TEST_F(Monitor, FaultsMarkTheirRowsAndStandThroughTheTableReread) {
    controller(142)->setFaults({{.number = 84, .fmi = 2, .active = false, .count = 1},
                                {.number = 91, .fmi = 3, .active = false, .count = 1},
                                {.number = 168, .fmi = 1, .active = true, .count = 1},
                                {.number = 251, .sid = true, .fmi = 4, .active = true, .count = 1},
                                {.number = 70, .fmi = 2, .active = true, .count = 1}});
    controller(128)->setFaults({{.number = 110, .fmi = 0, .active = true, .count = 1}});
    startReal();
    ParamMonitor* m = openMonitor({"Road Speed", "Percent Accelerator Pedal Position",
                                   "Voltage (at K-DOR module)", "Engine Coolant Temperature",
                                   "Parking Brake Status"});
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(waitFor([&] { return text("FaultStatus") == "No Faults Noted"; }, 5s));
    ASSERT_TRUE(waitForValue(2, "FAULT", 15s)) << "an active code behind inactive ones";
    EXPECT_TRUE(waitForValue(3, "FAULT")) << "the engine controller's code";
    EXPECT_EQ(value(0), "55");
    EXPECT_EQ(value(1), "20");
    EXPECT_EQ(value(4), "Active") << "status rows are never marked";
    EXPECT_EQ(text("FaultStatus"), "FAULT NOTED");
    EXPECT_TRUE(m->Active_Faults());
    EXPECT_TRUE(session::sessionState().LoggedFaults);

    std::vector<std::pair<QString, bool>> seen;
    QObject::connect(m, &ParamMonitor::polled, m, [&] {
        seen.emplace_back(text("FaultStatus"), session::sessionState().LoggedFaults);
    });
    ASSERT_TRUE(polls(21));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, "FAULT NOTED") << "poll " << i;
        EXPECT_TRUE(seen[i].second) << "poll " << i;
    }

    QString dialogTitle;
    QString firstController;
    std::function<void()> closeDialog = [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(20, closeDialog);
            return;
        }
        dialogTitle = dialog->windowTitle();
        if (auto* l = dialog->findChild<QLabel*>("Label1(0)"))
            firstController = l->text();
        dialog->findChild<QPushButton*>()->click();
    };
    QTimer::singleShot(0, closeDialog);
    click("MainMenuB");
    ASSERT_TRUE(waitFor([&] { return screen("MainMenu") != nullptr; }));
    EXPECT_EQ(dialogTitle, "Controllers transmitting active faults");
    EXPECT_EQ(firstController, "Engine #1");
}

// Main Menu on the paused monitor with a fault noted: while the transmitted-faults dialog reads
// the controllers, a real click on the monitor's Back is dropped (it once opened the parameter
// menu and freed the monitor, with the dialog, in the middle of the reads). Once closed, the
// dialog leaves for the main menu.
TEST_F(Monitor, BackWhileTheTransmittedFaultsDialogReadsIsDropped) {
    ParamMonitor* m = pausedWithAFaultNoted();
    ASSERT_NE(m, nullptr);

    const QPointer<ParamMonitor> guard(m);
    QPointer<QPushButton> back = control("Back");
    const auto dialog = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "TransmittedFaults")
                return qobject_cast<QDialog*>(w);
        return static_cast<QDialog*>(nullptr);
    };
    int pressedDuringReads = 0;
    bool monitorStood = true;
    QString shownTitle;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        QDialog* d = dialog();
        if (!d)
            return;
        monitorStood = monitorStood && guard;
        if (d->isVisible()) {
            shownTitle = d->windowTitle();
            presser.stop();
            d->findChild<QPushButton*>("OK")->click();
        } else if (back) {
            QTest::mouseClick(back, Qt::LeftButton);
            ++pressedDuringReads;
        }
    });
    presser.start(50);
    click("MainMenuB");
    ASSERT_TRUE(waitFor([&] { return screen("MainMenu") != nullptr; }));
    presser.stop();
    EXPECT_GT(pressedDuringReads, 0);
    EXPECT_TRUE(monitorStood) << "the monitor lived through the dialog's reads";
    EXPECT_EQ(shownTitle, "Controllers transmitting active faults");
    EXPECT_EQ(dialog(), nullptr);
}

// The monitor on the default truck, whose vehicle controller holds an active code.
class MonitorOnDefaultTruck : public Monitor {
protected:
    void SetUp() override {
        Monitor::SetUp();
        sim::loadProfile(truck(), sim::defaultProfile());
    }
};

// Main Menu with a fault noted, clicked while the monitor runs (left to the poll's end) and
// while it is paused (at once): from the click until the screen has left, through the scan of
// the controllers transmitting faults and the dialog that lists them, the six buttons stay
// greyed and a click on any of them reaches nothing.
TEST_F(MonitorOnDefaultTruck, MainMenuKeepsTheButtonsGreyedUntilTheScreenHasLeft) {
    const char* const buttons[] = {"Pause",    "ViewFaults", "ChangeIdle",
                                   "Snapshot", "Back",       "MainMenuB"};
    startReal();
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        ParamMonitor* m = roadSpeedWithAFaultNoted(paused); // the scan on the fast test clock
        ASSERT_NE(m, nullptr);

        const QPointer<ParamMonitor> guard(m);
        std::map<std::string, QPointer<QPushButton>> shown;
        int reached = 0;
        for (const char* name : buttons) {
            shown[name] = control(name);
            QObject::connect(shown[name], &QPushButton::clicked, [&reached] { ++reached; });
        }
        std::set<std::string> live; // the buttons seen enabled before the screen left
        int rounds = 0;
        // At a round of a wait each button is clicked too; under the dialog, whose modality
        // the test's clicks would pass, only looked at.
        const auto probe = [&](bool clicking) {
            if (!guard || window->currentScreen() != guard)
                return;
            ++rounds;
            for (auto& [name, button] : shown) {
                if (!button)
                    continue;
                if (button->isEnabled())
                    live.insert(name);
                if (clicking)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        };
        int scanRounds = 0;
        QTimer presser;
        QObject::connect(&presser, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "TransmittedFaults" && w->isVisible()) {
                    probe(false); // the dialog waits for the technician over the monitor
                    presser.stop();
                    w->findChild<QPushButton*>("OK")->click();
                }
        });
        presser.start(50);
        dialogs->onPump = [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "TransmittedFaults")
                    ++scanRounds;
            probe(true);
        };
        click("MainMenuB");
        ASSERT_TRUE(waitFor([&] { return screen("MainMenu") != nullptr; }));
        presser.stop();
        dialogs->onPump = nullptr;
        EXPECT_GT(scanRounds, 0) << "the controllers were scanned";
        EXPECT_GT(rounds, 0);
        EXPECT_EQ(live, std::set<std::string>{}) << "enabled before the screen left";
        EXPECT_EQ(reached, 1) << "clicks that reached a button besides Main Menu's own";
    }
}

// Main Menu on the paused monitor with a fault noted, and the main window's close made while
// the transmitted-faults dialog reads the controllers: the close is held through the reads, and
// carried out once the dialog is open and waits for the technician, it closes the dialog before
// the program ends (never a main window gone with the dialog still open over it).
TEST_F(Monitor, ACloseHeldThroughTheTransmittedFaultsReadsClosesTheDialogFirst) {
    ParamMonitor* m = pausedWithAFaultNoted();
    ASSERT_NE(m, nullptr);

    QPointer<QDialog> dialog;
    bool closedDuringReads = false;
    bool shown = false;
    int shownTicks = 0;
    bool leftOpen = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!dialog && w->objectName() == "TransmittedFaults")
                dialog = qobject_cast<QDialog*>(w);
        if (!dialog)
            return;
        if (!closedDuringReads && !dialog->isVisible() && session::InsideWait()) {
            closedDuringReads = true;
            window->close();
            return;
        }
        // A dialog the close left open is answered, so that the case ends.
        if (dialog->isVisible() && ++shownTicks > 100) {
            leftOpen = true;
            dialog->findChild<QPushButton*>("OK")->click();
        }
    });
    // Whether the dialog was still open over the main window as it went.
    std::optional<bool> dialogOpenAsTheWindowWent;
    const OnEvent windowGoes(window.get(), QEvent::Hide, [&](QObject*) {
        dialogOpenAsTheWindowWent = dialog && dialog->isVisible();
    });
    const OnEvent dialogShows(QApplication::instance(), QEvent::Show, [&](QObject* receiver) {
        shown = shown || receiver->objectName() == "TransmittedFaults";
    });
    closer.start(20);
    click("MainMenuB");
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }, 15s));
    closer.stop();
    EXPECT_TRUE(closedDuringReads);
    EXPECT_TRUE(shown) << "the dialog opened after the reads";
    EXPECT_FALSE(leftOpen) << "the close left the dialog open";
    ASSERT_TRUE(dialogOpenAsTheWindowWent.has_value());
    EXPECT_FALSE(*dialogOpenAsTheWindowWent) << "the main window went under the open dialog";
    EXPECT_FALSE(session::sessionState().PortOpen);
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
}

// Without the engine controller's store its count of -1 adds nothing: one vehicle fault is
// noted.
TEST_F(Monitor, OneVehicleFaultWithTheEngineControllerAbsent) {
    controller(142)->setFaults(
        {{.number = 251, .sid = true, .fmi = 4, .active = true, .count = 1}});
    controller(128)->setMisbehaviour({.silent = true});
    startReal();
    ParamMonitor* m = openMonitor({"Engine Speed"});
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(waitFor([&] { return text("FaultStatus") == "FAULT NOTED"; }, 15s));
    EXPECT_EQ(value(0), "N/A") << "no store for the engine controller";
    EXPECT_EQ(window->PromptBox()->text(), "Monitor Parameters")
        << "the vehicle controller keeps the link busy";
}

// More active PID codes than the list holds: the message comes once per showing.
TEST_F(Monitor, TooManyFaultsIsSaidOncePerVisit) {
    std::vector<sim::FaultCode> many;
    for (std::uint16_t pid = 1; pid <= 33; ++pid)
        many.push_back({.number = pid, .fmi = 1, .active = true, .count = 1});
    controller(142)->setFaults(many);
    startReal();
    ParamMonitor* m = openMonitor({"Road Speed"});
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(waitFor([&] { return text("FaultStatus") == "FAULT NOTED"; }, 15s));
    ASSERT_TRUE(polls(22)) << "a second reading of the tables";
    const auto said = std::count_if(boxes.shown().begin(), boxes.shown().end(), [](const auto& b) {
        return b.text == "Too many faults detected" && b.title == "Monitor";
    });
    EXPECT_EQ(said, 1);
}

// A button clicked while the monitor runs acts only at the end of the next poll; while paused
// the buttons act at once, and Snapshot does nothing.
TEST_F(Monitor, DeferredButtonsAndThePausedRules) {
    struct Case {
        const char* name;
        bool paused;
        const char* button;
        const char* screen; // the screen shown afterwards
    };
    const Case cases[] = {
        {"Snapshot while running", false, "Snapshot", "ParamMonitor"},
        {"View Faults while running", false, "ViewFaults", "FltMenu"},
        {"Back while running", false, "Back", nullptr},
        {"Main Menu while running", false, "MainMenuB", "MainMenu"},
        {"Play", true, "Pause", "ParamMonitor"},
        {"Snapshot while paused", true, "Snapshot", "ParamMonitor"},
        {"View Faults while paused", true, "ViewFaults", "FltMenu"},
        {"Back while paused", true, "Back", nullptr},
        {"Main Menu while paused", true, "MainMenuB", "MainMenu"},
    };
    startReal();
    const char* backScreen = window->hasScreen("ParamMenu") ? "ParamMenu" : "MainMenu";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(snapshotFile());
        ParamMonitor* m = openMonitor({"Road Speed"});
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(control("ChangeIdle")->isEnabled());
        ASSERT_TRUE(polls(1));
        if (c.paused) {
            click("Pause");
            EXPECT_TRUE(m->paused());
            EXPECT_EQ(m->PendingRequest(), Request::Pause);
            ASSERT_TRUE(waitFor([&] { return control("Pause")->text() == "Play"; }, 5s));
            EXPECT_FALSE(m->polling());
            const int stood = m->polls();
            QTest::qWait(600);
            EXPECT_EQ(m->polls(), stood) << "no polls while paused";
        }
        const int before = m->polls();
        QPointer<ParamMonitor> guard(m);
        control(c.button)->click();
        const char* expected = c.screen ? c.screen : backScreen;
        if (c.paused) {
            // At once, without a poll.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_NE(screen(expected), nullptr);
        } else {
            EXPECT_EQ(screen("ParamMonitor"), m) << "nothing before the poll's end";
            EXPECT_FALSE(control("Back")->isEnabled()) << "the buttons wait for the poll";
            EXPECT_NE(m->PendingRequest(), Request::None);
            ASSERT_TRUE(waitFor(
                [&] { return screen(expected) != nullptr && (!guard || guard->polls() > before); },
                10s));
        }
        const bool snapshot = std::string_view(c.button) == "Snapshot";
        EXPECT_EQ(fs::exists(snapshotFile()), snapshot && !c.paused);
        if (std::string_view(c.button) == "Pause") {
            EXPECT_EQ(control("Pause")->text(), "Pause");
            EXPECT_TRUE(polls(2)) << "polling again";
        }
        if (std::string_view(expected) == "FltMenu") {
            EXPECT_EQ(tvx3::programData().FltMenuCaller, 1);
            click("Back");
            EXPECT_NE(screen("ParamMonitor"), nullptr) << "the fault codes menu returns here";
            EXPECT_TRUE(polls(1));
            tvx3::programData().FltMenuCaller = 0;
        }
        if (screen("ParamMonitor")) {
            click("MainMenuB");
            ASSERT_TRUE(waitFor([&] { return screen("MainMenu") != nullptr; }));
        }
    }
}

// F1 opens the monitor's topic as the technician presses it, with the focus nowhere in the
// screen: running (between two polls), paused by a click on Pause (greyed until the poll's
// end), and after the pointer has given the screen a button's topic.
TEST_F(Monitor, FOneOpensTheScreensTopicRunningAndPaused) {
    startReal();
    ParamMonitor* m = openMonitor({"Road Speed"});
    ASSERT_NE(m, nullptr);
    const auto helpShown = [&] {
        const std::size_t before = boxes.shown().size();
        press(Qt::Key_F1);
        return boxes.shown().size() == before + 1 ? boxes.shown().back().text : QString();
    };
    const int before = m->polls();
    ASSERT_TRUE(waitFor([&] { return m->polls() > before; }, 10s));
    EXPECT_EQ(helpShown(), "Help topic 167 is not installed.") << "running";

    QTest::mouseClick(control("Pause"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return control("Pause")->text() == "Play"; }, 5s));
    EXPECT_EQ(helpShown(), "Help topic 167 is not installed.") << "paused";

    QEvent enter(QEvent::Enter); // the pointer over Snapshot
    QApplication::sendEvent(control("Snapshot"), &enter);
    EXPECT_EQ(helpShown(), "Help topic 164 is not installed.") << "paused, Snapshot pointed at";
    EXPECT_TRUE(m->paused()) << "F1 leaves the monitor as it was";
}

// A poll without a message warns; the next, silent too, reopens the link (a fresh library) and
// clears the warning. Once the truck talks again the values follow it, the switch data included
// (the reopen registered the tool's stores).
TEST_F(Monitor, SilentLinkWarnsReopensAndRecovers) {
    startReal();
    ParamMonitor* m = openMonitor({"Road Speed"});
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(waitForValue(0, "55"));
    ASSERT_TRUE(waitFor([&] { return state(5) == "Disengaged"; }, 5s));
    controller(128)->setMisbehaviour({.silent = true});
    ASSERT_TRUE(polls(4));
    EXPECT_EQ(window->PromptBox()->text(), "Monitor Parameters") << "one silent controller";
    EXPECT_FALSE(m->linkSilent());
    controller(128)->setMisbehaviour({});

    std::vector<QString> prompts;
    QObject::connect(m, &ParamMonitor::polled, m,
                     [&] { prompts.push_back(window->PromptBox()->text()); });
    truck().setLinkLost(true);
    ASSERT_TRUE(polls(7));
    const auto warning = std::find(prompts.begin(), prompts.end(), LinkWarning);
    ASSERT_NE(warning, prompts.end());
    for (auto p = warning; p + 1 < prompts.end(); p += 2) {
        EXPECT_EQ(*p, LinkWarning);
        EXPECT_EQ(*(p + 1), "") << "reopened";
    }
    EXPECT_EQ(dialogs->connectErrors, 0);

    controller(142)->setParameter(84, 120);
    truck().setLinkLost(false);
    EXPECT_TRUE(waitForValue(0, "60"));
    ASSERT_TRUE(waitFor([&] { return state(5) == "Disengaged"; }, 5s))
        << "switch data kept for the tool's second MID: " << state(5).toStdString();
    prompts.clear();
    ASSERT_TRUE(polls(5));
    EXPECT_EQ(std::count(prompts.begin(), prompts.end(), LinkWarning), 0);
    EXPECT_FALSE(window->quitRequested());
}

// One silent poll only warns: when messages come again by the next poll the link and its
// stores are kept (no reopen, no "N/A" row, the fault flags as they were).
TEST_F(Monitor, OneSilentPollFollowedByTrafficKeepsTheLink) {
    startReal();
    ParamMonitor* m = openMonitor({"Road Speed"});
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(waitForValue(0, "55"));
    ASSERT_TRUE(polls(2));
    const bool activeFaults = m->Active_Faults();
    const int connects = adapter.connects();
    bool warned = false;
    std::vector<QString> values;
    std::vector<bool> faults;
    QObject::connect(m, &ParamMonitor::polled, m, [&] {
        if (!warned && window->PromptBox()->text() == LinkWarning) {
            warned = true;
            truck().setLinkLost(false); // the truck talks again before the next poll
        } else if (warned) {
            values.push_back(value(0));
            faults.push_back(m->Active_Faults());
        }
    });
    truck().setLinkLost(true);
    ASSERT_TRUE(waitFor([&] { return values.size() >= 3; }, 60s));
    EXPECT_EQ(adapter.connects(), connects) << "no reopen";
    for (std::size_t k = 0; k < values.size(); ++k) {
        EXPECT_EQ(values[k], "55") << k;
        EXPECT_EQ(faults[k], activeFaults) << k;
    }
    EXPECT_NE(window->PromptBox()->text(), LinkWarning);
}

// A reopen that fails stops the polls and offers the connect-error dialog; Retry opens the
// link again and the monitor goes on.
TEST_F(Monitor, FailedReopenOffersTheConnectErrorDialog) {
    startReal();
    ParamMonitor* m = openMonitor({"Road Speed"});
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(waitForValue(0, "55"));
    auto& settings = session::sessionState().settings;
    const std::string vendor = settings.VendorDll;
    int pollsAtDialog = -1;
    dialogs->connectErrorAnswer = [&] {
        pollsAtDialog = m->polls();
        EXPECT_FALSE(m->findChild<QTimer*>("Timer1")->isActive()) << "no polls meanwhile";
        settings.VendorDll = vendor;
        truck().setLinkLost(false);
        return session::ConnectErrorChoice::Retry;
    };
    settings.VendorDll = "NOSUCH";
    truck().setLinkLost(true);
    ASSERT_TRUE(waitFor([&] { return dialogs->connectErrors == 1; }, 10s));
    controller(142)->setParameter(84, 100);
    EXPECT_TRUE(waitForValue(0, "50"));
    EXPECT_GT(m->polls(), pollsAtDialog);
    EXPECT_EQ(dialogs->connectErrors, 1);
    EXPECT_FALSE(window->quitRequested());
}

// Two snapshots from the screen: two pages appended to the file named after the chassis
// serial number, in the single-byte code page with CR LF line ends. A snapshot that cannot be
// written says so in the status line, and the polls go on.
TEST_F(Monitor, SnapshotsFromTheScreen) {
    startReal();
    ParamMonitor* m = openMonitor({"Road Speed", "Engine Speed", "Voltage (at K-DOR module)",
                                   "Engine Coolant Temperature", "Parking Brake Status",
                                   "Total Engine Revs (x1000)", "Clock", "Date"});
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(waitForValue(5, "7654321"));
    ASSERT_TRUE(waitForValue(7, "01 Jun 24"));
    ASSERT_TRUE(waitFor([&] { return state(5) == "Disengaged"; }, 5s));
    for (int i = 0; i < 2; ++i) {
        click("Snapshot");
        ASSERT_TRUE(polls(1));
    }
    std::string text = readFile(snapshotFile());
    // The PC's date and time vary.
    for (std::size_t at = text.find("  DATE = "); at != std::string::npos;
         at = text.find("  DATE = ", at + 1))
        text.replace(at, 38, "  DATE = mm-dd-yyyy  TIME = hh:mm:ss\r\n");
    const std::string golden = readFile(fs::path(KDOR_GOLDEN_DIR) / "monitor_two_pages.prm");
    EXPECT_EQ(text, golden);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_NE(text.find("\xBA"
                        "F"),
              std::string::npos);

    fs::remove(snapshotFile());
    fs::create_directory(snapshotFile());
    click("Snapshot");
    ASSERT_TRUE(polls(1));
    EXPECT_EQ(window->PromptBox()->text(), "Cannot open KDK30412.PRM for the snapshot");
    EXPECT_TRUE(polls(2)) << "the polls go on";
}

} // namespace

// Main Menu with a fault noted, clicked while the monitor runs and while it is paused: once the
// transmitted-faults dialog shows and waits for the technician, the arrow shows over it and over
// the monitor beneath it (whose greyed buttons showed the hourglass from the click on), where the
// technician's pointer is; until then the monitor's buttons show the hourglass.
TEST_F(MonitorOnDefaultTruck, TheArrowShowsWithTheTransmittedFaultsDialog) {
    // The pointer Qt shows over a widget: its override pointer, else the widget's own.
    const auto pointerOver = [](const QWidget* w) {
        const QCursor* pointer = QGuiApplication::overrideCursor();
        return pointer ? pointer->shape() : w->cursor().shape();
    };
    startReal();
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        ParamMonitor* m = roadSpeedWithAFaultNoted(paused); // the scan on the fast test clock
        ASSERT_NE(m, nullptr);

        const QPointer<QPushButton> mainMenu = control("MainMenuB");
        std::optional<Qt::CursorShape> beforeTheDialog;
        std::optional<std::pair<Qt::CursorShape, Qt::CursorShape>> withTheDialog;
        QTimer presser;
        QObject::connect(&presser, &QTimer::timeout, [&] {
            QWidget* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "TransmittedFaults" && w->isVisible())
                    dialog = w;
            if (!dialog) {
                if (mainMenu && !mainMenu->isEnabled())
                    beforeTheDialog = pointerOver(mainMenu);
                return;
            }
            presser.stop();
            withTheDialog.emplace(pointerOver(dialog->findChild<QPushButton*>("OK")),
                                  mainMenu ? pointerOver(mainMenu) : Qt::ArrowCursor);
            dialog->findChild<QPushButton*>("OK")->click();
        });
        presser.start(20);
        click("MainMenuB");
        ASSERT_TRUE(waitFor([&] { return screen("MainMenu") != nullptr; }));
        presser.stop();
        ASSERT_TRUE(beforeTheDialog.has_value());
        EXPECT_EQ(*beforeTheDialog, Qt::WaitCursor) << "over the greyed monitor before the dialog";
        ASSERT_TRUE(withTheDialog.has_value()) << "the dialog showed";
        EXPECT_EQ(withTheDialog->first, Qt::ArrowCursor) << "over the dialog";
        EXPECT_EQ(withTheDialog->second, Qt::ArrowCursor) << "over the monitor beneath it";
    }
}

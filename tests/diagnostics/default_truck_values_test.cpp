// The default truck's values read back through TVX3's screens: one idling truck, believable on
// every screen, and the same where two screens show one value (the switch states in the
// monitor and Switch Status, distance and hours in the monitor and the vehicle data log, the
// programming history's engine hours against the engine's own, the maintenance log's figures
// against the truck's life, its active fault in the fault list and the monitor), on any day:
// every date the truck holds lies behind the clock it runs from as its meters say, at two PC
// dates.
#include "default_truck.h"
#include "tvx3_fixture.h"

#include "clock/clock.h"
#include "diagnostics/livedata/idlespeed.h"
#include "diagnostics/livedata/parammenu.h"
#include "diagnostics/records/vehicleinfo.h"
#include "diagnostics/shell/defaultcontroller.h"
#include "diagnostics/shell/frmfltrpt.h"
#include "profile.h"
#include "run_profile.h"
#include "session/sessionstate.h"
#include "session/settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tvx3test;
using defaulttruck::Range;

// The default parameter selection the settings store of a run script's profile made in folder
// holds, as its bytes.
std::vector<std::uint8_t> selectionOfRunProfile(const std::filesystem::path& folder) {
    testsupport::prepareRunProfile("tvx3", folder);
    std::ifstream script(folder / "config" / "kdor" / "registry");
    const std::string prefix = "\"View Parameters\" = string \"";
    for (std::string line; std::getline(script, line);) {
        if (line.rfind(prefix, 0) != 0 || line.back() != '"')
            continue;
        const std::string text = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                bytes.push_back(
                    static_cast<std::uint8_t>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else {
                bytes.push_back(static_cast<std::uint8_t>(text[i]));
            }
        }
        return bytes;
    }
    return {};
}

// The run script's default selection, made once per test program. The profile is made by a
// shell, which the fixtures' suite set-up runs before any window fixture arms the watchdog.
const std::vector<std::uint8_t>& runScriptSelection() {
    static const std::vector<std::uint8_t> selection = [] {
        std::string folder =
            (std::filesystem::temp_directory_path() / "kdor-run-profile-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr)
            throw std::runtime_error("no temporary folder for a run profile");
        auto bytes = selectionOfRunProfile(folder);
        std::filesystem::remove_all(folder);
        return bytes;
    }();
    return selection;
}

// Two numbers at the end of a line of the vehicle data log: life and trip.
struct LogLine {
    double life = -1;
    double trip = -1;
};

LogLine logLine(const QString& log, const QString& label) {
    for (const QString& line : log.split('\n')) {
        if (!line.startsWith(label))
            continue;
        const QStringList words = line.mid(label.size()).split(' ', Qt::SkipEmptyParts);
        if (words.size() >= 2)
            return {words[words.size() - 2].toDouble(), words.back().toDouble()};
    }
    return {};
}

// One figure of a maintenance item as the log shows it, Before Next and Since Last, and how far
// the whole numbers shown may lie from the figures.
struct Figure {
    double beforeNext = 0;
    double sinceLast = 0;
    double slack = 0.5;
    // Both 0: the item has no interval of this kind.
    bool set() const { return beforeNext != 0 || sinceLast != 0; }
};

struct MaintenanceItem {
    int record = 0;
    QString label;
    bool alert = false;
    Figure miles;
    Figure hours;
    Figure days;
};

// The log's positions show the controller's records in this order.
constexpr int DisplayOrder[15] = {1, 2, 3, 6, 11, 4, 9, 0, 5, 7, 8, 10, 12, 13, 14};

// A calendar text of the log ("n days", "n weeks", "n months" of 30 days) in days, with its
// slack: half the unit shown and the tenth of a unit Before Next is rounded to.
std::pair<double, double> daysOf(const QString& shown) {
    const QStringList words = shown.split(' ', Qt::SkipEmptyParts);
    if (words.size() != 2)
        return {-1e9, 0};
    const double perUnit = words[1] == "months" ? 30 : words[1] == "weeks" ? 7 : 1;
    return {words[0].toDouble() * perUnit, perUnit * 0.55};
}

// The items of the maintenance log: each position's four lines (label; distance, engine and
// interval lines with Before Next from column 33 and Since Last from column 46).
std::vector<MaintenanceItem> maintenanceItems(const QString& log) {
    QStringList lines = log.split('\n');
    for (QString& line : lines)
        line.remove('\r');
    std::vector<MaintenanceItem> items;
    for (int p = 1; p <= 15 && 4 * p + 3 < lines.size(); ++p) {
        const auto figure = [&](int line) {
            return Figure{lines[line].mid(33, 13).toDouble(), lines[line].mid(46, 16).toDouble()};
        };
        MaintenanceItem item;
        item.record = DisplayOrder[p - 1];
        item.label = lines[4 * p].left(33).trimmed();
        item.alert = lines[4 * p].contains("ALERT ISSUED");
        item.label.remove("ALERT ISSUED");
        item.label = item.label.trimmed();
        item.miles = figure(4 * p + 1);
        item.hours = figure(4 * p + 2);
        const auto [before, beforeSlack] = daysOf(lines[4 * p + 3].mid(33, 13).trimmed());
        const auto [since, sinceSlack] = daysOf(lines[4 * p + 3].mid(46, 16).trimmed());
        item.days = {before, since, std::max(beforeSlack, sinceSlack)};
        items.push_back(item);
    }
    return items;
}

// The maintenance log believable on a truck that drove `miles` in `hours` of engine time: no
// figure since the last service above the truck's life, no average speed above its own, at
// most 24 engine hours a day, one distance a day for every item (some rate lies within every
// item's figures), Before Next and Since Last adding up to the item's interval, and an alert
// on exactly the items that are due.
void expectBelievableMaintenance(const std::vector<MaintenanceItem>& items, double miles,
                                 double hours) {
    ASSERT_EQ(items.size(), 15u);
    double slowest = 0; // miles a day: the rates every item allows
    double fastest = 1e9;
    int dated = 0;
    for (const MaintenanceItem& item : items) {
        SCOPED_TRACE(item.label.toStdString());
        const defaulttruck::MaintenanceInterval& interval =
            defaulttruck::MaintenanceIntervals[item.record];
        EXPECT_LE(item.miles.sinceLast, miles);
        EXPECT_LE(item.hours.sinceLast, hours);
        if (item.miles.set())
            EXPECT_NEAR(item.miles.beforeNext + item.miles.sinceLast, interval.miles, 1);
        if (item.hours.set())
            EXPECT_NEAR(item.hours.beforeNext + item.hours.sinceLast, interval.hours, 1);
        if (item.days.set()) {
            const double perUnit = item.record >= 1 && item.record <= 4 ? 1 : 30;
            EXPECT_NEAR(item.days.beforeNext + item.days.sinceLast, interval.time * perUnit,
                        2 * item.days.slack);
        }
        if (item.miles.sinceLast > 0 && item.hours.sinceLast > 0)
            EXPECT_LE(item.miles.sinceLast / item.hours.sinceLast, miles / hours)
                << item.miles.sinceLast << " mi in " << item.hours.sinceLast << " h";
        if (item.days.sinceLast > item.days.slack) {
            if (item.hours.sinceLast > 0)
                EXPECT_LE(item.hours.sinceLast / (item.days.sinceLast - item.days.slack), 24)
                    << item.hours.sinceLast << " h in " << item.days.sinceLast << " days";
            if (item.miles.sinceLast > 0) {
                ++dated;
                slowest = std::max(slowest, (item.miles.sinceLast - 0.5) /
                                                (item.days.sinceLast + item.days.slack));
                fastest = std::min(fastest, (item.miles.sinceLast + 0.5) /
                                                (item.days.sinceLast - item.days.slack));
            }
        }
        const bool due = (item.miles.set() && item.miles.beforeNext <= 0) ||
                         (item.hours.set() && item.hours.beforeNext <= 0) ||
                         (item.days.set() && item.days.beforeNext <= 0);
        EXPECT_EQ(item.alert, due);
    }
    EXPECT_GE(dated, 5);
    EXPECT_LE(slowest, fastest) << "the items' distances a day differ";
}

class DefaultTruckValues : public Tvx3Truck {
public:
    static void SetUpTestSuite() { runScriptSelection(); }

protected:
    // The truck runs its clock, and counts its dates, from `now` (UTC seconds).
    explicit DefaultTruckValues(std::int64_t now = platform::utcNowSeconds()) : now_(now) {}

    void SetUp() override {
        Tvx3Truck::SetUp();
        sim::loadProfile(truck(), sim::defaultProfile(), now_);
        truck().setBroadcastInterval(100ms);
        started();
    }

    void go(const std::vector<const char*>& clicks) {
        window->showMainMenu();
        for (const char* name : clicks) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(waitFor([&] {
                auto* b = control<QAbstractButton>(name);
                return b && b->isEnabled();
            })) << name
                << " never enabled";
            click(name);
        }
    }

    QString label(const QString& name) const {
        auto* l = control<QLabel>(name.toLatin1().constData());
        return l ? l->text() : QString("<missing>");
    }

    // The monitor's rows, caption to value, once every selected value has arrived.
    std::map<QString, QString> monitorRows() {
        return monitorRowsWhen([](std::map<QString, QString>& rows) {
            return rows.contains("Total Vehicle Distance") &&
                   rows["Total Vehicle Distance"].toDouble() > 0 &&
                   rows["Engine Speed"].toDouble() > 0;
        });
    }

    // The monitor's rows once `arrived` holds for them (or at the time-out).
    std::map<QString, QString>
    monitorRowsWhen(const std::function<bool(std::map<QString, QString>&)>& arrived) {
        std::map<QString, QString> rows;
        waitFor([&] {
            rows.clear();
            for (int k = 0; k < 30; ++k) {
                const QString caption = label(QString("Descr(%1)").arg(k)).trimmed();
                if (!caption.isEmpty())
                    rows[caption] = label(QString("Value(%1)").arg(k)).trimmed();
            }
            return arrived(rows);
        });
        return rows;
    }

    // Every row the parameter menu offers, monitored thirty at a time: caption to value.
    std::map<QString, QString> everyMonitorRow(const std::vector<QString>& awaited) {
        std::map<QString, QString> all;
        for (int first = 0;; first += 30) {
            go({"MonitorParams", "Command1"});
            int chosen = 0;
            for (int row = first; row < first + 30; ++row) {
                auto* box = control<QCheckBox>(QString("ParamList(%1)")
                                                   .arg(tvx3::livedata::ParamMenu::FirstIndex + row)
                                                   .toLatin1());
                if (!box || box->isHidden() || !box->isEnabled() || box->text().isEmpty())
                    break;
                box->click();
                ++chosen;
            }
            if (chosen == 0)
                return all;
            click("NextB");
            const auto rows = monitorRowsWhen([&](std::map<QString, QString>& shown) {
                if (shown.size() < std::size_t(chosen))
                    return false;
                // The totals' rows read 0 until their first broadcast.
                return std::all_of(awaited.begin(), awaited.end(), [&](const QString& caption) {
                    return !shown.contains(caption) || shown[caption].toDouble() != 0;
                });
            });
            all.insert(rows.begin(), rows.end());
        }
    }

    // Days from a date the screens show (local) to the truck's clock.
    double daysBefore(const QDate& date) const {
        return double(date.daysTo(QDateTime::fromSecsSinceEpoch(now_).date()));
    }

    const std::int64_t now_;
};

using defaulttruck::PcDate;

class DefaultTruckOnPcDate : public DefaultTruckValues,
                             public ::testing::WithParamInterface<PcDate> {
protected:
    DefaultTruckOnPcDate() : DefaultTruckValues(platform::utcNowSeconds() + GetParam().fromToday) {}
};

TEST_P(DefaultTruckOnPcDate, EveryScreenShowsOneIdlingTruck) {
    // The vehicle information: the truck's identity as QWL3 shows it, a believable rating.
    go({"Diagnostics", "VehicleInformationDisplay"});
    ASSERT_NE(qobject_cast<tvx3::records::VehicleInfo*>(window->currentScreen()), nullptr);
    ASSERT_TRUE(waitFor([&] { return !label("Label16(5)").trimmed().isEmpty(); }));
    EXPECT_EQ(label("Label16(3)").trimmed().toStdString(), defaulttruck::EngineSerial);
    EXPECT_EQ(label("Label16(11)").trimmed().toStdString(), defaulttruck::VehicleSerial);
    EXPECT_EQ(label("Label16(12)").trimmed().toStdString(), defaulttruck::UnitId);
    EXPECT_EQ(label("Label16(0)").trimmed().toStdString(), "6H0012345") << "the EECU serial";
    EXPECT_EQ(label("Label16(20)").trimmed().toStdString(), "Installed") << "the fuel level sensor";
    const QString sentrixShown =
        defaulttruck::SentrixEnabled ? "Installed/Enabled" : "Not Installed";
    EXPECT_TRUE(waitFor([&] { return label("capO13").endsWith(sentrixShown); }))
        << label("capO13").toStdString();
    // The sensors whose values the monitor shows below.
    const QString exhaustSensor = label("Label16(18)").trimmed();
    const QString fuelSensor = label("Label16(14)").trimmed();
    const QString frAxleSensor = label("Label16(16)").trimmed();
    const QString rrAxleSensor = label("Label16(17)").trimmed();
    const QString transmissionSource = label("Label16(13)").trimmed();
    EXPECT_TRUE((Range{250, 600}.holds(label("Label16(4)").toDouble())))
        << label("Label16(4)").toStdString();
    EXPECT_TRUE((Range{1500, 2100}.holds(label("Label16(5)").toDouble())))
        << label("Label16(5)").toStdString();

    // Switch Status: key on, parking brake set, every other switch off.
    go({"Diagnostics", "SwitchStatusDisplay"});
    ASSERT_TRUE(waitFor([&] { return label("KeySwitchState") == "On"; }))
        << label("KeySwitchState").toStdString();
    const std::map<QString, QString> switches{
        {"SpeedControl", "Off"},
        {"SetDecel", "Off"},
        {"ResumeAccel", "Off"},
        {"Clutch", "Engaged (Pedal Not Pushed)"},
        {"Pto1", "Off"},
        {"Pto2", "Off"},
        {"RavororBrake", "Off"},
        {"ParkingBrake", "On"},
        {"TorqueLimit", "Off"},
        {"EngineBrakeLow", "Off"},
        {"EngineBrakeHigh", "Off"},
        {"Starter", "Off"},
        {"ParkingBrake2", "On"},
        {"CruiseStatus", "Inactive"},
        {"SpeedControlStatus", "Inactive"},
        {"DecelMode", "Inactive"},
        {"AccelMode", "Inactive"},
        {"LogicalPto1", "Disengaged"},
        {"LogicalBrakeLow", "Disengaged"},
        {"LogicalBrakeHigh", "Disengaged"},
        {"MalfLamp", "Off"},
        {"ShutdownLamp", "Off"},
        {"FanClutch", "Off"},
    };
    for (const auto& [name, state] : switches)
        EXPECT_EQ(label(name + "State").toStdString(), state.toStdString()) << name.toStdString();

    // The monitor with the run script's default selection: live values, the same switch states.
    session::decodeViewParameters(runScriptSelection(),
                                  session::sessionState().settings.DefaultSelections);
    go({"MonitorParams", "DefaultSelections", "NextB"});
    const std::map<QString, QString> rows = monitorRows();
    const auto value = [&rows](const char* caption) {
        const auto it = rows.find(caption);
        return it == rows.end() ? -1.0 : it->second.toDouble();
    };
    const std::map<QString, Range> believable{
        {"Road Speed", {0, 0}},
        {"Engine Speed", {defaulttruck::IdleRpm, defaulttruck::IdleRpm}},
        {"Idle Engine Speed", {defaulttruck::IdleRpm, defaulttruck::IdleRpm}},
        {"Percent Engine Load (Pwr/Torq)", {1, 25}},
        {"Fuel Level", {10, 100}},
        {"Voltage (at K-DOR module)", {12.5, 14.8}},
        {"Engine Coolant Temperature", {160, 215}},
        {"Engine Oil Pressure", {15, 60}},
        {"Boost Pressure (439)", {0, 3}},
        {"Fuel Rate", {0.3, 2}},
        {"Total Vehicle Distance", {1000, 2000000}},
        {"Total Engine Hours", {100, 60000}},
    };
    for (const auto& [caption, range] : believable) {
        const auto it = rows.find(caption);
        ASSERT_NE(it, rows.end()) << caption.toStdString() << " is not monitored";
        EXPECT_TRUE(range.holds(it->second.toDouble()))
            << caption.toStdString() << ": " << it->second.toStdString();
    }
    EXPECT_EQ(rows.at("Parking Brake Status").toStdString(), "Active");
    EXPECT_EQ(label("ControllV(0)").toStdString(), "Inactive") << "cruise";
    EXPECT_EQ(label("ControllV(5)").toStdString(), "Disengaged") << "PTO1, as Switch Status has it";
    EXPECT_EQ(label("ControllV(7)").toStdString(), switches.at("Clutch").toStdString())
        << "clutch, as Switch Status has it";
    // The vehicle controller's active fault.
    EXPECT_TRUE(waitFor([&] { return label("FaultStatus") == "FAULT NOTED"; }))
        << label("FaultStatus").toStdString();

    // The vehicle data log: the same distance and hours, counters that add up.
    go({"Diagnostics", "VehicleDataLogDisplay"});
    ASSERT_TRUE(waitFor([&] { return text("Text1").contains("Engine Running Time"); }));
    const QString log = text("Text1");
    const LogLine distance = logLine(log, "Distance (");
    const LogLine engine = logLine(log, "Engine Running Time (hr)");
    const LogLine vehicle = logLine(log, "Vehicle Time (hr)");
    const LogLine fuel = logLine(log, "Total Fuel (");
    EXPECT_NEAR(distance.life, value("Total Vehicle Distance"), 0.15);
    EXPECT_NEAR(engine.life, value("Total Engine Hours"), 0.15);
    EXPECT_LE(engine.life, vehicle.life);
    EXPECT_LE(engine.trip, vehicle.trip);
    for (const char* part : {"Engine Running Fuel (", "Idle Fuel (", "Vehicle Moving Fuel (",
                             "PTO #1 Fuel (", "Fuel Used in Cruise Control ("}) {
        const LogLine l = logLine(log, part);
        EXPECT_GE(l.life, 0) << part;
        EXPECT_LE(l.life, fuel.life) << part;
        EXPECT_LE(l.trip, fuel.trip) << part;
    }
    for (const char* part : {"Vehicle Moving Time (hr)", "Idle Time (hr)", "PTO #1 Time (hr)"})
        EXPECT_LE(logLine(log, part).life, engine.life) << part;
    EXPECT_LE(logLine(log, "Vehicle Overspeed Occurrences").life, 1000);
    EXPECT_LE(logLine(log, "Severe Engine Overspeed Max (rpm)").life,
              logLine(log, "Maximum Engine Speed (rpm)").life);
    // Average speed and fuel economy a truck reaches.
    EXPECT_TRUE((Range{5, 40}.holds(distance.life / engine.life)));
    EXPECT_TRUE((Range{2, 9}.holds(distance.life / fuel.life)));

    // The programming history: every record dated within the truck's life as its meters tell
    // it, the engine's hours at each reprogramming those it has run up since at its hours a day.
    go({"Diagnostics", "Command1"});
    ASSERT_TRUE(waitFor([&] { return text("Text1").contains("Engine ECU Customer"); }));
    const QRegularExpression dated(R"((\d+)/(\d+)/(\d{4}) )");
    const QRegularExpression hoursThen(R"( (\d+) Engine Hrs\.)");
    const double lifeDays = engine.life / defaulttruck::EngineHoursADay;
    int records = 0;
    double oldest = 0;
    for (const QString& line : text("Text1").split('\n')) {
        const auto date = dated.match(line);
        if (!date.hasMatch())
            continue;
        SCOPED_TRACE(line.toStdString());
        const double days = daysBefore(
            QDate(date.captured(3).toInt(), date.captured(1).toInt(), date.captured(2).toInt()));
        oldest = std::max(oldest, days);
        EXPECT_TRUE((Range{0, lifeDays * 1.1}.holds(days))) << days << " days ago";
        if (const auto hours = hoursThen.match(line); hours.hasMatch()) {
            ++records;
            const double since = engine.life - hours.captured(1).toDouble();
            EXPECT_TRUE((Range{0.85, 1.15}.holds(since / days / defaulttruck::EngineHoursADay)))
                << since << " engine hours in " << days << " days";
        }
    }
    EXPECT_EQ(records, 3);
    EXPECT_TRUE((Range{0.9, 1.1}.holds(oldest / lifeDays)))
        << "built " << oldest << " days ago, " << engine.life << " engine hours";
    EXPECT_TRUE((Range{0.9, 1.1}.holds(distance.life / oldest / defaulttruck::MilesADay)))
        << "built " << oldest << " days ago, " << distance.life << " on the odometer";

    // The maintenance log: what has passed since each service fits the truck's life.
    go({"Diagnostics", "maintenance"});
    ASSERT_TRUE(waitFor([&] {
        auto* back = control<QAbstractButton>("Back");
        return back && back->isEnabled() && text("Text1").contains("Sentrix");
    }));
    const std::vector<MaintenanceItem> items = maintenanceItems(text("Text1"));
    expectBelievableMaintenance(items, distance.life, engine.life);
    ASSERT_EQ(items.size(), 15u);
    EXPECT_EQ(items[13].label.toStdString(), defaulttruck::CustomerLabel1);
    EXPECT_EQ(items[14].label.toStdString(), defaulttruck::CustomerLabel2);
    EXPECT_TRUE(text("Text1").contains("Washer Fluid Level         Low"));

    // All Active Faults: the one active fault, the washer fluid level the Sentrix items show low.
    go({"FaultCodes", "ActiveFaults"});
    ASSERT_TRUE(waitFor([&] { return label("NumberAFaults") != "0"; }));
    EXPECT_EQ(label("NumberAFaults").toStdString(), " 1");
    EXPECT_TRUE(text("Text1").contains("Washer Fluid Level")) << text("Text1").toStdString();
    EXPECT_TRUE(text("Text1").contains("MID: 142 PID: 80 FMI: 1 Occurrences: 1 Active"))
        << text("Text1").toStdString();

    // The fault reporter: each record's date and odometer on the truck's miles a day.
    go({"FaultCodes", "FaultTable"});
    auto* faultTable = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
    ASSERT_NE(faultTable, nullptr);
    ASSERT_TRUE(waitFor([&] { return faultTable->loaded(); }));
    click("cmdFltRpt");
    ASSERT_NE(qobject_cast<tvx3::frmFltRpt*>(window->currentScreen()), nullptr);
    const auto cell = [&](int row, int column) {
        auto* grid = control<QTableWidget>("gdFaultInfo");
        const QTableWidgetItem* item = grid ? grid->item(row, column) : nullptr;
        return item ? item->text() : QString();
    };
    ASSERT_TRUE(waitFor([&] { return !cell(9, 5).isEmpty(); }));
    EXPECT_EQ(cell(9, 0).toStdString(), "Odometer (miles)");
    for (int column : {1, 3, 5}) {
        SCOPED_TRACE(cell(8, column).toStdString());
        const auto date = dated.match(cell(8, column));
        ASSERT_TRUE(date.hasMatch());
        const double days = daysBefore(
            QDate(date.captured(3).toInt(), date.captured(1).toInt(), date.captured(2).toInt()));
        const double since = distance.life - cell(9, column).toDouble();
        EXPECT_TRUE((Range{1, oldest}.holds(days))) << days << " days ago";
        EXPECT_TRUE((Range{0.85, 1.15}.holds(since / days / defaulttruck::MilesADay)))
            << since << " mi in " << days << " days";
    }

    // The monitor in metric units, every row: the live values of the same idling truck.
    session::SetUnitFlags(1);
    const std::map<QString, QString> all =
        everyMonitorRow({"Total Vehicle Distance", "Trip Distance", "Trip Fuel", "Fuel Economy"});
    const auto metricValue = [&all](const char* caption) {
        const auto it = all.find(caption);
        EXPECT_NE(it, all.end()) << caption << " is not monitored";
        return it == all.end() ? -1e9 : it->second.toDouble();
    };
    // A sensor that is installed sends a warm idling truck's value; one that is not sends
    // nothing, and the row shows the value the monitor makes of nothing received (0 counts).
    struct Sensor {
        const char* caption;
        std::uint8_t mid;
        std::uint16_t pid;
        bool installed;
        Range celsius;
        double nothing; // 0 counts in metric units
    };
    const Sensor sensors[] = {
        {"Exhaust Gas Temperature", 142, 173, exhaustSensor == "Installed", {100, 300}, -17.76},
        {"Fuel Temperature", 128, 174, fuelSensor == "Installed", {20, 70}, -17.76},
        {"Front Rear Axle Temperature", 142, 77, frAxleSensor == "Installed", {0, 90}, -17.778},
        {"Rear Rear Axle Temperature", 142, 78, rrAxleSensor == "Installed", {0, 90}, -17.778},
        {"Transmission Oil Temperature", 142, 177, transmissionSource != "None", {30, 110}, -17.76},
    };
    for (const Sensor& sensor : sensors) {
        SCOPED_TRACE(sensor.caption);
        const double shown = metricValue(sensor.caption);
        const bool sent = controller(sensor.mid)->parameter(sensor.pid).has_value();
        EXPECT_EQ(sent, sensor.installed) << "what the controller sends";
        if (sensor.installed)
            EXPECT_TRUE(sensor.celsius.holds(shown)) << shown;
        else
            EXPECT_NEAR(shown, sensor.nothing, 0.0005);
    }
    // The transmission's own sump temperature, as its controller sends it.
    if (transmissionSource != "None")
        EXPECT_EQ(controller(130)->parameter(177), controller(142)->parameter(177));
    else
        EXPECT_FALSE(controller(130)->parameter(177).has_value());
    // Trip fuel at the fuel economy of the truck's life and of the vehicle data log's trip.
    const double economy = distance.life / fuel.life;
    const double tripKm = metricValue("Trip Distance");
    const double tripLitres = metricValue("Trip Fuel");
    // The monitor's factors (0.161 km, 0.473 L) are the English ones rounded.
    EXPECT_NEAR(tripKm / 1.609344, distance.trip, distance.trip * 0.001);
    EXPECT_NEAR(tripLitres / 3.785412, fuel.trip, fuel.trip * 0.001);
    EXPECT_TRUE((Range{0.9, 1.1}.holds(tripKm / tripLitres / (economy * 1.609344 / 3.785412))))
        << tripKm << " km on " << tripLitres << " L";
    EXPECT_TRUE(
        (Range{0.9, 1.1}.holds(metricValue("Fuel Economy") / (economy * 1.609344 / 3.785412))))
        << metricValue("Fuel Economy") << " km/L";
    EXPECT_EQ(metricValue("Instantaneous Fuel Economy"), 0) << "parked";
}

INSTANTIATE_TEST_SUITE_P(TwoDates, DefaultTruckOnPcDate, ::testing::ValuesIn(defaulttruck::PcDates),
                         [](const auto& info) { return std::string(info.param.name); });

// Change Idle Speed: the parked engine, idling, runs at the idle speed it was given, and the
// monitor shows both.
TEST_F(DefaultTruckValues, ChangedIdleSpeedIsTheSpeedTheEngineIdlesAt) {
    session::decodeViewParameters(runScriptSelection(),
                                  session::sessionState().settings.DefaultSelections);
    go({"MonitorParams", "DefaultSelections", "NextB"});
    ASSERT_EQ(monitorRows()["Engine Speed"].toDouble(), defaulttruck::IdleRpm);
    bool dialogSeen = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* d = qobject_cast<tvx3::livedata::IdleSpeed*>(QApplication::activeModalWidget());
        if (!d || dialogSeen)
            return;
        dialogSeen = true;
        d->findChild<QLineEdit*>("IdleValue")->setText("700");
        d->findChild<QAbstractButton*>("OK")->click();
    });
    look.start(20);
    click("ChangeIdle");
    ASSERT_TRUE(waitFor([&] { return dialogSeen && !QApplication::activeModalWidget(); }));
    // 0.25 rpm a count.
    EXPECT_TRUE(waitFor([&] { return controller(128)->parameter(188) == 2800u; }));
    EXPECT_EQ(controller(128)->parameter(190), 2800u) << "the engine speed";
    EXPECT_TRUE(waitFor([&] {
        std::map<QString, QString> rows = monitorRows();
        return rows["Engine Speed"].toDouble() == 700 &&
               rows["Idle Engine Speed"].toDouble() == 700;
    })) << "Engine Speed "
        << monitorRows()["Engine Speed"].toStdString() << ", Idle Engine Speed "
        << monitorRows()["Idle Engine Speed"].toStdString();
}

} // namespace

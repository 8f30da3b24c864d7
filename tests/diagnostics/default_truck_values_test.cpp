// The default truck's values read back through TVX3's screens: one idling truck, believable on
// every screen, and the same where two screens show one value (the switch states in the
// monitor and Switch Status, distance and hours in the monitor and the vehicle data log, the
// programming history's engine hours against the engine's own).
#include "default_truck.h"
#include "tvx3_fixture.h"

#include "diagnostics/records/vehicleinfo.h"
#include "profile.h"
#include "session/sessionstate.h"
#include "session/settings.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tvx3test;
using defaulttruck::Range;

// The default parameter selection the run script's settings store holds, as its bytes.
std::vector<std::uint8_t> runScriptSelection() {
    std::ifstream script(KDOR_RUN_TVX3);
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

class DefaultTruckValues : public Tvx3Truck {
protected:
    void SetUp() override {
        Tvx3Truck::SetUp();
        sim::loadProfile(truck(), sim::defaultProfile());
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
        std::map<QString, QString> rows;
        waitFor([&] {
            rows.clear();
            for (int k = 0; k < 30; ++k) {
                const QString caption = label(QString("Descr(%1)").arg(k)).trimmed();
                if (!caption.isEmpty())
                    rows[caption] = label(QString("Value(%1)").arg(k)).trimmed();
            }
            return rows.contains("Total Vehicle Distance") &&
                   rows["Total Vehicle Distance"].toDouble() > 0 &&
                   rows["Engine Speed"].toDouble() > 0;
        });
        return rows;
    }
};

TEST_F(DefaultTruckValues, EveryScreenShowsOneIdlingTruck) {
    // The vehicle information: the truck's identity as QWL3 shows it, a believable rating.
    go({"Diagnostics", "VehicleInformationDisplay"});
    ASSERT_NE(qobject_cast<tvx3::records::VehicleInfo*>(window->currentScreen()), nullptr);
    ASSERT_TRUE(waitFor([&] { return !label("Label16(5)").trimmed().isEmpty(); }));
    EXPECT_EQ(label("Label16(3)").trimmed().toStdString(), defaulttruck::EngineSerial);
    EXPECT_EQ(label("Label16(11)").trimmed().toStdString(), defaulttruck::VehicleSerial);
    EXPECT_EQ(label("Label16(12)").trimmed().toStdString(), defaulttruck::UnitId);
    EXPECT_EQ(label("Label16(0)").trimmed().toStdString(), "6H0012345") << "the EECU serial";
    EXPECT_EQ(label("Label16(20)").trimmed().toStdString(), "Installed") << "the fuel level sensor";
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

    // The programming history: the engine's hours at each reprogramming lie below its hours
    // now, reached at under 24 hours a day since the factory.
    go({"Diagnostics", "Command1"});
    ASSERT_TRUE(waitFor([&] { return text("Text1").contains("Engine ECU Customer"); }));
    const QRegularExpression record(R"((\d+)/(\d+)/(\d{4}) .* (\d+) Engine Hrs\.)");
    int records = 0;
    for (const QString& line : text("Text1").split('\n')) {
        const auto m = record.match(line);
        if (!m.hasMatch())
            continue;
        ++records;
        const double hours = m.captured(4).toDouble();
        const double years = m.captured(3).toDouble() - 2023 + m.captured(1).toDouble() / 12;
        EXPECT_LT(hours, engine.life) << line.toStdString();
        EXPECT_LE(hours, 24 * 366 * years + 24) << line.toStdString();
    }
    EXPECT_EQ(records, 3);
}

} // namespace

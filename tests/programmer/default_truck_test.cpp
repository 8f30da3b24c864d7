// Every screen of QWL3 against the default truck (the one the run scripts start): each screen
// the program registers, opened from its hub as a technician opens it, with the truck's own
// passwords, reaches its working state without an error box or an unexpected window; the
// vehicle component parameters and the identity it shows are believable and those TVX3 shows,
// and so are the maintenance intervals and labels TVX3's maintenance log counts with; its fleet
// display screen shows Sentrix as TVX3 does, and the programming history its headers show lies
// behind the truck's clock as its meters say, at two PC dates.
#include "default_truck.h"
#include "screen_fixture.h"
#include "screen_walk.h"
#include "whole_program.h"

#include "fleetid/fleetmnu.h"
#include "fleetid/progvcp.h"
#include "maintenance/mmonitor.h"

#include "clock/clock.h"
#include "fleet/fltdisp.h"
#include "profile.h"
#include "session/dalform.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace screentest;

// The hub whose button opens a command's screen.
enum class Hub { Main, Vehicle, Fleet };

struct Route {
    std::string command;
    Hub hub;
    std::string button;
};

// Every command of the three hubs' row tables, with the hub and button that open it.
void PrintTo(const Route& route, std::ostream* out) {
    *out << route.command;
}

std::vector<Route> routes() {
    std::vector<Route> out;
    const auto add = [&out](Hub hub, std::span<const screens::HubRow> rows) {
        for (const screens::HubRow& row : rows)
            if (row.command && std::string_view(row.command) != "FleetMnu")
                out.push_back({row.command, hub, row.name});
    };
    add(Hub::Main, qwl3::MainMenu::rows());
    add(Hub::Vehicle, qwl3::CDatVECU::rows());
    add(Hub::Fleet, qwl3::FleetMnu::rows());
    return out;
}

class DefaultTruckProgram : public ScreenTruck {
protected:
    // The truck runs its clock, and counts its dates, from `now` (UTC seconds).
    explicit DefaultTruckProgram(std::int64_t now = platform::utcNowSeconds()) : now_(now) {}

    void SetUp() override {
        ScreenTruck::SetUp();
        sim::loadProfile(truck(), sim::defaultProfile(), now_);
    }

    const std::int64_t now_;

    void settle() {
        testsupport::settle([this] { return truck().received().size(); });
    }

    // While the test runs: the report's view dialog is answered with its Cancel (the screen
    // then shows its lists), and any other modal window is recorded and closed.
    void watchModals() {
        modals.start([](QDialog* dialog) {
            if (dialog->objectName() != "SelRep")
                return false;
            if (auto* cancel = dialog->findChild<QPushButton*>("Command3"))
                cancel->click();
            return true;
        });
    }

    testsupport::ModalWatch modals;

    void startProgram() {
        connectedShell();
        // The stored fault table comes before each programming screen on a truck with stored
        // codes; the technician clears them from it, as the programming needs.
        answerAsTheOwner();
        showProgram(registerWholeProgram);
        watchModals();
    }

    QPushButton* hubButton(const Route& route) {
        qwl3::MainMenu* main = program->mainMenu();
        switch (route.hub) {
        case Hub::Main:
            return main->button(route.button.c_str());
        case Hub::Vehicle:
            main->button("CmdVehicleECU")->click();
            return main->vehicleMenu() ? main->vehicleMenu()->button(route.button.c_str())
                                       : nullptr;
        case Hub::Fleet: {
            main->button("CmdProgFleet")->click();
            auto* fleet = program->findChild<qwl3::FleetMnu*>();
            return fleet ? fleet->button(route.button.c_str()) : nullptr;
        }
        }
        return nullptr;
    }
};

class DefaultTruckScreens : public DefaultTruckProgram,
                            public ::testing::WithParamInterface<Route> {};

TEST_P(DefaultTruckScreens, OpensWithoutAnErrorBox) {
    const Route& route = GetParam();
    startProgram();
    QPushButton* button = hubButton(route);
    ASSERT_NE(button, nullptr) << route.button;
    freshMsgBoxes();
    if (button->isHidden() && !button->isEnabled()) {
        // A button the program keeps hidden (the dash display parameter list's): its screen
        // opened as the button's handler would open it.
        const qwl3::ScreenRegistry& registry = program->mainMenu()->screenRegistry();
        ASSERT_TRUE(registry.has(route.command));
        ASSERT_TRUE(session::connect_kdor());
        QWidget* hub = button->window() == program.get() ? button->parentWidget() : nullptr;
        while (hub && !qobject_cast<qwl3::FleetMnu*>(hub))
            hub = hub->parentWidget();
        ASSERT_NE(hub, nullptr);
        hub->hide();
        QWidget* opened = (*registry.find(route.command))(program.get(), hub);
        ASSERT_NE(opened, nullptr);
        opened->show();
    } else {
        ASSERT_TRUE(button->isEnabled()) << route.button;
        button->click();
    }
    settle();
    QWidget* screen = program->findChild<QWidget*>(QString::fromStdString(route.command));
    ASSERT_NE(screen, nullptr) << route.command << " did not open";
    EXPECT_TRUE(screen->isVisible());
    if (auto* frame = qobject_cast<qwl3::ParameterScreenFrame*>(screen)) {
        EXPECT_TRUE(waitLoaded(frame));
    }
    testsupport::expectNoErrorBoxOrWindow(route.command, msgBoxes->shown(), modals);
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, DefaultTruckScreens, ::testing::ValuesIn(routes()),
                         [](const auto& info) { return info.param.command; });

// The vehicle component parameters a technician believes, and the identity TVX3 shows too.
TEST_F(DefaultTruckProgram, VehicleComponentsAndIdentityAreBelievable) {
    startProgram();
    QPushButton* button = program->mainMenu()->button("CmdProgVehicle");
    ASSERT_NE(button, nullptr);
    freshMsgBoxes();
    button->click();
    settle();
    auto* screen = program->findChild<qwl3::fleetid::ProgVCP*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitLoaded(screen));
    testsupport::expectNoErrorBoxOrWindow("ProgVCP", msgBoxes->shown(), modals);
    EXPECT_EQ(screen->headerBox("lblEngSN")->text().toStdString(), defaulttruck::EngineSerial);
    EXPECT_EQ(screen->box("Text1")->text().trimmed().toStdString(), defaulttruck::UnitId);
    struct Box {
        const char* name;
        const char* what;
        defaulttruck::Range range;
    };
    const Box boxes[] = {
        {"Text2", "top gear ratio", {0.6, 1.0}},
        {"Text11", "carrier ratio", {2.5, 7}},
        {"Text12", "tire revolutions per mile", {450, 550}},
        {"Text5", "road speed pickup teeth", {8, 60}},
        {"Text6", "road speed limit", {55, 75}},
        {"Text10", "battery low voltage", {10.5, 12}},
        {"Text3", "alternator low voltage", {11.5, 12.5}},
        {"Text4", "alternator high voltage", {14, 15.5}},
        {"txtCustTorqLimit", "customer torque limit", {1000, 2100}},
        {"txtCustGearRatio", "torque limit gear ratio", {1, 15}},
        {"txtTorqRampUpTime", "torque limit ramp time", {1, 10}},
    };
    for (const Box& b : boxes) {
        const QString shown = screen->box(b.name)->text();
        EXPECT_TRUE(b.range.holds(shown.toDouble())) << b.what << ": " << shown.toStdString();
    }
}

// The maintenance monitor: the intervals TVX3's maintenance log adds up to, each one a
// technician could have entered in its box, and the customer labels TVX3 shows.
TEST_F(DefaultTruckProgram, MaintenanceMonitorShowsTheIntervalsTvx3Counts) {
    using qwl3::maintenance::items;
    startProgram();
    QPushButton* button = program->mainMenu()->button("CmdMMonitor");
    ASSERT_NE(button, nullptr);
    freshMsgBoxes();
    button->click();
    settle();
    auto* screen = program->findChild<qwl3::maintenance::MMonitor*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitLoaded(screen));
    testsupport::expectNoErrorBoxOrWindow("MMonitor", msgBoxes->shown(), modals);
    for (int c = 0; c < qwl3::maintenance::Columns; ++c) {
        const qwl3::maintenance::Item& item = items()[std::size_t(c)];
        SCOPED_TRACE(item.caption);
        const defaulttruck::MaintenanceInterval& interval =
            defaulttruck::MaintenanceIntervals[item.slot];
        const auto expectShown = [&](int row, double value, const qwl3::maintenance::Range& range) {
            const QString shown = screen->box(6 * c + row)->text();
            EXPECT_EQ(shown.toDouble(), value) << "row " << row;
            EXPECT_TRUE(value == 0 || (value >= range.minimum && value <= range.maximum))
                << "row " << row << ": " << value << " outside " << range.minimum << " to "
                << range.maximum;
        };
        expectShown(1, interval.miles, item.distance);
        expectShown(3, interval.hours, item.hours);
        expectShown(5, interval.time, item.time);
    }
    EXPECT_EQ(screen->columnCaption(13)->text().toStdString(),
              std::string(defaulttruck::CustomerLabel1) + ":");
    EXPECT_EQ(screen->columnCaption(14)->text().toStdString(),
              std::string(defaulttruck::CustomerLabel2) + ":");
}

using defaulttruck::PcDate;

class DefaultTruckOnPcDate : public DefaultTruckProgram,
                             public ::testing::WithParamInterface<PcDate> {
protected:
    DefaultTruckOnPcDate()
        : DefaultTruckProgram(platform::utcNowSeconds() + GetParam().fromToday) {}
};

// The fleet display screen: Sentrix as the truck has it, installed (option byte 224:75) and
// enabled (fleet data 244:152), as TVX3 reads it from the RAM monitor (entries 733 and 738);
// the programming history in its header dated within the truck's life.
TEST_P(DefaultTruckOnPcDate, FleetDisplayShowsSentrixAndTheHistoryOfItsLife) {
    startProgram();
    const Route route{"FltDisp", Hub::Fleet, "cmdFleetDisplay"};
    QPushButton* button = hubButton(route);
    ASSERT_NE(button, nullptr);
    freshMsgBoxes();
    button->click();
    settle();
    auto* screen = program->findChild<qwl3::FltDisp*>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitLoaded(screen));
    testsupport::expectNoErrorBoxOrWindow("FltDisp", msgBoxes->shown(), modals);

    const auto* sentrix = screen->findChild<QCheckBox*>("chkSentrix");
    ASSERT_NE(sentrix, nullptr);
    EXPECT_EQ(sentrix->isEnabled(), defaulttruck::SentrixEnabled) << "Sentrix installed";
    EXPECT_EQ(sentrix->isChecked(), defaulttruck::SentrixEnabled) << "Sentrix enabled";
    const auto* threshold = screen->findChild<QLineEdit*>("txtSentrixThld");
    ASSERT_NE(threshold, nullptr);
    EXPECT_TRUE((defaulttruck::Range{1, 50}.holds(threshold->text().toDouble())))
        << threshold->text().toStdString();
    // What the truck holds, read by each program.
    const auto vecu = controller(142)->proprietarySide();
    ASSERT_NE(vecu, nullptr);
    const sim::Bytes enabled{defaulttruck::SentrixEnabled ? std::uint8_t(1) : std::uint8_t(0)};
    EXPECT_EQ(vecu->entry(733), enabled) << "installed";
    EXPECT_EQ(vecu->entry(738), enabled) << "enabled";

    // The newest record of each history group: no older than the truck, which has lived
    // about a day for each 12 engine hours and 90 miles.
    const QDate today = QDateTime::fromSecsSinceEpoch(now_).date();
    const double lifeDays = defaulttruck::LifeEngineHours / defaulttruck::EngineHoursADay;
    const QRegularExpression dated(R"((\d+)/(\d+)/(\d{4}))");
    double oldest = 0;
    for (const char* name : {"lblOemInfo", "lblVehicle", "lblCustInfo", "lblFleetInfo"}) {
        const QString shown = screen->headerBox(name)->text();
        SCOPED_TRACE(name + (": " + shown.toStdString()));
        const auto date = dated.match(shown);
        ASSERT_TRUE(date.hasMatch());
        const double days = double(
            QDate(date.captured(3).toInt(), date.captured(1).toInt(), date.captured(2).toInt())
                .daysTo(today));
        EXPECT_TRUE((defaulttruck::Range{0, lifeDays * 1.1}.holds(days))) << days << " days ago";
        oldest = std::max(oldest, days);
    }
    EXPECT_TRUE((defaulttruck::Range{0.9, 1.1}.holds(oldest / lifeDays)))
        << "built " << oldest << " days ago";
    EXPECT_TRUE((defaulttruck::Range{0.9, 1.1}.holds(defaulttruck::LifeMiles / oldest /
                                                     defaulttruck::MilesADay)))
        << "built " << oldest << " days ago";
}

INSTANTIATE_TEST_SUITE_P(TwoDates, DefaultTruckOnPcDate, ::testing::ValuesIn(defaulttruck::PcDates),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Every screen of QWL3 against the default truck (the one the run scripts start): each screen
// the program registers, opened from its hub as a technician opens it, with the truck's own
// passwords, reaches its working state without an error box or an unexpected window; the
// vehicle component parameters and the identity it shows are believable and those TVX3 shows,
// and so are the maintenance intervals and labels TVX3's maintenance log counts with.
#include "default_truck.h"
#include "screen_fixture.h"
#include "screen_walk.h"
#include "whole_program.h"

#include "fleetid/fleetmnu.h"
#include "fleetid/progvcp.h"
#include "maintenance/mmonitor.h"

#include "profile.h"
#include "session/dalform.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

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
    void SetUp() override {
        ScreenTruck::SetUp();
        sim::loadProfile(truck(), sim::defaultProfile());
    }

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

} // namespace

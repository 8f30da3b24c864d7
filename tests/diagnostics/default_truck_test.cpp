// Every screen of TVX3 against the default truck (the one the run scripts start): each screen
// the program registers, and the fault table of every controller the truck has, opened through
// the menus as a technician opens them, reaches its working state without an error box or an
// unexpected window.
#include "screen_walk.h"
#include "tvx3_fixture.h"

#include "profile.h"

#include <QAbstractButton>
#include <QDialog>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tvx3test;

struct Route {
    std::string name;                 // the test's name
    std::string screen;               // the screen it ends on
    std::vector<std::string> clicks;  // buttons, from the main menu on
    std::string dialog = {};          // a modal window the last click opens
    std::vector<QString> texts = {};  // what the screen's Text1 then shows
    std::vector<QString> absent = {}; // what it never shows
};

// The fault codes menu's option of each controller.
const std::vector<std::pair<std::string, std::string>> ControllerOptions{
    {"Vehicle", "optVeh"},        {"Engine", "optEng"},
    {"Transmission", "optTrans"}, {"Brakes", "optBrakes"},
    {"Trailer1", "optTrailer1"},  {"Trailer2", "optTrailer2"},
    {"Trailer3", "optTrailer3"},  {"CollisionWarning", "optCollisionWarning"},
};

void PrintTo(const Route& route, std::ostream* out) {
    *out << route.name;
}

std::vector<Route> routes() {
    std::vector<Route> out{
        {"FaultCodesMenu", "FltMenu", {"FaultCodes"}},
        {"ActiveFaults", "ActFaults", {"FaultCodes", "ActiveFaults"}},
        {"DiagnosticTools", "DiagnosticToolsMenu", {"Diagnostics"}},
        {"VehicleInformation", "VehicleInfo", {"Diagnostics", "VehicleInformationDisplay"}},
        {"VehicleHistory", "VehicleHistory", {"Diagnostics", "Command1"}},
        {"SwitchStatus", "SwitchStatusForm", {"Diagnostics", "SwitchStatusDisplay"}},
        {"VehicleDataLog", "VehicleDataLog", {"Diagnostics", "VehicleDataLogDisplay"}},
        {"MaintenanceLog", "VehicleMaintenance", {"Diagnostics", "maintenance"}},
        {"ParameterMenu", "ParamMenu", {"MonitorParams"}},
        {"ParameterMonitor", "ParamMonitor", {"MonitorParams", "NextB"}},
        {"SpecialDiagnostics", "SpecialDiags", {"SpecialDiagnostic"}},
        {"Utilities", "UtilitiesMenu", {"Utilities"}},
        // The tools and dialogs within the screens.
        {"EngineHistory",
         "VehicleHistory",
         {"Diagnostics", "Command1"},
         {},
         // The engine's own records in the 22-byte layout; no never-written slot listed.
         {"  7D04-2B6E    ", "  3F2A-91C0    ", "  3460 Engine Hrs.", "  2140 Engine Hrs."},
         {QString(QChar(0xFF)), "2106", "1970", "4294967295"}},
        {"GovernorToggle",
         "VehicleInfo",
         {"Diagnostics", "VehicleInformationDisplay", "GovernorType"}},
        {"AdaptiveCruiseTool", "DiagnosticToolsMenu", {"Diagnostics", "cmdAdaptCruiseCtlSts"}},
        {"TripReset", "VehicleDataLog", {"Diagnostics", "VehicleDataLogDisplay", "cmdReset"}},
        {"MaintenanceItemReset",
         "VehicleMaintenance",
         {"Diagnostics", "maintenance", "Pause"},
         "MaintReset"},
        {"IdleSpeed", "ParamMonitor", {"MonitorParams", "NextB", "ChangeIdle"}, "IdleSpeed"},
        {"ChassisDynoMode", "SpecialDiags", {"SpecialDiagnostic", "cbChassisDyno"}},
        {"VgtCalibration", "SpecialDiags", {"SpecialDiagnostic", "cbVGTTest"}},
    };
    for (const auto& [name, option] : ControllerOptions)
        out.push_back(
            {"FaultTable" + name, "DefaultController", {"FaultCodes", option, "FaultTable"}});
    return out;
}

class DefaultTruckScreens : public Tvx3Truck, public ::testing::WithParamInterface<Route> {
protected:
    void SetUp() override {
        Tvx3Truck::SetUp();
        sim::loadProfile(truck(), sim::defaultProfile());
    }

    void settle() {
        testsupport::settle([this] { return truck().received().size(); });
    }

    // The route's own dialog is left open for its reads and then closed; any other modal
    // window is recorded and closed.
    void watchModals(const std::string& expected) {
        modals.start([this, expected](QDialog* dialog) {
            if (dialog->objectName().toStdString() != expected)
                return false;
            dialogSeen = true;
            if (++dialogTicks < 50)
                return true;
            shownStatus = window ? window->PromptBox()->text() : QString();
            dialog->reject();
            return true;
        });
    }

    bool dialogSeen = false;
    int dialogTicks = 0;
    QString shownStatus; // the status line while the route's dialog was open

    testsupport::ModalWatch modals;

    std::string shownBoxes() const {
        std::string out;
        for (const platform::ShownMsgBox& box : boxes.shown())
            out += "\n  " + box.title.toStdString() + ": " + box.text.toStdString();
        return out;
    }
};

TEST_P(DefaultTruckScreens, OpensWithoutAnErrorBox) {
    const Route& route = GetParam();
    watchModals(route.dialog);
    started();
    settle();
    for (const std::string& name : route.clicks) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(waitFor([&] {
            auto* b = control<QAbstractButton>(name.c_str());
            return b && b->isEnabled();
        })) << name
            << " never enabled" << shownBoxes();
        click(name.c_str());
        settle();
    }
    ASSERT_NE(screen(route.screen.c_str()), nullptr)
        << route.screen << " is not shown" << shownBoxes();
    testsupport::expectNoErrorBoxOrWindow(route.name, boxes.shown(), modals);
    if (!route.dialog.empty()) {
        EXPECT_TRUE(dialogSeen) << route.dialog << " did not open";
        EXPECT_FALSE(shownStatus.contains("Failed")) << shownStatus.toStdString();
    }
    // Reads that fail report on the status line too.
    EXPECT_FALSE(window->PromptBox()->text().contains("Failed"))
        << route.name << ": " << window->PromptBox()->text().toStdString();
    for (const QString& t : route.texts)
        EXPECT_TRUE(text("Text1").contains(t)) << t.toStdString() << " is not shown";
    for (const QString& t : route.absent)
        EXPECT_FALSE(text("Text1").contains(t)) << t.toStdString() << " is shown";
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, DefaultTruckScreens, ::testing::ValuesIn(routes()),
                         [](const auto& info) { return info.param.name; });

// The routes reach every screen the program registers.
TEST(DefaultTruckRoutes, CoverEveryRegisteredScreen) {
    std::set<std::string> reached;
    for (const Route& r : routes())
        reached.insert(r.screen);
    tvx3::ScreenRegistry registry;
    tvx3::shell::registerScreens(registry);
    tvx3::livedata::registerScreens(registry);
    tvx3::records::registerScreens(registry);
    for (const std::string& command : registry.commands())
        EXPECT_TRUE(reached.contains(command)) << command;
}

} // namespace

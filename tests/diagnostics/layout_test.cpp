// Every screen TVX3 registers, opened against the simulated truck: no control covered, cut or
// crossed by a line, no value wider than its box, at each scroll position; every caption whole;
// a borderless child of the main window. The main window and the windows the screens open have
// the title bar and border of their forms.
#include "conditional_controls.h"
#include "fault_lines.h"
#include "form_frame.h"
#include "profile.h"
#include "tvx3_fixture.h"

#include "diagnostics/livedata/commands.h"
#include "diagnostics/livedata/defaultsmessage.h"
#include "diagnostics/livedata/idlespeed.h"
#include "diagnostics/livedata/parammonitor.h"
#include "diagnostics/records/frmdrvincentive.h"
#include "diagnostics/records/maintreset.h"
#include "diagnostics/shell/frmfltrptconfig.h"
#include "diagnostics/shell/transmittedfaults.h"
#include "forms/geometryfit.h"
#include "session/settings.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tvx3test;
using namespace std::chrono_literals;

namespace {

// The controls of a screen that stand in each other's place: each alternative is shown on its
// own with the others hidden; the controls the screen never shows stay hidden throughout.
struct StandIns {
    std::vector<std::vector<const char*>> alternatives;
    std::vector<const char*> neverShown;
};

const std::map<std::string, StandIns>& standIns() {
    static const std::map<std::string, StandIns> screens = {
        // The self tests' frame holds the gauges, the click test's banks or the VGT modes.
        {"SpecialDiags",
         {.alternatives = {{"Gauge1(1)", "Gauge1(2)", "Gauge1(3)", "Gauge1(4)", "Gauge1(5)",
                            "Gauge1(6)", "Gauge1(7)"},
                           {"Frame4"},
                           {"frVGT"}},
          .neverShown = {"lblZero(0)", "lblZero(1)", "lblZero(2)", "lblZero(3)", "lblZero(4)",
                         "lblZero(5)", "lblZero(6)", "obVGTMode(0)", "obVGTMode(1)",
                         "obVGTMode(2)"}}},
        // The two boxes past the columns are never used.
        {"ParamMenu", {.alternatives = {}, .neverShown = {"ParamList(152)", "ParamList(153)"}}},
        // A report that cannot be read shows its notice in place of the list and its buttons.
        {"frmFltRpt",
         {.alternatives = {{"lblInvalid"}, {"gdFaultInfo", "cmdPrint", "cmdSave", "cmdClear"}},
          .neverShown = {}}},
    };
    return screens;
}

} // namespace

class Layout : public Tvx3Truck {
protected:
    // The faults of the current screen once its reads are done and it is laid out.
    std::vector<std::string> currentFaults() {
        QCoreApplication::processEvents();
        waitFor([] { return QApplication::overrideCursor() == nullptr; }); // reads done
        QCoreApplication::sendPostedEvents();
        return platform::layoutFaults(window->currentScreen());
    }

    // The current screen's faults with the controls it shows only in some truck states shown,
    // one alternative of its stand-ins at a time; the controls back as they were.
    void expectClearWithConditionalControls(const std::string& name) {
        currentFaults(); // reads done
        QWidget* screen = window->currentScreen();
        const auto found = standIns().find(name);
        const StandIns none;
        const StandIns& s = found != standIns().end() ? found->second : none;
        const std::size_t passes = std::max<std::size_t>(1, s.alternatives.size());
        for (std::size_t pass = 0; pass < passes; ++pass) {
            SCOPED_TRACE("alternative " + std::to_string(pass));
            std::vector<const char*> hidden = s.neverShown;
            for (std::size_t other = 0; other < s.alternatives.size(); ++other)
                if (other != pass)
                    hidden.insert(hidden.end(), s.alternatives[other].begin(),
                                  s.alternatives[other].end());
            std::vector<QWidget*> kept; // shown now, hidden in this alternative
            for (const char* n : hidden)
                for (QWidget* w : screen->findChildren<QWidget*>(n))
                    if (!w->isHidden()) {
                        w->hide();
                        kept.push_back(w);
                    }
            const std::vector<QWidget*> shown =
                testsupport::showConditionalControls(screen, hidden);
            const std::vector<std::string> faults = platform::layoutFaults(screen);
            EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
            for (QWidget* w : shown)
                w->hide();
            for (QWidget* w : kept)
                w->show();
        }
    }
};

TEST_F(Layout, EveryRegisteredScreenIsClear) {
    started();
    {
        SCOPED_TRACE("MainMenu");
        const std::vector<std::string> faults = currentFaults();
        EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
        EXPECT_EQ(testsupport::frameFaults(window->currentScreen(), testsupport::ChildForm),
                  std::vector<std::string>{});
    }
    const std::vector<std::string> commands = window->screenRegistry().commands();
    ASSERT_FALSE(commands.empty());
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(window->open(command));
        const std::vector<std::string> faults = currentFaults();
        EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
        EXPECT_EQ(testsupport::frameFaults(window->currentScreen(), testsupport::ChildForm),
                  std::vector<std::string>{})
            << "a borderless child of the main window";
        window->showMainMenu();
    }
    for (const auto& [name, show] : std::vector<std::pair<const char*, void (tvx3::MDIMain::*)()>>{
             {"frmFltRpt", &tvx3::MDIMain::showFltRpt}}) {
        SCOPED_TRACE(name);
        (window.get()->*show)();
        const std::vector<std::string> faults = currentFaults();
        EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
        window->showMainMenu();
    }
}

// The main window and every window the screens open beside it or over it, with the title bar
// and border its form gives it.
TEST_F(Layout, EveryWindowHasTheTitleBarAndBorderOfItsForm) {
    started();
    QWidget* menu = window->currentScreen();
    struct Case {
        const char* name;
        testsupport::FormFrame form;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Case cases[] = {
        // Locked: minimise and close only, neither sized nor maximised.
        {"MDIMain",
         {.window = true, .minimise = true, .maximise = false, .fixedBorder = true},
         nullptr},
        {"frmFltRptConfig",
         {.window = true, .minimise = std::nullopt, .maximise = false, .fixedBorder = false},
         [&] { return std::make_unique<tvx3::frmFltRptConfig>(*window, menu); }},
        // A fixed dialog border, no minimise or maximise box.
        {"TransmittedFaults",
         {.window = true, .minimise = false, .maximise = false, .fixedBorder = true},
         [&] { return std::make_unique<tvx3::TransmittedFaults>(window.get()); }},
        // A fixed single border.
        {"IdleSpeed",
         {.window = true, .minimise = std::nullopt, .maximise = std::nullopt, .fixedBorder = true},
         [&] { return std::make_unique<tvx3::livedata::IdleSpeed>(window.get(), [] {}); }},
        // A fixed border without caption buttons.
        {"defaults_message",
         {.window = true, .minimise = false, .maximise = false, .fixedBorder = true},
         [&] { return std::make_unique<tvx3::livedata::defaults_message>(window.get(), [] {}); }},
        // A fixed single border without minimise and maximise boxes.
        {"frmDrvIncentive",
         {.window = true, .minimise = false, .maximise = false, .fixedBorder = true},
         [] { return std::make_unique<tvx3::records::frmDrvIncentive>(); }},
        // A fixed dialog border without minimise and maximise boxes.
        {"MaintReset",
         {.window = true, .minimise = false, .maximise = false, .fixedBorder = true},
         [&] { return std::make_unique<tvx3::records::MaintReset>(*window, window.get()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> made = c.make ? c.make() : nullptr;
        QWidget* w = made ? made.get() : window.get();
        w->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(w->objectName().toStdString(), c.name);
        EXPECT_EQ(testsupport::frameFaults(w, c.form), std::vector<std::string>{});
    }
}

// The controls a screen shows only in some truck states (the options of a test, a line of a
// later engine) are as clear as the rest.
TEST_F(Layout, EveryRegisteredScreenIsClearWithItsConditionalControlsShown) {
    started();
    const std::vector<std::string> commands = window->screenRegistry().commands();
    ASSERT_FALSE(commands.empty());
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(window->open(command));
        expectClearWithConditionalControls(window->currentScreen()->objectName().toStdString());
        window->showMainMenu();
    }
    SCOPED_TRACE("frmFltRpt");
    window->showFltRpt();
    expectClearWithConditionalControls("frmFltRpt");
    window->showMainMenu();
}

// The default truck brings out the lines of a later-family engine the base truck leaves hidden.
class LayoutOnDefaultTruck : public Layout {
protected:
    void SetUp() override {
        Layout::SetUp();
        sim::loadProfile(truck(), sim::defaultProfile());
    }
};

TEST_F(LayoutOnDefaultTruck, EveryRegisteredScreenIsClear) {
    started();
    for (const std::string& command : window->screenRegistry().commands()) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(window->open(command));
        const std::vector<std::string> faults = currentFaults();
        EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
        window->showMainMenu();
    }
}

// The parameter monitor showing the default truck's values, every catalogue row in turn, in
// each unit system: no value runs under its unit or a neighbour (a distance in kilometres ran
// under "km").
TEST_F(LayoutOnDefaultTruck, TheParameterMonitorWithTheTrucksValuesInEachUnitSystem) {
    started();
    struct System {
        const char* name;
        int index; // the store's Units value
    };
    for (const System system : {System{"English", 0}, System{"Metric", 1}}) {
        SCOPED_TRACE(system.name);
        session::SetUnitFlags(system.index);
        session::SetGlobalVars();
        tvx3::ProgramData& d = tvx3::programData();
        constexpr int Rows = tvx3::ParamMonitor::RowCount;
        for (int first = 0; first < d.ParamCount; first += Rows) {
            SCOPED_TRACE("catalogue rows from " + std::to_string(first));
            for (int row = 0; row < tvx3::ParamCatalogueRows; ++row)
                d.ParamCatalogue[static_cast<std::size_t>(row)].Selected =
                    row >= first && row < first + Rows ? 1 : 0;
            ASSERT_TRUE(window->open(tvx3::livedata::ParamMonitorCommand));
            QPointer<tvx3::ParamMonitor> monitor =
                qobject_cast<tvx3::ParamMonitor*>(window->currentScreen());
            ASSERT_NE(monitor, nullptr);
            // Every slot of the poll's schedule once, so that every value is read.
            const int until = monitor->polls() + 20;
            ASSERT_TRUE(waitFor([&] { return !monitor || monitor->polls() >= until; }, 60s));
            ASSERT_NE(monitor, nullptr);
            const std::vector<std::string> faults = platform::layoutFaults(monitor);
            EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
            window->showMainMenu();
        }
    }
}

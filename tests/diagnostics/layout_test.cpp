// Every screen TVX3 registers, opened against the simulated truck: no control covered, cut or
// crossed by a line, no value wider than its box, at each scroll position; every caption whole.
#include "fault_lines.h"
#include "tvx3_fixture.h"

#include "forms/geometryfit.h"

#include <string>
#include <vector>

using namespace tvx3test;

namespace {} // namespace

class Layout : public Tvx3Truck {
protected:
    // The faults of the current screen once its reads are done and it is laid out.
    std::vector<std::string> currentFaults() {
        QCoreApplication::processEvents();
        waitFor([] { return QApplication::overrideCursor() == nullptr; }); // reads done
        QCoreApplication::sendPostedEvents();
        return platform::layoutFaults(window->currentScreen());
    }
};

TEST_F(Layout, EveryRegisteredScreenIsClear) {
    started();
    {
        SCOPED_TRACE("MainMenu");
        const std::vector<std::string> faults = currentFaults();
        EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
    }
    const std::vector<std::string> commands = window->screenRegistry().commands();
    ASSERT_FALSE(commands.empty());
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(window->open(command));
        const std::vector<std::string> faults = currentFaults();
        EXPECT_TRUE(faults.empty()) << testsupport::faultLines(faults);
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

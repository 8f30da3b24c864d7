#pragma once

// Every screen of QWL3 registered as the program's main registers it, for the tests that drive
// the whole program. The test program is built with KDOR_PUMP_CODES and KDOR_DASH_PARAMETERS,
// the files the build puts beside the program.

#include "screen_fixture.h"

#include "engine/upcal.h"
#include "fleetid/frmoxdrmon.h"
#include "report/registerscreens.h"

namespace screentest {

inline void registerWholeProgram(qwl3::MainMenu& main) {
    qwl3::ScreenRegistry& registry = main.screenRegistry();
    registerProgramScreens(registry);
    qwl3::report::registerScreens(registry);
    registry.add("UPCal", [](QWidget* window, QWidget* hub) -> QWidget* {
        return new qwl3::engine::UPCal(window, hub, KDOR_PUMP_CODES);
    });
    registry.add("frmOXDRMON", [](QWidget* window, QWidget* hub) -> QWidget* {
        return new qwl3::fleetid::FrmOxdRmon(window, hub, KDOR_DASH_PARAMETERS);
    });
}

} // namespace screentest

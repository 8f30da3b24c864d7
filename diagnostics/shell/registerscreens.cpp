/*
 * Ties each command to a factory that builds its screen with the main window as argument.
 * Registering builds no screen: a factory runs when MDIMain::open finds its command, and
 * showScreen then takes the new screen over.
 */
#include "diagnostics/shell/registerscreens.h"

#include "diagnostics/shell/actfaults.h"
#include "diagnostics/shell/defaultcontroller.h"
#include "diagnostics/shell/fltmenu.h"
#include "diagnostics/shell/utilitiesmenu.h"

namespace tvx3::shell {

namespace {

template <class T> ScreenFactory factory() {
    return [](MDIMain& main) -> Screen* { return new T(main); };
}

} // namespace

void registerScreens(ScreenRegistry& registry) {
    registry.add(FaultCodesMenu, factory<FltMenu>());
    registry.add(ActiveFaults, factory<ActFaults>());
    registry.add(FaultTable, factory<DefaultController>());
    registry.add(Utilities, factory<UtilitiesMenu>());
}

} // namespace tvx3::shell

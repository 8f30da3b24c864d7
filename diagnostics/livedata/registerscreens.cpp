#include "diagnostics/livedata/registerscreens.h"

#include "diagnostics/livedata/commands.h"
#include "diagnostics/livedata/parammenu.h"
#include "diagnostics/livedata/parammonitor.h"
#include "diagnostics/livedata/selftestscreen.h"
#include "diagnostics/livedata/switchstatusform.h"

namespace tvx3::livedata {

void registerScreens(ScreenRegistry& registry) {
    registry.add(ParamMenuCommand, [](MDIMain& main) -> Screen* {
        return new ParamMenu(main, ParamMenu::Displays::StandardAndAdvanced);
    });
    registry.add(ParamMonitorCommand,
                 [](MDIMain& main) -> Screen* { return new ParamMonitor(main); });
    registry.add(SwitchStatusCommand,
                 [](MDIMain& main) -> Screen* { return new SwitchStatusForm(main); });
    registry.add(SpecialDiagsCommand,
                 [](MDIMain& main) -> Screen* { return new SpecialDiags(main); });
}

} // namespace tvx3::livedata

#include "diagnostics/livedata/registerscreens.h"

#include "diagnostics/livedata/parammenu.h"

namespace tvx3::livedata {

void registerScreens(ScreenRegistry& registry) {
    registry.add(ParamMenuCommand, [](MDIMain& main) -> Screen* { return new ParamMenu(main); });
}

} // namespace tvx3::livedata

#include "vehiclescreens.h"

#include "mainmenu.h"

namespace qwl3 {

void registerVehicleScreens(MainMenu&) {}

} // namespace qwl3

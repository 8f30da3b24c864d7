#pragma once

namespace qwl3 {

class MainMenu;

// Hands the main menu the screens of the vehicle controller menu's buttons.
void registerVehicleScreens(MainMenu& menu);

} // namespace qwl3

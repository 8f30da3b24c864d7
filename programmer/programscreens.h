#pragma once

#include "screens.h"

namespace qwl3 {

// Registers every subsystem folder's screens for the commands of their hub buttons: the
// screens the program offers.
void registerProgramScreens(ScreenRegistry& registry);

} // namespace qwl3

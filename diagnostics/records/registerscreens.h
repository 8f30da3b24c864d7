#pragma once

#include "diagnostics/shell/screen.h"

namespace tvx3::records {

// Registers the diagnostic tools and vehicle records screens; registered after the shell's,
// they take the place of its stand-ins.
void registerScreens(ScreenRegistry& registry);

} // namespace tvx3::records

#include "diagnostics/shell/screen.h"

#include "diagnostics/shell/mdimain.h"

namespace tvx3 {

Screen::Screen(MDIMain& main) : QWidget(nullptr), main_(main) {}

} // namespace tvx3

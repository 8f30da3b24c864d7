#include "diagnostics/records/registerscreens.h"

namespace tvx3::records {

void registerScreens([[maybe_unused]] ScreenRegistry& registry) {}

} // namespace tvx3::records

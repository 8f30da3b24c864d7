#pragma once

#include "screens.h"

namespace qwl3::features {

// Registers the vehicle controller feature screens (general features, shutdown options,
// vocational features, cab fan control) for the commands of their hub buttons.
void registerScreens(ScreenRegistry& registry);

} // namespace qwl3::features

#pragma once

// Saving the default parameter selection to the settings store, without widgets (the stored
// form is in viewparameters.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace livedata {

enum class SaveOutcome { Saved, KeyNotOpened, ValueNotSet };

// Puts the checked rows (from 0, in catalogue order) into the slots, then writes them as
// "View Parameters". The slots are updated even when the store cannot be written.
SaveOutcome saveDefaultSelection(const std::vector<int>& checkedRows,
                                 std::array<std::int16_t, 60>& selections);

// What the technician is told of a failed save; empty for a save that succeeded.
std::string saveFailureMessage(SaveOutcome outcome);

} // namespace livedata

#include "diagnostics/livedata/paramselection.h"

#include <algorithm>

namespace livedata {

std::string limitHint(bool advancedDisplay) {
    const int limit = advancedDisplay ? AdvancedDisplayLimit : StandardDisplayLimit;
    return "You may select a maximum of " + std::to_string(limit) + " items.";
}

// The limit follows "Only " with a blank of its own, as a number written with its sign place.
std::string standardLimitMessage() {
    return "Only  " + std::to_string(StandardDisplayLimit) +
           " parameters can be selected.  Unselect a parameter.";
}

std::string advancedLimitMessage() {
    return "Only  " + std::to_string(AdvancedDisplayLimit) +
           " parameters can be selected for the advanced display.";
}

CheckOutcome checkLimits(int checkedCount, bool advancedDisplay) {
    return {.overStandard = checkedCount > StandardDisplayLimit,
            .overAdvanced = advancedDisplay && checkedCount > AdvancedDisplayLimit};
}

std::vector<int> defaultRows(const std::array<std::int16_t, 60>& slots, int paramCount) {
    std::vector<int> rows;
    const int examined = std::clamp(paramCount, 0, static_cast<int>(slots.size()));
    for (int k = 0; k < examined; ++k) {
        const int r = slots[static_cast<std::size_t>(k)];
        if (r >= 1 && r <= paramCount)
            rows.push_back(r - 1);
    }
    return rows;
}

} // namespace livedata

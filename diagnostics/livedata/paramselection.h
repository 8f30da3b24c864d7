#pragma once

// The parameter menu's selection rules without widgets: how many rows each display takes,
// the texts that say so, what a new check is allowed, and which rows a stored default
// selection checks.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace livedata {

inline constexpr int StandardDisplayLimit = 30;
inline constexpr int AdvancedDisplayLimit = 7;

// "You may select a maximum of 30 items." (7 with the advanced display).
std::string limitHint(bool advancedDisplay);
// The two limit messages.
std::string standardLimitMessage();
std::string advancedLimitMessage();

// What checking one more box brings, given the checked boxes counted with it: each limit
// broken shows its message (the standard one first); either unchecks the box again.
struct CheckOutcome {
    bool overStandard = false;
    bool overAdvanced = false;
    bool keep() const { return !overStandard && !overAdvanced; }
    bool operator==(const CheckOutcome&) const = default;
};
CheckOutcome checkLimits(int checkedCount, bool advancedDisplay);

// The catalogue rows (from 0) that a default selection checks, in slot order: the slots
// from 0 below paramCount holding a row number from 1 to paramCount.
std::vector<int> defaultRows(const std::array<std::int16_t, 60>& slots, int paramCount);

} // namespace livedata

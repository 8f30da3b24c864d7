#pragma once

// The idle speed change without widgets: the safety conditions, the entry's limits and
// arrow steps, and the PID 188 message that broadcasts the new idle speed.

#include "diagnostics/livedata/pidscale.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace livedata {

inline constexpr int MinimumIdleSpeed = 500;
inline constexpr int MaximumIdleSpeed = 750;

// The vehicle controller's RAM-monitor entries of the safety conditions.
inline constexpr int EngineSpeedEntry = 111; // 2 bytes, signed, least significant first
inline constexpr int ParkBrakeEntry = 203;   // 1 byte, 1 = set
inline constexpr int PedalEntry = 104;       // 2 bytes, the first tested

// What the three reads gave; an empty one failed.
struct IdleConditions {
    std::optional<std::int16_t> engineSpeed;
    std::optional<std::uint8_t> parkBrake;
    std::optional<std::uint8_t> pedal;
};

// Engine running, park brake set, pedal not pressed. A failed read counts as unsafe: the
// engine stopped, the brake released, the pedal pressed.
bool idleConditionsHold(const IdleConditions& c);

// The leading number of the entry's text rounded to a whole number (blanks before it are
// skipped; 0 when there is none).
int leadingNumber(std::string_view text);

// The entry's text on leaving it: raised to the minimum, then lowered to the maximum.
std::string clampedIdleText(std::string_view text);

// The arrows: a step of one inside the limits; Up writes no leading blank, Down one.
std::string idleUpText(std::string_view text);
std::string idleDownText(std::string_view text);

// The entry's first text from the stored PID 188 raw value: rpm with a leading blank.
std::string idleSpeedText(const PidScaleTable& table, std::int32_t raw, bool metric);

// [172, 188, low, high] for the idle speed in rpm.
std::array<std::uint8_t, 4> idleSpeedMessage(const PidScaleTable& table, int rpm, bool metric);

} // namespace livedata

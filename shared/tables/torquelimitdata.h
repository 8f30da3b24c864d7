#pragma once

// Vehicle controller table 3, addressed by its own number (not through the directory): the
// maker's torque limit gear ratio.

namespace tables::TorqueLimitData {

inline constexpr int TableNumber = 3;
// Signed 16-bit, low byte first, in hundredths.
inline constexpr int OemMaxTorqueLimitGearRatio = 20;

} // namespace tables::TorqueLimitData

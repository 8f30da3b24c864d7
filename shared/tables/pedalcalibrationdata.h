#pragma once

// Vehicle controller table 8, addressed by its own number (not through the directory): the
// throttle pedal calibration request bytes. The tool writes 1; the controller reads back 1
// when it is ready and clears the byte when the calibration succeeded.

namespace tables::PedalCalibrationData {

inline constexpr int TableNumber = 8;
// The single pedal of a vehicle with an engine of another make.
inline constexpr int OtherMakePedal = 4;
// The single pedal of the maker's own engine, and the left of dual pedals.
inline constexpr int LeftPedal = 27;
inline constexpr int RightPedal = 28;

} // namespace tables::PedalCalibrationData

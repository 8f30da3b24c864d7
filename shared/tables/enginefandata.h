#pragma once

// Engine controller table 6 of the later engine family: the variable viscous fan size.

namespace tables::EngineFanData {

inline constexpr int TableNumber = 6;
// 0 the standard fan, any other value another fan.
inline constexpr int ViscousFanSize = 7111;

} // namespace tables::EngineFanData

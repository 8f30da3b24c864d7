#pragma once

// The value texts of the drive-control, PTO, general and vocational sections. Numbers go
// through Str in single precision as the controller words are scaled; a value that could not
// be read prints "N/A".

#include "sectionsource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qwl3::report {

inline constexpr std::string_view YesText = "YES";
inline constexpr std::string_view NoText = "NO";

// "YES", "NO", or "N/A" when not known.
std::string flagText(std::optional<bool> set);
// A bit of a word read: "YES" when set.
std::string bitText(std::optional<std::uint16_t> word, std::uint16_t bit);

// rpm x 8: the eighths printed, " rpm".
std::string rpmText(std::optional<std::uint16_t> word);
// rpm/s x 8 / 25, not rounded, " rpm/sec".
std::string rampText(std::optional<std::uint16_t> word);
// The same rounded to a whole number, halves away from zero.
std::string wholeRampText(std::optional<std::uint16_t> word);

enum class SpeedRounding { None, Whole, OneDecimal, TwoDecimals };
// A road speed word (km/h x 256) as word x distance / 412 in the unit's speed text.
float roadSpeedValue(std::uint16_t word, float distance);
std::string roadSpeedText(std::optional<std::uint16_t> word, const SectionUnits& units,
                          SpeedRounding rounding);

} // namespace qwl3::report

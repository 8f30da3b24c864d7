#pragma once

// Temperature conversion and the engine software type.

#include <cstdint>
#include <string_view>

namespace session {

// A temperature in the display unit to degrees Fahrenheit: x * 1.8 + 32 when the kernel's
// MetricUnits or ImperialUnits is set, otherwise x.
float ToFahrenheit(float x);
// Degrees Fahrenheit to the display unit ((x - 32) / 1.8 with metric or imperial units),
// rounded to a whole number, an exact half to the even neighbour.
float FromFahrenheit(float x);

// The engine software type of an engine controller software part number: 4-10 for the
// earlier engine controller, 100-104 for the later engine family, 0 (after the notice
// "Software version of this engine ECU is not supported.") for any other.
std::int16_t EngineSoftwareType(std::string_view partNumber);

} // namespace session

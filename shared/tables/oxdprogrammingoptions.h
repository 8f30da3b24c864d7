#pragma once

// OxdProgrammingOptions (vehicle controller, directory entry 441): which parameter groups the
// dash display may change. Its length stands in directory entry 440, not 442.

#include "tables/parameter.h"

#include <cstdint>

namespace tables::OxdProgrammingOptions {

inline constexpr int Entry = 441;
inline constexpr int LengthEntry = 440;

inline constexpr Parameter OxdProgrammingMask{
    .name = "OxdProgrammingMask", .entry = Entry, .offset = 2, .kind = Kind::Word, .firstStep = 28};

// The masks the fleet display screen writes.
inline constexpr std::uint16_t NoGroup = 0;
inline constexpr std::uint16_t FleetGroup = 0x0A1C;
inline constexpr std::uint16_t OwnerOperatorGroup = 0x0FFF;

inline constexpr const Parameter* Parameters[] = {&OxdProgrammingMask};

} // namespace tables::OxdProgrammingOptions

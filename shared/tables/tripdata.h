#pragma once

// TripData (vehicle controller, directory entry 276, its length at 277): life values that the
// controller keeps in a table rather than behind a RAM-monitor entry. Unsigned 32-bit, low
// byte first.

#include "tables/parameter.h"

namespace tables::TripData {

inline constexpr int Entry = 276;
inline constexpr int LengthEntry = 277;

inline constexpr Parameter SevereEngineOverspeedOccurrences{
    .name = "SevereEngineOverspeedOccurrences", .entry = Entry, .offset = 2, .kind = Kind::Dword};
// 1/8 rpm.
inline constexpr Parameter SevereEngineOverspeedMaximum{.name = "SevereEngineOverspeedMaximum",
                                                        .entry = Entry,
                                                        .offset = 6,
                                                        .kind = Kind::Dword,
                                                        .scale = 8,
                                                        .unit = Unit::Rpm};
inline constexpr Parameter FanClutchCycles{
    .name = "FanClutchCycles", .entry = Entry, .offset = 10, .kind = Kind::Dword};

inline constexpr const Parameter* Parameters[] = {&SevereEngineOverspeedOccurrences,
                                                  &SevereEngineOverspeedMaximum, &FanClutchCycles};

} // namespace tables::TripData

#pragma once

// OxdParameterData (vehicle controller, directory entry 290): the parameters the dash
// display's custom page shows, ten entries of two bytes from offset 2 (the code's low byte,
// then its page, the code / 256), in display order; unused entries hold code 0.

#include "tables/parameter.h"

namespace tables::OxdParameterData {

inline constexpr int Entry = 290;

inline constexpr Parameter OxdParameterEntries{
    .name = "OxdParameterEntries", .entry = Entry, .offset = 2, .length = 20, .kind = Kind::Text};
inline constexpr int EntryCount = 10;

inline constexpr const Parameter* Parameters[] = {&OxdParameterEntries};

} // namespace tables::OxdParameterData

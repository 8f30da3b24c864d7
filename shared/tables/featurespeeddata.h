#pragma once

// FeatureSpeedData (vehicle controller, directory entry 242): the speed limits of the speed
// control features. The parameters the vocational features screen reads and writes; the hand
// throttle, cruise control and PTO screens add theirs.

#include "tables/parameter.h"

namespace tables::FeatureSpeedData {

inline constexpr int Entry = 242;

// Maximum road speed at dropout of each PTO, 1/256 km/h (412 counts per mph).
inline constexpr Parameter Pto1DropoutSpeed{.name = "Pto1DropoutSpeed",
                                            .entry = Entry,
                                            .offset = 82,
                                            .kind = Kind::Word,
                                            .scale = 412,
                                            .unit = Unit::Speed};
inline constexpr Parameter Pto2DropoutSpeed{.name = "Pto2DropoutSpeed",
                                            .entry = Entry,
                                            .offset = 84,
                                            .kind = Kind::Word,
                                            .scale = 412,
                                            .unit = Unit::Speed};
inline constexpr Parameter Pto3DropoutSpeed{.name = "Pto3DropoutSpeed",
                                            .entry = Entry,
                                            .offset = 86,
                                            .kind = Kind::Word,
                                            .scale = 412,
                                            .unit = Unit::Speed};
inline constexpr Parameter Pto4DropoutSpeed{.name = "Pto4DropoutSpeed",
                                            .entry = Entry,
                                            .offset = 88,
                                            .kind = Kind::Word,
                                            .scale = 412,
                                            .unit = Unit::Speed};

inline constexpr const Parameter* Parameters[] = {&Pto1DropoutSpeed, &Pto2DropoutSpeed,
                                                  &Pto3DropoutSpeed, &Pto4DropoutSpeed};

} // namespace tables::FeatureSpeedData

#pragma once

// Conversions between controller times (seconds since 1970-01-01 00:00:00 UTC) and local
// date-times (day numbers from 1899-12-30 with the time of day as the fraction; 1970-01-01 is
// day 25569). Each instant is converted with the zone rules in force at that instant.

#include "session/sessionstate.h"

#include <cstdint>

namespace session {

inline constexpr double UnixEpochDay = 25569.0;

// The local date-time of a controller time, to the whole second.
double SecondsToDate(double seconds);
// The controller time of a local date-time (rounded to the whole second).
double DateToSeconds(double date);

// UTC minus local time now, in seconds.
std::int32_t GetUtcOffset();
// UTC minus local time now, in days, split into the zone's standard bias and the daylight
// correction.
TimeZoneOffsetDays currentTimeZoneOffset();

} // namespace session

#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Milliseconds of a monotonic clock, wrapping at 2^32 (about 49.7 days). Only differences
// between two readings mean anything; take them in unsigned 32-bit arithmetic.
std::uint32_t tickCount();

// Sleeps at least `ms` milliseconds (signals do not cut it short).
void sleepMs(std::uint32_t ms);

// Seconds since 1970-01-01 00:00:00 UTC.
std::int64_t utcNowSeconds();

// A calendar date and time: month 1-12, day 1-31, dayOfWeek 0 (Sunday) to 6.
struct DateTime {
    int year, month, day, hour, minute, second, millisecond, dayOfWeek;

    bool operator==(const DateTime&) const = default;
};

// The date and time of an instant in UTC and in the local zone (the zone rules in force at
// that instant, TZ included). All fields are 0 when the instant is beyond the calendar.
DateTime utcDateTime(std::int64_t secondsSince1970);
DateTime localDateTime(std::int64_t secondsSince1970);

// The instant of a local date and time (millisecond and dayOfWeek are not used); daylight
// saving time is worked out from the zone rules. A time that falls in the hour skipped when
// the clocks go forward is read with the offset in force before the change; one in the hour
// repeated when they go back gives one of its two instants. nullopt for a
// date or time that does not exist in the calendar (February 30, hour 24, ...) or a year
// outside 1-9999.
std::optional<std::int64_t> localToUtcSeconds(const DateTime& local);

// Local time minus UTC at that instant, in seconds.
int utcOffsetSeconds(std::int64_t secondsSince1970);

DateTime localNow();
DateTime utcNow();

} // namespace platform

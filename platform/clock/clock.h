#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The tool's time source for pauses, time-outs and timer intervals. In the programs it runs
// at the real rate, and every wait lasts exactly its milliseconds. A test may run it faster
// (tests/support/test_clock.h is the only place that can): the code keeps its specified
// milliseconds, and a wait of `ms` lasts ms / speed real milliseconds, but never less than
// min(ms, floor), where the floor of a time-out for a reply is longer than that of a pause.
// The floors keep what the datalink library delivers at its own, real pace in time.

// How the clock runs: in the programs {1, 0, 0}.
struct ClockRate {
    int speed = 1;        // clock milliseconds for each real one
    int pauseFloorMs = 0; // no pause or timer interval lasts less (or less than itself)
    int replyFloorMs = 0; // no time-out for a reply lasts less (or less than itself)
};

ClockRate clockRate();

// Milliseconds of a monotonic clock, wrapping at 2^32 (about 49.7 days). Only differences
// between two readings mean anything; take them in unsigned 32-bit arithmetic.
std::uint32_t tickCount();

// The end of a wait of `ms` milliseconds of the clock started now (0 or less: already over).
class Deadline {
public:
    // A pause.
    explicit Deadline(std::int64_t ms) : Deadline(ms, false) {}
    // A time-out for a reply from a controller.
    static Deadline forReply(std::int64_t ms);

    bool passed() const;
    // Real nanoseconds left, 0 once passed.
    std::int64_t remainingNs() const;

private:
    friend void sleepMs(std::uint32_t ms);
    Deadline(std::int64_t ms, bool reply);
    std::int64_t end_; // real monotonic nanoseconds
};

// Sleeps for a pause of `ms` milliseconds of the clock (signals do not cut it short).
void sleepMs(std::uint32_t ms);

// The real milliseconds a timer interval of `ms` milliseconds of the clock lasts, rounded up:
// `ms` itself at the real rate. Zero and negative values stay as they are.
int realMs(int ms);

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

#include "session/datetime.h"

#include "clock/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace session {

namespace {

constexpr std::int64_t SecondsPerDay = 86400;

// Days since 1970-01-01 of a calendar date.
std::int64_t daysFromCivil(int year, int month, int day) {
    const std::chrono::year_month_day ymd{std::chrono::year{year},
                                          std::chrono::month{static_cast<unsigned>(month)},
                                          std::chrono::day{static_cast<unsigned>(day)}};
    return std::chrono::sys_days{ymd}.time_since_epoch().count();
}

platform::DateTime civilFromLocalSeconds(std::int64_t localSeconds) {
    const std::int64_t days = localSeconds >= 0
                                  ? localSeconds / SecondsPerDay
                                  : -((-localSeconds + SecondsPerDay - 1) / SecondsPerDay);
    const std::int64_t timeOfDay = localSeconds - days * SecondsPerDay;
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
    platform::DateTime dt{};
    dt.year = static_cast<int>(ymd.year());
    dt.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    dt.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    dt.hour = static_cast<int>(timeOfDay / 3600);
    dt.minute = static_cast<int>(timeOfDay / 60 % 60);
    dt.second = static_cast<int>(timeOfDay % 60);
    return dt;
}

} // namespace

double SecondsToDate(double seconds) {
    if (!std::isfinite(seconds))
        return UnixEpochDay;
    const auto s = static_cast<std::int64_t>(std::llround(seconds));
    const platform::DateTime dt = platform::localDateTime(s);
    if (dt.year == 0) // beyond the calendar
        return UnixEpochDay + static_cast<double>(s) / SecondsPerDay;
    const std::int64_t timeOfDay = dt.hour * 3600 + dt.minute * 60 + dt.second;
    return UnixEpochDay + static_cast<double>(daysFromCivil(dt.year, dt.month, dt.day)) +
           static_cast<double>(timeOfDay) / SecondsPerDay;
}

double DateToSeconds(double date) {
    if (!std::isfinite(date))
        return 0;
    // Local seconds since 1970-01-01 00:00 of the local calendar, to the whole second.
    const auto local =
        static_cast<std::int64_t>(std::llround((date - UnixEpochDay) * SecondsPerDay));
    const auto utc = platform::localToUtcSeconds(civilFromLocalSeconds(local));
    if (!utc)
        return static_cast<double>(local);
    return static_cast<double>(*utc);
}

std::int32_t GetUtcOffset() {
    return -platform::utcOffsetSeconds(platform::utcNowSeconds());
}

TimeZoneOffsetDays currentTimeZoneOffset() {
    const std::int64_t now = platform::utcNowSeconds();
    const platform::DateTime today = platform::utcDateTime(now);
    // Standard time is the smaller of the offsets in January and July.
    const std::int64_t january = daysFromCivil(today.year, 1, 1) * SecondsPerDay;
    const std::int64_t july = daysFromCivil(today.year, 7, 1) * SecondsPerDay;
    const int standard =
        std::min(platform::utcOffsetSeconds(january), platform::utcOffsetSeconds(july));
    const int current = platform::utcOffsetSeconds(now);
    TimeZoneOffsetDays offset;
    offset.bias = -static_cast<double>(standard) / SecondsPerDay;
    offset.daylight = -static_cast<double>(current - standard) / SecondsPerDay;
    return offset;
}

} // namespace session

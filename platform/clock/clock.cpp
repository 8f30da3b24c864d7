#include "clock/clock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>

namespace platform {

namespace {

timespec now(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts;
}

DateTime fromTm(const std::tm& tm, int millisecond) {
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,  tm.tm_hour,
            tm.tm_min,         tm.tm_sec,     millisecond, tm.tm_wday};
}

static_assert(sizeof(std::time_t) >= 8, "instants after 2038 need a 64-bit time_t");

// Every int64 instant fits a time_t; its year may still overflow the calendar.
DateTime convert(std::int64_t seconds, int millisecond, bool local) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (local) {
        tzset(); // pick up a changed TZ
        if (!localtime_r(&t, &tm))
            return {};
    } else if (!gmtime_r(&t, &tm)) {
        return {};
    }
    return fromTm(tm, millisecond);
}

bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool isValid(const DateTime& d) {
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= daysInMonth(d.year, d.month) && d.hour >= 0 && d.hour <= 23 && d.minute >= 0 &&
           d.minute <= 59 && d.second >= 0 && d.second <= 59 && d.millisecond >= 0 &&
           d.millisecond <= 999;
}

constexpr std::int64_t NsPerMs = 1000000;
constexpr std::int64_t NsPerSecond = 1000000000;

std::int64_t monotonicNs() {
    const timespec ts = now(CLOCK_MONOTONIC);
    return std::int64_t{ts.tv_sec} * NsPerSecond + ts.tv_nsec;
}

// The rate and the reading taken when it last changed, so that a change never makes the tick
// count jump. At the rate of the programs from the start the tick count is the monotonic
// clock itself.
struct RateState {
    ClockRate rate;
    std::int64_t realBase = 0;
    std::int64_t clockBase = 0;

    std::int64_t clockNs(std::int64_t real) const {
        return clockBase + (real - realBase) * rate.speed;
    }
};

std::mutex stateLock;
RateState state;

RateState currentState() {
    const std::lock_guard lock(stateLock);
    return state;
}

// The real nanoseconds of a wait of `ms` clock milliseconds with this floor.
std::int64_t realWaitNs(std::int64_t ms, const ClockRate& rate, int floorMs) {
    if (ms <= 0)
        return 0;
    const std::int64_t scaled = (ms * NsPerMs + rate.speed - 1) / rate.speed;
    return std::max(scaled, std::min(ms, std::int64_t{floorMs}) * NsPerMs);
}

} // namespace

// Declared for tests only, in tests/support/test_clock.h.
void setClockRate(const ClockRate& rate);

void setClockRate(const ClockRate& rate) {
    const std::lock_guard lock(stateLock);
    const std::int64_t real = monotonicNs();
    state.clockBase = state.clockNs(real);
    state.realBase = real;
    state.rate = {std::max(rate.speed, 1), std::max(rate.pauseFloorMs, 0),
                  std::max(rate.replyFloorMs, 0)};
}

ClockRate clockRate() {
    return currentState().rate;
}

std::uint32_t tickCount() {
    const RateState s = currentState();
    return static_cast<std::uint32_t>(s.clockNs(monotonicNs()) / NsPerMs);
}

Deadline::Deadline(std::int64_t ms, bool reply) {
    const ClockRate rate = currentState().rate;
    end_ = monotonicNs() + realWaitNs(ms, rate, reply ? rate.replyFloorMs : rate.pauseFloorMs);
}

Deadline Deadline::forReply(std::int64_t ms) {
    return Deadline(ms, true);
}

bool Deadline::passed() const {
    return monotonicNs() >= end_;
}

std::int64_t Deadline::remainingNs() const {
    return std::max<std::int64_t>(end_ - monotonicNs(), 0);
}

void sleepMs(std::uint32_t ms) {
    // Sleeps to the deadline's own end: an end taken from a second reading of the clock would
    // come early by whatever preemption fell between the two readings.
    const Deadline end(ms);
    timespec until{};
    until.tv_sec = static_cast<std::time_t>(end.end_ / NsPerSecond);
    until.tv_nsec = static_cast<long>(end.end_ % NsPerSecond);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

int realMs(int ms) {
    if (ms <= 0)
        return ms;
    const ClockRate rate = currentState().rate;
    return static_cast<int>((realWaitNs(ms, rate, rate.pauseFloorMs) + NsPerMs - 1) / NsPerMs);
}

std::int64_t utcNowSeconds() {
    return now(CLOCK_REALTIME).tv_sec;
}

DateTime utcDateTime(std::int64_t secondsSince1970) {
    return convert(secondsSince1970, 0, false);
}

DateTime localDateTime(std::int64_t secondsSince1970) {
    return convert(secondsSince1970, 0, true);
}

std::optional<std::int64_t> localToUtcSeconds(const DateTime& local) {
    if (!isValid(local))
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_isdst = -1;
    tm.tm_wday = -1; // stays -1 only when mktime fails (-1 is also a valid result)
    const std::time_t t = std::mktime(&tm);
    if (tm.tm_wday < 0)
        return std::nullopt;
    return static_cast<std::int64_t>(t);
}

int utcOffsetSeconds(std::int64_t secondsSince1970) {
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm tm{};
    tzset();
    if (!localtime_r(&t, &tm))
        return 0;
    return static_cast<int>(tm.tm_gmtoff);
}

DateTime localNow() {
    const timespec ts = now(CLOCK_REALTIME);
    return convert(ts.tv_sec, static_cast<int>(ts.tv_nsec / 1000000), true);
}

DateTime utcNow() {
    const timespec ts = now(CLOCK_REALTIME);
    return convert(ts.tv_sec, static_cast<int>(ts.tv_nsec / 1000000), false);
}

} // namespace platform

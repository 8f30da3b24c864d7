#include "clock/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>

using platform::DateTime;

namespace platform {

// For test messages.
std::ostream& operator<<(std::ostream& os, const DateTime& d) {
    return os << d.year << '-' << d.month << '-' << d.day << ' ' << d.hour << ':' << d.minute << ':'
              << d.second << '.' << d.millisecond << " wday " << d.dayOfWeek;
}

} // namespace platform

namespace {

// Runs a test under a fixed time zone and puts the previous one back afterwards.
class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        oldTz_ = tz ? tz : "";
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void useZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    bool hadTz_ = false;
    std::string oldTz_;
};

std::uint64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

TEST(Clock, TickCountIsTheMonotonicMillisecondsModulo32Bits) {
    const std::uint64_t before = monotonicMs();
    const std::uint32_t tick = platform::tickCount();
    const std::uint64_t after = monotonicMs();
    // In 32-bit arithmetic the tick lies between the two readings, across a wrap too.
    EXPECT_LE(static_cast<std::uint32_t>(tick - static_cast<std::uint32_t>(before)),
              static_cast<std::uint32_t>(after - before));
}

TEST(Clock, SleepLastsAtLeastItsTime) {
    const std::uint32_t start = platform::tickCount();
    platform::sleepMs(30);
    EXPECT_GE(static_cast<std::uint32_t>(platform::tickCount() - start), 30u);
    platform::sleepMs(0);
}

TEST(Clock, NowAgreesWithTheSystemClock) {
    // time() reads a coarse clock that can lag the precise one by a tick, so the bounds come
    // from the precise clock too.
    const auto realSeconds = [] {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<std::time_t>(ts.tv_sec);
    };
    const std::time_t before = realSeconds();
    const std::int64_t seconds = platform::utcNowSeconds();
    const DateTime utc = platform::utcNow();
    const std::time_t after = realSeconds();
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);

    std::tm tm{};
    tm.tm_year = utc.year - 1900;
    tm.tm_mon = utc.month - 1;
    tm.tm_mday = utc.day;
    tm.tm_hour = utc.hour;
    tm.tm_min = utc.minute;
    tm.tm_sec = utc.second;
    const std::time_t back = timegm(&tm);
    EXPECT_GE(back, before);
    EXPECT_LE(back, after);
    EXPECT_GE(utc.millisecond, 0);
    EXPECT_LE(utc.millisecond, 999);
}

TEST(Clock, UtcDateTimes) {
    const struct {
        std::int64_t seconds;
        DateTime expected;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0, 0, 4}},
        {-1, {1969, 12, 31, 23, 59, 59, 0, 3}},
        {951782400, {2000, 2, 29, 0, 0, 0, 0, 2}},
        {2147483647, {2038, 1, 19, 3, 14, 7, 0, 2}},
        {2147483648, {2038, 1, 19, 3, 14, 8, 0, 2}},
        {4294967295, {2106, 2, 7, 6, 28, 15, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::utcDateTime(c.seconds), c.expected) << c.seconds;
}

TEST_F(ZoneTest, LocalTimesFollowTheZoneRulesOfEachInstant) {
    const struct {
        const char* zone;
        std::int64_t seconds;
        DateTime local;
        int offset;
    } cases[] = {
        // Whole-hour zone with daylight saving time.
        {"America/Chicago", 1705320000, {2024, 1, 15, 6, 0, 0, 0, 1}, -21600},
        {"America/Chicago", 1721044800, {2024, 7, 15, 7, 0, 0, 0, 1}, -18000},
        {"America/Chicago", 1710057599, {2024, 3, 10, 1, 59, 59, 0, 0}, -21600},
        {"America/Chicago", 1710057600, {2024, 3, 10, 3, 0, 0, 0, 0}, -18000},
        // Half-hour zones, one without and one with daylight saving time; the southern one
        // is on summer time in January.
        {"Asia/Kolkata", 1717200000, {2024, 6, 1, 5, 30, 0, 0, 6}, 19800},
        {"Australia/Adelaide", 1705276800, {2024, 1, 15, 10, 30, 0, 0, 1}, 37800},
        {"Australia/Adelaide", 1721001600, {2024, 7, 15, 9, 30, 0, 0, 1}, 34200},
        {"Australia/Adelaide", 1728145799, {2024, 10, 6, 1, 59, 59, 0, 0}, 34200},
        {"Australia/Adelaide", 1728145800, {2024, 10, 6, 3, 0, 0, 0, 0}, 37800},
        // After 2038, including the last unsigned 32-bit second.
        {"America/Chicago", 2224756800, {2040, 7, 1, 7, 0, 0, 0, 0}, -18000},
        {"America/Chicago", 2209032000, {2040, 1, 1, 6, 0, 0, 0, 0}, -21600},
        {"America/Chicago", 4294967295, {2106, 2, 7, 0, 28, 15, 0, 0}, -21600},
        {"Australia/Adelaide", 2209032000, {2040, 1, 1, 22, 30, 0, 0, 0}, 37800},
        {"Australia/Adelaide", 4294967295, {2106, 2, 7, 16, 58, 15, 0, 0}, 37800},
        {"Asia/Kolkata", 4294967295, {2106, 2, 7, 11, 58, 15, 0, 0}, 19800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
        useZone(c.zone);
        EXPECT_EQ(platform::localDateTime(c.seconds), c.local);
        EXPECT_EQ(platform::utcOffsetSeconds(c.seconds), c.offset);
        EXPECT_EQ(platform::localToUtcSeconds(c.local), c.seconds);
    }
}

TEST_F(ZoneTest, ZoneChangesTakeEffectWithoutRestart) {
    useZone("Asia/Kolkata");
    EXPECT_EQ(platform::utcOffsetSeconds(0), 19800);
    setenv("TZ", "America/Chicago", 1); // no tzset here: the layer must notice
    EXPECT_EQ(platform::utcOffsetSeconds(0), -21600);
    setenv("TZ", "Australia/Adelaide", 1);
    EXPECT_EQ(platform::localDateTime(1721001600).hour, 9);
}

TEST_F(ZoneTest, LocalToUtcRoundTripsThroughAYear) {
    for (const char* zone : {"America/Chicago", "Australia/Adelaide", "Asia/Kolkata"}) {
        useZone(zone);
        // 2024 in steps just under an hour, so every time of day and both changes are met.
        for (std::int64_t t = 1704067200; t < 1735689600; t += 3541) {
            const DateTime local = platform::localDateTime(t);
            const auto back = platform::localToUtcSeconds(local);
            ASSERT_TRUE(back) << zone << ' ' << t;
            // In the repeated hour the same local time names two instants; either is right.
            if (*back != t) {
                EXPECT_EQ(platform::localDateTime(*back), local) << zone << ' ' << t;
                EXPECT_EQ(std::abs(*back - t), 3600) << zone << ' ' << t;
            }
        }
    }
}

TEST_F(ZoneTest, TimesAroundTheChangesOfTheClock) {
    useZone("America/Chicago");
    // 02:30 does not exist on 2024-03-10: read with standard time, it is 03:30 daylight time.
    EXPECT_EQ(platform::localToUtcSeconds({2024, 3, 10, 2, 30, 0, 0, 0}), 1710059400);
    // 01:30 happens twice on 2024-11-03.
    const auto repeated = platform::localToUtcSeconds({2024, 11, 3, 1, 30, 0, 0, 0});
    ASSERT_TRUE(repeated);
    EXPECT_TRUE(*repeated == 1730615400 || *repeated == 1730619000) << *repeated;

    useZone("Australia/Adelaide");
    EXPECT_EQ(platform::localToUtcSeconds({2024, 10, 6, 2, 30, 0, 0, 0}), 1728147600);
}

TEST_F(ZoneTest, InvalidLocalTimesAreRefused) {
    useZone("America/Chicago");
    const DateTime bad[] = {
        {2024, 0, 1, 0, 0, 0, 0, 0},  {2024, 13, 1, 0, 0, 0, 0, 0},   {2024, 1, 0, 0, 0, 0, 0, 0},
        {2024, 1, 32, 0, 0, 0, 0, 0}, {2023, 2, 29, 0, 0, 0, 0, 0},   {2024, 2, 30, 0, 0, 0, 0, 0},
        {2100, 2, 29, 0, 0, 0, 0, 0}, {2024, 4, 31, 0, 0, 0, 0, 0},   {2024, 1, 1, 24, 0, 0, 0, 0},
        {2024, 1, 1, -1, 0, 0, 0, 0}, {2024, 1, 1, 0, 60, 0, 0, 0},   {2024, 1, 1, 0, 0, 60, 0, 0},
        {2024, 1, 1, 0, 0, -1, 0, 0}, {2024, 1, 1, 0, 0, 0, 1000, 0}, {0, 1, 1, 0, 0, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0, 0, 0},
    };
    for (const auto& d : bad)
        EXPECT_EQ(platform::localToUtcSeconds(d), std::nullopt) << d;

    EXPECT_TRUE(platform::localToUtcSeconds({2024, 2, 29, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(platform::localToUtcSeconds({2000, 2, 29, 23, 59, 59, 999, 0}));
    // The day of the week is not read.
    EXPECT_EQ(platform::localToUtcSeconds({2024, 1, 15, 6, 0, 0, 0, 5}), 1705320000);
    // Local midnight before the epoch is a valid instant too (mktime's -1 included).
    EXPECT_EQ(platform::localToUtcSeconds({1969, 12, 31, 17, 59, 59, 0, 0}), -1);
}

TEST_F(ZoneTest, LocalNowMatchesUtcNow) {
    useZone("Asia/Kolkata");
    const std::int64_t before = platform::utcNowSeconds();
    const DateTime local = platform::localNow();
    const std::int64_t after = platform::utcNowSeconds();
    const auto seconds = platform::localToUtcSeconds(local);
    ASSERT_TRUE(seconds);
    EXPECT_GE(*seconds, before);
    EXPECT_LE(*seconds, after);
}

#include "recording_dialogs.h"

#include "session/datetime.h"
#include "session/settings.h"

#include "fixed_zone.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace session;

namespace {

using testsupport::FixedZone;

std::int64_t daysSince1970(int y, int m, int d) {
    using namespace std::chrono;
    return sys_days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}
        .time_since_epoch()
        .count();
}

double date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return 25569.0 + static_cast<double>(daysSince1970(y, mo, d)) +
           (h * 3600 + mi * 60 + s) / 86400.0;
}

double utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return static_cast<double>(daysSince1970(y, mo, d) * 86400 + h * 3600 + mi * 60 + s);
}

constexpr double OneSecond = 1.0 / 86400;

} // namespace

TEST(TimeConversions, ControllerTimesInEachZone) {
    struct Case {
        const char* zone;
        double seconds;
        double local;
    } cases[] = {
        // Five hours west, no daylight saving time.
        {"EST5", 0, date(1969, 12, 31, 19)},
        {"EST5", 86400, date(1970, 1, 1, 19)},
        {"UTC0", 86399, date(1970, 1, 1, 23, 59, 59)},
        // Half-hour zones.
        {"IST-5:30", 0, date(1970, 1, 1, 5, 30)},
        {"NST3:30NDT,M3.2.0,M11.1.0", utc(2023, 1, 10, 12), date(2023, 1, 10, 8, 30)},
        {"NST3:30NDT,M3.2.0,M11.1.0", utc(2023, 7, 10, 12), date(2023, 7, 10, 9, 30)},
        // Both daylight-saving periods, north and south.
        {"EST5EDT,M3.2.0,M11.1.0", utc(2023, 1, 15, 12), date(2023, 1, 15, 7)},
        {"EST5EDT,M3.2.0,M11.1.0", utc(2023, 7, 1, 12), date(2023, 7, 1, 8)},
        {"ACST-9:30ACDT,M10.1.0,M4.1.0/3", utc(2023, 1, 15, 12), date(2023, 1, 15, 22, 30)},
        {"ACST-9:30ACDT,M10.1.0,M4.1.0/3", utc(2023, 7, 1, 12), date(2023, 7, 1, 21, 30)},
        // The top of the controller's range.
        {"UTC0", 4294967295.0, date(2106, 2, 7, 6, 28, 15)},
    };
    for (const auto& c : cases) {
        FixedZone zone(c.zone);
        EXPECT_NEAR(SecondsToDate(c.seconds), c.local, OneSecond / 10)
            << c.zone << " " << c.seconds;
        EXPECT_EQ(DateToSeconds(c.local), c.seconds) << c.zone << " " << c.seconds;
    }
}

TEST(TimeConversions, RoundTripAcrossAYear) {
    for (const char* tz : {"EST5EDT,M3.2.0,M11.1.0", "IST-5:30", "ACST-9:30ACDT,M10.1.0,M4.1.0/3",
                           "CET-1CEST,M3.5.0,M10.5.0/3"}) {
        FixedZone zone(tz);
        for (double s = utc(2024, 1, 1); s < utc(2025, 1, 1); s += 86400 * 7 + 3607)
            EXPECT_EQ(DateToSeconds(SecondsToDate(s)), s) << tz << " " << s;
    }
}

TEST(TimeConversions, TimeOfDayRoundsIntoTheNextDay) {
    FixedZone zone("UTC0");
    EXPECT_EQ(DateToSeconds(date(1970, 1, 1) + 86399.7 / 86400), 86400.0);
    EXPECT_EQ(DateToSeconds(date(1970, 1, 1, 23, 59, 59)), 86399.0);
}

TEST(TimeConversions, SkippedHourReadsWithTheOffsetBeforeTheChange) {
    FixedZone zone("EST5EDT,M3.2.0,M11.1.0");
    // 02:30 does not exist on 2023-03-12; read as standard time.
    EXPECT_EQ(DateToSeconds(date(2023, 3, 12, 2, 30)), utc(2023, 3, 12, 7, 30));
}

TEST(ZoneOffsets, UtcOffsetIsExactForHalfHourZones) {
    struct Case {
        const char* zone;
        int offset;
        double bias;
    } cases[] = {
        {"EST5", 18000, 5.0 / 24},
        {"IST-5:30", -19800, -5.5 / 24},
        {"UTC0", 0, 0},
        {"NPT-5:45", -20700, -5.75 / 24},
    };
    for (const auto& c : cases) {
        FixedZone zone(c.zone);
        EXPECT_EQ(GetUtcOffset(), c.offset) << c.zone;
        const TimeZoneOffsetDays tz = currentTimeZoneOffset();
        EXPECT_DOUBLE_EQ(tz.bias, c.bias) << c.zone;
        EXPECT_DOUBLE_EQ(tz.daylight, 0) << c.zone;
    }
}

TEST(ZoneOffsets, DaylightCorrectionAddsToTheBias) {
    for (const char* tz : {"EST5EDT,M3.2.0,M11.1.0", "ACST-9:30ACDT,M10.1.0,M4.1.0/3"}) {
        FixedZone zone(tz);
        const TimeZoneOffsetDays offset = currentTimeZoneOffset();
        EXPECT_TRUE(offset.daylight == 0 || std::abs(offset.daylight + 1.0 / 24) < 1e-12) << tz;
        EXPECT_NEAR((offset.bias + offset.daylight) * 86400, GetUtcOffset(), 1e-6) << tz;
    }
    FixedZone zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_DOUBLE_EQ(currentTimeZoneOffset().bias, 5.0 / 24);
}

TEST(ZoneOffsets, ReadersStoreTheOffsets) {
    testsupport::TempHome home;
    FixedZone zone("IST-5:30");
    sessiontest::freshSession(qwl3Profile());
    GetProgConfig();
    EXPECT_EQ(sessionState().settings.UtcOffset, -19800);
    sessiontest::freshSession(tvx3Profile());
    ReadSettings();
    EXPECT_DOUBLE_EQ(sessionState().settings.TimeZoneOffset.bias, -5.5 / 24);
    EXPECT_DOUBLE_EQ(sessionState().settings.TimeZoneOffset.daylight, 0);
}

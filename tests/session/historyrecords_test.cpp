// Programming history records without a controller: group offsets per software step, both
// engine families' byte orders, the record a summary shows and the one a writer overwrites,
// and the summary texts.
#include "session/historyrecords.h"

#include "fixed_zone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>

using namespace session;

namespace {

using testsupport::FixedZone;

// Takes ints so that values such as 0xFF can be listed unsigned and zero bytes are kept, where a
// string built from a literal would stop at the first zero.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// A stored 16-byte record.
std::string record(const std::string& location, std::uint32_t time) {
    return EncodeProgHistoryRecord(location, time);
}

// The locations are all blank, so only the times can decide which record is picked.
std::vector<ProgHistoryRecord> records(std::initializer_list<std::uint32_t> times) {
    std::vector<ProgHistoryRecord> out;
    for (auto t : times)
        out.push_back({std::string(12, ' '), t});
    return out;
}

constexpr std::uint32_t June1 = 1717245010; // 2024-06-01 12:30:10 UTC

} // namespace

// Each expected offset is 2 + group * records * 16, as groups of 16-byte records follow a 2-byte
// start. Step 52, group 3 with 3 records a group gives 2 + 3 * 3 * 16 = 146; group 0 begins at 2
// whatever the step.
TEST(HistoryRecords, GroupOffsetsPerStep) {
    struct Case {
        int step;
        int group;
        int records;
        int offset;
    } cases[] = {
        {52, 3, 3, 146},  {43, 1, 3, 50}, {76, 2, 5, 162},  {69, 3, 5, 242},  {79, 1, 5, 82},
        {36, 1, 10, 162}, {41, 0, 10, 2}, {12, 3, 10, 482}, {64, 2, 10, 322}, {45, 2, 10, 322},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step) + ", group " + std::to_string(c.group));
        EXPECT_EQ(HistoryRecordsPerGroup(c.step), c.records);
        EXPECT_EQ(HistoryGroupOffset(c.step, c.group), c.offset);
    }
}

// The zero byte between A and B must come back as a blank, and the time bytes 04 03 02 01 as
// 0x01020304. The input is 36 bytes: two records and 4 bytes over, which are dropped.
TEST(HistoryRecords, SixteenByteRecordsLeastSignificantFirst) {
    const std::string stored =
        bytes({'A', 0, 'B', ' ', 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x03, 0x02, 0x01}) +
        record("SECOND", 0xFFFFFFFF) + "tail";
    const auto r = SplitProgHistory(stored);
    ASSERT_EQ(r.size(), 2u) << "bytes short of a record are not one";
    EXPECT_EQ(r[0], (ProgHistoryRecord{"A B         ", 0x01020304}));
    EXPECT_EQ(r[1], (ProgHistoryRecord{"SECOND      ", 0xFFFFFFFF}));
    EXPECT_TRUE(SplitProgHistory(std::string(1, '\0')).empty()) << "what a failed read leaves";

    // Nine characters get three blanks, so the time starts at byte 12 whatever the length of the
    // location.
    EXPECT_EQ(EncodeProgHistoryRecord("ABCD-1234", 0x0A0B0C0D),
              "ABCD-1234   " + bytes({0x0D, 0x0C, 0x0B, 0x0A}));
    EXPECT_EQ(EncodeProgHistoryRecord("Brellin   ", 1).size(), 16u);
    EXPECT_EQ(EncodeProgHistoryRecord("THIRTEEN-CHAR", 1).substr(0, 12), "THIRTEEN-CHA")
        << "a longer location is cut, so the time stays in its place";
}

// Both searches keep the first of equal candidates. In 100, 50, 50, 200 and larger, the writer
// takes index 1, not 2. An empty slot goes before the smallest time: 7, 8, Z, Z gives 2. The
// newest search has no such rule for dashes, which win there as a plain large number. An empty
// group also yields 0, so a caller must check for records before using the index.
TEST(HistoryRecords, NewestShownOldestOrFirstEmptyOverwritten) {
    constexpr auto Z = EmptyTimeZeros;
    constexpr auto D = EmptyTimeDashes;
    struct Case {
        const char* name;
        std::vector<ProgHistoryRecord> group;
        std::size_t newest;
        std::size_t overwritten;
    } cases[] = {
        {"all empty", records({Z, Z, Z, Z, Z, Z, Z, Z, Z, Z}), 0, 0},
        {"times 100, 50, 50, 200 then larger",
         records({100, 50, 50, 200, 300, 400, 500, 600, 700, 800}), 9, 1},
        {"equal largest: the earlier", records({5, 9, 9, 1}), 1, 3},
        {"first empty slot after written ones", records({7, 8, Z, Z}), 1, 2},
        {"dashes are empty for writers only", records({D, 7, 8}), 0, 0},
        {"zeros lose to every time", records({3, Z, 2}), 0, 1},
        {"one record", records({42}), 0, 0},
        {"none", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NewestProgHistory(c.group), c.newest);
        EXPECT_EQ(OldestProgHistory(c.group), c.overwritten);
    }
}

// A record here is 22 bytes: 12 of location, 4 of time, 4 of hours and 2 of mask. Hours 00 01 86
// A0 read as 100000. The mask 80 01 must read as 0x8001 and not be sign-extended to a negative
// number.
TEST(HistoryRecords, Edc7RecordsMostSignificantFirst) {
    const std::string stored =
        "DEALER 01   " + bytes({0x11, 0x22, 0x33, 0x44, 0x00, 0x01, 0x86, 0xA0, 0x80, 0x01});
    const Edc7HistoryRecord r = DecodeEdc7HistoryRecord(stored);
    EXPECT_EQ(r.location, "DEALER 01   ");
    EXPECT_EQ(r.time, 0x11223344);
    EXPECT_EQ(r.hours, 100000);
    EXPECT_EQ(r.mask, 0x8001);
    EXPECT_EQ(EncodeEdc7HistoryRecord(r), stored);

    // The time is the largest unsigned 32-bit value, which a conversion through a signed int would
    // spoil. Of the mask 0x12345678 only 0x5678 fits the two bytes.
    Edc7HistoryRecord wide{"SHORT", 4294967295.0, 7, 0x12345678};
    EXPECT_EQ(EncodeEdc7HistoryRecord(wide),
              "SHORT       " + bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 7, 0x56, 0x78}))
        << "the mask's low 16 bits";

    // A record filled with one of these bytes decodes to the default record, not to a time such as
    // 0xFFFFFFFF that would sort as the newest.
    for (const char fill : {'\xFF', '\0', ' '}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(fill)));
        EXPECT_EQ(DecodeEdc7HistoryRecord(std::string(22, fill)), Edc7HistoryRecord{});
    }
    // The empty string counts as blank, while a difference in the last byte alone is enough to
    // make a record not blank.
    EXPECT_TRUE(histRecIsBlank(""));
    EXPECT_FALSE(histRecIsBlank("aab"));
}

// 176 bytes are 8 records of 22. Blank records all decode to time 0, so the search for the
// smallest time ends in a tie and the first slot wins.
TEST(HistoryRecords, Edc7BankAllBlankWritesSlotZero) {
    const Edc7HistoryBank blank = DecodeEdc7HistoryBank(std::string(176, '\xFF'));
    for (const auto& r : blank) {
        EXPECT_EQ(r.location, std::string(12, ' '));
        EXPECT_EQ(r.time, 0);
    }
    EXPECT_EQ(NextEdc7HistorySlot(blank), 0);

    Edc7HistoryBank bank;
    const double times[] = {50, 70, 20, 90, 20, 60, 80, 30};
    for (std::size_t i = 0; i < bank.size(); ++i)
        bank[i].time = times[i];
    EXPECT_EQ(NextEdc7HistorySlot(bank), 2) << "the first of equal smallest times";
}

// Eight records share five possible times, so every round has ties. The fixed seed makes a failing
// round repeatable.
TEST(HistoryRecords, Edc7SortNewestFirstKeepingEqualTimesInOrder) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        Edc7HistoryBank bank;
        for (std::size_t i = 0; i < bank.size(); ++i) {
            bank[i].time = static_cast<double>(random() % 5);
            // The mask holds the starting position, so the comparison fails if two records of
            // equal time change places.
            bank[i].mask = static_cast<std::int32_t>(i);
        }
        Edc7HistoryBank expected = bank;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.time > b.time; });
        SortEdc7HistoryRecords(bank);
        ASSERT_EQ(bank, expected) << "round " << round;
    }
}

// The date is a count of days with the time of day as its fraction: 25569 is 1/1/1970 and 45444 is
// 6/1/2024. A whole day shows no time, and day 0 shows the time alone. Seconds are rounded before
// the text is split into date and time, so 0.4 s before midnight becomes 6/2/2024 with no time.
TEST(HistoryRecords, GeneralDateText) {
    struct Case {
        double date;
        const char* text;
    } cases[] = {
        {45444 + (12 * 3600 + 30 * 60 + 10) / 86400.0, "6/1/2024 12:30:10 PM"},
        {45444, "6/1/2024"},
        {25569 + 1 / 86400.0, "1/1/1970 12:00:01 AM"},
        {45274.5, "12/14/2023 12:00:00 PM"},
        {45274 + 23.0 / 24, "12/14/2023 11:00:00 PM"},
        {0.25, "6:00:00 AM"},
        {0, "12:00:00 AM"},
        {45444 + 86399.6 / 86400, "6/2/2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GeneralDateText(c.date), c.text);
    }
}

// The zone is 4 hours behind UTC in June and 5 in winter, so 12:30:10 UTC shows as 8:30:10 AM and
// time 0 as 7:00:00 PM the day before.
TEST(HistoryRecords, SummariesInLocalTime) {
    FixedZone zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(ProgHistorySummaryText({"ABCD-1234   ", June1}), "ABCD-1234 6/1/2024 8:30:10 AM");
    EXPECT_EQ(ProgHistorySummaryText({"PLANT 7     ", EmptyTimeZeros}),
              "PLANT 7 12/31/1969 7:00:00 PM")
        << "the empty time is time 0";

    Edc7HistoryRecord r;
    r.location = "AB  CD      ";
    r.time = June1;
    EXPECT_EQ(Edc7HistorySummaryText(r), "AB  CD       6/1/2024 8:30:10 AM")
        << "the location keeps its 12 characters";
    EXPECT_EQ(Edc7HistorySummaryText(Edc7HistoryRecord{}),
              "             12/31/1969 7:00:00 PM")
        << "a blank record: blanks trimmed only at the end (13 blanks)";
}

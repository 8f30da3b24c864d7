// The vehicle data log's lines and the programming history listing, without a controller.
#include "diagnostics/records/historylisting.h"
#include "diagnostics/records/triplog.h"

#include "comma_locale.h"
#include "session/unittables.h"
#include "tables/vehicletotalsdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tvx3::records;

// The unit names and conversion factors that Load_Trips takes, filled together so that a label's
// unit and its factor belong to the same system.
struct Units {
    session::UnitNamesRecord names;
    session::UnitFactorsRecord factors;
    explicit Units(bool metric) { session::fillUnitTables(metric, false, false, names, factors); }
};

// Writes a counter into a table image in the vehicle controller's byte order, lowest byte first:
// 20000, which is 0x4E20, becomes 20 4E 00 00. It overwrites the four bytes at the offset, and an
// image that is too short grows with zeros.
void put(std::string& image, int offset, std::uint32_t value) {
    if (image.size() < static_cast<std::size_t>(offset) + 4)
        image.resize(static_cast<std::size_t>(offset) + 4, '\0');
    for (int i = 0; i < 4; ++i)
        image[static_cast<std::size_t>(offset + i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Readings of the step with every counter read as 0, the tables zero and a VIN.
TripReadings zeroReadings(int step) {
    TripReadings r;
    r.step = step;
    // The sizes just hold the last values used here: the snapshot at offset 242 ends at 246, and
    // the trip data value at offset 10 ends at 14.
    r.totals = std::string(246, '\0');
    r.tripData = std::string(14, '\0');
    r.vin = std::string("1KDOR3SIM00000042");
    // Only the counters that the step asks for are entered. A counter missing from the map counts
    // as not read, which differs from one read as 0.
    for (const int entry : countersToRead(step))
        r.counters[entry] = 0;
    return r;
}

// Log lines are numbered from 1 in these tests, and the vector from 0.
const std::string& line(const LogLines& lines, int n) {
    return lines[static_cast<std::size_t>(n - 1)];
}
std::string valuesOf(const LogLines& lines, int n) {
    // A row with a label only gives an empty string here. The line must have at least 40
    // characters, or substr throws.
    return line(lines, n).substr(40);
}
std::string labelOf(const LogLines& lines, int n) {
    return line(lines, n).substr(0, 40);
}
constexpr const char* BothNa = "         N/A          N/A";

// Right-aligns a value in its 12 columns. The text may have at most 12 characters, since the
// subtraction is unsigned and would wrap.
std::string pad(const std::string& s) {
    return std::string(12 - s.size(), ' ') + s;
}
std::string values(const std::string& life, const std::string& trip) {
    return pad(life) + " " + pad(trip);
}

// Counters of time are in seconds: 3600000 / 3600 = 1000.0 hours of life, and (3600000 - 3240000)
// / 3600 = 100.0 hours of trip. The snapshot's offset is asked for by step, because it is not in
// the same place in every layout.
TEST(TripLog, PartExampleRow) {
    for (const int step : {12, 45, 69, 79}) {
        TripReadings r = zeroReadings(step);
        r.counters[2] = 3600000;
        put(*r.totals, tables::VehicleTotalsData::snapshotOffset(2, step), 3240000);
        const LogLines lines = Load_Trips(r, Units(false).names, Units(false).factors);
        EXPECT_EQ(line(lines, 4), "Vehicle Time (hr)" + std::string(23, ' ') + "      1000.0" +
                                      " " + "       100.0")
            << step;
    }
}

TEST(TripLog, FixedLines) {
    TripReadings r = zeroReadings(79);
    // The length is given because the literal holds a zero byte, which would otherwise end the
    // string after six characters. The log shows that byte as a blank, so the VIN keeps its 17
    // places.
    r.vin = std::string("1KDOR3\0IM00000042", 17);
    const LogLines lines = Load_Trips(r, Units(false).names, Units(false).factors);
    EXPECT_EQ(line(lines, 1), "VIN: 1KDOR3 IM00000042" + std::string(18, ' '));
    EXPECT_EQ(line(lines, 2), std::string(40, ' ') + "    Life     Vehicle Trip");
    EXPECT_EQ(line(lines, 3), std::string(40, ' ') + "------------ ------------");
    // The separating line is a line end padded to the label's width: 2 + 38 = 40 characters.
    EXPECT_EQ(line(lines, 55), "\r\n" + std::string(38, ' '));
    // A line that is not hidden is either a label field alone, 40 characters, or a label with two
    // values, 40 + 12 + 1 + 12 = 65.
    for (const std::string& l : lines) {
        if (l != HiddenLine) {
            EXPECT_TRUE(l.size() == 40 || l.size() == 65) << l;
        }
    }
}

// The three cases are a label cut to 40 characters, one of exactly 40 that stays as it is, and a
// short one filled with blanks.
TEST(TripLog, LabelField) {
    EXPECT_EQ(labelField(std::string(45, 'x')), std::string(40, 'x'));
    EXPECT_EQ(labelField("Engine Overspeed Co. Threshold Max (rpm)"),
              "Engine Overspeed Co. Threshold Max (rpm)");
    EXPECT_EQ(labelField("ab"), "ab" + std::string(38, ' '));
}

// Under a locale with a decimal comma too: the texts always take a point.
class TripLogLocale : public testsupport::CommaLocaleCase {};

// Both formats fill 12 columns from the right. Halves round away from zero, so 2.5 becomes 3 and
// -2.5 becomes -3, where rounding to even would give 2 and -2. A longer number is not cut:
// 12345678901.0 takes 13 columns.
TEST_P(TripLogLocale, NumberFormats) {
    struct Case {
        double value;
        const char* one;
        const char* whole;
    };
    const Case cases[] = {
        {0, "         0.0", "           0"},
        {1000, "      1000.0", "        1000"},
        {2.5, "         2.5", "           3"},
        {-2.5, "        -2.5", "          -3"},
        {12345678901.0, "12345678901.0", " 12345678901"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Formatv(c.value), c.one) << c.value;
        EXPECT_EQ(Formatv2(c.value), c.whole) << c.value;
    }
}

INSTANTIATE_TEST_SUITE_P(CAndComma, TripLogLocale, ::testing::Bool());

TEST(TripLog, Step12TripDataAndMissingRows) {
    TripReadings r = zeroReadings(12);
    // At this step the overspeed count and maximum come from the trip data and not from counters:
    // the count at offset 2 and the maximum at offset 6 in eighths, so 20000 shows as 2500.
    // Neither has a snapshot, so the trip column is N/A.
    put(*r.tripData, 2, 7);
    put(*r.tripData, 6, 8 * 2500);
    const LogLines lines = Load_Trips(r, Units(false).names, Units(false).factors);
    EXPECT_EQ(valuesOf(lines, 47), pad("7") + "          N/A");
    EXPECT_EQ(valuesOf(lines, 48), pad("2500") + "          N/A");
    for (const int n : {49, 50, 51, 52, 53, 54, 66, 67, 68})
        EXPECT_EQ(valuesOf(lines, n), BothNa) << n;
    // Compared with the label field alone, so the row must have no values at all, not even N/A.
    EXPECT_EQ(line(lines, 42), labelField("Fan Clutch Cycles"));
    // Values the step does not offer must not be asked for either; the read list and the N/A rows
    // have to agree.
    const std::vector<int> read = countersToRead(12);
    for (const int entry : {79, 86, 16, 567, 81, 82})
        EXPECT_EQ(std::count(read.begin(), read.end(), entry), 0) << entry;
}

// Checks which rows step 45 leaves out, and that the others are still worked out when only some
// counters have values.
TEST(TripLog, Step45NotAvailableRows) {
    TripReadings r = zeroReadings(45);
    r.counters[2] = 36000;    // 10 h vehicle time
    r.counters[300] = 3600;   // 1 h PTO #1
    put(*r.totals, 26, 1800); // PTO #1 snapshot: half an hour
    r.counters[321] = 100000; // hand throttle fuel
    const LogLines lines = Load_Trips(r, Units(false).names, Units(false).factors);
    for (const int n : {5,  11, 12, 15, 17, 19, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 34,
                        36, 49, 52, 53, 54, 57, 60, 61, 64, 66, 67, 68, 70, 72, 74, 76})
        EXPECT_EQ(valuesOf(lines, n), BothNa) << n;
    // Fuel is counted in 0.01 l: 100000 is 1000 l, or 264.2 gallons. The snapshot is zero, so the
    // trip value equals the life value.
    EXPECT_EQ(valuesOf(lines, 21), values("264.2", "264.2"));
    // PTO #1 time alone, as a share of vehicle time: 10 % of life, 5 % of the trip.
    EXPECT_EQ(valuesOf(lines, 75), values("10.0", "5.0"));
    EXPECT_EQ(valuesOf(lines, 77), values("0.0", "0.0"));
    const std::vector<int> read = countersToRead(45);
    EXPECT_NE(std::find(read.begin(), read.end(), 300), read.end());
    EXPECT_EQ(std::find(read.begin(), read.end(), 301), read.end());
}

TEST(TripLog, LaterLayoutHidesRows) {
    for (const int step : {69, 76}) {
        TripReadings r = zeroReadings(step);
        // Road speeds are held in units of 1/412 mph, so this is a life maximum of 70 mph with a
        // snapshot of 60. The engine speed below is the same in both places, 2000 rpm, to reach
        // the N/A case.
        r.counters[335] = 412 * 70;
        put(*r.totals, 146, 412 * 60);
        r.counters[86] = 8 * 2000;
        put(*r.totals, 154, 8 * 2000);
        const LogLines lines = Load_Trips(r, Units(false).names, Units(false).factors);
        // Hidden rows keep their place in the list, so the numbers of the rows after them stay the
        // same at each step. Only logText drops them.
        for (const int n : {7, 8, 9, 14, 15, 25, 26, 30, 31, 69, 70, 77})
            EXPECT_EQ(line(lines, n), HiddenLine) << n;
        EXPECT_EQ(line(lines, 42), labelField("Fan Clutch Cycles"));
        // Life above the snapshot: the life value; equal: not available.
        EXPECT_EQ(valuesOf(lines, 39), values("70.0", "70.0"));
        EXPECT_EQ(valuesOf(lines, 50), pad("2000") + "          N/A");
        EXPECT_EQ(valuesOf(lines, 47), pad("0") + "          N/A");
        const std::string text = logText(lines);
        EXPECT_EQ(text.find("Key Switch"), std::string::npos);
        EXPECT_EQ(text.find(HiddenLine), std::string::npos);
    }
}

// At this step the trip column shows counts as differences, but maxima as they are stored: 9 - 4 =
// 5 occurrences, yet 2800 rpm and not 3000 - 2800.
TEST(TripLog, Step79TripMaxima) {
    TripReadings r = zeroReadings(79);
    // The fan clutch count comes from two tables: life from the trip data, the snapshot from the
    // totals, so the trip is 500 - 200 = 300.
    put(*r.tripData, 10, 500); // fan clutch cycles, life
    put(*r.totals, 242, 200);
    r.counters[81] = 9;
    put(*r.totals, 234, 4);
    r.counters[82] = 8 * 3000;
    put(*r.totals, 238, 8 * 2800);
    r.counters[16] = 412 * 80;
    put(*r.totals, 158, 412 * 65); // the trip maximum itself
    r.counters[335] = 412 * 70;
    put(*r.totals, 146, 412 * 90); // a trip maximum above life is shown as it is
    const LogLines lines = Load_Trips(r, Units(false).names, Units(false).factors);
    EXPECT_EQ(valuesOf(lines, 42), values("500", "300"));
    EXPECT_EQ(valuesOf(lines, 47), values("9", "5"));
    EXPECT_EQ(valuesOf(lines, 48), values("3000", "2800"));
    EXPECT_EQ(valuesOf(lines, 51), values("80", "65"));
    EXPECT_EQ(valuesOf(lines, 39), values("70.0", "90.0"));
}

TEST(TripLog, WorkedOutRows) {
    TripReadings r = zeroReadings(79);
    // The replacement divisor keeps shares of a zero vehicle time at 0.0 without dividing by zero:
    // even 100 seconds over 10^9 rounds to nothing.
    r.counters[2] = 0;       // vehicle time below 1: divide by 10^9
    r.counters[4] = 160934;  // 1000 miles in 0.01 km
    r.counters[323] = 72000; // 20 h moving
    r.counters[567] = 100;   // sweet spot time, vehicle time 0: 0
    r.counters[3] = 378501;  // 1000 gal. in 0.01 l
    r.counters[324] = 378501;
    const Units english(false);
    const LogLines lines = Load_Trips(r, english.names, english.factors);
    EXPECT_EQ(labelOf(lines, 56), labelField("Average Driving Speed (mph)"));
    // 1000 miles in 72000 / 3600 = 20 hours makes 50.0 mph. With all snapshots at zero the trip
    // gives the same.
    EXPECT_EQ(valuesOf(lines, 56), values("50.0", "50.0"));
    EXPECT_EQ(valuesOf(lines, 58), values("0.0", "0.0"));
    EXPECT_EQ(valuesOf(lines, 66), values("0.0", "0.0"));
    EXPECT_EQ(labelOf(lines, 57), labelField("Driving Fuel Economy (mpg)"));
    // 1000 miles on 1000 gallons. The distance and the fuel are both converted before the
    // division.
    EXPECT_EQ(valuesOf(lines, 57), values("1.0", "1.0"));
}

TEST(TripLog, MetricUnits) {
    TripReadings r = zeroReadings(79);
    // Raw counters hold metric amounts whatever units are shown, so here they need only the factor
    // 0.01. Speeds are held in mph and are the ones converted.
    r.counters[3] = 12345;     // 123.45 l
    r.counters[4] = 100000;    // 1000 km
    r.counters[16] = 412 * 50; // 50 mph
    const Units metric(true);
    const LogLines lines = Load_Trips(r, metric.names, metric.factors);
    EXPECT_EQ(line(lines, 5), labelField("Total Fuel (ltr.)") + values("123.5", "123.5"));
    EXPECT_EQ(line(lines, 6), labelField("Distance (kms.)") + values("1000.0", "1000.0"));
    // 80.467 kph rounds to 80.5 first, then to a whole 81.
    EXPECT_EQ(valuesOf(lines, 51), values("81", "0"));
    // 1000 km / 123.45 l = 8.10 km per litre; metric economy is distance per fuel, as in English
    // units.
    EXPECT_EQ(valuesOf(lines, 60), values("8.1", "8.1"));
}

// Values that could not be read show N/A, and so does every ratio that uses them.
TEST(TripLog, UnreadValues) {
    // Each case spoils one reading and lists the rows to look at by line number. The change is a
    // plain function pointer, so its lambdas can't capture anything.
    struct Case {
        const char* what;
        int step;
        void (*change)(TripReadings&);
        std::vector<std::pair<int, std::string>> expected;
    };
    const Case cases[] = {
        {"vehicle time counter not read",
         79,
         [](TripReadings& r) { r.counters.erase(2); },
         {{4, BothNa}, {58, BothNa}, {63, BothNa}, {66, BothNa}, {5, values("0.0", "0.0")}}},
        {"totals not read",
         79,
         [](TripReadings& r) { r.totals.reset(); },
         {{4, pad("10.0") + " " + pad("N/A")},
          {56, pad("0.0") + " " + pad("N/A")},
          {39, pad("0.0") + " " + pad("N/A")}}},
        {"erased totals",
         79,
         [](TripReadings& r) { r.totals = std::string(246, '\xFF'); },
         {{4, pad("10.0") + " " + pad("N/A")}, {51, pad("0") + " " + pad("N/A")}}},
        {"TripData not read", 79, [](TripReadings& r) { r.tripData.reset(); }, {{42, BothNa}}},
        {"snapshot of 2^31 and above",
         41,
         [](TripReadings& r) {
             // Both numbers lie above the range of a signed 32-bit value: 4026531840 - 2147483648
             // = 1879048192. Signed arithmetic would show a negative life count.
             r.counters[5] = 0xF0000000u;
             put(*r.totals, 14, 0x80000000u);
         },
         {{7, values("4026531840", "1879048192")}}},
    };
    for (const Case& c : cases) {
        TripReadings r = zeroReadings(c.step);
        r.counters[2] = 36000;
        c.change(r);
        const LogLines lines = Load_Trips(r, Units(false).names, Units(false).factors);
        for (const auto& [n, text] : c.expected)
            EXPECT_EQ(valuesOf(lines, n), text) << c.what << ", line " << n;
    }
}

// History listing.

ListedRecord vehicleRecord(const std::string& location, std::uint32_t time) {
    // Builds one 16-byte record, 12 for the location and 4 for the time with the lowest byte
    // first, and passes it through the real parser, so the sort tests work on records as the
    // program makes them.
    std::string bytes = location;
    bytes.resize(12, ' ');
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((time >> (8 * i)) & 0xFF);
    return vehicleRecords(bytes).front();
}

std::string edc7Bytes(const std::string& location, std::uint32_t time, std::uint32_t hours,
                      std::uint16_t mask) {
    // A record of the later engine layout: 12 bytes of location, 4 of time, 4 of hours and 2 of
    // change mask, 22 in all. Here the highest byte comes first, unlike in the vehicle records:
    // 1234 hours are 00 00 04 D2.
    std::string bytes = location;
    bytes.resize(12, ' ');
    for (const std::uint32_t v : {time, hours})
        for (int i = 3; i >= 0; --i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    bytes += static_cast<char>(mask >> 8);
    bytes += static_cast<char>(mask & 0xFF);
    return bytes;
}

// Takes the place of the date function, so the section tests see the decoded seconds and don't
// depend on a time zone.
std::string fakeDate(std::uint32_t seconds) {
    return "t" + std::to_string(seconds);
}

TEST(HistoryListing, ExchangeSortTies) {
    // C is exchanged with A, which puts A behind B although the two have equal times. A stable
    // sort would give "CAB", so replacing the sort would change the order users see.
    std::vector<ListedRecord> records{vehicleRecord("A", 5), vehicleRecord("B", 5),
                                      vehicleRecord("C", 7)};
    sortNewestFirst(records);
    std::string order;
    for (const ListedRecord& r : records)
        order += r.bytes[0];
    EXPECT_EQ(order, "CBA");
}

TEST(HistoryListing, TimesAreUnsigned) {
    // B's time has its top bit set. Read as signed it would be negative and sort last.
    std::vector<ListedRecord> records{vehicleRecord("A", 100), vehicleRecord("B", 0x80000001u)};
    sortNewestFirst(records);
    EXPECT_EQ(records[0].bytes[0], 'B');
    EXPECT_EQ(records[0].time, 0x80000001u);
}

TEST(HistoryListing, VehicleSectionFiltersAndEmptyTimes) {
    // A time of four "0" characters counts as 0. Taken as a number, 0x30303030, it would be later
    // than 32 and put PLANT first instead of last.
    std::string bytes = "PLANT       " + std::string("0000");
    bytes += "000000000000" + std::string("\x10\0\0\0", 4); // never written: not listed
    bytes += "SHOP 7      " + std::string("\x20\0\0\0", 4);
    const std::string text = vehicleSectionText("Heading:", vehicleRecords(bytes), fakeDate);
    EXPECT_EQ(text, "Heading:\r\n"
                    "  SHOP 7       t32\r\n"
                    "  PLANT        t0\r\n"
                    "\r\n");
}

// Slots never written (one byte value throughout) are not records, whatever their time
// decodes to; they still take part in the sort.
TEST(HistoryListing, BlankRecordsAreNotListed) {
    // A vehicle record and an earlier engine record are both 16 bytes, so the same blank slot
    // serves both tests.
    const std::string unwritten16(16, '\xFF');
    std::string vehicle = unwritten16 + "SHOP 7      " + std::string("\x20\0\0\0", 4);
    EXPECT_EQ(vehicleSectionText("V:", vehicleRecords(vehicle), fakeDate),
              "V:\r\n  SHOP 7       t32\r\n\r\n");
    const EngineHistoryLayout later = engineHistoryLayout(true);
    // The one real record stands between blank slots, so neither reading nor listing may stop at
    // the first blank.
    std::string bank = std::string(22, '\xFF') + edc7Bytes("DEALER", 50, 1234, 0) +
                       std::string(22, '\0') + std::string(22, '\xFF');
    EXPECT_EQ(engineSectionText("E:", engineRecords(bank, later), true, fakeDate),
              "E:\r\n  DEALER       t50  1234 Engine Hrs.\r\n\r\n");
    const EngineHistoryLayout earlier = engineHistoryLayout(false);
    // With no record left, the heading and the closing blank line remain.
    EXPECT_EQ(
        engineSectionText("E:", engineRecords(unwritten16 + unwritten16, earlier), false, fakeDate),
        "E:\r\n\r\n");
}

TEST(HistoryListing, EngineSections) {
    const EngineHistoryLayout later = engineHistoryLayout(true);
    // Bit n of the mask selects change name n: 0x0018 has bits 3 and 4, and 0x8001 in the last
    // record has bits 0 and 15. The middle record has five blanks in front and is not listed,
    // although its time is the newest.
    std::string bytes = edc7Bytes("DEALER", 50, 1234, 0x0018);
    bytes += edc7Bytes("     BLANK", 60, 0, 0);
    bytes += edc7Bytes("OXD", 40, 0x30303030, 0x8001);
    const std::string text = engineSectionText("E:", engineRecords(bytes, later), true, fakeDate);
    EXPECT_EQ(text, "E:\r\n"
                    "  DEALER       t50  1234 Engine Hrs.\r\n"
                    "      Customer Engine Operating Parameters change\r\n"
                    "      Customer High Idle change\r\n"
                    "  OXD          t40  0 Engine Hrs.\r\n"
                    "      Horsepower/Rating change (OEM Programming)\r\n"
                    "      OXD Settings\r\n"
                    "\r\n");
    const EngineHistoryLayout earlier = engineHistoryLayout(false);
    // The earlier layout has no hours and no change mask, only a location and a time with the
    // lowest byte first. The second record is all blanks and is left out.
    std::string old = "FACTORY     " + std::string("\x05\0\0\0", 4) + std::string(16, ' ');
    EXPECT_EQ(engineSectionText("E:", engineRecords(old, earlier), false, fakeDate),
              "E:\r\n  FACTORY      t5\r\n\r\n");
}

// Each instant in the zone rules in force at it, and times past 2^31 seconds.
TEST(HistoryListing, LocalDatesByTheZoneRulesOfEachInstant) {
    const char* old = std::getenv("TZ");
    // Kept as a copy, since setenv may make the pointer from getenv invalid. The checks below are
    // EXPECTs, so the old zone is put back even when one fails.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TZ", "America/New_York", 1);
    tzset();
    // 1700000000 is 22:13:20 UTC, five hours ahead of New York in November. The July time below is
    // 4:26:40 UTC and only four hours ahead, so one fixed offset would get one of them wrong.
    EXPECT_EQ(localDateText(1700000000), "11/14/2023 5:13:20 PM"); // standard time
    EXPECT_EQ(localDateText(1690000000), "7/22/2023 12:26:40 AM"); // daylight time
    setenv("TZ", "UTC", 1);
    tzset();
    // This is above 2^31 - 1, so the seconds must be widened as unsigned or the date would fall
    // before 1970.
    EXPECT_EQ(localDateText(2415919104u), "7/23/2046 12:38:24 AM");
    // A time of zero gives the date alone, without "12:00:00 AM".
    EXPECT_EQ(localDateText(0), "1/1/1970");
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(HistoryListing, WhereSectionsLie) {
    const EngineHistoryLayout earlier = engineHistoryLayout(false);
    // The customer part does not follow the factory part directly in the earlier layout: the
    // factory part ends at 160 and the customer part starts at 320. In the later layout it does: 1
    // + 176 = 177, where 176 is eight records of 22 bytes.
    EXPECT_EQ(std::vector<int>({earlier.factoryOffset, earlier.customerOffset, earlier.length()}),
              std::vector<int>({0, 320, 160}));
    const EngineHistoryLayout later = engineHistoryLayout(true);
    EXPECT_EQ(std::vector<int>({later.factoryOffset, later.customerOffset, later.length()}),
              std::vector<int>({1, 177, 176}));
    // The index is the number of the mask bit, so the order of the names is part of the record
    // format.
    EXPECT_EQ(ChangeTypeNames()[15], "OXD Settings");
}

} // namespace

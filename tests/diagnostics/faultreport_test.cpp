// The fault report records' decoding, texts and pages, without a truck.
#include "fault_reporter_truck.h"

#include "diagnostics/shell/faultreport.h"

#include "session/unittables.h"

#include "comma_locale.h"

#include <gtest/gtest.h>

using namespace tvx3;
using tvx3test::ReportRecord;

namespace {

// Follows a record through encoding and decoding. The byte vector stays in a local because the
// span only views it, and the span's fixed extent requires exactly 40 bytes. The two later calls
// are made for their effect on the decoded record, so they must come after the decode.
DecodedFaultRecord decoded(const ReportRecord& r) {
    const sim::Bytes b = tvx3test::recordBytes(r);
    DecodedFaultRecord d =
        DecodeFaultReportRecord(std::span<const std::uint8_t, FaultReportRecordSize>(b.data(), 40));
    SwitchStatusText(d);
    DecodeFaultedValues(d);
    return d;
}

// Sets the raw bytes directly because recordBytes derives bit 5 from the number and so could not
// set byte 9 and the flags independently.
DecodedFaultRecord withByte9(std::uint8_t byte9, std::uint8_t flags) {
    sim::Bytes b(40, 0);
    b[8] = 142;
    b[9] = byte9;
    b[10] = flags;
    return DecodeFaultReportRecord(
        std::span<const std::uint8_t, FaultReportRecordSize>(b.data(), 40));
}

} // namespace

TEST(FaultReportRecords, NumberAndKeyFromTheCodeFlags) {
    struct Case {
        std::uint8_t byte9;
        std::uint8_t flags;
        std::uint16_t number;
        bool hasKey;
        std::array<std::uint8_t, 6> key;
    };
    // With flags 0x00, byte 9 = 10 gives 10 + 256 = 266, and its key holds 255 as the escape with
    // the 10 moved to the fifth byte. Flags 0x35 combine bit 5, the SID bit 0x10 and FMI 5, so 251
    // stays as it is and the key carries 5 and 128.
    for (const Case& c : {
             Case{10, 0x00, 266, true, {142, 255, 0, 0, 10, 0}},
             Case{10, 0x20, 10, true, {142, 10, 0, 0, 0, 0}},
             Case{251, 0x35, 251, true, {142, 251, 5, 128, 0, 0}},
             Case{254, 0x09, 510, true, {142, 255, 9, 0, 254, 0}},
             // 511 has no key: the escape byte would read as 512.
             Case{255, 0x00, 511, false, {}},
         }) {
        const DecodedFaultRecord d = withByte9(c.byte9, c.flags);
        EXPECT_EQ(d.number, c.number);
        std::array<std::uint8_t, 6> key{};
        EXPECT_EQ(ReporterFaultKey(d, key), c.hasKey) << c.number;
        // Without a key the array's contents are left unchecked.
        if (c.hasKey) {
            EXPECT_EQ(key, c.key) << c.number;
        }
    }
}

TEST(FaultReportRecords, DisplayOrderNewestFirstEqualTimesHigherRecordFirst) {
    FaultRecords r{};
    // All times are zero here, so the order rests on the tie rule alone.
    EXPECT_EQ(SortRecordsByTime(r), (DisplayOrder{3, 2, 1, 0}));
    r[0].time = 50;
    // Read as a signed 32-bit value this would be negative and sort last.
    r[1].time = 4000000000.0; // unsigned 32-bit seconds stay the newest
    r[2].time = 50;
    EXPECT_EQ(SortRecordsByTime(r), (DisplayOrder{1, 2, 0, 3}));
}

TEST(FaultReportRecords, ValuesInMetricUnitsAndTheFaultedFlags) {
    session::UnitNamesRecord names;
    session::UnitFactorsRecord metric;
    session::fillUnitTables(true, false, false, names, metric);
    ReportRecord rec;
    rec.time = 1;
    rec.mid = 128;
    rec.intakeTemp = 200;
    rec.coolantTemp = 32;
    rec.ambientTemp = 4 * 212;
    rec.vehicleSpeed = 412 * 10;
    rec.odometer = 12345;
    rec.engineLoad = 0;
    rec.systemVoltage = 277;
    rec.faulted = 0x3E; // all but engine speed
    GridColumn c = RecordColumn(decoded(rec), {}, metric, false);
    // The flag replaces the reading even though the raw value 200 is present; the same value shows
    // once the flags are cleared.
    EXPECT_EQ(c[14], "Faulted");
    rec.faulted = 0;
    c = RecordColumn(decoded(rec), {}, metric, false);
    // Raw 200 is Fahrenheit: (200 - 32) * 5 / 9 = 93.33333. The ambient value counts quarter
    // degrees, so 848 is 212 F, or 100 C.
    EXPECT_EQ(c[14], "93.33333");
    EXPECT_EQ(c[15], "0");
    EXPECT_EQ(c[16], "100");
    // 4120 / 412 is 10 mph, about 16.09 km/h, shown to one decimal.
    EXPECT_EQ(c[11], "16.1");
    EXPECT_EQ(c[9], "123.5");
    // 277 steps of 0.05 V.
    EXPECT_EQ(c[17], "13.85");
    EXPECT_EQ(c[18], "-125");
    EXPECT_EQ(RowCaptions(names)[9], "Odometer (kms.)");
}

// The values are in the system's number format, with no trailing zeros under a decimal comma
// either.
class FaultReportLocale : public testsupport::CommaLocaleCase {};

TEST_P(FaultReportLocale, NumberTextsDropTrailingZeros) {
    const std::string point = separator();
    EXPECT_EQ(NumberText(13.85, 2), "13" + point + "85");
    EXPECT_EQ(NumberText(12.5, 2), "12" + point + "5");
    EXPECT_EQ(NumberText(13.0, 1), "13");
    // Rounding leaves a negative zero, which must show without its sign.
    EXPECT_EQ(NumberText(-0.04, 1), "0");
    // With -1 the decimals are not cut to a fixed count, and no thousands separator appears.
    EXPECT_EQ(NumberText(1200.125, -1), "1200" + point + "125");
    EXPECT_EQ(NumberText(100, -1), "100");
}

INSTANTIATE_TEST_SUITE_P(CAndComma, FaultReportLocale, ::testing::Bool());

TEST(FaultReportRecords, DictionaryTextsAndSeverities) {
    EXPECT_EQ(ReporterSeverityText(4), "Ravoror Required - ENGINE IN LIMP MODE");
    EXPECT_EQ(ReporterSeverityText(8), "Ravoror Required, Engine Power May Be Reduced");
    for (int other : {0, 9, 15})
        EXPECT_EQ(ReporterSeverityText(other), "No Severity Code");
}

TEST(FaultReportFile, PagesAndTheDefaultFileName) {
    GridColumn captions = RowCaptions(session::UnitNamesRecord{});
    GridColumn column = NoValidDataColumn();
    const ReportHeader header{"K30412", "1KDOR3SIM00000042", "7QZ341B extra"};
    // Only the first six characters of the software version reach the header. Captions are padded
    // to 40 columns: "Controller" has 10 characters, hence 30 spaces.
    const std::string file = ReportPage(header, captions, column, 2, false);
    EXPECT_TRUE(file.starts_with("Chassis Serial Number K30412\r\nVIN 1KDOR3SIM00000042\r\n"
                                 "K-DOR Software Version 7QZ341\r\n\r\nFAULT DESCRIPTION"));
    EXPECT_NE(file.find("\r\nController" + std::string(30, ' ') + "No Valid Data\r\n"),
              std::string::npos);
    EXPECT_TRUE(file.ends_with("Time/Date of 9th Occ." + std::string(19, ' ') + "\r\n\r\n"));
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 66);
    const std::string printed = ReportPage(header, captions, column, 2, true);
    // The printed form has a bare carriage return before the captions where the file form has a
    // line feed, and it alone is checked for a page footer.
    EXPECT_NE(printed.find("7QZ341\r\n\r\rFAULT"), std::string::npos);
    EXPECT_TRUE(printed.ends_with("\r\n\r\nPage 2 of 4\r\n"));

    EXPECT_EQ(FaultReporterFileName(""), "KD.FRD");
    EXPECT_EQ(FaultReporterFileName("K30412"), "KDK30412.FRD");
    // Dots, slashes, the colon, the non-ASCII byte and the newline are dropped, so the serial
    // number cannot add a path; space, underscore and hyphen stay.
    EXPECT_EQ(FaultReporterFileName("../a/b\\c:\xe9 d_-\n"), "KDabc d_-.FRD");
}

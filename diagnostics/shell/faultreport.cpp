/*
 * Decodes the raw records of the fault reporter and lays them out as a report of captions and
 * values. A record first goes through DecodeFaultReportRecord; SwitchStatusText and
 * DecodeFaultedValues then fill in the texts and flags derived from it, and both must have run
 * before RecordColumn reads them. GetDataDictStuff adds the dictionary's texts for the fault.
 * RowCaptions and RecordColumn share one row numbering, which ReportPage relies on to join them
 * line by line. Texts are UTF-8 until ReportPage turns the rows into Windows-1252 bytes.
 */
#include "diagnostics/shell/faultreport.h"

#include "diagnostics/shell/crlf.h"

#include "session/dalcoreextras.h"
#include "session/dalformdlldeclarations.h"
#include "session/datetime.h"
#include "session/historyrecords.h"

#include "codec/cp1252.h"
#include "faultdict/fdict32.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <string_view>
#include <vector>

namespace tvx3 {

namespace {

constexpr std::size_t DictionaryTextHeader = 5;
constexpr std::size_t DictionaryBuffer = 1000;
constexpr std::size_t CaptionWidth = 40;

// One bit of a record and its two texts. Which text belongs to a set bit differs by row: Park
// Brake reads "Off" when its bit is set, A/C Switch reads "On".
struct BitText {
    const char* caption;
    int byte; // 0: byte 18, 1: byte 19, 2: byte 20
    int bit;
    const char* set;
    const char* clear;
};

constexpr std::array<BitText, SwitchCount> Switches = {{
    {"Park Brake", 0, 0, "Off", "On"},
    {"Ravoror Brake", 0, 1, "Off", "On"},
    {"Engine Brake Low", 0, 2, "Off", "On"},
    {"Engine Brake High", 0, 3, "Off", "On"},
    {"VJ1-14 Switch", 0, 4, "Off", "On"},
    {"Fan Clutch Override", 0, 5, "Off", "On"},
    {"VJ1-16 Switch", 0, 6, "Off", "On"},
    {"Key Switch", 0, 7, "Off", "On"},
    {"Starter Input", 1, 0, "Disengaged", "Engaged"},
    {"PTO1 Switch", 1, 1, "Off", "On"},
    {"PTO2 Switch", 1, 2, "Off", "On"},
    {"Shutdown Override Switch", 1, 3, "Off", "On"},
    {"Speed Control Switch", 1, 4, "Off", "On"},
    {"Set/Decel", 1, 5, "Off", "On"},
    {"Resume/Accel", 1, 6, "Off", "On"},
    {"Clutch Pedal", 1, 7, "Pushed", "Not Pushed"},
    {"A/C Switch", 2, 0, "On", "Off"},
    {"Torque Limit", 2, 1, "On", "Off"},
    {"EECU Spare 1", 2, 2, "On", "Off"},
    {"EECU Spare 2", 2, 3, "On", "Off"},
}};

// These bits all come from the single speed control byte, so the byte field is not used here.
constexpr std::array<BitText, SpeedControlCount> SpeedControls = {{
    {"Speed Control Status", 0, 0, "Enabled", "Disabled"},
    {"Set Mode Status", 0, 1, "Active", "Inactive"},
    {"Decel Mode Status", 0, 2, "Active", "Inactive"},
    {"Resume Mode Status", 0, 3, "Active", "Inactive"},
    {"Accel Mode Status", 0, 4, "Active", "Inactive"},
    {"Brake Mode Status", 0, 5, "Active", "Inactive"},
    {"Clutch Mode Status", 0, 6, "Active", "Inactive"},
    {"Cruise Status", 0, 7, "Active", "Inactive"},
}};

constexpr std::array<const char*, OccurrenceCount> OccurrenceCaptions = {
    "Time/Date of 2nd Occ.", "Time/Date of 3rd Occ.", "Time/Date of 4th Occ.",
    "Time/Date of 5th Occ.", "Time/Date of 6th Occ.", "Time/Date of 7th Occ.",
    "Time/Date of 8th Occ.", "Time/Date of 9th Occ."};

// First rows of the three blocks in the grid. The 20 switches fill rows 21 to 40 and the 8 speed
// control states rows 43 to 50; a longer table would run into the heading that follows.
constexpr std::size_t FirstSwitchRow = 21;
constexpr std::size_t FirstSpeedControlRow = 43;
constexpr std::size_t FirstOccurrenceRow = 53;

// A unit factor as the decimal value it stands for (the float's seven digits), so that
// 1.8 divides as 1.8.
double factor(float f) {
    // 1.8 held as a float widens to about 1.79999995; seven digits print it as "1.8", which reads
    // back as the nearest double. Printing and reading use the same locale, so the decimal
    // separator agrees.
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(f));
    return std::strtod(text, nullptr);
}

std::string localTimeText(double seconds) {
    return session::GeneralDateText(session::SecondsToDate(seconds));
}

// The caller has to make sure that at + n stays inside the buffer; nothing is checked here.
std::string dictionaryText(const std::vector<std::uint8_t>& out, std::size_t at, std::size_t n) {
    return platform::cp1252ToUtf8(
        std::string_view(reinterpret_cast<const char*>(out.data()) + at, n));
}

// UTF-8 text as Windows-1252 bytes.
std::string ansi(const std::string& utf8) {
    return platform::utf8ToCp1252(utf8);
}

} // namespace

// The span has a fixed size, so a record of another length does not compile. Words of several
// bytes are stored low byte first.
DecodedFaultRecord DecodeFaultReportRecord(std::span<const std::uint8_t, FaultReportRecordSize> b) {
    DecodedFaultRecord r;
    r.time = session::ArrayDwordLE(b, 0);
    r.odometer = session::ArrayDwordLE(b, 4);
    r.mid = b[8];
    r.codeFlags = b[10];
    // The number has nine bits, and the ninth is stored inverted in bit 5 of the flags: a low byte
    // of 10 means 10 with the bit set and 266 with it clear.
    r.number = static_cast<std::uint16_t>(b[9] + ((b[10] & 0x20) ? 0 : 256));
    r.duration = b[11];
    r.vehicleSpeed = session::ArraySignedWordLE(b, 12);
    r.engineSpeed = session::ArraySignedWordLE(b, 14);
    r.pedalPosition = session::ArraySignedWordLE(b, 16);
    r.switchWordA = session::ArraySignedWordLE(b, 18);
    r.switchWordC = session::ArraySignedWordLE(b, 20);
    r.intakeTemp = b[22];
    r.coolantTemp = b[23];
    r.ambientTemp = session::ArraySignedWordLE(b, 24);
    r.systemVoltage = session::ArraySignedWordLE(b, 26);
    r.engineLoad = b[28];
    r.speedControl = b[29];
    r.faultedFlags = b[30];
    r.spare = b[31];
    // The rest of the record, one byte for each later occurrence; the array must be as long as the
    // record less 32 bytes.
    std::copy(b.begin() + 32, b.end(), r.occurrences.begin());
    return r;
}

void SwitchStatusText(DecodedFaultRecord& record) {
    // Going through uint16_t keeps a negative word to its 16 bits: -256 splits into a low byte of
    // 0x00 and a high byte of 0xFF.
    const auto a = static_cast<unsigned>(static_cast<std::uint16_t>(record.switchWordA));
    const auto c = static_cast<unsigned>(static_cast<std::uint16_t>(record.switchWordC));
    // Indexed by BitText::byte. The high byte of the second word is left out, as no row uses it.
    const std::array<unsigned, 3> bytes = {a & 0xFFu, a >> 8u, c & 0xFFu};
    for (std::size_t i = 0; i < Switches.size(); ++i) {
        const BitText& s = Switches[i];
        const bool set = (bytes[static_cast<std::size_t>(s.byte)] >> s.bit) & 1u;
        record.switchTexts[i] = set ? s.set : s.clear;
    }
    for (std::size_t i = 0; i < SpeedControls.size(); ++i) {
        const BitText& s = SpeedControls[i];
        record.speedControlTexts[i] = ((record.speedControl >> s.bit) & 1u) ? s.set : s.clear;
    }
}

void DecodeFaultedValues(DecodedFaultRecord& record) {
    // The position in the array is the bit's number, so flags of 0x05 set entries 0 and 2.
    // RecordColumn looks them up by FaultedBit.
    for (std::size_t bit = 0; bit < record.faulted.size(); ++bit)
        record.faulted[bit] = (record.faultedFlags >> bit) & 1u;
}

// Returns record indexes, newest first, and leaves the records where they are. Times of 10, 30 and
// 20 give the order 1, 2, 0.
DisplayOrder SortRecordsByTime(const FaultRecords& records) {
    std::vector<int> ascending;
    for (int r = 0; r < static_cast<int>(records.size()); ++r) {
        const double t = records[static_cast<std::size_t>(r)].time;
        // Each index goes in front of the first later time, so equal times keep record order here
        // and come out reversed: of two equal records the higher index is shown first.
        const auto at = std::find_if(ascending.begin(), ascending.end(), [&](int other) {
            return records[static_cast<std::size_t>(other)].time > t;
        });
        ascending.insert(at, r);
    }
    DisplayOrder order{};
    std::copy(ascending.rbegin(), ascending.rend(), order.begin());
    return order;
}

// Takes the low four bits of the dictionary's severity byte; 0 and 9 to 15 fall to the default.
std::string ReporterSeverityText(int category) {
    switch (category) {
    case 1:
        return "MUST BE SERVICED NOW";
    case 2:
        return "Ravoror As Soon As Possible";
    case 3:
        return "Ravoror at Completion of Trip";
    case 4:
        return "Ravoror Required - ENGINE IN LIMP MODE";
    case 5:
        return "Ravoror at Next Maintenance Check";
    case 6:
        return "ENGINE MAY SHUT DOWN";
    case 7:
        return "Data Valid but Above Limit. SLOW DOWN";
    case 8:
        return "Ravoror Required, Engine Power May Be Reduced";
    default:
        return "No Severity Code";
    }
}

bool ReporterFaultKey(const DecodedFaultRecord& record, std::array<std::uint8_t, 6>& key) {
    key = {record.mid, 0, 0, 0, 0, 0};
    // 511 has no key: an escape byte of 255 would make the dictionary read it as 512 or more.
    if (record.number > 510)
        return false;
    if (record.number < 256) {
        key[1] = static_cast<std::uint8_t>(record.number);
    } else {
        // Numbers from 256 on are split into the escape byte and a remainder: 300 becomes 255 in
        // key[1] and 44 in key[4], and 510 leaves 254.
        key[1] = 255;
        key[4] = static_cast<std::uint8_t>(record.number - 256);
    }
    key[2] = record.fmi();
    key[3] = record.isSid() ? 128 : 0;
    return true;
}

FaultDictTexts GetDataDictStuff(const DecodedFaultRecord& record) {
    FaultDictTexts t;
    std::array<std::uint8_t, 6> key{record.mid, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> buffer(DictionaryBuffer, 0);
    const std::int32_t named =
        session::AccessFaultDictionary(FDICT32_DEVICE_NAME, key.data(), buffer.data());
    // The name ends at the first zero byte, or fills the whole field when there is none.
    const auto nameEnd = std::find(buffer.begin(), buffer.begin() + FDICT32_DEVICE_NAME_SIZE, 0);
    t.controller = dictionaryText(buffer, 0, static_cast<std::size_t>(nameEnd - buffer.begin()));

    std::int32_t found = FDICT32_NOT_FOUND;
    // The fault is looked up only if the controller is known and the number has a key; otherwise
    // found keeps its "not found" value and the fallback below applies.
    if (named > 0 && ReporterFaultKey(record, key)) {
        // The buffer still holds the controller's name, which must not be taken for lengths and
        // texts of the fault.
        std::fill(buffer.begin(), buffer.end(), 0x20);
        found = session::AccessFaultDictionary(FDICT32_FAULT_TEXTS, key.data(), buffer.data());
    }
    const std::size_t length1 = buffer[0];
    const std::size_t length2 = buffer[1];
    std::uint8_t blink = 0;
    // The lengths mean something only after a successful lookup, so the result is tested first,
    // then whether both texts end inside the buffer.
    if (found == FDICT32_NOT_FOUND || found < 0 ||
        DictionaryTextHeader + length1 + length2 > buffer.size()) {
        // Without a description the bare numbers are shown, and blink stays 0, which gives "N/A".
        t.subsystem = (record.isSid() ? "SID " : "PID ") + std::to_string(record.number);
        t.faultType = "FMI " + std::to_string(record.fmi());
    } else {
        t.subsystem = dictionaryText(buffer, DictionaryTextHeader, length1);
        t.faultType = dictionaryText(buffer, DictionaryTextHeader + length1, length2);
        t.severity = ReporterSeverityText(buffer[2] & 0x0F);
        blink = buffer[4];
    }
    t.blinkCode = "Blink Code: ";
    if (blink == 0 || blink == 255)
        t.blinkCode += "N/A";
    else
        t.blinkCode += std::to_string(blink >> 4) + "-" + std::to_string(blink & 0x0F);
    return t;
}

// Rows 6, 19, 41 and 51 stay empty to separate the blocks. A row moved here has to move in
// RecordColumn too, or values land beside the wrong caption.
GridColumn RowCaptions(const session::UnitNamesRecord& names) {
    GridColumn c;
    c[0] = "FAULT DESCRIPTION";
    c[1] = "Controller";
    c[2] = "Subsystem";
    c[3] = "Fault Type";
    c[4] = "Blink Code";
    c[5] = "Severity Code";
    c[7] = "GENERAL INFO";
    c[8] = "Time/Date";
    c[9] = "Odometer (" + names.Distance + ")";
    c[10] = "Duration (s)";
    c[11] = "Vehicle Speed (" + names.Speed + ")";
    c[12] = "Engine Speed (RPM)";
    c[13] = "Pedal Position (%)";
    c[14] = "Intake Manifold Temp.(" + names.Temperature + ")";
    c[15] = "Engine Coolant Temp. (" + names.Temperature + ")";
    c[16] = "Ambient Air Temp. (" + names.Temperature + ")";
    c[17] = "System Voltage (V)";
    c[18] = "% Engine Load (%)";
    c[20] = "SWITCH STATUS";
    for (std::size_t i = 0; i < Switches.size(); ++i)
        c[FirstSwitchRow + i] = Switches[i].caption;
    c[42] = "SPEED CONTROL STATUS";
    for (std::size_t i = 0; i < SpeedControls.size(); ++i)
        c[FirstSpeedControlRow + i] = SpeedControls[i].caption;
    c[52] = "OCCURRENCES";
    for (std::size_t i = 0; i < OccurrenceCaptions.size(); ++i)
        c[FirstOccurrenceRow + i] = OccurrenceCaptions[i];
    return c;
}

// Formats a number with at most the given decimals, or with seven significant digits when decimals
// is negative. Trailing zeros go: with two decimals 12.5 gives "12.5" and 12 gives "12".
std::string NumberText(double value, int decimals) {
    char text[64];
    if (decimals < 0)
        std::snprintf(text, sizeof text, "%.7g", value);
    else
        std::snprintf(text, sizeof text, "%.*f", decimals,
                      session::RoundToDecimals(value, decimals));
    std::string s = text;
    // The system's decimal separator, which need not be a point.
    const std::string point = std::localeconv()->decimal_point;
    // Zeros are cut only behind a separator; without this test 100 with no decimals would shrink
    // to "1".
    if (decimals >= 0 && !point.empty() && s.find(point) != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.ends_with(point))
            s.erase(s.size() - point.size());
    }
    // A small negative value that rounds to zero would otherwise keep its sign.
    return s == "-0" ? "0" : s;
}

// Fills the rows that RowCaptions names. With withoutFault the fault description and the
// occurrences stay empty and just the measured values and states are shown.
GridColumn RecordColumn(const DecodedFaultRecord& r, const FaultDictTexts& texts,
                        const session::UnitFactorsRecord& f, bool withoutFault) {
    GridColumn c;
    if (!withoutFault) {
        c[1] = texts.controller;
        c[2] = texts.subsystem;
        c[3] = texts.faultType;
        c[4] = texts.blinkCode;
        c[5] = texts.severity;
    }
    // A value whose faulted flag is set is replaced by the word, so a reading from a failed source
    // is not shown as a number.
    auto value = [&](FaultedBit bit, std::string text) {
        return r.faulted[bit] ? std::string("Faulted") : text;
    };
    const double scale = factor(f.TempScale);
    const double offset = factor(f.TempOffset);
    c[8] = localTimeText(r.time);
    c[9] = NumberText(r.odometer * factor(f.DistanceCount), 1);
    c[10] = NumberText(r.duration, 0);
    // Raw speed counts 412 to the unit before the factor: 20600 with a factor of 1 gives 50.
    c[11] = value(FaultedVehicleSpeed, NumberText(r.vehicleSpeed / 412.0 * factor(f.Distance), 1));
    // Raw counts are eighths, which three decimals show in full: 4805 gives 600.625.
    c[12] = value(FaultedEngineSpeed, NumberText(r.engineSpeed / 8.0, 3));
    c[13] = value(FaultedPedalPosition, NumberText(r.pedalPosition * 0.0391, 1));
    // With a scale of 1.8 and an offset of 32, a raw 212 gives 100. The ambient value comes in
    // quarters, so there 848 gives the same.
    c[14] = value(FaultedIntakeTemp, NumberText((r.intakeTemp - offset) / scale, -1));
    c[15] = value(FaultedCoolantTemp, NumberText((r.coolantTemp - offset) / scale, -1));
    c[16] = value(FaultedAmbientTemp, NumberText((r.ambientTemp / 4.0 - offset) / scale, 1));
    c[17] = NumberText(r.systemVoltage * 0.05, 2);
    // The load is stored with 125 added, so 200 means 75.
    c[18] = NumberText(r.engineLoad - 125, 0);
    for (std::size_t i = 0; i < SwitchCount; ++i)
        c[FirstSwitchRow + i] = r.switchTexts[i];
    for (std::size_t i = 0; i < SpeedControlCount; ++i)
        c[FirstSpeedControlRow + i] = r.speedControlTexts[i];
    // Each byte is a distance in seconds from the record's own time, not from the occurrence
    // before: time 1000 with a byte of 30 shows 1030. Zero means that there was no such
    // occurrence.
    if (!withoutFault)
        for (std::size_t k = 0; k < OccurrenceCount; ++k)
            c[FirstOccurrenceRow + k] =
                r.occurrences[k] == 0 ? "N/A" : localTimeText(r.time + r.occurrences[k]);
    return c;
}

GridColumn NoValidDataColumn() {
    GridColumn c;
    c[1] = "No Valid Data";
    return c;
}

// Builds one page as a single text. The page number n appears only on printed pages, which also
// have other line ends under the header.
std::string ReportPage(const ReportHeader& header, const GridColumn& captions,
                       const GridColumn& column, int n, bool printed) {
    std::string page = "Chassis Serial Number " + header.chassisSerialNumber + CrLf;
    page += "VIN " + header.vehicleVIN + CrLf;
    page += "K-DOR Software Version " + header.softwareVersion.substr(0, 6) + CrLf;
    page += printed ? "\r\r" : CrLf;
    for (std::size_t row = 0; row < FaultReportRows; ++row) {
        // Converted before padding, because a character such as a degree sign takes two bytes in
        // UTF-8 and would make its column too narrow. A caption of 40 or more bytes is not cut.
        std::string line = ansi(captions[row]);
        if (line.size() < CaptionWidth)
            line.append(CaptionWidth - line.size(), ' ');
        page += line + ansi(column[row]) + CrLf;
    }
    page += CrLf;
    if (printed)
        page += "Page " + std::to_string(n) + " of 4" + CrLf;
    return page;
}

std::string ChassisFileName(const std::string& chassisSerialNumber, std::string_view extension) {
    std::string safe;
    for (const char ch : chassisSerialNumber) {
        const auto c = static_cast<unsigned char>(ch);
        // Keeps ASCII letters, digits, space, hyphen and underscore, so a serial number cannot
        // bring path separators into the name: "1A/2*B" gives "KD1A2B" and the extension. The cast
        // matters because isalnum is undefined for negative values.
        if (c < 0x80 && (std::isalnum(c) || c == ' ' || c == '-' || c == '_'))
            safe += ch;
    }
    return "KD" + safe + std::string(extension);
}

std::string FaultReporterFileName(const std::string& chassisSerialNumber) {
    return ChassisFileName(chassisSerialNumber, ".FRD");
}

} // namespace tvx3

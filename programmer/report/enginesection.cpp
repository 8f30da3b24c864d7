/*
 * Prints the engine controller's programming history and its engine data, once in the earlier
 * family's form and once in the EDC7 form. Table reads go through EngineReads, which stops asking
 * after a failure and from then on hands back nullopt. CustomerFields takes offsets and byte order
 * from a layout and turns raw values into texts, passing nullopt on untouched. DataLines prints
 * those texts, or "N/A" with a note. The silent state lives in the EngineReads object, so sections
 * given the same object share it: a history that could not be read leaves the data lines after it
 * at "N/A" too.
 */
#include "enginesection.h"

#include "reporttext.h"

#include "session/dalform.h"
#include "session/dalformdlldeclarations.h"
#include "session/datetime.h"
#include "session/module1.h"
#include "session/proghistory.h"
#include "session/sessionstate.h"

#include "codec/cp1252.h"
#include "tables/enginecustomerdata.h"

#include <array>
#include <functional>

namespace qwl3::report {

namespace {

namespace EC = tables::EngineCustomerData;

constexpr int HistoryTable = 0;
// Four groups of ten records at 16 bytes each: 4 x 10 x 16 = 640. The length, the record count and
// the four-element array in DisplayEngineHistory have to change together.
constexpr int EarlierHistoryLength = 640;
constexpr int EarlierHistoryRecords = 10;
constexpr int HistoryColumn = 45;
constexpr std::string_view HistoryUnread = "EECU programming history not available";

// The index is the bit number in the reason mask, so the order is part of the data format; a new
// text can only go at the end.
constexpr std::array<std::string_view, 16> ReasonTexts{
    "Horsepower/Rating change",
    "Engine ECU replacement",
    "OEM Engine Operating Parameters change",
    "Customer Engine Operating Parameters change",
    "Customer High Idle change",
    "OEM Vehicle Operating Parameters change",
    "Vehicle ECU replacement",
    "Customer Vehicle Operating Parameters change",
    "Road Speed Limit",
    "Lower Gear Road Speed Limit",
    "Cruise Control Speeds",
    "Idle Shutdown",
    "PTO & Variable Speed Control settings",
    "Overspeed thresholds",
    "Theft Deterrence settings",
    "OXD settings",
};

// The smart fan kinds of type 10 and the EDC7 family.
constexpr std::array<std::string_view, 3> SmartFanKinds{"NONE", "ON/OFF", "ELECTRONIC VISCOUS"};

// The bound check keeps a code outside the table from indexing past it: 2 gives "ELECTRONIC
// VISCOUS", 3 gives "UNKNOWN".
std::string smartFanKind(unsigned code) {
    return code < SmartFanKinds.size() ? std::string(SmartFanKinds[code]) : "UNKNOWN";
}

// Just the value 1 counts as yes; 0 and also values such as 255 print "NO".
std::string yesWhenOne(unsigned v) {
    return v == 1 ? "YES" : "NO";
}

// One count is a twentieth of a second, so 200 counts come out as 10 seconds.
std::string secondsText(unsigned twentieths) {
    return Str(twentieths * 0.05) + " secs";
}

using Text = std::optional<std::string>;

// Carries a failed read through the formatting: the text function runs just for a value that was
// read, and nullopt stays nullopt until DataLines prints it.
template <class F> Text mapped(std::optional<unsigned> value, F text) {
    if (!value)
        return std::nullopt;
    return text(*value);
}

// The value lines of the data blocks: a value not read prints "N/A" and is noted.
class DataLines {
public:
    DataLines(ReportOutputTarget& target, EngineReads& engine) : target_(target), engine_(engine) {}

    void value(std::string_view label, const Text& text, int width = 16, int column = ValueColumn) {
        if (!text)
            engine_.unread();
        outputLine(target_, label, column, text ? *text : std::string(Unread), width);
    }

    // Lines 1 to 4, the same in both forms.
    void identity(const EngineIdentity& id, Text highIdle) {
        // Bold 9 point is for the heading line alone. The switch back to regular 8 point also sets
        // the font for the lines the callers print afterwards, so identity() has to come first.
        target_.FontBold(true);
        target_.FontSize("9");
        outputLine(target_, "Engine ECU Data:", ValueColumn, id.partField3, 16);
        target_.OutputLF();
        target_.FontSize("8");
        target_.FontBold(false);
        value("EECU Serial Number:", id.serialNumber);
        value("EECU Software Version:", id.softwarePart);
        value("High idle engine speed:", highIdle);
    }

private:
    ReportOutputTarget& target_;
    EngineReads& engine_;
};

// The reads of table 3 in one family's byte order.
class CustomerFields {
public:
    // The layout is held by reference and must outlive this object; both callers pass a layout
    // from the tables namespace.
    CustomerFields(EngineReads& engine, const EC::Layout& layout)
        : engine_(engine), layout_(layout) {}
    std::optional<unsigned> byte(int offset) { return engine_.byte(EC::TableNumber, offset); }
    std::optional<unsigned> word(int offset) {
        return engine_.word(EC::TableNumber, offset, layout_.bigEndian);
    }
    Text yesNo(int offset) { return mapped(byte(offset), yesWhenOne); }
    Text temperature(int offset) {
        return mapped(word(offset), [](unsigned v) { return EngineTemperatureText(v); });
    }
    Text seconds(int offset) { return mapped(word(offset), secondsText); }
    Text rpm(int offset) {
        return mapped(word(offset), [](unsigned v) { return Str(v) + " rpm"; });
    }
    // The layout gives the rpm per count, as the scale belongs to the family; the product is
    // rounded to a whole rpm.
    Text ptoThreshold() {
        return mapped(word(layout_.ptoThreshold), [this](unsigned v) {
            return Str(session::RoundToInteger(v * layout_.ptoRpmPerCount)) + " rpm";
        });
    }
    // The stored flag says that there is no air conditioning, so the answer is turned round: 1
    // prints "NO", other values print "YES".
    Text airConditioning() {
        return mapped(byte(layout_.noAirConditioning),
                      [](unsigned v) { return std::string(v == 1 ? "NO" : "YES"); });
    }
    // The decoder fetches its bytes through the callback, so these reads also obey the silent
    // state of EngineReads.
    std::optional<EC::Brakes> brakes() {
        return EC::DecodeEngineBrakes(layout_.brakeGroups,
                                      [this](int offset) { return byte(offset); });
    }

private:
    EngineReads& engine_;
    const EC::Layout& layout_;
};

// Both lines come from one decoded result. If it is missing, both print "N/A".
void brakeLines(DataLines& lines, const std::optional<EC::Brakes>& brakes) {
    lines.value("Engine brake installed:",
                brakes ? Text(std::string(EC::engineBrakeText(*brakes))) : std::nullopt);
    lines.value("Exhaust brake installed:",
                brakes ? Text(std::string(EC::exhaustBrakeText(*brakes))) : std::nullopt);
}

// The two callers print these lines just when the smart fan byte was read as 1.
void fanLines(DataLines& lines, CustomerFields& fields, const EC::Layout& layout) {
    lines.value("Engine coolant temperature engagement threshold:",
                fields.temperature(layout.coolantFanOn));
    lines.value("Engine coolant temperature disengagement threshold:",
                fields.temperature(layout.coolantFanOff), 15);
    lines.value("Air temperature engagement threshold:", fields.temperature(layout.airFanOn));
    lines.value("Air conditioning override time:", fields.seconds(layout.acOverrideTime));
}

// Stands in for a whole history table: one note and one line of text, whatever number of records
// is missing.
void historyUnread(ReportOutputTarget& target, EngineReads& engine) {
    engine.unread();
    target.Output(HistoryUnread);
    target.OutputLF();
}

} // namespace

// A reply shorter than asked counts as a failure and a longer one is cut, so callers may index the
// result up to length without a check of their own. Once silent, it returns without a read and
// without a note; the note for each value then comes from whoever prints it.
std::optional<std::string> EngineReads::bytes(int table, int offset, int length) {
    if (silent_)
        return std::nullopt;
    const session::TableText read = session::Get_From_Engine_Table(table, offset, length);
    if (!read || read.text.size() < static_cast<std::size_t>(length)) {
        failed();
        return std::nullopt;
    }
    return read.text.substr(0, static_cast<std::size_t>(length));
}

std::optional<unsigned> EngineReads::byte(int table, int offset) {
    const auto b = bytes(table, offset, 1);
    if (!b)
        return std::nullopt;
    // The cast to unsigned char comes first because plain char may be signed, which would turn
    // bytes from 128 up into huge unsigned values.
    return static_cast<unsigned char>((*b)[0]);
}

std::optional<unsigned> EngineReads::word(int table, int offset, bool bigEndian) {
    const auto b = bytes(table, offset, 2);
    if (!b)
        return std::nullopt;
    const unsigned first = static_cast<unsigned char>((*b)[0]);
    const unsigned second = static_cast<unsigned char>((*b)[1]);
    // Bytes 0x12 0x34 give 0x1234 = 4660 with the high byte first and 0x3412 = 13330 with the low
    // byte first.
    return bigEndian ? first << 8 | second : second << 8 | first;
}

// Called by bytes(), and by the EDC7 history, whose read does not pass through bytes() and has to
// report its failure itself.
void EngineReads::failed() {
    silent_ = true;
    unread_.note();
}

// Rounds to a whole degree Fahrenheit before converting, so the value in another unit derives from
// the rounded figure; dropping that step could change the digits shown. The unit name is converted
// from UTF-8 to code page 1252 before it joins the report text.
std::string EngineTemperatureText(unsigned code) {
    const auto fahrenheit =
        static_cast<float>(session::RoundToInteger(EC::engineTemperatureF(code)));
    return Str(session::FromFahrenheit(fahrenheit), true) + " " +
           platform::utf8ToCp1252(session::sessionState().UnitNames.Temperature);
}

// Tests bits 0 to 15; higher bits are ignored. Mask 5 has bits 0 and 2 and gives the first and
// third texts. The result is never empty, which PrintEngineHistoryTable needs because its line
// feeds come from the loop over the reasons.
std::vector<std::string> reasonTexts(std::int32_t mask) {
    std::vector<std::string> texts;
    for (std::size_t bit = 0; bit < ReasonTexts.size(); ++bit)
        if (mask & (1 << bit))
            texts.emplace_back(ReasonTexts[bit]);
    if (texts.empty())
        texts.emplace_back("Unknown");
    return texts;
}

std::string engineHistoryCell(const HistoryEntry& entry, const QLocale& locale) {
    // The blank test comes before the time is used, so an empty slot does not print a date.
    if (entry.record == std::string(16, ' '))
        return std::string(Unread);
    return entry.record.substr(0, session::HistoryLocationLength) +
           regionalDateTime(session::SecondsToDate(entry.time), locale);
}

void DisplayEngineHistory(ReportOutputTarget& target, EngineReads& engine) {
    outputSubTitle(target, "EECU Data Programming History:");
    // One read covers the four groups, so a failure loses both columns together and no half-filled
    // table is printed.
    const auto bytes = engine.bytes(HistoryTable, 0, EarlierHistoryLength);
    if (!bytes) {
        historyUnread(target, engine);
        return;
    }
    std::array<HistoryGroup, 4> groups = historyGroups(*bytes, EarlierHistoryRecords);
    // Groups 0 and 2 are the ones printed; the references let the sort work in place.
    HistoryGroup& oem = groups[0];
    HistoryGroup& customer = groups[2];
    // Each group is sorted by itself, so entries that share a row have the same rank by age and
    // need not belong to the same programming event.
    sortNewestFirst(oem);
    sortNewestFirst(customer);
    target.Output("OEM Information:");
    target.OutputTab(HistoryColumn);
    target.Output("Customer Information:");
    target.OutputLF();
    target.OutputLF();
    // The loop ends with the shorter group, which keeps both indexes in range.
    for (std::size_t r = 0; r < oem.size() && r < customer.size(); ++r) {
        target.Output(engineHistoryCell(oem[r]));
        target.OutputTab(HistoryColumn);
        target.Output(engineHistoryCell(customer[r]));
        target.OutputLF();
    }
}

// The software type decides which lines appear, and some bytes decide whether further lines
// follow. Comparing an optional with 1u is false for nullopt, so an unread deciding byte drops the
// dependent lines while its own line still prints "N/A".
void DisplayEngineData(ReportOutputTarget& target, EngineReads& engine,
                       const EngineIdentity& identity) {
    const EC::Layout& layout = EC::EarlierLayout;
    const int type = identity.softwareType;
    CustomerFields fields(engine, layout);
    DataLines lines(target, engine);
    lines.identity(identity, fields.rpm(layout.highIdle));
    const auto smartFan = fields.byte(layout.smartFan);
    if (smartFan == 1u)
        fanLines(lines, fields, layout);
    // From type 10 on the byte is a fan kind, below that a flag: the value 1 prints "ON/OFF" for
    // type 10 and "YES" for type 7.
    lines.value("Smart fan installed:", mapped(smartFan, [type](unsigned v) {
                    return type >= 10 ? smartFanKind(v) : yesWhenOne(v);
                }));
    lines.value("Engine sleep mode:", fields.yesNo(layout.sleepMode));
    const auto dropout = fields.byte(layout.ptoDropout);
    lines.value("Driveshaft PTO dropout threshold enabled:", mapped(dropout, yesWhenOne));
    // True for type 5 and from 7 up, so type 6 gets neither the PTO threshold nor the oil
    // temperature sensor line.
    const bool thresholdType = type == 5 || type >= 7;
    if (dropout == 1u && thresholdType)
        lines.value("Driveshaft PTO threshold:", fields.ptoThreshold());
    lines.value("Fuel temperature sensor applied:", fields.yesNo(layout.fuelTemperatureSensor));
    lines.value("Oil level sensor available:", fields.yesNo(layout.oilLevelSensor));
    brakeLines(lines, fields.brakes());
    lines.value("Output boost pressure on J1587:",
                mapped(engine.byte(tables::EngineCalibrationData::TableNumber,
                                   tables::EngineCalibrationData::BoostOutputOffset),
                       yesWhenOne));
    if (type == 4) {
        lines.value("Allow fan override when moving:", fields.yesNo(layout.fanWhenMoving));
        lines.value("Fan override time when moving:", fields.seconds(layout.fanMovingTime));
        lines.value("Allow fan override when parked:", fields.yesNo(layout.fanWhenParked));
    }
    if (thresholdType)
        lines.value("Oil temperature sensor available:", fields.yesNo(layout.oilTemperatureSensor));
    // Leaves out types 4 and 5; type 6 does get this line.
    if (type < 4 || type > 5)
        lines.value("A/C Installed:", fields.airConditioning());
}

// Sorts the caller's bank in place, so the records stay reordered after the call.
void PrintEngineHistoryTable(ReportOutputTarget& target, session::Edc7HistoryBank& records,
                             const QLocale& locale) {
    session::SortEdc7HistoryRecords(records);
    target.OutputTab(1);
    target.Output("Tool ID");
    target.OutputTab(15);
    target.Output("Date/Time of Programming");
    target.OutputTab(41);
    target.Output("Engine Hours");
    target.OutputTab(55);
    target.Output("Reason for Programming");
    target.OutputLF();
    for (const session::Edc7HistoryRecord& r : records) {
        // A time of zero or less marks a slot without an entry; it takes one "N/A" line and the
        // loop goes on to the next record.
        if (r.time <= 0) {
            target.Output(" N/A");
            target.OutputLF();
            continue;
        }
        target.OutputTab(1);
        target.Output(r.location);
        target.OutputTab(15);
        target.Output(regionalDateTime(session::SecondsToDate(r.time), locale));
        target.OutputTab(41);
        target.Output(Str(r.hours));
        // The first reason finishes the line that holds tool, date and hours; further reasons get
        // their own lines at column 55. A record with three reasons takes three lines.
        for (const std::string& reason : reasonTexts(r.mask)) {
            target.OutputTab(55);
            target.Output(reason);
            target.OutputLF();
        }
    }
}

void DisplayEdc7EngineHistory(ReportOutputTarget& target, EngineReads& engine) {
    outputSubTitle(target, "EECU Data Programming History:");
    // Both banks are printed from this one session object after their read, so the first must be
    // on the report before the second is read.
    session::Edc7HistoryBank& records = session::sessionState().Edc7HistoryRecords;
    const auto bank = [&](int offset, std::string_view heading) {
        // A silent engine skips the read through the short circuit. The inner test then calls
        // failed() just for a read that failed here, not again for an earlier failure.
        if (engine.silent() || !session::EDC7_EECU_Read_Programming_History(offset)) {
            if (!engine.silent())
                engine.failed();
            historyUnread(target, engine);
            return false;
        }
        target.Output(heading);
        target.OutputLF();
        target.OutputLF();
        PrintEngineHistoryTable(target, records);
        return true;
    };
    // After a failed first bank the second is not tried, and the unread text appears once.
    if (!bank(session::Edc7FactoryBank, "OEM Information:"))
        return;
    target.OutputLF();
    target.OutputLF();
    if (bank(session::Edc7CustomerBank, "Customer Information:"))
        target.OutputLF();
}

void EDC7_DisplayEngineData(ReportOutputTarget& target, EngineReads& engine,
                            const EngineIdentity& identity) {
    const EC::Layout& layout = EC::Edc7Layout;
    CustomerFields fields(engine, layout);
    DataLines lines(target, engine);
    lines.identity(identity, fields.rpm(layout.highIdle));
    const auto smartFan = fields.byte(layout.smartFan);
    if (smartFan == 1u)
        fanLines(lines, fields, layout);
    // Width 18 fits "ELECTRONIC VISCOUS", which is 18 characters long and would exceed the usual
    // 16.
    lines.value("Smart fan type:", mapped(smartFan, smartFanKind), 18, 48);
    lines.value("Engine sleep mode:", fields.yesNo(layout.sleepMode));
    const auto dropout = fields.byte(layout.ptoDropout);
    lines.value("Driveshaft PTO dropout threshold enabled:", mapped(dropout, yesWhenOne));
    if (dropout == 1u)
        lines.value("Driveshaft PTO threshold:", fields.ptoThreshold());
    lines.value("Oil level sensor available:", fields.yesNo(layout.oilLevelSensor));
    const auto brakes = fields.brakes();
    brakeLines(lines, brakes);
    if (identity.softwareType > 102) {
        // Three outcomes: with a brake bit set the flag is read; with brakes known but none set
        // the text is "NA", without a read or an unread note; with the brakes unread it stays
        // nullopt and prints "N/A".
        Text veltrig;
        if (brakes && brakes->anySet)
            veltrig = fields.yesNo(layout.veltrig);
        else if (brakes)
            veltrig = "NA";
        lines.value("Veltrig installed:", veltrig);
    }
    lines.value("Oil temperature sensor available:", fields.yesNo(layout.oilTemperatureSensor));
    lines.value("A/C Installed:", fields.airConditioning());
}

} // namespace qwl3::report

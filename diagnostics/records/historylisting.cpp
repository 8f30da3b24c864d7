/*
 * Turns the raw bytes of a programming history section into the lines of a listing. vehicleRecords
 * or engineRecords first cuts the bytes into ListedRecord values; the matching section text
 * function then sorts its own copy, passes over unused slots and writes the lines. The conversion
 * of seconds to a date is handed in by the caller, so the text does not depend on one fixed date
 * format. No changing state is kept between calls.
 */
#include "diagnostics/records/historylisting.h"

#include "session/dalformdlldeclarations.h"
#include "session/datetime.h"
#include "session/historyrecords.h"

#include <utility>

namespace tvx3::records {

namespace {

// Maps the marker of an empty field to 0, so that a record without a time sorts behind the dated
// ones. engineRecords uses it for the hours as well, where an empty field then prints as 0.
std::uint32_t readerTime(std::uint32_t stored) {
    return stored == session::EmptyTimeZeros ? 0 : stored;
}

// Slots never written hold one byte value throughout; they are not records.
bool isBlank(const ListedRecord& r) {
    return session::histRecIsBlank(r.bytes);
}

std::string recordLine(const ListedRecord& r, const DateTextOf& dateText) {
    return "  " + r.bytes.substr(0, session::HistoryLocationLength) + " " + dateText(r.time);
}

} // namespace

// The index is the bit number in a record's mask, so the order of the texts must not change.
const std::array<std::string, 16>& ChangeTypeNames() {
    static const std::array<std::string, 16> names{
        "Horsepower/Rating change (OEM Programming)",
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
        "PTO and Variable Speed Control Settings",
        "Overspeed Thresholds",
        "Theft Deterrence Settings",
        "OXD Settings",
    };
    return names;
}

// In the 22-byte layout the sections adjoin: the factory section takes 8 * 22 = 176 bytes from
// offset 1, and the customer section starts at 177. In the 16-byte layout it takes 160 bytes from
// offset 0, and the customer section starts at 320.
EngineHistoryLayout engineHistoryLayout(bool advancedEngine) {
    if (advancedEngine)
        return {22, 8, 1, 177};
    return {16, 10, 0, 320};
}

std::vector<ListedRecord> vehicleRecords(std::string_view bytes) {
    std::vector<ListedRecord> records;
    // Only whole records are taken: 40 bytes give records at 0 and 16, and the last 8 bytes are
    // dropped.
    for (std::size_t at = 0; at + 16 <= bytes.size(); at += 16) {
        ListedRecord r;
        r.bytes = std::string(bytes.substr(at, 16));
        r.time = readerTime(session::ArrayDwordLE(r.bytes, 12));
        records.push_back(std::move(r));
    }
    return records;
}

std::vector<ListedRecord> engineRecords(std::string_view bytes, const EngineHistoryLayout& layout) {
    std::vector<ListedRecord> records;
    const auto size = static_cast<std::size_t>(layout.recordSize);
    for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
        ListedRecord r;
        r.bytes = std::string(bytes.substr(at, size));
        if (layout.recordSize == 22) {
            r.time = readerTime(session::ArrayDwordBE(r.bytes, 12));
            r.hours = readerTime(session::ArrayDwordBE(r.bytes, 16));
            // The cast back to unsigned keeps bit 15 usable as an ordinary reason bit when the
            // signed word is negative.
            r.mask = static_cast<std::uint16_t>(session::ArraySignedWordBE(r.bytes, 20));
        } else {
            r.time = readerTime(session::ArrayDwordLE(r.bytes, 12));
        }
        records.push_back(std::move(r));
    }
    return records;
}

void sortNewestFirst(std::vector<ListedRecord>& records) {
    // Equal times may change places: A and B at 5 followed by C at 9 end as C, B, A, which a
    // stable sort would not give. Writing i + 1 < size() keeps an empty list from wrapping below
    // zero.
    for (std::size_t i = 0; i + 1 < records.size(); ++i)
        for (std::size_t j = i + 1; j < records.size(); ++j)
            if (records[i].time < records[j].time)
                std::swap(records[i], records[j]);
}

std::string localDateText(std::uint32_t seconds) {
    return session::GeneralDateText(session::SecondsToDate(static_cast<double>(seconds)));
}

std::string vehicleSectionText(const std::string& heading, std::vector<ListedRecord> records,
                               const DateTextOf& dateText) {
    sortNewestFirst(records);
    std::string text = heading + "\r\n";
    for (const ListedRecord& r : records)
        if (r.bytes.compare(0, 5, "00000") != 0 && !isBlank(r))
            text += recordLine(r, dateText) + "\r\n";
    return text + "\r\n";
}

std::string engineSectionText(const std::string& heading, std::vector<ListedRecord> records,
                              bool withHours, const DateTextOf& dateText) {
    sortNewestFirst(records);
    std::string text = heading + "\r\n";
    for (const ListedRecord& r : records) {
        if (r.bytes.compare(0, 5, "     ") == 0 || isBlank(r))
            continue;
        text += recordLine(r, dateText);
        if (withHours)
            text += "  " + std::to_string(r.hours) + " Engine Hrs.";
        text += "\r\n";
        // A mask of 0x0005 adds two lines, the texts of bits 0 and 2, below the record's own line.
        if (withHours)
            for (int bit = 0; bit < 16; ++bit)
                if (r.mask & (1u << bit))
                    text += "      " + ChangeTypeNames()[static_cast<std::size_t>(bit)] + "\r\n";
    }
    return text + "\r\n";
}

} // namespace tvx3::records

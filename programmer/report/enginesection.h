#pragma once

// The engine controller's sections of the report: the engine data section in the earlier
// family's form (history groups of 16-byte records, table 3 low byte first) and in the EDC7
// form (two history banks of 22-byte records, table 3 high byte first), and the engine reads
// that the engine and shutdown sections share.

#include "outputtarget.h"
#include "vehiclesections.h"

#include "session/historyrecords.h"

#include <QLocale>

#include <optional>
#include <string>
#include <vector>

namespace qwl3::report {

// The engine controller reads of one section. The kernel shows its message at the first read
// that fails; from then on the section makes no further engine read and every engine value
// prints "N/A", so a silent engine costs one read's time-out.
class EngineReads {
public:
    explicit EngineReads(UnreadValues& unread) : unread_(unread) {}

    std::optional<std::string> bytes(int table, int offset, int length);
    std::optional<unsigned> byte(int table, int offset);
    std::optional<unsigned> word(int table, int offset, bool bigEndian);
    // A read made through another kernel operation failed.
    void failed();
    bool silent() const { return silent_; }
    // Notes a value the section prints as "N/A".
    void unread() { unread_.note(); }

private:
    UnreadValues& unread_;
    bool silent_ = false;
};

// The engine identity the data blocks print.
struct EngineIdentity {
    std::string partField3; // "Engine ECU Data:"
    std::string serialNumber;
    std::string softwarePart;
    int softwareType = 0;
};

// An engine temperature code in the technician's unit, with the unit: " 190 ºF".
std::string EngineTemperatureText(unsigned code);
// The reason texts of a mask, in bit order; "Unknown" alone for a mask without reasons.
std::vector<std::string> reasonTexts(std::int32_t mask);
// The text of one history entry of the earlier family: "N/A" for 16 blanks, else the 12
// location characters and the local date and time.
std::string engineHistoryCell(const HistoryEntry& entry, const QLocale& locale = QLocale());

// The earlier family's form.
void DisplayEngineHistory(ReportOutputTarget& target, EngineReads& engine);
void DisplayEngineData(ReportOutputTarget& target, EngineReads& engine,
                       const EngineIdentity& identity);
// The EDC7 form.
void PrintEngineHistoryTable(ReportOutputTarget& target, session::Edc7HistoryBank& records,
                             const QLocale& locale = QLocale());
void DisplayEdc7EngineHistory(ReportOutputTarget& target, EngineReads& engine);
void EDC7_DisplayEngineData(ReportOutputTarget& target, EngineReads& engine,
                            const EngineIdentity& identity);

} // namespace qwl3::report

// TVX3's vehicle records fed the answers of a faulty or garbled vehicle controller through the
// session kernel: the vehicle data log, the maintenance data log, the programming history, the
// maintenance item reset, the vehicle information's and the fault reporter's decoders. Replies
// come in full, refused, never or overflowed, with any bytes. Every line is built, a value
// that cannot be read shows "N/A", and no number shown is one an overflow made.

#include "fuzz_session.h"
#include "fuzz_shown_text.h"

#include "diagnostics/records/historyreads.h"
#include "diagnostics/records/maintlog.h"
#include "diagnostics/records/maintreads.h"
#include "diagnostics/records/maintresetlink.h"
#include "diagnostics/records/maintresetrules.h"
#include "diagnostics/records/triplog.h"
#include "diagnostics/records/tripreads.h"
#include "diagnostics/records/vecureads.h"
#include "diagnostics/records/vehicleinfolines.h"
#include "diagnostics/shell/faultreport.h"
#include "session/utility.h"
#include "tables/torquelimitdata.h"
#include "tables/units.h"

#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tvx3::records;

// The lines' numbers: the VIN's line (the first) and the texts read as they are left out.
template <class Lines>
void checkLines(const Lines& lines, const std::vector<std::string>& readTexts = {}) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        for (const std::string& text : readTexts) {
            for (std::size_t at; !text.empty() && (at = line.find(text)) != std::string::npos;)
                line.erase(at, text.size());
        }
        fuzzsupport::checkShownNumber(line);
    }
}

// The vehicle information screen's torque-limit gear message and ratings from what it reads:
// the limit's ratio, the 23 gear ratios, and the ratings' words.
void vehicleInformation() {
    VecuReads reads;
    std::array<std::uint8_t, 2> b{};
    std::vector<std::uint8_t> gears(46, 0);
    if (reads.table(tables::TorqueLimitData::TableNumber,
                    tables::TorqueLimitData::OemMaxTorqueLimitGearRatio, 2, b) != 0 ||
        reads.ramMonitorRange(592, 23, 46, gears) != 0)
        return;
    const int ratio = static_cast<std::int16_t>(b[0] | b[1] << 8);
    std::array<int, 23> ratios{};
    for (std::size_t g = 0; g < ratios.size(); ++g)
        ratios[g] = static_cast<std::int16_t>(gears[2 * g] | gears[2 * g + 1] << 8);
    if (const auto message = torqueLimitMessage(ratio, ratios))
        fuzzsupport::checkShownNumber(*message);
    for (std::size_t g = 0; g + 4 <= gears.size(); g += 4) {
        const auto read = static_cast<std::int32_t>(gears[g] | gears[g + 1] << 8 |
                                                    gears[g + 2] << 16 | gears[g + 3] << 24);
        fuzzsupport::checkShownNumber(ratingText(read, 0.7456998715801));
        fuzzsupport::checkShownNumber(ratingText(read, 0.125));
    }
}

// The fault reporter's four records as its screen reads them (the table number, then the
// records from offset 2), decoded, shown in a column each and written as the report's pages.
void faultReporter(const std::array<tables::Units, 3>& units) {
    std::array<std::uint8_t, 1> table{};
    std::array<std::uint8_t, tvx3::FaultReportDataSize> data{};
    if (session::ReadRamMonitor(tvx3::FaultReportTableEntry, 1, table) != 0 ||
        session::ReadVecuTable(table[0], 2, static_cast<int>(data.size()), data) != 0)
        return;
    tvx3::FaultRecords records;
    for (std::size_t r = 0; r < tvx3::FaultReportRecords; ++r) {
        records[r] = tvx3::DecodeFaultReportRecord(
            std::span<const std::uint8_t, tvx3::FaultReportRecordSize>(
                data.data() + r * tvx3::FaultReportRecordSize, tvx3::FaultReportRecordSize));
        tvx3::SwitchStatusText(records[r]);
        tvx3::DecodeFaultedValues(records[r]);
    }
    static_cast<void>(tvx3::SortRecordsByTime(records));
    const tvx3::GridColumn captions = tvx3::RowCaptions(units[0].names);
    for (const tvx3::DecodedFaultRecord& record : records) {
        const tvx3::FaultDictTexts texts = tvx3::GetDataDictStuff(record);
        for (const tables::Units& u : units) {
            const tvx3::GridColumn column = tvx3::RecordColumn(record, texts, u.factors, false);
            for (const std::string& cell : column)
                fuzzsupport::checkShownNumber(cell);
            for (int page = 1; page <= 4; ++page)
                static_cast<void>(tvx3::ReportPage({"AB1234", "1KDOR", "7QZ345"}, captions, column,
                                                   page, page % 2 == 0));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzsession::FuzzLink link;
    const auto& units = fuzzsession::allUnits();
    if (size < 2)
        return 0;
    // The first byte picks TVX3's step (its lowest bit the program), the second what to read.
    std::vector<std::uint8_t> input(data, data + size);
    input[0] |= 1;
    const std::uint8_t what = input[1];
    input.erase(input.begin() + 1);
    const int step = link.start(input);

    switch (what % 6) {
    case 0: {
        const TripLoad trips = readTrips(step);
        for (const tables::Units& u : units) {
            const LogLines lines = Load_Trips(trips.readings, u.names, u.factors);
            checkLines(lines);
            static_cast<void>(logText(lines));
        }
        break;
    }
    case 1: {
        const MaintenanceLoad maintenance = readMaintenance(step);
        for (const tables::Units& u : units) {
            const MaintenanceLines lines = maintenanceLog(maintenance.readings, u.names, u.factors);
            checkLines(lines, {customerLabel(maintenance.readings.label1, 1),
                               customerLabel(maintenance.readings.label2, 2)});
            static_cast<void>(maintenanceText(lines));
        }
        break;
    }
    case 2: {
        // The listing shows the records' stored texts: the sanitizers judge it.
        static_cast<void>(Load_Historys(step, what & 4, what & 8));
        break;
    }
    case 3:
        vehicleInformation();
        break;
    case 4:
        faultReporter(units);
        break;
    default: {
        KernelMaintLink maintLink;
        const std::array<MaintItem, MaintItemCount> items = maintItems(step);
        const MaintItem& item = items[(what / 6) % MaintItemCount];
        bool pocChanged = false;
        if (item.index == OilChangeIndex || item.index == OilFilterIndex)
            static_cast<void>(resetOilItem(maintLink, step, item.index, pocChanged));
        else
            static_cast<void>(RequestResetMaintItem(maintLink, item.index));
        for (const auto& shown : link.dialogs().shown)
            fuzzsupport::checkShownNumber(shown.text);
        break;
    }
    }
    return 0;
}

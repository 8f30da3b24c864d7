/*
 * Reads the programming history of both controllers section by section and joins the results into
 * one text. The vehicle sections need a table number that is itself read first; the engine
 * sections come through one VecuReads object that lives for the whole load. Bytes pass from a read
 * to the record cutter and on to the section text function. The text and the last failure message
 * gather in one HistoryLoad, which the two lambdas share by reference.
 */
#include "diagnostics/records/historyreads.h"

#include "diagnostics/records/historylisting.h"
#include "diagnostics/records/vecureads.h"

#include "session/historyrecords.h"
#include "session/utility.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tvx3::records {

namespace {

constexpr int ProgHistDataEntry = 222;
constexpr int EngineHistoryTable = 0;

struct VehicleSection {
    int group;
    const char* heading;
    const char* failure;
};
constexpr std::array<VehicleSection, VehicleGroups> VehicleSections{{
    {0, "Vehicle ECU OEM Programming History:", "Failed to read VECU OEM history"},
    {1, "Vehicle ECU Vehicle Data Programming History:",
     "Failed to read VECU Vehicle data programming history"},
    {2, "Vehicle ECU Customer Data Programming History:",
     "Failed to read VECU Customer data programming history"},
    {3, "Vehicle ECU Fleet Data Programming History:",
     "Failed to read VECU Fleet data programming history"},
}};

struct EngineSection {
    bool factory;
    const char* heading;
    const char* failure;
};
constexpr EngineSection EngineFactory{
    true, "Engine ECU OEM Programming History:", "Failed to read EECU OEM history"};
constexpr EngineSection EngineCustomer{false, "Engine ECU Customer Data Programming History:",
                                       "Failed to read EECU Customer Data Programming history"};

} // namespace

HistoryLoad Load_Historys(int step, bool otherMakeEngine, bool advancedEngine) {
    HistoryLoad load;
    // A silent engine controller's second section fails at once.
    VecuReads reads;
    // The vehicle groups are read from whatever table number this one-byte read gives, so nothing
    // can be listed when it fails.
    std::array<std::uint8_t, 1> table{};
    if (session::ReadRamMonitor(ProgHistDataEntry, 1, table) != 0) {
        load.failure = "Failed to read table number - ProgHistData";
        return load;
    }
    const int records = session::HistoryRecordsPerGroup(step);
    // Appends a section only after its read succeeded; a failed one leaves no heading behind, just
    // its message in failure.
    const auto vehicle = [&](const VehicleSection& s) -> bool {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(records) * 16);
        if (session::ReadVecuTable(table[0], session::HistoryGroupOffset(step, s.group),
                                   static_cast<int>(bytes.size()), bytes) != 0) {
            load.failure = s.failure;
            return false;
        }
        load.text += vehicleSectionText(
            s.heading, vehicleRecords(std::string(bytes.begin(), bytes.end())), localDateText);
        return true;
    };
    const EngineHistoryLayout layout = engineHistoryLayout(advancedEngine);
    const auto engine = [&](const EngineSection& s) {
        if (otherMakeEngine) {
            // With an engine of another make no engine read is made. The notice stands in for each
            // engine section, but only the factory one is followed by an empty line.
            load.text += std::string(UnavailableEngineLine) + "\r\n";
            if (s.factory)
                load.text += "\r\n";
            return;
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(layout.length()));
        if (reads.engineTable(EngineHistoryTable,
                              s.factory ? layout.factoryOffset : layout.customerOffset,
                              layout.length(), bytes) != 0) {
            // A skipped read sets no message of its own, so the one from an earlier failure stays
            // in place. The section is left out of the text either way.
            if (!reads.lastSkipped())
                load.failure = s.failure;
            return;
        }
        load.text += engineSectionText(
            s.heading, engineRecords(std::string(bytes.begin(), bytes.end()), layout),
            layout.recordSize == 22, localDateText);
    };

    // The calls run in the order of the listing. Only this first section ends the load when it
    // fails; the results of the later ones are not tested, so the remaining sections are still
    // tried and failure ends with the latest message.
    if (!vehicle(VehicleSections[0]))
        return load;
    engine(EngineFactory);
    vehicle(VehicleSections[1]);
    vehicle(VehicleSections[2]);
    engine(EngineCustomer);
    vehicle(VehicleSections[3]);
    return load;
}

} // namespace tvx3::records

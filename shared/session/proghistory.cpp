#include "session/proghistory.h"

#include "session/dalcoreextras.h"
#include "session/dalform.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "clock/clock.h"

namespace session {

namespace {

constexpr int HistoryEntry = 222;
constexpr int EngineHistoryTable = 0;
constexpr int LaterEngineFamily = 100;

int recordsPerGroup() {
    return HistoryRecordsPerGroup(sessionState().KDOR_Step_Number);
}

std::uint32_t now() {
    return static_cast<std::uint32_t>(platform::utcNowSeconds());
}

// The records of a vehicle group; nothing when the read failed.
std::optional<std::vector<ProgHistoryRecord>> readVehicleGroup(int group) {
    const int n = recordsPerGroup();
    const TableText read = Get_From_Table(
        HistoryEntry, HistoryGroupOffset(sessionState().KDOR_Step_Number, group), n * 16);
    if (!read)
        return std::nullopt;
    auto records = SplitProgHistory(read.text);
    if (records.empty())
        return std::nullopt;
    return records;
}

// length bytes of engine table 0 at offset; nothing when the read failed.
std::optional<std::string> readEngineHistory(int offset, int length) {
    const TableText read = Get_From_Engine_Table(EngineHistoryTable, offset, length);
    if (!read || read.text.size() < static_cast<std::size_t>(length))
        return std::nullopt;
    return read.text.substr(0, static_cast<std::size_t>(length));
}

} // namespace

void PreGrabHistories() {
    SessionState& s = sessionState();
    for (int g = 0; g < 4; ++g)
        s.ProgHistorySummary[static_cast<std::size_t>(g)] = Get_Programming_History(g);
    if (s.InstalledComponents.OtherMakeEngine)
        return;
    if (s.EecuSoftwareType < LaterEngineFamily) {
        s.EecuHistorySummary[0] = Get_EECU_Programming_History(0);
        s.EecuHistorySummary[1] = Get_EECU_Programming_History(2);
    } else {
        s.EecuHistorySummary[0] = EDC7_Get_EECU_Programming_History(Edc7FactoryBank);
        s.EecuHistorySummary[1] = EDC7_Get_EECU_Programming_History(Edc7CustomerBank);
    }
}

std::string Get_Programming_History(int group) {
    if (group < 0 || group > 3)
        return {};
    const auto records = readVehicleGroup(group);
    if (!records)
        return {};
    return ProgHistorySummaryText((*records)[NewestProgHistory(*records)]);
}

bool Programming_History(int dataType) {
    if (dataType < 1 || dataType > 3)
        return true;
    const auto records = readVehicleGroup(dataType);
    if (!records)
        return false;
    const std::size_t slot = OldestProgHistory(*records);
    std::string record = EncodeProgHistoryRecord(sessionState().LocationEntry, now());
    const int offset = HistoryGroupOffset(sessionState().KDOR_Step_Number, dataType) +
                       static_cast<int>(slot) * static_cast<int>(ProgHistoryRecordSize);
    return Write_To_Table_Nosave(HistoryEntry, offset, static_cast<int>(ProgHistoryRecordSize),
                                 record);
}

bool TriggerSave_Programming_History(int mid, int dataType) {
    sessionState().ProgDataType = static_cast<std::int16_t>(dataType);
    if (mid != VecuMid || dataType < 1 || dataType > 3)
        return true;
    const int entries[] = {236, 238, 244};
    return Save_Table_To_EEProm(entries[dataType - 1]);
}

std::string Get_EECU_Programming_History(int group) {
    SessionState& s = sessionState();
    if (group < 0 || group > 3)
        return {};
    if (group == 2)
        s.EecuHistoryRecords.clear();
    const auto bytes = readEngineHistory(group * EecuHistoryGroupLength, EecuHistoryGroupLength);
    if (!bytes)
        return {};
    auto records = SplitProgHistory(*bytes);
    if (group == 2)
        s.EecuHistoryRecords = records;
    return ProgHistorySummaryText(records[NewestProgHistory(records)]);
}

bool EECU_Programming_History(int group) {
    const SessionState& s = sessionState();
    if (group != 2)
        return true;
    if (s.EecuHistoryRecords.empty())
        return false; // the group was not read
    const std::size_t slot = OldestProgHistory(s.EecuHistoryRecords);
    std::string record = EncodeProgHistoryRecord(s.LocationEntry, now());
    return Write_To_Engine_Table(EngineHistoryTable,
                                 group * EecuHistoryGroupLength +
                                     static_cast<int>(slot * ProgHistoryRecordSize),
                                 static_cast<int>(ProgHistoryRecordSize), record) >= 0;
}

bool EDC7_EECU_Read_Programming_History(int offset) {
    SessionState& s = sessionState();
    s.Edc7HistoryRecords = Edc7HistoryBank{};
    const auto bytes = readEngineHistory(offset, Edc7BankLength);
    if (!bytes)
        return false;
    s.Edc7HistoryRecords = DecodeEdc7HistoryBank(*bytes);
    return true;
}

void EDC7_SortHistoryRecords() {
    SortEdc7HistoryRecords(sessionState().Edc7HistoryRecords);
}

std::string EDC7_Get_EECU_Programming_History(int offset) {
    if (!EDC7_EECU_Read_Programming_History(offset))
        return {};
    EDC7_SortHistoryRecords();
    return Edc7HistorySummaryText(sessionState().Edc7HistoryRecords[0]);
}

int getNextHistRec() {
    return NextEdc7HistorySlot(sessionState().Edc7HistoryRecords);
}

bool EDC7_EECU_Programming_History(std::int32_t mask) {
    // The slot comes from the customer bank as the controller holds it now.
    if (!EDC7_EECU_Read_Programming_History(Edc7CustomerBank))
        return false;
    const int slot = getNextHistRec();
    Edc7HistoryRecord& r = sessionState().Edc7HistoryRecords[static_cast<std::size_t>(slot)];
    r.location = sessionState().LocationEntry.substr(0, HistoryLocationLength);
    r.location.resize(HistoryLocationLength, ' ');
    r.hours = dal::getTotalEHours(EecuMid);
    r.time = now();
    r.mask = mask;
    std::string record = EncodeEdc7HistoryRecord(r);
    return Write_To_Engine_Table(EngineHistoryTable,
                                 Edc7CustomerBank + slot * static_cast<int>(Edc7HistoryRecordSize),
                                 static_cast<int>(Edc7HistoryRecordSize), record) >= 0;
}

} // namespace session

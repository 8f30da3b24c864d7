#pragma once

// Programming histories in the controllers: the summaries that the screens show in their
// headers, the records written when a password access is approved or the engine controller's
// customer data are saved, and the commit of a data type's table after a screen's writes.
// Record formats: historyrecords.h. The summaries and records live in the session state.
//
// A history read that fails leaves an empty summary and no kept records; a writer whose read
// failed writes nothing, so that no record is overwritten on a guess.

#include "session/historyrecords.h"

#include <cstdint>
#include <string>

namespace session {

// The summaries: ProgHistorySummary 0-3 from the vehicle controller, then, unless the engine
// is of another make, EecuHistorySummary 0-1 from the engine controller's family.
void PreGrabHistories();

// The newest record of a vehicle data-type group (0-3) as location and date; empty when the
// read failed.
[[nodiscard]] std::string Get_Programming_History(int group);
// Writes a record of the programming location and now over the oldest (or first empty)
// record of the vehicle group of data type 1-3; other data types write nothing. No EEPROM save.
// False when the group could not be read or the record not written.
[[nodiscard]] bool Programming_History(int dataType);
// Remembers the data type; with MID 142 and data type 1-3 commits the table of directory
// entry 236, 238 or 244. False when that commit failed.
[[nodiscard]] bool TriggerSave_Programming_History(int mid, int dataType);

// The earlier engine family: the newest record of group 0 or 2 (group 2's records are kept
// for the next write); empty when the read failed.
[[nodiscard]] std::string Get_EECU_Programming_History(int group);
// Writes a record over the oldest (or first empty) kept record of group 2, and commits the
// table. Other groups, or no kept records, write nothing. False when no records are kept or
// the write or the commit failed.
[[nodiscard]] bool EECU_Programming_History(int group);

// The later engine family.
// Fills Edc7HistoryRecords from the bank at offset 1 or 177; true when read.
[[nodiscard]] bool EDC7_EECU_Read_Programming_History(int offset);
void EDC7_SortHistoryRecords();
// Read, sort, and the newest record as text; empty when the read failed.
[[nodiscard]] std::string EDC7_Get_EECU_Programming_History(int offset);
// The slot (0-7) of the oldest record of Edc7HistoryRecords.
int getNextHistRec();
// Reads the customer bank as the controller holds it, then writes a record of the location,
// now, the engine hours and the reason mask over its oldest record, and commits the table.
// Nothing is written when the read fails. False when the read, the write or the commit failed.
[[nodiscard]] bool EDC7_EECU_Programming_History(std::int32_t mask);

} // namespace session

/*
 * Gathers a TripReadings in a fixed order: the totals image, the TripData image, the VIN, then the
 * counters named by countersToRead. Each failure returns at once with what has been read so far,
 * and complete becomes true only after the last counter. The result can therefore go to Load_Trips
 * either way.
 */
#include "diagnostics/records/tripreads.h"

#include "session/dalform.h"
#include "session/utility.h"
#include "tables/identificationdata.h"
#include "tables/tripdata.h"
#include "tables/vehicletotalsdata.h"

namespace tvx3::records {

namespace {

constexpr int PauseBeforeReadsMs = 500;

// A table image read whole: its length first. Absent when either read failed (false) or
// the table is empty (true).
bool readImage(int entry, int lengthEntry, std::optional<std::string>& image) {
    const auto bytes = session::RamMonitorNumber(lengthEntry, 4);
    if (!bytes)
        return false;
    // An empty table is no failure: the image stays absent, its values show N/A, and the load goes
    // on.
    if (*bytes <= 0)
        return true;
    const session::TableText read = session::Get_From_Table(entry, 0, static_cast<int>(*bytes));
    if (!read)
        return false;
    image = read.text;
    return true;
}

} // namespace

TripLoad readTrips(int step) {
    TripLoad load;
    load.readings.step = step;
    session::DelayWithEvents(PauseBeforeReadsMs);
    if (!readImage(tables::VehicleTotalsData::Entry, tables::VehicleTotalsData::LengthEntry,
                   load.readings.totals))
        return load;
    if (!readImage(tables::TripData::Entry, tables::TripData::LengthEntry, load.readings.tripData))
        return load;
    const tables::Parameter& vinField = tables::IdentificationData::VehicleId;
    const session::TableText vin =
        session::Get_From_Table(vinField.entry, vinField.offset, vinField.length);
    if (!vin)
        return load;
    load.readings.vin = vin.text;
    // Counters come in line order, so after a failure the earlier rows keep their values and the
    // later ones show N/A.
    for (const int entry : countersToRead(step)) {
        const auto value = session::RamMonitorNumber(entry, 5);
        if (!value)
            return load;
        load.readings.counters[entry] = static_cast<std::uint32_t>(*value);
    }
    load.complete = true;
    return load;
}

} // namespace tvx3::records

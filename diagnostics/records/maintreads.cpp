/*
 * Gathers the controller values that the maintenance log is built from, in a fixed sequence that
 * ends at the first failed read. readMaintenance owns the result, and a short-lived Reader writes
 * each value into it as it arrives. Later steps depend on earlier ones: the interval length sizes
 * a table read, and the sensor flags decide whether the status is read again. What was read before
 * a failure is kept, with complete telling whether the sequence reached its end.
 */
#include "diagnostics/records/maintreads.h"

#include "session/dalform.h"
#include "tables/customerlabeldata.h"
#include "tables/identificationdata.h"
#include "tables/maintenanceduedata.h"
#include "tables/maintenanceminderdata.h"

namespace tvx3::records {

namespace {

// Value types of the kernel's RAM-monitor read by width.
constexpr int OneByte = 1;
// These are codes for the kind of read, not byte counts: the two-byte read is 4 and the four-byte
// read is 5.
constexpr int TwoBytes = 4;
constexpr int FourBytes = 5;

// Holds a reference to the readings, so they must outlive it. A failed read stores nothing, which
// leaves the value absent for the log.
class Reader {
public:
    explicit Reader(MaintenanceReadings& readings) : r_(readings) {}

    bool table(const tables::Parameter& field, std::optional<std::string>& into) {
        return table(field.entry, field.offset, field.length, into);
    }
    bool table(int entry, int offset, int length, std::optional<std::string>& into) {
        const session::TableText read = session::Get_From_Table(entry, offset, length);
        if (!read)
            return false;
        into = read.text;
        return true;
    }
    std::optional<std::uint32_t> value(int entry, int valueType) {
        const auto read = session::RamMonitorNumber(entry, valueType);
        if (!read)
            return std::nullopt;
        return static_cast<std::uint32_t>(*read);
    }
    bool ram(int entry, int valueType = FourBytes) {
        const auto v = value(entry, valueType);
        if (!v)
            return false;
        r_.ram[entry] = *v;
        return true;
    }
    // Gives 0 for an entry that is not there, so a caller that must tell the two apart has to
    // check the result of ram first.
    std::uint32_t held(int entry) const {
        const auto it = r_.ram.find(entry);
        return it == r_.ram.end() ? 0 : it->second;
    }

private:
    MaintenanceReadings& r_;
};

bool readAll(int step, MaintenanceReadings& r) {
    namespace labels = tables::CustomerLabelData;
    namespace intervals = tables::MaintenanceMinderControlData;
    Reader read(r);
    if (!read.table(labels::Label1, r.label1))
        return false;
    // At the natural-gas step record 14 carries a fixed label, so the second customer label is not
    // needed.
    if (step != NaturalGasStep && !read.table(labels::Label2, r.label2))
        return false;
    if (!read.table(tables::MaintenanceDueData::DuePoints, r.dueTable))
        return false;
    if (!read.table(tables::IdentificationData::VehicleId, r.vin))
        return false;
    if (!read.ram(maintentry::IntervalLength, TwoBytes))
        return false;
    // The length read counts from the start of the table, so the part before the intervals is
    // taken off. With the intervals at offset 2, a length of 272 leaves 270 bytes, or 15 records
    // of 18.
    const int length =
        static_cast<int>(read.held(maintentry::IntervalLength)) - intervals::Intervals.offset;
    // An empty table has no intervals; nothing is asked for it.
    if (length > 0 &&
        !read.table(intervals::Entry, intervals::Intervals.offset, length, r.intervals))
        return false;
    if (step >= PredictiveOilStep && !read.ram(maintentry::PredictiveOil, OneByte))
        return false;
    if (!read.ram(maintentry::Status))
        return false;
    const auto order = displayOrder(step);
    const int nowEntries[] = {maintentry::Distance, maintentry::EngineSeconds, maintentry::Time};
    // Three passes read distance, engine seconds and time, each with the current value first and
    // then the due points in display order. Record 2 with due entry 70 is read at 70, 71 and 72. A
    // failure in the second pass therefore leaves the distances complete.
    for (int k = 0; k < 3; ++k) {
        if (!read.ram(nowEntries[k]))
            return false;
        for (const int record : order)
            if (!read.ram(maintenanceItems()[static_cast<std::size_t>(record)].dueEntry + k))
                return false;
    }
    if (step < PredictiveOilStep)
        return true;
    if (!read.ram(maintentry::SensorsInstalled, OneByte))
        return false;
    // No installed or no enabled sensors is a normal end, so the load counts as complete without a
    // sensor status.
    if (read.held(maintentry::SensorsInstalled) == 0)
        return true;
    if (!read.ram(maintentry::SensorsEnabled, OneByte))
        return false;
    if (read.held(maintentry::SensorsEnabled) == 0)
        return true;
    // The second reading of the status word is stored apart from the RAM values, so the alert
    // marks still come from the first one.
    r.sensorStatus = read.value(maintentry::Status, FourBytes);
    return r.sensorStatus.has_value();
}

} // namespace

MaintenanceLoad readMaintenance(int step) {
    MaintenanceLoad load;
    load.readings.step = step;
    load.complete = readAll(step, load.readings);
    return load;
}

} // namespace tvx3::records

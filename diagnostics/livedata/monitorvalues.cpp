/*
 * Turns the values that a LiveSource holds into the texts of the parameter monitor. A numeric row
 * goes through rawValue, which picks the controller and the sign, and then through scaledText,
 * which applies the unit factors; status rows, the eight states, the date and time and the fault
 * list have their own paths. A negative PID read means that there is no store, and the caller gets
 * "N/A" or nullopt instead of a number.
 */
#include "diagnostics/livedata/monitorvalues.h"

#include "session/dalformdlldeclarations.h"

#include <algorithm>
#include <cstdio>

namespace livedata {
namespace {

constexpr int EnginePids[] = {92,  98,  100, 102, 105, 110, 111, 154, 158,
                              166, 171, 174, 175, 183, 188, 189, 190, 439};
constexpr int SignedEnginePids[] = {105, 110, 171, 174, 175};

template <std::size_t N> bool among(int pid, const int (&list)[N]) {
    return std::find(std::begin(list), std::end(list), pid) != std::end(list);
}

bool isTotal(int pid) {
    return pid == 235 || pid == 236 || (pid >= 244 && pid <= 250);
}

double signedWord(std::int32_t raw) {
    // The upper half of the 16-bit range is negative in two's complement: 65535 becomes -1 and
    // 32768 becomes -32768.
    return raw > 32767 ? raw - 65536.0 : raw;
}

// A state from a status PID's bits; "N/A" when the library holds no value.
std::string activeText(std::optional<std::int32_t> value, std::int32_t mask, const char* on,
                       const char* off) {
    if (!value)
        return "N/A";
    return (*value & mask) != 0 ? on : off;
}

constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

std::optional<double> rawValue(LiveSource& source, int pid) {
    if (isTotal(pid)) {
        // The library keeps no one- or two-byte value for the totals' PIDs: PID 0 tells
        // whether it holds a store for the controller.
        if (source.readPID(VehicleMid, 0) < 0)
            return std::nullopt;
        return static_cast<double>(source.total(VehicleMid, pid));
    }
    const std::uint8_t mid = among(pid, EnginePids) ? EngineMid : VehicleMid;
    const std::int32_t raw = source.readPID(mid, pid);
    if (raw < 0)
        return std::nullopt;
    // Vehicle words are taken as signed, engine words only for the listed PIDs: 65535 reads as -1
    // for PID 105 but stays 65535 for PID 190.
    if (mid == VehicleMid || among(pid, SignedEnginePids))
        return signedWord(raw);
    return raw;
}

std::string scaledText(const PidScaleTable& table, int pid, double raw, const ValueRules& rules) {
    // This case comes before the table lookup, so neither the units nor the PID's factors play a
    // part: a raw 90 becomes 1.5.
    if (rules.step == 12 && (pid == 235 || pid == 246 || pid == 247 || pid == 248))
        return generalNumberText(session::RoundToDecimals(raw / 60.0, 2));
    const PidScaleRow& row = table.at(static_cast<std::size_t>(pid));
    // The place of the offset differs by PID: for 105 and 110 it is added to the raw count before
    // both factors, for the group from 170 after the English factor. With raw 10, offset 2,
    // English factor 3 and metric factor 4, the first gives (10 + 2) * 4 * 3 = 144, the second (10
    // * 3 + 2) * 4 = 128.
    double x = 0;
    if (!rules.metric)
        x = raw * row.EnglishFactor;
    else if (pid == 77 || pid == 78)
        // The English factor turns the raw count into degrees Fahrenheit first.
        x = (raw * row.EnglishFactor + row.MetricOffset) * 5.0 / 9.0;
    else if (pid == 105 || pid == 110)
        x = (raw + row.MetricOffset) * row.MetricFactor * row.EnglishFactor;
    else if (pid == 170 || pid == 171 || pid == 173 || pid == 174 || pid == 175 || pid == 177)
        x = (raw * row.EnglishFactor + row.MetricOffset) * row.MetricFactor;
    else
        x = raw * row.MetricFactor;
    return generalNumberText(session::RoundToDecimals(x, 3));
}

std::optional<std::string> statusText(LiveSource& source, int pid) {
    const auto read = [&](std::uint8_t mid) -> std::optional<std::int32_t> {
        const std::int32_t v = source.readPID(mid, pid);
        return v < 0 ? std::nullopt : std::optional<std::int32_t>(v);
    };
    switch (pid) {
    case 65: {
        const auto v = read(VehicleMid);
        return v ? activeText(v, 0x01, "Active", "Not Active") : "N/A";
    }
    case 70:
    case 83: {
        const auto v = read(VehicleMid);
        return v ? activeText(v, 0x80, "Active", "Not Active") : "N/A";
    }
    case 121: {
        const auto v = read(EngineMid);
        return v ? activeText(v, 0x80, "On", "Off") : "N/A";
    }
    default:
        return std::nullopt;
    }
}

std::string faultText() {
    return "FAULT";
}

// Entry i has to list what stateTexts can put in state i, so a wording changed there must be
// changed here too.
std::array<std::vector<std::string>, 8> stateTextChoices() {
    const std::vector<std::string> active{"N/A", "Active", "Inactive"};
    const std::vector<std::string> pto1{"N/A", "---", "Engaged", "Disengaged"};
    std::vector<std::string> pto2 = pto1;
    pto2.emplace_back("Not Available");
    return {active,
            active,
            {"N/A", "On", "Off"},
            active,
            active,
            pto1,
            pto2,
            {"N/A", "Disengaged (Pedal Pushed)", "Engaged (Pedal Not Pushed)"}};
}

std::array<std::string, 8> stateTexts(std::optional<std::int32_t> p85,
                                      std::optional<std::int32_t> p89, bool otherMakeEngine,
                                      SwitchDataState switchState, const SwitchWords& words) {
    std::array<std::string, 8> s;
    s[0] = activeText(p85, 0x80, "Active", "Inactive");
    s[1] = activeText(p89, 0x80, "Active", "Inactive");
    s[2] = activeText(p89, 0x01, "On", "Off");
    // A mask of two bits reads as active when either is set: 0x02, 0x04 and 0x06 all give
    // "Active".
    s[3] = activeText(p89, 0x06, "Active", "Inactive");
    s[4] = activeText(p89, 0x18, "Active", "Inactive");
    // Here PTO1 comes from bit 0x01 of PID 89, the same bit as the speed control switch above, and
    // the switch data is ignored.
    if (otherMakeEngine) {
        s[5] = activeText(p89, 0x01, "Engaged", "Disengaged");
        s[6] = "Not Available";
    } else if (switchState == SwitchDataState::Held) {
        s[5] = (words.physical & Pto1Disengaged) != 0 ? "Disengaged" : "Engaged";
        s[6] = (words.physical & Pto2Disengaged) != 0 ? "Disengaged" : "Engaged";
    } else {
        s[5] = s[6] = switchState == SwitchDataState::NoStore ? "N/A" : "---";
    }
    s[7] = activeText(p89, 0x40, "Disengaged (Pedal Pushed)", "Engaged (Pedal Not Pushed)");
    return s;
}

std::int64_t controllerSeconds(const std::array<std::uint8_t, 3>& date,
                               const std::array<std::uint8_t, 3>& clock) {
    std::tm t{};
    t.tm_year = 85 + date[2];
    t.tm_mon = date[1] - 1;
    // Quarter days count from 1, so 1 to 4 are day 1 and 5 is day 2; 57 gives 56 / 4 + 1 = 15. A 0
    // also gives day 1, as -1 / 4 truncates to 0.
    t.tm_mday = (date[0] - 1) / 4 + 1;
    t.tm_hour = clock[2];
    t.tm_min = clock[1];
    t.tm_sec = clock[0] / 4;
    return static_cast<std::int64_t>(timegm(&t));
}

DateTimeTexts dateTimeTexts(const std::array<std::uint8_t, 3>& date,
                            const std::array<std::uint8_t, 3>& clock) {
    const std::time_t seconds = static_cast<std::time_t>(controllerSeconds(date, clock));
    std::tm local{};
    localtime_r(&seconds, &local);
    // No date held: neither the date nor a time made from it is shown.
    if (date == std::array<std::uint8_t, 3>{})
        return {"N/A", "N/A"};
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    char day[16];
    // localtime_r leaves tm_mon within 0 to 11, a valid index here whatever the month byte was.
    std::snprintf(day, sizeof day, "%02d %s %02d", local.tm_mday, MonthNames[local.tm_mon],
                  (local.tm_year + 1900) % 100);
    return {time, day};
}

FaultScan scanFaults(const ActiveCodes& vehicle, const ActiveCodes& engine) {
    FaultScan scan;
    // A count of -1 adds nothing: -1 and 3 give 3. The sum is taken before the scan, so it stays
    // complete when the list stops at its limit.
    scan.count = std::max(vehicle.count, 0) + std::max(engine.count, 0);
    for (const ActiveCodes* codes : {&vehicle, &engine}) {
        if (codes->count <= 0)
            continue;
        for (int pid : codes->pids) {
            if (pid <= 0)
                continue;
            // Tested before the push, so exactly 31 PIDs are no overflow; the 32nd sets the flag
            // and ends the scan.
            if (static_cast<int>(scan.pids.size()) == FaultPidLimit) {
                scan.overflow = true;
                return scan;
            }
            scan.pids.push_back(pid);
        }
    }
    return scan;
}

} // namespace livedata

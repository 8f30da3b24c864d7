#pragma once

// What the parameter monitor shows, without widgets: where each PID's raw value comes from,
// how it is scaled into the chosen units, the eight speed-control and PTO states, the fault
// PIDs that mark rows, and the controller's date and time.

#include "diagnostics/livedata/pidscale.h"
#include "diagnostics/livedata/switchdata.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace livedata {

inline constexpr std::uint8_t VehicleMid = 142;
inline constexpr std::uint8_t EngineMid = 128;

// The values the datalink library holds; the monitor reads them through this so that its
// rules can be tested without a link.
class LiveSource {
public:
    virtual ~LiveSource() = default;
    // -1: no store for the MID.
    virtual std::int32_t readPID(std::uint8_t mid, int pid) = 0;
    // The 32-bit total of PIDs 235-250 of the MID; 0 without a store.
    virtual std::uint32_t total(std::uint8_t mid, int pid) = 0;
    // False without a store.
    virtual bool date(std::uint8_t mid, std::array<std::uint8_t, 3>& out) = 0;
    virtual bool clock(std::uint8_t mid, std::array<std::uint8_t, 3>& out) = 0;
};

// A row's value from the source: nullopt when the controller has no store ("N/A"). The
// library keeps 0 for a PID it has not heard since the store was made, so a stored 0 and
// a value never received read the same.
std::optional<double> rawValue(LiveSource& source, int pid);

struct ValueRules {
    bool metric = false;
    int step = 0;
};

// The value text of a scaled row (the general rule): the FAULT marking is the caller's.
std::string scaledText(const PidScaleTable& table, int pid, double raw, const ValueRules& rules);

// Status rows (PIDs 65, 70, 83, 121): the text, or nullopt for any other PID.
std::optional<std::string> statusText(LiveSource& source, int pid);

inline constexpr bool isStatusPid(int pid) {
    return pid == 65 || pid == 70 || pid == 83 || pid == 121;
}

// The value text that marks a row whose PID has an active code.
std::string faultText();

// The eight state captions, in display order.
inline constexpr std::array<const char*, 8> StateCaptions = {"Cruise Control Mode",
                                                             "Speed Control Mode",
                                                             "Speed Control Switch",
                                                             "Decel Mode",
                                                             "Accel Mode",
                                                             "PTO1",
                                                             "PTO2",
                                                             "Clutch"};

// The states from PIDs 85 and 89 (nullopt: no store) and the switch data. Without switch data
// the PTO rows read "---", without a store for the switch data "N/A".
enum class SwitchDataState { NoStore, NoData, Held };
std::array<std::string, 8> stateTexts(std::optional<std::int32_t> p85,
                                      std::optional<std::int32_t> p89, bool otherMakeEngine,
                                      SwitchDataState switchState, const SwitchWords& words);
// Every text stateTexts may give each state.
std::array<std::vector<std::string>, 8> stateTextChoices();

// Controller time of the date bytes (quarter days, month, years since 1985) and clock bytes
// (quarter seconds, minutes, hours), as UTC seconds since 1970; out-of-range fields roll over.
std::int64_t controllerSeconds(const std::array<std::uint8_t, 3>& date,
                               const std::array<std::uint8_t, 3>& clock);
// "hh:mm:ss" and "dd mmm yy" in the local zone; "N/A" for both when the date bytes are all 0.
struct DateTimeTexts {
    std::string time;
    std::string date;
};
DateTimeTexts dateTimeTexts(const std::array<std::uint8_t, 3>& date,
                            const std::array<std::uint8_t, 3>& clock);

// One controller's active code list as the library reports it: the count (-1 without a
// store) and the PID word of every present entry in list order (0 for SID codes).
struct ActiveCodes {
    int count = -1;
    std::vector<int> pids;
};

inline constexpr int FaultPidLimit = 31;

struct FaultScan {
    int count = 0;         // both controllers, a missing store counting 0
    std::vector<int> pids; // active PID codes, at most FaultPidLimit
    bool overflow = false; // more PID codes than the list holds
};
FaultScan scanFaults(const ActiveCodes& vehicle, const ActiveCodes& engine);

} // namespace livedata

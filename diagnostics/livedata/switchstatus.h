#pragma once

// The switch status display without widgets: its indicator rows (physical switches, the
// vehicle controller's logical switches, the relay drivers) and the state each shows from the
// switch data and the PIDs the display reads.

#include "diagnostics/livedata/monitorvalues.h"
#include "diagnostics/livedata/switchdata.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace livedata {

enum class SwitchColumn { Physical, Logical, Relay };

// Where a row's state comes from.
enum class SwitchSource { Physical, Logical, Pid85, Pid89, Pid44, Pid155High, Pid154 };

struct SwitchStatusRow {
    const char* name; // objectName stem
    const char* caption;
    SwitchColumn column;
    SwitchSource source;
    std::uint64_t mask; // the set bits; for two-bit states the lower bit p
    std::uint64_t high; // two-bit states: the higher bit q; 0 otherwise
    const char* whenSet;
    const char* otherwise;
    // Shown only on newer steps of a vehicle with its own make of engine, or only above
    // step 12 (Fan Clutch).
    enum class Shown { Always, NewerSteps, AboveStep12 } shown = Shown::Always;
};

std::span<const SwitchStatusRow> switchStatusRows();

// Relabelled rows when the brake pad sensors are installed.
inline constexpr const char* FrontPadsCaption = "Brake Pads, Front";
inline constexpr const char* RearPadsCaption = "Brake Pads, Rear";

// "Not available" with both bits set, else "On" with p, "Error" with q, "Off" without.
std::string twoBitState(std::int64_t value, std::uint64_t p, std::uint64_t q);

// Every text a row's state may show: its two states, or the four of a two-bit state, and for
// the switch-data rows "---" and "N/A".
std::vector<std::string> switchStateTexts(const SwitchStatusRow& row);

// What one tick reads. PIDs as readPID gives them (-1: no store, all bits set).
struct SwitchStatusInputs {
    SwitchDataState switchState = SwitchDataState::NoStore;
    SwitchWords words;
    std::int32_t pid85 = 0;
    std::int32_t pid89 = 0;
    std::int32_t pid44 = 0;
    std::int32_t pid155 = 0;
    std::int32_t pid154 = 0;
};

// The state texts in row order. The switch-data rows read "---" while no switch data is held
// and "N/A" while the library holds no store for it.
std::vector<std::string> switchStatusTexts(const SwitchStatusInputs& in);

// The request of a tick and the next one: 155, 66, then 154 (always of the engine controller);
// the first two go to the engine controller on a vehicle with another make of engine.
struct SwitchRequest {
    std::uint8_t mid;
    int pid;
    int next;
};
SwitchRequest switchStatusRequest(int nextPid, bool otherMakeEngine);

} // namespace livedata

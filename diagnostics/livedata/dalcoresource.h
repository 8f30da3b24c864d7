#pragma once

// The monitor's view of the datalink library the kernel holds: the values its receive thread
// stored, the switch data, the active code lists and the new-message count. Each export is
// looked up at the moment of the call, so the library may be closed and reloaded between
// calls; without a library every read gives the library's value for a MID without a store.

#include "diagnostics/livedata/monitorvalues.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace livedata {

class DalcoreLiveSource final : public LiveSource {
public:
    std::int32_t readPID(std::uint8_t mid, int pid) override;
    std::uint32_t total(std::uint8_t mid, int pid) override;
    bool date(std::uint8_t mid, std::array<std::uint8_t, 3>& out) override;
    bool clock(std::uint8_t mid, std::array<std::uint8_t, 3>& out) override;
};

// Messages received since the previous call; 0 without a library.
int numNewMessages();

// The switch data kept for the tool's second MID (at most 10 bytes), and whether the library
// holds a store for that MID at all.
struct SwitchDataRead {
    SwitchDataState state = SwitchDataState::NoStore;
    std::vector<std::uint8_t> bytes;
};
SwitchDataRead readSwitchData();

// The active codes of a controller: every slot of its list is examined.
ActiveCodes activeCodes(std::uint8_t mid);

} // namespace livedata

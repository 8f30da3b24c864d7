#pragma once

// The vehicle controller's reads of one screen activation. Once a read gets no reply at all
// (no data and no refusal), the controller counts as silent: the activation's remaining reads
// of it fail at once without an exchange, so a silent controller costs one time-out, one
// status-line text and at most one kernel warning box.

#include "session/dalform.h"

#include <cstdint>
#include <span>

namespace tvx3::records {

class VecuReads {
public:
    [[nodiscard]] int ramMonitor(int entry, int count, std::span<std::uint8_t> buffer);
    [[nodiscard]] int ramMonitorRange(int entry, int entries, int count,
                                      std::span<std::uint8_t> buffer);
    [[nodiscard]] int table(int table, int offset, int length, std::span<std::uint8_t> buffer);
    // The kernel's read by directory entry (with its own warning box on failure).
    [[nodiscard]] session::TableText fromTable(int entry, int offset, int length);

    bool silent() const { return silent_; }
    // The last read failed without an exchange, because the controller is silent: its failure
    // is not reported again.
    bool lastSkipped() const { return lastSkipped_; }

private:
    // Whether a read may go out; notes a skipped one.
    bool allowed();
    int noted(int result);

    bool silent_ = false;
    bool lastSkipped_ = false;
};

} // namespace tvx3::records

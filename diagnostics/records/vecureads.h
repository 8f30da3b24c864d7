#pragma once

// The controller reads of one screen activation. Once a read of a controller gets no reply at
// all (no data and no refusal), that controller counts as silent: the activation's remaining
// reads of it fail at once without an exchange, so a silent controller costs one time-out,
// one status-line text and at most one kernel warning box. Once a close of the main window is
// held, every remaining read is skipped the same way: the activation ends at its next read.

#include "session/dalform.h"

#include <cstdint>
#include <span>

namespace tvx3::records {

class VecuReads {
public:
    // The vehicle controller's reads.
    [[nodiscard]] int ramMonitor(int entry, int count, std::span<std::uint8_t> buffer);
    [[nodiscard]] int ramMonitorRange(int entry, int entries, int count,
                                      std::span<std::uint8_t> buffer);
    [[nodiscard]] int table(int table, int offset, int length, std::span<std::uint8_t> buffer);
    // The kernel's read by directory entry (with its own warning box on failure).
    [[nodiscard]] session::TableText fromTable(int entry, int offset, int length);
    // The engine controller's table reads.
    [[nodiscard]] int engineTable(int table, int offset, int length,
                                  std::span<std::uint8_t> buffer);

    // A vehicle controller read the caller cannot make (a table number was not read): counted
    // as skipped when the controller is silent or a close is held.
    void noteUnmade() { static_cast<void>(allowed(vecuSilent_)); }

    // The vehicle controller was found silent.
    bool silent() const { return vecuSilent_; }
    bool engineSilent() const { return eecuSilent_; }
    // The last read failed without an exchange (its controller is silent, or a close is held):
    // its failure is not reported again.
    bool lastSkipped() const { return lastSkipped_; }

private:
    // Whether a read of a controller so marked may go out; notes a skipped one.
    bool allowed(bool silent);
    int noted(int result, std::uint8_t mid, bool& silent);

    bool vecuSilent_ = false;
    bool eecuSilent_ = false;
    bool lastSkipped_ = false;
};

} // namespace tvx3::records

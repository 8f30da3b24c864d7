#pragma once

// The undo of what a screen changes on the truck for its own work (a test mode, the trip codes
// for the stay of a screen): the old bytes are kept before each write, so a write whose
// acknowledgement was lost is undone too, and they go back on every way out. A failed undo is
// shown in a box and kept on the status line, since the truck is left changed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace session {

// Tells that an undo failed: in a box, and on the status line, where it stays.
void TellUndoFailed(const std::string& text);

// What a failed switch back of the trip codes says, by the step that failed.
struct TripCodesTexts {
    std::string tableNumberUnread = "Failed to read table number - fleet data";
    std::string notWritten = "Failed to enable trip codes";
    std::string notSaved = "Failed to save fleet data table";
};

// Byte 40 of the fleet data table (RAM-monitor entry 244), the switch of the trip codes, for the
// stay of a screen that switches them off.
class TripCodesOff {
public:
    // Where the switch goes: RAM only, or RAM and then the table saved to EEPROM.
    enum class Store { Ram, RamAndEeprom };
    // Which byte is switched off: any, or from step 16 on only a byte that is 1 (the trip
    // codes on).
    enum class When { Always, OnFromStep16 };
    // The step of switchOff that failed.
    enum class Step { Done, TableNumberUnread, ByteUnread, NotWritten, NotSaved };

    explicit TripCodesOff(Store store, TripCodesTexts texts = {});
    // Not copied: one keeps the byte.
    TripCodesOff(const TripCodesOff&) = delete;
    TripCodesOff& operator=(const TripCodesOff&) = delete;

    // Reads the byte and writes 0 in its place, keeping a byte that is not 0 to put back (a
    // byte that cannot be read is left alone; a second switch-off keeps the first byte).
    Step switchOff(When when);
    // Puts the kept byte back. True when nothing was kept or it went back; a failure is told
    // (TellUndoFailed, once) and the byte kept for the next call.
    [[nodiscard]] bool restore();
    bool switchedOff() const { return kept_.has_value(); }

private:
    Store store_;
    TripCodesTexts texts_;
    std::optional<std::uint8_t> kept_;
    bool failureTold_ = false;
};

// Bytes of vehicle controller tables that a test mode changes: each range's old bytes are read
// and kept before it is written, and all go back, the last changed first.
class TableBytesUndo {
public:
    TableBytesUndo() = default;
    TableBytesUndo(const TableBytesUndo&) = delete;
    TableBytesUndo& operator=(const TableBytesUndo&) = delete;

    // The step of change that failed.
    enum class Step { Done, NotRead, NotWritten };
    // Reads the range, keeps it, then writes bytes there (RAM only). A range that cannot be
    // read is not written.
    Step change(int table, int offset, const std::vector<std::uint8_t>& bytes);
    // Writes the kept ranges back, the last changed first. False when one failed: the failure is
    // told (TellUndoFailed with failureText, once until the next change) and that range and the
    // older ones stay kept for the next call.
    [[nodiscard]] bool restore(const std::string& failureText);
    bool empty() const { return kept_.empty(); }

private:
    struct Range {
        int table;
        int offset;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Range> kept_;
    bool failureTold_ = false;
};

} // namespace session

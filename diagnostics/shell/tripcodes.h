#pragma once

#include "session/undo.h"

namespace tvx3 {

// What a failed switch back says, by the step that failed.
using TripCodesRestoreTexts = session::TripCodesTexts;

// The fleet trip codes for the stay of a screen that shows controller data: switched off when
// the screen opens (from step 16, when they are on) and on again, in RAM and EEPROM, on every
// way out. A failure to switch them off goes to the status line; a failure to switch them back
// is shown in a message box and kept on the status line, since the truck is left changed.
class TripCodesOff {
public:
    TripCodesOff() = default;
    explicit TripCodesOff(TripCodesRestoreTexts texts)
        : byte_(session::TripCodesOff::Store::RamAndEeprom, std::move(texts)) {}

    // Switches them off when they are on; marks the session (TripCodesDisabled) when it did.
    void switchOff();
    // On again when switchOff switched them off. False when that failed.
    [[nodiscard]] bool restore() { return byte_.restore(); }
    bool switchedOff() const { return byte_.switchedOff(); }

private:
    session::TripCodesOff byte_{session::TripCodesOff::Store::RamAndEeprom};
};

} // namespace tvx3

#pragma once

namespace tvx3 {

// The fleet trip codes for the stay of a screen that shows controller data: switched off when
// the screen opens (from step 16, when they are on) and on again, in RAM and EEPROM, on every
// way out. Failures go to the status line.
class TripCodesOff {
public:
    // Switches them off when they are on; marks the session (TripCodesDisabled) when it did.
    void switchOff();
    // On again when switchOff switched them off, once. False when that failed: its text stays
    // on the status line.
    [[nodiscard]] bool restore();
    bool switchedOff() const { return switchedOff_; }

private:
    bool switchedOff_ = false;
};

} // namespace tvx3

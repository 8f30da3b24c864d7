#pragma once

#include <string>
#include <utility>

namespace tvx3 {

// What a failed switch back says, by the step that failed.
struct TripCodesRestoreTexts {
    std::string tableNumberUnread = "Failed to read table number - fleet data";
    std::string notWritten = "Failed to enable trip codes";
    std::string notSaved = "Failed to save fleet data table";
};

// The fleet trip codes for the stay of a screen that shows controller data: switched off when
// the screen opens (from step 16, when they are on) and on again, in RAM and EEPROM, on every
// way out. A failure to switch them off goes to the status line; a failure to switch them back
// is shown in a message box and kept on the status line, since the truck is left changed.
class TripCodesOff {
public:
    TripCodesOff() = default;
    explicit TripCodesOff(TripCodesRestoreTexts texts) : texts_(std::move(texts)) {}

    // Switches them off when they are on; marks the session (TripCodesDisabled) when it did.
    void switchOff();
    // On again when switchOff switched them off, once. False when that failed.
    [[nodiscard]] bool restore();
    bool switchedOff() const { return switchedOff_; }

private:
    TripCodesRestoreTexts texts_;
    bool switchedOff_ = false;
};

} // namespace tvx3

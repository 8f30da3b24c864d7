#include "diagnostics/shell/tripcodes.h"

#include "session/sessionstate.h"
#include "session/utility.h"

namespace tvx3 {

void TripCodesOff::switchOff() {
    auto& s = session::sessionState();
    const bool wasDisabled = s.TripCodesDisabled;
    s.TripCodesDisabled = false;
    static_cast<void>(session::DisableTripCodes()); // a failure is on the status line
    switchedOff_ = s.TripCodesDisabled;
    s.TripCodesDisabled = wasDisabled || switchedOff_;
}

bool TripCodesOff::restore() {
    if (!switchedOff_ || session::sessionState().KDOR_Step_Number < 16)
        return true;
    switchedOff_ = false;
    const std::string* text = nullptr;
    switch (session::RestoreTripCodes()) {
    case session::TripCodesRestore::Done:
        return true;
    case session::TripCodesRestore::TableNumberUnread:
        text = &texts_.tableNumberUnread;
        break;
    case session::TripCodesRestore::NotWritten:
        text = &texts_.notWritten;
        break;
    case session::TripCodesRestore::NotSaved:
        text = &texts_.notSaved;
        break;
    }
    static_cast<void>(session::showMessage(*text));
    session::sessionState().dialogs().setmessage(*text);
    return false;
}

} // namespace tvx3

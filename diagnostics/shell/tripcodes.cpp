/*
 * Has the wrapped byte_ switch the trip codes off, then reports the outcome in two independent
 * ways. The message follows the step that was returned, while the session mark follows what byte_
 * says of itself, so one call may produce both.
 */
#include "diagnostics/shell/tripcodes.h"

#include "session/sessionstate.h"

namespace tvx3 {

void TripCodesOff::switchOff() {
    using Step = session::TripCodesOff::Step;
    // Stays null for Step::Done, and then the status line keeps its present text.
    const char* failure = nullptr;
    switch (byte_.switchOff(session::TripCodesOff::When::OnFromStep16)) {
    case Step::Done:
        break;
    case Step::TableNumberUnread:
        failure = "Failed to read table number - Fleet Data";
        break;
    case Step::ByteUnread:
        failure = "Failed to read trip codes enable flag";
        break;
    case Step::NotWritten:
        failure = "Failed to disable trip codes";
        break;
    case Step::NotSaved:
        failure = "Failed to save fleet data table";
        break;
    }
    auto& s = session::sessionState();
    if (failure)
        s.dialogs().setmessage(failure);
    // Asks byte_ instead of testing for Step::Done, so the mark agrees with switchedOff() also
    // when a step failed.
    if (byte_.switchedOff())
        s.TripCodesDisabled = true;
}

} // namespace tvx3

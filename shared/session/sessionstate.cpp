#include "session/sessionstate.h"

#include "session/dalcorelibrary.h"

#include "dynlib/dynlib.h"

#include <utility>

namespace session {

SessionState::SessionState(const Profile& profile)
    : replyBuffer(profile.replyBuffer), profile_(&profile),
      dialogs_(std::make_shared<StderrDialogs>()) {}

SessionState::~SessionState() = default;

void SessionState::setDialogs(std::shared_ptr<SessionDialogs> dialogs) {
    dialogs_ = dialogs ? std::move(dialogs) : std::make_shared<StderrDialogs>();
}

namespace {

std::unique_ptr<SessionState>& stateSlot() {
    static std::unique_ptr<SessionState> state = std::make_unique<SessionState>(qwl3Profile());
    return state;
}

} // namespace

SessionState& sessionState() {
    return *stateSlot();
}

void showMessageLine(const std::string& text) {
    if (sessionState().messageLine)
        sessionState().messageLine(text);
}

void selectProfile(const Profile& profile) {
    // The old state goes first, so that its datalink library is released before a new one
    // can be loaded.
    stateSlot().reset();
    stateSlot() = std::make_unique<SessionState>(profile);
}

SessionDialogsScope::SessionDialogsScope(std::shared_ptr<SessionDialogs> dialogs) {
    sessionState().setDialogs(std::move(dialogs));
}

SessionDialogsScope::~SessionDialogsScope() {
    sessionState().setDialogs(nullptr);
}

MsgAnswer showMessage(const std::string& text, const std::string& title, MsgButtons buttons,
                      MsgIcon icon) {
    SessionState& state = sessionState();
    const TechnicianDialog dialog;
    return state.dialogs().message(text, title.empty() ? state.profile().programName : title,
                                   buttons, icon);
}

EventScope::EventScope() {
    ++sessionState().eventDepth;
}

EventScope::~EventScope() {
    --sessionState().eventDepth;
}

TechnicianDialog::TechnicianDialog() : dialogs_(sessionState().sharedDialogs()) {
    dialogs_->dialogBegins();
}

TechnicianDialog::~TechnicianDialog() {
    dialogs_->dialogEnds();
}

} // namespace session

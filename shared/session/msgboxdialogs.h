#pragma once

#include "session/sessiondialogs.h"

namespace session {

// The kernel's messages as the programs' message boxes.
class MsgBoxDialogs : public SessionDialogs {
public:
    MsgAnswer message(const std::string& text, const std::string& title, MsgButtons buttons,
                      MsgIcon icon) override;
};

} // namespace session

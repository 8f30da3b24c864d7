#include "session/sessiondialogs.h"

#include <iostream>

namespace session {

MsgAnswer StderrDialogs::message(const std::string& text, const std::string& title,
                                 MsgButtons buttons, MsgIcon) {
    std::cerr << (title.empty() ? std::string("message") : title) << ": " << text << '\n';
    switch (buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel:
        return MsgAnswer::Ok;
    case MsgButtons::AbortRetryIgnore:
        return MsgAnswer::Abort;
    case MsgButtons::YesNoCancel:
    case MsgButtons::YesNo:
        return MsgAnswer::Yes;
    case MsgButtons::RetryCancel:
        return MsgAnswer::Retry;
    }
    return MsgAnswer::Ok;
}

} // namespace session

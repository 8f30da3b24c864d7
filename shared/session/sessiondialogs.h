#pragma once

#include <string>

namespace session {

enum class MsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgAnswer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

// Everything the kernel shows goes through this interface: the programs fill it with their
// message boxes (kdor_session_ui), tests with scripted answers. Texts are UTF-8; an empty
// title means the program's name.
class SessionDialogs {
public:
    virtual ~SessionDialogs() = default;
    virtual MsgAnswer message(const std::string& text, const std::string& title, MsgButtons buttons,
                              MsgIcon icon) = 0;
};

// Shows nothing: writes the message to standard error and answers with the first button.
// In use until a program installs its own.
class StderrDialogs : public SessionDialogs {
public:
    MsgAnswer message(const std::string& text, const std::string& title, MsgButtons buttons,
                      MsgIcon icon) override;
};

} // namespace session

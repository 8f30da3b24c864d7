#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace session {

enum class MsgButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgAnswer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

// The buttons of the connect-error dialog frmConnectError.
enum class ConnectErrorChoice { Retry, Preferences, Quit };

// Whether a wait processes the window events between its polls, or is a plain pause.
enum class WaitEvents { Processed, None };

// Everything the kernel shows, and everything it needs of the program's windows, goes through
// this interface: the programs fill it with their dialogs (kdor_session_ui), tests with
// scripted answers. Texts are UTF-8; an empty title means the program's name.
class SessionDialogs {
public:
    virtual ~SessionDialogs() = default;
    virtual MsgAnswer message(const std::string& text, const std::string& title, MsgButtons buttons,
                              MsgIcon icon) = 0;

    // frmConnectError, modal; the button that closed it. The kernel carries out the choice,
    // but for the work of Preferences (the configuration program and its wait), which the
    // dialog runs as `preferences` before it closes, so that it stays on the screen meanwhile.
    virtual ConnectErrorChoice connectError(const std::function<void()>& preferences) {
        (void)preferences;
        return ConnectErrorChoice::Quit;
    }
    // The connection-type notice, modal, with this caution text.
    virtual void notice(const std::string& caution) { (void)caution; }

    // Processes the pending window events once; the kernel calls it while it waits.
    virtual void pumpEvents() {}
    // A wait of the kernel begins and ends (waits nest). From its first round to its end the
    // program shows the busy pointer; before a wait that processes events goes on, a window
    // shown since the wait before is painted, and a plain pause processes no event.
    virtual void waitBegins(WaitEvents events) { (void)events; }
    virtual void waitEnds() {}
    // A dialog that waits for the technician opens and closes (dialogs nest): while one is
    // open the program shows the normal pointer, whatever busy pointer it holds.
    virtual void dialogBegins() {}
    virtual void dialogEnds() {}
    // The mouse pointer over the program's windows: the hourglass, or the default pointer.
    virtual void setHourglass(bool on) { (void)on; }
    // The native id of the window the technician works in, above which a program the kernel
    // starts keeps its windows; 0 when no window of the program is on the screen.
    virtual std::uint64_t callerWindow() { return 0; }
    // The diagnostics program's status line (setmessage).
    virtual void setmessage(const std::string& text) { (void)text; }
    // Asks the program to end once the kernel has unwound to its event loop.
    virtual void requestQuit() {}
};

// Shows nothing: writes the message to standard error and answers with the first button;
// the connect-error dialog answers Quit. In use until a program installs its own.
class StderrDialogs : public SessionDialogs {
public:
    MsgAnswer message(const std::string& text, const std::string& title, MsgButtons buttons,
                      MsgIcon icon) override;
};

} // namespace session

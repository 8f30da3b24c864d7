#pragma once

#include "session/sessiondialogs.h"

#include "forms/delaywithevents.h"
#include "forms/hourglass.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class InputHold;
}

namespace session {

// The kernel's messages as the programs' message boxes, its two dialogs as their Qt forms,
// its waits processing the window events.
class MsgBoxDialogs : public SessionDialogs {
public:
    // Made with the application there.
    MsgBoxDialogs();
    ~MsgBoxDialogs() override;
    MsgAnswer message(const std::string& text, const std::string& title, MsgButtons buttons,
                      MsgIcon icon) override;
    ConnectErrorChoice connectError(const std::function<void()>& preferences) override;
    void notice(const std::string& caution) override;
    void pumpEvents() override;
    // The busy pointer from a wait's first moment to its end, and no input to a window shown
    // before it began (platform::InputHold); before a wait with events, the windows shown
    // since the wait before painted first (a plain pause processes no events).
    void waitBegins(WaitEvents events) override;
    void waitEnds() override;
    // The normal pointer while a dialog of the kernel's waits for the technician.
    void dialogBegins() override;
    void dialogEnds() override;
    void setHourglass(bool on) override;
    // The modal dialog shown, else the active window, else the program's main window.
    std::uint64_t callerWindow() override;
    void setmessage(const std::string& text) override;
    // The program's own handler, or a quit of the application once its event loop runs.
    void requestQuit() override;

    // The diagnostics program's status line.
    void setStatusLine(std::function<void(const QString&)> statusLine);
    void setQuitHandler(std::function<void()> quit);

private:
    std::optional<platform::Hourglass> hourglass_;
    std::optional<platform::Hourglass> waitPointer_;
    std::unique_ptr<platform::ShownWindows> shown_;
    std::unique_ptr<platform::InputHold> hold_;
    int waits_ = 0;
    std::optional<platform::ArrowPointer> dialogPointer_;
    int dialogs_ = 0;
    std::function<void(const QString&)> statusLine_;
    std::function<void()> quit_;
};

} // namespace session

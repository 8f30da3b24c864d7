#pragma once

#include "session/sessiondialogs.h"

#include "forms/hourglass.h"

#include <QString>

#include <functional>
#include <optional>

namespace session {

// The kernel's messages as the programs' message boxes, its two dialogs as their Qt forms,
// its waits processing the window events.
class MsgBoxDialogs : public SessionDialogs {
public:
    MsgAnswer message(const std::string& text, const std::string& title, MsgButtons buttons,
                      MsgIcon icon) override;
    ConnectErrorChoice connectError() override;
    void notice(const std::string& caution) override;
    void pumpEvents() override;
    // The busy pointer from a wait's first moment to its end; the windows shown before it
    // painted first.
    void waitBegins(WaitEvents events) override;
    void waitEnds() override;
    void setHourglass(bool on) override;
    void setmessage(const std::string& text) override;
    // The program's own handler, or a quit of the application once its event loop runs.
    void requestQuit() override;

    // The diagnostics program's status line.
    void setStatusLine(std::function<void(const QString&)> statusLine);
    void setQuitHandler(std::function<void()> quit);

private:
    std::optional<platform::Hourglass> hourglass_;
    std::optional<platform::Hourglass> waitPointer_;
    int waits_ = 0;
    std::function<void(const QString&)> statusLine_;
    std::function<void()> quit_;
};

} // namespace session

#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace platform {

// Waits about `ms` milliseconds of the tool's clock (clock/clock.h) while keeping the windows
// alive: processes pending events, sleeps 1 ms and reads the tick count, until `ms` have passed or
// `ms` + 1 rounds have been made. At least one round is made, so a zero or negative wait still
// processes events once.
void DelayWithEvents(int ms);

// Shows a window and has it painted before a wait that draws nothing (a blocking open):
// processes events until the window system shows the window, for at most about `ms`
// milliseconds as DelayWithEvents counts them, then paints it at once.
void ShowPainted(QWidget* window, int ms = 1000);

// The program's windows shown since a wait last had them painted and not yet shown by the
// window system: what the next wait paints before it goes on. Watches the application's events
// while it lives (made with the application there).
class ShownWindows : public QObject {
public:
    ShownWindows();
    ~ShownWindows() override;
    ShownWindows(const ShownWindows&) = delete;
    ShownWindows& operator=(const ShownWindows&) = delete;

    // Has them painted: processes events until the window system shows each one still visible
    // and not minimised, for at most about `ms` milliseconds in all, then paints at once those
    // it had not shown, and forgets them all. Returns at once when there are none: a window the
    // window system showed and took off the screen since (one on another desktop) is never
    // waited for, and one it never shows is waited for by one wait only.
    void paint(int ms = 1000);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QPointer<QWidget>> waiting_;
};

} // namespace platform

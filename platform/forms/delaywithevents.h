#pragma once

class QWidget;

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

// Has the program's shown windows painted before a wait goes on: processes events until the
// window system shows every visible window that is not minimised, for at most about `ms`
// milliseconds in all, then paints at once those it had not shown. Returns at once when every
// such window is shown already.
void PaintShownWindows(int ms = 1000);

} // namespace platform

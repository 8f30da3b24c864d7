#pragma once

namespace platform {

// Waits about `ms` milliseconds of the tool's clock (clock/clock.h) while keeping the windows
// alive: processes pending events, sleeps 1 ms and reads the tick count, until `ms` have passed or `ms` + 1 rounds have been
// made. At least one round is made, so a zero or negative wait still processes events once.
void DelayWithEvents(int ms);

} // namespace platform

#pragma once

// Whether a child process has ended. QProcess::waitForFinished says false for a process whose
// end was delivered before the call (while the caller ran the event loop), so each wait here
// asks the process's state first.
#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>
#include <functional>

namespace testsupport {

// Waits up to `ms` for `process` to end, calling `between` every 10 ms where given (a round of
// the event loop, as the programs' own waits run it). True once the process has ended, also
// before the call; false where it never started or still runs at the end.
inline bool processEnds(QProcess& process, int ms, const std::function<void()>& between = {}) {
    const QDeadlineTimer deadline(ms);
    while (process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired())
            return false;
        const qint64 left = deadline.remainingTime();
        if (process.waitForFinished(static_cast<int>(between ? std::min<qint64>(10, left) : left)))
            break;
        if (between)
            between();
    }
    return process.error() != QProcess::FailedToStart;
}

} // namespace testsupport

#pragma once

// Processing events until the session kernel's waits have settled: the opener walks' wait for
// what a click started to end.
#include "session/sessionstate.h"
#include "session/utility.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <functional>

namespace testsupport {

// Processes events until for 300 ms no wait has run, no modal window was shown and `busy` (if
// given) did not hold, at most 60 s; a wait begun counts only in the first `newWaitsFor` (a
// screen that polls for as long as it is shown: after a few seconds, until none runs).
inline void
settleWaits(const std::function<bool()>& busy = nullptr,
            std::chrono::steady_clock::duration newWaitsFor = std::chrono::seconds(60)) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto quietSince = start;
    std::uint64_t last = session::sessionState().WaitsBegun;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(5);
        const auto now = Clock::now();
        const std::uint64_t begun = session::sessionState().WaitsBegun;
        if (session::InsideWait() || QApplication::activeModalWidget() || (busy && busy()) ||
            (begun != last && now - start < newWaitsFor))
            quietSince = now;
        last = begun;
        if (now - quietSince > 300ms || now - start > 60s)
            return;
    }
}

} // namespace testsupport

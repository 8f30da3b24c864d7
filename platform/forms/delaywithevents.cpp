/*
 * Keeps windows painted during waits by processing Qt events in steps of 1 ms, bounded both by a
 * deadline and by a number of rounds. ShownWindows adds a watcher: its event filter collects
 * top-level windows as they are shown and drops them once exposed, and paint deals with those
 * left. Event handlers run inside these calls, so program state may have changed when they return.
 */
#include "forms/delaywithevents.h"

#include "clock/clock.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

// A widget has no QWindow until its native window is created; until then it counts as not exposed.
bool exposed(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle && handle->isExposed();
}

bool nothingToWaitFor(const QPointer<QWidget>& window) {
    return !window || !window->isVisible() || window->isMinimized() || exposed(window);
}

} // namespace

void DelayWithEvents(int ms) {
    const Deadline end(ms);
    // The round limit ends the wait even if the clock stands still: 50 ms allows at most 51
    // rounds.
    const std::int64_t maxRounds = std::int64_t{ms} + 1;
    std::int64_t rounds = 0;
    do {
        QCoreApplication::processEvents();
        sleepMs(1);
        ++rounds;
    } while (rounds < maxRounds && !end.passed());
}

void ShowPainted(QWidget* window, int ms) {
    window->show();
    const Deadline end(ms);
    const std::int64_t maxRounds = std::int64_t{ms} + 1;
    for (std::int64_t rounds = 0; rounds < maxRounds && !end.passed(); ++rounds) {
        QCoreApplication::processEvents();
        if (const QWindow* handle = window->windowHandle(); handle && handle->isExposed())
            break;
        sleepMs(1);
    }
    window->repaint();
    QGuiApplication::sync(); // drawn on the screen before the caller blocks
}

ShownWindows::ShownWindows() {
    QCoreApplication::instance()->installEventFilter(this);
}

ShownWindows::~ShownWindows() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool ShownWindows::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        // The search keeps a single entry for a window that is shown, hidden and shown again.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
            std::find(waiting_.begin(), waiting_.end(), watched) == waiting_.end())
            waiting_.emplace_back(static_cast<QWidget*>(watched));
        break;
    case QEvent::Expose:
        // Shown by the window system: painted as it is.
        if (watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed())
            std::erase_if(waiting_,
                          [handle = static_cast<QWindow*>(watched)](const QPointer<QWidget>& w) {
                              return !w || w->windowHandle() == handle;
                          });
        break;
    default:
        break;
    }
    // The filter only watches; the event goes on to its receiver.
    return false;
}

void ShownWindows::paint(int ms) {
    std::vector<QPointer<QWidget>> waiting;
    // Emptied before any event is processed, because the filter may add to waiting_ during the
    // loop. Windows shown meanwhile are thus kept for the next call.
    waiting.swap(waiting_);
    std::erase_if(waiting, nothingToWaitFor);
    if (waiting.empty())
        return;
    // The loop removes windows from waiting as they appear; this copy still knows them for the
    // repaint at the end.
    const std::vector<QPointer<QWidget>> shownLate = waiting;
    const Deadline end(ms);
    const std::int64_t maxRounds = std::int64_t{ms} + 1;
    for (std::int64_t rounds = 0; rounds < maxRounds && !end.passed(); ++rounds) {
        QCoreApplication::processEvents();
        std::erase_if(waiting, nothingToWaitFor);
        if (waiting.empty())
            break;
        sleepMs(1);
    }
    for (const QPointer<QWidget>& w : shownLate)
        if (w && w->isVisible())
            w->repaint();
    QGuiApplication::sync(); // drawn on the screen before the wait goes on
}

} // namespace platform

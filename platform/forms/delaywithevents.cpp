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

bool exposed(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle && handle->isExposed();
}

// The visible, not minimised top-level windows the window system does not show yet.
std::vector<QPointer<QWidget>> unexposedWindows() {
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && !exposed(w))
            windows.emplace_back(w);
    return windows;
}

} // namespace

void DelayWithEvents(int ms) {
    const Deadline end(ms);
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

void PaintShownWindows(int ms) {
    std::vector<QPointer<QWidget>> waiting = unexposedWindows();
    if (waiting.empty())
        return;
    const std::vector<QPointer<QWidget>> shownLate = waiting;
    const Deadline end(ms);
    const std::int64_t maxRounds = std::int64_t{ms} + 1;
    for (std::int64_t rounds = 0; rounds < maxRounds && !end.passed(); ++rounds) {
        QCoreApplication::processEvents();
        std::erase_if(waiting, [](const QPointer<QWidget>& w) {
            return !w || !w->isVisible() || exposed(w);
        });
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

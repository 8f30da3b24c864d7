#include "forms/delaywithevents.h"

#include "clock/clock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdint>

namespace platform {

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

} // namespace platform

#include "session/closehold.h"

#include "session/utility.h"

#include <QCloseEvent>
#include <QWidget>

namespace session {

namespace {

// How often a held close looks whether the sequence it waits for has ended.
constexpr int RetryMs = 50;

} // namespace

HeldClose::HeldClose(QWidget* window, std::function<bool()> screenWaits)
    : QObject(window), window_(window), screenWaits_(std::move(screenWaits)) {
    retry_.setInterval(RetryMs);
    connect(&retry_, &QTimer::timeout, this, &HeldClose::retry);
}

bool HeldClose::holds(QCloseEvent* event) {
    if (!HoldClose(screenWaits_ && screenWaits_())) {
        retry_.stop();
        return false;
    }
    event->ignore();
    retry_.start();
    return true;
}

void HeldClose::retrySoon() {
    if (CloseHeld())
        QTimer::singleShot(0, this, &HeldClose::retry);
}

void HeldClose::retry() {
    // Inside a wait the timer fires from the wait's own event processing: not yet.
    if (!CloseHeld() || InsideWait())
        return;
    retry_.stop();
    window_->close();
}

} // namespace session

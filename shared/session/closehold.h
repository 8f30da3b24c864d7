#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QCloseEvent;
class QWidget;

namespace session {

// A main window's side of the kernel's close hold. A close (or Quit) that comes while the
// kernel is inside an exchange or a wait, or while the open screen waits, is ignored and
// held; the window tries it again once the running sequence has ended, so the screen unloads
// with exchanges allowed and its restores run as ordinary exchanges.
class HeldClose : public QObject {
public:
    // screenWaits: whether the open screen is in a wait of its own that a close must not cut.
    HeldClose(QWidget* window, std::function<bool()> screenWaits);

    // For the window's closeEvent: true when the close is held (the event is then ignored and
    // the close tried again later).
    bool holds(QCloseEvent* event);
    // A wait has ended: a held close is tried again once the events queued now are handled.
    void retrySoon();

private:
    void retry();

    QWidget* window_;
    std::function<bool()> screenWaits_;
    QTimer retry_;
};

} // namespace session

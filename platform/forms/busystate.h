#pragma once

#include "forms/hourglass.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

class QWidget;

namespace platform {

// A screen or dialog waiting for the truck: while it lives, the hourglass shows and the area
// (a screen, a dialog) takes no click, wheel turn, key or move with a button held (a drag), and
// none of its shortcuts fires, even for a key that went to another window, so nothing the
// technician does can start a second exchange or change a value the wait uses. Windows the wait
// opens (message boxes) take input as usual, and so do the live controls of the area given (a
// Cancel that ends the wait), also under an input hold. Busy states nest.
class BusyState : public QObject {
public:
    enum class Pointer { Hourglass, AsItIs };
    explicit BusyState(QWidget* area, Pointer pointer = Pointer::Hourglass,
                       const std::vector<QWidget*>& live = {});
    ~BusyState() override;
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> area_;
    std::vector<QPointer<QWidget>> live_;
    std::optional<Hourglass> hourglass_;
};

// The program's waits for the truck: while one runs, no click, wheel turn, key, drag or shortcut
// reaches a window whose code may be suspended below it, but for the live controls of a busy
// state. Those are the windows up when it began (a minimised one, one on another desktop) and
// those an enclosing wait holds, whatever is done to them meanwhile (a restore, a raise, a hide
// and show); a window shown since it began (a message box it opens, one an inner wait opened and
// left up) takes input as usual. Waits nest: a window shown in an outer wait is held in a wait
// inside it.
class InputHold : public QObject {
public:
    // Made with the application there.
    InputHold();
    ~InputHold() override;
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    void begin();
    void end();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool holds(QWidget* window) const;

    // Per wait, innermost last: the windows it holds.
    std::vector<std::vector<QPointer<QWidget>>> waits_;
};

} // namespace platform

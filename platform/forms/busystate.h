#pragma once

#include "forms/hourglass.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

class QWidget;

namespace platform {

// A screen or dialog waiting for the truck: while it lives, the hourglass shows and the area
// (a screen, a dialog) takes no click, wheel turn or key, and none of its shortcuts fires, even
// for a key that went to another window, so nothing the technician does can start a second
// exchange or change a value the wait uses. Windows the wait opens (message boxes) take input
// as usual, and so do the live controls of the area given (a Cancel that ends the wait). Busy
// states nest.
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

} // namespace platform

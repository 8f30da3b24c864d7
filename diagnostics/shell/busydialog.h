#pragma once

#include "forms/busystate.h"
#include "forms/hourglass.h"

#include <QCloseEvent>
#include <QDialog>
#include <QWidget>

namespace tvx3 {

// A window of a screen (Base: a QWidget window or a QDialog), waiting for the truck while a
// Wait lives: it takes no click, wheel turn or key (shortcuts included), and a close (its close
// box) is refused, so the sequence runs to its end. Waits nest.
template <class Base> class BusyWindow : public Base {
public:
    using Base::Base;

    class Wait {
    public:
        explicit Wait(BusyWindow& window)
            : window_(window), busy_(&window, platform::BusyState::Pointer::AsItIs) {
            ++window_.waits_;
        }
        ~Wait() { --window_.waits_; }
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

    private:
        BusyWindow& window_;
        platform::BusyState busy_;
    };

    bool waiting() const { return waits_ > 0; }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (waiting()) {
            event->ignore();
            return;
        }
        Base::closeEvent(event);
    }

private:
    int waits_ = 0;
};

using BusyWidget = BusyWindow<QWidget>;

// A dialog of a screen: besides, Esc and reject are refused while it waits. While it waits for
// the technician it shows the normal pointer, even when it opens inside a wait for the truck.
class BusyDialog : public BusyWindow<QDialog> {
public:
    using BusyWindow<QDialog>::BusyWindow;

    int exec() override {
        const platform::ArrowPointer arrow;
        return QDialog::exec();
    }

    void reject() override {
        if (!waiting())
            QDialog::reject();
    }
};

} // namespace tvx3

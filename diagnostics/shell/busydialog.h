#pragma once

#include "forms/busystate.h"

#include <QCloseEvent>
#include <QDialog>

namespace tvx3 {

// A dialog of a screen, waiting for the truck while a Wait lives: it takes no click, wheel turn
// or key (shortcuts included), and a close (its close box, Esc, reject) is refused, so the
// sequence runs to its end. Waits nest.
class BusyDialog : public QDialog {
public:
    using QDialog::QDialog;

    class Wait {
    public:
        explicit Wait(BusyDialog& dialog)
            : dialog_(dialog), busy_(&dialog, platform::BusyState::Pointer::AsItIs) {
            ++dialog_.waits_;
        }
        ~Wait() { --dialog_.waits_; }
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

    private:
        BusyDialog& dialog_;
        platform::BusyState busy_;
    };

    bool waiting() const { return waits_ > 0; }

    void reject() override {
        if (!waiting())
            QDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (waiting()) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }

private:
    int waits_ = 0;
};

} // namespace tvx3

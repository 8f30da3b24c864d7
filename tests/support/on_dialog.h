#pragma once

#include "case_timer.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace testsupport {

// Runs action on the next shown dialog of this name (polled every 20 ms while events run), so
// that a test can answer a dialog that a modal exec shows; the watch ends with the test case.
inline void onDialog(const char* name, std::function<void(QDialog*)> action) {
    QTimer* timer = caseTimer();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, action] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog && dialog->objectName() == name && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(dialog);
                return;
            }
        }
    });
    timer->start(20);
}

} // namespace testsupport

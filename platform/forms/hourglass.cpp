#include "forms/hourglass.h"

#include <QCursor>
#include <QGuiApplication>

namespace platform {

Hourglass::Hourglass() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

Hourglass::~Hourglass() {
    QGuiApplication::restoreOverrideCursor();
}

ArrowPointer::ArrowPointer() : pushed_(QGuiApplication::overrideCursor() != nullptr) {
    if (pushed_)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

ArrowPointer::~ArrowPointer() {
    if (pushed_)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace platform

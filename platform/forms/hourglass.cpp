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

} // namespace platform

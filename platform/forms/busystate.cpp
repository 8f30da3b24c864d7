#include "forms/busystate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace platform {

namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// The widget a receiver belongs to: itself, or its nearest widget ancestor.
QWidget* ownerWidget(QObject* object) {
    while (object && !object->isWidgetType())
        object = object->parent();
    return static_cast<QWidget*>(object);
}

} // namespace

BusyState::BusyState(QWidget* area, Pointer pointer, const std::vector<QWidget*>& live)
    : area_(area), live_(live.begin(), live.end()) {
    if (pointer == Pointer::Hourglass)
        hourglass_.emplace();
    QCoreApplication::instance()->installEventFilter(this);
}

BusyState::~BusyState() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool BusyState::eventFilter(QObject* watched, QEvent* event) {
    if (!area_)
        return false;
    QWidget* widget = nullptr;
    if (event->type() == QEvent::Shortcut) {
        // Whatever window the key went to: a shortcut of the area (a button's own, or a
        // QShortcut or QAction of one of its widgets) goes to its owner.
        widget = ownerWidget(watched);
    } else if (isInput(event->type()) && watched->isWidgetType()) {
        widget = static_cast<QWidget*>(watched);
    }
    if (!widget || (widget != area_ && !area_->isAncestorOf(widget)))
        return false;
    for (const QPointer<QWidget>& control : live_)
        if (control && (control == widget || control->isAncestorOf(widget)))
            return false;
    // An accepted override keeps the key from the program's shortcuts; the key itself is
    // dropped next.
    event->accept();
    return true;
}

} // namespace platform

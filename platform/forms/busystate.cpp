#include "forms/busystate.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace platform {

namespace {

bool isInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
        // A move with a button held drags (a selection, a text, a slider) from a press made
        // before: input too.
        return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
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

// The widget an input event goes to: for a shortcut, whatever window the key went to, its
// owner (a button's own, or a QShortcut or QAction of one of its widgets); none for any other
// event.
QWidget* inputTarget(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut)
        return ownerWidget(watched);
    if (isInput(event) && watched->isWidgetType())
        return static_cast<QWidget*>(watched);
    return nullptr;
}

// A busy state's live controls carry this count while it lives.
constexpr const char* LiveProperty = "kdorLiveInWait";

bool isLive(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget())
        if (widget->property(LiveProperty).toInt() > 0)
            return true;
    return false;
}

void markLive(QWidget* control, int by) {
    control->setProperty(LiveProperty, control->property(LiveProperty).toInt() + by);
}

// An accepted override keeps the key from the program's shortcuts; the key itself is dropped
// next.
bool drop(QEvent* event) {
    event->accept();
    return true;
}

} // namespace

BusyState::BusyState(QWidget* area, Pointer pointer, const std::vector<QWidget*>& live)
    : area_(area), live_(live.begin(), live.end()) {
    if (pointer == Pointer::Hourglass)
        hourglass_.emplace();
    for (QWidget* control : live)
        markLive(control, 1);
    QCoreApplication::instance()->installEventFilter(this);
}

BusyState::~BusyState() {
    QCoreApplication::instance()->removeEventFilter(this);
    for (const QPointer<QWidget>& control : live_)
        if (control)
            markLive(control, -1);
}

bool BusyState::eventFilter(QObject* watched, QEvent* event) {
    if (!area_)
        return false;
    QWidget* widget = inputTarget(watched, event);
    if (!widget || (widget != area_ && !area_->isAncestorOf(widget)))
        return false;
    for (const QPointer<QWidget>& control : live_)
        if (control && (control == widget || control->isAncestorOf(widget)))
            return false;
    return drop(event);
}

InputHold::InputHold() {
    QCoreApplication::instance()->installEventFilter(this);
}

InputHold::~InputHold() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void InputHold::begin() {
    std::vector<QPointer<QWidget>> held;
    if (!waits_.empty())
        std::copy_if(waits_.back().begin(), waits_.back().end(), std::back_inserter(held),
                     [](const QPointer<QWidget>& w) { return !w.isNull(); });
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && std::find(held.begin(), held.end(), window) == held.end())
            held.emplace_back(window);
    waits_.push_back(std::move(held));
}

void InputHold::end() {
    if (!waits_.empty())
        waits_.pop_back();
}

bool InputHold::holds(QWidget* window) const {
    const std::vector<QPointer<QWidget>>& held = waits_.back();
    return std::find(held.begin(), held.end(), window) != held.end();
}

bool InputHold::eventFilter(QObject* watched, QEvent* event) {
    if (waits_.empty())
        return false;
    QWidget* widget = inputTarget(watched, event);
    if (!widget || !holds(widget->window()))
        return false;
    return isLive(widget) ? false : drop(event);
}

} // namespace platform

#include "callerwindow.h"

#include "process/process.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

std::unique_ptr<QWindow> callerWindowFromEnvironment() {
    const char* text = std::getenv(platform::CallerWindowVariable);
    if (text == nullptr)
        return nullptr;
    const char* end = text + std::strlen(text);
    std::uint64_t id = 0;
    const auto [last, error] = std::from_chars(text, end, id);
    if (error != std::errc() || last != end || id == 0)
        return nullptr;
    return std::unique_ptr<QWindow>(QWindow::fromWinId(static_cast<WId>(id)));
}

KeepAboveCaller::KeepAboveCaller(QWindow* caller) : caller_(caller) {
    if (caller_)
        QCoreApplication::instance()->installEventFilter(this);
}

KeepAboveCaller::~KeepAboveCaller() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool KeepAboveCaller::eventFilter(QObject* watched, QEvent* event) {
    // The Show event comes before the window is mapped: the window manager learns its
    // transient parent with it.
    if (event->type() != QEvent::Show || !caller_ || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || widget->parentWidget() != nullptr)
        return false;
    if (QWindow* window = widget->windowHandle(); window && !window->transientParent())
        window->setTransientParent(caller_);
    return false;
}

#include "forms/owners.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

constexpr char OwnersName[] = "kdorDialogOwners";

QWidget* widgetOf(const QWindow* window) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return w;
    return nullptr;
}

bool isModal(const QWindow* window) {
    const QWidget* widget = window != nullptr ? widgetOf(window) : nullptr;
    return widget != nullptr && widget->isModal();
}

// A window's own show event comes before the window system maps it, which is when the window
// system reads the window's owner and kind.
class DialogOwners : public QObject {
public:
    explicit DialogOwners(QObject* parent) : QObject(parent) { setObjectName(OwnersName); }

    // The modal window shown last and still shown, other than `modal`.
    QWindow* lastModal(const QWindow* modal) const {
        for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
            if (!it->isNull() && *it != modal && (*it)->isVisible())
                return *it;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWindowType())
            return false;
        auto* window = static_cast<QWindow*>(watched);
        const QWidget* widget = widgetOf(window);
        if (widget == nullptr || !widget->isModal())
            return false;
        own(window, widget->windowType());
        std::erase_if(modals_, [window](const QPointer<QWindow>& w) {
            return w.isNull() || !w->isVisible() || w == window;
        });
        modals_.emplace_back(window);
        return false;
    }

private:
    static void own(QWindow* window, Qt::WindowType asBuilt) {
        // A window of another program it was made over stays its owner; else a modal window up
        // is what it blocks, else the shown window its caller made it over.
        QWindow* owner = window->transientParent();
        if (owner == nullptr || owner->type() != Qt::ForeignWindow) {
            QWindow* made = owner;
            owner = blockedWindow(window);
            if (made != nullptr && made->isVisible() && !isModal(owner))
                owner = made;
        }
        window->setTransientParent(owner);
        window->setFlags((window->flags() & ~Qt::WindowType_Mask) |
                         (owner != nullptr ? asBuilt : Qt::Window));
    }

    std::vector<QPointer<QWindow>> modals_; // in the order they showed
};

const DialogOwners* installedOwners() {
    const QCoreApplication* app = QCoreApplication::instance();
    const QObject* owners =
        app != nullptr ? app->findChild<QObject*>(OwnersName, Qt::FindDirectChildrenOnly) : nullptr;
    return static_cast<const DialogOwners*>(owners);
}

} // namespace

QWindow* blockedWindow(const QWindow* modal) {
    if (const DialogOwners* owners = installedOwners())
        if (QWindow* shown = owners->lastModal(modal))
            return shown;
    if (const QWidget* active = QApplication::activeWindow();
        active != nullptr && active->isVisible() && active->windowHandle() != modal)
        return active->windowHandle();
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Window && !w->isModal() &&
            w->windowHandle() != modal)
            return w->windowHandle();
    return nullptr;
}

void installDialogOwners() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || app->findChild<QObject*>(OwnersName, Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new DialogOwners(app));
}

} // namespace platform

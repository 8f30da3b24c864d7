/*
 * Attaches numeric help topics to widgets and answers F1 with a message box naming the topic. A
 * widget's id sits in a dynamic property, the screen a window shows sits in a child object of that
 * window, and the F1 handling sits in a child of the application, so each goes with its owner. A
 * press passes from the application's event filter to showHelpFor, which climbs the parents until
 * an id turns up.
 */
#include "forms/help.h"

#include "forms/msgbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace platform {

namespace {

constexpr char ContextIdProperty[] = "kdorHelpContextId";
constexpr char HelpLayerName[] = "kdorHelpLayer";
constexpr char HelpScreenName[] = "kdorHelpScreen";

// A window's note of the screen it shows.
class HelpScreen : public QObject {
public:
    explicit HelpScreen(QWidget* window) : QObject(window) { setObjectName(HelpScreenName); }

    // Turns null by itself when the screen is destroyed, so the walk in effectiveHelpContextId
    // skips a screen that is gone.
    QPointer<QWidget> screen;
};

HelpScreen* helpScreenOf(const QWidget* window) {
    return window->findChild<HelpScreen*>(HelpScreenName, Qt::FindDirectChildrenOnly);
}

class HelpLayer : public QObject {
public:
    explicit HelpLayer(QObject* parent) : QObject(parent) { setObjectName(HelpLayerName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // An application filter also sees the press on its way to the QWindow. It is let through
        // there so that it reaches the focused widget, whose parents lead to the topic.
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr)
            return false;
        showHelpFor(widget);
        return true;
    }
};

} // namespace

void setHelpContextId(QWidget* widget, int contextId) {
    // An invalid QVariant removes a dynamic property, and a missing property reads back as 0, so 0
    // can't serve as a topic.
    widget->setProperty(ContextIdProperty, contextId != 0 ? QVariant(contextId) : QVariant());
}

int helpContextId(const QWidget* widget) {
    return widget->property(ContextIdProperty).toInt();
}

void setHelpScreen(QWidget* window, QWidget* screen) {
    HelpScreen* note = helpScreenOf(window);
    if (note == nullptr)
        note = new HelpScreen(window);
    note->screen = screen;
}

// At each level the widget's own id beats that of its screen: a window with id 5 showing a screen
// with id 12 gives 5, and 12 once its own id is removed.
std::optional<int> effectiveHelpContextId(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (const int id = helpContextId(widget); id != 0)
            return id;
        // Only the screen's own id: a walk from inside the screen has passed it already.
        if (const HelpScreen* note = helpScreenOf(widget); note != nullptr && note->screen) {
            if (const int id = helpContextId(note->screen); id != 0)
                return id;
        }
    }
    return std::nullopt;
}

bool showHelpFor(const QWidget* widget) {
    const std::optional<int> id = effectiveHelpContextId(widget);
    if (!id)
        return false;
    MsgBox(QStringLiteral("Help topic %1 is not installed.").arg(*id));
    return true;
}

void installHelpLayer() {
    QCoreApplication* app = QCoreApplication::instance();
    // The child's name marks the layer as installed, so a second call adds no second filter.
    if (app == nullptr || app->findChild<QObject*>(HelpLayerName, Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new HelpLayer(app));
}

} // namespace platform

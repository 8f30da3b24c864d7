#include "forms/placement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <initializer_list>

namespace platform {

namespace {

constexpr char PlacementName[] = "kdorDialogPlacement";

// The frame a window manager draws around a window not yet mapped, when no window tells its own:
// a title bar a little taller than the common ones, and a thin border.
constexpr QMargins UnknownFrame(4, 32, 4, 4);

QMargins frameOf(const QWidget* dialog, const QWidget* parent) {
    for (const QWidget* w : {dialog, parent}) {
        if (const QWindow* handle = w ? w->windowHandle() : nullptr) {
            if (const QMargins margins = handle->frameMargins(); !margins.isNull())
                return margins;
        }
    }
    return UnknownFrame;
}

QDialog* dialogOf(const QWindow* window) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

void placeDialog(QDialog* dialog) {
    const QWidget* parent = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (parent && !parent->isVisible())
        parent = nullptr;
    const QScreen* screen = parent ? parent->screen() : dialog->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect over = parent ? parent->geometry() : available;
    const bool resized = dialog->testAttribute(Qt::WA_Resized);
    // The client area's place: the title bar goes where the frame says, not where a guess of
    // the window system would put it.
    dialog->setGeometry(centredPlacement(dialog->size(), over, available, frameOf(dialog, parent)));
    // Placed for the program, not by it: the next show places it again.
    dialog->setAttribute(Qt::WA_Moved, false);
    dialog->setAttribute(Qt::WA_Resized, resized);
}

// A window's own show event comes once its dialog has taken its size (in the dialog's show
// event, where a box is also widened for its title) and before the window system maps it.
class DialogPlacement : public QObject {
public:
    explicit DialogPlacement(QObject* parent) : QObject(parent) { setObjectName(PlacementName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWindowType()) {
            QDialog* dialog = dialogOf(static_cast<QWindow*>(watched));
            if (dialog && !dialog->testAttribute(Qt::WA_Moved))
                placeDialog(dialog);
        }
        return false;
    }
};

} // namespace

QWidget* dialogParent() {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Window && !qobject_cast<QDialog*>(w))
            return w;
    return nullptr;
}

QRect centredPlacement(QSize size, const QRect& over, const QRect& available,
                       const QMargins& frame) {
    int x = over.x() + (over.width() - size.width()) / 2;
    int y = over.y() + (over.height() - size.height()) / 2;
    x = std::min(x, available.x() + available.width() - size.width() - frame.right());
    y = std::min(y, available.y() + available.height() - size.height() - frame.bottom());
    x = std::max(x, available.x() + frame.left());
    y = std::max(y, available.y() + frame.top());
    return {QPoint(x, y), size};
}

void installDialogPlacement() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || app->findChild<QObject*>(PlacementName, Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new DialogPlacement(app));
}

} // namespace platform

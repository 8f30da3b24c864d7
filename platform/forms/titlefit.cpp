#include "forms/titlefit.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

namespace platform {

int titleBarWidth(const QString& title) {
    if (title.isEmpty())
        return 0;
    // A bold sans serif of 10 points, not the application's face: the common window managers'
    // title faces (openbox's bold 8 points at 100 dpi, xfwm's bold 9 points, the 10 and 11
    // point faces of the desktops' themes) draw a title no wider, and the program may set a
    // smaller face of its own, which the window manager does not draw in.
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(10);
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The icon and the minimize, maximize and close buttons (which a window manager may show
    // whatever the window asks for), each a square a good deal taller than the text, and a
    // margin at each end.
    const int square = metrics.height() + 12;
    const int margin = 8;
    return metrics.horizontalAdvance(title) + 4 * square + 2 * margin;
}

void widenForTitle(QWidget* window) {
    const int extra = titleBarWidth(window->windowTitle()) - window->width();
    if (extra <= 0)
        return;
    window->setFixedWidth(window->width() + extra);
    for (QObject* child : window->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            w->move(w->x() + extra / 2, w->y());
}

std::vector<std::string> titleFaults(const QWidget* window) {
    if (!window->isWindow())
        return {};
    const QString title = window->windowTitle();
    const int needed = titleBarWidth(title);
    if (window->width() >= needed)
        return {};
    const QString name = window->objectName().isEmpty()
                             ? QString::fromLatin1(window->metaObject()->className())
                             : window->objectName();
    return {QStringLiteral("cut: the title of %1 \"%2\" needs %3 px, the window is %4")
                .arg(name, title)
                .arg(needed)
                .arg(window->width())
                .toStdString()};
}

} // namespace platform

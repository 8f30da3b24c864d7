#include "forms/titlefit.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>

namespace platform {

int titleBarWidth(const QString& title) {
    if (title.isEmpty())
        return 0;
    // The system's title font, not the application's: the program may set a smaller one of its
    // own, which the window manager does not draw titles in.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The icon and the minimize, maximize and close buttons, each a square a little taller
    // than the text, and a margin at each end.
    const int button = metrics.height() + 6;
    const int margin = 8;
    return metrics.horizontalAdvance(title) + 4 * button + 2 * margin;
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

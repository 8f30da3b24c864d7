/*
 * Rounds each coordinate to pixels by itself, and centres a window by halving the space left over.
 */
#include "forms/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform {

void setGeometryTwips(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                        twipsToPixels(height));
}

void centreOnScreen(QWidget* window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The screen's origin is added because it need not be 0: at x 1920, 1280 wide, an 800
        // pixel window goes to 2160.
        window->move(area.x() + (area.width() - window->width()) / 2,
                     area.y() + (area.height() - window->height()) / 2);
    }
}

} // namespace platform

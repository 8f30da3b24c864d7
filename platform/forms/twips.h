#pragma once

class QWidget;

namespace platform {

// Window geometry is given in twips; a pixel is 15 twips.
inline constexpr int TwipsPerPixel = 15;

// Rounds to the nearest pixel.
constexpr int twipsToPixels(int twips) {
    const int half = TwipsPerPixel / 2;
    return twips >= 0 ? (twips + half) / TwipsPerPixel : -((-twips + half) / TwipsPerPixel);
}

constexpr int pixelsToTwips(int pixels) {
    return pixels * TwipsPerPixel;
}

// Places and sizes the widget (within its parent, or on the screen for a window).
void setGeometryTwips(QWidget* widget, int left, int top, int width, int height);

// Moves a window to the middle of the primary screen, at its present size.
void centreOnScreen(QWidget* window);

} // namespace platform

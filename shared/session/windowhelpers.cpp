#include "session/windowhelpers.h"

#include "forms/msgbox.h"

#include <QWidget>

namespace session {

void LockWindowSize(QWidget* window) {
    if (!window)
        return;
    const bool visible = window->isVisible();
    window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
    Qt::WindowFlags flags = window->windowFlags();
    flags &= ~Qt::WindowMaximizeButtonHint;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    window->setWindowFlags(flags);
    window->setFixedSize(window->size());
    if (visible)
        window->show();
}

bool ConfirmSaveSettings(const QString& title) {
    const QString text = QStringLiteral("You are about to save changes made in ") + title +
                         QStringLiteral(".  Are you sure you wish to continue?");
    return platform::MsgBox(text, QStringLiteral("Confirm Save Settings"),
                            platform::MsgBoxButtons::YesNo) == platform::MsgBoxResult::Yes;
}

void PlaceFormPixels(QWidget* form, std::int16_t left, std::int16_t top, std::int16_t width,
                     std::int16_t height) {
    if (!form)
        return;
    form->move(left, top);
    form->resize(width, height);
}

} // namespace session

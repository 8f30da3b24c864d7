/*
 * Shows message boxes for callers that describe them with one packed number and expect a button
 * number back. The low four bits of the type choose the buttons, the next four the icon and the
 * next four the default button; these numbers and the results match the Win32 MessageBox ones.
 * Without a running QApplication no box is shown.
 */
#include "msgboxbridge.h"

#include "forms/msgbox.h"

#include <QApplication>
#include <QWidget>

namespace kdx {

namespace {

using platform::MsgBoxButtons;
using platform::MsgBoxDefaultButton;
using platform::MsgBoxIcon;
using platform::MsgBoxResult;

MsgBoxButtons buttonsOf(std::uint32_t type) {
    // For type 0x124 this gives 4, so Yes and No; iconOf gets 2, a question mark, and defaultOf
    // gets 1, the second button. Unlisted numbers fall back to a plain OK box.
    switch (type & 0xFu) {
    case 1:
        return MsgBoxButtons::OKCancel;
    case 2:
        return MsgBoxButtons::AbortRetryIgnore;
    case 3:
        return MsgBoxButtons::YesNoCancel;
    case 4:
        return MsgBoxButtons::YesNo;
    case 5:
        return MsgBoxButtons::RetryCancel;
    default:
        return MsgBoxButtons::OK;
    }
}

MsgBoxIcon iconOf(std::uint32_t type) {
    switch ((type >> 4) & 0xFu) {
    case 1:
        return MsgBoxIcon::Critical;
    case 2:
        return MsgBoxIcon::Question;
    case 3:
        return MsgBoxIcon::Exclamation;
    case 4:
        return MsgBoxIcon::Information;
    default:
        return MsgBoxIcon::None;
    }
}

MsgBoxDefaultButton defaultOf(std::uint32_t type) {
    switch ((type >> 8) & 0xFu) {
    case 1:
        return MsgBoxDefaultButton::Button2;
    case 2:
        return MsgBoxDefaultButton::Button3;
    default:
        return MsgBoxDefaultButton::Button1;
    }
}

int buttonNumber(MsgBoxResult result) {
    switch (result) {
    case MsgBoxResult::Ok:
        return 1;
    case MsgBoxResult::Cancel:
        return 2;
    case MsgBoxResult::Abort:
        return 3;
    case MsgBoxResult::Retry:
        return 4;
    case MsgBoxResult::Ignore:
        return 5;
    case MsgBoxResult::Yes:
        return 6;
    case MsgBoxResult::No:
        return 7;
    }
    // Reached only by a result outside the listed ones.
    return 0;
}

} // namespace

int showMessageBox(const std::string& text, const std::string& caption, std::uint32_t type,
                   bool owned) {
    // Qt widgets need an application object, so the call returns 0, a number that no button has.
    if (QApplication::instance() == nullptr) {
        return 0;
    }
    // activeWindow() may be null, and the box then has no owner even when one was asked for.
    QWidget* owner = owned ? QApplication::activeWindow() : nullptr;
    // An empty caption stays empty, as the caller asked.
    QString title = caption.empty() ? QStringLiteral(" ") : QString::fromStdString(caption);
    return buttonNumber(platform::MsgBox(QString::fromStdString(text), title, buttonsOf(type),
                                         iconOf(type), defaultOf(type), owner));
}

void showErrorBox(const std::string& text) {
    if (QApplication::instance() == nullptr) {
        return;
    }
    platform::MsgBox(QString::fromStdString(text), QApplication::applicationName());
}

} // namespace kdx

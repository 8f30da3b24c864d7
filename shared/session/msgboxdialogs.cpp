/*
 * Turns the session kernel's requests for messages, dialogs, waits and status text into Qt windows
 * and events. The kernel's button, icon and answer enums are mapped to the platform's and back, so
 * platform types stay out of its calls. Waits and kernel dialogs are counted, because they can
 * nest, and each begin needs its end. Status text and quit requests go to handlers set beforehand;
 * without one, the text is dropped and the quit is posted to the application.
 */
#include "session/msgboxdialogs.h"

#include "session/frmconnecterror.h"
#include "session/notice.h"

#include "forms/busystate.h"
#include "forms/delaywithevents.h"
#include "forms/msgbox.h"
#include "forms/placement.h"

#include <QApplication>
#include <QLabel>
#include <QString>

#include <utility>

namespace session {

namespace {

platform::MsgBoxButtons toButtons(MsgButtons b) {
    switch (b) {
    case MsgButtons::Ok:
        return platform::MsgBoxButtons::OK;
    case MsgButtons::OkCancel:
        return platform::MsgBoxButtons::OKCancel;
    case MsgButtons::AbortRetryIgnore:
        return platform::MsgBoxButtons::AbortRetryIgnore;
    case MsgButtons::YesNoCancel:
        return platform::MsgBoxButtons::YesNoCancel;
    case MsgButtons::YesNo:
        return platform::MsgBoxButtons::YesNo;
    case MsgButtons::RetryCancel:
        return platform::MsgBoxButtons::RetryCancel;
    }
    return platform::MsgBoxButtons::OK;
}

platform::MsgBoxIcon toIcon(MsgIcon i) {
    switch (i) {
    case MsgIcon::None:
        return platform::MsgBoxIcon::None;
    case MsgIcon::Critical:
        return platform::MsgBoxIcon::Critical;
    case MsgIcon::Question:
        return platform::MsgBoxIcon::Question;
    case MsgIcon::Exclamation:
        return platform::MsgBoxIcon::Exclamation;
    case MsgIcon::Information:
        return platform::MsgBoxIcon::Information;
    }
    return platform::MsgBoxIcon::None;
}

MsgAnswer toAnswer(platform::MsgBoxResult r) {
    switch (r) {
    case platform::MsgBoxResult::Ok:
        return MsgAnswer::Ok;
    case platform::MsgBoxResult::Cancel:
        return MsgAnswer::Cancel;
    case platform::MsgBoxResult::Abort:
        return MsgAnswer::Abort;
    case platform::MsgBoxResult::Retry:
        return MsgAnswer::Retry;
    case platform::MsgBoxResult::Ignore:
        return MsgAnswer::Ignore;
    case platform::MsgBoxResult::Yes:
        return MsgAnswer::Yes;
    case platform::MsgBoxResult::No:
        return MsgAnswer::No;
    }
    // A result outside the listed ones counts as Cancel, so it is not taken for agreement.
    return MsgAnswer::Cancel;
}

} // namespace

MsgBoxDialogs::MsgBoxDialogs()
    : shown_(std::make_unique<platform::ShownWindows>()),
      hold_(std::make_unique<platform::InputHold>()) {}

// Defined here because the header only forward-declares InputHold, and unique_ptr needs the
// complete type to delete it.
MsgBoxDialogs::~MsgBoxDialogs() = default;

MsgAnswer MsgBoxDialogs::message(const std::string& text, const std::string& title,
                                 MsgButtons buttons, MsgIcon icon) {
    return toAnswer(platform::MsgBox(QString::fromStdString(text), QString::fromStdString(title),
                                     toButtons(buttons), toIcon(icon)));
}

ConnectErrorChoice MsgBoxDialogs::connectError(const std::function<void()>& preferences) {
    // exec() blocks until the form closes; the choice is then read from the form itself, so it has
    // to outlive the call.
    frmConnectError dialog(platform::dialogParent(), preferences);
    dialog.exec();
    return dialog.choice();
}

void MsgBoxDialogs::notice(const std::string& caution) {
    Notice dialog(platform::dialogParent());
    dialog.lblCaution()->setText(QString::fromStdString(caution));
    dialog.exec();
}

void MsgBoxDialogs::pumpEvents() {
    QCoreApplication::processEvents();
}

void MsgBoxDialogs::waitBegins(WaitEvents events) {
    // Only the outermost wait makes the pointer. With two nested waits the count reaches 2, the
    // first end leaves 1 and keeps the pointer, and the second removes it.
    if (waits_++ == 0)
        waitPointer_.emplace();
    hold_->begin();
    if (events == WaitEvents::Processed)
        shown_->paint();
}

void MsgBoxDialogs::waitEnds() {
    // An end without a begin is ignored, which keeps the count from going negative and
    // hold_->end() paired with begin().
    if (waits_ == 0)
        return;
    hold_->end();
    if (--waits_ == 0)
        waitPointer_.reset();
}

void MsgBoxDialogs::dialogBegins() {
    if (dialogs_++ == 0)
        dialogPointer_.emplace();
}

void MsgBoxDialogs::dialogEnds() {
    if (dialogs_ > 0 && --dialogs_ == 0)
        dialogPointer_.reset();
}

void MsgBoxDialogs::setHourglass(bool on) {
    // Not counted, unlike the waits: repeated "on" calls keep the one object, and a single "off"
    // removes it.
    if (on && !hourglass_)
        hourglass_.emplace();
    else if (!on)
        hourglass_.reset();
}

std::uint64_t MsgBoxDialogs::callerWindow() {
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr)
        window = platform::dialogParent();
    // With no window, or a hidden one, the handle is 0.
    return window != nullptr && window->isVisible() ? static_cast<std::uint64_t>(window->winId())
                                                    : 0;
}

void MsgBoxDialogs::setmessage(const std::string& text) {
    if (statusLine_)
        statusLine_(QString::fromStdString(text));
}

void MsgBoxDialogs::requestQuit() {
    // The default quit is queued, because a direct quit() before the event loop runs has no
    // effect.
    if (quit_)
        quit_();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
}

void MsgBoxDialogs::setStatusLine(std::function<void(const QString&)> statusLine) {
    statusLine_ = std::move(statusLine);
}

void MsgBoxDialogs::setQuitHandler(std::function<void()> quit) {
    quit_ = std::move(quit);
}

} // namespace session

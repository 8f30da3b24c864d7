#include "session/msgboxdialogs.h"

#include "forms/msgbox.h"

#include <QString>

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
    return MsgAnswer::Cancel;
}

} // namespace

MsgAnswer MsgBoxDialogs::message(const std::string& text, const std::string& title,
                                 MsgButtons buttons, MsgIcon icon) {
    return toAnswer(platform::MsgBox(QString::fromStdString(text), QString::fromStdString(title),
                                     toButtons(buttons), toIcon(icon)));
}

} // namespace session

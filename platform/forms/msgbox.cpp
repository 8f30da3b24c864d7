/*
 * Asks the user a question in a modal box, or has a script answer it. MsgBox settles the title and
 * default answer in a ShownMsgBox record, then hands it to the current MsgBoxScript, which answers
 * from its queue and keeps the record, or else to a QMessageBox built by messageBox and run until
 * it closes. The button lists of msgBoxButtonResults decide which buttons appear, which one is the
 * default and which scripted answers fit. The current script and the program title live in the
 * shared forms state.
 */
#include "forms/msgbox.h"

#include "forms/hourglass.h"
#include "forms/placement.h"
#include "forms/seams.h"
#include "forms/titlefit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <utility>

namespace platform {

namespace {

// Used both to add the buttons and to turn the clicked one back into a result, so two results must
// not share a standard button. The return after the switch covers a value outside the enum.
QMessageBox::StandardButton standardButton(MsgBoxResult result) {
    switch (result) {
    case MsgBoxResult::Ok:
        return QMessageBox::Ok;
    case MsgBoxResult::Cancel:
        return QMessageBox::Cancel;
    case MsgBoxResult::Abort:
        return QMessageBox::Abort;
    case MsgBoxResult::Retry:
        return QMessageBox::Retry;
    case MsgBoxResult::Ignore:
        return QMessageBox::Ignore;
    case MsgBoxResult::Yes:
        return QMessageBox::Yes;
    case MsgBoxResult::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// Exclamation becomes Warning, which is Qt's name for that icon.
QMessageBox::Icon messageBoxIcon(MsgBoxIcon icon) {
    switch (icon) {
    case MsgBoxIcon::None:
        return QMessageBox::NoIcon;
    case MsgBoxIcon::Critical:
        return QMessageBox::Critical;
    case MsgBoxIcon::Question:
        return QMessageBox::Question;
    case MsgBoxIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgBoxIcon::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// A message box at least as wide as its whole title needs. The box sizes itself to its text
// and buttons whenever it is shown or laid out, so the title's width is made part of that size
// (the button row, which spans the box, is held as wide): a box resized once shown would be
// moved by the window manager to where the toolkit last heard it was, such as the screen's
// corner while the manager frames it.
class TitledMessageBox : public QMessageBox {
public:
    TitledMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                     QWidget* parent)
        : QMessageBox(icon, title, text, QMessageBox::NoButton, parent) {}

protected:
    void showEvent(QShowEvent* event) override {
        // Set before the base class handles the event, so that the width already counts when the
        // box sizes itself for showing.
        holdTitleWidth();
        QMessageBox::showEvent(event);
    }
    bool event(QEvent* event) override {
        // Each of these can change the width the title needs or the margins around the button row,
        // so the minimum is worked out again before the base class reacts.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange ||
            event->type() == QEvent::StyleChange || event->type() == QEvent::WindowTitleChange)
            holdTitleWidth();
        return QMessageBox::event(event);
    }

private:
    void holdTitleWidth() {
        auto* buttons = findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
        const QLayout* grid = layout();
        if (buttons == nullptr || grid == nullptr)
            return;
        const QMargins margins = grid->contentsMargins();
        // The row gets the title's width less the layout's side margins: a title needing 400 with
        // margins of 11 on each side gives 378. The max keeps a narrow title from asking for a
        // negative width. Setting an unchanged minimum has no effect, so doing this on a
        // LayoutRequest does not set off one request after another.
        buttons->setMinimumWidth(
            std::max(0, titleBarWidth(windowTitle()) - margins.left() - margins.right()));
    }
};

MsgBoxResult showMessageBox(const ShownMsgBox& box, QWidget* parent) {
    if (parent == nullptr)
        parent = dialogParent();
    // Owned here although it may have a parent: deleting the dialog also takes it off the parent's
    // list of children.
    const std::unique_ptr<QMessageBox> dialog = messageBox(box, parent);
    {
        // The block ends the arrow as soon as the box closes, so a wait pointer asked for earlier
        // returns before the caller goes on.
        const ArrowPointer arrow;
        dialog->exec();
    }
    const MsgBoxResult defaultResult = msgBoxDefaultResult(box.buttons, box.defaultButton);
    QAbstractButton* clicked = dialog->clickedButton();
    // A box closed without a clicked button counts as answered with its default.
    if (clicked == nullptr)
        return defaultResult;
    for (MsgBoxResult result : msgBoxButtonResults(box.buttons)) {
        if (dialog->standardButton(clicked) == standardButton(result))
            return result;
    }
    return defaultResult;
}

} // namespace

std::unique_ptr<QMessageBox> messageBox(const ShownMsgBox& box, QWidget* parent) {
    auto dialog =
        std::make_unique<TitledMessageBox>(messageBoxIcon(box.icon), box.title, box.text, parent);
    // Left to itself, Qt guesses the format, and a text holding something like tags would be shown
    // as rich text.
    dialog->setTextFormat(Qt::PlainText);
    const MsgBoxResult defaultResult = msgBoxDefaultResult(box.buttons, box.defaultButton);
    for (MsgBoxResult result : msgBoxButtonResults(box.buttons)) {
        QPushButton* button = dialog->addButton(standardButton(result));
        if (result == defaultResult)
            dialog->setDefaultButton(button);
    }
    return dialog;
}

// The order matters: MsgBoxDefaultButton is an index into this list, so moving an entry changes
// which answer is the default.
std::vector<MsgBoxResult> msgBoxButtonResults(MsgBoxButtons buttons) {
    using R = MsgBoxResult;
    switch (buttons) {
    case MsgBoxButtons::OK:
        return {R::Ok};
    case MsgBoxButtons::OKCancel:
        return {R::Ok, R::Cancel};
    case MsgBoxButtons::AbortRetryIgnore:
        return {R::Abort, R::Retry, R::Ignore};
    case MsgBoxButtons::YesNoCancel:
        return {R::Yes, R::No, R::Cancel};
    case MsgBoxButtons::YesNo:
        return {R::Yes, R::No};
    case MsgBoxButtons::RetryCancel:
        return {R::Retry, R::Cancel};
    }
    return {R::Ok};
}

// Button3 is index 2: for YesNoCancel that is Cancel, while YesNo has only two results and falls
// back to Yes.
MsgBoxResult msgBoxDefaultResult(MsgBoxButtons buttons, MsgBoxDefaultButton defaultButton) {
    const auto results = msgBoxButtonResults(buttons);
    const auto index = static_cast<std::size_t>(defaultButton);
    return index < results.size() ? results[index] : results.front();
}

void setMsgBoxProgramTitle(const QString& title) {
    detail::formsState().programTitle = title;
}

QString msgBoxProgramTitle() {
    const QString& title = detail::formsState().programTitle;
    // The application's name is read at each call, so it may be set after this module is first
    // used.
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

MsgBoxResult MsgBox(const QString& text, const QString& title, MsgBoxButtons buttons,
                    MsgBoxIcon icon, MsgBoxDefaultButton defaultButton, QWidget* parent) {
    // Filled in full before the choice below, so a script records the same title a real box would
    // show. The answer starts as the default, which is what an empty queue leaves in place.
    ShownMsgBox box{.text = text,
                    .title = title.isEmpty() ? msgBoxProgramTitle() : title,
                    .buttons = buttons,
                    .icon = icon,
                    .defaultButton = defaultButton,
                    .answer = msgBoxDefaultResult(buttons, defaultButton),
                    .answeredByDefault = false};
    if (MsgBoxScript* script = detail::formsState().msgBoxScript)
        return script->respond(std::move(box));
    return showMessageBox(box, parent);
}

// Takes over as the current script and keeps the one before it for the destructor to restore.
// Nested scripts must end in reverse order of their making.
MsgBoxScript::MsgBoxScript() : previous_(detail::formsState().msgBoxScript) {
    detail::formsState().msgBoxScript = this;
}

MsgBoxScript::~MsgBoxScript() {
    detail::formsState().msgBoxScript = previous_;
}

// Gives back the script itself so that answers can be queued in a chain; they are used in the
// order queued.
MsgBoxScript& MsgBoxScript::answer(MsgBoxResult result) {
    answers_.push_back(result);
    return *this;
}

MsgBoxResult MsgBoxScript::respond(ShownMsgBox box) {
    if (answers_.empty()) {
        box.answeredByDefault = true;
    } else {
        const MsgBoxResult answer = answers_.front();
        answers_.pop_front();
        const auto results = msgBoxButtonResults(box.buttons);
        // Yes queued for an OKCancel box stops the program here, with the answer and the box's
        // text in the message, instead of handing the caller a result that box can't give.
        if (std::find(results.begin(), results.end(), answer) == results.end()) {
            qFatal("MsgBoxScript: answer %s does not fit the box \"%s\"", msgBoxResultName(answer),
                   qPrintable(box.text));
        }
        box.answer = answer;
    }
    shown_.push_back(std::move(box));
    // Read from the stored record, since box has been moved from.
    return shown_.back().answer;
}

// The names are string literals, so the caller may keep the pointer and must not free it.
const char* msgBoxResultName(MsgBoxResult result) {
    switch (result) {
    case MsgBoxResult::Ok:
        return "Ok";
    case MsgBoxResult::Cancel:
        return "Cancel";
    case MsgBoxResult::Abort:
        return "Abort";
    case MsgBoxResult::Retry:
        return "Retry";
    case MsgBoxResult::Ignore:
        return "Ignore";
    case MsgBoxResult::Yes:
        return "Yes";
    case MsgBoxResult::No:
        return "No";
    }
    return "?";
}

} // namespace platform

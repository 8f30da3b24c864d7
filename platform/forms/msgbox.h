#pragma once

#include <QString>

#include <deque>
#include <memory>
#include <vector>

class QMessageBox;
class QWidget;

namespace platform {

enum class MsgBoxButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgBoxIcon { None, Critical, Question, Exclamation, Information };
// Which of the box's buttons, counted from the left, Enter presses.
enum class MsgBoxDefaultButton { Button1, Button2, Button3 };
enum class MsgBoxResult { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

// Shows a modal message box and returns the button that closed it. An empty title gives the
// program's name. The text is shown as plain text. A default button beyond the box's last
// button means its first.
MsgBoxResult MsgBox(const QString& text, const QString& title = QString(),
                    MsgBoxButtons buttons = MsgBoxButtons::OK, MsgBoxIcon icon = MsgBoxIcon::None,
                    MsgBoxDefaultButton defaultButton = MsgBoxDefaultButton::Button1,
                    QWidget* parent = nullptr);

// The title of message boxes shown without one; set once at start-up by the program.
void setMsgBoxProgramTitle(const QString& title);
QString msgBoxProgramTitle();

// The results of the box's buttons, left to right.
std::vector<MsgBoxResult> msgBoxButtonResults(MsgBoxButtons buttons);

// The result that the box's default button gives.
MsgBoxResult msgBoxDefaultResult(MsgBoxButtons buttons, MsgBoxDefaultButton defaultButton);

// One box as it was shown under a MsgBoxScript.
struct ShownMsgBox {
    QString text;
    QString title; // as shown: the program's name when MsgBox was given none
    MsgBoxButtons buttons;
    MsgBoxIcon icon;
    MsgBoxDefaultButton defaultButton;
    MsgBoxResult answer;
    bool answeredByDefault; // the answer queue was empty
};

// Test seam: while an object of this class lives, MsgBox opens no window. Each box takes the
// next queued answer (an empty queue answers the default button) and is recorded. A queued
// answer that is not one of the box's buttons is a scripting fault and stops the program.
// Scripts nest: the newest one answers, and the previous one answers again when it goes.
class MsgBoxScript {
public:
    MsgBoxScript();
    ~MsgBoxScript();
    MsgBoxScript(const MsgBoxScript&) = delete;
    MsgBoxScript& operator=(const MsgBoxScript&) = delete;

    MsgBoxScript& answer(MsgBoxResult result);

    const std::vector<ShownMsgBox>& shown() const { return shown_; }
    std::size_t pendingAnswers() const { return answers_.size(); }

    // Used by MsgBox.
    MsgBoxResult respond(ShownMsgBox box);

private:
    std::deque<MsgBoxResult> answers_;
    std::vector<ShownMsgBox> shown_;
    MsgBoxScript* previous_;
};

// The window MsgBox shows for a box, not shown yet: its buttons, its default button, and a width
// that shows the whole title.
std::unique_ptr<QMessageBox> messageBox(const ShownMsgBox& box, QWidget* parent = nullptr);

const char* msgBoxResultName(MsgBoxResult result);

} // namespace platform

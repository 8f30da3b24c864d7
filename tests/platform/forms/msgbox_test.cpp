/*
 * Checks the message box call in its two modes. While a MsgBoxScript lives, boxes are recorded and
 * answered from its queue, or by the default button when the queue is empty. Without one, a real
 * modal box opens and blocks the caller, so a timer started beforehand has to inspect it and click
 * a button. The program title is shared by all calls, which is why the fixture clears it after
 * each test.
 */
#include "forms/msgbox.h"

#include "forms/hourglass.h"
#include "forms/titlefit.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Restores the program title a test changed.
class MsgBoxTest : public testing::Test {
protected:
    void TearDown() override { setMsgBoxProgramTitle(QString()); }
};

// Looks at the next real message box as soon as it is open, then clicks one of its buttons.
class RealBoxClicker {
public:
    // Must be created before the MsgBox call: that call blocks, and the timer then fires inside
    // the box's own event loop. The button given has to be one the box will have.
    RealBoxClicker(QMessageBox::StandardButton click, std::function<void(QMessageBox*)> inspect)
        : click_(click), inspect_(std::move(inspect)) {
        // The lambda holds `this`, and the connection ends with the timer, which is a member.
        QObject::connect(&poll_, &QTimer::timeout, [this] { poll(); });
        poll_.start(10);
    }
    bool found() const { return found_; }

private:
    void poll() {
        // Null while no modal window is open, or when the open one is not a message box; the timer
        // then tries again 10 ms later.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        // Stopped before the inspection and the click, so the same box is not handled twice if
        // either runs events.
        poll_.stop();
        found_ = true;
        inspect_(box);
        // The click closes the box and lets the blocked call return, so the inspection has to come
        // first.
        box->button(click_)->click();
    }

    QMessageBox::StandardButton click_;
    std::function<void(QMessageBox*)> inspect_;
    QTimer poll_;
    // Lets a test tell an inspected box from one that never appeared.
    bool found_ = false;
};

} // namespace

TEST_F(MsgBoxTest, ScriptAnswersInOrderAndRecordsEveryBox) {
    MsgBoxScript script;
    // Answers are used first in, first out: No for the first box, Retry for the second.
    script.answer(MsgBoxResult::No).answer(MsgBoxResult::Retry);

    EXPECT_EQ(MsgBox("Save?", "Confirm Save Settings", MsgBoxButtons::YesNo, MsgBoxIcon::Question),
              MsgBoxResult::No);
    EXPECT_EQ(MsgBox("Lost.", "Fault Read Error", MsgBoxButtons::RetryCancel,
                     MsgBoxIcon::Exclamation, MsgBoxDefaultButton::Button2),
              MsgBoxResult::Retry);

    ASSERT_EQ(script.shown().size(), 2u);
    const ShownMsgBox& first = script.shown()[0];
    EXPECT_EQ(first.text, "Save?");
    EXPECT_EQ(first.title, "Confirm Save Settings");
    EXPECT_EQ(first.buttons, MsgBoxButtons::YesNo);
    EXPECT_EQ(first.icon, MsgBoxIcon::Question);
    EXPECT_EQ(first.answer, MsgBoxResult::No);
    // Tells a queued answer from one the script made up from the default button.
    EXPECT_FALSE(first.answeredByDefault);
    const ShownMsgBox& second = script.shown()[1];
    EXPECT_EQ(second.title, "Fault Read Error");
    EXPECT_EQ(second.icon, MsgBoxIcon::Exclamation);
    EXPECT_EQ(second.defaultButton, MsgBoxDefaultButton::Button2);
    EXPECT_EQ(script.pendingAnswers(), 0u);
}

// With nothing queued the answer is the button at the default position: for Yes, No, Cancel with
// Button2 it is No.
TEST_F(MsgBoxTest, EmptyQueueAnswersTheDefaultButton) {
    struct Case {
        MsgBoxButtons buttons;
        MsgBoxDefaultButton defaultButton;
        MsgBoxResult expected;
    } cases[] = {
        {MsgBoxButtons::OK, MsgBoxDefaultButton::Button1, MsgBoxResult::Ok},
        {MsgBoxButtons::OKCancel, MsgBoxDefaultButton::Button2, MsgBoxResult::Cancel},
        {MsgBoxButtons::AbortRetryIgnore, MsgBoxDefaultButton::Button3, MsgBoxResult::Ignore},
        {MsgBoxButtons::YesNoCancel, MsgBoxDefaultButton::Button2, MsgBoxResult::No},
        {MsgBoxButtons::YesNo, MsgBoxDefaultButton::Button1, MsgBoxResult::Yes},
        {MsgBoxButtons::RetryCancel, MsgBoxDefaultButton::Button1, MsgBoxResult::Retry},
        // A default beyond the last button is the first one.
        {MsgBoxButtons::YesNo, MsgBoxDefaultButton::Button3, MsgBoxResult::Yes},
        {MsgBoxButtons::OK, MsgBoxDefaultButton::Button2, MsgBoxResult::Ok},
    };
    MsgBoxScript script;
    for (const Case& c : cases) {
        EXPECT_EQ(MsgBox("text", "title", c.buttons, MsgBoxIcon::None, c.defaultButton), c.expected)
            << msgBoxResultName(c.expected);
        // Read after each call, so the last entry is the box just shown.
        EXPECT_TRUE(script.shown().back().answeredByDefault);
    }
}

TEST_F(MsgBoxTest, UntitledBoxCarriesTheProgramName) {
    setMsgBoxProgramTitle("Ombrell");
    MsgBoxScript script;
    MsgBox("Could not open fdict32.so");
    MsgBox("Other", "Own Title");
    // Changed while the script is alive: the title is taken when a box is shown, so the first box
    // keeps the old one.
    setMsgBoxProgramTitle("Sendral");
    MsgBox("Again");

    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[0].title, "Ombrell");
    EXPECT_EQ(script.shown()[1].title, "Own Title");
    EXPECT_EQ(script.shown()[2].title, "Sendral");
}

// Scripts nest: the newest one takes the boxes. The outer script's queued Cancel must survive the
// inner call, and its record must not contain the inner box.
TEST_F(MsgBoxTest, InnerScriptAnswersUntilItGoes) {
    MsgBoxScript outer;
    outer.answer(MsgBoxResult::Cancel);
    {
        MsgBoxScript inner;
        inner.answer(MsgBoxResult::Yes);
        EXPECT_EQ(MsgBox("inner", "", MsgBoxButtons::YesNo), MsgBoxResult::Yes);
        EXPECT_EQ(inner.shown().size(), 1u);
    }
    EXPECT_EQ(MsgBox("outer", "", MsgBoxButtons::OKCancel), MsgBoxResult::Cancel);
    ASSERT_EQ(outer.shown().size(), 1u);
    EXPECT_EQ(outer.shown()[0].text, "outer");
}

TEST_F(MsgBoxTest, AnswerThatFitsNoButtonStopsTheProgram) {
    // This style runs the test program afresh for the child process instead of going on from a
    // plain fork, which matters where Qt may have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The box has just an OK button, so the queued Yes cannot be an answer. The text is matched
    // against what the dying process writes to stderr.
    EXPECT_DEATH(
        {
            MsgBoxScript script;
            script.answer(MsgBoxResult::Yes);
            MsgBox("Only OK here");
        },
        "does not fit");
}

// Without a script the real box opens: its title, buttons, default button and plain text are
// checked from inside, and a click on one of its buttons is the result.
TEST_F(MsgBoxTest, RealBoxShowsWhatWasAskedAndReturnsTheClickedButton) {
    setMsgBoxProgramTitle("Ombrell");
    QString title;
    QList<QMessageBox::StandardButton> buttons;
    // This and the two values below start out different from what is expected, so an inspection
    // that did not run cannot pass.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Clicks No while the default is Cancel, so the result can only come from the click. The
    // values are copied out because the box is not there to ask after the call.
    RealBoxClicker clicker(QMessageBox::No, [&](QMessageBox* box) {
        title = box->windowTitle();
        format = box->textFormat();
        icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            buttons << box->standardButton(b);
        if (box->defaultButton() != nullptr)
            defaultButton = box->standardButton(box->defaultButton());
    });

    // The tags in the text would turn it into rich text under automatic detection, and the empty
    // title must become the program title.
    const MsgBoxResult result = MsgBox("<b>Continue?</b>", QString(), MsgBoxButtons::YesNoCancel,
                                       MsgBoxIcon::Question, MsgBoxDefaultButton::Button3);

    ASSERT_TRUE(clicker.found());
    EXPECT_EQ(result, MsgBoxResult::No);
    EXPECT_EQ(title, "Ombrell");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(icon, QMessageBox::Question);
    // Platforms order the buttons differently, so they are sorted by their enum values: Yes, No,
    // Cancel.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No,
                                                           QMessageBox::Cancel}));
    EXPECT_EQ(defaultButton, QMessageBox::Cancel);
}

TEST_F(MsgBoxTest, RealBoxShowsTheNormalPointerUnderTheHourglass) {
    Hourglass busy;
    // Starts as the wait shape, so the check below fails if the box was not looked at.
    Qt::CursorShape shapeWhileOpen = Qt::WaitCursor;
    RealBoxClicker clicker(QMessageBox::Ok, [&](QMessageBox*) {
        // The top of Qt's stack of override cursors, which is the arrow while the box is open.
        shapeWhileOpen = QGuiApplication::overrideCursor()->shape();
    });
    EXPECT_EQ(MsgBox("Failed to read fault table", "Request Fault Table"), MsgBoxResult::Ok);
    ASSERT_TRUE(clicker.found());
    EXPECT_EQ(shapeWhileOpen, Qt::ArrowCursor);
    // Closing the box takes just its own arrow away; the hourglass is still alive underneath.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

// A short text under a long title: the open box is as wide as its whole title needs, and the
// box a test builds for a recorded one is the same window.
TEST_F(MsgBoxTest, RealBoxIsWideEnoughForItsTitle) {
    struct Case {
        const char* text;
        const char* title;
        MsgBoxIcon icon;
    };
    for (const Case& c :
         {Case{"Cancel was selected.", "Print Parameter Snapshots", MsgBoxIcon::Critical},
          Case{"Ombrell  v1.0.0", "Ombrell  v1.0", MsgBoxIcon::None},
          Case{"OK?", "VGT Vane Position Calibration Completion", MsgBoxIcon::None}}) {
        SCOPED_TRACE(c.title);
        // Starts with an entry so that a box never inspected counts as a failure. It also means
        // `front()` in the message below has something to read whenever that check fails.
        std::vector<std::string> faults{"not open"};
        RealBoxClicker clicker(QMessageBox::Ok,
                               [&](QMessageBox* box) { faults = titleFaults(box); });
        MsgBox(c.text, c.title, MsgBoxButtons::OK, c.icon);
        ASSERT_TRUE(clicker.found());
        EXPECT_TRUE(faults.empty()) << faults.front();

        // Built through the other entry point and shown without blocking, so no clicker is needed;
        // the pointer deletes it at the end of the round.
        const std::unique_ptr<QMessageBox> built = messageBox(
            {.text = c.text, .title = c.title, .buttons = MsgBoxButtons::OK, .icon = c.icon});
        built->show();
        // At least as wide, not equal: the text or the buttons may need more room than the title.
        EXPECT_GE(built->width(), titleBarWidth(c.title));
        EXPECT_TRUE(titleFaults(built.get()).empty());
    }
}

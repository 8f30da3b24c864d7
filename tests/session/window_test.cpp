/*
 * Drives the window helpers on real Qt widgets and reads the outcome back from the widgets, or
 * from a script that answers message boxes and records them. The scrolling tests share one form:
 * the controller is attached to it, a field is given the focus, and SetScroll then moves the bar,
 * which moves the panel. Positions are in pixels, with 15 twips to the pixel, so a margin of 200
 * twips comes to 13. The remaining tests cover locking a window's size, placing a form, and
 * turning questions and kernel messages into message boxes.
 */
#include "recording_dialogs.h"

#include "session/framecontroler.h"
#include "session/msgboxdialogs.h"
#include "session/windowhelpers.h"

#include "forms/msgbox.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace session;
using platform::MsgBoxButtons;
using platform::MsgBoxResult;
using platform::MsgBoxScript;

namespace {

// A scrolling screen: a 4005-twip (267 px) viewport over a 9000-twip (600 px) panel with a
// field at the top, one in the middle, one in a frame at 2400 twips and one at the bottom.
struct ScrollingForm {
    // The form is held by value and owns the rest through Qt's parent links, so the raw pointers
    // below stay valid as long as this struct does and need no delete.
    QWidget form;
    QScrollArea* frame;
    QWidget* content;
    QLineEdit* first;
    QLineEdit* middle;
    QLineEdit* framed;
    QLineEdit* last;

    ScrollingForm() {
        form.resize(400, 300);
        frame = new QScrollArea(&form);
        frame->setObjectName("PictureFrame");
        // With no border and no horizontal bar, the viewport keeps the full 267 px height that the
        // expected scroll positions rely on.
        frame->setFrameShape(QFrame::NoFrame);
        frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        frame->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        frame->setGeometry(0, 0, 380, 267);
        content = new QWidget;
        content->setObjectName("PictureContent");
        content->resize(360, 600);
        first = field(content, 10);
        middle = field(content, 300);
        auto* box = new QFrame(content);
        box->setGeometry(0, 160, 360, 100); // 2400 twips
        framed = field(box, 20);            // 2700 twips within the panel
        last = field(content, 570);
        // The scroll area takes ownership of the panel here, which was created without a parent.
        frame->setWidget(content);
        frame->verticalScrollBar()->setObjectName("VScroll1");
        form.show();
        // Lets the pending show and layout events run, so the viewport has its final height before
        // a test reads it.
        QApplication::processEvents();
    }

    // The y is relative to the given parent, so a field inside the frame lies lower in the panel
    // than its own y says: 160 + 20 = 180.
    static QLineEdit* field(QWidget* parent, int y) {
        auto* e = new QLineEdit(parent);
        e->setGeometry(10, y, 100, 20);
        return e;
    }

    QScrollBar* bar() const { return frame->verticalScrollBar(); }

    // SetScroll takes no field and goes by the focus, so the focus change has to be processed
    // before it is called.
    void focus(QWidget* w) {
        w->setFocus();
        QApplication::processEvents();
    }
};

} // namespace

TEST(FrameControlerTest, SizesTheScrollBarFromTheTwoHeights) {
    ScrollingForm f;
    FrameControler fc;
    fc.setFForm(&f.form);
    EXPECT_EQ(fc.FForm(), &f.form);
    EXPECT_EQ(f.bar()->maximum(), 600 - f.frame->viewport()->height());
    const int view = f.frame->viewport()->height();
    // For a 267 px viewport the page step is 213.6, rounded to 214, and the single step 21.36,
    // rounded to 21. The maximum above is 600 - 267 = 333.
    EXPECT_EQ(f.bar()->pageStep(), std::lround(view * 0.8));
    EXPECT_EQ(f.bar()->singleStep(), std::lround(view * 0.08));
}

// A screen that shortens its panel after the load (rows hidden at opening) keeps the bar as
// the load sized it, and the panel still follows the bar to its end.
TEST(FrameControlerTest, BarKeepsItsSizesWhenThePanelIsResized) {
    ScrollingForm f;
    FrameControler fc;
    fc.setFForm(&f.form);
    const int maximum = f.bar()->maximum();
    const int page = f.bar()->pageStep();
    const int single = f.bar()->singleStep();
    // One height is shorter than the original 600 and one taller. A scroll area left to itself
    // would recompute its maximum as 183 and then 533, so the checks show that the sizes from the
    // load are held.
    for (const int height : {450, 800}) {
        SCOPED_TRACE(height);
        f.content->resize(f.content->width(), height);
        QApplication::processEvents();
        EXPECT_EQ(f.bar()->minimum(), 0);
        EXPECT_EQ(f.bar()->maximum(), maximum);
        EXPECT_EQ(f.bar()->pageStep(), page);
        EXPECT_EQ(f.bar()->singleStep(), single);
        f.bar()->setValue(maximum);
        EXPECT_EQ(f.content->y(), -maximum);
        // Back to the top, so the next height starts from the same position.
        f.bar()->setValue(0);
    }
}

TEST(FrameControlerTest, KeepsTheFocusedFieldInView) {
    ScrollingForm f;
    FrameControler fc;
    fc.setFForm(&f.form);
    const int view = f.frame->viewport()->height();

    // The steps build on each other, as each starts from the bar position the previous one left.
    // The last field ends at 590, and 590 - 267 + 13 = 336 is past the end, so the bar stops at
    // its maximum of 333.
    f.focus(f.last);
    fc.SetScroll();
    EXPECT_EQ(f.bar()->value(), f.bar()->maximum());
    EXPECT_EQ(f.content->y(), -f.bar()->maximum());

    f.focus(f.first);
    fc.SetScroll();
    // The field's top less the margin would be 10 - 13 = -3, and the bar goes no lower than 0.
    EXPECT_EQ(f.bar()->value(), 0);

    f.focus(f.framed); // 180..200 px within the panel: visible at the top, left alone
    fc.SetScroll();
    EXPECT_EQ(f.bar()->value(), 0);

    f.focus(f.middle); // 300..320 px: below a 267 px viewport
    fc.SetScroll();
    // 320 - 267 + 13 = 66, just enough to bring the field's bottom edge and the margin into view.
    EXPECT_EQ(f.bar()->value(), 320 - view + 13); // 200 twips margin

    f.focus(f.last);
    fc.SetScroll();
    f.focus(f.framed); // now above the viewport: its top less the margin
    fc.SetScroll();
    // The expected 167 counts from the panel's top. Taking the field's y within its frame, 20,
    // would give 7 instead.
    EXPECT_EQ(f.bar()->value(), 180 - 13);
}

TEST(FrameControlerTest, FieldOutsideThePanelLeavesTheBarAlone) {
    ScrollingForm f;
    // Its parent is the form and not the panel, so scrolling cannot move it.
    auto* outside = new QLineEdit(&f.form);
    outside->setGeometry(0, 280, 50, 20);
    FrameControler fc;
    fc.setFForm(&f.form);
    // A value away from both ends, so a jump to the top or the bottom would be noticed.
    f.bar()->setValue(50);
    f.focus(outside);
    fc.SetScroll();
    EXPECT_EQ(f.bar()->value(), 50);
}

TEST(LockWindowSizeTest, LeavesMinimiseMoveAndClose) {
    QWidget window;
    window.resize(636, 480);
    window.show();
    LockWindowSize(&window);
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window.minimumSize(), QSize(636, 480));
    EXPECT_EQ(window.maximumSize(), QSize(636, 480));
    // Changing the flags of a visible window makes Qt hide it, so this checks that it is shown
    // again afterwards.
    EXPECT_TRUE(window.isVisible());
    window.move(20, 30);
    EXPECT_EQ(window.pos(), QPoint(20, 30));
}

TEST(ConfirmSaveSettingsTest, AsksWithTheScreensTitle) {
    struct Case {
        MsgBoxResult answer;
        bool result;
    } cases[] = {{MsgBoxResult::Yes, true}, {MsgBoxResult::No, false}};
    for (const auto& c : cases) {
        MsgBoxScript script;
        // The answer is queued before the call, since the question is answered while
        // ConfirmSaveSettings runs.
        script.answer(c.answer);
        EXPECT_EQ(ConfirmSaveSettings("Shutdown Options"), c.result);
        // ASSERT stops the test here if no box was recorded, as the index below would then be out
        // of range.
        ASSERT_EQ(script.shown().size(), 1u);
        const auto& box = script.shown()[0];
        EXPECT_EQ(box.text, "You are about to save changes made in Shutdown Options.  Are you sure "
                            "you wish to continue?");
        EXPECT_EQ(box.title, "Confirm Save Settings");
        EXPECT_EQ(box.buttons, MsgBoxButtons::YesNo);
    }
}

// The numbers are used as given: read as twips, a width of 300 would come out as 20 px.
TEST(PlaceFormPixelsTest, PlacesAndSizesInPixels) {
    QWidget form;
    PlaceFormPixels(&form, 10, 20, 300, 200);
    EXPECT_EQ(form.pos(), QPoint(10, 20));
    EXPECT_EQ(form.size(), QSize(300, 200));
}

TEST(MsgBoxDialogsTest, KernelMessagesBecomeMessageBoxes) {
    MsgBoxScript script;
    script.answer(MsgBoxResult::Retry);
    MsgBoxDialogs dialogs;
    EXPECT_EQ(dialogs.message("DALCORE: port already open or not powered up", "Initialize RP1210A",
                              MsgButtons::AbortRetryIgnore, MsgIcon::Exclamation),
              MsgAnswer::Retry);
    // No answer is queued for this second box, and Ok comes back. The two escaped bytes are one
    // UTF-8 character, so reading the text byte by byte would give five characters instead of
    // four.
    EXPECT_EQ(dialogs.message("Caf\xC3\xA9", "", MsgButtons::Ok, MsgIcon::None), MsgAnswer::Ok);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].title, "Initialize RP1210A");
    EXPECT_EQ(script.shown()[0].buttons, MsgBoxButtons::AbortRetryIgnore);
    EXPECT_EQ(script.shown()[0].icon, platform::MsgBoxIcon::Exclamation);
    EXPECT_EQ(script.shown()[1].text, QString::fromUtf8("Caf\xC3\xA9"));
}

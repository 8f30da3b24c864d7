/*
 * Sends key presses to widgets and checks which help topic is announced, reading the announcements
 * from a message box script instead of opening real boxes. A topic is looked up from the widget
 * with the key towards its window, and an id of 0 means no topic. The fixture installs the help
 * layer anew for each test while the layer serves the whole program, so repeated installing must
 * not multiply the boxes.
 */
#include "forms/help.h"
#include "forms/msgbox.h"

#include <QFrame>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

// A window with a frame holding a box, and a second box straight on the window.
class HelpTest : public testing::Test {
protected:
    // The script is declared first, so it is in place before the widgets exist and goes after
    // them. The widgets are destroyed children first, so no parent deletes a member.
    HelpTest() : frame(&window), inFrame(&frame), onWindow(&window) { installHelpLayer(); }

    QStringList shownTexts() const {
        QStringList texts;
        for (const ShownMsgBox& box : script.shown())
            texts << box.text;
        return texts;
    }

    MsgBoxScript script;
    QWidget window;
    QFrame frame;
    QLineEdit inFrame;
    QLineEdit onWindow;
};

} // namespace

TEST_F(HelpTest, NearestAncestorWithAnIdGivesTheTopic) {
    setHelpContextId(&window, 201);
    setHelpContextId(&frame, 305);

    QTest::keyClick(&inFrame, Qt::Key_F1);
    QTest::keyClick(&onWindow, Qt::Key_F1);
    // An id on the box itself now wins over the frame's 305.
    setHelpContextId(&inFrame, 412);
    QTest::keyClick(&inFrame, Qt::Key_F1);

    EXPECT_EQ(shownTexts(),
              (QStringList{"Help topic 305 is not installed.", "Help topic 201 is not installed.",
                           "Help topic 412 is not installed."}));
    // Guards the index on the next line.
    ASSERT_FALSE(script.shown().empty());
    EXPECT_EQ(script.shown()[0].buttons, MsgBoxButtons::OK);
}

TEST_F(HelpTest, NothingWhenNoWidgetHasAnId) {
    QTest::keyClick(&inFrame, Qt::Key_F1);
    setHelpContextId(&window, 201);
    // Setting 0 takes the topic away again, so the press below finds nothing.
    setHelpContextId(&window, 0);
    QTest::keyClick(&onWindow, Qt::Key_F1);
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(effectiveHelpContextId(&inFrame), std::nullopt);
}

TEST_F(HelpTest, OnlyPlainF1AndOneBoxPerPressEvenWhenInstalledTwice) {
    installHelpLayer();
    setHelpContextId(&window, 201);
    QTest::keyClick(&inFrame, Qt::Key_F2);
    // F1 with a modifier is a different key to the help layer.
    QTest::keyClick(&inFrame, Qt::Key_F1, Qt::ShiftModifier);
    QTest::keyClick(&inFrame, Qt::Key_F1);
    EXPECT_EQ(shownTexts(), QStringList{"Help topic 201 is not installed."});
}

TEST_F(HelpTest, TheWindowsCurrentTopicFollowsItsChanges) {
    setHelpContextId(&window, 201);
    EXPECT_EQ(effectiveHelpContextId(&inFrame), 201);
    setHelpContextId(&window, 1107);
    EXPECT_EQ(helpContextId(&window), 1107);
    EXPECT_EQ(effectiveHelpContextId(&inFrame), 1107);
    // The widget's own id stays 0; the effective one is worked out at each call and not stored in
    // the child.
    EXPECT_EQ(helpContextId(&inFrame), 0);
}

// A window that shows a screen stands for it: F1 with the focus nowhere in the screen opens
// the screen's own topic, a topic of the window's own comes first, and a screen gone leaves none.
TEST_F(HelpTest, AWindowWithoutAnIdStandsForTheScreenItShows) {
    auto screen = std::make_unique<QWidget>(&window);
    auto* inScreen = new QLineEdit(screen.get()); // the screen's
    setHelpScreen(&window, screen.get());
    QTest::keyClick(&window, Qt::Key_F1);
    QTest::keyClick(inScreen, Qt::Key_F1);
    // Both presses went unanswered: linking a screen gives no topic until the screen has an id.
    EXPECT_TRUE(script.shown().empty()) << "the screen has no topic";

    setHelpContextId(screen.get(), 167);
    QTest::keyClick(&window, Qt::Key_F1);
    // This box is outside the screen, yet it reaches the screen's topic through the window.
    QTest::keyClick(&onWindow, Qt::Key_F1);
    QTest::keyClick(inScreen, Qt::Key_F1);
    setHelpContextId(&window, 201);
    QTest::keyClick(&window, Qt::Key_F1);
    // Without its own topic the window would fall back to the screen, which the next line destroys
    // while it is still linked.
    setHelpContextId(&window, 0);
    screen.reset();
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_EQ(
        shownTexts(),
        (QStringList{"Help topic 167 is not installed.", "Help topic 167 is not installed.",
                     "Help topic 167 is not installed.", "Help topic 201 is not installed."}));
}

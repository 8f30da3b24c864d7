/*
 * Checks how a numeric message box type is turned into buttons, icon and default button, and how
 * the answer is turned back into a number. A script object stands in for the user: it supplies the
 * answer and records each box shown, so the tests run without a window.
 */
#include "msgboxbridge.h"

#include "forms/msgbox.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

// The type word is the sum of three hex digits: the lowest picks the buttons, the next the icon,
// the third the default button. The returned numbers are those of the Win32 MessageBox function.
TEST(LogMessageBoxes, TypeWordAndButtonNumbers) {
    struct Case {
        std::uint32_t type;
        platform::MsgBoxResult answer;
        platform::MsgBoxButtons buttons;
        platform::MsgBoxIcon icon;
        platform::MsgBoxDefaultButton defaultButton;
        int number;
    };
    using B = platform::MsgBoxButtons;
    using I = platform::MsgBoxIcon;
    using D = platform::MsgBoxDefaultButton;
    using R = platform::MsgBoxResult;
    // For example 0x143 splits into 3 for YesNoCancel, 0x40 for Information and 0x100 for the
    // second button. The seven rows cover each result from 1 to 7 once.
    const Case cases[] = {
        {0x00, R::Ok, B::OK, I::None, D::Button1, 1},
        {0x21, R::Cancel, B::OKCancel, I::Question, D::Button1, 2},
        {0x12, R::Abort, B::AbortRetryIgnore, I::Critical, D::Button1, 3},
        {0x35, R::Retry, B::RetryCancel, I::Exclamation, D::Button1, 4},
        {0x202, R::Ignore, B::AbortRetryIgnore, I::None, D::Button3, 5},
        {0x143, R::Yes, B::YesNoCancel, I::Information, D::Button2, 6},
        {0x04, R::No, B::YesNo, I::None, D::Button1, 7},
    };
    for (const Case& c : cases) {
        // A new script for each case keeps shown() at one entry, and the answer has to be set
        // before the call that asks for it.
        platform::MsgBoxScript script;
        script.answer(c.answer);
        EXPECT_EQ(kdx::showMessageBox("text", "Caption", c.type, true), c.number) << c.type;
        ASSERT_EQ(script.shown().size(), 1u);
        const platform::ShownMsgBox& box = script.shown()[0];
        EXPECT_EQ(box.text, "text");
        EXPECT_EQ(box.title, "Caption");
        EXPECT_EQ(box.buttons, c.buttons) << c.type;
        EXPECT_EQ(box.icon, c.icon) << c.type;
        EXPECT_EQ(box.defaultButton, c.defaultButton) << c.type;
    }
}

TEST(LogMessageBoxes, ErrorBoxCarriesTheApplicationName) {
    // The error box takes no caption argument; its title comes from this application-wide name, so
    // it is set before the box is shown.
    QApplication::setApplicationName("Kelvor Configuration Manager");
    platform::MsgBoxScript script;
    kdx::showErrorBox("Error in log write/close");
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].title, "Kelvor Configuration Manager");
    EXPECT_EQ(script.shown()[0].buttons, platform::MsgBoxButtons::OK);
}

} // namespace

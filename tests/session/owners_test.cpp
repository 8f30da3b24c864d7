// The kernel's dialogs that wait for the technician, as the window system is to map them: owned
// by (transient for) the window they block, so that they minimise, restore and come forward with
// it; shown before the program shows any window (the connection notice and the connect-error
// dialog at start-up), windows of their own.
#include "kernel_dialogs.h"
#include "owned_windows.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace session;

namespace {

using testsupport::KernelDialog;
using testsupport::kernelDialogs;

// What the dialog's window was shown as: its owner and kind, at its first round of events.
struct ShownAs {
    QWindow* owner = nullptr;
    Qt::WindowType type = Qt::Widget;
    bool shown = false;
};

ShownAs openAndAnswer(const KernelDialog& dialog) {
    ShownAs seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal == nullptr || modal->windowHandle() == nullptr)
            return;
        seen = {modal->windowHandle()->transientParent(), modal->windowHandle()->type(), true};
        modal->done(QDialog::Rejected);
    });
    poll.start(10);
    dialog.open();
    return seen;
}

} // namespace

// Over the program's shown main window each dialog is transient for it: "minimise all" and a
// click on the main window's task-bar entry bring it back with the main window. Shown while the
// program shows no window (its main window made but not yet shown), it is a window of its own,
// which the window system lists and restores by itself.
TEST(KernelDialogOwners, EachIsOwnedByTheWindowItBlocksOrIsAWindowOfItsOwn) {
    const testsupport::ModalOwnersCheck check;
    for (const KernelDialog& dialog : kernelDialogs) {
        SCOPED_TRACE(dialog.name);
        QWidget main;
        main.setWindowTitle("Main Menu");
        main.resize(400, 300);
        {
            SCOPED_TRACE("the main window not shown yet");
            const ShownAs seen = openAndAnswer(dialog);
            ASSERT_TRUE(seen.shown);
            EXPECT_EQ(seen.owner, nullptr);
            EXPECT_EQ(seen.type, Qt::Window);
        }
        main.show();
        {
            SCOPED_TRACE("over the shown main window");
            const ShownAs seen = openAndAnswer(dialog);
            ASSERT_TRUE(seen.shown);
            EXPECT_EQ(seen.owner, main.windowHandle());
            EXPECT_EQ(seen.type, Qt::Dialog);
        }
        {
            SCOPED_TRACE("over the shown main window, minimised");
            main.showMinimized();
            const ShownAs seen = openAndAnswer(dialog);
            ASSERT_TRUE(seen.shown);
            EXPECT_EQ(seen.owner, main.windowHandle());
            main.showNormal();
        }
        {
            SCOPED_TRACE("over another modal dialog");
            QDialog outer;
            outer.setWindowTitle("Select Reports to View");
            ShownAs seen;
            QTimer::singleShot(0, &outer, [&] {
                seen = openAndAnswer(dialog);
                outer.reject();
            });
            outer.exec();
            ASSERT_TRUE(seen.shown);
            EXPECT_EQ(seen.owner, outer.windowHandle());
        }
    }
    EXPECT_GT(check.checked, 0);
}

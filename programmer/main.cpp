/*
 * Sets up the Qt application, the session profile and the form services, then lets a single
 * instance carry on to the main window and the event loop. A second instance asks the running one
 * to come forward, tells the user and exits with 0.
 */
#include "mdiform1.h"
#include "programscreens.h"
#include "qwl3dialogs.h"

#include "session/profile.h"
#include "session/sessionstate.h"

#include "forms/fonts.h"
#include "forms/help.h"
#include "forms/msgbox.h"
#include "forms/owners.h"
#include "forms/placement.h"
#include "forms/singleinstance.h"

#include <QApplication>

#include <functional>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    platform::installFormFonts();
    session::selectProfile(session::qwl3Profile());
    // Declared before mainWindow, so this scope is destroyed after the window and covers its whole
    // lifetime.
    const session::SessionDialogsScope sessionDialogs(std::make_shared<qwl3::Qwl3Dialogs>());
    const QString title = QString::fromStdString(session::qwl3Profile().programName);
    platform::setMsgBoxProgramTitle(title);
    platform::installHelpLayer();
    platform::installDialogPlacement();
    platform::installDialogOwners();

    platform::SingleInstance instance("qwl3");
    if (!instance.acquire()) {
        // This instance must not find itself when it looks for the running one.
        platform::setMsgBoxProgramTitle("...duplicate instance.");
        // The box shows once the running one has come forward (or did not answer in time).
        instance.raiseRunning();
        const platform::AboveEverything inSight;
        platform::MsgBox("There is already an active instance of this application. If this "
                         "active instance is accessible, close it, and try again.");
        instance.release();
        return 0;
    }

    qwl3::MDIForm1 mainWindow;
    qwl3::registerProgramScreens(mainWindow.screenRegistry());
    // Set only once the window exists, because the callback holds a reference to it; done is
    // handed on to bringForward.
    instance.onRaise = [&mainWindow](const std::function<void()>& done) {
        platform::bringForward(&mainWindow, done);
    };
    // A failed load ends the program before the event loop starts, still with exit code 0.
    if (!mainWindow.Form_Load())
        return 0;
    return app.exec();
}

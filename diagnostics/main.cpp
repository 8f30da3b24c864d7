// TVX3, the diagnostics program.
#include "diagnostics/livedata/registerscreens.h"
#include "diagnostics/records/registerscreens.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"
#include "diagnostics/shell/registerscreens.h"

#include "session/sessionstate.h"

#include "forms/fonts.h"
#include "forms/help.h"
#include "forms/msgbox.h"
#include "forms/owners.h"
#include "forms/placement.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    platform::installFormFonts();
    QApplication::setApplicationName("Sendral");
    platform::setMsgBoxProgramTitle("Sendral");
    platform::installHelpLayer();
    platform::installDialogPlacement();
    platform::installDialogOwners();
    session::selectProfile(session::tvx3Profile());
    tvx3::resetProgramData();
    auto dialogs = std::make_shared<tvx3::Tvx3Dialogs>();
    const session::SessionDialogsScope sessionDialogs(dialogs);
    tvx3::MDIMain window(dialogs);
    // Every subsystem folder's screens.
    tvx3::shell::registerScreens(window.screenRegistry());
    tvx3::livedata::registerScreens(window.screenRegistry());
    tvx3::records::registerScreens(window.screenRegistry());
    if (!window.Form_Load())
        return 0;
    if (window.quitRequested())
        return 0;
    return app.exec();
}

// kelvor-config: the configuration program that both tool programs start for Preferences.

#include "callerwindow.h"
#include "kelvorconfigmanager.h"
#include "storeseed.h"

#include "forms/fonts.h"
#include "forms/msgbox.h"
#include "forms/owners.h"
#include "forms/placement.h"
#include "registry/registry.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    platform::installFormFonts();
    platform::installDialogPlacement();
    platform::installDialogOwners();
    QApplication::setApplicationName("Kelvor Configuration Manager");
    platform::setMsgBoxProgramTitle("Kelvor Configuration Manager");
    // Started over a window of the tool programs: the sheet and its boxes stay above it.
    const std::unique_ptr<QWindow> caller = callerWindowFromEnvironment();
    const KeepAboveCaller aboveCaller(caller.get());
    platform::Registry store;
    seedStore(store);
    StartKelvorConfigManager();
    return 0;
}

// kelvor-config: the configuration program that both tool programs start for Preferences.

#include "kelvorconfigmanager.h"
#include "storeseed.h"

#include "forms/fonts.h"
#include "forms/msgbox.h"
#include "forms/placement.h"
#include "registry/registry.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    platform::installFormFonts();
    platform::installDialogPlacement();
    QApplication::setApplicationName("Kelvor Configuration Manager");
    platform::setMsgBoxProgramTitle("Kelvor Configuration Manager");
    platform::Registry store;
    seedStore(store);
    StartKelvorConfigManager();
    return 0;
}

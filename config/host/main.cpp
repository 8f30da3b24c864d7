// kelvor-config: the configuration program that both tool programs start for Preferences.

#include "callerwindow.h"
#include "kelvorconfigmanager.h"
#include "storeseed.h"

#include "forms/fonts.h"
#include "forms/msgbox.h"
#include "forms/owners.h"
#include "forms/placement.h"
#include "forms/singleinstance.h"
#include "process/process.h"
#include "registry/registry.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <functional>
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
    // A second start of the program that started this one, while it waits here, brings these
    // windows forward.
    platform::ForwardRequests forward(
        [](const std::function<void()>& done) { platform::bringForward(nullptr, done); });
    if (const char* path = std::getenv(platform::ForwardSocketVariable);
        path != nullptr && *path && !forward.listen(QString::fromLocal8Bit(path)))
        std::fprintf(stderr,
                     "kelvor-config: a second start of the calling program will not bring this "
                     "window forward (%s)\n",
                     qPrintable(forward.listenError()));
    platform::Registry store;
    seedStore(store);
    StartKelvorConfigManager();
    return 0;
}

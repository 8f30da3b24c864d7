/*
 * Runs the Preferences dialog and returns its result, or -1 without a QApplication.
 */
#include "kelvorconfigmanager.h"

#include "preferencesdlg.h"

#include <QApplication>

int StartKelvorConfigManager() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return -1;
    }
    CPreferencesDlg dlg;
    return dlg.DoModal();
}

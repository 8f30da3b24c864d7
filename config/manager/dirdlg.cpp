#include "dirdlg.h"

#include "forms/dialogs.h"
#include "forms/hourglass.h"

#include <QDir>
#include <QFileInfo>

QString CDirDlg::startFolder(const QString& folder) {
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        return folder;
    }
    return QDir::homePath();
}

int CDirDlg::DoModal() {
    QString chosen =
        platform::getExistingDirectory(nullptr, "Select Directory", startFolder(initDirectory_));
    if (chosen.isEmpty()) {
        return 2;
    }
    platform::Hourglass wait;
    selected_ = chosen;
    return 1;
}

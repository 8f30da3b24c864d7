/*
 * Saves a block of bytes to a file the user picks, in one pass from proposed name to dialog,
 * overwrite question and write. A false result covers both a user who backed out and a write that
 * failed; only the failed write shows a message.
 */
#include "diagnostics/records/logfile.h"

#include "diagnostics/shell/faultreport.h"
#include "diagnostics/shell/programdata.h"

#include "forms/dialogs.h"
#include "forms/msgbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tvx3::records {

bool saveLogFile(QWidget* parent, const std::string& bytes, std::string_view extension,
                 const QString& filter) {
    const QString name =
        QString::fromStdString(ChassisFileName(programData().ChassisSerialNumber, extension));
    // The overwrite question is this function's own: the dialog does not ask it as well.
    const QString chosen = platform::getSaveFileName(parent, "Save", QDir::home().filePath(name),
                                                     filter, platform::Overwrite::CallerAsks);
    if (chosen.isEmpty())
        return false;
    if (QFileInfo::exists(chosen) &&
        platform::MsgBox("The file " + chosen + " already exists. Do you wish to overwrite it?",
                         "Save", platform::MsgBoxButtons::YesNo) != platform::MsgBoxResult::Yes)
        return false;
    QFile file(chosen);
    // The steps run left to right and stop at the first failure, so errorString describes that
    // step. The byte count catches a short write, and flush brings out errors that buffering would
    // otherwise hide until the file closes.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                             static_cast<qint64>(bytes.size()) &&
                         file.flush();
    if (!written) {
        platform::MsgBox("Could not save " + chosen + ": " + file.errorString(), "Save");
        return false;
    }
    return true;
}

} // namespace tvx3::records

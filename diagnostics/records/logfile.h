#pragma once

#include <QString>

#include <string>
#include <string_view>

class QWidget;

namespace tvx3::records {

// Saves a log's bytes as they stand: asks for the file (proposed in the home folder as
// "KD" + the chassis serial's safe characters + extension), asks before overwriting, and
// reports a failed open or write with the path and the reason. True when the file was written.
bool saveLogFile(QWidget* parent, const std::string& bytes, std::string_view extension,
                 const QString& filter);

} // namespace tvx3::records

#pragma once

// Windows-1252 bytes of the controller as the screens' text, one byte a character.

#include <QString>

#include <string>
#include <string_view>

namespace qwl3 {

inline QString latin1View(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string latin1Bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace qwl3

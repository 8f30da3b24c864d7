/*
 * Reads and writes single values of one settings section through the Kelvor Utilities calls. Open
 * checks the keys and stores just the section's name, which the later calls pass along with the
 * value's name, so it has to succeed before them.
 */
#include "registrysection.h"

#include "kelvorutilities.h"

#include <string>

int CRegistrySection::Open(const QString& path) {
    QString p = path.left(259);
    // Drop trailing backslashes, then take what follows the last one.
    while (p.size() > 1 && p.endsWith('\\')) {
        p.chop(1);
    }
    qsizetype slash = p.lastIndexOf('\\');
    // A path needs a parent before its last component: "Software\\EOL\\" gives "EOL", while "EOL"
    // alone fails.
    if (slash <= 0) {
        return -1;
    }
    QString section = p.mid(slash + 1);
    if (KDXConfig_GetAppRegistryKey() == nullptr ||
        KDXConfig_GetSectionKey(section.toStdString().c_str()) == nullptr) {
        return -1;
    }
    // Set only after both keys were found, so a failed Open keeps the earlier section name.
    section_ = section;
    return 0;
}

int CRegistrySection::GetString(QString& text, const char* name) const {
    std::string out;
    if (KDXConfig_KDXGetProfileString(section_.toStdString().c_str(), name, "", out) == -1) {
        return -1;
    }
    // Assigned only after success, which keeps the caller's text on failure.
    text = QString::fromStdString(out);
    return 0;
}

int CRegistrySection::GetInt(std::int32_t& number, const char* name) const {
    return KDXConfig_KDXGetProfileInt(section_.toStdString().c_str(), name, 0, &number);
}

int CRegistrySection::WriteString(const QString& text, const char* name) const {
    KDXConfig_KDXWriteProfileString(section_.toStdString().c_str(), name,
                                    text.toStdString().c_str());
    return 0;
}

int CRegistrySection::WriteInt(std::int32_t number, const char* name) const {
    KDXConfig_KDXWriteProfileInt(section_.toStdString().c_str(), name, number);
    return 0;
}

int CRegistrySection::Close() {
    // No key handle is held, so closing means forgetting the name.
    section_.clear();
    return 0;
}

bool present(const CRegistrySection& s, const char* name) {
    std::int32_t n = 0;
    return s.GetInt(n, name) == 0;
}

bool presentText(const CRegistrySection& s, const char* name) {
    QString text;
    return s.GetString(text, name) == 0 && !text.isEmpty();
}

/*
 * Handles the logging and language values for the product pages, testing each value's presence in
 * an open section before a restricted write or before enabling its control and caption.
 */
#include "productlogging.h"

#include "registrysection.h"

#include <QWidget>

void writeLoggingValues(const CRegistrySection& s, const LoggingValues& v, bool onlyPresent) {
    if (!onlyPresent || present(s, "Enable Logging"))
        s.WriteInt(v.enableLogging, "Enable Logging");
    if (!onlyPresent || present(s, "Log Level"))
        s.WriteInt(v.logLevel, "Log Level");
    // presentText needs a non-empty text, so with onlyPresent an empty stored name counts as
    // missing and stays as it is.
    if (!onlyPresent || presentText(s, "Log File Name"))
        s.WriteString(v.logFileName, "Log File Name");
    if (!onlyPresent || presentText(s, "Language"))
        s.WriteString(v.language, "Language");
}

bool enableLoggingControls(const CRegistrySection& s, const LoggingControls& c) {
    c.enable->setEnabled(present(s, "Enable Logging"));
    const bool level = present(s, "Log Level");
    c.level->setEnabled(level);
    c.levelLabel->setEnabled(level);
    const bool file = presentText(s, "Log File Name");
    c.file->setEnabled(file);
    c.fileLabel->setEnabled(file);
    const bool language = presentText(s, "Language");
    c.language->setEnabled(language);
    c.languageLabel->setEnabled(language);
    return level;
}

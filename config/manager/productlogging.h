#pragma once

#include <QString>

class CRegistrySection;
class QWidget;

// The logging and language values that the two product pages (Ravoror Software, Norvane)
// keep in their sections under the same names.
struct LoggingValues {
    int enableLogging = 0;
    int logLevel = 0;
    QString logFileName;
    QString language;
};

// Writes the values; with onlyPresent, only those the section already holds (a page's own
// Apply never adds a value to a section).
void writeLoggingValues(const CRegistrySection& s, const LoggingValues& v, bool onlyPresent);

// The controls of those values with their captions.
struct LoggingControls {
    QWidget* enable;
    QWidget* level;
    QWidget* levelLabel;
    QWidget* file;
    QWidget* fileLabel;
    QWidget* language;
    QWidget* languageLabel;
};

// Enables each control by whether the section holds its value; true when it holds the log level.
bool enableLoggingControls(const CRegistrySection& s, const LoggingControls& c);

#pragma once

// The words of a report: those pdftotext finds in a printed PDF, and those of a saved text.
#include "process_ends.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace reporttest {

inline QStringList wordsOf(const QString& text) {
    return text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

// What a tool printed; nothing when it did not start, crashed or did not finish within 20 s. The
// window thread runs its event loop meanwhile, as the programs' own waits do.
inline std::optional<QString> toolOutput(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!testsupport::processEnds(tool, 20000, [] { QCoreApplication::processEvents(); }) ||
        tool.exitStatus() == QProcess::CrashExit)
        return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The PDF's words in reading order; nothing when pdftotext did not finish. (-raw: -layout
// joins words set close together, "0 %" into "0%".)
inline std::optional<QStringList> pdfWords(const QString& pdf) {
    const std::optional<QString> text = toolOutput("pdftotext", {"-raw", pdf, "-"});
    if (!text)
        return std::nullopt;
    return wordsOf(*text);
}

} // namespace reporttest

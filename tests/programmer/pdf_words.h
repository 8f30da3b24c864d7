#pragma once

// The words of a report: those pdftotext finds in a printed PDF, and those of a saved text.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace reporttest {

inline QStringList wordsOf(const QString& text) {
    return text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

// The PDF's words in reading order; nothing when pdftotext did not finish. (-raw: -layout
// joins words set close together, "0 %" into "0%".)
inline std::optional<QStringList> pdfWords(const QString& pdf) {
    QProcess text;
    text.start("pdftotext", {"-raw", pdf, "-"});
    if (!text.waitForFinished(20000))
        return std::nullopt;
    return wordsOf(QString::fromUtf8(text.readAllStandardOutput()));
}

} // namespace reporttest

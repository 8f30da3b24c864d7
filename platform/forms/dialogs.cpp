#include "forms/dialogs.h"

#include "forms/hourglass.h"
#include "forms/seams.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace platform {

namespace {

DialogScript* activeScript() {
    return detail::formsState().dialogScript;
}

const char* kindName(DialogKind kind) {
    switch (kind) {
    case DialogKind::SaveFile:
        return "save file";
    case DialogKind::OpenFile:
        return "open file";
    case DialogKind::Directory:
        return "folder";
    case DialogKind::Printer:
        return "printer";
    }
    return "?";
}

} // namespace

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, Overwrite overwrite) {
    const bool asks = overwrite == Overwrite::DialogAsks;
    if (DialogScript* script = activeScript())
        return script->respond(DialogKind::SaveFile, caption, dir, filter, asks);
    const detail::ArrowPointer arrow;
    return QFileDialog::getSaveFileName(
        parent, caption, dir, filter, nullptr,
        asks ? QFileDialog::Options() : QFileDialog::Options(QFileDialog::DontConfirmOverwrite));
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter) {
    if (DialogScript* script = activeScript())
        return script->respond(DialogKind::OpenFile, caption, dir, filter);
    const detail::ArrowPointer arrow;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    if (DialogScript* script = activeScript())
        return script->respond(DialogKind::Directory, caption, dir, QString());
    const detail::ArrowPointer arrow;
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

bool choosePrinter(QWidget* parent, QPrinter& printer) {
    if (DialogScript* script = activeScript()) {
        const QString pdf = script->respond(DialogKind::Printer, QString(), QString(), QString());
        if (pdf.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    }
    const detail::ArrowPointer arrow;
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

DialogScript::DialogScript() : previous_(detail::formsState().dialogScript) {
    detail::formsState().dialogScript = this;
}

DialogScript::~DialogScript() {
    detail::formsState().dialogScript = previous_;
}

DialogScript& DialogScript::answerPath(const QString& path) {
    answers_.push_back({AnswerKind::Path, path});
    return *this;
}

DialogScript& DialogScript::answerPrintToPdf(const QString& pdfPath) {
    answers_.push_back({AnswerKind::Pdf, pdfPath});
    return *this;
}

DialogScript& DialogScript::answerCancel() {
    answers_.push_back({AnswerKind::Cancel, QString()});
    return *this;
}

QString DialogScript::respond(DialogKind kind, const QString& caption, const QString& dir,
                              const QString& filter, bool asksOverwrite) {
    Answer answer{AnswerKind::Cancel, QString()};
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    const bool fits = answer.kind == AnswerKind::Cancel ||
                      (answer.kind == AnswerKind::Pdf) == (kind == DialogKind::Printer);
    if (!fits)
        qFatal("DialogScript: the queued answer does not fit a %s dialog", kindName(kind));
    asked_.push_back({kind, caption, dir, filter, !answer.path.isEmpty(), asksOverwrite});
    return answer.path;
}

} // namespace platform

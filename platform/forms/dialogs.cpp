/*
 * Opens the standard file, folder and print dialogs, or answers in their place from a
 * DialogScript. Each request first looks for an active script; without one, an ArrowPointer lives
 * while the Qt dialog is up. Scripts nest through the shared forms state: the constructor
 * remembers the previous script and the destructor puts it back, so they must be destroyed in
 * reverse order of creation. Queued answers are used up in respond, which also records what was
 * asked. An empty path stands for a cancelled dialog throughout.
 */
#include "forms/dialogs.h"

#include "forms/hourglass.h"
#include "forms/msgbox.h"
#include "forms/seams.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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
    // Reached only by a value outside the enumeration. With no default case above, a compiler can
    // warn about a kind that was left out.
    return "?";
}

} // namespace

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, Overwrite overwrite) {
    // Passed to a script as well, so its record shows whether the dialog itself would have asked
    // about overwriting.
    const bool asks = overwrite == Overwrite::DialogAsks;
    if (DialogScript* script = activeScript())
        return script->respond(DialogKind::SaveFile, caption, dir, filter, asks);
    const ArrowPointer arrow;
    return QFileDialog::getSaveFileName(
        parent, caption, dir, filter, nullptr,
        asks ? QFileDialog::Options() : QFileDialog::Options(QFileDialog::DontConfirmOverwrite));
}

QString getSaveFileNameWithSuffix(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter, const QString& defaultSuffix) {
    QString start = dir;
    for (;;) {
        // The dialog's own question would be about the name as typed; the one below is about
        // the name that is written.
        QString path = getSaveFileName(parent, caption, start, filter, Overwrite::CallerAsks);
        if (path.isEmpty())
            return {};
        // Only a name without a suffix gets the default: with "txt", "report" becomes
        // "report.txt", while "report.v2" stays as typed. This must come before the existence
        // check, which has to see the final name.
        if (QFileInfo(path).suffix().isEmpty() && !defaultSuffix.isEmpty())
            path += QLatin1Char('.') + defaultSuffix;
        if (!QFileInfo::exists(path))
            return path;
        const QString question = QDir::toNativeSeparators(path) +
                                 QStringLiteral(" already exists.\nDo you want to replace it?");
        // The second button, No, is the default, so pressing Enter by habit does not agree to
        // replace the file.
        if (MsgBox(question, caption, MsgBoxButtons::YesNo, MsgBoxIcon::Exclamation,
                   MsgBoxDefaultButton::Button2, parent) == MsgBoxResult::Yes)
            return path;
        // After a No the dialog opens again at the refused name, suffix included. Under a script
        // each round takes another answer, and an empty queue cancels, which ends the loop.
        start = path;
    }
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, const QString& selectedFilter) {
    if (DialogScript* script = activeScript()) {
        return script->respond(DialogKind::OpenFile, caption, dir, filter, false, selectedFilter);
    }
    const ArrowPointer arrow;
    // Qt reads the preselected filter through this pointer and writes the user's choice back to
    // it, hence a local copy of the const argument. The choice is not passed on.
    QString chosenFilter = selectedFilter;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter,
                                        selectedFilter.isEmpty() ? nullptr : &chosenFilter);
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    if (DialogScript* script = activeScript())
        return script->respond(DialogKind::Directory, caption, dir, QString());
    const ArrowPointer arrow;
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

bool choosePrinter(QWidget* parent, QPrinter& printer, const PrintDialogSetup& setup) {
    if (DialogScript* script = activeScript()) {
        const QString pdf = script->respondPrinter(setup);
        // A cancelled answer returns before the printer is touched.
        if (pdf.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    }
    const ArrowPointer arrow;
    QPrintDialog dialog(&printer, parent);
    if (!setup.title.isEmpty())
        dialog.setWindowTitle(setup.title);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, setup.pageRanges);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, setup.pageRanges);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, setup.pageRanges);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, setup.printToFile);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // With no range choice offered, a range the printer object still carried from earlier is
    // cleared.
    if (!setup.pageRanges)
        printer.setPrintRange(QPrinter::AllPages);
    return true;
}

DialogScript::DialogScript() : previous_(detail::formsState().dialogScript) {
    detail::formsState().dialogScript = this;
}

DialogScript::~DialogScript() {
    detail::formsState().dialogScript = previous_;
}

DialogScript& DialogScript::answerPath(const QString& path) {
    // Answers are taken from the front, so they must be queued in the order the dialogs will open.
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
                              const QString& filter, bool asksOverwrite,
                              const QString& selectedFilter) {
    // With nothing queued the dialog counts as cancelled, so a scripted run does not stop at a
    // real one.
    Answer answer{AnswerKind::Cancel, QString()};
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    // A cancel fits every dialog. Otherwise both comparisons must agree: a Pdf answer with Printer
    // is true == true, a Path answer with OpenFile false == false, but a Path answer with Printer
    // is false == true and ends the program below.
    const bool fits = answer.kind == AnswerKind::Cancel ||
                      (answer.kind == AnswerKind::Pdf) == (kind == DialogKind::Printer);
    if (!fits)
        qFatal("DialogScript: the queued answer does not fit a %s dialog", kindName(kind));
    // Cancelled requests are recorded too; the fifth value tells whether a path was given.
    asked_.push_back({kind, caption, dir, filter, !answer.path.isEmpty(), asksOverwrite});
    asked_.back().selectedFilter = selectedFilter;
    return answer.path;
}

QString DialogScript::respondPrinter(const PrintDialogSetup& setup) {
    const QString pdf = respond(DialogKind::Printer, setup.title, QString(), QString());
    // Relies on respond having just added its entry, so back() is this request.
    asked_.back().pageRanges = setup.pageRanges;
    asked_.back().printToFile = setup.printToFile;
    return pdf;
}

} // namespace platform

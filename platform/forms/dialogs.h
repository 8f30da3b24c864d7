#pragma once

#include <QString>

#include <deque>
#include <vector>

class QPrinter;
class QWidget;

namespace platform {

// The file, folder and printer dialogs of the programs. An empty path means the user
// cancelled.

// Whether the save dialog asks before replacing a file, or leaves that to its caller (which
// asks its own question: the user is asked once).
enum class Overwrite { DialogAsks, CallerAsks };
QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, Overwrite overwrite = Overwrite::DialogAsks);
// The save dialog for a file that gets a default extension: a name chosen without one gets
// defaultSuffix, and only then is the name checked. An existing file is replaced only when the
// user agrees; "No" shows the dialog again.
QString getSaveFileNameWithSuffix(QWidget* parent, const QString& caption, const QString& dir,
                                  const QString& filter, const QString& defaultSuffix);
// selectedFilter: the entry of filter the dialog starts with; empty: the first.
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, const QString& selectedFilter = QString());
QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);

// What the print dialog offers besides the printer itself.
struct PrintDialogSetup {
    QString title;           // empty: the toolkit's own
    bool pageRanges = true;  // selection, current page and page range choices
    bool printToFile = true; // the print-to-file choice
};

// Lets the user choose and set up the printer; true when the user accepted. Without page
// ranges the whole document is printed.
bool choosePrinter(QWidget* parent, QPrinter& printer, const PrintDialogSetup& setup = {});

enum class DialogKind { SaveFile, OpenFile, Directory, Printer };

// One dialog as it was asked for under a DialogScript.
struct AskedDialog {
    DialogKind kind;
    QString caption;
    QString dir;
    QString filter;
    bool accepted; // a path or PDF file was given
    // A save dialog that would ask before replacing a file.
    bool asksOverwrite = false;
    // Printer dialogs: what the dialog offered.
    bool pageRanges = false;
    bool printToFile = false;
    // Open dialogs: the filter it started with (empty: the first).
    QString selectedFilter{};
};

// Test seam: while an object of this class lives, the dialogs above open no window. Each
// takes the next queued answer and is recorded; an empty queue cancels. A path answers a
// file or folder dialog, a PDF answer a printer dialog (the printer then prints to that
// file), and a cancel any dialog. An answer of the wrong kind is a scripting fault and stops
// the program. Scripts nest as MsgBoxScript does.
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    DialogScript& answerPath(const QString& path);
    DialogScript& answerPrintToPdf(const QString& pdfPath);
    DialogScript& answerCancel();

    const std::vector<AskedDialog>& asked() const { return asked_; }
    std::size_t pendingAnswers() const { return answers_.size(); }

    // Used by the dialog functions: the path chosen, empty for cancel.
    QString respond(DialogKind kind, const QString& caption, const QString& dir,
                    const QString& filter, bool asksOverwrite = false,
                    const QString& selectedFilter = QString());
    QString respondPrinter(const PrintDialogSetup& setup);

private:
    enum class AnswerKind { Path, Pdf, Cancel };
    struct Answer {
        AnswerKind kind;
        QString path;
    };
    std::deque<Answer> answers_;
    std::vector<AskedDialog> asked_;
    DialogScript* previous_;
};

} // namespace platform

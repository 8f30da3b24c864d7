#pragma once

// The report's output targets. Section printers write titles, labels, tab stops, values and
// line ends through ReportOutputTarget and never know where the text goes:
//  - ReportTextType: the report screen's text box (one section a view);
//  - ReportFileType: a text file in Windows-1252 with CRLF line ends;
//  - ReportPrintType: the printer chosen in the print dialog, drawn with QPainter.
// Text is bytes, one per character, read as Windows-1252.
//
// Failures of a target (a file that cannot be written, a printer that cannot start or turn a
// page) are thrown as ReportError; the screen's busy state is undone by its scope guard and
// the code that ran the section tells the technician.

#include <QString>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

class QFile;
class QPainter;
class QPlainTextEdit;
class QPrinter;
class QWidget;

namespace qwl3::report {

class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ReportOutputTarget {
public:
    virtual ~ReportOutputTarget() = default;
    virtual void Cls() = 0;
    virtual void Output(std::string_view text) = 0;
    virtual void OutputTab(int tabStop) = 0;
    virtual void OutputLF() = 0;
    virtual void EndDoc() = 0;
    virtual void FontSize(std::string_view newVal) = 0;
    virtual void FontBold(bool newVal) = 0;
    virtual void Visible(bool newVal) = 0;
};

// The screen target: columns count from 0; a tab to a column at or left of the current one
// does nothing. The box shows the text whenever the target is visible.
class ReportTextType : public ReportOutputTarget {
public:
    explicit ReportTextType(QPlainTextEdit* box);

    void Cls() override;
    void Output(std::string_view text) override;
    void OutputTab(int tabStop) override;
    void OutputLF() override;
    void EndDoc() override {}
    void FontSize(std::string_view newVal) override;
    void FontBold(bool) override {}
    void Visible(bool newVal) override;

    // The bytes written since the last Cls, CRLF line ends included.
    const std::string& text() const { return text_; }
    int CurrentColumn() const { return column_; }

private:
    void refresh();

    QPlainTextEdit* box_ = nullptr;
    std::string text_;
    int column_ = 0;
    bool visible_ = true;
};

// The tab rule of the file and print targets: columns count from 1. Tab to n at p: p < n
// moves to n; p = n does nothing; p > n ends the line and moves to n on the next.
struct TabMove {
    bool newLine = false;
    int blanks = 0;
};
TabMove fileTab(int position, int tabStop);

// The file target. create() asks for the path (offered "qwl3rep.txt"; a name without an
// extension gets ".txt", and an existing file of the final name is replaced only when the
// technician agrees) and opens it, emptying the file; nullptr when the technician cancelled.
// Control bytes below 32 in the text are written as blanks.
class ReportFileType : public ReportOutputTarget {
public:
    // Throws ReportError when the file cannot be opened, naming the path and the reason.
    static std::unique_ptr<ReportFileType> create(QWidget* parent);
    // Opens the given path without a dialog.
    static std::unique_ptr<ReportFileType> open(const QString& path);
    ~ReportFileType() override;

    void Cls() override {}
    void Output(std::string_view text) override;
    void OutputTab(int tabStop) override;
    void OutputLF() override;
    void EndDoc() override {}
    void FontSize(std::string_view) override {}
    void FontBold(bool) override {}
    void Visible(bool) override {}

    // Writes what is buffered and closes the file; throws ReportError on a write error.
    void close();
    const QString& path() const { return path_; }

private:
    explicit ReportFileType(std::unique_ptr<QFile> file);
    void write(std::string_view bytes);

    std::unique_ptr<QFile> file_;
    QString path_;
    int position_ = 1;
};

// The printer target. A document begins at the first print; tab columns are measured in the
// average character width of the current font; a full page goes on on a new one. EndDoc
// inside a run starts a new page of the same document (Qt gives one job, one file, per
// document); close() ends the document.
class ReportPrintType : public ReportOutputTarget {
public:
    // Shows the print dialog (whole documents to a printer only); nullptr when the technician
    // cancelled.
    static std::unique_ptr<ReportPrintType> create(QWidget* parent);
    explicit ReportPrintType(std::unique_ptr<QPrinter> printer);
    ~ReportPrintType() override;

    void Cls() override {}
    void Output(std::string_view text) override;
    void OutputTab(int tabStop) override;
    void OutputLF() override;
    void EndDoc() override;
    void FontSize(std::string_view newVal) override;
    void FontBold(bool newVal) override;
    void Visible(bool) override {}

    // Ends the document; throws ReportError when the printer did not take it.
    void close();
    int pagesStarted() const { return pages_; }

private:
    void begin();
    void newPage();
    void applyFont();
    double lineHeight() const;
    double pageHeight() const;

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    double pointSize_ = 10;
    bool bold_ = false;
    double x_ = 0;
    double y_ = 0;
    bool pageUsed_ = false;
    bool pageBreakDue_ = false;
    int pages_ = 0;
};

} // namespace qwl3::report

/*
 * Turns one sequence of output calls into screen text, a text file or printed pages, each target
 * keeping its own current position for tabs. The screen target collects bytes and refills its box
 * from them, the file target writes bytes as they come, and the printer target draws at a pixel
 * position and starts pages as needed. File and printer targets should be ended with close(),
 * because only that call reports a failure at the end; their destructors stay silent.
 */
#include "outputtarget.h"

#include "codec/cp1252.h"
#include "forms/dialogs.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>

#include <charconv>

namespace qwl3::report {

namespace {

QString shown(std::string_view bytes) {
    return QString::fromStdString(platform::cp1252ToUtf8(bytes));
}

// A "FontSize" value: the decimal number it holds, or nothing.
std::optional<double> pointSize(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number above 0: "9" passes, while "9pt", "0" and an empty text give
    // nothing, and the callers then keep the current font.
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

// Screen target.

ReportTextType::ReportTextType(QPlainTextEdit* box) : box_(box) {}

void ReportTextType::refresh() {
    // Text written while hidden only collects in text_; Visible(true) brings the box up to date.
    if (!visible_)
        return;
    // The line ends are changed in a copy, so text() keeps its CRLF.
    QString text = shown(text_);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box_->setPlainText(text);
}

void ReportTextType::Cls() {
    text_.clear();
    column_ = 0;
    box_->clear();
}

void ReportTextType::Output(std::string_view text) {
    text_ += text;
    column_ += static_cast<int>(text.size());
    refresh();
}

void ReportTextType::OutputTab(int tabStop) {
    if (tabStop <= column_)
        return;
    text_.append(static_cast<std::size_t>(tabStop - column_), ' ');
    column_ = tabStop;
    refresh();
}

void ReportTextType::OutputLF() {
    text_ += "\r\n";
    column_ = 0;
    refresh();
}

void ReportTextType::FontSize(std::string_view newVal) {
    if (const auto size = pointSize(newVal)) {
        QFont font = box_->font();
        font.setPointSizeF(*size);
        box_->setFont(font);
    }
}

void ReportTextType::Visible(bool newVal) {
    // Must be set before refresh(), which tests it.
    visible_ = newVal;
    box_->setVisible(newVal);
    refresh();
}

// Tab rule.

TabMove fileTab(int position, int tabStop) {
    // From position 20, a tab to 50 gives 30 blanks, and a tab to 10 gives a new line and 9
    // blanks, since a line starts at position 1. The max keeps a stop of 0 from giving a negative
    // count.
    if (position < tabStop)
        return {false, tabStop - position};
    if (position == tabStop)
        return {};
    return {true, std::max(tabStop - 1, 0)};
}

// File target.

std::unique_ptr<ReportFileType> ReportFileType::create(QWidget* parent) {
    const QString path = platform::getSaveFileNameWithSuffix(
        parent, QStringLiteral("Save report(s) to file"), QStringLiteral("qwl3rep.txt"),
        QStringLiteral("Text (*.txt);;All files (*.*)"), QStringLiteral("txt"));
    if (path.isEmpty())
        return nullptr;
    return open(path);
}

std::unique_ptr<ReportFileType> ReportFileType::open(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ReportError("The report file " + path.toStdString() +
                          " could not be opened: " + file->errorString().toStdString());
    return std::unique_ptr<ReportFileType>(new ReportFileType(std::move(file)));
}

// path_ is read from file_ after the move, which relies on file_ being declared first in the
// class.
ReportFileType::ReportFileType(std::unique_ptr<QFile> file)
    : file_(std::move(file)), path_(file_->fileName()) {}

// Defined here because the header only declares QFile, and unique_ptr needs the full type to
// delete it.
ReportFileType::~ReportFileType() = default;

void ReportFileType::write(std::string_view bytes) {
    if (!file_ || !file_->isOpen())
        throw ReportError("The report file " + path_.toStdString() + " is not open.");
    // A short write counts as a failure, just like the -1 of an error.
    if (file_->write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size()))
        throw ReportError("The report file " + path_.toStdString() +
                          " could not be written: " + file_->errorString().toStdString());
}

void ReportFileType::Output(std::string_view text) {
    std::string bytes(text);
    // CR and LF in the text become blanks too, so only OutputLF can end a line and position_ stays
    // true.
    for (char& c : bytes)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    write(bytes);
    position_ += static_cast<int>(bytes.size());
}

void ReportFileType::OutputTab(int tabStop) {
    const TabMove move = fileTab(position_, tabStop);
    // The line end comes first because it sets position_ back to 1, from where the blanks are
    // counted.
    if (move.newLine)
        OutputLF();
    if (move.blanks > 0) {
        write(std::string(static_cast<std::size_t>(move.blanks), ' '));
        position_ += move.blanks;
    }
}

void ReportFileType::OutputLF() {
    write("\r\n");
    position_ = 1;
}

void ReportFileType::close() {
    if (!file_ || !file_->isOpen())
        return;
    // Flushing first brings out a late write error, and the reason is copied before close() resets
    // the error string.
    const bool flushed = file_->flush();
    const QString reason = file_->errorString();
    file_->close();
    if (!flushed)
        throw ReportError("The report file " + path_.toStdString() +
                          " could not be written: " + reason.toStdString());
}

// Printer target.

std::unique_ptr<ReportPrintType> ReportPrintType::create(QWidget* parent) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(QStringLiteral("qwl3rep"));
    const platform::PrintDialogSetup setup{.title = QStringLiteral("Print report(s) to printer"),
                                           .pageRanges = false,
                                           .printToFile = false};
    if (!platform::choosePrinter(parent, *printer, setup))
        return nullptr;
    return std::make_unique<ReportPrintType>(std::move(printer));
}

ReportPrintType::ReportPrintType(std::unique_ptr<QPrinter> printer)
    : printer_(std::move(printer)) {}

ReportPrintType::~ReportPrintType() {
    // The painter has to end while the printer still exists. The result is dropped here; close()
    // is the call that checks it.
    if (painter_ && painter_->isActive())
        painter_->end();
}

void ReportPrintType::applyFont() {
    // Before the document begins there is no painter, so size and weight wait in the members until
    // begin() applies them.
    QFont font(painter_ ? painter_->font() : QFont());
    font.setPointSizeF(pointSize_);
    font.setBold(bold_);
    if (painter_)
        painter_->setFont(font);
}

double ReportPrintType::lineHeight() const {
    // Measured against the printer, so the height is in the same device pixels as y_.
    return QFontMetricsF(painter_->font(), printer_.get()).lineSpacing();
}

double ReportPrintType::pageHeight() const {
    return printer_->pageLayout().paintRectPixels(printer_->resolution()).height();
}

void ReportPrintType::begin() {
    // Once the document is open, this only carries out a page break left due by OutputLF or
    // EndDoc. Waiting for the next print keeps a blank page from following the last line.
    if (painter_) {
        if (pageBreakDue_)
            newPage();
        return;
    }
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        // Without the reset, the next print would take the failed painter for an open document.
        painter_.reset();
        throw ReportError("The printer could not start the report.");
    }
    applyFont();
    pages_ = 1;
    x_ = 0;
    y_ = 0;
    pageBreakDue_ = false;
}

void ReportPrintType::newPage() {
    if (!printer_->newPage())
        throw ReportError("The printer could not start a new page.");
    ++pages_;
    x_ = 0;
    y_ = 0;
    pageUsed_ = false;
    pageBreakDue_ = false;
}

void ReportPrintType::Output(std::string_view text) {
    if (text.empty())
        return;
    begin();
    // Catches a font that has grown since the last line end. At the top of a page the text is
    // drawn even if it is too tall, as a new page would not help.
    if (y_ > 0 && y_ + lineHeight() > pageHeight())
        newPage();
    const QString shownText = shown(text);
    const QFontMetricsF metrics(painter_->font(), printer_.get());
    // drawText places the baseline, so adding the ascent makes y_ the top of the line.
    painter_->drawText(QPointF(x_, y_ + metrics.ascent()), shownText);
    x_ += metrics.horizontalAdvance(shownText);
    pageUsed_ = true;
}

void ReportPrintType::OutputTab(int tabStop) {
    // Comes before the comparison because a due page break sets x_ to 0.
    begin();
    const double column =
        std::max(tabStop - 1, 0) *
        static_cast<double>(QFontMetricsF(painter_->font(), printer_.get()).averageCharWidth());
    // Half a pixel of slack, so that a rounding difference in the measured widths does not force a
    // new line.
    constexpr double Tolerance = 0.5;
    if (x_ > column + Tolerance)
        OutputLF();
    x_ = std::max(x_, column);
}

void ReportPrintType::OutputLF() {
    begin();
    x_ = 0;
    y_ += lineHeight();
    pageUsed_ = true;
    if (y_ + lineHeight() > pageHeight())
        pageBreakDue_ = true;
}

void ReportPrintType::EndDoc() {
    // Repeated calls still give one break, and a page with nothing on it gives none.
    if (painter_ && pageUsed_)
        pageBreakDue_ = true;
}

void ReportPrintType::FontSize(std::string_view newVal) {
    if (const auto size = pointSize(newVal)) {
        pointSize_ = *size;
        applyFont();
    }
}

void ReportPrintType::FontBold(bool newVal) {
    bold_ = newVal;
    applyFont();
}

void ReportPrintType::close() {
    // A run that printed nothing has no document to end and is no error.
    if (!painter_)
        return;
    const bool ended = painter_->end();
    painter_.reset();
    if (!ended)
        throw ReportError("The printer did not take the report.");
}

} // namespace qwl3::report

/*
 * Checks the dialog functions when a DialogScript answers in place of a user. The script is not
 * passed to them: while it exists, each call takes the next queued answer and is recorded with its
 * kind, caption, folder and filter. Answers must be queued in the order of the calls; an empty
 * queue means cancel, and an answer of the wrong kind ends the process.
 */
#include "forms/dialogs.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

TEST(Dialogs, ScriptAnswersEachDialogAndRecordsWhatWasAsked) {
    DialogScript script;
    script.answerPath("/tmp/report.txt")
        .answerCancel()
        .answerPath("/tmp/in.csv")
        .answerPath("/tmp/logs");

    EXPECT_EQ(getSaveFileName(nullptr, "Save Report", "/home/tech", "Text files (*.txt)"),
              "/tmp/report.txt");
    EXPECT_EQ(getSaveFileName(nullptr, "Save Report", "/home/tech", "Text files (*.txt)"), "");
    EXPECT_EQ(getOpenFileName(nullptr, "Open", "/data", "CSV (*.csv)"), "/tmp/in.csv");
    EXPECT_EQ(getExistingDirectory(nullptr, "Log Folder", "/var"), "/tmp/logs");
    // Nothing left in the queue: cancel.
    EXPECT_EQ(getOpenFileName(nullptr, "Again", "", ""), "");

    // Five calls were made with four answers queued. Cancelled calls are recorded too, including
    // the last one, which found the queue empty.
    const auto& asked = script.asked();
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[0].kind, DialogKind::SaveFile);
    EXPECT_EQ(asked[0].caption, "Save Report");
    EXPECT_EQ(asked[0].dir, "/home/tech");
    EXPECT_EQ(asked[0].filter, "Text files (*.txt)");
    EXPECT_TRUE(asked[0].accepted);
    EXPECT_FALSE(asked[1].accepted);
    EXPECT_EQ(asked[2].kind, DialogKind::OpenFile);
    EXPECT_EQ(asked[2].filter, "CSV (*.csv)");
    EXPECT_EQ(asked[3].kind, DialogKind::Directory);
    EXPECT_EQ(asked[3].caption, "Log Folder");
    EXPECT_EQ(asked[3].dir, "/var");
    EXPECT_FALSE(asked[4].accepted);
    EXPECT_EQ(script.pendingAnswers(), 0u);
}

TEST(Dialogs, PrinterAnswerPrintsToPdf) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath("report.pdf");
    DialogScript script;
    script.answerPrintToPdf(pdf).answerCancel();

    QPrinter printer;
    ASSERT_TRUE(choosePrinter(nullptr, printer));
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.outputFileName(), pdf);
    {
        // The painter has its own block because its destructor ends the painting, which completes
        // the PDF before the file is read below.
        QPainter painter;
        ASSERT_TRUE(painter.begin(&printer));
        painter.drawText(100, 100, "Parameter report");
    }
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));

    QPrinter second;
    // The queued cancel is used here, so choosePrinter returns false, yet the request is still
    // recorded.
    EXPECT_FALSE(choosePrinter(nullptr, second));
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[0].kind, DialogKind::Printer);
    EXPECT_TRUE(script.asked()[0].accepted);
    EXPECT_FALSE(script.asked()[1].accepted);
}

TEST(Dialogs, AnswerOfTheWrongKindStopsTheProgram) {
    // The threadsafe style starts the test program anew for each death test instead of only
    // forking, which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            DialogScript script;
            script.answerPath("/tmp/x.pdf");
            QPrinter printer;
            choosePrinter(nullptr, printer);
        },
        "does not fit a printer dialog");
    // The reverse mismatch: a printer answer meets a file dialog.
    EXPECT_DEATH(
        {
            DialogScript script;
            script.answerPrintToPdf("/tmp/x.pdf");
            getSaveFileName(nullptr, "Save", "", "");
        },
        "does not fit a save file dialog");
}

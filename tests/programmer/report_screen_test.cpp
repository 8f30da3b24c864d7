// The parameter report against the simulated truck: the trip information byte, the engine
// identification, the vehicle section on the screen, in a file and on paper.
#include "on_dialog.h"
#include "pdf_words.h"
#include "screen_fixture.h"

#include "report/registerscreens.h"
#include "report/report.h"
#include "report/selectiondialogs.h"

#include "fixed_zone.h"
#include "forms/dialogs.h"
#include "profile.h"
#include "registry/registry.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace screentest;
using qwl3::report::Report;
using qwl3::report::SelPrn;
using qwl3::report::SelRep;

constexpr std::uint8_t FleetDataTable = 14; // directory entry 244
// The offset of the trip information byte inside the fleet data table. The tests read it
// separately from the RAM image and the EEPROM image of that table.
constexpr std::size_t TripInfoByte = 40;

// Reads in binary mode so that "\r\n" line ends survive for byte comparisons. A file that cannot
// be opened gives an empty string, not an error, so a missing file shows up as a failed comparison
// in the caller.
std::string fileBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Base for the report tests. It prepares a truck whose trip information byte is 1, opens the
// report through the main menu as a technician would, and leaves it again. Tests that loop over
// cases drop the menu at the end of each pass, because openReport puts a new one in the same
// pointer.
class ReportScreen : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        // The default locale belongs to the whole process, so it is pinned here to keep the
        // report's text independent of the machine, and TearDown puts the system locale back for
        // the tests that follow.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        setIdentity(DefaultIdentity, 80); // with the transmission model
        // Every test starts with trip information on. A test that wants another value calls
        // setFleetByte again before it opens the report.
        setFleetByte(1);
    }

    void TearDown() override {
        QLocale::setDefault(QLocale::system());
        ScreenTruck::TearDown();
    }

    // Replaces the whole fleet table with 256 bytes that are zero except for the trip information
    // byte. TripInformationByte relies on the RAM and the EEPROM image both starting out with this
    // value.
    void setFleetByte(std::uint8_t value) {
        Bytes fleet(256, 0);
        fleet[TripInfoByte] = value;
        side(142)->addTable(FleetDataTable, fleet, 244);
    }
    std::uint8_t fleetRam() { return side(142)->ramImage(FleetDataTable).value()[TripInfoByte]; }
    std::uint8_t fleetEeprom() {
        return side(142)->eepromImage(FleetDataTable).value()[TripInfoByte];
    }

    // Hides the function of the same name in testsupport, so the tests can call it unqualified.
    // The handler has to be registered before the click that brings the dialog up.
    static void onDialog(const char* name, std::function<void(QDialog*)> action) {
        testsupport::onDialog(name, std::move(action));
    }

    // Shows the report from the main menu; `atSelRep` runs on the first view dialog. With
    // `fromProgram` the menu is the program's own main window's (kept in `program`).
    Report* openReport(std::function<void(QDialog*)> atSelRep, bool fromProgram = false) {
        // The simulated truck must already have its identity, tables and entries when this runs,
        // which is why the tests change those first and call openReport afterwards.
        connectedShell();
        QWidget* host = window.get();
        if (fromProgram) {
            program = std::make_unique<qwl3::MDIForm1>();
            host = program.get();
            menu = program->mainMenu();
        } else {
            menu = new qwl3::MainMenu(window.get());
        }
        // The report screen has to be in this menu's registry before CmdViewPrint is clicked,
        // since each menu made here starts with its own registry to fill.
        qwl3::report::registerScreens(menu->screenRegistry());
        menu->Form_Load();
        host->show();
        menu->show();
        bool reached = false;
        // The flag is set before the caller's action runs, so the wait below can tell that the
        // dialog came up whatever the action does with it.
        onDialog("SelRep", [&reached, atSelRep](QDialog* d) {
            reached = true;
            atSelRep(d);
        });
        menu->button("CmdViewPrint")->click();
        auto* screen = host->findChild<Report*>();
        if (!screen)
            return nullptr;
        // The screen may delete itself while it loads. The guarded pointer then turns null, where
        // the raw pointer would dangle.
        const QPointer<Report> watch(screen);
        // Two things end this wait: the view dialog has appeared, or the screen has gone without
        // showing it.
        if (!waitUntil([&] { return reached || watch.isNull(); }))
            return nullptr;
        // The dialog can be answered before loading has finished, so this waits for ready() as
        // well. A screen deleted in the meantime comes back as nullptr, which the tests assert
        // against.
        waitUntil([&] { return watch.isNull() || watch->ready(); });
        return watch.data();
    }

    // Command3 is the cancel button on both SelRep and SelPrn, so this one helper serves as the
    // action for either dialog.
    static void cancel(QDialog* d) { d->findChild<QPushButton*>("Command3")->click(); }
    // Chooses a section by the object name of its radio button, then confirms with Command1.
    static void view(QDialog* d, const char* option) {
        d->findChild<QRadioButton*>(option)->setChecked(true);
        d->findChild<QPushButton*>("Command1")->click();
    }

    // Returns only once the screen object is destroyed or the wait has failed. Tests that look at
    // the truck afterwards depend on this, because the trip information byte is put back on the
    // way out. The assertion ends just this helper, not the calling test.
    void leave(Report* screen) {
        QPointer<Report> watch(screen);
        screen->CmdCancel()->click();
        ASSERT_TRUE(waitGone(QPointer<QWidget>(watch.data())));
    }
};

// While the report is open, a byte of exactly 1 is cleared in RAM on the 341 vehicle controller
// and put back on leaving. The EEPROM copy must keep its value throughout, so a lost connection
// cannot make the change permanent.
TEST_F(ReportScreen, TripInformationByte) {
    struct Case {
        const char* vecu;
        std::uint8_t byte;
        // The RAM value expected while the report is open. It differs from the starting byte just
        // where the screen switched trip information off.
        std::uint8_t ramWhileShown;
        bool wasOn;
    };
    // The 312 controller keeps its 1, so the switch depends on the controller as well as on the
    // byte. On the 341 controller 1 becomes 0, while 0 and 2 stay as they are: 2 does not count as
    // on, and TripInfoWasOn stays false for it.
    const std::vector<Case> cases{
        {"7QZ312A01", 1, 1, false},
        {"7QZ341B03", 1, 0, true},
        {"7QZ341B03", 0, 0, false},
        {"7QZ341B03", 2, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vecu << " byte " << int(c.byte));
        setVecuId(c.vecu);
        setFleetByte(c.byte);
        Report* screen = openReport(cancel);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->TripInfoWasOn(), c.wasOn);
        EXPECT_EQ(fleetRam(), c.ramWhileShown);
        EXPECT_EQ(fleetEeprom(), c.byte);
        leave(screen);
        // After leaving, the RAM byte must equal the starting value in each case, including those
        // where nothing was switched.
        EXPECT_EQ(fleetRam(), c.byte);
        EXPECT_EQ(fleetEeprom(), c.byte);
        // The old menu is handed to the event loop for deletion and the port is closed, so the
        // next case connects again and meets its own controller identity.
        menu->deleteLater();
        menu = nullptr;
        session::Close_Port();
    }
}

// Closing the program with the report still open must restore the byte too, without the report's
// own cancel button being used. This needs the real main window, hence the second argument of
// openReport.
TEST_F(ReportScreen, ByteRestoredWhenTheMainWindowCloses) {
    Report* screen = openReport(cancel, true);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(fleetRam(), 0);
    QCloseEvent close;
    // sendEvent delivers the close event before it returns, so the RAM byte can be checked on the
    // next line without waiting.
    QApplication::sendEvent(program.get(), &close);
    EXPECT_EQ(fleetRam(), 1);
    EXPECT_EQ(fleetEeprom(), 1);
    // This menu came from the main window and was not created by openReport, so the pointer is
    // cleared and nothing is deleted.
    menu = nullptr;
}

// Checks how the engine software type, the serial number and the part field are taken from
// star-separated identification strings, including strings with too few fields.
TEST_F(ReportScreen, EngineIdentificationCases) {
    struct Case {
        const char* eecu;
        const char* component;
        std::vector<MsgBoxResult> answers;
        bool typed; // a type above 0: shutdown and engine choices enabled if built
        const char* serial;
        const char* field3;
    };
    // With four component fields the serial is everything after the second star, "123456*UNIT";
    // with two it is the part after the star, and with none the whole text. The part field is
    // "7QZ" plus the third field of the engine identification, so 386 gives "7QZ386", and it stays
    // empty when there is no third field. An unknown first field such as 999Q gives no type.
    const std::vector<Case> cases{
        {"334A*X*386*100*2300", "MAKE*MODEL*123456*UNIT", {}, true, "123456*UNIT", "7QZ386"},
        {"NOSTARS", "MAKE*123456", {MsgBoxResult::Cancel}, false, "123456", ""},
        {"334A*X", "123456", {}, true, "123456", ""},
        {"999Q*X*1", "", {}, false, "", "7QZ1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eecu);
        // The new message box script must be in place before the answers are queued, or they would
        // go to the previous case's script.
        freshMsgBoxes();
        for (MsgBoxResult a : c.answers)
            answer(a);
        setEecuId(c.eecu);
        // The length comes from strlen, so the terminating zero is not part of the controller's
        // data, and an empty string gives an empty block.
        controller(128)->setData(243, Bytes(c.component, c.component + std::strlen(c.component)));
        // The stale 7 makes the untyped cases meaningful: they pass only if opening the report
        // resets the type, not if it merely leaves it alone.
        session::sessionState().EecuSoftwareType = 7; // an earlier visit's type
        Report* screen = openReport(cancel);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(session::sessionState().EecuSoftwareType > 0, c.typed);
        EXPECT_EQ(screen->EecuSerialNumber(), c.serial);
        EXPECT_EQ(screen->EecuPartField3(), c.field3);
        leave(screen);
        menu->deleteLater();
        menu = nullptr;
    }
}

// Picks the vehicle section in the first dialog and checks the text on the screen. Other tests
// cancel that dialog and go on to files or printing.
TEST_F(ReportScreen, ViewVehicleSection) {
    // Fixes the time zone before the report is built, so printed times do not depend on the
    // machine.
    testsupport::FixedZone zone("UTC");
    QPointer<Report> screen = openReport([](QDialog* d) { view(d, "Option1"); });
    ASSERT_NE(screen, nullptr);
    // The wait also ends if the screen disappears, and the assertion further down then reports
    // that before the pointer is used.
    ASSERT_TRUE(waitUntil([&] { return !screen || !screen->busy(); }));
    // Turns each unexpected message box into a failure carrying its text, which says more than the
    // plain check for an empty list at the end.
    for (const auto& b : msgBoxes->shown())
        ADD_FAILURE() << b.text.toStdString();
    ASSERT_NE(screen, nullptr);
    const QString text = screen->ReportText()->toPlainText();
    EXPECT_TRUE(text.contains("Vehicle Data and Settings:")) << text.toStdString();
    // The spaces between label and value are padding, so the pattern accepts any number of them.
    // It ends in a bare "\n" because this text comes from the edit control; saved files use
    // "\r\n".
    EXPECT_TRUE(text.contains(QRegularExpression("Vehicle ID#: +1KDOR3SIM00000042\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("K-DOR III Serial #: +K304123456\n")));
    EXPECT_TRUE(text.contains("OEM Information:"));
    // An enabled print button and a hidden loading label show that the screen has left its loading
    // state.
    EXPECT_TRUE(screen->Command1()->isEnabled());
    EXPECT_TRUE(screen->LoadingLabel()->isHidden());
    EXPECT_TRUE(msgBoxes->shown().empty());
    leave(screen);
}

class ReportOutput : public ReportScreen {
protected:
    // The report open with the view dialog cancelled, then "Print/Save Report(s)" with the
    // vehicle box ticked and the given button.
    void printOrSave(Report* screen, const char* button, bool selectAll = false) {
        // The values are captured by copy, so the handler does not depend on this function's
        // arguments. Command2 ticks all the boxes. The button passed in is Command1 for printing
        // or Command5 for saving to a file.
        onDialog("SelPrn", [button, selectAll](QDialog* d) {
            if (selectAll)
                d->findChild<QPushButton*>("Command2")->click();
            else
                d->findChild<QCheckBox*>("Check1")->setChecked(true);
            d->findChild<QPushButton*>(button)->click();
        });
        // This Command1 belongs to the report screen and opens the selection dialog; the dialog
        // has a print button of the same name.
        screen->Command1()->click();
    }
    // A directory of its own for each test, removed with everything in it when the fixture is
    // destroyed.
    QTemporaryDir dir;
};

// Saves the report with all boxes ticked and compares it byte for byte with the golden file, line
// ends included.
TEST_F(ReportOutput, SaveToFileMatchesGolden) {
    testsupport::FixedZone zone("UTC");
    Report* screen = openReport(cancel);
    ASSERT_NE(screen, nullptr);
    // Given without an extension on purpose: the report is then read back from "report.txt", which
    // also proves that the extension was added.
    const QString path = dir.filePath("report");
    platform::DialogScript dialogs;
    dialogs.answerPath(path);
    printOrSave(screen, "Command5", true);
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].caption, "Save report(s) to file");
    const std::string written = fileBytes(path + ".txt");
    // With KDOR_REGENERATE_GOLDEN set, the golden file is written from this run.
    if (std::getenv("KDOR_REGENERATE_GOLDEN"))
        std::ofstream(KDOR_REPORT_GOLDEN, std::ios::binary) << written;
    // The golden file is opened after the optional rewrite. That temporary stream was closed at
    // the end of its statement, so in a regenerating run this reads the new bytes and the
    // comparison passes.
    std::ifstream golden(KDOR_REPORT_GOLDEN, std::ios::binary);
    std::ostringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(written, expected.str());
    EXPECT_TRUE(msgBoxes->shown().empty());
    leave(screen);
}

// Prints the vehicle section to a PDF and saves the same section to a text file, then requires
// both to hold the same words in the same order.
TEST_F(ReportOutput, PrintToPdf) {
    testsupport::FixedZone zone("UTC");
    Report* screen = openReport(cancel);
    ASSERT_NE(screen, nullptr);
    const QString pdf = dir.filePath("report.pdf");
    const QString txt = dir.filePath("report.txt");
    {
        // Each output gets a script in its own scope, so asked() counts just the dialogs of that
        // one step.
        platform::DialogScript dialogs;
        dialogs.answerPrintToPdf(pdf);
        printOrSave(screen, "Command1");
        ASSERT_TRUE(QFile::exists(pdf));
        // Whole reports, to a printer: no selection, page range or print to file.
        ASSERT_EQ(dialogs.asked().size(), 1u);
        EXPECT_EQ(dialogs.asked()[0].caption, "Print report(s) to printer");
        EXPECT_FALSE(dialogs.asked()[0].pageRanges);
        EXPECT_FALSE(dialogs.asked()[0].printToFile);
    }
    {
        platform::DialogScript dialogs;
        dialogs.answerPath(txt);
        printOrSave(screen, "Command5");
    }
    // An empty result from the external tool fails the test at the assertion below, before the
    // value is used.
    const std::optional<QString> info = reporttest::toolOutput("pdfinfo", {pdf});
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->contains(QRegularExpression("Pages: +1\n")));
    // Words are compared because spacing and line breaks in a PDF are layout and cannot be matched
    // with the text file's padding.
    const std::optional<QStringList> printed = reporttest::pdfWords(pdf);
    ASSERT_TRUE(printed);
    const QStringList saved =
        reporttest::wordsOf(QString::fromLatin1(QByteArray::fromStdString(fileBytes(txt))));
    EXPECT_EQ(*printed, saved) << printed->join(' ').toStdString() << "\n"
                               << saved.join(' ').toStdString();
    EXPECT_TRUE(msgBoxes->shown().empty());
    leave(screen);
}

// Cancels the save dialog and then the printer dialog. Each must be asked once, leave the
// directory empty, and bring the report back to a state where another attempt is possible.
TEST_F(ReportOutput, CancelledDialogsLeaveNoFileAndNoMessage) {
    Report* screen = openReport(cancel);
    ASSERT_NE(screen, nullptr);
    {
        platform::DialogScript dialogs;
        dialogs.answerCancel();
        printOrSave(screen, "Command5");
        EXPECT_EQ(dialogs.asked().size(), 1u);
    }
    {
        platform::DialogScript dialogs;
        dialogs.answerCancel();
        printOrSave(screen, "Command1");
        EXPECT_EQ(dialogs.asked().size(), 1u);
    }
    // Lists any file at all, so a leftover under an unexpected name would be noticed too.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(msgBoxes->shown().empty());
    EXPECT_TRUE(screen->Command1()->isEnabled());
    leave(screen);
}

TEST_F(ReportOutput, UnwritableFileIsReported) {
    Report* screen = openReport(cancel);
    ASSERT_NE(screen, nullptr);
    platform::DialogScript dialogs;
    // The directory "missing" is never created, so the file cannot be opened for writing.
    dialogs.answerPath(dir.filePath("missing/report.txt"));
    printOrSave(screen, "Command5");
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_TRUE(msgBoxes->shown()[0].text.contains(dir.filePath("missing/report.txt")));
    // A failed save must not leave the screen busy or its way out disabled, otherwise the
    // technician could not leave the report.
    EXPECT_FALSE(screen->busy());
    EXPECT_TRUE(screen->CmdCancel()->isEnabled());
    leave(screen);
}

// The name typed without an extension gets ".txt"; the file of that final name is replaced
// only when the technician agrees, and "No" brings the save dialog back.
TEST_F(ReportOutput, SaveAsksBeforeReplacingTheFileItWrites) {
    Report* screen = openReport(cancel);
    ASSERT_NE(screen, nullptr);
    const QString existing = dir.filePath("report.txt");
    // Known content with "\r\n" lets the test tell an untouched file from a rewritten one. The
    // assertion works here because the lambda returns nothing.
    const auto oldFile = [&] {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept\r\n");
    };
    oldFile();
    {
        platform::DialogScript dialogs;
        // Two answers are queued: "report" leads to the existing report.txt and is refused with
        // No, then "other" answers the save dialog that comes back. This is why two dialogs are
        // expected for a single save.
        dialogs.answerPath(dir.filePath("report")).answerPath(dir.filePath("other"));
        msgBoxes->answer(MsgBoxResult::No);
        printOrSave(screen, "Command5");
        ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
        ASSERT_EQ(msgBoxes->shown().size(), 1u);
        EXPECT_EQ(msgBoxes->shown()[0].text, QDir::toNativeSeparators(existing) +
                                                 " already exists.\nDo you want to replace it?");
        EXPECT_EQ(msgBoxes->shown()[0].buttons, platform::MsgBoxButtons::YesNo);
        EXPECT_EQ(dialogs.asked().size(), 2u);
        // After No, the old content must still be there byte for byte, while the report went to
        // the second name.
        EXPECT_EQ(fileBytes(existing), "kept\r\n");
        EXPECT_TRUE(fileBytes(dir.filePath("other.txt")).find("Vehicle Data and Settings:") !=
                    std::string::npos);
    }
    {
        platform::DialogScript dialogs;
        dialogs.answerPath(dir.filePath("report"));
        msgBoxes->answer(MsgBoxResult::Yes);
        printOrSave(screen, "Command5");
        ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
        // The message box script is shared by both halves of the test, so this counts the earlier
        // question plus this one. The dialog script is new and counts a single dialog.
        EXPECT_EQ(msgBoxes->shown().size(), 2u);
        EXPECT_EQ(dialogs.asked().size(), 1u);
        // Both files hold the same section of the same report, so the replaced file must equal the
        // one saved before, with nothing of the old content left.
        EXPECT_EQ(fileBytes(existing), fileBytes(dir.filePath("other.txt")));
    }
    leave(screen);
}

// A printer that cannot take the report: the message, then the selection dialog again with
// every box unticked.
TEST_F(ReportOutput, PrintErrorShowsTheSelectionAgainUnticked) {
    Report* screen = openReport(cancel);
    ASSERT_NE(screen, nullptr);
    platform::DialogScript dialogs;
    // Printing fails because the PDF's directory does not exist, which stands in for a printer
    // that is not ready.
    dialogs.answerPrintToPdf(dir.filePath("missing/report.pdf"));
    bool shownAgain = false;
    bool allUnticked = false;
    // The locals can be captured by reference because both showings of the dialog take place
    // inside the click below, as the checks straight after it require.
    onDialog("SelPrn", [&](QDialog* d) {
        d->findChild<QCheckBox*>("Check1")->setChecked(true);
        d->findChild<QPushButton*>("Command1")->click();
        // The second showing, after the error message.
        onDialog("SelPrn", [&](QDialog* again) {
            shownAgain = true;
            // Starts as true and is cleared by any ticked box. shownAgain is checked separately,
            // so a dialog that never returned cannot pass unnoticed.
            allUnticked = true;
            for (QCheckBox* b : again->findChildren<QCheckBox*>())
                allUnticked = allUnticked && !b->isChecked();
            cancel(again);
        });
    });
    screen->Command1()->click();
    EXPECT_TRUE(shownAgain);
    EXPECT_TRUE(allUnticked);
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].text, "An error occurred while attempting to print.  Make sure "
                                         "printer is online and ready, then try again.");
    // The second selection dialog was cancelled, so no second printer dialog may follow.
    EXPECT_EQ(dialogs.asked().size(), 1u);
    leave(screen);
}

// The pointer over a background or a frame empties the hint line, so no button's hint stays.
TEST_F(ReportOutput, BackgroundsAndFramesEmptyTheHintLine) {
    Report* screen = openReport(cancel);
    ASSERT_NE(screen, nullptr);
    // The move event is built by hand and sent straight to the widget, so the test does not depend
    // on where the real pointer is. No button is held, as in plain hovering.
    const auto moveOver = [](QWidget* w) {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    };
    // Stands for the pointer entering a button, which is what puts that button's hint on the line.
    const auto enter = [](QWidget* w) {
        QEvent e(QEvent::Enter);
        QApplication::sendEvent(w, &e);
    };
    for (const char* area : {"Report", "Label1", "Label24"}) {
        SCOPED_TRACE(area);
        // A hint is shown first, so the empty line checked afterwards must come from the move over
        // the area and not from a line that was empty all along.
        enter(screen->CmdCancel());
        ASSERT_EQ(screen->SSPanel1()->text(), "Return to the Main Menu");
        // findChild searches below the screen and cannot return the screen itself, so "Report" is
        // handled apart.
        QWidget* w = std::string(area) == "Report" ? screen : screen->findChild<QWidget*>(area);
        ASSERT_NE(w, nullptr);
        moveOver(w);
        EXPECT_EQ(screen->SSPanel1()->text(), "");
    }
    // Failures inside the dialogs are collected, not asserted on the spot: an assertion would
    // return from the handler before cancel(d) and leave the dialog open.
    std::vector<std::string> failures;
    for (const char* dialog : {"SelRep", "SelPrn"}) {
        onDialog(dialog, [&, dialog](QDialog* d) {
            // Tests the dialog's own background and its frame. The cast gives both entries the
            // same pointer type, which the braced list needs.
            for (QWidget* w : {static_cast<QWidget*>(d), d->findChild<QWidget*>("Frame1")}) {
                enter(d->findChild<QWidget*>("Command1"));
                if (screen->SSPanel1()->text().isEmpty())
                    failures.push_back(std::string(dialog) + ": no button hint");
                moveOver(w);
                if (!screen->SSPanel1()->text().isEmpty())
                    failures.push_back(std::string(dialog) + " " + w->objectName().toStdString() +
                                       ": hint kept");
            }
            cancel(d);
        });
        (std::string(dialog) == "SelRep" ? screen->Command2() : screen->Command1())->click();
    }
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(failures.empty()) << failures.front();
    leave(screen);
}

// Enter runs the command button that has the focus, and the default button ("View", "Save to
// File") when the focus is elsewhere.
struct EnterCase {
    // SelRep or SelPrn. It also decides how the dialog is reached: SelRep comes up while the
    // report opens, SelPrn after a click on the report's Command1.
    const char* dialog;
    const char* focus;  // the control that has the focus
    bool tickFirst;     // SelPrn: the vehicle box ticked before
    const char* expect; // what Enter did
};

class EnterKey : public ReportOutput, public ::testing::WithParamInterface<EnterCase> {};

// Focuses one control, presses Enter and works out from the visible effects what ran. The outcome
// is a word, so one comparison covers closing, viewing, printing, saving and ticking.
TEST_P(EnterKey, RunsTheFocusedButtonOrTheDefault) {
    const EnterCase c = GetParam();
    const std::string expect = c.expect;
    std::string happened;
    // Leaves `happened` empty when Enter closed the dialog; the code after it then finds out what
    // followed. It fills it in when the control never got the focus or the dialog stayed open.
    const auto press = [&](QDialog* d) {
        if (c.tickFirst)
            d->findChild<QCheckBox*>("Check1")->setChecked(true);
        auto* target = d->findChild<QWidget*>(c.focus);
        // The dialog active and the control focused, as after the technician's Tab.
        QApplication::setActiveWindow(d);
        target->setFocus(Qt::TabFocusReason);
        // Focus may arrive only after events have been processed. Without this wait the key could
        // be pressed while another control still has the focus, and the case would prove nothing.
        if (!waitUntil([&] { return QApplication::focusWidget() == target; })) {
            happened = "not focused";
            cancel(d);
            return;
        }
        QTest::keyClick(target, Qt::Key_Return);
        // A dialog that is still visible means Enter ran a ticking button or nothing. More than
        // one ticked box counts as "all ticked", zero as "none ticked", and exactly one as "open",
        // which no case expects, so it fails.
        if (d->isVisible()) {
            int ticked = 0;
            for (QCheckBox* b : d->findChildren<QCheckBox*>())
                ticked += b->isChecked() ? 1 : 0;
            happened = ticked > 1 ? "all ticked" : ticked == 0 ? "none ticked" : "open";
            cancel(d);
        }
    };
    platform::DialogScript dialogs; // every file or printer dialog cancelled
    Report* screen = nullptr;
    if (std::string(c.dialog) == "SelRep") {
        screen = openReport(press);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !screen->busy(); }));
        // Cancelling leaves the report text empty, so text in the control shows that Enter ran the
        // view button.
        if (happened.empty())
            happened = screen->ReportText()->toPlainText().isEmpty() ? "closed" : "viewed";
    } else {
        screen = openReport(cancel);
        ASSERT_NE(screen, nullptr);
        onDialog("SelPrn", press);
        screen->Command1()->click();
        // No file or printer dialog means the selection was just closed. Otherwise the kind of the
        // first dialog tells printing from saving.
        if (happened.empty())
            happened = dialogs.asked().empty()                                    ? "closed"
                       : dialogs.asked()[0].kind == platform::DialogKind::Printer ? "print"
                                                                                  : "save";
    }
    EXPECT_EQ(happened, expect);
    leave(screen);
}

// Option4 and Check1 are not command buttons, so these two rows exercise the default button:
// "viewed" for SelRep and "save" for SelPrn. Command2 starts with no box ticked and Command4 with
// one, so that each has something to change.
INSTANTIATE_TEST_SUITE_P(Dialogs, EnterKey,
                         ::testing::Values(EnterCase{"SelRep", "Command3", false, "closed"},
                                           EnterCase{"SelRep", "Command1", false, "viewed"},
                                           EnterCase{"SelRep", "Option4", false, "viewed"},
                                           EnterCase{"SelPrn", "Command3", true, "closed"},
                                           EnterCase{"SelPrn", "Command1", true, "print"},
                                           EnterCase{"SelPrn", "Command5", true, "save"},
                                           EnterCase{"SelPrn", "Check1", true, "save"},
                                           EnterCase{"SelPrn", "Command2", false, "all ticked"},
                                           EnterCase{"SelPrn", "Command4", true, "none ticked"}));

// The report sections against the truck profiles of both engine families, saved to files and
// compared with golden files (UTC, English as in the United States). KDOR_REGENERATE_GOLDEN=1
// writes the golden files instead.
class ReportSections : public ReportOutput {
protected:
    // Tests load the profile first and then set identities, tables or entries, so that their own
    // changes are applied on top of it.
    void loadTruck(const char* profile) {
        sim::loadProfileFile(truck(), std::filesystem::path(KDOR_SIM_PROFILES_DIR) / profile);
    }
    // Writes the setting to the registry store under the common key; the tests do this before they
    // open the report.
    void useUnits(const char* units) {
        platform::Registry store;
        store.setString(kerneltest::CommonStoreKey, "Units", units);
    }
    // The ticked sections saved to a file: its bytes.
    std::string save(Report* screen, const std::vector<const char*>& checks) {
        // A new number for each call keeps the names apart, so a second save in the same test
        // never meets an existing file and its question about replacing.
        const QString path = dir.filePath("sections" + QString::number(++saves_));
        platform::DialogScript dialogs;
        dialogs.answerPath(path);
        onDialog("SelPrn", [checks](QDialog* d) {
            for (const char* c : checks)
                d->findChild<QCheckBox*>(c)->setChecked(true);
            d->findChild<QPushButton*>("Command5")->click();
        });
        screen->Command1()->click();
        // The file exists from the moment it is created, possibly before it is complete, so the
        // wait also needs the screen to be idle. If no file appears, the function returns an empty
        // string.
        waitUntil([&] { return QFile::exists(path + ".txt") && !screen->busy(); });
        return fileBytes(path + ".txt");
    }
    // Compares one saved report with its golden file. In a regenerating run it writes the file and
    // returns without comparing anything.
    static void expectGolden(const std::string& written, const std::string& name) {
        const std::filesystem::path file = std::filesystem::path(KDOR_REPORT_GOLDEN_DIR) / name;
        if (std::getenv("KDOR_REGENERATE_GOLDEN")) {
            std::ofstream(file, std::ios::binary) << written;
            return;
        }
        std::ifstream in(file, std::ios::binary);
        // A missing golden file fails here with its path, which is clearer than a comparison
        // against an empty string.
        ASSERT_TRUE(in) << file;
        std::ostringstream expected;
        expected << in.rdbuf();
        EXPECT_EQ(written, expected.str()) << name;
    }
    int saves_ = 0;
};

// Saves the vehicle section for different steps, units and engine families. The step is the last
// two digits of the controller number: 7QZ316A01 is step 16 and 7QZ369A01 is step 69.
TEST_F(ReportSections, VehicleSectionGoldens) {
    struct Case {
        const char* golden;
        const char* profile;
        const char* vecu; // the step
        const char* units;
        std::map<int, std::uint8_t> options; // option table bytes changed
    };
    const std::vector<Case> cases{
        {"report_vehicle_step16.txt", "report_earlier_engine.json", "7QZ316A01", "English", {}},
        {"report_vehicle_step28_metric.txt",
         "report_earlier_engine.json",
         "7QZ328A01",
         "Metric",
         {}},
        {"report_vehicle_step69.txt", "report_edc7_engine.json", "7QZ369A01", "English", {}},
        {"report_vehicle_other_make.txt",
         "report_earlier_engine.json",
         "7QZ328A01",
         "English",
         {{17, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        testsupport::FixedZone zone("UTC");
        loadTruck(c.profile);
        setVecuId(c.vecu);
        useUnits(c.units);
        // Starts from the profile's own option table and changes just the listed bytes. In the
        // last case that is offset 17 set to 1, and the other options stay as the profile has
        // them.
        if (!c.options.empty()) {
            Bytes option = side(142)->ramImage(15).value();
            for (const auto& [offset, value] : c.options)
                option[static_cast<std::size_t>(offset)] = value;
            side(142)->addTable(15, option, 224);
        }
        // Message boxes are renewed for each case, so the check for an empty list below speaks for
        // this case alone.
        freshMsgBoxes();
        Report* screen = openReport(cancel);
        ASSERT_NE(screen, nullptr);
        expectGolden(save(screen, {"Check1"}), c.golden);
        EXPECT_TRUE(boxTexts().empty());
        leave(screen);
        menu->deleteLater();
        menu = nullptr;
    }
}

// Check9 is the engine section, Check6 shutdown and Check7 the cab fan. The last two are ticked
// together, so these golden files also fix how two sections follow each other. The vehicle step
// comes from the profile, as no controller number is set here.
TEST_F(ReportSections, EngineShutdownAndCabFanGoldens) {
    struct Case {
        const char* golden;
        const char* profile;
        std::vector<const char*> checks;
    };
    const std::vector<Case> cases{
        {"report_engine_earlier.txt", "report_earlier_engine.json", {"Check9"}},
        {"report_engine_edc7.txt", "report_edc7_engine.json", {"Check9"}},
        {"report_shutdown_cabfan_step28.txt", "report_earlier_engine.json", {"Check6", "Check7"}},
        {"report_shutdown_cabfan_step79.txt", "report_edc7_engine.json", {"Check6", "Check7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        testsupport::FixedZone zone("UTC");
        loadTruck(c.profile);
        freshMsgBoxes();
        Report* screen = openReport(cancel);
        ASSERT_NE(screen, nullptr);
        expectGolden(save(screen, c.checks), c.golden);
        EXPECT_TRUE(boxTexts().empty());
        leave(screen);
        menu->deleteLater();
        menu = nullptr;
    }
}

// Engine table 5 is read only where the ambient lines are printed: at step 28 and later.
TEST_F(ReportSections, AmbientOptionReadOnlyFromStep28) {
    for (const auto& [vecu, reads] : {std::pair{"7QZ320A01", 0u}, std::pair{"7QZ328A01", 1u}}) {
        SCOPED_TRACE(vecu);
        loadTruck("report_earlier_engine.json");
        setVecuId(vecu);
        Report* screen = openReport(cancel);
        ASSERT_NE(screen, nullptr);
        // Forgets the messages exchanged while the report was opening, so that only the requests
        // made by the save are counted.
        truck().clearReceived();
        const std::string text = save(screen, {"Check6"});
        std::size_t table5 = 0;
        // Byte 2 of a request names the controller, byte 5 is 'R' for a read and byte 6 is the
        // table. The length is tested first because shorter messages do not have those bytes.
        for (const Bytes& m : truck().received())
            if (m.size() >= 7 && m[2] == 128 && m[3] == 95 && m[5] == 'R' && m[6] == 5)
                ++table5;
        EXPECT_EQ(table5, reads);
        // The request and the printed lines must go together: step 20 has neither, step 28 has
        // exactly one read and the ambient text.
        EXPECT_EQ(text.find("Ambient") != std::string::npos, reads > 0) << text;
        leave(screen);
        menu->deleteLater();
        menu = nullptr;
    }
}

// A silent engine controller: one message, "N/A" for every engine value, and one read's worth
// of requests and time.
TEST_F(ReportSections, SilentEngineControllerCostsOneRead) {
    loadTruck("report_edc7_engine.json");
    Report* screen = openReport(cancel);
    ASSERT_NE(screen, nullptr);
    sim::ReplyFault silence;
    silence.kind = sim::ReplyFault::Kind::silence;
    // The fault is set after the report has opened, so connecting and identifying the engine still
    // work. It affects table reads alone.
    side(128)->setFault(sim::Request::tableRead, silence);
    truck().clearReceived();
    freshMsgBoxes();
    script->shown.clear();
    // A steady clock is used so that a change of the system time cannot distort the measured
    // duration.
    const auto begin = std::chrono::steady_clock::now();
    const std::string text = save(screen, {"Check9"});
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    // Counts reads of any engine table. Four in total means that the first table used up its
    // attempts and no other table was tried after it.
    std::size_t engineReads = 0;
    for (const Bytes& m : truck().received())
        if (m.size() >= 6 && m[2] == 128 && m[3] == 95 && m[5] == 'R')
            ++engineReads;
    EXPECT_EQ(engineReads, 4u) << "the four attempts of one read";
    // One read of 176 bytes: four waits of 1.76 s and their pauses.
    EXPECT_LT(elapsed, std::chrono::seconds(12));
    EXPECT_NE(text.find("EECU programming history not available"), std::string::npos) << text;
    // A time value of zero would print as this date, so its absence shows that an unread time is
    // not formatted as if it were real.
    EXPECT_EQ(text.find("1/1/70"), std::string::npos) << text;
    std::size_t unread = 0;
    // Each search resumes one character after the last hit, so the loop moves on and ends when
    // find reports npos.
    for (std::size_t at = text.find("N/A"); at != std::string::npos; at = text.find("N/A", at + 1))
        ++unread;
    EXPECT_EQ(unread, 10u) << text;
    EXPECT_EQ(script->texts(), std::vector<std::string>{"Failed to read from engine table"});
    const std::vector<QString> expected{
        "Some values could not be read from the truck and show as N/A in: Engine ECU Customer "
        "Data."};
    EXPECT_EQ(boxTexts(), expected);
    leave(screen);
}

// A refused vehicle table read: its lines print "N/A" and the run names the section.
TEST_F(ReportSections, RefusedVehicleTableRead) {
    loadTruck("report_earlier_engine.json");
    Report* screen = openReport(cancel);
    ASSERT_NE(screen, nullptr);
    // Remembered so that the test can prove a refused read leaves the session's list of installed
    // components as it was, instead of overwriting it with defaults.
    const bool top2Before = session::sessionState().InstalledComponents.Top2Installed;
    sim::ReplyFault refusal;
    refusal.kind = sim::ReplyFault::Kind::refusal;
    side(142)->setFault(sim::Request::tableRead, refusal);
    freshMsgBoxes();
    const std::string text = save(screen, {"Check1"});
    EXPECT_NE(text.find("Unit ID Number:"), std::string::npos);
    // The unread options must not print as switched on, so the section may not contain a single
    // YES.
    EXPECT_EQ(text.find("YES"), std::string::npos) << text;
    // The label has 14 characters, so with 48 spaces and "N/A" the line is 65 columns wide, the
    // same width as a line with a value that was read.
    EXPECT_NE(text.find("Carrier Ratio:" + std::string(48, ' ') + "N/A\r\n"), std::string::npos)
        << text;
    EXPECT_EQ(session::sessionState().InstalledComponents.Top2Installed, top2Before);
    ASSERT_FALSE(boxTexts().empty());
    // Only the last box is compared, because boxes for the individual refused reads may come
    // before the closing summary.
    EXPECT_EQ(boxTexts().back(), "Some values could not be read from the truck and show as N/A "
                                 "in: Vehicle Data and Settings.");
    leave(screen);
}

// The gear ratio fault line: RAM entry 592 decides whether table 236 offset 50 is read.
TEST_F(ReportSections, GearRatioFaultLine) {
    struct Case {
        const char* name;
        // The bytes stored under RAM entry 592. The empty list is the case named as unreadable.
        Bytes entry;
        const char* value;
        bool readsOffset50;
    };
    // "NA" and "N/A" mean different things here: the first says the function is not offered, the
    // second that the truck did not answer the question. Neither may lead to a read of the setting
    // itself.
    const std::vector<Case> cases{
        {"offered", {1, 0}, "YES", true},
        {"not offered", {0, 0}, "NA", false},
        {"entry unreadable", {}, "N/A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadTruck("report_earlier_engine.json");
        side(142)->setEntry(592, c.entry);
        Report* screen = openReport(cancel);
        ASSERT_NE(screen, nullptr);
        truck().clearReceived();
        freshMsgBoxes();
        const std::string text = save(screen, {"Check1"});
        const std::string label = "Enable Fault if Incorrect Gear Ratio:";
        const std::size_t at = text.find(label);
        ASSERT_NE(at, std::string::npos) << text;
        const std::size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        // The leading space makes the comparison cover the whole value, so a longer word with the
        // same ending does not match. The size is tested first to keep the subtraction from going
        // below zero.
        const std::string value = std::string(" ") + c.value;
        EXPECT_TRUE(line.size() > value.size() &&
                    line.compare(line.size() - value.size(), value.size(), value) == 0)
            << line;
        bool offset50 = false;
        // The request looked for names table 11 and offset 50, sent low byte first as 50 and 0.
        // Requests for other offsets of the same table do not count.
        for (const Bytes& m : truck().received())
            if (m.size() >= 11 && m[2] == 142 && m[3] == 95 && m[5] == 'R' && m[6] == 11 &&
                m[7] == 50 && m[8] == 0)
                offset50 = true;
        EXPECT_EQ(offset50, c.readsOffset50);
        leave(screen);
        menu->deleteLater();
        menu = nullptr;
    }
}

// The shutdown section's step bands, transmission lines and ambient cases.
TEST_F(ReportSections, ShutdownStepBandsAndAmbientCases) {
    struct Case {
        const char* name;
        const char* vecu;
        const char* eecu;                   // the engine's software type
        std::map<int, std::uint8_t> option; // option table bytes
        // Written to bytes 6 and 7 of table 12, low byte first: 0x0100 gives 0 and 1, while 0x0001
        // gives 1 and 0.
        int idleWord;
        std::uint8_t ambientByte; // engine table 5 offset 616
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // The first two cases share the same options, so their different lines come from the step
    // alone; idle cooldown appears at step 20. Ambient lines need step 28 or later, software type
    // 5 and an ambient byte of 1: byte 2 or type 10 removes them. The wording changes too, with
    // "Option" at step 28 and "Override" at step 79.
    const std::vector<Case> cases{
        {"step 12",
         "7QZ312A01",
         "317*X*317*5*1",
         {{10, 2}, {14, 2}},
         0,
         1,
         {"Idle Shutdown:      ", "if hand throttle control active:"},
         {"Transmission temperature", "Exhaust temperature:", "sleeper mode", "Idle Cooldown",
          "Ambient"}},
        {"step 16",
         "7QZ316A01",
         "317*X*317*5*1",
         {{10, 2}, {14, 2}},
         0,
         1,
         {"Transmission temperature",
          "Exhaust temperature:", "if in sleeper mode:", "PTO 4 fast idle active:"},
         {"Idle Cooldown", "Ambient"}},
        {"step 20", "7QZ320A01", "317*X*317*5*1", {}, 0, 1, {"Idle Cooldown"}, {"Ambient"}},
        {"automatic transmission at step 12",
         "7QZ312A01",
         "317*X*317*5*1",
         {{9, 1}, {10, 6}},
         0,
         1,
         {"Auto. transmission temp. warn and shutdown:"},
         {"Transmission temperature"}},
        {"idle shutdown off",
         "7QZ328A01",
         "317*X*317*5*1",
         {},
         0x0001,
         1,
         {"Idle Shutdown:                                             NO"},
         {"if PTO active:", "Ambient", "Idle shutdown time:"}},
        {"option off",
         "7QZ379A01",
         "317*X*317*5*1",
         {},
         0x0000,
         1,
         {"Enable Ambient Temperature Override:                       NO"},
         {"Minimum Ambient"}},
        {"option on",
         "7QZ328A01",
         "317*X*317*5*1",
         {},
         0x0100,
         1,
         {"Enable Ambient Temperature Option:", "Minimum Ambient", "Maximum Ambient"},
         {"Override"}},
        {"type 5 without the option", "7QZ328A01", "317*X*317*5*1", {}, 0x0100, 2, {}, {"Ambient"}},
        {"type 10", "7QZ328A01", "375*X*375*10*1", {}, 0x0100, 1, {}, {"Ambient"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadTruck("report_earlier_engine.json");
        setVecuId(c.vecu);
        setEecuId(c.eecu);
        // Built from zeros and not from the profile, so that options a case does not list are off.
        Bytes option(100, 0);
        for (const auto& [offset, value] : c.option)
            option[static_cast<std::size_t>(offset)] = value;
        side(142)->addTable(15, option, 224);
        // Keeps the rest of the profile's customer table and replaces only the two bytes of the
        // idle word.
        Bytes customer = side(142)->ramImage(12).value();
        customer[6] = static_cast<std::uint8_t>(c.idleWord & 0xFF);
        customer[7] = static_cast<std::uint8_t>(c.idleWord >> 8);
        side(142)->addTable(12, customer, 238);
        // 620 bytes, so that offset 616 lies inside the table.
        Bytes options5(620, 0);
        options5[616] = c.ambientByte;
        side(128)->addTable(5, options5);
        Report* screen = openReport(cancel);
        ASSERT_NE(screen, nullptr);
        const std::string text = save(screen, {"Check6"});
        for (const char* p : c.present)
            EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
        for (const char* a : c.absent)
            EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
        leave(screen);
        menu->deleteLater();
        menu = nullptr;
    }
}

// Controller codes without a text of their own print the section's "UNKNOWN" and "Unknown".
TEST_F(ReportSections, EngineCodesWithoutText) {
    struct Case {
        const char* name;
        const char* profile;
        // The fourth star-separated field is the software type, for example 10 in
        // "375*X*375*10*1".
        const char* eecu;
        std::map<int, std::uint8_t> table3; // bytes changed
        std::vector<std::string> lines;
        std::vector<const char*> absent;
    };
    // Builds a report line as it should be printed: the label padded to 49 columns and the value
    // right-aligned in 16, 65 in all. "YES" is thus preceded by 13 spaces of its own. The value
    // may not be longer than the width, because the unsigned subtraction would wrap to a huge
    // count.
    const auto line = [](const std::string& label, const std::string& value, int width = 16) {
        std::string out = label;
        out.resize(49, ' ');
        return out + std::string(static_cast<std::size_t>(width) - value.size(), ' ') + value;
    };
    // The same kind of code is read from different places: the smart fan is at offset 48 for the
    // earlier engines and at 42 for EDC7. The meaning depends on the type as well, since 2 prints
    // NO for type 7 while 7 prints UNKNOWN for type 10. The EDC7 fan line is laid out by hand,
    // with its label padded to 47 columns.
    const std::vector<Case> cases{
        {"type 10 smart fan 7",
         "report_earlier_engine.json",
         "375*X*375*10*1",
         {{48, 7}},
         {line("Smart fan installed:", "UNKNOWN"), line("A/C Installed:", "YES")},
         {"Engine coolant temperature"}},
        {"type 7 smart fan 2",
         "report_earlier_engine.json",
         "326*X*326*7*1",
         {{48, 2}},
         {line("Smart fan installed:", "NO")},
         {"Engine coolant temperature"}},
        {"earlier brake group set first",
         "report_earlier_engine.json",
         "317*X*317*5*1",
         {{34, 1}},
         {line("Engine brake installed:", "Unknown"), line("Exhaust brake installed:", "Unknown")},
         {}},
        {"EDC7 smart fan 3",
         "report_edc7_engine.json",
         "368*X*368*103*1",
         {{42, 3}},
         {std::string("Smart fan type:").append(47 - 15, ' ') + "           UNKNOWN"},
         {"Engine coolant temperature"}},
        {"EDC7 without brakes",
         "report_edc7_engine.json",
         "368*X*368*103*1",
         {{17, 0}, {18, 0}, {19, 0}},
         {line("Engine brake installed:", "NO"), line("Exhaust brake installed:", "NA"),
          line("Veltrig installed:", "NA")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadTruck(c.profile);
        setEecuId(c.eecu);
        // Changes only the bytes the case lists and leaves the rest of the profile's table, so the
        // other engine lines stay realistic.
        Bytes table3 = side(128)->ramImage(3).value();
        for (const auto& [offset, value] : c.table3)
            table3[static_cast<std::size_t>(offset)] = value;
        side(128)->addTable(3, table3);
        Report* screen = openReport(cancel);
        ASSERT_NE(screen, nullptr);
        const std::string text = save(screen, {"Check9"});
        // With the line end appended, the value must be the last thing on its line.
        for (const std::string& l : c.lines)
            EXPECT_NE(text.find(l + "\r\n"), std::string::npos) << l << "\n" << text;
        for (const char* a : c.absent)
            EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
        leave(screen);
        menu->deleteLater();
        menu = nullptr;
    }
}

// The earlier family's lines that depend on the software type.
TEST_F(ReportSections, EarlierEngineLinesByType) {
    struct Case {
        const char* eecu;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // The types are 4, 5 and 10. Fan override lines belong to type 4, the driveshaft and oil
    // temperature lines to 5 and 10, and the A/C line to 10 alone; each row lists the others'
    // lines as absent.
    const std::vector<Case> cases{
        {"38P2*X*38P2*4*1",
         {"Allow fan override when moving:", "Fan override time when moving:",
          "Allow fan override when parked:"},
         {"Driveshaft PTO threshold:", "Oil temperature sensor available:", "A/C Installed:"}},
        {"317*X*317*5*1",
         {"Driveshaft PTO threshold:", "Oil temperature sensor available:"},
         {"Allow fan override when moving:", "A/C Installed:"}},
        {"375*X*375*10*1",
         {"Driveshaft PTO threshold:", "Oil temperature sensor available:", "A/C Installed:"},
         {"Allow fan override when moving:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eecu);
        loadTruck("report_earlier_engine.json");
        // Set after the profile is loaded, so that this identification decides the software type.
        setEecuId(c.eecu);
        Report* screen = openReport(cancel);
        ASSERT_NE(screen, nullptr);
        const std::string text = save(screen, {"Check9"});
        for (const char* p : c.present)
            EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
        for (const char* a : c.absent)
            EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
        leave(screen);
        menu->deleteLater();
        menu = nullptr;
    }
}

} // namespace

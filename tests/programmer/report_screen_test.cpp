// The parameter report against the simulated truck: the trip information byte, the engine
// identification, the vehicle section on the screen, in a file and on paper.
#include "screen_fixture.h"

#include "report/registerscreens.h"
#include "report/report.h"
#include "report/selectiondialogs.h"

#include "fixed_zone.h"
#include "forms/dialogs.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace screentest;
using qwl3::report::Report;
using qwl3::report::SelPrn;
using qwl3::report::SelRep;

constexpr std::uint8_t FleetDataTable = 14; // directory entry 244
constexpr std::size_t TripInfoByte = 40;

std::string fileBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ReportScreen : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        setFleetByte(1);
    }

    void TearDown() override {
        QLocale::setDefault(QLocale::system());
        ScreenTruck::TearDown();
    }

    void setFleetByte(std::uint8_t value) {
        Bytes fleet(256, 0);
        fleet[TripInfoByte] = value;
        side(142)->addTable(FleetDataTable, fleet, 244);
    }
    std::uint8_t fleetRam() { return side(142)->ramImage(FleetDataTable).value()[TripInfoByte]; }
    std::uint8_t fleetEeprom() {
        return side(142)->eepromImage(FleetDataTable).value()[TripInfoByte];
    }

    // Runs action on the next shown dialog of this name (polled while events run).
    static void onDialog(const char* name, std::function<void(QDialog*)> action) {
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, name, action] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(w);
                if (dialog && dialog->objectName() == name && dialog->isVisible()) {
                    timer->stop();
                    timer->deleteLater();
                    action(dialog);
                    return;
                }
            }
        });
        timer->start(20);
    }

    // Shows the report from the main menu; `atSelRep` runs on the first view dialog.
    Report* openReport(std::function<void(QDialog*)> atSelRep) {
        connectedShell();
        menu = new qwl3::MainMenu(window.get());
        qwl3::report::registerScreens(menu->screenRegistry());
        menu->Form_Load();
        window->show();
        menu->show();
        bool reached = false;
        onDialog("SelRep", [&reached, atSelRep](QDialog* d) {
            reached = true;
            atSelRep(d);
        });
        menu->button("CmdViewPrint")->click();
        auto* screen = window->findChild<Report*>();
        if (!screen)
            return nullptr;
        const QPointer<Report> watch(screen);
        if (!waitUntil([&] { return reached || watch.isNull(); }))
            return nullptr;
        waitUntil([&] { return watch.isNull() || watch->ready(); });
        return watch.data();
    }

    static void cancel(QDialog* d) { d->findChild<QPushButton*>("Command3")->click(); }
    static void view(QDialog* d, const char* option) {
        d->findChild<QRadioButton*>(option)->setChecked(true);
        d->findChild<QPushButton*>("Command1")->click();
    }

    void leave(Report* screen) {
        QPointer<Report> watch(screen);
        screen->CmdCancel()->click();
        ASSERT_TRUE(waitGone(QPointer<QWidget>(watch.data())));
    }
};

TEST_F(ReportScreen, TripInformationByte) {
    struct Case {
        const char* vecu;
        std::uint8_t byte;
        std::uint8_t ramWhileShown;
        bool wasOn;
    };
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
        EXPECT_EQ(fleetRam(), c.byte);
        EXPECT_EQ(fleetEeprom(), c.byte);
        menu->deleteLater();
        menu = nullptr;
        session::Close_Port();
    }
}

TEST_F(ReportScreen, ByteRestoredWhenTheMainWindowCloses) {
    Report* screen = openReport(cancel);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(fleetRam(), 0);
    QCloseEvent close;
    QApplication::sendEvent(window.get(), &close);
    EXPECT_EQ(fleetRam(), 1);
}

TEST_F(ReportScreen, EngineIdentificationCases) {
    struct Case {
        const char* eecu;
        const char* component;
        std::vector<MsgBoxResult> answers;
        bool typed; // a type above 0: shutdown and engine choices enabled if built
        const char* serial;
        const char* field3;
    };
    const std::vector<Case> cases{
        {"334A*X*386*100*2300", "MAKE*MODEL*123456*UNIT", {}, true, "123456*UNIT", "7QZ386"},
        {"NOSTARS", "MAKE*123456", {MsgBoxResult::Cancel}, false, "123456", ""},
        {"334A*X", "123456", {}, true, "123456", ""},
        {"999Q*X*1", "", {}, false, "", "7QZ1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eecu);
        freshMsgBoxes();
        for (MsgBoxResult a : c.answers)
            answer(a);
        setEecuId(c.eecu);
        controller(128)->setData(243, Bytes(c.component, c.component + std::strlen(c.component)));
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

TEST_F(ReportScreen, ViewVehicleSection) {
    testsupport::FixedZone zone("UTC");
    QPointer<Report> screen = openReport([](QDialog* d) { view(d, "Option1"); });
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !screen || !screen->busy(); }));
    for (const auto& b : msgBoxes->shown())
        ADD_FAILURE() << b.text.toStdString();
    ASSERT_NE(screen, nullptr);
    const QString text = screen->ReportText()->toPlainText();
    EXPECT_TRUE(text.contains("Vehicle Data and Settings:")) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Vehicle ID#: +1KDOR3SIM00000042\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("K-DOR III Serial #: +K304123456\n")));
    EXPECT_TRUE(text.contains("OEM Information:"));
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
        onDialog("SelPrn", [button, selectAll](QDialog* d) {
            if (selectAll)
                d->findChild<QPushButton*>("Command2")->click();
            else
                d->findChild<QCheckBox*>("Check1")->setChecked(true);
            d->findChild<QPushButton*>(button)->click();
        });
        screen->Command1()->click();
    }
    QTemporaryDir dir;
};

TEST_F(ReportOutput, SaveToFileMatchesGolden) {
    testsupport::FixedZone zone("UTC");
    Report* screen = openReport(cancel);
    ASSERT_NE(screen, nullptr);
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
    std::ifstream golden(KDOR_REPORT_GOLDEN, std::ios::binary);
    std::ostringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(written, expected.str());
    EXPECT_TRUE(msgBoxes->shown().empty());
    leave(screen);
}

TEST_F(ReportOutput, PrintToPdf) {
    testsupport::FixedZone zone("UTC");
    Report* screen = openReport(cancel);
    ASSERT_NE(screen, nullptr);
    const QString pdf = dir.filePath("report.pdf");
    const QString txt = dir.filePath("report.txt");
    {
        platform::DialogScript dialogs;
        dialogs.answerPrintToPdf(pdf);
        printOrSave(screen, "Command1");
        ASSERT_TRUE(QFile::exists(pdf));
    }
    {
        platform::DialogScript dialogs;
        dialogs.answerPath(txt);
        printOrSave(screen, "Command5");
    }
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(20000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression("Pages: +1\n")));
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QStringList printed = QString::fromUtf8(text.readAllStandardOutput())
                                    .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    const QStringList saved = QString::fromLatin1(QByteArray::fromStdString(fileBytes(txt)))
                                  .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    EXPECT_EQ(printed, saved);
    EXPECT_TRUE(msgBoxes->shown().empty());
    leave(screen);
}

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
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(msgBoxes->shown().empty());
    EXPECT_TRUE(screen->Command1()->isEnabled());
    leave(screen);
}

TEST_F(ReportOutput, UnwritableFileIsReported) {
    Report* screen = openReport(cancel);
    ASSERT_NE(screen, nullptr);
    platform::DialogScript dialogs;
    dialogs.answerPath(dir.filePath("missing/report.txt"));
    printOrSave(screen, "Command5");
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_TRUE(msgBoxes->shown()[0].text.contains(dir.filePath("missing/report.txt")));
    EXPECT_FALSE(screen->busy());
    EXPECT_TRUE(screen->CmdCancel()->isEnabled());
    leave(screen);
}

} // namespace

// The whole parameter report against two simulated trucks: "Select All" saved to a file and
// compared with golden files, the same run printed to PDF, and a run in which one read is
// refused in the middle of the PTO section.
#include "on_dialog.h"
#include "pdf_words.h"
#include "screen_fixture.h"

#include "drivectl/featuretables.h"
#include "report/registerscreens.h"
#include "report/report.h"

#include "fixed_zone.h"
#include "forms/dialogs.h"
#include "profile.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace screentest;
using qwl3::report::Report;

// Table number under which the simulator is told to refuse a read; used with a row and feature
// offset in setReadFault below.
constexpr std::uint8_t FeatureSpeedTable = 16; // directory entry 242

// Reads in binary mode so that CR LF pairs and single bytes reach the comparison unchanged. A file
// that cannot be opened gives an empty string, not an error, so a missing golden file shows up as
// a text difference.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One simulated truck: a profile file under KDOR_SIM_PROFILES_DIR, the unit setting stored before
// the report opens, and the expected file under KDOR_REPORT_GOLDEN_DIR.
struct TruckCase {
    const char* profile;
    bool metric;
    const char* golden;
};

// googletest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as TruckCase.
void PrintTo(const TruckCase& c, std::ostream* os) {
    *os << c.profile;
}

// The order matters: the tests for refused reads take Trucks[0] and expect its English units and
// its PTO 4 that is not installed.
const std::vector<TruckCase> Trucks{
    {"report_step41.json", false, "report_full_step41.txt"},
    {"report_step69.json", true, "report_full_step69.txt"},
};

// openOn() has to succeed before the other helpers are used, because they reach the report through
// screen_ without checking it.
class ReportRun : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        // The report prints dates and numbers in regional form, so the locale is pinned; otherwise
        // the golden files would match only on hosts with US settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void TearDown() override {
        if (screen_) {
            // The click may delete the screen later, from the event loop, so the wait lasts until
            // the pointer clears itself. Only then is the base fixture taken down.
            QPointer<Report> watch(screen_);
            screen_->CmdCancel()->click();
            waitUntil([&] { return watch.isNull(); });
        }
        QLocale::setDefault(QLocale::system());
        ScreenTruck::TearDown();
    }

    // The truck of a profile, in the given units, with the report opened from the main menu
    // and its first view dialog cancelled.
    Report* openOn(const TruckCase& truckCase) {
        sim::loadProfileFile(truck(),
                             std::filesystem::path(KDOR_SIM_PROFILES_DIR) / truckCase.profile);
        controller(142)->setFaults({});
        // The unit setting goes into the store before the shell and the report exist, so that
        // whatever reads it while they start up finds the value for this case.
        platform::Registry store;
        store.setString(kerneltest::CommonStoreKey, "Units",
                        truckCase.metric ? "Metric" : "English");
        connectedShell();
        menu = new qwl3::MainMenu(window.get());
        qwl3::report::registerScreens(menu->screenRegistry());
        menu->Form_Load();
        window->show();
        menu->show();
        // The action is registered before the click that leads to the dialog. Registered
        // afterwards, it could come too late to answer it.
        onDialog("SelRep", [](QDialog* d) { d->findChild<QPushButton*>("Command3")->click(); });
        menu->button("CmdViewPrint")->click();
        screen_ = window->findChild<Report*>();
        // The wait also ends if the screen is deleted meanwhile. data() then returns null, so the
        // caller's ASSERT_NE catches that case as well as a missing screen or a timeout.
        if (!screen_ || !waitUntil([&] { return screen_.isNull() || screen_->ready(); }))
            return nullptr;
        return screen_.data();
    }

    static void onDialog(const char* name, std::function<void(QDialog*)> action) {
        testsupport::onDialog(name, std::move(action));
    }

    // "Print/Save Report(s)" with the boxes ticked (none: "Select All") and the given button.
    void printOrSave(const char* button, std::vector<const char*> boxes = {}) {
        // The captures are copies because the action is stored and runs only when the dialog
        // appears.
        onDialog("SelPrn", [button, boxes](QDialog* d) {
            // With an empty list Command2 ticks the boxes and the loop below has nothing to do;
            // with a list, just the named boxes are ticked.
            if (boxes.empty())
                d->findChild<QPushButton*>("Command2")->click();
            for (const char* box : boxes)
                d->findChild<QCheckBox*>(box)->setChecked(true);
            d->findChild<QPushButton*>(button)->click();
        });
        screen_->Command1()->click();
    }

    // Select All saved to a file; the file's bytes.
    std::string saveAll() {
        const QString path = dir.filePath("report.txt");
        // The same path serves each run of a test. Without the removal, a run that wrote nothing
        // would hand back the bytes of the run before.
        QFile::remove(path);
        platform::DialogScript dialogs;
        dialogs.answerPath(path);
        printOrSave("Command5");
        return fileBytes(path.toStdString());
    }

    // The state expected after a run, also after one with a refused read: not busy, the three
    // buttons usable again and the loading label hidden.
    void expectIdle() {
        EXPECT_FALSE(screen_->busy());
        EXPECT_TRUE(screen_->Command1()->isEnabled());
        EXPECT_TRUE(screen_->Command2()->isEnabled());
        EXPECT_TRUE(screen_->CmdCancel()->isEnabled());
        EXPECT_TRUE(screen_->LoadingLabel()->isHidden());
    }

    // Becomes null by itself when the screen is deleted; openOn() and TearDown() both rely on
    // that.
    QPointer<Report> screen_;
    QTemporaryDir dir;
};

// The golden file of a truck; with KDOR_REGENERATE_GOLDEN set, written from this run.
std::string golden(const char* name, const std::string& written) {
    const std::string path = std::string(KDOR_REPORT_GOLDEN_DIR) + "/" + name;
    // Just the presence of the variable counts, even with an empty value. The file is then read
    // back below, so a regenerating run compares the output with itself and proves nothing about
    // its content.
    if (std::getenv("KDOR_REGENERATE_GOLDEN")) {
        std::ofstream out(path, std::ios::binary);
        out << written;
    }
    return fileBytes(path);
}

class ReportRunOnTruck : public ReportRun, public testing::WithParamInterface<TruckCase> {};

TEST_P(ReportRunOnTruck, SelectAllSavedMatchesGolden) {
    const TruckCase& c = GetParam();
    {
        // Times in the report are turned into local dates, so the zone is fixed before the report
        // is opened.
        testsupport::FixedZone zone("UTC");
        ASSERT_NE(openOn(c), nullptr);
        const std::string written = saveAll();
        EXPECT_EQ(written, golden(c.golden, written));
        // The streamed text is evaluated only when the check fails, that is when there is a first
        // box to quote.
        EXPECT_TRUE(msgBoxes->shown().empty()) << msgBoxes->shown()[0].text.toStdString();
        expectIdle();
    }
}

TEST_P(ReportRunOnTruck, SelectAllPrintedToPdfHoldsTheFilesWords) {
    const TruckCase& c = GetParam();
    {
        testsupport::FixedZone zone("UTC");
        ASSERT_NE(openOn(c), nullptr);
        // The PDF gets a folder of its own, so the listing below counts only what the print run
        // created and not the report.txt that saveAll() writes.
        const QString pdfDir = dir.filePath(QString("pdf-") + c.profile);
        QDir().mkpath(pdfDir);
        const QString pdf = pdfDir + "/report.pdf";
        {
            // The block ends this script before saveAll() sets up its own, so two scripts are
            // never active together.
            platform::DialogScript dialogs;
            dialogs.answerPrintToPdf(pdf);
            printOrSave("Command1");
        }
        // One document for the whole run.
        EXPECT_EQ(QDir(pdfDir).entryList(QDir::Files), QStringList{"report.pdf"});
        const std::string saved = saveAll();
        const std::optional<QStringList> printed = reporttest::pdfWords(pdf);
        ASSERT_TRUE(printed);
        // Latin-1 turns each byte of the file into one character, so no byte above 127 is lost
        // before the words are compared.
        const QStringList expected =
            reporttest::wordsOf(QString::fromLatin1(QByteArray::fromStdString(saved)));
        // Keeps two empty or nearly empty word lists from passing as equal.
        EXPECT_GT(expected.size(), 400);
        EXPECT_EQ(*printed, expected);
        EXPECT_TRUE(msgBoxes->shown().empty());
        expectIdle();
    }
}

INSTANTIATE_TEST_SUITE_P(Trucks, ReportRunOnTruck, testing::ValuesIn(Trucks),
                         [](const testing::TestParamInfo<TruckCase>& info) {
                             // Test names must be unique, and these depend on the units alone: a
                             // third truck would need a name of its own here.
                             return std::string(info.param.metric ? "Step69Metric"
                                                                  : "Step41English");
                         });

// Three runs are compared: the first four boxes alone, everything without a fault, and everything
// with one refused read. The first must be an exact prefix of the third, and the second serves as
// its line-by-line reference.
TEST_F(ReportRun, RefusedReadInThePtoSection) {
    testsupport::FixedZone zone("UTC");
    ASSERT_NE(openOn(Trucks[0]), nullptr);
    {
        platform::DialogScript dialogs;
        dialogs.answerPath(dir.filePath("before.txt"));
        printOrSave("Command5", {"Check1", "Check2", "Check3", "Check4"});
    }
    // Shows that the values really came from table reads on this controller, where the fault is
    // set next.
    ASSERT_GT(side(142)->requestCount(sim::Request::tableRead), 20);
    const QStringList complete =
        QString::fromLatin1(QByteArray::fromStdString(saveAll())).split("\r\n");
    ASSERT_TRUE(msgBoxes->shown().empty()) << msgBoxes->shown()[0].text.toStdString();
    // PTO 1's hold to nearest is refused the first time it is read.
    side(142)->setReadFault(
        FeatureSpeedTable,
        drivectl::slotOffset(drivectl::SpeedRow::HoldToNearest, drivectl::Feature::Pto1),
        {.kind = sim::ReplyFault::Kind::refusal, .value = sim::addressInvalid, .times = 1});
    const std::string written = saveAll();
    const std::string expected = fileBytes(dir.filePath("before.txt").toStdString());
    // The file must go on past the first four sections, or the prefix check would also pass for a
    // report that stopped there.
    ASSERT_GT(written.size(), expected.size());
    EXPECT_EQ(written.substr(0, expected.size()), expected);
    const QString text = QString::fromLatin1(QByteArray::fromStdString(written));
    EXPECT_TRUE(
        text.contains(QRegularExpression("Hold to nearest: +N/A +Accel ramp rate: +500 rpm/sec")))
        << written;
    // No other value is lost: one line more than the complete run holds "N/A" (unwritten
    // history records print it, and the park brake check's "N/A" is a pattern of the words),
    // and it is the only line that differs.
    const auto unreadLines = [](const QStringList& lines) {
        int n = 0;
        for (const QString& line : lines)
            n += line.contains("N/A") && !line.startsWith("Park brake check for PTO:");
        return n;
    };
    const QStringList lines = text.split("\r\n");
    EXPECT_EQ(unreadLines(lines), unreadLines(complete) + 1);
    // Stops the test if the line counts differ, since the loop uses one index for both lists.
    ASSERT_EQ(lines.size(), complete.size());
    QStringList changed;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i] != complete[i])
            changed << lines[i];
    EXPECT_EQ(changed.size(), 1) << changed.join('\n').toStdString();
    // These titles come after the refused value, so they show that the section carried on past it.
    for (const char* later : {"PTO 2 Settings:", "PTO 3 Settings:", "PTO 4 Not Installed!"})
        EXPECT_TRUE(text.contains(later)) << later;
    // One message for the whole run, naming the section concerned, and not one for each value.
    ASSERT_EQ(msgBoxes->shown().size(), 1u);
    EXPECT_EQ(msgBoxes->shown()[0].text,
              "Some values could not be read from the truck and show as N/A in: PTO Parameters.");
    expectIdle();
}

TEST_F(ReportRun, RefusedReadInAViewedPtoSection) {
    ASSERT_NE(openOn(Trucks[0]), nullptr);
    // The seven row pairs, then PTO 1's accel bump speed is refused.
    side(142)->setFault(sim::Request::tableRead,
                        {sim::ReplyFault::Kind::refusal, sim::addressInvalid, 0, {}, 7, 1});
    onDialog("SelRep", [](QDialog* d) {
        d->findChild<QRadioButton*>("Option7")->setChecked(true);
        d->findChild<QPushButton*>("Command1")->click();
    });
    screen_->Command2()->click();
    // Text and state are checked only once the message has appeared, because the click does not
    // have to wait for the run to finish.
    ASSERT_TRUE(waitUntil([&] { return !msgBoxes->shown().empty(); }));
    const QString text = screen_->ReportText()->toPlainText();
    EXPECT_TRUE(
        text.contains(QRegularExpression("Accel bump speed: +N/A +Decel bump speed: +2 rpm")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("PTO 4 Not Installed!"));
    EXPECT_EQ(msgBoxes->shown()[0].text,
              "Some values could not be read from the truck and show as N/A in: PTO Parameters.");
    expectIdle();
    EXPECT_TRUE(screen_->ReportText()->isVisible());
}

} // namespace

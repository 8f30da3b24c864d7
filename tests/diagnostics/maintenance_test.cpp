// The maintenance data log against the simulated truck.
#include "tvx3_fixture.h"

#include "diagnostics/records/maintreads.h"
#include "diagnostics/records/registerscreens.h"
#include "diagnostics/records/vehiclemaintenance.h"

#include "codec/cp1252.h"
#include "forms/help.h"

#include "profile.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <iterator>

using namespace tvx3test;
using platform::MsgBoxResult;

namespace {

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A value line of the log as shown: label, Before Next and Since Last in their columns.
std::string row(std::string label, std::string before, std::string since) {
    label.resize(33, ' ');
    before.resize(13, ' ');
    since.resize(16, ' ');
    return label + before + since + "\n";
}
std::string titleRow(std::string title) {
    title.resize(62, ' ');
    return title + "\n";
}

// The items' due entries N in display order below the natural-gas step.
constexpr int DueEntries[] = {155, 70,  195, 180, 135, 190, 165, 150,
                              185, 175, 170, 160, 130, 125, 90};

class MaintenanceLog : public Tvx3Truck {
protected:
    void loadTruck(const char* profile) {
        sim::loadProfileFile(truck(), std::filesystem::path(KDOR_SIM_PROFILES_DIR) / profile);
        truck().setBroadcastInterval(0ms);
    }
    // The truck of the profile, the program started and the log shown from the tools menu.
    void open(const char* profile = "maintenance_log.json") {
        loadTruck(profile);
        started();
        click("Diagnostics");
        click("maintenance");
        ASSERT_NE(screen("VehicleMaintenance"), nullptr);
        ASSERT_TRUE(waitFor([this] { return control("Back")->isEnabled(); }));
    }
    tvx3::records::VehicleMaintenance* log() const {
        return qobject_cast<tvx3::records::VehicleMaintenance*>(window->currentScreen());
    }
    std::string shownBytes() const { return platform::utf8ToCp1252(text("Text1").toStdString()); }
    std::filesystem::path golden(const std::string& name) const {
        return std::filesystem::path(KDOR_GOLDEN_DIR) / name;
    }
    QString status() const { return window->PromptBox()->text(); }
    QString boxTexts() const {
        QString out;
        for (const platform::ShownMsgBox& b : boxes.shown())
            out += b.text + " | " + b.title + "\n";
        return out;
    }
    // The link messages the tool sent, as (MID, on 255 / off 0).
    std::vector<std::pair<int, int>> links() const {
        std::vector<std::pair<int, int>> out;
        for (const Bytes& m : adapter.truck().received())
            if (m.size() >= 6 && m[0] == 172 && m[1] == 254 && m[3] == 73)
                out.emplace_back(m[2], m[5]);
        return out;
    }
    // Table reads the tool asked the vehicle controller for (not the directory), by table.
    std::vector<int> tableReads() {
        std::vector<int> out;
        for (const Bytes& m : truck().received())
            if (m.size() >= 7 && m[0] == 172 && m[1] == 254 && m[2] == 142 && m[3] == 95 &&
                m[5] == 'R' && m[6] != 255)
                out.push_back(m[6]);
        return out;
    }
    // Waits until the last link message sent is the link-off to MID 142; with a load's four
    // link messages last in their order.
    bool linksSettled() {
        return waitFor(
            [this] {
                const auto l = links();
                return l.empty() || l.back() == std::pair<int, int>{142, 0};
            },
            5s);
    }
    bool loadFramed() {
        if (!linksSettled())
            return false;
        const auto l = links();
        return l.size() >= 4 &&
               std::vector(l.end() - 4, l.end()) ==
                   std::vector<std::pair<int, int>>{{128, 255}, {142, 255}, {128, 0}, {142, 0}};
    }
    // Closes the modal dialog that opens next, once it runs.
    void closeNextDialog() {
        QTimer::singleShot(0, [this] { closeModal(); });
    }

private:
    void closeModal() {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogSeen = d->objectName();
            d->reject();
        } else {
            QTimer::singleShot(10, [this] { closeModal(); });
        }
    }

public:
    QString dialogSeen;
};

// The shown log is the saved file, CR LF kept, and both match the golden file of the truck.
struct GoldenCase {
    const char* profile;
    const char* golden;
};
class MaintenanceFile : public MaintenanceLog, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(MaintenanceFile, SavedFileMatchesGolden) {
    open(GetParam().profile);
    EXPECT_EQ(status(), "Select your choice");
    EXPECT_TRUE(boxes.shown().empty()) << boxTexts().toStdString();
    expectRecordText(control<QPlainTextEdit>("Text1"));
    const auto path = home.root() / "log.MTN";
    fileDialogs.answerPath(QString::fromStdString(path.string()));
    click("Save");
    ASSERT_EQ(fileDialogs.asked().size(), 1u);
    EXPECT_EQ(fileDialogs.asked()[0].dir, QDir::home().filePath("KDSN4242.MTN"));
    EXPECT_TRUE(fileDialogs.asked()[0].filter.startsWith("Maint Files (*.mtn)"));
    const std::string saved = fileText(path);
    // KDOR_WRITE_GOLDEN=1 writes the golden file anew (to be reviewed before it is committed).
    if (std::getenv("KDOR_WRITE_GOLDEN"))
        std::ofstream(golden(GetParam().golden), std::ios::binary) << saved;
    EXPECT_EQ(saved, fileText(golden(GetParam().golden)));
    EXPECT_TRUE(boxes.shown().empty());
    // The text box shows the same lines (its line ends are its own).
    std::string savedLf = saved;
    for (std::size_t at; (at = savedLf.find("\r\n")) != std::string::npos;)
        savedLf.replace(at, 2, "\n");
    EXPECT_EQ(shownBytes(), savedLf);
}

INSTANTIATE_TEST_SUITE_P(Steps, MaintenanceFile,
                         ::testing::Values(GoldenCase{"maintenance_log.json", "maintenance_36.MTN"},
                                           GoldenCase{"maintenance_log_step45.json",
                                                      "maintenance_45.MTN"}),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             return info.index == 0 ? "Step36" : "Step45";
                         });

TEST_F(MaintenanceLog, ReadsInOrderBetweenLinkMessagesOncePerShowing) {
    loadTruck("maintenance_log.json");
    started();
    ASSERT_TRUE(window->open(tvx3::records::MaintenanceLogCommand));
    std::vector<int> expected{262, 262, 266, 220, 249, 248, 731, 26, 4};
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            expected.push_back(k == 1 ? 8 : 10);
        for (int n : DueEntries)
            expected.push_back(n + k);
    }
    for (int entry : {733, 738, 26})
        expected.push_back(entry);
    EXPECT_EQ(ramMonitorReads(), expected);
    EXPECT_EQ(tableReads(), (std::vector<int>{50, 50, 49, 7, 48}));
    EXPECT_TRUE(loadFramed());
    // The link-on messages go before the first read, the link-offs after the last.
    const auto received = truck().received();
    const auto isLink = [](const Bytes& m) { return m.size() >= 6 && m[3] == 73; };
    const auto isRead = [](const Bytes& m) { return m.size() >= 6 && m[3] == 95; };
    const auto firstRead = std::find_if(received.begin(), received.end(), isRead);
    const auto lastRead = std::find_if(received.rbegin(), received.rend(), isRead).base();
    std::vector<Bytes> before;
    std::copy_if(received.begin(), firstRead, std::back_inserter(before), isLink);
    ASSERT_GE(before.size(), 2u);
    EXPECT_EQ(before[before.size() - 2][2], 128);
    EXPECT_EQ(before[before.size() - 1][2], 142);
    EXPECT_EQ(before[before.size() - 1][5], 255);
    EXPECT_EQ(std::count_if(lastRead, received.end(), isLink), 2);
    EXPECT_TRUE(boxes.shown().empty());

    // Another activation (a box closed over it) reads nothing.
    truck().clearReceived();
    log()->Form_Activate();
    window->activateWindow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ramMonitorReads().empty());
    EXPECT_TRUE(tableReads().empty());

    click("Back");
    EXPECT_NE(screen("DiagnosticToolsMenu"), nullptr);
    EXPECT_EQ(status(), "");
}

TEST_F(MaintenanceLog, NaturalGasStepReadsNoSecondLabelAndNoSensorFlags) {
    loadTruck("maintenance_log_step45.json");
    started();
    ASSERT_TRUE(window->open(tvx3::records::MaintenanceLogCommand));
    const std::vector<int> reads = ramMonitorReads();
    ASSERT_GE(reads.size(), 6u);
    EXPECT_EQ(std::vector<int>(reads.begin(), reads.begin() + 5),
              (std::vector<int>{262, 266, 220, 249, 248}));
    // Sensors not installed: the enabled flag and the second status word are not read.
    EXPECT_EQ(reads.back(), 733);
    EXPECT_EQ(std::count(reads.begin(), reads.end(), 26), 1);
    // Customer item 1 is read at position 15 after the CCV filter's entries 90 to 92.
    EXPECT_EQ(
        std::find(reads.begin(), reads.end(), 125) - std::find(reads.begin(), reads.end(), 90), 1);
    EXPECT_EQ(tableReads(), (std::vector<int>{50, 49, 7, 48}));
}

// A read with no reply ends the load: nothing read after it, the status line says so once,
// the kernel's box at most once, and everything not read shows N/A.
struct Silence {
    const char* what;
    int after;                      // RAM-monitor requests answered first
    int lastEntry;                  // the entry whose read went unanswered
    int requests;                   // its requests: 3 for a value, 6 for a table's number
    std::vector<std::string> shown; // runs of lines of the log as shown
};
class SilentTruck : public MaintenanceLog, public ::testing::WithParamInterface<Silence> {};

TEST_P(SilentTruck, EndsTheLoadAndShowsNotAvailable) {
    loadTruck("maintenance_log.json");
    started();
    side(142)->setFault(sim::Request::ramMonitorRead,
                        {.kind = sim::ReplyFault::Kind::silence, .after = GetParam().after});
    ASSERT_TRUE(window->open(tvx3::records::MaintenanceLogCommand));
    const std::vector<int> reads = ramMonitorReads();
    ASSERT_EQ(reads.size(), std::size_t(GetParam().after + GetParam().requests));
    for (std::size_t i = std::size_t(GetParam().after); i < reads.size(); ++i)
        EXPECT_EQ(reads[i], GetParam().lastEntry);
    EXPECT_EQ(status(), tvx3::records::MaintenanceReadFailed);
    EXPECT_LE(boxes.shown().size(), 1u);
    EXPECT_TRUE(control("Back")->isEnabled());
    EXPECT_TRUE(control("Save")->isEnabled());
    EXPECT_TRUE(control("Pause")->isEnabled());
    const std::string shown = shownBytes();
    for (const std::string& lines : GetParam().shown)
        EXPECT_NE(shown.find(lines), std::string::npos) << lines << "\nin\n" << shown;
    EXPECT_EQ(shown.find("Sentrix"), std::string::npos);
}

const std::string NoValues = row("    Distance (miles)", " N/A", " N/A") +
                             row("    Engine (hours)", " N/A", " N/A") +
                             row("    Interval", " N/A", " N/A");

INSTANTIATE_TEST_SUITE_P(
    Reads, SilentTruck,
    ::testing::Values(
        // Nothing read: default labels, no alert marks.
        Silence{"FirstLabel",
                0,
                262,
                6,
                {"VIN: N/A" + std::string(37, ' ') + "\n\n",
                 NoValues + titleRow("Customer Defined 1") + NoValues +
                     titleRow("Customer Defined 2")}},
        // Every due distance read, the current engine seconds not.
        Silence{"EngineSeconds",
                24,
                8,
                3,
                {titleRow("Oil Change ALERT ISSUED") +
                 row("    Distance (miles)", "-1200", " 26200") +
                 row("    Engine (hours)", " N/A", " N/A") + row("    Interval", " N/A", " N/A")}}),
    [](const ::testing::TestParamInfo<Silence>& info) { return info.param.what; });

TEST_F(MaintenanceLog, ResetOpensTheDialogAndReloadsWhenItCloses) {
    open();
    // The buttons: captions, status-line hints and help topics.
    struct Button {
        const char* name;
        const char* caption;
        const char* hint;
        int help;
    };
    for (const Button& b :
         {Button{"Pause", "Reset", "Reset", -1}, Button{"Save", "Save", "Save", 185},
          Button{"Back", "Back", "Back", -1}}) {
        EXPECT_EQ(control(b.name)->text(), b.caption) << b.name;
        EXPECT_EQ(control(b.name)->property("statusHint").toString(), b.hint) << b.name;
        EXPECT_EQ(control(b.name)->property("hintHelp").toInt(), b.help) << b.name;
    }
    EXPECT_TRUE(control<QPlainTextEdit>("Text1")->isReadOnly());
    auto* screenBefore = log();
    truck().clearReceived();
    closeNextDialog();
    click("Pause");
    EXPECT_EQ(dialogSeen, "MaintReset");
    EXPECT_EQ(log(), screenBefore);
    EXPECT_EQ(platform::helpContextId(log()), 181);
    // Read once more, in full, between link messages: 54 values and 5 table numbers.
    EXPECT_EQ(ramMonitorReads().size(), 59u);
    EXPECT_EQ(tableReads().size(), 5u);
    EXPECT_TRUE(loadFramed());
    EXPECT_TRUE(control("Pause")->isEnabled());
}

// The Fuel Filter block of the shown log: its label line and the three value lines.
std::vector<std::string> fuelFilterBlock(const std::string& shown) {
    std::vector<std::string> lines;
    std::size_t at = shown.find("\nFuel Filter");
    if (at == std::string::npos)
        return lines;
    for (int i = 0; i < 4; ++i) {
        const std::size_t begin = at + 1;
        at = shown.find('\n', begin);
        lines.push_back(shown.substr(begin, at - begin));
    }
    return lines;
}

// Since Last of a value line: the text from column 46 on, without the padding.
std::string sinceLast(const std::string& line) {
    std::string out = line.size() > 46 ? line.substr(46) : std::string();
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

TEST_F(MaintenanceLog, AnItemResetMovesTheDuePointAndTheReloadedLogShowsIt) {
    open();
    const std::vector<std::string> before = fuelFilterBlock(shownBytes());
    ASSERT_EQ(before.size(), 4u) << shownBytes();
    ASSERT_EQ(sinceLast(before[1]), " 10679");
    const Bytes dueBefore = *side(142)->entry(195);
    // In the dialog: Fuel Filter, confirmed; then the dialog is closed.
    boxes.answer(platform::MsgBoxResult::Yes);
    QString dialogName;
    std::function<void()> act = [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) {
            QTimer::singleShot(10, act);
            return;
        }
        dialogName = d->objectName();
        if (auto* b = d->findChild<QPushButton*>("Command3"))
            b->click();
        d->reject();
    };
    QTimer::singleShot(0, act);
    truck().clearReceived();
    click("Pause");
    EXPECT_EQ(dialogName, "MaintReset");
    // The truck took the request for index 195 and moved the item's due distance.
    bool requested = false;
    for (const Bytes& m : truck().received())
        requested = requested || (m.size() >= 8 && m[2] == 142 && m[3] == 83 && m[5] == 3 &&
                                  m[6] == 195 && m[7] == 0);
    EXPECT_TRUE(requested);
    EXPECT_NE(*side(142)->entry(195), dueBefore);
    // The log was read again: with the due point now one interval ahead, nothing has passed
    // since the reset.
    EXPECT_TRUE(loadFramed());
    const std::vector<std::string> after = fuelFilterBlock(shownBytes());
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(sinceLast(after[1]), " 0");
    EXPECT_EQ(sinceLast(after[3]), " 0 days");
    EXPECT_NE(after[1], before[1]);
}

TEST_F(MaintenanceLog, PredictiveOilChangeSwitchedShowsZeroForOilAndFilter) {
    loadTruck("maintenance_log.json");
    started();
    tvx3::programData().PocChanged = true;
    ASSERT_TRUE(window->open(tvx3::records::MaintenanceLogCommand));
    const std::string shown = shownBytes();
    EXPECT_NE(shown.find(titleRow("Predictive Oil Change") +
                         row("    Distance (miles)", " 0", " 0") +
                         row("    Engine (hours)", " 0", " 0") +
                         row("    Interval", " 0 days", " 0 days")),
              std::string::npos)
        << shown;
    // The other items keep their values.
    EXPECT_NE(shown.find(row("    Distance (miles)", "-1200", " 26200")), std::string::npos);
}

TEST_F(MaintenanceLog, SaveOverwriteAndFailures) {
    open();
    const auto path = home.root() / "old.MTN";
    { std::ofstream(path, std::ios::binary) << "old contents"; }
    fileDialogs.answerPath(QString::fromStdString(path.string()));
    boxes.answer(MsgBoxResult::No);
    click("Save");
    EXPECT_EQ(fileText(path), "old contents");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "The file " + QString::fromStdString(path.string()) +
                                         " already exists. Do you wish to overwrite it?");
    EXPECT_EQ(boxes.shown()[0].title, "Save");
    EXPECT_FALSE(fileDialogs.asked().back().asksOverwrite) << "the question is asked once";

    // Yes: exactly the log, however long the old file was.
    { std::ofstream(path, std::ios::binary) << std::string(20000, 'x'); }
    fileDialogs.answerPath(QString::fromStdString(path.string()));
    boxes.answer(MsgBoxResult::Yes);
    click("Save");
    EXPECT_EQ(fileText(path), log()->logText());

    const auto missing = home.root() / "no-such-folder" / "x.MTN";
    fileDialogs.answerPath(QString::fromStdString(missing.string()));
    click("Save");
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_TRUE(boxes.shown()[2].text.startsWith("Could not save " +
                                                 QString::fromStdString(missing.string()) + ": "));
    EXPECT_GT(boxes.shown()[2].text.size(),
              QString("Could not save " + QString::fromStdString(missing.string()) + ": ").size());
    EXPECT_EQ(boxes.shown()[2].title, "Save");

    // A cancelled dialog writes nothing and says nothing.
    fileDialogs.answerCancel();
    click("Save");
    EXPECT_EQ(boxes.shown().size(), 3u);
}

TEST_F(MaintenanceLog, FileNameKeepsTheSafeCharactersOfTheChassisSerial) {
    loadTruck("maintenance_log.json");
    for (int i = 0; i < 6; ++i)
        side(142)->setEntry(static_cast<std::uint16_t>(345 + i),
                            Bytes{static_cast<std::uint8_t>("A/B*-1"[i])});
    started();
    ASSERT_TRUE(window->open(tvx3::records::MaintenanceLogCommand));
    fileDialogs.answerCancel();
    click("Save");
    ASSERT_EQ(fileDialogs.asked().size(), 1u);
    EXPECT_EQ(fileDialogs.asked()[0].dir, QDir::home().filePath("KDAB-1.MTN"));
    EXPECT_TRUE(boxes.shown().empty());
}

// A full load at step 36 with the sensors on: the reads the load time is made of (the time
// itself is measured by bench/records/maintenance_log_load_bench).
TEST_F(MaintenanceLog, AFullLoadMakesItsValueAndTableReads) {
    loadTruck("maintenance_log.json");
    started();
    ASSERT_TRUE(window->open(tvx3::records::MaintenanceLogCommand));
    const std::size_t tables = tableReads().size();
    EXPECT_EQ(ramMonitorReads().size() - tables, 54u);
    EXPECT_EQ(tables, 5u);
}

} // namespace

// On the default truck the Oil Change alert is issued; its reset ends it: the truck's status
// word loses the item's bit, and the log read again shows no alert for it while the other
// items keep theirs.
TEST_F(MaintenanceLog, AnItemResetEndsItsAlertOnTheDefaultTruck) {
    open("default.json");
    const std::string before = shownBytes();
    ASSERT_NE(before.find("Oil Change ALERT ISSUED"), std::string::npos) << before;
    ASSERT_NE(before.find("Gear Oil ALERT ISSUED"), std::string::npos) << before;
    ASSERT_EQ(side(142)->entry(26), (Bytes{0x02, 0x24, 0x40, 0x00}));
    boxes.answer(platform::MsgBoxResult::Yes);
    std::function<void()> act = [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) {
            QTimer::singleShot(10, act);
            return;
        }
        if (auto* b = d->findChild<QPushButton*>("Command1"))
            b->click();
        d->reject();
    };
    QTimer::singleShot(0, act);
    truck().clearReceived();
    click("Pause");
    EXPECT_EQ(side(142)->maintResets(), std::vector<std::uint16_t>{155});
    // Bit 1 (Oil Change) cleared; the other alerts and the sensor states kept.
    EXPECT_EQ(side(142)->entry(26), (Bytes{0x00, 0x24, 0x40, 0x00}));
    EXPECT_TRUE(loadFramed());
    const std::string after = shownBytes();
    EXPECT_EQ(after.find("Oil Change ALERT ISSUED"), std::string::npos) << after;
    EXPECT_NE(after.find(titleRow("Oil Change")), std::string::npos) << after;
    EXPECT_NE(after.find("Gear Oil ALERT ISSUED"), std::string::npos) << after;
}

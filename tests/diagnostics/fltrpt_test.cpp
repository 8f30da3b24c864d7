// The fault reporter screen: records of both modes, print, save and clear, against the
// simulated truck.
#include "fault_reporter_truck.h"
#include "tvx3_fixture.h"

#include "forms/twips.h"

#include "hub_check.h"

#include "diagnostics/shell/defaultcontroller.h"
#include "diagnostics/shell/faultreport.h"
#include "diagnostics/shell/frmfltrpt.h"

#include "profile.h"

#include <QTableWidget>

#include <ctime>

using namespace tvx3test;
using platform::MsgBoxResult;

namespace {

// Three tests compare the whole box text with this string, so the double space after the first
// sentence counts.
const QString Cleared = "Fault Reporter is cleared.  It is recommended that you clear ECU fault "
                        "tables so that they and the fault reporter stay synchronized.";

// A fault of the engine controller that the dictionary knows.
ReportRecord coolantRecord() {
    // Fields hold raw counts, not display values. The first test puts this record in column 5 and
    // checks the converted figures, so a change here moves those expectations and the golden file
    // with them.
    ReportRecord r;
    r.time = 1700000000; // 11/14/2023 10:13:20 PM UTC
    // Shown as 621.4 miles, which is what 1000 km comes to, so one count is worth 0.01 km.
    r.odometer = 100000;
    r.mid = 128;
    r.number = 110;
    r.fmi = 0;
    r.duration = 12;
    // 412 counts make one mile per hour, so the product 22660 must be shown as 55.
    r.vehicleSpeed = 412 * 55;
    // This number never reaches the screen: bit 0 of faulted is set below, so the row reads
    // "Faulted" instead.
    r.engineSpeed = 12345;
    r.pedalPosition = 1000;
    r.switches = {0x01, 0x80, 0x01};
    r.intakeTemp = 200;
    r.coolantTemp = 190;
    // Unlike the other two temperatures, which are shown as stored, this one counts in quarter
    // degrees: 300 / 4 = 75.
    r.ambientTemp = 300;
    // Counts of 0.05 V: 280 * 0.05 = 14.
    r.systemVoltage = 280;
    // The shown load is the count less 125, so 225 gives 100 and the 0 in unknownRecord gives
    // -125.
    r.engineLoad = 225;
    // The highest and the lowest bit are set, which is why the first and the last speed control
    // rows checked, 43 and 50, are on while row 44 is inactive.
    r.speedControl = 0x81;
    r.faulted = 0x01; // engine speed
    // The entries are seconds after the record's time: 10:13:20 plus 30 gives 10:13:50 for the
    // second occurrence. A zero entry means there was no such occurrence and is shown as N/A.
    r.occurrences = {30, 0, 0, 0, 0, 0, 0, 0};
    return r;
}

// A code the dictionary does not know, PID 300 (byte 9 = 44 with the 256 extension), after
// 2038.
ReportRecord unknownRecord() {
    ReportRecord r;
    // Above 2147483647, the largest signed 32-bit value, so a reader that treats the time as
    // signed would put this record before 1970 and sort it last instead of first.
    r.time = 2415919104u; // 7/23/2046 12:38:24 AM UTC
    r.mid = 142;
    r.number = 300;
    r.fmi = 9;
    r.engineLoad = 0;
    return r;
}

} // namespace

// Runs the reporter screen with TZ fixed to UTC, because the expected times are literal local
// times. Tests install records on the simulated truck, open the screen through openReporter or
// reopen, and then read the grid with cell and the traffic with linkMessages.
class FaultReporter : public Tvx3Truck {
protected:
    void SetUp() override {
        Tvx3Truck::SetUp();
        const char* tz = std::getenv("TZ");
        // The value is copied because the setenv below may invalidate the pointer that getenv
        // returned. The empty optional keeps an unset TZ apart from one set to an empty string.
        oldTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed TZ now instead of keeping the zone it has
        // already read.
        tzset();
    }
    void TearDown() override {
        // The base class closes down first, while UTC still holds, and the zone is restored after
        // that.
        Tvx3Truck::TearDown();
        if (oldTz_)
            setenv("TZ", oldTz_->c_str(), 1);
        else
            unsetenv("TZ");
        // Needed after either branch, or later tests in this process could go on with UTC.
        tzset();
    }

    // The fault reporter opened from the vehicle controller's fault table.
    tvx3::frmFltRpt* openReporter(const std::function<void()>& beforeOpening = {}) {
        // Set before the start so that the whole run, including the wait for the loaded table in
        // reopen, goes at the short interval.
        truck().setBroadcastInterval(50ms);
        started();
        click("FaultCodes");
        click("FaultTable");
        return reopen(beforeOpening);
    }
    // From the loaded controller fault table.
    tvx3::frmFltRpt* reopen(const std::function<void()>& beforeOpening = {}) {
        // The cast gives null when another screen is current. The helper then returns null, and
        // callers must assert on the result before they use it.
        auto* table = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
        if (!table || !waitFor([&] { return table->loaded(); }))
            return nullptr;
        // Drops the traffic of the controller table, so that linkMessages sees what the opening of
        // the reporter sends and nothing from before it.
        truck().clearReceived();
        // The hook runs after the table has loaded and before the click, so a reply fault set in
        // it hits the reporter's own reads and not those of the table.
        if (beforeOpening)
            beforeOpening();
        click("cmdFltRpt");
        return qobject_cast<tvx3::frmFltRpt*>(window->currentScreen());
    }
    QTableWidget* grid() const { return control<QTableWidget>("gdFaultInfo"); }
    QString cell(int row, int column) const {
        // A cell without an item and a cell with empty text both come back as an empty string, so
        // a check against "" accepts either.
        const QTableWidgetItem* item = grid()->item(row, column);
        return item ? item->text() : QString();
    }
    std::vector<std::pair<std::uint8_t, std::uint8_t>> linkMessages() {
        // Keeps the messages that have 172, 254 and 73 in bytes 0, 1 and 3, and returns byte 2,
        // the controller addressed (128 or 142), with byte 5, which is 255 on opening and 0 on
        // leaving. The length is tested first because byte 5 is read.
        std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
        for (const Bytes& m : truck().received())
            if (m.size() >= 6 && m[0] == 172 && m[1] == 254 && m[3] == 73)
                out.emplace_back(m[2], m[5]);
        return out;
    }
    std::string fileText(const std::filesystem::path& p) const {
        // Binary mode keeps carriage returns and Windows-1252 bytes as they are. A file that
        // cannot be opened reads as an empty string.
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    // Empty when TZ was not set before the test.
    std::optional<std::string> oldTz_;
};

// Four records cover the cases of occurrence mode: a code the dictionary lacks, two records of
// equal time, and an unused one.
TEST_F(FaultReporter, OccurrenceRecordsNewestFirstWithTextsAndValues) {
    ReportRecord second = coolantRecord();
    second.time = 1700000000; // same time as record 0: the higher record number goes first
    second.mid = 142;
    second.number = 84;
    installReporter(*side(142), 0x00, {coolantRecord(), ReportRecord{}, second, unknownRecord()});
    // Starts from the history value, so the 1 expected below can only come from the mode byte read
    // on opening.
    tvx3::programData().FltRptMode = 0;
    auto* s = openReporter();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "Ravoror Fault Reporter - Occurrence Mode");
    EXPECT_EQ(tvx3::programData().FltRptMode, 1);
    // Record 3 has the latest time, 2 and 0 tie and the higher number wins, and 1 has time 0 and
    // goes last. Position p is shown in grid column 2p + 1, so these records stand in columns 1,
    // 3, 5 and 7.
    EXPECT_EQ(s->displayOrder(), (tvx3::DisplayOrder{3, 2, 0, 1}));
    // The caption column, the record columns and the 45-twip separators between them.
    const int widths[] = {2000, 2500, 45, 2500, 45, 2500, 45, 2500};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(grid()->columnWidth(c), platform::twipsToPixels(widths[c])) << "column " << c;
    const auto on = linkMessages();
    ASSERT_GE(on.size(), 2u);
    // Only the last two messages are compared, since others may come before them. The size
    // assertion above keeps end() - 2 inside the vector.
    EXPECT_EQ(std::vector(on.end() - 2, on.end()),
              (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{128, 255}, {142, 255}}));

    // Column 1: the unknown code after 2038.
    EXPECT_EQ(cell(1, 1), "Vehicle Management System");
    EXPECT_EQ(cell(2, 1), "PID 300");
    EXPECT_EQ(cell(3, 1), "FMI 9");
    EXPECT_EQ(cell(4, 1), "Blink Code: N/A");
    EXPECT_EQ(cell(5, 1), "");
    EXPECT_EQ(cell(8, 1), "7/23/2046 12:38:24 AM");
    EXPECT_EQ(cell(18, 1), "-125");
    EXPECT_EQ(cell(53, 1), "N/A");
    // Column 3: PID 84 of the vehicle controller, with the severity of the reporter's table.
    EXPECT_EQ(cell(5, 3), "Data Valid but Above Limit. SLOW DOWN");
    EXPECT_EQ(cell(4, 3), "Blink Code: 1-3");
    // Column 5: the engine's coolant fault and its snapshot.
    struct Row {
        int row;
        const char* caption;
        const char* value;
    };
    // The rows pair each caption in column 0 with the value converted from coolantRecord; the raw
    // counts and their scales are explained there.
    for (const Row& r : {
             Row{1, "Controller", "Engine #1"},
             Row{2, "Subsystem", "Engine Coolant Temperature"},
             Row{4, "Blink Code", "Blink Code: 2-3"},
             Row{5, "Severity Code", "Ravoror As Soon As Possible"},
             Row{8, "Time/Date", "11/14/2023 10:13:20 PM"},
             Row{9, "Odometer (miles)", "621.4"},
             Row{10, "Duration (s)", "12"},
             Row{11, "Vehicle Speed (mph)", "55"},
             Row{12, "Engine Speed (RPM)", "Faulted"},
             Row{13, "Pedal Position (%)", "39.1"},
             Row{14, "Intake Manifold Temp.(\u00baF)", "200"},
             Row{15, "Engine Coolant Temp. (\u00baF)", "190"},
             Row{16, "Ambient Air Temp. (\u00baF)", "75"},
             Row{17, "System Voltage (V)", "14"},
             Row{18, "% Engine Load (%)", "100"},
             Row{21, "Park Brake", "Off"},
             Row{22, "Ravoror Brake", "On"},
             Row{36, "Clutch Pedal", "Pushed"},
             Row{37, "A/C Switch", "On"},
             Row{38, "Torque Limit", "Off"},
             Row{43, "Speed Control Status", "Enabled"},
             Row{44, "Set Mode Status", "Inactive"},
             Row{50, "Cruise Status", "Active"},
             Row{53, "Time/Date of 2nd Occ.", "11/14/2023 10:13:50 PM"},
             Row{54, "Time/Date of 3rd Occ.", "N/A"},
         }) {
        EXPECT_EQ(cell(r.row, 0), QString::fromUtf8(r.caption)) << r.row;
        EXPECT_EQ(cell(r.row, 5), r.value) << r.caption;
    }
    EXPECT_FALSE(cell(3, 5).isEmpty()) << "the dictionary's fault type";
    // Column 7: an unused record in occurrence mode.
    EXPECT_EQ(cell(1, 7), "No Valid Data");
    EXPECT_EQ(cell(8, 7), "");

    // Back returns to the controller fault table, answering the link-on messages.
    truck().clearReceived();
    click("cmdBack");
    EXPECT_NE(screen("DefaultController"), nullptr);
    const auto links = linkMessages();
    ASSERT_GE(links.size(), 2u);
    // The list was emptied just before Back, so the first two entries belong to leaving the
    // screen: the same controllers in the same order as on opening, now with 0 in place of 255.
    EXPECT_EQ(links[0], (std::pair<std::uint8_t, std::uint8_t>{128, 0}));
    EXPECT_EQ(links[1], (std::pair<std::uint8_t, std::uint8_t>{142, 0}));
}

// F1 opens the reporter's topic as the technician presses it: before any click into the
// screen (the focus nowhere in it) and after a click into its grid.
TEST_F(FaultReporter, FOneOpensTheReportersTopicBeforeAndAfterAClickIntoTheGrid) {
    installReporter(*side(142), 0x00, {coolantRecord()});
    tvx3::programData().FltRptMode = 0;
    ASSERT_NE(openReporter(), nullptr);
    const auto helpShown = [&] {
        // The text is returned only if the key brought up exactly one new box. No box, or two,
        // gives an empty string and fails the comparison.
        const std::size_t before = boxes.shown().size();
        press(Qt::Key_F1);
        return boxes.shown().size() == before + 1 ? boxes.shown().back().text : QString();
    };
    EXPECT_EQ(helpShown(), "Help topic 231 is not installed.") << "before a click";
    // The click goes to the viewport because a Qt scroll area receives its mouse events there and
    // not on the outer widget.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(helpShown(), "Help topic 231 is not installed.") << "after a click into the grid";
}

TEST_F(FaultReporter, HistoryModeShowsSnapshotsWithoutFaultAndTellsWhenNothingIsRecorded) {
    ReportRecord snapshot = coolantRecord();
    // A zero mid marks a snapshot without a fault. The record keeps its occurrence entry of 30, so
    // the blank row 53 below shows that the missing fault suppresses it.
    snapshot.mid = 0;
    // Bit 0 of the mode byte selects history mode and bit 7 says that something was recorded, so
    // 0x81 is history with data.
    installReporter(*side(142), 0x81, {snapshot, ReportRecord{}, ReportRecord{}, ReportRecord{}});
    auto* s = openReporter();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "Ravoror Fault Reporter - History Mode");
    EXPECT_EQ(tvx3::programData().FltRptMode, 0);
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_EQ(cell(2, 1), "");
    EXPECT_EQ(cell(8, 1), "11/14/2023 10:13:20 PM");
    EXPECT_EQ(cell(11, 1), "55");
    EXPECT_EQ(cell(53, 1), "") << "no occurrences without a fault";
    EXPECT_EQ(cell(1, 3), "No Valid Data") << "time 0";

    // Bit 7 clear: no record is read; only the notice and Back.
    click("cmdBack");
    installReporter(*side(142), 0x01, {coolantRecord(), {}, {}, {}});
    ASSERT_NE(reopen(), nullptr);
    const auto reads = ramMonitorReads();
    EXPECT_EQ(std::count(reads.begin(), reads.end(), 726), 0);
    auto* label = control<QLabel>("lblInvalid");
    // isVisibleTo asks whether the widget would show if its screen did, so the answer does not
    // depend on the window really being on display.
    EXPECT_TRUE(label->isVisibleTo(window->currentScreen()));
    EXPECT_EQ(label->text(), "No Faults recorded, No Fault Report Data Available");
    for (const char* hidden : {"gdFaultInfo", "cmdPrint", "cmdSave", "cmdClear"})
        EXPECT_FALSE(control<QWidget>(hidden)->isVisibleTo(window->currentScreen())) << hidden;
    EXPECT_TRUE(control("cmdBack")->isVisibleTo(window->currentScreen()));
}

// The two failures differ. Without records the mode is still known, so captions are filled and
// each record column says No Valid Data; without the mode no grid content is built at all.
TEST_F(FaultReporter, UnreadableRecordsShowNoValidDataAndAnUnreadableModeLeavesTheGridEmpty) {
    installReporter(*side(142), 0x00, {coolantRecord(), {}, {}, {}});
    ASSERT_NE(openReporter([&] { side(142)->setFault(sim::Request::tableRead, {}); }), nullptr);
    EXPECT_EQ(window->PromptBox()->text(), "Failed to read fault report data");
    for (int c : {1, 3, 5, 7})
        EXPECT_EQ(cell(1, c), "No Valid Data") << c;
    EXPECT_EQ(cell(0, 0), "FAULT DESCRIPTION");

    // The fault has to go before Back, because reopen waits for the controller table to load
    // again.
    side(142)->clearFaults();
    click("cmdBack");
    // Set to the occurrence value so that a failed mode read which reset it to 0 would be noticed.
    tvx3::programData().FltRptMode = 1;
    auto* s = reopen([&] { side(142)->setFault(sim::Request::ramMonitorRead, {}); });
    ASSERT_NE(s, nullptr);
    side(142)->clearFaults();
    EXPECT_EQ(window->PromptBox()->text(), "Failed to read fault report mode");
    EXPECT_EQ(s->windowTitle(), "Ravoror Fault Reporter");
    EXPECT_EQ(tvx3::programData().FltRptMode, 1) << "kept";
    EXPECT_EQ(cell(0, 0), "");

    // Clear without a mode byte read on opening: the reset command only.
    truck().clearReceived();
    boxes.answer(MsgBoxResult::Ok);
    click("cmdClear");
    EXPECT_EQ(side(142)->resetCommands().back(), (std::pair<std::uint8_t, std::uint8_t>{1, 5}));
    // Bit 7 is still set here. A clear that writes the mode byte drops that bit, so 0x85 shows
    // that no write took place.
    EXPECT_EQ(side(142)->ramImage(UnprotectedTable)->at(4), 0x85);
}

TEST_F(FaultReporter, SavedFileMatchesTheGoldenFile) {
    // This record is older than record 0, so the file holds the records in the order 3, 0, 2, 1.
    ReportRecord snapshot = coolantRecord();
    snapshot.time = 1600000000;
    installReporter(*side(142), 0x00, {coolantRecord(), ReportRecord{}, snapshot, unknownRecord()});
    ASSERT_NE(openReporter(), nullptr);
    const auto file = home.root() / "report.frd";
    // Answers are queued before the click, because the dialogs open and take them while the click
    // is still being handled.
    fileDialogs.answerPath(QString::fromStdString(file.string()));
    boxes.answer(MsgBoxResult::Ok);
    click("cmdSave");
    ASSERT_EQ(fileDialogs.asked().size(), 1u);
    EXPECT_TRUE(fileDialogs.asked()[0].dir.endsWith("/KDK30412.FRD"))
        << fileDialogs.asked()[0].dir.toStdString();
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().back().text, "Fault Reporter data saved.");
    const std::string saved = fileText(file);
    const auto goldenFile = std::filesystem::path(KDOR_GOLDEN_DIR) / "fltrpt.frd";
    // With this variable set, the output becomes the new golden file and the comparison below then
    // reads back what was just written, so such a run only regenerates the file.
    if (std::getenv("KDOR_WRITE_GOLDEN"))
        std::ofstream(goldenFile, std::ios::binary) << saved;
    const std::string golden = fileText(goldenFile);
    // A missing golden file reads as empty and is stopped here.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(saved, golden);
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 264);
    // The literal is split because a hex escape takes every hex digit that follows, and the F
    // would become part of it. UTF-8 would put a further byte between the bracket and \xba, so
    // this search finds the single-byte form only.
    EXPECT_NE(saved.find("Intake Manifold Temp.(\xba"
                         "F)"),
              std::string::npos)
        << "Windows-1252";

    // An existing, longer file: No leaves it, Yes replaces it whole.
    {
        std::ofstream old(file, std::ios::binary);
        // Longer than the report, so that any tail left behind by an overwrite without truncation
        // would break the comparison with the golden file.
        old << std::string(100000, 'x');
    }
    fileDialogs.answerPath(QString::fromStdString(file.string()));
    boxes.answer(MsgBoxResult::No);
    const std::size_t before = boxes.shown().size();
    click("cmdSave");
    ASSERT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(boxes.shown().back().text,
              QString::fromStdString("The file " + file.string() +
                                     " already exists. Do you wish to overwrite it?"));
    EXPECT_EQ(boxes.shown().back().title, "Save");
    EXPECT_FALSE(fileDialogs.asked().back().asksOverwrite) << "the question is asked once";
    EXPECT_EQ(fileText(file).size(), 100000u);
    fileDialogs.answerPath(QString::fromStdString(file.string()));
    // Two boxes follow in this order: the overwrite question takes Yes, the notice that the data
    // was saved takes Ok.
    boxes.answer(MsgBoxResult::Yes).answer(MsgBoxResult::Ok);
    click("cmdSave");
    EXPECT_EQ(fileText(file), golden);

    // Cancelled: nothing written, nothing said.
    const std::size_t shown = boxes.shown().size();
    // No box answer is queued, since a cancelled file dialog must not lead to a box.
    fileDialogs.answerCancel();
    click("cmdSave");
    EXPECT_EQ(boxes.shown().size(), shown);
}

TEST_F(FaultReporter, PrintsFourPagesToPdfAndReportsACancelledDialog) {
    installReporter(*side(142), 0x00, {coolantRecord(), {}, {}, unknownRecord()});
    auto* s = openReporter();
    ASSERT_NE(s, nullptr);
    const std::string third = s->page(3, true);
    EXPECT_NE(third.find("\r\r"), std::string::npos);
    EXPECT_TRUE(third.ends_with("\r\nPage 3 of 4\r\n"));
    // The flag decides whether the page footer is added; without it the word Page occurs nowhere
    // in the text.
    EXPECT_EQ(s->page(3, false).find("Page"), std::string::npos);

    const auto pdf = home.root() / "report.pdf";
    fileDialogs.answerPrintToPdf(QString::fromStdString(pdf.string()));
    const std::size_t before = boxes.shown().size();
    click("cmdPrint");
    EXPECT_EQ(boxes.shown().size(), before);
    const std::string printed = fileText(pdf);
    ASSERT_TRUE(printed.starts_with("%PDF"));
    std::size_t pages = 0;
    // The line feed in the search text keeps out "/Type /Pages", the node of the page tree, which
    // would otherwise be counted too.
    for (std::size_t at = 0; (at = printed.find("/Type /Page\n", at)) != std::string::npos; ++at)
        ++pages;
    // Used when the writer puts something other than a line feed after the type. Here the page
    // tree node is left out by comparing all 12 characters of "/Type /Pages".
    if (pages == 0)
        for (std::size_t at = 0; (at = printed.find("/Type /Page", at)) != std::string::npos; ++at)
            if (printed.compare(at, 12, "/Type /Pages") != 0)
                ++pages;
    EXPECT_EQ(pages, 4u);

    fileDialogs.answerCancel();
    boxes.answer(MsgBoxResult::Ok);
    click("cmdPrint");
    // The successful print added no box, so the count taken before it still serves: the cancelled
    // dialog adds exactly one.
    ASSERT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(boxes.shown().back().text, "An error occurred while attempting to Print.  Make sure "
                                         "printer is on line and ready, then try again.");
}

TEST_F(FaultReporter, ClearWithAReplyARefusalAndSilence) {
    installReporter(*side(142), 0x81, {coolantRecord(), {}, {}, {}});
    // Every data byte is 0x11, so a write to the mode byte at offset 4 stands out, and so does one
    // that spills into its neighbour.
    side(142)->addTable(UnprotectedTable, unprotectedImage(Bytes(21, 0x11)), 234);
    ASSERT_NE(openReporter(), nullptr);

    // Silence: failed, nothing written, the records still shown.
    sim::ReplyFault silence;
    // A default ReplyFault means that no reply comes. The two failing attempts come first because
    // the successful one wipes the records they check.
    side(142)->setFault(sim::Request::resetCommand, silence);
    std::size_t before = boxes.shown().size();
    click("cmdClear");
    EXPECT_EQ(window->PromptBox()->text(), "Failed to clear fault reporter");
    EXPECT_EQ(boxes.shown().size(), before);
    EXPECT_EQ(cell(2, 1), "Engine Coolant Temperature");
    EXPECT_EQ(side(142)->ramImage(UnprotectedTable)->at(4), 0x11);

    // Refusal: the kernel's own message, then the same.
    sim::ReplyFault refusal;
    refusal.kind = sim::ReplyFault::Kind::refusal;
    side(142)->setFault(sim::Request::resetCommand, refusal);
    boxes.answer(MsgBoxResult::Ok);
    before = boxes.shown().size();
    click("cmdClear");
    ASSERT_EQ(boxes.shown().size(), before + 1);
    EXPECT_EQ(boxes.shown().back().text, "Failed to reset trip");
    EXPECT_EQ(window->PromptBox()->text(), "Failed to clear fault reporter");
    EXPECT_EQ(cell(2, 1), "Engine Coolant Temperature");

    // A reply: the mode byte as the controller holds it now, without bit 7, not saved.
    side(142)->clearFaults();
    // Differs from the 0x81 present on opening. Clear must read the byte again: 0x83 without bit 7
    // is the 0x03 expected below, while the old value would have given 0x01.
    side(142)->setEntry(728, Bytes{0x83});
    boxes.answer(MsgBoxResult::Ok);
    click("cmdClear");
    EXPECT_EQ(boxes.shown().back().text, Cleared);
    EXPECT_EQ(boxes.shown().back().title, "ATTENTION");
    EXPECT_EQ(side(142)->ramImage(UnprotectedTable)->at(4), 0x03);
    // The stored copy keeps 0x11, and so does the next byte in RAM, so the write touches one byte
    // and is not made permanent.
    EXPECT_EQ(side(142)->eepromImage(UnprotectedTable)->at(4), 0x11);
    EXPECT_EQ(side(142)->ramImage(UnprotectedTable)->at(5), 0x11);
    for (int c : {1, 3, 5, 7})
        EXPECT_EQ(cell(1, c), "No Valid Data") << c;
    auto* s = qobject_cast<tvx3::frmFltRpt*>(window->currentScreen());
    ASSERT_NE(s, nullptr);
    // The text for printing must follow the cleared state as well, not just the grid.
    EXPECT_NE(s->page(1, false).find("No Valid Data"), std::string::npos);
}

TEST_F(FaultReporter, OpenedFromActiveFaultsClearsOccurrenceModeWithoutATableWriteAndReturns) {
    installReporter(*side(142), 0x00, {coolantRecord(), {}, {}, {}});
    side(142)->addTable(UnprotectedTable, unprotectedImage(Bytes(21, 0x11)), 234);
    truck().setBroadcastInterval(50ms);
    started();
    click("FaultCodes");
    click("ActiveFaults");
    ASSERT_NE(screen("ActFaults"), nullptr);
    click("cmdFltRpt");
    ASSERT_NE(screen("frmFltRpt"), nullptr);
    // Records which screen opened the reporter; Back at the end of the test has to return to the
    // active faults and not to the controller table.
    EXPECT_EQ(tvx3::programData().FltRptCaller, 7);
    boxes.answer(MsgBoxResult::Ok);
    click("cmdClear");
    EXPECT_EQ(side(142)->resetCommands().back(), (std::pair<std::uint8_t, std::uint8_t>{1, 5}));
    // In occurrence mode the reset command alone clears the reporter, so the table keeps its byte.
    EXPECT_EQ(side(142)->ramImage(UnprotectedTable)->at(4), 0x11);
    EXPECT_EQ(boxes.shown().back().text, Cleared);
    click("cmdBack");
    EXPECT_NE(screen("ActFaults"), nullptr);
}

TEST_F(FaultReporter, TruckProfilesOfBothModes) {
    struct Case {
        const char* profile;
        const char* title;
        std::vector<std::tuple<int, int, const char*>> cells; // row, column, text
    };
    // The cells also check the occurrence arithmetic on profile data, such as 9:15:00 plus 45
    // seconds in row 53. An empty controller cell beside a filled time is a history snapshot
    // without a fault.
    for (const Case& k : {
             Case{"fault_reporter_occurrence.json",
                  "Ravoror Fault Reporter - Occurrence Mode",
                  {{1, 1, "Vehicle Management System"},
                   {5, 1, "Data Valid but Above Limit. SLOW DOWN"},
                   {8, 1, "6/1/2024 11:02:30 AM"},
                   {11, 1, "Faulted"},
                   {1, 3, "Engine #1"},
                   {2, 3, "Engine Coolant Temperature"},
                   {8, 3, "6/1/2024 9:15:00 AM"},
                   {53, 3, "6/1/2024 9:15:45 AM"},
                   {8, 5, "5/30/2024 4:40:00 PM"},
                   {1, 7, "No Valid Data"}}},
             Case{"fault_reporter_history.json",
                  "Ravoror Fault Reporter - History Mode",
                  {{1, 1, "Vehicle Management System"},
                   {8, 1, "6/1/2024 10:05:00 AM"},
                   {53, 1, "6/1/2024 10:05:10 AM"},
                   {1, 3, ""},
                   {8, 3, "6/1/2024 10:00:00 AM"},
                   {11, 3, "55"},
                   {1, 5, "No Valid Data"},
                   {1, 7, "No Valid Data"}}},
         }) {
        SCOPED_TRACE(k.profile);
        sim::loadProfileFile(truck(), std::filesystem::path(KDOR_SIM_PROFILES_DIR) / k.profile);
        auto* s = openReporter();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->windowTitle(), k.title);
        for (const auto& [row, column, expected] : k.cells)
            EXPECT_EQ(cell(row, column), QString::fromUtf8(expected)) << row << ", " << column;
        // openReporter starts the program anew for each profile, so the window is destroyed and
        // then the port closed before the next round.
        window.reset();
        session::Close_Port();
    }
}

TEST_F(FaultReporter, ControllerTableClearDecidesByTheModeByteJustReadAndReportsASilentReset) {
    installReporter(*side(142), 0x04, {}); // occurrence mode on the controller
    side(142)->addTable(UnprotectedTable, unprotectedImage(Bytes(21, 0x84)), 234);
    // A stale value that means history. If Clear trusted it, the table byte would be written
    // without bit 7, as 0x04; the 0x84 found below shows that the controller's own byte decided.
    tvx3::programData().FltRptMode = 0; // the reporter screen not opened in this run
    truck().setBroadcastInterval(50ms);
    started();
    click("FaultCodes");
    click("FaultTable");
    auto* table = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitFor([&] { return table->loaded(); }));
    boxes.answer(MsgBoxResult::Ok);
    click("ClearFaultCodes");
    EXPECT_EQ(side(142)->resetCommands().back(), (std::pair<std::uint8_t, std::uint8_t>{1, 5}));
    EXPECT_EQ(side(142)->ramImage(UnprotectedTable)->at(4), 0x84) << "nothing written";
    EXPECT_NE(screen("FltMenu"), nullptr);

    // No reply to the reset: said in the status line, the screen stays.
    side(142)->setFault(sim::Request::resetCommand, {});
    click("FaultTable");
    // The menu was shown in between, so the earlier pointer must not be used; the current screen
    // is looked up again.
    table = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitFor([&] { return table->loaded(); }));
    boxes.answer(MsgBoxResult::Ok);
    click("ClearFaultCodes");
    EXPECT_EQ(window->PromptBox()->text(), "Failed to clear fault reporter");
    EXPECT_NE(screen("DefaultController"), nullptr);
}

// Every caption of the fault reporter window fits its control, in both modes.
TEST_F(FaultReporter, CaptionsFitInBothModes) {
    for (const std::uint8_t mode : {0x00, 0x81}) {
        SCOPED_TRACE(int(mode));
        installReporter(*side(142), mode,
                        {coolantRecord(), ReportRecord{}, ReportRecord{}, unknownRecord()});
        // Only the first round starts the program. The second opens the reporter from the
        // controller table, which the Back at the end of the first round returned to.
        tvx3::frmFltRpt* s = mode == 0 ? openReporter() : reopen();
        ASSERT_NE(s, nullptr);
        hubtest::expectCaptionsFit(window.get());
        click("cmdBack");
    }
}

// The default truck's reporter cleared as a technician clears it: the controller's records and
// the faults they captured are gone, so the fault table marks no fault and the reporter,
// opened again, shows no record.
TEST_F(FaultReporter, ClearOnTheDefaultTruckLeavesNoRecordAndNoMark) {
    sim::loadProfile(truck(), sim::defaultProfile());
    truck().setBroadcastInterval(50ms);
    started();
    click("FaultCodes");
    click("FaultTable");
    auto* table = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitFor([&] { return table->loaded(); }));
    // The mark has to be there before the clear, or its absence at the end would prove nothing.
    ASSERT_TRUE(text("Text1").contains("*** ")) << text("Text1").toStdString();
    click("cmdFltRpt");
    auto* s = qobject_cast<tvx3::frmFltRpt*>(window->currentScreen());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "Ravoror Fault Reporter - Occurrence Mode");
    int shown = 0;
    // Each comparison adds 1 when the column holds a record, so three of the four are in use.
    for (int c : {1, 3, 5, 7})
        shown += cell(1, c) != "No Valid Data";
    ASSERT_EQ(shown, 3);

    boxes.answer(MsgBoxResult::Ok);
    click("cmdClear");
    EXPECT_EQ(boxes.shown().back().text, Cleared);
    EXPECT_EQ(side(142)->resetCommands().back(), (std::pair<std::uint8_t, std::uint8_t>{1, 5}));
    // The truck holds no record and no captured fault; the table's first two bytes stay.
    for (const auto& image :
         {side(142)->ramImage(FaultReportTable), side(142)->eepromImage(FaultReportTable)}) {
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), 162u);
        EXPECT_EQ(Bytes(image->begin(), image->begin() + 2), (Bytes{0x5A, 0xA5}));
        EXPECT_EQ(Bytes(image->begin() + 2, image->end()), Bytes(160, 0));
    }
    // Records lie 27 entries apart, so their first three fields are 620 to 622, then 647, 674 and
    // 701 onwards. Four records end at 727, just before the mode entry 728 checked next.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(side(142)->entry(static_cast<std::uint16_t>(620 + 27 * r + k)), Bytes{0})
                << "record " << r << ", field " << k;
    EXPECT_EQ(side(142)->entry(728), Bytes{0x00}) << "the mode stays";

    click("cmdBack");
    table = qobject_cast<tvx3::DefaultController*>(window->currentScreen());
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitFor([&] { return table->loaded(); }));
    EXPECT_FALSE(text("Text1").contains("***")) << text("Text1").toStdString();
    ASSERT_NE(reopen(), nullptr);
    // Row 1 gives the notice and row 8 must have lost its time, so no part of an old record
    // remains in either row.
    for (int c : {1, 3, 5, 7}) {
        EXPECT_EQ(cell(1, c), "No Valid Data") << c;
        EXPECT_EQ(cell(8, c), "") << c;
    }
}

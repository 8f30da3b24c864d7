// The vehicle data log and the programming history display against the simulated truck.
#include "tvx3_fixture.h"

#include "diagnostics/records/registerscreens.h"
#include "diagnostics/records/vehicledatalog.h"

#include "diagnostics/records/historylisting.h"

#include "session/dalform.h"

#include "codec/cp1252.h"

#include "history_tables.h"
#include "profile.h"
#include "trip_tables.h"

#include <QPlainTextEdit>

#include <ctime>
#include <optional>

using namespace tvx3test;
using platform::MsgBoxResult;

namespace {

// The tests choose these table numbers and hand them to the sim helpers that build the tables. A
// later ramImage or setReadFault call must name the same constant to reach the table that was set
// up.
constexpr std::uint8_t TotalsTable = 85;
constexpr std::uint8_t TripTable = 86;
constexpr std::uint8_t HistoryTable = 87;

// A truck whose counters give a value in every row.
sim::TripCounters tripCounters(int step) {
    // Each counter gets its own multiple, so a row that shows a neighbour's counter is noticed.
    // The first entry has a life value of 360007 and a snapshot of 180000, the second 720014 and
    // 360000.
    sim::TripCounters c;
    c.step = step;
    std::uint32_t n = 1;
    for (const std::uint16_t entry : sim::tripCounterEntries()) {
        c.life[entry] = 360000 * n + 7 * n;
        // A negative offset means the step's layout has no snapshot for this entry, so it gets a
        // life value only.
        if (sim::tripSnapshotOffset(step, entry) >= 0)
            c.snapshots[entry] = 180000 * n;
        ++n;
    }
    // These two assignments come after the loop so that they replace whatever pattern value it
    // gave entries 81 and 82. Engine speeds are held in eighths of an rpm, so 8 * 2950 stands for
    // 2950 rpm.
    c.life[81] = 12;
    c.life[82] = 8 * 2950;
    c.severeOverspeeds = 11;
    c.severeOverspeedMax = 8 * 2900;
    c.fanClutchCycles = 4000;
    // The snapshots lie below their life values, so a trip count is a small known difference: 11 -
    // 10 = 1 severe overspeed and 4000 - 3000 = 1000 fan clutch cycles.
    c.severeOverspeedsSnapshot = 10;
    c.severeOverspeedMaxSnapshot = 8 * 2600;
    c.fanClutchCyclesSnapshot = 3000;
    return c;
}

// The session takes its step number from the two digits after the prefix: step 79 gives
// "7QZ379B03". The step must have two digits for the characters after it to keep their places.
std::string softwareIdOf(int step) {
    return "7QZ3" + std::to_string(step) + "B03";
}

std::string fileText(const std::filesystem::path& p) {
    // Binary mode keeps CR LF as it stands in the file. A file that can't be opened reads as an
    // empty string, so a missing golden file shows up as a failed comparison and not as an error
    // here.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fixture for both screens. It fixes the time zone for the expected dates and puts the step's
// software ID and counters into the simulated vehicle controller, 142, before the session starts.
class RecordsTest : public Tvx3Truck {
protected:
    void SetUp() override {
        Tvx3Truck::SetUp();
        const char* tz = std::getenv("TZ");
        // The value is copied because the pointer from getenv may no longer be valid after setenv.
        // An empty optional records that TZ was not set at all, which TearDown must tell apart
        // from an empty value.
        oldTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
        setenv("TZ", "UTC", 1);
        // The C library takes up a changed TZ only through tzset, so each change of the variable
        // is followed by it.
        tzset();
    }
    void TearDown() override {
        // The base class is taken down first, while UTC is still in force, in the reverse order of
        // SetUp.
        Tvx3Truck::TearDown();
        if (oldTz_)
            setenv("TZ", oldTz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Call this before started(): the session reads the step from this software ID, and openAt
    // checks that it did.
    void truckAtStep(int step) {
        controller(142)->setData(234, bytesOf(softwareIdOf(step)));
        sim::addTripCounters(*side(142), tripCounters(step), TotalsTable, TripTable);
    }
    // Started at the step and the screen of the command shown.
    void openAt(int step, const char* command) {
        // The order matters: the truck's data, then the session, then the screen, which reads the
        // counters as it opens. The ASSERTs leave only this helper and not the calling test, so
        // tests that go on to use the screen's pointer check it themselves.
        truckAtStep(step);
        started();
        ASSERT_EQ(session::sessionState().KDOR_Step_Number, step);
        ASSERT_TRUE(window->open(command));
    }
    // In code page 1252 a character takes one byte, so the text can be compared with the saved
    // file's bytes and cut at fixed columns.
    std::string shownBytes() const { return platform::utf8ToCp1252(text("Text1").toStdString()); }
    std::vector<std::pair<std::uint8_t, std::uint8_t>> resetsSent() {
        return side(142)->resetCommands();
    }
    // Joins each box as "text | title", so one comparison covers the number of boxes, their order
    // and both strings.
    std::vector<QString> boxTexts() const {
        std::vector<QString> out;
        for (const platform::ShownMsgBox& b : boxes.shown())
            out.push_back(b.text + " | " + b.title);
        return out;
    }
    std::filesystem::path golden(const std::string& name) const {
        return std::filesystem::path(KDOR_GOLDEN_DIR) / name;
    }

private:
    std::optional<std::string> oldTz_;
};

// The shown log is the saved file, CR LF kept, and both match the golden file of the step.
class DataLogFile : public RecordsTest, public ::testing::WithParamInterface<int> {};

TEST_P(DataLogFile, SavedFileMatchesGolden) {
    const int step = GetParam();
    openAt(step, tvx3::records::VehicleDataLogCommand);
    ASSERT_NE(screen("VehicleDataLog"), nullptr);
    // The file goes under the test's own home folder, and the dialog's answer must be waiting
    // before the click, because the dialog opens during it.
    const auto path = home.root() / "log.TRP";
    fileDialogs.answerPath(QString::fromStdString(path.string()));
    click("Save");
    ASSERT_EQ(fileDialogs.asked().size(), 1u);
    // The suggested name ends in the chassis serial number, K30412, and the suggested folder is
    // the user's home.
    EXPECT_EQ(fileDialogs.asked()[0].dir, QDir::home().filePath("KDK30412.TRP"));
    const std::string saved = fileText(path);
    // KDOR_WRITE_GOLDEN=1 writes the golden file anew (to be reviewed before it is committed).
    if (std::getenv("KDOR_WRITE_GOLDEN"))
        std::ofstream(golden("vehicle_data_log_" + std::to_string(step) + ".TRP"), std::ios::binary)
            << saved;
    // This is read after the optional write above, whose stream is closed at the end of its
    // statement. A run that writes the golden file therefore compares the output with itself and
    // proves nothing about it.
    const std::string expected =
        fileText(golden("vehicle_data_log_" + std::to_string(step) + ".TRP"));
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(window->PromptBox()->text(), "Vehicle data log saved");
    // The text box shows the same lines (its line ends are its own).
    std::string shown = shownBytes();
    // Only the copy is changed: the golden comparison above needs the CR LF pairs that the text
    // box does not keep.
    std::string savedLf = saved;
    for (std::size_t at; (at = savedLf.find("\r\n")) != std::string::npos;)
        savedLf.replace(at, 2, "\n");
    EXPECT_EQ(shown, savedLf);
}

INSTANTIATE_TEST_SUITE_P(Steps, DataLogFile, ::testing::Values(45, 79));

TEST_F(RecordsTest, LoadFramesReadsWithLinkMessagesOncePerShowing) {
    openAt(79, tvx3::records::VehicleDataLogCommand);
    // The cast gives null when another screen is showing, and Form_Activate is called through this
    // pointer further down.
    auto* log = qobject_cast<tvx3::records::VehicleDataLog*>(window->currentScreen());
    ASSERT_NE(log, nullptr);
    std::vector<std::pair<int, int>> links;
    // The last link-off goes out after the screen is shown.
    waitFor(
        [&] {
            // received() hands back everything so far, so the list is built anew at each poll.
            // Without the clear, every poll would add the same messages again.
            links.clear();
            // Keeps the link messages as pairs of controller and state: 128 is the engine, 142 the
            // vehicle controller, 255 means on and 0 off. The size test comes first because m[5]
            // is read.
            for (const Bytes& m : truck().received())
                if (m.size() >= 6 && m[0] == 172 && m[1] == 254 && m[3] == 73)
                    links.emplace_back(m[2], m[5]);
            return !links.empty() && links.back() == std::pair<int, int>{142, 0};
        },
        5s);
    // At least four pairs are needed before end() - 4 may be formed.
    ASSERT_GE(links.size(), 4u);
    // Only the last four are compared, since starting the session may have sent link messages of
    // its own. Both controllers are switched on before either is switched off, engine first each
    // time.
    EXPECT_EQ(std::vector(links.end() - 4, links.end()),
              (std::vector<std::pair<int, int>>{{128, 255}, {142, 255}, {128, 0}, {142, 0}}));
    EXPECT_EQ(boxes.shown().size(), 0u);
    // Another activation (a box closed over it) reads nothing.
    truck().clearReceived();
    // Called directly to stand for the activation that follows a closed box. The received messages
    // were cleared just before, so any read found afterwards comes from this call.
    log->Form_Activate();
    EXPECT_TRUE(ramMonitorReads().empty());
    // Back goes to the tools menu.
    click("Back");
    EXPECT_NE(screen("DiagnosticToolsMenu"), nullptr);
    EXPECT_EQ(window->PromptBox()->text(), "");
}

TEST_F(RecordsTest, ResetAnsweredYesTakesSnapshotsAndReloads) {
    openAt(79, tvx3::records::VehicleDataLogCommand);
    ASSERT_NE(shownBytes().find("Vehicle Time (hr)"), std::string::npos);
    // The answer is queued before the click, since the question is asked while the click is being
    // handled.
    boxes.answer(MsgBoxResult::Yes);
    click("cmdReset");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Are you sure you want to reset the trip data?");
    EXPECT_EQ(boxes.shown()[0].title, "Reset Trip");
    // One command and no repeat: an accepted reset is sent exactly once.
    EXPECT_EQ(resetsSent(), (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{2, 20}}));
    // The vehicle time's snapshot (later layout, offset 82) now holds the life counter.
    const Bytes totals = side(142)->ramImage(TotalsTable).value();
    const Bytes life = side(142)->entry(2).value();
    // Entry 2 is the vehicle time counter. The controller's own table is checked here, apart from
    // what the screen shows, so that the snapshot and the reload are proved separately.
    EXPECT_EQ(Bytes(totals.begin() + 82, totals.begin() + 86), life);
    const std::string shown = shownBytes();
    const std::size_t at = shown.find("Vehicle Time (hr)");
    ASSERT_NE(at, std::string::npos);
    // Column 52 is the 40 of the label plus the 12 of the life value. The 13 characters from there
    // are the separating blank and the trip value, which is life minus snapshot and so 0.0 once
    // the two are equal. An old text would still show the earlier difference.
    EXPECT_EQ(shown.substr(at + 52, 13), "          0.0");
}

TEST_F(RecordsTest, ResetAnsweredNoSendsNothing) {
    openAt(79, tvx3::records::VehicleDataLogCommand);
    // Loading the screen has already exchanged messages; clearing them leaves only what the click
    // causes.
    truck().clearReceived();
    boxes.answer(MsgBoxResult::No);
    click("cmdReset");
    EXPECT_TRUE(resetsSent().empty());
    // Looks at the raw messages as well, in case a reset reached the bus without being recorded as
    // a command by the simulated controller.
    for (const Bytes& m : truck().received())
        EXPECT_FALSE(m.size() > 3 && m[0] == 172 && m[1] == 254 && m[3] == 83);
}

// A refusal (four sends) or no reply (one send): the kernel's message once, nothing taken.
struct ResetFailure {
    sim::ReplyFault::Kind kind;
    std::size_t sends;
};
class ResetFails : public RecordsTest, public ::testing::WithParamInterface<ResetFailure> {};

// The totals table is compared before and after, so a failed reset that still changed a snapshot
// would be found.
TEST_P(ResetFails, ShowsTheFailureAndKeepsTheSnapshots) {
    openAt(79, tvx3::records::VehicleDataLogCommand);
    const Bytes before = side(142)->ramImage(TotalsTable).value();
    // The fault is set after the screen has loaded and applies to the reset request alone, so the
    // log itself opens normally.
    side(142)->setFault(sim::Request::resetCommand, {.kind = GetParam().kind, .value = 0});
    boxes.answer(MsgBoxResult::Yes);
    click("cmdReset");
    EXPECT_EQ(resetsSent().size(), GetParam().sends);
    // Two boxes in all: the question, then one failure message, even where the command went out
    // four times.
    EXPECT_EQ(boxTexts(),
              (std::vector<QString>{"Are you sure you want to reset the trip data? | Reset Trip",
                                    "Failed to reset trip | Reset Trip"}));
    EXPECT_EQ(window->PromptBox()->text(), "Trip data not reset");
    EXPECT_EQ(side(142)->ramImage(TotalsTable).value(), before);
}

INSTANTIATE_TEST_SUITE_P(Replies, ResetFails,
                         ::testing::Values(ResetFailure{sim::ReplyFault::Kind::refusal, 4},
                                           ResetFailure{sim::ReplyFault::Kind::silence, 1}),
                         [](const ::testing::TestParamInfo<ResetFailure>& info) {
                             // The result becomes part of the test's name, so it must be unique
                             // within the suite and made of letters and digits only.
                             return info.param.kind == sim::ReplyFault::Kind::refusal ? "Refused"
                                                                                      : "Silent";
                         });

TEST_F(RecordsTest, UnansweredReadEndsTheLoad) {
    truckAtStep(79);
    started();
    // The fifth counter goes unanswered.
    side(142)->setFault(sim::Request::ramMonitorRead,
                        {.kind = sim::ReplyFault::Kind::silence, .after = 12});
    ASSERT_TRUE(window->open(tvx3::records::VehicleDataLogCommand));
    EXPECT_EQ(window->PromptBox()->text(), "Failed to read trip data");
    EXPECT_LE(boxes.shown().size(), 1u);
    // The bound allows three requests beyond the 12 that come before the fault, room for repeats
    // of the failing read. A load that went on to the remaining counters would exceed it.
    const int requests = side(142)->requestCount(sim::Request::ramMonitorRead);
    EXPECT_LE(requests, 12 + 3);
    const std::string shown = shownBytes();
    // The unread counter shows N/A in both columns, and so does the percentage worked out from it,
    // instead of counting as zero.
    EXPECT_NE(shown.find("Idle Time (hr)                                   N/A          N/A"),
              std::string::npos);
    EXPECT_NE(shown.find("% Idle Time                                      N/A          N/A"),
              std::string::npos);
}

TEST_F(RecordsTest, SaveOverwriteAndFailures) {
    openAt(79, tvx3::records::VehicleDataLogCommand);
    // An existing file makes Save ask before overwriting. It is written and closed in its own
    // block, so its contents are on disk before the click.
    const auto path = home.root() / "old.TRP";
    { std::ofstream(path, std::ios::binary) << "old contents"; }
    fileDialogs.answerPath(QString::fromStdString(path.string()));
    boxes.answer(MsgBoxResult::No);
    click("Save");
    EXPECT_EQ(fileText(path), "old contents");
    EXPECT_NE(window->PromptBox()->text(), "Vehicle data log saved");
    // The file dialog must leave the overwrite question to the program's own message box,
    // otherwise the user would be asked twice.
    EXPECT_FALSE(fileDialogs.asked().back().asksOverwrite) << "the question is asked once";

    // The folder does not exist, so the file can't be created. There is no old file either, so no
    // question comes up and the second box is the failure message, which has to name the path.
    const auto missing = home.root() / "no-such-folder" / "x.TRP";
    fileDialogs.answerPath(QString::fromStdString(missing.string()));
    click("Save");
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_TRUE(boxes.shown()[1].text.contains(QString::fromStdString(missing.string())));
    EXPECT_NE(window->PromptBox()->text(), "Vehicle data log saved");
}

TEST_F(RecordsTest, PrintsTwoPagesToPdfAndReportsCancel) {
    openAt(69, tvx3::records::VehicleDataLogCommand);
    auto* log = qobject_cast<tvx3::records::VehicleDataLog*>(window->currentScreen());
    ASSERT_NE(log, nullptr);
    const std::string page2 = log->printedPage(2);
    // The page heading writes "VIN" without a colon, so the search for "VIN: " passes over it and
    // stops at the first line of the log. What lies before is the whole heading, compared to the
    // last line end.
    EXPECT_EQ(page2.substr(0, page2.find("VIN: ")),
              "Chassis Serial Number K30412\r\nVIN 1KDOR3SIM00000042\r\nK-DOR Software Version "
              "7QZ369\r\n\r\n");
    EXPECT_EQ(page2.find("Key Switch"), std::string::npos);
    EXPECT_NE(log->printedPage(1).find("Page 1 of 2"), std::string::npos);

    const auto pdf = home.root() / "log.pdf";
    fileDialogs.answerPrintToPdf(QString::fromStdString(pdf.string()));
    click("Command1");
    EXPECT_TRUE(boxes.shown().empty());
    ASSERT_EQ(fileDialogs.asked().size(), 1u) << "no save dialog after printing to a file";
    EXPECT_EQ(fileDialogs.asked()[0].kind, platform::DialogKind::Printer);
    const std::string bytes = fileText(pdf);
    int pages = 0;
    // "/Type /Page" is also the start of "/Type /Pages", the page tree's own object, so the
    // twelfth character decides whether a match is counted. The ++at moves past the match; without
    // it the same place would be found for ever.
    for (std::size_t at = 0; (at = bytes.find("/Type /Page", at)) != std::string::npos; ++at)
        if (bytes.compare(at, 12, "/Type /Pages") != 0)
            ++pages;
    EXPECT_EQ(pages, 2);

    // Cancelling the printer dialog brings up the print error message, so the box expected here is
    // the first of the test.
    fileDialogs.answerCancel();
    click("Command1");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "An error occurred while attempting to Print.  Make sure "
                                     "printer is on line and ready, then try again.");
}

// The step-69 truck of the profiles: the later layout's hidden lines and its maxima compared
// with their snapshots.
TEST_F(RecordsTest, Step69ProfileTruck) {
    sim::loadProfileFile(truck(),
                         std::filesystem::path(KDOR_SIM_PROFILES_DIR) / "trip_log_step69.json");
    started();
    ASSERT_EQ(session::sessionState().KDOR_Step_Number, 69);
    ASSERT_TRUE(window->open(tvx3::records::VehicleDataLogCommand));
    // The text is checked as a record before its rows are looked at one by one.
    expectRecordText(control<QPlainTextEdit>("Text1"));
    const std::string shown = shownBytes();
    EXPECT_EQ(shown.find("Key Switch On Occurrences"), std::string::npos);
    EXPECT_EQ(shown.find("% True Idle Time"), std::string::npos);
    // A label of 17 characters and 23 blanks fill the 40 columns and the line ends there: at this
    // step the row has no values, not even N/A.
    EXPECT_NE(shown.find("\nFan Clutch Cycles" + std::string(23, ' ') + "\n"), std::string::npos);
    // The label is searched for with its padding, so a longer label that begins the same way does
    // not match. The 25 characters after it are two fields of 12 and the blank between them. A row
    // that isn't there gives a text that no expected value equals.
    const auto valuesOf = [&](const std::string& label) {
        const std::size_t at = shown.find(label + std::string(40 - label.size(), ' '));
        return at == std::string::npos ? std::string("<missing>") : shown.substr(at + 40, 25);
    };
    // A life maximum above its snapshot must have been reached during the trip, so it stands in
    // both columns. Where it is not above the snapshot, the trip's own maximum is not known and
    // the column shows N/A, as in the next rows.
    EXPECT_EQ(valuesOf("Vehicle Overspeed Max (mph)"), "        68.0         68.0");
    EXPECT_EQ(valuesOf("Maximum Vehicle Speed (mph)"), "          71          N/A");
    EXPECT_EQ(valuesOf("Maximum Engine Speed (rpm)"), "        2450          N/A");
    EXPECT_EQ(valuesOf("Severe Engine Overspeed Occurrences"), "           3          N/A");
    EXPECT_TRUE(boxes.shown().empty());
}

// Programming history.

// The simulated vehicle controller's own history table at the step, never-written slots
// as the controller holds them.
Bytes vehicleHistoryImage(int step) {
    // The groups are 0 for OEM, 1 for vehicle data and 3 for fleet data. Group 2, customer data,
    // is left without records. "PLANT" is older than "DEALER 4" but comes first in the table, so
    // the listing has to sort them.
    return sim::vehicleHistoryImage(step,
                                    {{0, {{"PLANT", 1600000000}, {"DEALER 4", 1700000000}}},
                                     {1, {{"SHOP", 1650000000}}},
                                     {3, {{"FLEET", 1690000000}}}},
                                    sim::neverWrittenHistoryRecord());
}

// Every step with five records a group: each group read where the controller keeps it.
class HistorySteps : public RecordsTest, public ::testing::WithParamInterface<int> {};

// Covers the whole listing in one text: the order of the sections, sorting, unlisted slots and one
// group that can't be read.
TEST_P(HistorySteps, ListsBothControllersNewestFirst) {
    const int step = GetParam();
    controller(142)->setData(234, bytesOf(softwareIdOf(step)));
    sim::addVehicleHistory(*side(142), step, vehicleHistoryImage(step), HistoryTable);
    // Records of five blanks in front are not listed; "0000" hours count as 0; blank slots
    // (all 0xFF) are not records.
    Bytes engine = sim::edc7EngineHistoryImage(
        {{"     ", 1800000000, 1, 1}, {"ENGPLANT", 1500000000, 12, 0x0001}},
        {{"ENGSHOP", 1710000000, 0x30303030, 0x0018}});
    // The engine, 128, has a table of its own, separate from the vehicle controller's groups.
    side(128)->addTable(0, engine);
    // The customer data group goes unanswered.
    side(142)->setReadFault(HistoryTable, static_cast<int>(sim::historyGroupOffset(step, 2)),
                            {.kind = sim::ReplyFault::Kind::silence});
    started();
    ASSERT_EQ(session::sessionState().KDOR_Step_Number, step);
    ASSERT_TRUE(tvx3::programData().AdvancedEngine);
    ASSERT_TRUE(window->open(tvx3::records::VehicleHistoryCommand));
    ASSERT_NE(screen("VehicleHistory"), nullptr);
    expectRecordText(control<QPlainTextEdit>("Text1"));
    // The failed group is named in the prompt and its section, heading included, is missing from
    // the text below. The sections after it are still read and listed.
    EXPECT_EQ(window->PromptBox()->text(), "Failed to read VECU Customer data programming history");
    // Dates are in UTC, as the fixture sets it: 1700000000 is 11/14/2023 10:13:20 PM. Line ends
    // are plain LF here because the text comes back from the text box.
    const std::string expected = "Vehicle ECU OEM Programming History:\n"
                                 "  DEALER 4     11/14/2023 10:13:20 PM\n"
                                 "  PLANT        9/13/2020 12:26:40 PM\n"
                                 "\n"
                                 "Engine ECU OEM Programming History:\n"
                                 "  ENGPLANT     7/14/2017 2:40:00 AM  12 Engine Hrs.\n"
                                 "      Horsepower/Rating change (OEM Programming)\n"
                                 "\n"
                                 "Vehicle ECU Vehicle Data Programming History:\n"
                                 "  SHOP         4/15/2022 5:20:00 AM\n"
                                 "\n"
                                 "Engine ECU Customer Data Programming History:\n"
                                 "  ENGSHOP      3/9/2024 4:00:00 PM  0 Engine Hrs.\n"
                                 "      Customer Engine Operating Parameters change\n"
                                 "      Customer High Idle change\n"
                                 "\n"
                                 "Vehicle ECU Fleet Data Programming History:\n"
                                 "  FLEET        7/22/2023 4:26:40 AM\n"
                                 "\n";
    EXPECT_EQ(text("Text1").toStdString(), expected);
    EXPECT_TRUE(boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, HistorySteps, ::testing::Values(69, 76, 79));

// The step-69 truck of the profiles, with an engine of the later family: its own tables as
// the profile builds them.
TEST_F(RecordsTest, HistoryOfStep69ProfileTruck) {
    // The profile fills both controllers, so nothing is added by hand and the tables must be found
    // where the profile puts them.
    sim::loadProfileFile(truck(),
                         std::filesystem::path(KDOR_SIM_PROFILES_DIR) / "report_step69.json");
    started();
    ASSERT_EQ(session::sessionState().KDOR_Step_Number, 69);
    ASSERT_TRUE(tvx3::programData().AdvancedEngine);
    ASSERT_TRUE(window->open(tvx3::records::VehicleHistoryCommand));
    // Each section is sorted newest first on its own; records of the two controllers are never
    // merged, even where they share a location.
    EXPECT_EQ(text("Text1").toStdString(),
              "Vehicle ECU OEM Programming History:\n"
              "  BRELLIN PLT  3/2/2023 10:14:05 AM\n"
              "\n"
              "Engine ECU OEM Programming History:\n"
              "  BRELLIN PLT  2/21/2023 8:40:00 AM  12 Engine Hrs.\n"
              "\n"
              "Vehicle ECU Vehicle Data Programming History:\n"
              "  3F2A-91C0    11/20/2023 3:02:11 PM\n"
              "  BRELLIN PLT  3/2/2023 10:31:40 AM\n"
              "\n"
              "Vehicle ECU Customer Data Programming History:\n"
              "  7D04-2B6E    5/30/2024 1:55:02 PM\n"
              "  3F2A-91C0    11/20/2023 3:08:47 PM\n"
              "\n"
              "Engine ECU Customer Data Programming History:\n"
              "  7D04-2B6E    5/30/2024 2:10:15 PM  121840 Engine Hrs.\n"
              "      Horsepower/Rating change (OEM Programming)\n"
              "  3F2A-91C0    11/20/2023 3:20:36 PM  86210 Engine Hrs.\n"
              "      Horsepower/Rating change (OEM Programming)\n"
              "\n"
              "Vehicle ECU Fleet Data Programming History:\n"
              "  7D04-2B6E    5/30/2024 2:01:30 PM\n"
              "\n");
    EXPECT_TRUE(window->PromptBox()->text().isEmpty());
}

TEST_F(RecordsTest, HistoryOfOtherMakeEngineReadsNoEngineTable) {
    controller(142)->setData(234, bytesOf(softwareIdOf(79)));
    sim::addVehicleHistory(*side(142), 79, vehicleHistoryImage(79), HistoryTable);
    // This entry is set before started(), because the session decides then whether the engine is
    // of another make.
    side(142)->setEntry(540, Bytes{1});
    started();
    ASSERT_TRUE(tvx3::programData().OtherMakeEngine);
    ASSERT_TRUE(window->open(tvx3::records::VehicleHistoryCommand));
    const std::string shown = text("Text1").toStdString();
    const std::string line = tvx3::records::UnavailableEngineLine;
    // The line takes the place of both engine sections. The first one has a blank line after it,
    // while the second is followed directly by the fleet heading, so the two searches differ by
    // one line end.
    EXPECT_NE(shown.find("\n\n" + line + "\n\nVehicle ECU Vehicle Data"), std::string::npos);
    EXPECT_NE(shown.find("\n\n" + line + "\nVehicle ECU Fleet Data"), std::string::npos);
    // No message may go to the engine, 128, with 95 in its fourth byte. This catches a table that
    // is read and then merely not shown.
    for (const Bytes& m : truck().received())
        EXPECT_FALSE(m.size() > 3 && m[2] == 128 && m[3] == 95) << "engine table read";
    click("Back");
    EXPECT_NE(screen("DiagnosticToolsMenu"), nullptr);
}

TEST_F(RecordsTest, FailedHistoryReadEmptiesTheText) {
    controller(142)->setData(234, bytesOf(softwareIdOf(79)));
    // Here the very first section of the listing, OEM, gets no reply. The text must be left empty
    // and the prompt must name that group.
    side(142)->setReadFault(9, 2, {.kind = sim::ReplyFault::Kind::silence});
    started();
    ASSERT_TRUE(window->open(tvx3::records::VehicleHistoryCommand));
    EXPECT_EQ(window->PromptBox()->text(), "Failed to read VECU OEM history");
    EXPECT_EQ(text("Text1"), "");
}

} // namespace

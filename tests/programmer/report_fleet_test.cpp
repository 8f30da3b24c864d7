// The fleet data and driver incentive report sections: their value texts in the three unit
// systems, and the sections printed against the simulated truck at each step band, with
// unknown codes, with the incentive feature off, and with reads that fail.
#include "on_dialog.h"
#include "screen_fixture.h"

#include "report/fleetsections.h"
#include "report/registerscreens.h"
#include "report/report.h"

#include "profile.h"
#include "session/unittables.h"
#include "tables/fleetdata.h"

#include "fixed_zone.h"
#include "forms/dialogs.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace screentest;
using namespace qwl3::report;

// ---- Value texts -------------------------------------------------------------------------

enum class System { English, Metric, Imperial };

// Goes through the session's own unit tables, so the texts are tested with the factors the program
// uses. English is what remains when neither the metric nor the imperial flag is set.
ReportUnits unitsOf(System system) {
    session::UnitNamesRecord n;
    session::UnitFactorsRecord f;
    session::fillUnitTables(system == System::Metric, system == System::Imperial, false, n, f);
    return {n.Distance, n.Speed, n.Economy, f.Distance, f.DistanceFromKm, f.Economy};
}

TEST(FleetReportText, ConvertedValues) {
    const ReportUnits english = unitsOf(System::English);
    const ReportUnits metric = unitsOf(System::Metric);
    const ReportUnits imperial = unitsOf(System::Imperial);
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        // Theft distance, tenths of a mile, 1 decimal.
        {theftDistanceText(50, english), " 5 miles"},
        {theftDistanceText(55, metric), " 8.9 kms."},
        // Theft time and idle delay in minutes, not rounded.
        {theftTimeText(300), " .5 mins"},
        {theftTimeText(600), " 1 mins"},
        {theftTimeText(59940), " 99.9 mins"},
        {delayMinutesText(300), " 5 mins"},
        {delayMinutesText(20), " .3333333 mins"},
        // Whole road speeds.
        {speedText(16480, english), " 40 mph"},
        {speedText(16480, metric), " 64 kph"},
        {speedText(-2060, english) + "/sec", "-5 mph/sec"},
        // Not rounded: seven significant digits.
        {exactSpeedText(1280, english), " 3.106796 mph"},
        {exactSpeedText(2060, english), " 5 mph"},
        {exactSpeedText(2060, metric), " 8.0467 kph"},
        {exactSpeedText(-2060, english), "-5 mph"},
        {rpmText(65336), " 8167 rpm"},
        {rpmText(-200), "-25 rpm"},
        {rpmText(17), " 2.125 rpm"},
        // Fuel economy in the economy unit, 2 decimals.
        {economyText(725, english), " 7.25 mpg"},
        {economyText(725, metric), " 3.08 kpl"},
        {economyText(725, imperial), " 8.71 imp. mpg"},
        {economyText(650, metric), " 2.76 kpl"},
        {economyText(1025, english), " 10.25 mpg"},
        {economyText(0, metric), " 0 kpl"},
        // Sample size: hundredths of a kilometre in the distance unit.
        {sampleSizeText(16093, english), " 100 miles"},
        {sampleSizeText(16093, metric), " 160.93 kms."},
        {sampleSizeText(16093, imperial), " 100 miles"},
        {sampleSizeText(8047, english), " 50 miles"},
        {sampleSizeText(8047, metric), " 80.47 kms."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

// The upper four bits of the mask do not count: 0xFFFF reads like 4095, and 0xF000 like 0. 2588 is
// 0x0A1C and gives the fleet group, while 0x0A18, with one bit fewer, gives no options. With all
// low 12 bits set, the reset-maintenance flag chooses between owner and fleet, so an unread flag
// leaves the text empty there.
TEST(FleetReportText, DashDisplayGroup) {
    struct Case {
        std::uint16_t mask;
        std::optional<bool> resetMaintenance;
        std::optional<std::string> text;
    };
    const std::string owner = "Owner/Operator Programming Group";
    const std::string fleet = "Fleet Programming Group";
    const std::string none = "NO OPTIONS";
    const std::vector<Case> cases{
        {4095, true, owner},
        {4095, false, fleet},
        {2588, true, fleet},
        {2588, false, fleet},
        {0, true, none},
        {0x0A18, true, none},
        {0xFFFF, true, owner},
        {0xF000, true, none},
        // Byte 78 unread decides only a mask with the low 12 bits set.
        {4095, std::nullopt, std::nullopt},
        {2588, std::nullopt, fleet},
        {0, std::nullopt, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << " " << c.resetMaintenance.value_or(-1));
        EXPECT_EQ(oxdGroupText(c.mask, c.resetMaintenance), c.text);
    }
}

// The same two bytes are read in two ways. F4 F7, low byte first, is 0xF7F4: 63476 unsigned, or
// 63476 - 65536 = -2060 signed. 38 FF is 65336 or -200. The text cases above use these numbers:
// -2060 prints as -5 mph/sec and 65336 as 8167 rpm.
TEST(FleetReportText, BrakingSignedTractionUnsigned) {
    namespace FD = tables::FleetData;
    const std::string bytes = "\xF4\xF7";
    EXPECT_EQ(tables::rawValue(FD::HardBrakingThreshold, bytes), -2060);
    EXPECT_EQ(tables::rawValue(FD::TractionLossThreshold, bytes), 63476);
    EXPECT_EQ(tables::rawValue(FD::IncidentLogEngineSpeedDecrease, "\x38\xFF"), -200);
    EXPECT_EQ(tables::rawValue(FD::IncidentLogEngineSpeedIncrease, "\x38\xFF"), 65336);
}

// ---- Against the simulated truck ---------------------------------------------------------

constexpr std::uint8_t FleetTable = 14;  // directory entry 244
// The table number finds the RAM image, while the directory entry is the number through which a
// test can point the program at another table.
constexpr std::uint8_t OptionTable = 15; // directory entry 224

// Binary mode keeps the carriage returns, which the golden comparison depends on. A file that
// cannot be opened gives an empty string, so an absent golden file shows up as a failed
// comparison.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Drives the report screen as a user would, through its buttons and dialogs, against a truck whose
// tables a test can change before or between views. A test sets the step, opens the report, views
// or saves sections, and then leaves.
class FleetReport : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        // The printed texts must not depend on the locale of the machine. The default locale
        // belongs to the whole process, so TearDown puts the system's back for the tests that
        // follow.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        sim::loadProfileFile(truck(),
                             std::filesystem::path(KDOR_SIM_PROFILES_DIR) / "fleet_report.json");
        // Comes after the profile is loaded, so that it has the last word on the faults of
        // controller 142.
        controller(142)->setFaults({});
    }

    void TearDown() override {
        QLocale::setDefault(QLocale::system());
        ScreenTruck::TearDown();
    }

    // The step takes the fifth and sixth places of the id, so 69 gives 7QZ369A01. Steps need two
    // digits, or the characters after them move. The tests set it before the report is opened.
    void setStep(int step) { setVecuId("7QZ3" + std::to_string(step) + "A01"); }

    // Returns a copy of the table as it stands in the controller's RAM, so changing the result
    // does not change the truck.
    Bytes fleetImage() { return side(142)->ramImage(FleetTable).value(); }
    // Takes the current image, changes the named places and installs the whole table again, so
    // bytes set by earlier calls stay. Words are written after the bytes, low byte first, and each
    // covers its offset and the next one: 19 at 82 puts 19 at 82 and 0 at 83.
    void setFleet(const std::map<int, std::uint8_t>& bytes, const Words& words = {}) {
        Bytes image = fleetImage();
        for (const auto& [offset, value] : bytes)
            image[static_cast<std::size_t>(offset)] = value;
        for (const auto& [offset, word] : words) {
            image[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(word & 0xFF);
            image[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(word >> 8);
        }
        side(142)->addTable(FleetTable, image, 244);
    }
    // The single-byte counterpart of setFleet for the option table. It too starts from the current
    // image, so several calls add up.
    void setOption(int offset, std::uint8_t value) {
        Bytes image = side(142)->ramImage(OptionTable).value();
        image[static_cast<std::size_t>(offset)] = value;
        side(142)->addTable(OptionTable, image, 224);
    }

    // The action has to be registered before the click that opens the dialog, as the helpers below
    // do.
    static void onDialog(const char* name, std::function<void(QDialog*)> action) {
        testsupport::onDialog(name, std::move(action));
    }

    // The report opened from the main menu with its first view dialog cancelled.
    Report* openReport() {
        // Connects, shows the main menu and opens the report from it. A null result means that the
        // screen was not created or closed itself again, so callers assert on it before use.
        connectedShell();
        menu = new qwl3::MainMenu(window.get());
        qwl3::report::registerScreens(menu->screenRegistry());
        menu->Form_Load();
        window->show();
        menu->show();
        bool reached = false;
        onDialog("SelRep", [&reached](QDialog* d) {
            reached = true;
            d->findChild<QPushButton*>("Command3")->click();
        });
        menu->button("CmdViewPrint")->click();
        auto* screen = window->findChild<Report*>();
        if (!screen)
            return nullptr;
        // The screen may be deleted while events are processed in the waits, and this pointer then
        // turns null instead of dangling. The first wait ends when the dialog has been reached or
        // the screen is gone, the second when the screen is ready or gone.
        const QPointer<Report> watch(screen);
        if (!waitUntil([&] { return reached || watch.isNull(); }))
            return nullptr;
        waitUntil([&] { return watch.isNull() || watch->ready(); });
        return watch.data();
    }

    // The section viewed on the screen.
    QString view(Report* screen, const char* option) {
        // Picks one section in the selection dialog and confirms it. The text is read straight
        // after the click, so the section has to be printed in full by the time click() returns.
        onDialog("SelRep", [option](QDialog* d) {
            d->findChild<QRadioButton*>(option)->setChecked(true);
            d->findChild<QPushButton*>("Command1")->click();
        });
        screen->Command2()->click();
        return screen->ReportText()->toPlainText();
    }

    // The sections of these boxes (or "Select All") saved to a file: its bytes.
    std::string save(Report* screen, const std::vector<const char*>& boxes) {
        // The folder is deleted when this function returns, so the bytes are read before that. The
        // path is answered without an extension, and the report is then found with .txt added.
        QTemporaryDir dir;
        const QString path = dir.filePath("fleet");
        platform::DialogScript dialogs;
        dialogs.answerPath(path);
        onDialog("SelPrn", [boxes](QDialog* d) {
            // An empty list stands for "Select All"; otherwise the loop below ticks the named
            // boxes one by one.
            if (boxes.empty())
                d->findChild<QPushButton*>("Command2")->click();
            for (const char* box : boxes)
                d->findChild<QCheckBox*>(box)->setChecked(true);
            d->findChild<QPushButton*>("Command5")->click();
        });
        screen->Command1()->click();
        return fileBytes((path + ".txt").toStdString());
    }

    // Waits until the screen is really gone before the menu is scheduled for deletion and the port
    // closed. Tests that open the report several times rely on this, since openReport connects and
    // builds a new menu each time.
    void leave(Report* screen) {
        QPointer<Report> watch(screen);
        screen->CmdCancel()->click();
        ASSERT_TRUE(waitGone(QPointer<QWidget>(watch.data())));
        menu->deleteLater();
        menu = nullptr;
        session::Close_Port();
    }

    // The texts come in the order in which the boxes were shown, so the last element is the latest
    // message.
    std::vector<QString> messages() const {
        std::vector<QString> out;
        for (const auto& b : msgBoxes->shown())
            out.push_back(b.text);
        return out;
    }
};

// Whether the text holds a line of this label and value (the blanks between as they come).
bool hasLine(const QString& text, const QString& label, const QString& value) {
    // The label must start a line and the value must end one, so YES does not match a longer text
    // that begins with it. The value may also stand on the line after its label, with at least one
    // blank before it. Both are escaped because texts such as O.X.D. and Unknown (7) contain
    // characters with a meaning in a pattern.
    const QRegularExpression line("(^|\\n)" + QRegularExpression::escape(label) + " *\\n? +" +
                                  QRegularExpression::escape(value) + "\\r?\\n");
    return text.contains(line);
}

// Saves the sections for five steps in two unit systems and compares them byte for byte. The file
// name holds both, as in report_fleet_12_metric.txt.
TEST_F(FleetReport, StepBandsMatchGoldenFiles) {
    // Pins the time zone, so that times in the report do not change with the machine.
    testsupport::FixedZone zone("UTC");
    // When this variable names a folder, the new output is also written there, which gives a set
    // to renew the golden files from. The comparison still runs.
    const char* goldenOut = std::getenv("KDOR_GOLDEN_OUT");
    for (int step : {12, 16, 28, 36, 69}) {
        setStep(step);
        freshMsgBoxes();
        Report* screen = openReport();
        ASSERT_NE(screen, nullptr);
        std::vector<const char*> boxes{"Check8"};
        // The driver incentive box is ticked only from step 69 up.
        if (step >= 69)
            boxes.push_back("ChkDrvIncent");
        // The units are taken as each line is printed.
        for (const char* units : {"english", "metric"}) {
            SCOPED_TRACE(testing::Message() << units << " step " << step);
            session::SessionState& s = session::sessionState();
            // Both unit systems use the same open screen. Replacing the session's unit tables
            // between two saves is enough, with no need to open the report again.
            session::fillUnitTables(units == std::string("metric"), false, false, s.UnitNames,
                                    s.UnitFactors);
            const std::string written = save(screen, boxes);
            const std::string name = "report_fleet_" + std::to_string(step) + "_" + units + ".txt";
            if (goldenOut)
                std::ofstream(std::filesystem::path(goldenOut) / name, std::ios::binary) << written;
            EXPECT_EQ(written, fileBytes(std::filesystem::path(KDOR_REPORT_GOLDEN_DIR) / name));
        }
        // The boxes were renewed at the start of the step, so this covers both saves of this step
        // and nothing earlier.
        EXPECT_TRUE(messages().empty());
        leave(screen);
    }
}

// The first view prints known codes and the second, on the same screen, unknown ones. A text left
// over from the first view would therefore show up in the second.
TEST_F(FleetReport, UnknownCodesAndNoStaleTexts) {
    setStep(69);
    Report* screen = openReport();
    ASSERT_NE(screen, nullptr);
    QString text = view(screen, "Option10");
    EXPECT_TRUE(hasLine(text, "Vehicle display type:", "O.X.D.")) << text.toStdString();
    EXPECT_TRUE(hasLine(text, "Data save mode:", "Wrap around"));
    EXPECT_TRUE(hasLine(text, "Length of driver entered trip code:", "4"));

    // Codes without a name print as Unknown with their number. The words at 80 to 94 are the eight
    // switches: 0, 110 and 101 have names and the other five do not. With 24 and 99 at 36 and 37
    // the two blackout times print empty, although the blackout itself still reads YES.
    setFleet(
        {{62, 7}, {64, 0}, {66, 9}, {76, 5}, {206, 4}, {36, 24}, {37, 99}},
        {{80, 1}, {82, 19}, {84, 100}, {86, 65535}, {88, 0}, {90, 110}, {92, 101}, {94, 8224}});
    text = view(screen, "Option10");
    const std::vector<std::pair<QString, QString>> lines{
        {"Vehicle display type:", "Unknown (7)"},
        {"Data save mode:", "Unknown (0)"},
        {"Idle data type:", "Unknown (9)"},
        {"Source of driver name for trip:", "Unknown (5)"},
        {"Driver Incentive:", "Unknown (4)"},
        {"Blackout enabled:", "YES"},
    };
    for (const auto& [label, value] : lines)
        EXPECT_TRUE(hasLine(text, label, value)) << label.toStdString() << "\n"
                                                 << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Alert blackout start time: \\(GMT\\) *\\n")));
    EXPECT_TRUE(text.contains(QRegularExpression("Alert blackout stop time: \\(GMT\\) *\\n")));
    // This line was printed with the value 4 in the first view. With an unknown source of the
    // driver name it has to disappear, not keep its old value.
    EXPECT_FALSE(text.contains("Length of driver entered trip code:"));
    // Each switch at column 10 in the order stored.
    QStringList switches;
    // The names are listed in the order of the words at 80 to 94, and joining them into one
    // pattern checks that order as well as the texts.
    for (const char* name : {"Unknown switch (1)", "Unknown switch (19)", "Unknown switch (100)",
                             "Unknown switch (65535)", "No Switch Entry", "EECU Fault Active",
                             "Starter Engaged", "Unknown switch (8224)"})
        switches << " +" + QRegularExpression::escape(QString::fromLatin1(name));
    EXPECT_TRUE(text.contains(
        QRegularExpression("Incident Log Switches:\n\n" + switches.join("\n") + "\n")))
        << text.toStdString();
    EXPECT_TRUE(messages().empty());
    leave(screen);
}

TEST_F(FleetReport, IncentiveOffPrintedThroughSelectAll) {
    setStep(69);
    // Turns the incentive option off before the report is opened. The section is printed all the
    // same, with a single message that tells the user about it.
    setOption(84, 0);
    Report* screen = openReport();
    ASSERT_NE(screen, nullptr);
    // Latin-1 maps each byte to one character, so the carriage returns of the saved file remain
    // visible to the patterns below.
    const QString text = QString::fromLatin1(save(screen, {}));
    ASSERT_EQ(messages(), std::vector<QString>{"Driver Incentive is not enabled on this vehicle."});
    EXPECT_TRUE(text.contains("Fleet Data Settings:"));
    // The search starts at the heading of the incentive section, so that similar lines in the
    // fleet data before it cannot satisfy the checks.
    const QString section = text.mid(text.indexOf("Driver Incentive Information:"));
    EXPECT_TRUE(section.contains(
        QRegularExpression("\nRoad Speed Limit: +64 mph +Adj. Road Speed Limit: +70 mph\r\n")))
        << section.toStdString();
    EXPECT_TRUE(section.contains(QRegularExpression(
        "\nCruise Max Road Speed: +65 mph +Adj. Cruise Max Road Speed: +67 mph\r\n")));
    EXPECT_TRUE(
        section.contains(QRegularExpression(" +Fleet Fuel Economy Target: +10.25 mpg\r\n")));
    EXPECT_TRUE(
        section.contains(QRegularExpression(" +Incentive Fuel Economy Target: +7.25 mpg\r\n")));
    EXPECT_TRUE(
        section.contains(QRegularExpression(" +Penalty Fuel Economy Threshold: +6 mpg\r\n")));
    leave(screen);
}

// While the report is open, byte 40 in the truck is 0, and after leaving it is 1. The report has
// to print the stored YES, not the 0 that stands there at that moment.
TEST_F(FleetReport, TripInformationAsStoredOnEveryVisit) {
    setStep(16);
    // The second visit shows that the first one left the truck as it found it; otherwise it would
    // print another value.
    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE(visit);
        Report* screen = openReport();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(fleetImage()[40], 0);
        EXPECT_TRUE(
            hasLine(view(screen, "Option10"), "Display trip information on the O.X.D.:", "YES"));
        leave(screen);
        EXPECT_EQ(fleetImage()[40], 1);
    }
    // A byte the activation leaves alone is read as it stands.
    setFleet({{40, 2}});
    Report* screen = openReport();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(hasLine(view(screen, "Option10"), "Display trip information on the O.X.D.:", "NO"));
    leave(screen);
}

// The rows of the Predictive Oil Change reset and Sentrix (label and value, nullopt: not
// printed).
using OptionRows = std::vector<std::optional<QString>>;
// The values belong to the labels by position, so there can be at most three. An empty value
// demands that the label does not appear at all, which is stricter than printing it without a
// value.
void expectOptionRows(const QString& text, const OptionRows& values) {
    const QString labels[] = {"Reset Predictive Oil Change via Override Switch:",
                              "Sentrix Enabled:", "Sentrix Low Fuel Level Warning Threshold:"};
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i])
            EXPECT_TRUE(hasLine(text, labels[i], *values[i])) << labels[i].toStdString() << "\n"
                                                              << text.toStdString();
        else
            EXPECT_FALSE(text.contains(labels[i])) << labels[i].toStdString();
    }
}

// Compared as a whole, so it also checks that the message names the section that holds the unread
// values.
const QString UnreadMessage =
    "Some values could not be read from the truck and show as N/A in: Fleet Data Settings.";

// The oil change row needs both RAM entry 731 and option byte 73. The Sentrix row needs option
// byte 75, and the threshold row also needs fleet byte 152. An option table that cannot be read
// prints N/A instead of hiding the rows, but entry 731 at 0 still hides the oil change row.
TEST_F(FleetReport, OptionRowsByTheirConditions) {
    setStep(36);
    Report* screen = openReport();
    ASSERT_NE(screen, nullptr);
    // Taken before any case changes the table, so each pass can start again from the original
    // bytes.
    const Bytes options = side(142)->ramImage(OptionTable).value();
    struct Case {
        const char* name;
        // Runs after the common starting state is restored and before the view, so it holds only
        // what differs from "all on".
        std::function<void()> setUp;
        OptionRows values;
        bool unread;
    };
    const std::vector<Case> cases{
        {"all on", [] {}, {"YES", "YES", "15 %"}, false},
        {"RAM entry 0", [this] { side(142)->setEntry(731, {0}); }, {{}, "YES", "15 %"}, false},
        {"second option byte 0", [this] { setOption(73, 0); }, {{}, "YES", "15 %"}, false},
        {"Sentrix option 0", [this] { setOption(75, 0); }, {"YES", {}, {}}, false},
        {"Sentrix byte 0",
         [this] {
             setFleet({{152, 0}});
         },
         {"YES", "NO", {}},
         false},
        // The option table's directory entry names a table the controller lacks.
        {"option table unread",
         [this] { side(142)->setEntry(224, {57}); },
         {"N/A", "N/A", "N/A"},
         true},
        {"option table unread, RAM entry 0",
         [this] {
             side(142)->setEntry(224, {57});
             side(142)->setEntry(731, {0});
         },
         {{}, "N/A", "N/A"},
         true},
    };
    // Every value is read as its line is printed: each view sees the truck as set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These three calls restore the state in which all rows print. They have to come before
        // the case's own set-up, or they would undo it.
        side(142)->addTable(OptionTable, options, 224);
        side(142)->setEntry(731, {1});
        setFleet({{152, 1}});
        c.setUp();
        // Fresh boxes for each case, so that the message of an unread case is not counted for the
        // next one.
        freshMsgBoxes();
        const QString text = view(screen, "Option10");
        expectOptionRows(text, c.values);
        EXPECT_TRUE(hasLine(text, "Vehicle display type:", "O.X.D."));
        EXPECT_EQ(messages(),
                  c.unread ? std::vector<QString>{UnreadMessage} : std::vector<QString>{});
    }
    leave(screen);
}

TEST_F(FleetReport, UnreadValuesPrintNotAvailable) {
    // A truck without the RAM-monitor entry of Predictive Oil Change.
    std::string profile =
        fileBytes(std::filesystem::path(KDOR_SIM_PROFILES_DIR) / "fleet_report.json");
    const std::string entry = "\"731\": \"01\",";
    // Without this check an entry spelled differently in the profile would make the erase below
    // throw instead of failing with a clear cause.
    ASSERT_NE(profile.find(entry), std::string::npos);
    profile.erase(profile.find(entry), entry.size());
    sim::loadProfile(truck(), profile);
    // The profile has been loaded a second time, so the faults are emptied again as in SetUp.
    controller(142)->setFaults({});
    setStep(69);
    Report* screen = openReport();
    ASSERT_NE(screen, nullptr);
    QString text = view(screen, "Option10");
    // An absent entry is not the same as an entry of 0: the row stays and prints N/A, where 0
    // would hide it.
    expectOptionRows(text, {"N/A", "YES", "15 %"});
    EXPECT_EQ(messages(), std::vector<QString>{UnreadMessage});

    // Every table read refused.
    freshMsgBoxes();
    // The refusal starts only after the screen is open, so connecting and opening still work and
    // the reads for the lines are what fail.
    side(142)->setFault(sim::Request::tableRead, {.kind = sim::ReplyFault::Kind::refusal});
    text = view(screen, "Option10");
    for (const char* label :
         {"Demand driver ID to operate:", "Vehicle display type:", "Fleet mpg target:",
          "Traction loss threshold:", "Engine speed increase trigger threshold:"})
        EXPECT_TRUE(hasLine(text, label, "N/A")) << label << "\n" << text.toStdString();
    // Lines holding only "N/A": the eight switches and the broadcast schedule.
    EXPECT_EQ(text.count(QRegularExpression("(?m)^ +N/A$")), 9) << text.toStdString();
    // A value that could not be read must not be taken for an unknown code, which would print a
    // number the truck never sent.
    EXPECT_FALSE(text.contains("Unknown"));
    ASSERT_FALSE(messages().empty());
    // Other messages may come first when all table reads are refused, so only the last one is
    // compared.
    EXPECT_EQ(messages().back(), UnreadMessage);
    // Table reads work again before the screen is closed, so that leaving runs against a truck
    // that answers.
    side(142)->clearFaults();
    leave(screen);
}

} // namespace

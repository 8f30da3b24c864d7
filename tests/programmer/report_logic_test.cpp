// The report's targets, texts, section rules and drivers without a truck.
#include "report/enginesection.h"
#include "report/featuretexts.h"
#include "report/fleetsections.h"
#include "report/outputtarget.h"
#include "report/report.h"
#include "report/reporttext.h"
#include "report/sections.h"
#include "report/shutdownsection.h"
#include "report/vehicledatasection.h"
#include "report/vehiclesections.h"

#include "session/sessionstate.h"
#include "session/unittables.h"
#include "tables/enginecustomerdata.h"

#include "fixed_zone.h"
#include "forms/captionfit.h"
#include "forms/fonts.h"
#include "forms/msgbox.h"
#include "report/selectiondialogs.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace qwl3::report;

// Binary mode keeps CR LF visible to the comparisons. A file that cannot be opened reads as an
// empty string.
std::string fileBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes the steps on a target: text is Output, a number is OutputTab, "\n" is OutputLF.
struct Step {
    // Ignored when tab is above 0. An empty text with tab 0 is a real step and calls Output with
    // nothing.
    std::string text;
    int tab = 0;
};
// The tab is tested first, then the exact text "\n"; a line feed inside a longer text would go to
// Output unchanged.
void play(ReportOutputTarget& target, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
        if (s.tab > 0)
            target.OutputTab(s.tab);
        else if (s.text == "\n")
            target.OutputLF();
        else
            target.Output(s.text);
    }
}

// One list of steps with two expected results, because the screen and the file follow different
// tab rules.
struct TabCase {
    const char* name;
    std::vector<Step> steps;
    std::string screen;
    std::string file;
};

// On screen, tab n puts the next character after n characters; in the file it goes to column n
// counted from 1. After "ab", tab 5 adds three blanks on screen and two in the file. A tab to a
// column already passed does nothing on screen, but in the file it starts a new line: "abcd", tab
// 4, "x" gives "abcdx" on screen and "x" under the "d" in the file.
TEST(ReportTargets, TabRuleOnScreenAndFile) {
    const std::vector<TabCase> cases{
        {"tab right of the position", {{"ab"}, {"", 5}, {"c"}}, "ab   c", "ab  c"},
        {"tab on a fresh line", {{"", 3}, {"x"}}, "   x", "  x"},
        {"tab to the position", {{"abcd"}, {"", 5}, {"x"}}, "abcd x", "abcdx"},
        {"tab to the screen column", {{"abcd"}, {"", 4}, {"x"}}, "abcdx", "abcd\r\n   x"},
        {"tab left of the position", {{"abcdef"}, {"", 3}, {"x"}}, "abcdefx", "abcdef\r\n  x"},
        {"empty text", {{""}, {"", 2}, {"y"}}, "  y", " y"},
        {"line end resets", {{"abc"}, {"\n"}, {"", 2}, {"z"}}, "abc\r\n  z", "abc\r\n z"},
    };
    QTemporaryDir dir;
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new box and target for each case, so that text and column start from nothing.
        QPlainTextEdit box;
        ReportTextType screen(&box);
        play(screen, c.steps);
        EXPECT_EQ(screen.text(), c.screen);
        // The path is shared by the cases, so opening it has to replace the earlier content for
        // the exact comparison to hold.
        const QString path = dir.filePath("tab.txt");
        {
            // The target is closed and destroyed before the file is read back, so no bytes are
            // still waiting in a buffer.
            auto file = ReportFileType::open(path);
            play(*file, c.steps);
            file->close();
        }
        EXPECT_EQ(fileBytes(path), c.file);
    }
}

// The column is the number of characters on the current line: 3 after "abc", unchanged by an empty
// text. Cls must reset it together with the text, or the next tab would count from a line that is
// gone.
TEST(ReportTargets, ScreenTargetColumnAndClear) {
    QPlainTextEdit box;
    ReportTextType screen(&box);
    screen.Output("abc");
    EXPECT_EQ(screen.CurrentColumn(), 3);
    screen.Output("");
    EXPECT_EQ(screen.CurrentColumn(), 3);
    screen.FontSize("10");
    EXPECT_EQ(box.font().pointSizeF(), 10.0);
    screen.Cls();
    EXPECT_EQ(screen.text(), "");
    EXPECT_EQ(screen.CurrentColumn(), 0);
    EXPECT_TRUE(box.toPlainText().isEmpty());
}

// The font calls must leave nothing in a text file. Four characters and a line end therefore make
// exactly six bytes.
TEST(ReportTargets, FileTargetBytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.txt");
    {
        auto file = ReportFileType::open(path);
        file->FontSize("10");
        file->FontBold(true);
        // The length is given explicitly, so the literal is taken as exactly four bytes, control
        // bytes included.
        file->Output(std::string("A\x01\x1F\xE9", 4));
        file->OutputLF();
        file->close();
    }
    // Control bytes as blanks, Windows-1252 bytes as they are, CRLF.
    EXPECT_EQ(fileBytes(path), std::string("A  \xE9\r\n", 6));
}

TEST(ReportTargets, FileOpenErrorNamesPathAndReason) {
    // The folder does not exist, so opening fails on the path itself. The error text must hold the
    // path and, set off by a colon, a reason.
    const QString path = QStringLiteral("/nonexistent-folder/r.txt");
    try {
        ReportFileType::open(path);
        FAIL() << "opened";
    } catch (const ReportError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("/nonexistent-folder/r.txt"), std::string::npos) << what;
        EXPECT_NE(what.find(": "), std::string::npos) << what;
    }
}

TEST(ReportText, NumberText) {
    struct Case {
        double value;
        bool single;
        std::string text;
    };
    const std::vector<Case> cases{
        {0, false, " 0"},
        {0.5, false, " .5"},
        {1.5, false, " 1.5"},
        {-0.25, false, "-.25"},
        {-12, false, "-12"},
        {1234567, false, " 1234567"},
        {0.1f, true, " .1"},
        {0.1f, false, " .100000001490116"},
        {2.0 / 3, true, " .6666667"},
        {2.0 / 3, false, " .666666666666667"},
        {100, true, " 100"},
        {12345678, true, " 1.234568E+07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(c.value, c.single), c.text) << c.value << (c.single ? " single" : "");
}

// Unrounded speeds are worked out in single precision, counts to mph first, then to the unit:
// in metric the seventh digit differs from a double-precision result for many stored words.
TEST(ReportText, UnroundedSpeedsInSinglePrecision) {
    // A stored word is mph times 412: 2060 / 412 = 5 mph, times 1.60934 = 8.0467 kph. For 8147
    // exact arithmetic gives 31.823527, which would round to 31.82353; rounding to single at each
    // step gives the 31.82352 expected here.
    const std::pair<std::uint16_t, const char*> cases[] = {
        {8147, " 31.82352 kph"}, {8497, " 33.19069 kph"}, {8588, " 33.54614 kph"},
        {2060, " 8.0467 kph"},   {5, " .01953082 kph"},
    };
    ReportUnits incident;
    incident.speed = "kph";
    incident.distanceFactor = 1.60934;
    SectionUnits throttle;
    throttle.distance = 1.60934f;
    throttle.speed = "kph";
    // The two functions take their units from different structs, yet must print the same text for
    // the same word.
    for (const auto& [word, text] : cases) {
        EXPECT_EQ(exactSpeedText(word, incident), text) << word;
        EXPECT_EQ(roadSpeedText(word, throttle, SpeedRounding::None), text) << word;
    }
}

// "Label:" is 6 long, so 4 blanks lead to column 10 and 3 more right-align "42" in a field of 5.
// The second line is indented by 7, which puts the end of "Sub:" at 11, past the column. Its value
// is wider than 5 and is printed whole, not cut.
TEST(ReportText, LineFormat) {
    QPlainTextEdit box;
    ReportTextType screen(&box);
    outputLine(screen, "Label:", 10, "42", 5);
    outputLine(screen, "Sub:", 10, "toolongvalue", 5, true);
    // The value right-aligned in 5 from column 10; a label past the column is followed at once.
    EXPECT_EQ(screen.text(), "Label:       42\r\n       Sub:toolongvalue\r\n");
}

TEST(ReportText, RegionalForms) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    // The regional form keeps the zero before the point, and the number of decimals is fixed by
    // the argument; Str above does neither.
    EXPECT_EQ(regionalNumber(0.5, 2, us), "0.50");
    EXPECT_EQ(regionalNumber(0.5, 1, de), "0,5");
    // 2024-06-01 12:30:10 and midnight of that day.
    const double day = 45444;
    // The value counts days, with the time of day as the fraction: 45010 seconds / 86400 is about
    // 0.521. When the fraction is zero the date is printed without a time.
    EXPECT_EQ(regionalDateTime(day + (12 * 3600 + 30 * 60 + 10) / 86400.0, us),
              "6/1/24 12:30:10 PM");
    EXPECT_EQ(regionalDateTime(day, us), "6/1/24");
    EXPECT_EQ(regionalDateTime(day + 3600 / 86400.0, de), "01.06.24 01:00:00");
}

// The rows vary one fact at a time. Engine type 0 disables sections 6 and 9, section 7 is disabled
// at step 12 but not at 16, and section 10 is hidden and disabled unless the step is 69. Another
// make hides all but section 1 while leaving the enabled flags as they were.
TEST(ReportSections, AvailabilityAndSelectAll) {
    struct Case {
        TruckFacts facts;
        std::vector<int> disabled;
        std::vector<int> hidden;
        // The order is part of the result: section 7 comes after 8 and 9, not in its numeric
        // place.
        std::vector<int> selectAll;
    };
    const std::vector<Case> cases{
        {{12, 0, false}, {6, 7, 9, 10}, {10}, {1, 2, 3, 4, 5, 8}},
        {{12, 5, false}, {7, 10}, {10}, {1, 2, 3, 4, 5, 6, 8, 9}},
        {{16, 0, false}, {6, 9, 10}, {10}, {1, 2, 3, 4, 5, 8, 7}},
        {{16, 104, false}, {10}, {10}, {1, 2, 3, 4, 5, 6, 8, 9, 7}},
        {{69, 5, false}, {}, {}, {1, 2, 3, 4, 5, 6, 8, 9, 7, 10}},
        {{69, 0, false}, {6, 9}, {}, {1, 2, 3, 4, 5, 8, 7, 10}},
        {{69, 104, true}, {}, {2, 3, 4, 5, 6, 7, 8, 9, 10}, {1}},
        {{12, 0, true}, {6, 7, 9, 10}, {2, 3, 4, 5, 6, 7, 8, 9, 10}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.facts.step << " type " << c.facts.engineType
                                        << " other " << c.facts.otherMake);
        std::vector<int> disabled;
        std::vector<int> hidden;
        // Sections are numbered from 1, so the loop includes SectionCount itself.
        for (int n = 1; n <= SectionCount; ++n) {
            const Availability a = availability(n, c.facts);
            if (!a.enabled)
                disabled.push_back(n);
            if (!a.visible)
                hidden.push_back(n);
        }
        EXPECT_EQ(disabled, c.disabled);
        EXPECT_EQ(hidden, c.hidden);
        EXPECT_EQ(selectAllSections(c.facts), c.selectAll);
    }
}

// The count does not rise or fall steadily with the step: 41 and 64 give 10 records, while 43 and
// 52 between them give 3. A simple threshold on the step cannot replace the lookup.
TEST(ReportHistory, RecordsPerGroupByStep) {
    const std::vector<std::pair<int, int>> cases{{43, 3},  {52, 3},  {69, 5},  {76, 5}, {79, 5},
                                                 {12, 10}, {16, 10}, {41, 10}, {64, 10}};
    for (const auto& [step, n] : cases)
        EXPECT_EQ(historyRecordCount(step), n) << step;
}

// Builds a 16-character record: the location padded to 12, then four filler characters where the
// raw time would be. The location must not be longer than 12, because the subtraction is unsigned
// and would wrap around.
HistoryEntry entry(const std::string& location, double time) {
    return {location + std::string(12 - location.size(), ' ') + "tttt", time};
}

// Records with equal times do not keep their order, and the result depends on the exchanges made.
// For A 7, B 7, C 9 the first pass swaps A with C, giving C, B, A; a stable sort would give C, A,
// B and fail. When C already comes first nothing is swapped and A stays before B.
TEST(ReportHistory, ExchangeSortNewestFirst) {
    struct Case {
        std::vector<std::pair<std::string, double>> in;
        std::vector<std::string> out;
    };
    const std::vector<Case> cases{
        {{{"1", 5}, {"2", 9}, {"3", 7}}, {"2", "3", "1"}},
        {{{"A", 7}, {"B", 7}, {"C", 9}}, {"C", "B", "A"}},
        {{{"C", 9}, {"A", 7}, {"B", 7}}, {"C", "A", "B"}},
        {{{"X", 1}}, {"X"}},
    };
    for (const Case& c : cases) {
        HistoryGroup group;
        for (const auto& [name, time] : c.in)
            group.push_back(entry(name, time));
        sortNewestFirst(group);
        std::vector<std::string> names;
        for (const HistoryEntry& e : group)
            names.push_back(e.record.substr(0, 1));
        EXPECT_EQ(names, c.out);
    }
}

TEST(ReportHistory, RecordsFromBytes) {
    // Four groups of three records of 16 bytes make 192 bytes. The character '0' throughout stands
    // for records never written.
    std::string bytes(64 * 3, '0');
    // Group 1, record 2: a location with a zero byte and time 0x01020304.
    const std::string record = std::string("AB\0CD", 5) + std::string(7, ' ') + "\x04\x03\x02\x01";
    // Record r of group g, both counted from 0, starts at 16 * (3 * g + r); here that is 16 * (3 +
    // 1) = 64.
    bytes.replace(16 * 3 + 16, 16, record);
    // Group 2, record 1: time "0000" with a written location.
    bytes.replace(16 * 6, 12, "SHOP        ");
    const auto groups = historyGroups(bytes, 3);
    ASSERT_EQ(groups[1].size(), 3u);
    // The zero byte becomes a blank, so the location keeps its width of 12 and the columns stay
    // aligned.
    EXPECT_EQ(groups[1][1].record.substr(0, 12), "AB CD       ");
    EXPECT_EQ(groups[1][1].time, 0x01020304);
    // Four '0' characters count as time 0, not as the number their bytes would form.
    EXPECT_EQ(groups[2][0].time, 0);
    // Time 0 alone does not make a record N/A: the record with "SHOP" has it too and is still
    // printed, because its location was written.
    EXPECT_EQ(historyEntryText(groups[0][0]), "N/A");
    EXPECT_NE(historyEntryText(groups[2][0]), "N/A");
    EXPECT_EQ(historyEntryText(groups[2][0]).substr(0, 12), "SHOP        ");
}

TEST(ReportHistory, ShortReadPrintsUnreadRows) {
    QPlainTextEdit box;
    ReportTextType screen(&box);
    UnreadValues unread;
    // The section is named before printing, since unread values are reported under the section
    // started last.
    unread.startSection("Vehicle Data and Settings");
    // Ten bytes do not hold even one record. The table still keeps its shape, with N/A in each of
    // its 4 * 3 places.
    printProgrammingHistory(screen, std::string(10, '0'), 3, unread);
    EXPECT_EQ(unread.sections(), std::vector<std::string>{"Vehicle Data and Settings"});
    const std::string text = screen.text();
    std::size_t count = 0;
    for (std::size_t at = text.find("N/A"); at != std::string::npos; at = text.find("N/A", at + 1))
        ++count;
    EXPECT_EQ(count, 12u);
}

// Zero bytes count as blanks, and blanks are then trimmed at both ends but kept inside: the zero
// between "AB" and "C" becomes the single blank of "AB C".
TEST(ReportSerialNumbers, FieldsAndVersion) {
    EXPECT_EQ(identityField(std::string("\0AB\0C \0", 7)), "AB C");
    EXPECT_EQ(identityField(std::string(6, '\0')), "");
    // The literal is split so that the digits after it are not taken into the hex escape. The byte
    // 0xFF ends the version, and without it the text is cut to 9 characters.
    EXPECT_EQ(reportSoftwareVersion("7QZ\xFF"
                                    "41B03"),
              "7QZ");
    EXPECT_EQ(reportSoftwareVersion("123456789012"), "123456789");
    EXPECT_EQ(reportSoftwareVersion(""), "");

    const std::string identity = std::string("1KDOR3SIM00000042SN4242EN0042K304123456DF7QZ34101");
    QPlainTextEdit box;
    ReportTextType whole(&box);
    EXPECT_TRUE(printSerialNumbers(whole, identity, "7QZ341B03"));
    // Every value ends in column 67.
    std::istringstream lines(whole.text());
    std::string line;
    int valueLines = 0;
    while (std::getline(lines, line)) {
        // getline splits at LF and leaves the CR, which would make each line one character too
        // long.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find('#') != std::string::npos || line.find("Version") != std::string::npos) {
            EXPECT_EQ(line.size(), 67u) << line;
            ++valueLines;
        }
    }
    // Without this count the width check would also pass if no line had been recognised as a
    // value.
    EXPECT_EQ(valueLines, 6);
    ReportTextType shortRead(&box);
    // The identity above has 49 characters. With one missing, nothing is taken from it: the
    // heading is printed alone and false tells the caller that the read was too short.
    EXPECT_FALSE(printSerialNumbers(shortRead, identity.substr(0, 48), "7QZ341B03"));
    EXPECT_EQ(shortRead.text(), "Serial Numbers:\r\n\r\n\r\n");
}

// A target that records the calls and can fail at a chosen call.
class RecordingTarget : public ReportOutputTarget {
public:
    std::vector<std::string> calls;
    // Counted from 1, so 3 fails the third call. The default of -1 never equals the number of
    // calls.
    int failAt = -1;

    void Cls() override { record("Cls"); }
    void Output(std::string_view text) override { record("Output " + std::string(text)); }
    void OutputTab(int n) override { record("Tab " + std::to_string(n)); }
    void OutputLF() override { record("LF"); }
    void EndDoc() override { record("EndDoc"); }
    void FontSize(std::string_view v) override { record("Size " + std::string(v)); }
    void FontBold(bool v) override { record(v ? "Bold" : "Plain"); }
    void Visible(bool v) override { record(v ? "Show" : "Hide"); }

private:
    void record(std::string call) {
        // The call is stored before the throw, so a failing call is in the list too. The list has
        // then grown past failAt unless Cls-like cleanup clears it, which nothing here does, so
        // later calls succeed and the driver can still show the target again.
        calls.push_back(std::move(call));
        if (static_cast<int>(calls.size()) == failAt)
            throw ReportError("target failed");
    }
};

// Pins the first fifteen calls and the last two. The target is hidden before anything is written
// and shown only after EndDoc; the calls in between are left open here.
TEST(ReportDriver, ContractOrder) {
    platform::MsgBoxScript boxes; // the identity cannot be read without a truck
    Report screen(nullptr, nullptr);
    RecordingTarget target;
    screen.runDriver(VehicleDataSection, target);
    const std::vector<std::string> head{"Cls",
                                        "Hide",
                                        "Bold",
                                        "Size 10",
                                        "Tab 25",
                                        "Output Vehicle Data and Settings:",
                                        "LF",
                                        "Output " + std::string(TitleRule),
                                        "LF",
                                        "LF",
                                        "Plain",
                                        "Size 8",
                                        "Bold",
                                        "Size 9",
                                        "Output Serial Numbers:"};
    // Checked first because the range built below would otherwise run past the end of the recorded
    // calls.
    ASSERT_GE(target.calls.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(target.calls.begin(), target.calls.begin() + head.size()),
              head);
    ASSERT_GE(target.calls.size(), 2u);
    EXPECT_EQ(target.calls[target.calls.size() - 2], "EndDoc");
    EXPECT_EQ(target.calls.back(), "Show");
    EXPECT_EQ(TitleRule.size(), 73u);
    EXPECT_FALSE(screen.busy());
}

TEST(ReportDriver, BusyStateRestoredAfterTargetFails) {
    platform::MsgBoxScript boxes;
    // Call 3 fails just after the target was hidden, call 6 at the title, and call 20 in the body
    // of the section, past the fifteen opening calls.
    for (int failAt : {3, 6, 20}) {
        SCOPED_TRACE(failAt);
        Report screen(nullptr, nullptr);
        RecordingTarget target;
        target.failAt = failAt;
        EXPECT_THROW(screen.runDriver(VehicleDataSection, target), ReportError);
        EXPECT_FALSE(screen.busy());
        EXPECT_TRUE(screen.Command1()->isEnabled());
        EXPECT_TRUE(screen.Command2()->isEnabled());
        EXPECT_TRUE(screen.CmdCancel()->isEnabled());
        EXPECT_TRUE(screen.LoadingLabel()->isHidden());
        // The target was hidden by the second call, so it has to be shown again even though the
        // run ended with an exception.
        EXPECT_EQ(target.calls.back(), "Show");
    }
}

// A failed read must end up as N/A in the output and not as an exception. Title and subtitles are
// still printed, the documents are still ended, and the screen is usable afterwards.
TEST(ReportDriver, DriveSectionsNeverRaiseWhenNothingCanBeRead) {
    struct Case {
        int section;
        const char* title;
        int endDocs; // the PTO section ends PTO 1-2 and PTO 3-4 as two documents
        std::vector<const char*> subTitles;
    };
    const std::vector<Case> cases{
        {GeneralVocationSection,
         "General and Vocational Features Settings:",
         1,
         {"General Features:", "Vocational Features:"}},
        {CruiseSection, "Cruise Control Parameters:", 1, {"Cruise Control Settings:"}},
        {ThrottleSection,
         "Electronic Hand Throttle Parameters:",
         1,
         {"Electronic Hand Throttle Settings:"}},
        {PtoSection,
         "PTO Parameters:",
         2,
         {"PTO 1 Settings:", "PTO 2 Settings:", "PTO 3 Settings:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        platform::MsgBoxScript boxes; // no truck: every read fails
        Report screen(nullptr, nullptr);
        RecordingTarget target;
        EXPECT_NO_THROW(screen.runDriver(c.section, target));
        const auto has = [&](const std::string& call) {
            return std::find(target.calls.begin(), target.calls.end(), call) != target.calls.end();
        };
        EXPECT_TRUE(has("Output " + std::string(c.title)));
        for (const char* subTitle : c.subTitles)
            EXPECT_TRUE(has("Output " + std::string(subTitle))) << subTitle;
        // The sections right-align their values in fields of different widths, so one N/A in any
        // of the three widths is enough.
        EXPECT_TRUE(has("Output " + std::string(rightAligned("N/A", 16))) ||
                    has("Output " + std::string(rightAligned("N/A", 12))) ||
                    has("Output " + std::string(rightAligned("N/A", 15))));
        EXPECT_EQ(std::count(target.calls.begin(), target.calls.end(), "EndDoc"), c.endDocs);
        EXPECT_EQ(target.calls.back(), "Show");
        EXPECT_FALSE(screen.busy());
        EXPECT_TRUE(screen.Command1()->isEnabled());
        EXPECT_TRUE(screen.LoadingLabel()->isHidden());
    }
}

TEST(ReportScreen, CaptionsFit) {
    // Comes before the widgets are built, because whether a caption fits depends on the font it is
    // measured with.
    platform::installFormFonts();
    platform::MsgBoxScript boxes;
    QWidget window;
    Report screen(&window, nullptr);
    window.show();
    SelRep view(&screen, [](const QString&) {});
    SelPrn print(&screen, [](const QString&) {});
    view.show();
    print.show();
    for (const QWidget* w :
         {static_cast<const QWidget*>(&screen), static_cast<const QWidget*>(&view),
          static_cast<const QWidget*>(&print)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const std::vector<std::string> faults = platform::captionFaults(w);
        // Joins the faults of a window, so that one failure lists them together.
        std::string text;
        for (const std::string& f : faults)
            text += f + "\n";
        EXPECT_TRUE(faults.empty()) << text;
    }
}

// Returns what follows the second asterisk and keeps later ones, as in "123456*UNIT". With a
// single asterisk it returns what follows that one, and with none the whole text.
TEST(ReportScreen, EngineSerialNumber) {
    EXPECT_EQ(engineSerialNumber("MAKE*MODEL*123456*UNIT"), "123456*UNIT");
    EXPECT_EQ(engineSerialNumber("MAKE*123456"), "123456");
    EXPECT_EQ(engineSerialNumber("123456"), "123456");
    EXPECT_EQ(engineSerialNumber(""), "");
}

// The technician's unit system while the object lives.
class Units {
public:
    // The session state is shared by the whole process, so the old flags are kept for the
    // destructor. The name and factor tables are filled separately from the flags, and both must
    // be changed for the conversions to agree.
    explicit Units(bool metric) {
        session::SessionState& s = session::sessionState();
        saved_ = {s.settings.MetricUnits, s.settings.ImperialUnits};
        s.settings.MetricUnits = metric;
        s.settings.ImperialUnits = false;
        session::fillUnitTables(metric, false, true, s.UnitNames, s.UnitFactors);
    }
    ~Units() {
        session::SessionState& s = session::sessionState();
        s.settings.MetricUnits = saved_.first;
        s.settings.ImperialUnits = saved_.second;
        // The tables are rebuilt from the saved flags, not from a copy, so the flags and the
        // tables match again for the next test.
        session::fillUnitTables(saved_.first, saved_.second, true, s.UnitNames, s.UnitFactors);
    }
    // A copy would put the old settings back a second time, possibly after another object had
    // changed them.
    Units(const Units&) = delete;
    Units& operator=(const Units&) = delete;

private:
    // Metric first, imperial second, the order in which the destructor reads them.
    std::pair<bool, bool> saved_;
};

// The raw value counts sixteenths of a degree Celsius: 2000 / 16 = 125, and 125 * 1.8 + 32 = 257.
// For 1405 that is 87.8, printed as 88, or 190 in Fahrenheit. The unit sign is the single byte
// 0xBA, not a UTF-8 sequence.
TEST(EngineTables, TemperatureTextInBothUnits) {
    struct Case {
        unsigned raw;
        bool metric;
        std::string number;
    };
    const std::vector<Case> cases{
        {0, false, " 32"},   {0, true, " 0"},       {1405, false, " 190"},
        {1405, true, " 88"}, {2000, false, " 257"}, {2000, true, " 125"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw << (c.metric ? " metric" : " English"));
        Units units(c.metric);
        EXPECT_EQ(EngineTemperatureText(c.raw), c.number + " \xBA" + (c.metric ? "C" : "F"));
    }
}

// Three bytes are read per group, and reading stops as soon as a group settles the outcome, so the
// number of reads is checked along with the kind. A first group that is not all zero ends it after
// 3 reads as Unknown; if the second is zero as well, the result is None after 6.
TEST(EngineTables, DecodeEngineBrakesReadsWhileGroupsMatch) {
    namespace EC = tables::EngineCustomerData;
    using K = EC::Brakes::Kind;
    struct Case {
        const char* name;
        std::vector<std::array<unsigned, 3>> groups; // in reading order; missing ones are 0
        K kind;
        std::size_t groupsRead;
    };
    const std::vector<Case> cases{
        {"all zero", {}, K::None, 2},
        {"first group set", {{0, 0, 1}}, K::Unknown, 1},
        {"engine only", {{0, 0, 0}, {0, 1, 1}, {5, 5, 5}}, K::EngineOnly, 3},
        {"second group counts", {{0, 0, 0}, {3, 1, 1}, {0, 0, 0}}, K::EngineAndExhaust, 3},
        {"four groups", {{0, 0, 0}, {1, 1, 1}, {1, 1, 0}, {1, 1, 0}}, K::EngineAndExhaust, 4},
        {"count three", {{0, 0, 0}, {0, 1, 1}, {0, 1, 0}, {2, 1, 0}}, K::Unknown, 4},
        {"second not a pattern", {{0, 0, 0}, {0, 2, 0}}, K::EngineOnly, 2},
        {"unknown pattern", {{0, 0, 0}, {7, 9, 9}}, K::EngineOnly, 2},
    };
    // The start of each group in reading order, which is not ascending: 44 is read before 36 and
    // 40.
    const std::array<int, 4> offsets{32, 44, 36, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, unsigned> table;
        for (std::size_t g = 0; g < c.groups.size(); ++g)
            for (int i = 0; i < 3; ++i)
                table[offsets[g] + i] = c.groups[g][static_cast<std::size_t>(i)];
        std::vector<int> reads;
        const auto result = EC::DecodeEngineBrakes(offsets, [&](int offset) {
            reads.push_back(offset);
            // The map adds a 0 for an offset it does not hold, which is how groups left out of a
            // case read as zero.
            return std::optional<unsigned>(table[offset]);
        });
        ASSERT_TRUE(result);
        EXPECT_EQ(result->kind, c.kind);
        // Each case that lists groups has at least one byte that is not zero, so a list that is
        // not empty stands for anySet.
        EXPECT_EQ(result->anySet, !c.groups.empty() && c.name != std::string("all zero"));
        EXPECT_EQ(reads.size(), 3 * c.groupsRead);
    }
    // The texts of each outcome.
    const std::vector<std::tuple<K, std::string_view, std::string_view>> texts{
        {K::None, "NO", "NA"},
        {K::EngineOnly, "YES", "NO"},
        {K::EngineAndExhaust, "YES", "YES"},
        {K::Unknown, "Unknown", "Unknown"},
    };
    for (const auto& [kind, engine, exhaust] : texts) {
        EXPECT_EQ(EC::engineBrakeText({kind, true}), engine);
        EXPECT_EQ(EC::exhaustBrakeText({kind, true}), exhaust);
    }
    // A byte that cannot be read ends the decoding without a result.
    int calls = 0;
    // The second read fails. The count of 2 shows that decoding stops there and does not go on to
    // the third byte.
    EXPECT_FALSE(EC::DecodeEngineBrakes(offsets, [&](int) -> std::optional<unsigned> {
        return ++calls == 2 ? std::nullopt : std::optional<unsigned>(0);
    }));
    EXPECT_EQ(calls, 2);
}

// Records are printed newest first, whatever their place in the bank. Each set bit of the mask
// gives one reason, the first on the record's own line and the others on lines of their own.
TEST(EngineHistoryTable, ReasonMaskLines) {
    QPlainTextEdit box;
    ReportTextType target(&box);
    session::Edc7HistoryBank records{};
    // 0x0018 has bits 3 and 4 set, so this record takes two lines; a mask of 0 gives the single
    // text "Unknown", and 0xFFFF gives sixteen.
    records[0] = {"A-TOOL      ", 86400, 200000, 0x0018};
    records[1] = {"B-TOOL      ", 3 * 86400, 5, 0};
    records[2] = {"C-TOOL      ", 2 * 86400, 7, 0xFFFF};
    records[3] = {"WRITTEN     ", 0, 9, 1}; // no time: N/A
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    {
        testsupport::FixedZone zone("UTC");
        PrintEngineHistoryTable(target, records, us);
    }
    std::vector<std::string> lines;
    std::istringstream in(target.text());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(0, line.size() - 1)); // CR
    // The heading, one line for B, sixteen for C, two for A, and five N/A lines: one for the
    // record without a time and four for the records left empty.
    ASSERT_EQ(lines.size(), 1u + 1u + 16u + 2u + 5u);
    EXPECT_EQ(lines[0], " Tool ID       Date/Time of Programming  Engine Hours  Reason for "
                        "Programming");
    EXPECT_EQ(lines[1], " B-TOOL        1/4/70                     5            Unknown");
    EXPECT_EQ(lines[2], " C-TOOL        1/3/70                     7            Horsepower/Rating "
                        "change");
    // Further reasons start at column 55, under the reason of the record's first line, with the
    // other columns blank.
    EXPECT_EQ(lines[3], std::string(55, ' ') + "Engine ECU replacement");
    EXPECT_EQ(lines[17], std::string(55, ' ') + "OXD settings");
    EXPECT_EQ(lines[18], " A-TOOL        1/2/70                     200000       Customer Engine "
                         "Operating Parameters change");
    EXPECT_EQ(lines[19], std::string(55, ' ') + "Customer High Idle change");
    for (std::size_t i = 20; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], " N/A");
    EXPECT_EQ(reasonTexts(0), std::vector<std::string>{"Unknown"});
    EXPECT_EQ(reasonTexts(0xFFFF).size(), 16u);
}

// Here time 0 is a valid date, 1/1/70, unlike in the table above. N/A needs the whole record
// blank: 538976288 is 0x20202020, the four blanks of the time field read as a number. With a blank
// location but zero bytes as the time, the date is still printed.
TEST(EngineHistoryTable, EarlierFamilyCells) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    testsupport::FixedZone zone("UTC");
    EXPECT_EQ(engineHistoryCell({std::string(16, ' '), 538976288}, us), "N/A");
    EXPECT_EQ(engineHistoryCell({"SHOP        0000", 0}, us), "SHOP        1/1/70");
    EXPECT_EQ(engineHistoryCell({std::string(12, ' ') + std::string(4, '\0'), 0}, us),
              std::string(12, ' ') + "1/1/70");
}

// Speeds are stored as mph times 412: 26368 / 412 = 64, and 64 * 1.60934 rounds to 103.0 kph.
// Revolutions per distance are divided by the factor instead, since a kilometre is shorter: 500 /
// 1.60934 rounds to 311. Ramps count twelfths of a second, so 7 gives .5833333.
TEST(VehicleDataSection, Conversions) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const VehicleUnits english;
    VehicleUnits metric;
    metric.distance = "kms.";
    metric.speed = "kph";
    metric.torque = "Newton-m";
    metric.distanceFactor = 1.60934;
    metric.torqueFactor = 1.35582;
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"speed limit English", speedLimitText(26368, english, us), "64.0 mph"},
        {"speed limit metric", speedLimitText(26368, metric, us), "103.0 kph"},
        {"speed limit below 1", speedLimitText(206, english, us), ".5 mph"},
        {"tires English", tireSizeText(500, english), " 500 revs/miles"},
        {"tires metric", tireSizeText(500, metric), " 311 revs/kms."},
        {"tires wider than the field", tireSizeText(65535, english), " 65535 revs/miles"},
        {"ramp 7", rampText(7), " .5833333 sec"},
        {"ramp 30", rampText(30), " 2.5 sec"},
        {"gear ratio 455", gearRatioText(455), " 4.55"},
        {"volts", voltsText(700), " 12.6 volts"},
        {"top gear ratio", ratioText(74, us), "0.74"},
        {"carrier ratio", ratioText(411, us), "4.11"},
        {"whole ratio", ratioText(500, us), "5"},
        {"torque", torqueText(1650, english), " 1650 lb-ft"},
        {"whole speed", wholeSpeedText(20600, english), " 50 mph"},
        {"tenth speed", tenthSpeedText(1030, english, "mph"), " 2.5 mph"},
        {"controller text", controllerText(std::string("AB\x01\x1F\x7F\0", 6)), "AB  \x7F "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected) << c.name;
    // The text is one character wider than its field of 16 and must come out whole, since cutting
    // it would falsify the value or its unit.
    EXPECT_EQ(rightAligned(tireSizeText(65535, english), 16).size(), 17u);
}

TEST(ShutdownSection, NumberTexts) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(regionalSingle(90 / 60.0f, us), "1.5");
    EXPECT_EQ(regionalSingle(100 / 60.0f, us), "1.666667");
    EXPECT_EQ(regionalSingle(1800 / 25.0f, us), "72");
    EXPECT_EQ(regionalSingle(10 / 25.0f, us), "0.4");
    {
        // The inner block puts the session's units back before the metric object below saves them;
        // otherwise that one would save the English setting as the state to return to.
        Units units(false);
        EXPECT_EQ(warmupTemperature(125), 185.0f);
    }
    Units units(true);
    // The raw value 125 stands for 85 degrees Celsius, and 85 * 1.8 + 32 = 185 is the Fahrenheit
    // result above.
    EXPECT_EQ(warmupTemperature(125), 85.0f);
}

} // namespace

// The report's general and vocational, cruise control, hand throttle and PTO sections on the
// screen target, their values read from small byte fixtures: the decision rules, the layouts,
// the number texts and what a failed read prints.
#include "report/drivesections.h"
#include "report/featuretexts.h"
#include "report/generalsections.h"
#include "report/outputtarget.h"
#include "report/ptosections.h"
#include "report/ptoswitches.h"
#include "report/sectionsource.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace {

using namespace qwl3::report;
namespace Input = drivectl::Input;

// Passed as the first member of SectionUnits in the metric cases. A word of 8240 is 20 mph at 412
// counts per mph, and 20 times this factor is 32.19, which the PTO section prints as 32 kph.
constexpr float Kph = 1.60934f;

// Controller tables as byte images; reads of a refused (entry, offset) or past an image fail,
// a shortened one gives one zero byte.
struct Tables {
    // Keyed by entry number; image() creates the bytes on first use, so an entry no test has
    // filled reads as zeros instead of failing.
    std::map<int, std::string> images;
    // Matched against the start offset of a read, not against the bytes it covers. Refusing {FC,
    // 4} stops the row read that begins at 4 and so takes the word at 6 with it, while refusing
    // {FC, 6} would not stop that read.
    std::set<std::pair<int, int>> refused;
    std::set<std::pair<int, int>> shortened; // one byte comes back
    // Entry, offset and length of each attempted read in call order, refused and shortened ones
    // included. Tests check its size to prove that a hidden line costs no read.
    std::vector<std::tuple<int, int, int>> reads;

    // Gives a writable image of 256 bytes. The reference stays valid while further entries are
    // added, because std::map does not move its elements.
    std::string& image(int entry) {
        std::string& i = images[entry];
        if (i.empty())
            i.assign(256, '\0');
        return i;
    }
    // The offset is not checked, so a fixture has to stay below 256.
    void byte(int entry, int offset, std::uint8_t value) {
        image(entry)[static_cast<std::size_t>(offset)] = static_cast<char>(value);
    }
    // Stores the low byte first: 4800 is 0x12C0 and becomes 0xC0 at offset and 0x12 at offset + 1.
    // The offset itself must be at most 254.
    void word(int entry, int offset, std::uint16_t value) {
        byte(entry, offset, static_cast<std::uint8_t>(value & 0xFF));
        byte(entry, offset + 1, static_cast<std::uint8_t>(value >> 8));
    }
    // True if any attempted read covered this byte, wherever that read began: a read of two bytes
    // at 114 answers for 114 and 115 but not for 116. A refused attempt counts as well, which lets
    // tests tell "tried and failed" from "never asked".
    bool wasRead(int entry, int offset) const {
        for (const auto& [e, o, l] : reads)
            if (e == entry && o <= offset && offset < o + l)
                return true;
        return false;
    }
    // The returned function keeps a pointer to this object, so the Tables must outlive the source
    // built on it. The attempt is logged before the refusal checks; logging later would lose the
    // failed reads from the counts.
    TableRead reader() {
        return [this](int entry, int offset, int length) -> std::optional<std::string> {
            reads.emplace_back(entry, offset, length);
            if (refused.count({entry, offset}))
                return std::nullopt;
            // A successful read of the wrong length, which is a different failure from nullopt.
            // The byte is zero whatever the image holds, so a printer that ignored the length
            // could show 0 where N/A is expected.
            if (shortened.count({entry, offset}))
                return std::string(1, '\0');
            const std::string& i = image(entry);
            // Refuses a read that runs over the end of the image as a whole, so no partial data is
            // returned: offset 255 with length 2 needs 257 bytes and fails.
            if (static_cast<std::size_t>(offset + length) > i.size())
                return std::nullopt;
            return i.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
        };
    }
};

// What one printer run leaves behind, copied out so that it can be checked after the text box and
// the target are gone.
struct Printed {
    std::string text; // line ends as "\n"
    // Titles of the sections in which a read failed; empty after a run with no failed read.
    std::vector<std::string> unread;
};

// Prints with a section printer on the screen target.
template <class Print>
Printed printed(Tables& tables, int step, Print print, SectionUnits units = {}) {
    // A Qt widget, so a QApplication must exist before this runs. It is declared ahead of the
    // target, which works on its address, and is therefore destroyed after it.
    QPlainTextEdit box;
    ReportTextType target(&box);
    UnreadValues unread;
    // The title is set before anything is read, so failures are booked under "Section", the name
    // the tests look for in the unread list.
    unread.startSection("Section");
    SectionSource source(tables.reader(), step, std::move(units), unread);
    print(target, source);
    Printed run;
    // Dropping the carriage returns leaves "\n" as the line end, so expected texts and column
    // counts do not depend on the line ends the target writes.
    for (char c : target.text())
        if (c != '\r')
            run.text += c;
    run.unread = unread.sections();
    return run;
}

// Blank lines are kept, while the line end closing the text adds no extra entry: "a\n\nb\n" gives
// three lines. The line counts in the layout tests rest on this.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Strips blanks at both ends but no other white space. A string of blanks gives an empty one, and
// the early return keeps npos out of substr.
std::string trimmed(std::string s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The values that follow `label` on the first line holding it after the line starting with
// `after`: a line is read as labels and values parted by two blanks or more.
std::vector<std::string> valuesOf(const std::string& text, const std::string& label,
                                  const std::string& after = {}) {
    // With no `after` the search begins at the first line. Otherwise the matching line switches it
    // on and is itself passed over, so values standing on the heading line are not found.
    bool started = after.empty();
    for (const std::string& line : linesOf(text)) {
        if (!started) {
            started = line.rfind(after, 0) == 0;
            continue;
        }
        std::vector<std::string> tokens;
        std::size_t at = 0;
        while (at < line.size()) {
            // A single blank does not split, so "Pedal NOT Pushed" and "Park Brake:" survive as
            // one token each. A label and value with just one blank between them would be merged
            // and not found.
            const std::size_t gap = line.find("  ", at);
            tokens.push_back(trimmed(line.substr(at, gap == std::string::npos ? gap : gap - at)));
            if (gap == std::string::npos)
                break;
            // Trailing blanks make this npos, which is not below line.size(), so the loop ends
            // without adding an empty token.
            at = line.find_first_not_of(' ', gap);
        }
        std::vector<std::string> values;
        // The whole token must equal the label. One line may hold it twice, as in the cruise
        // blocks printed side by side: "PTO 1:   OFF Required   PTO 1:   Ignore" gives two values,
        // left one first.
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
            if (tokens[i] == label)
                values.push_back(tokens[i + 1]);
        // A line that starts with the label but carries no value ends the search with one empty
        // string, so a missing value shows up as "" and is not replaced by a later line's value.
        if (!values.empty() || (!tokens.empty() && tokens[0] == label))
            return values.empty() ? std::vector<std::string>{""} : values;
    }
    // A text no printer value equals, so a failed comparison names the absent label. It also keeps
    // the result from ever being empty, which valueOf() needs for front().
    return {"<no " + label + ">"};
}
// For a label printed twice in a line this is the left one. For a label that recurs in several
// blocks, pass the block's heading as `after`, or the first block answers.
std::string valueOf(const std::string& text, const std::string& label,
                    const std::string& after = {}) {
    return valuesOf(text, label, after).front();
}

// Compares the start of lines, so a label in the right-hand column is not seen, and a title given
// without its colon matches the title with one too.
bool hasLine(const std::string& text, const std::string& start) {
    for (const std::string& line : linesOf(text))
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

// ---- The requirement blocks of a PTO ----------------------------------------------------

ReadControlWords wordsOf(std::array<std::uint16_t, 7> w) {
    // The order is the option word, then mask and state for engagement, for dropout and for
    // temporary dropout. Every word counts as read; a test that wants a failed one sets its
    // element to nullopt afterwards.
    ReadControlWords read;
    for (std::size_t i = 0; i < w.size(); ++i)
        read.words[i] = w[i];
    return read;
}

// Runs the block printer directly on given words, without tables or a SectionSource, so these
// tests cover the decision rule and layout apart from any offsets.
std::string switches(int pto, const ReadControlWords& words) {
    QPlainTextEdit box;
    ReportTextType target(&box);
    DisplayPTOSwitches(pto, words, target);
    std::string text;
    for (char c : target.text())
        if (c != '\r')
            text += c;
    return text;
}

// The value of an input in a block, by the block's title and the input's label.
std::string blockValue(const std::string& text, const std::string& title,
                       const std::string& label) {
    const auto lines = linesOf(text);
    // The title must start its line, which keeps "Dropout Requirements:" from matching inside
    // "Temporary Dropout Requirements:".
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(title, 0) != 0)
            continue;
        // Five lines are enough for both layouts: PTO 1 has a blank line and four input lines
        // under a title, the others have four input lines, and the fifth is then the next title,
        // which matches no label.
        for (std::size_t j = i + 1; j < lines.size() && j < i + 6; ++j) {
            const std::string& line = lines[j];
            // The left value field covers columns 15 to 30. Its 16 characters just hold "Pedal NOT
            // Pushed", the longest text.
            if (line.rfind(label, 0) == 0)
                return trimmed(line.substr(15, 16));
            // The right label starts at column 40 and its value field at 55, one past the end of
            // "Ravoror Brake:", the longest label. The size check comes first because compare()
            // throws when the position is past the end of the line.
            if (line.size() > 40 && line.compare(40, label.size(), label) == 0)
                return trimmed(line.substr(55));
        }
    }
    return "<no " + label + ">";
}

// A clear mask bit gives Ignore whatever the state says; with the mask bit set, the state bit
// picks ON or OFF, worded as pedal positions for the clutch. Each case runs in all three blocks,
// so a printer that mixed up the word pairs would fail.
TEST(ReportPtoSwitches, DecisionRuleOverMaskAndState) {
    struct Case {
        int pto;
        std::uint16_t mask, state;
        const char* label;
        const char* value;
    };
    const std::vector<Case> cases{
        {2, 0x0004, 0x0004, "Park Brake:", "ON Required"},
        {2, 0x0004, 0x0000, "Park Brake:", "OFF Required"},
        {2, 0x0000, 0x0004, "Park Brake:", "Ignore"}, // the controller ignores it
        {1, 0x0002, 0x0002, "Ravoror Brake:", "ON Required"},
        {1, 0x0002, 0x0000, "Ravoror Brake:", "OFF Required"},
        {3, 0x0000, 0x0002, "Ravoror Brake:", "Ignore"},
        {2, 0x0008, 0x0008, "Clutch:", "Pedal Pushed"},
        {2, 0x0008, 0x0000, "Clutch:", "Pedal NOT Pushed"},
        {4, 0x0000, 0x0008, "Clutch:", "Ignore"},
        // Control 1 and 2 from the second byte only.
        {1, 0x0001, 0x0000, "Control 1:", "Ignore"},
        {1, 0x0100, 0x0000, "Control 1:", "OFF Required"},
        {2, 0x0200, 0x0200, "Control 2:", "ON Required"},
        {3, 0x0002, 0x0000, "Control 2:", "Ignore"},
        // PTO 4's bit, 0x80, like any other.
        {1, 0x0080, 0x0080, "PTO 4:", "ON Required"},
        {2, 0x0080, 0x0080, "PTO 4:", "ON Required"},
        {3, 0x0080, 0x0080, "PTO 4:", "ON Required"},
        {4, 0x0010, 0x0000, "PTO 1:", "OFF Required"},
        {1, 0x0040, 0x0040, "PTO 3:", "ON Required"},
        {4, 0x0040, 0x0000, "PTO 3:", "OFF Required"},
    };
    for (const Case& c : cases) {
        for (const auto& [group, title] :
             {std::pair{0, "Engagement Requirements:"}, std::pair{1, "Dropout Requirements:"},
              std::pair{2, "Temporary Dropout Requirements"}}) {
            SCOPED_TRACE(testing::Message() << "PTO " << c.pto << " " << c.label << " " << title
                                            << " " << c.mask << "/" << c.state);
            std::array<std::uint16_t, 7> w{};
            // Group 0, 1 and 2 put the mask in word 1, 3 and 5 and the state in the word after it.
            // The other four requirement words stay zero, which is why the other blocks must read
            // Ignore.
            w[static_cast<std::size_t>(1 + 2 * group)] = c.mask;
            w[static_cast<std::size_t>(2 + 2 * group)] = c.state;
            const std::string text = switches(c.pto, wordsOf(w));
            EXPECT_EQ(blockValue(text, title, c.label), c.value);
            // The other blocks ignore every input.
            for (const char* other : {"Engagement Requirements:", "Dropout Requirements:",
                                      "Temporary Dropout Requirements"}) {
                // The conversion to std::string makes this compare characters; comparing the two
                // char pointers would depend on whether equal literals share an address.
                if (std::string(other) != title) {
                    EXPECT_EQ(blockValue(text, other, c.label), "Ignore") << other;
                }
            }
        }
    }
}

TEST(ReportPtoSwitches, LayoutOfTheFourPrinters) {
    struct Case {
        int pto;
        std::vector<const char*> otherLabels;
        const char* tempTitle;
        int lineEnds;
    };
    // Line counts: a block is a title and four input lines, so three blocks make 15. PTO 1 adds a
    // blank line under each of the three titles and four more around the blocks, 15 + 3 + 4 = 22.
    // The temporary title has no colon for PTO 2 alone.
    const std::vector<Case> cases{
        {1, {"PTO 2:", "PTO 3:", "PTO 4:"}, "Temporary Dropout Requirements:", 22},
        {2, {"PTO 1:", "PTO 3:", "PTO 4:"}, "Temporary Dropout Requirements", 15},
        {3, {"PTO 1:", "PTO 2:", "PTO 4:"}, "Temporary Dropout Requirements:", 15},
        {4, {"PTO 1:", "PTO 2:", "PTO 3:"}, "Temporary Dropout Requirements:", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pto);
        // Every bit set in both words of every block but the PTO's own: all ON / Pushed; its
        // own bit, bit 0x01 and the second byte's bits above 0x02 print nowhere.
        const std::string text =
            switches(c.pto, wordsOf({0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.lineEnds);
        const std::string own = "PTO " + std::to_string(c.pto) + ":";
        EXPECT_EQ(text.find(own), std::string::npos);
        const auto lines = linesOf(text);
        std::vector<std::string> titles;
        for (const std::string& line : lines)
            if (line.find("Requirements") != std::string::npos)
                titles.push_back(line);
        EXPECT_EQ(titles, (std::vector<std::string>{
                              "Engagement Requirements:", "Dropout Requirements:", c.tempTitle}));
        for (const std::string& line : lines) {
            if (line.empty() || line.find("Requirements") != std::string::npos)
                continue;
            EXPECT_EQ(line.size(), 71u) << line; // values end at columns 30 and 70
            EXPECT_TRUE(line.find("Ignore") == std::string::npos) << line;
        }
        // The clutch stands in the second input line: index 2 after title and park brake, or index
        // 4 for PTO 1, whose text begins with a blank line and has another under the title. Its
        // right-hand neighbour is the first of the three other PTOs.
        EXPECT_EQ(lines[c.pto == 1 ? 4 : 2].substr(0, 31), "Clutch:            Pedal Pushed");
        EXPECT_EQ(lines[c.pto == 1 ? 4 : 2].substr(40, 6), c.otherLabels[0]);
        EXPECT_EQ(lines[c.pto == 1 ? 5 : 3].substr(0, 6), c.otherLabels[1]);
        EXPECT_EQ(lines[c.pto == 1 ? 5 : 3].substr(40, 6), c.otherLabels[2]);
        if (c.pto == 1) {
            // A blank line before the first title, under each title, between the blocks
            // and after the last.
            for (std::size_t blank : {0u, 2u, 7u, 9u, 14u, 16u, 21u})
                EXPECT_EQ(lines.at(blank), "") << blank;
        }
    }
}

// Engagement mask 0x0022 with state 0x0020 names bit 0x02 and PTO 2's own bit 0x20: the first
// prints OFF, the second nowhere. Dropout 0x002A with 0x000A turns on 0x08 and 0x02. The temporary
// mask 0x0020 holds the own bit alone, so that whole block reads Ignore.
TEST(ReportPtoSwitches, WorkedExampleOfPto2) {
    const std::string expected =
        "Engagement Requirements:\n"
        "Park Brake:              Ignore         Ravoror Brake:     OFF Required\n"
        "Clutch:                  Ignore         PTO 1:                   Ignore\n"
        "PTO 3:                   Ignore         PTO 4:                   Ignore\n"
        "Control 1:               Ignore         Control 2:               Ignore\n"
        "Dropout Requirements:\n"
        "Park Brake:              Ignore         Ravoror Brake:      ON Required\n"
        "Clutch:            Pedal Pushed         PTO 1:                   Ignore\n"
        "PTO 3:                   Ignore         PTO 4:                   Ignore\n"
        "Control 1:               Ignore         Control 2:               Ignore\n"
        "Temporary Dropout Requirements\n"
        "Park Brake:              Ignore         Ravoror Brake:           Ignore\n"
        "Clutch:                  Ignore         PTO 1:                   Ignore\n"
        "PTO 3:                   Ignore         PTO 4:                   Ignore\n"
        "Control 1:               Ignore         Control 2:               Ignore\n";
    EXPECT_EQ(switches(2, wordsOf({0x0042, 0x0022, 0x0020, 0x002A, 0x000A, 0x0020, 0x0000})),
              expected);
}

// The dropout mask is zero, which would normally print Ignore, yet the missing state word turns
// all eight inputs of that block to N/A. A printer that tested the mask first and stopped there
// would hide the failed read.
TEST(ReportPtoSwitches, UnreadWordsPrintNotAvailableInTheirBlockOnly) {
    ReadControlWords words = wordsOf({0, 0x0004, 0x0004, 0, 0, 0, 0});
    words.words[4] = std::nullopt; // DropoutState
    const std::string text = switches(3, words);
    EXPECT_EQ(blockValue(text, "Engagement Requirements:", "Park Brake:"), "ON Required");
    for (const char* label : {"Park Brake:", "Ravoror Brake:", "Clutch:", "PTO 1:", "PTO 2:",
                              "PTO 4:", "Control 1:", "Control 2:"}) {
        EXPECT_EQ(blockValue(text, "Dropout Requirements:", label), "N/A") << label;
        EXPECT_EQ(blockValue(text, "Temporary Dropout Requirements:", label), "Ignore") << label;
    }
}

// ---- The PTO section ---------------------------------------------------------------------

constexpr int FC = 240;
constexpr int FS = 242;
constexpr int CD = 238;
constexpr int OD = 224;
constexpr int FD = 244;

// The default step of 28 is the first at which the road speed limit line prints, so tests that
// leave it out see the full layout.
Printed pto12(Tables& t, int step = 28, SectionUnits units = {}) {
    return printed(
        t, step, [](auto& out, auto& src) { DisplayPTO12(out, src); }, units);
}
// Needs byte 164 of FC set to have settings to print: with zero there, both PTOs come out as not
// installed.
Printed pto34(Tables& t, int step = 28) {
    return printed(t, step, [](auto& out, auto& src) { DisplayPTO34(out, src); });
}

TEST(ReportPtoSection, WorkedExampleOfPto2) {
    Tables t;
    // PTO 2 sits two bytes after PTO 1 in each row, and the control word rows are 16 bytes apart:
    // option at 6, engagement at 22 and 38, dropout at 54 and 70. The last three words are engine
    // speeds at 8 counts per rpm, so 4800 prints as 600 rpm.
    for (const auto& [offset, word] : std::map<int, std::uint16_t>{{6, 0x0042},
                                                                   {22, 0x0022},
                                                                   {38, 0x0020},
                                                                   {54, 0x002A},
                                                                   {70, 0x000A},
                                                                   {118, 4800},
                                                                   {134, 12000},
                                                                   {150, 8000}})
        t.word(FC, offset, word);
    // Three scales meet here: 8 counts per rpm (16800 is 2100 rpm), 3.125 rpm/sec per count for
    // ramps (160 is 500 rpm/sec) and 412 counts per mph (8240 is 20 mph).
    for (const auto& [offset, word] : std::map<int, std::uint16_t>{
             {20, 0}, {52, 0}, {68, 8}, {4, 160}, {36, 160}, {84, 8240}, {100, 16800}, {116, 0}})
        t.word(FS, offset, word);
    const std::string text = pto12(t).text;
    const std::string expected =
        "PTO 2 Settings:\n"
        "\n"
        "Custom PTO 2:                     NO    Autoset:                          NO\n"
        "Jump to min speed:                NO    Dropout above max:                NO\n"
        "Accel bump speed:              0 rpm    Decel bump speed:              0 rpm\n"
        "Hold to nearest:               1 rpm    Accel ramp rate:         500 rpm/sec\n"
        "Decel ramp rate:         500 rpm/sec    Minimum set speed:           600 rpm\n"
        "Maximum set speed:          1500 rpm    Maximum road speed:           20 mph\n"
        "Engine speed limit:         2100 rpm    Preset speed:               1000 rpm\n"
        "Road Speed Limit:              0 mph    Hold minimum speed:               NO\n"
        "Single speed control:            NO\n"
        "Park brake check for PTO:        NO\n"
        "Engagement Requirements:\n";
    const std::size_t at = text.find("PTO 2 Settings:");
    // Stops the test here if the heading is missing, since substr() with npos as its start would
    // throw and hide the printed text.
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at, expected.size()), expected);
    // PTO 1's values end one column further left, line 8 in the same columns.
    const auto lines = linesOf(text);
    // Indices 2 to 9 are PTO 1's eight two-column lines, after the heading and a blank line.
    for (std::size_t i = 2; i < 10; ++i)
        EXPECT_EQ(lines.at(i).size(), 75u) << lines[i];
    EXPECT_EQ(valueOf(text, "Road Speed Limit:"), "0 mph");
}

// A low nibble other than zero means PTO 3 is installed, a high nibble PTO 4: 0x0F shows PTO 3
// alone and 0xF0 PTO 4 alone. If the byte cannot be read, both sections print in full, so a failed
// read never claims that a PTO is absent.
TEST(ReportPtoSection, InstallationNibbles) {
    struct Case {
        std::optional<std::uint8_t> byte164; // nothing: the read is refused
        bool pto3, pto4;
    };
    const std::vector<Case> cases{
        {0x00, false, false}, {0x01, true, false}, {0x10, false, true},       {0x0F, true, false},
        {0xF0, false, true},  {0x11, true, true},  {std::nullopt, true, true}};
    for (const Case& c : cases) {
        // The -1 makes both branches int, so the trace shows the byte as a number and not as a
        // character; it stands for the refused read.
        SCOPED_TRACE(c.byte164 ? *c.byte164 : -1);
        Tables t;
        if (c.byte164)
            t.byte(FC, 164, *c.byte164);
        else
            t.refused.insert({FC, 164});
        t.byte(FC, 165, 0xFF); // Control 1 and 2 decide nothing here
        const Printed run = pto34(t);
        for (const auto& [number, installed] : {std::pair{3, c.pto3}, std::pair{4, c.pto4}}) {
            const std::string n = std::to_string(number);
            EXPECT_EQ(hasLine(run.text, "PTO " + n + " Settings:"), installed) << n;
            EXPECT_EQ(hasLine(run.text, "PTO " + n + " Not Installed!"), !installed) << n;
        }
        EXPECT_EQ(run.unread.empty(), c.byte164.has_value());
        if (c.byte164 == 0x00) {
            EXPECT_EQ(run.text, "PTO 3 Not Installed!\nPTO 4 Not Installed!\n");
            // A PTO that is not installed costs no value reads. The control words are still
            // fetched, as rows of word pairs.
            EXPECT_EQ(t.reads.size(), 8u); // the seven row pairs and the byte
        }
    }
}

// Bit 0x8000 gives custom, 0x0010 autoset, 0x0100 jump and 0x0001 dropout. Hold minimum speed
// needs the custom bit and none of 0x0002, 0x0004, 0x0010 and 0x0100, so 0x8001 says YES and
// 0x8002 says NO. Single speed wants exactly 0x44 in the low byte once the three uncounted bits
// are masked off: 0x55 passes, 0x4C does not.
TEST(ReportPtoSection, OptionWords) {
    struct Case {
        std::uint16_t option;
        const char *custom, *autoset, *jump, *dropout, *hold, *single;
    };
    const std::vector<Case> cases{
        {0x8000, "YES", "NO", "NO", "NO", "YES", "NO"},
        {0x8002, "YES", "NO", "NO", "NO", "NO", "NO"},
        {0x8004, "YES", "NO", "NO", "NO", "NO", "NO"},
        {0x8010, "YES", "YES", "NO", "NO", "NO", "NO"},
        {0x8100, "YES", "NO", "YES", "NO", "NO", "NO"},
        {0x8001, "YES", "NO", "NO", "YES", "YES", "NO"},
        {0x0000, "NO", "NO", "NO", "NO", "NO", "NO"},
        // Single speed as the PTO screen shows it: 0x01, 0x02 and 0x10 do not count.
        {0x0044, "NO", "NO", "NO", "NO", "NO", "YES"},
        {0x0054, "NO", "YES", "NO", "NO", "NO", "YES"},
        {0x0045, "NO", "NO", "NO", "YES", "NO", "YES"},
        {0x0055, "NO", "YES", "NO", "YES", "NO", "YES"},
        {0x0046, "NO", "NO", "NO", "NO", "NO", "YES"},
        {0x004C, "NO", "NO", "NO", "NO", "NO", "NO"},
        {0x0064, "NO", "NO", "NO", "NO", "NO", "NO"},
        {0x00C4, "NO", "NO", "NO", "NO", "NO", "NO"},
        {0x0004, "NO", "NO", "NO", "NO", "NO", "NO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.option);
        for (int pto : {1, 2}) {
            Tables t;
            // The word at 4 belongs to PTO 1 and the one at 6 to PTO 2. The other PTO stays zero,
            // so a printer reading the wrong slot would show NO throughout.
            t.word(FC, 4 + 2 * (pto - 1), c.option);
            const std::string text = pto12(t).text;
            const std::string heading = "PTO " + std::to_string(pto) + " Settings:";
            EXPECT_EQ(valueOf(text, "Custom PTO " + std::to_string(pto) + ":", heading), c.custom);
            EXPECT_EQ(valueOf(text, "Autoset:", heading), c.autoset);
            EXPECT_EQ(valueOf(text, "Jump to min speed:", heading), c.jump);
            EXPECT_EQ(valueOf(text, "Dropout above max:", heading), c.dropout);
            EXPECT_EQ(valueOf(text, "Hold minimum speed:", heading), c.hold);
            EXPECT_EQ(valueOf(text, "Single speed control:", heading), c.single);
        }
    }
}

// Judged on the low three bits of the engagement mask and state and the dropout mask and state. 6,
// 4, 6, 2 means YES and 2, 0, 2, 2 means NO; other patterns here give N/A. For example 0x16, 0x14,
// 0x1E, 0x0A reduce to the first pattern, while 0x17 leaves 7 in place of 6 and fits neither.
TEST(ReportPtoSection, ParkBrakeCheck) {
    struct Case {
        std::uint16_t im, is, dm, ds;
        std::optional<int> unreadRow; // 1 to 4: that word's read is refused
        const char* shown;
    };
    const std::vector<Case> cases{
        {0x16, 0x14, 0x1E, 0x0A, {}, "YES"},
        {0x06, 0x04, 0x06, 0x02, {}, "YES"},
        {0x0E, 0x04, 0x86, 0xFA, {}, "YES"}, // the clutch, PTO and high bits do not count
        {0x12, 0x10, 0x1A, 0x0A, {}, "NO"},
        {0x17, 0x14, 0x1E, 0x0A, {}, "N/A"},
        {0x12, 0x10, 0x1A, 0x0B, {}, "N/A"},
        {0x16, 0x14, 0x1E, 0x0E, {}, "N/A"}, // the park brake in the dropout state
        {0x16, 0x14, 0x1E, 0x0A, 3, "N/A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.im << " " << c.is << " " << c.dm << " " << c.ds);
        Tables t;
        t.word(FC, 20, c.im);
        t.word(FC, 36, c.is);
        t.word(FC, 52, c.dm);
        t.word(FC, 68, c.ds);
        // Together with the zero left at 38 this is the pattern 2, 0, 2, 2, so PTO 2 answers NO
        // however PTO 1 is set up.
        for (const int offset : {22, 54, 70}) // PTO 2 without the park brake
            t.word(FC, offset, 0x02);
        // Row 3 is 4 + 48 = 52, the dropout mask. The read starting there brings the words of PTO
        // 1 and PTO 2 together, which is why PTO 2 shows N/A as well.
        if (c.unreadRow)
            t.refused.insert({FC, 4 + 16 * *c.unreadRow});
        const Printed run = pto12(t);
        EXPECT_EQ(valueOf(run.text, "Park brake check for PTO:"), c.shown);
        EXPECT_EQ(valueOf(run.text, "Park brake check for PTO:", "PTO 2 Settings:"),
                  c.unreadRow ? "N/A" : "NO");
    }
}

TEST(ReportPtoSection, NumberTextsAndSlots) {
    Tables t;
    // Gives each PTO its own number in three rows, so a wrong slot shows at once: PTO 3 has accel
    // bump 12, decel bump 22 and engine limit 2002 rpm.
    for (int pto = 0; pto < 4; ++pto) {
        t.word(FS, 18 + 2 * pto, static_cast<std::uint16_t>(8 * (10 + pto)));   // accel bump
        t.word(FS, 50 + 2 * pto, static_cast<std::uint16_t>(8 * (20 + pto)));   // decel bump
        t.word(FS, 98 + 2 * pto, static_cast<std::uint16_t>(8 * (2000 + pto))); // engine limit
    }
    // 4 / 8 is one half, printed without a leading zero.
    t.word(FS, 66, 4);     // hold to nearest, PTO 1: .5 rpm
    // 19 * 3.125 = 59.375, so the PTO ramp rate keeps its decimals; the hand throttle section
    // rounds its ramp rates to whole numbers.
    t.word(FS, 2, 19);     // accel ramp: 59.375 rpm/sec
    t.word(FS, 82, 8240);  // dropout road speed
    t.word(FS, 114, 8240); // road speed limit
    // Marks PTO 3 and PTO 4 as installed; without it their headings would be missing from the
    // combined text below.
    t.byte(FC, 164, 0x11);
    const SectionUnits metric{Kph, "kph", "kpl"};
    for (const auto& [units, speed] : {std::pair{SectionUnits{}, std::string("20 mph")},
                                       std::pair{metric, std::string("32 kph")}}) {
        const std::string text = pto12(t, 28, units).text;
        EXPECT_EQ(valueOf(text, "Hold to nearest:"), ".5 rpm");
        // Pins PTO 1's left column: 16 characters of label, 13 blanks and 6 of value end it after
        // 35, and four blanks part it from the right-hand label.
        EXPECT_TRUE(hasLine(text, "Hold to nearest:" + std::string(13, ' ') + ".5 rpm    "));
        EXPECT_EQ(valueOf(text, "Accel ramp rate:"), "59.375 rpm/sec");
        EXPECT_EQ(valueOf(text, "Maximum road speed:"), speed);
        EXPECT_EQ(valueOf(text, "Road Speed Limit:"), speed);
    }
    const std::string both = pto12(t).text + pto34(t).text;
    for (int pto = 1; pto <= 4; ++pto) {
        const std::string heading = "PTO " + std::to_string(pto) + " Settings:";
        EXPECT_EQ(valueOf(both, "Accel bump speed:", heading), std::to_string(9 + pto) + " rpm");
        EXPECT_EQ(valueOf(both, "Decel bump speed:", heading), std::to_string(19 + pto) + " rpm");
        EXPECT_EQ(valueOf(both, "Engine speed limit:", heading),
                  std::to_string(1999 + pto) + " rpm");
    }
}

// Below step 28 the line is left out and its words are not even requested, so an older step cannot
// mark the section unread for a value it lacks.
TEST(ReportPtoSection, RoadSpeedLimitFromStep28) {
    for (const int step : {27, 28}) {
        SCOPED_TRACE(step);
        Tables t;
        t.word(FS, 114, 412 * 30);
        const Printed run = pto12(t, step);
        EXPECT_EQ(hasLine(run.text, "Road Speed Limit:"), step >= 28);
        EXPECT_EQ(t.wasRead(FS, 114) || t.wasRead(FS, 116), step >= 28);
        for (const std::string& line : linesOf(run.text)) {
            if (line.find("Hold minimum speed:") != std::string::npos) {
                // The right-hand label keeps its column when the road speed limit to its left is
                // dropped, so the line is padded instead of moved up to the margin.
                EXPECT_EQ(line.find("Hold minimum speed:"), 40u) << line;
            }
        }
        // 7 row pairs, 10 value words a PTO, and the road speed limits from step 28.
        EXPECT_EQ(t.reads.size(), step >= 28 ? 29u : 27u);
    }
}

TEST(ReportPtoSection, FailedReadsPrintNotAvailable) {
    Tables t;
    t.word(FC, 4, 0x8000);
    // One refused read loses both option words, because they come as a pair. The 0x8000 stored
    // above must not leak through as YES.
    t.refused.insert({FC, 4});    // the option row of PTO 1 and 2
    // A value word is read for one PTO at a time, so the short answer touches PTO 1 and leaves PTO
    // 2 at 0 rpm.
    t.shortened.insert({FS, 66}); // PTO 1's hold to nearest
    const Printed run = pto12(t);
    for (const char* heading : {"PTO 1 Settings:", "PTO 2 Settings:"}) {
        EXPECT_EQ(valueOf(run.text, "Autoset:", heading), "N/A");
        EXPECT_EQ(valueOf(run.text, "Hold minimum speed:", heading), "N/A");
        EXPECT_EQ(valueOf(run.text, "Single speed control:", heading), "N/A");
        EXPECT_EQ(valueOf(run.text, "Accel bump speed:", heading), "0 rpm");
    }
    EXPECT_EQ(valueOf(run.text, "Hold to nearest:", "PTO 1 Settings:"), "N/A");
    EXPECT_EQ(valueOf(run.text, "Hold to nearest:", "PTO 2 Settings:"), "0 rpm");
    // Two different failures fall into this run, yet the section is listed once.
    EXPECT_EQ(run.unread, std::vector<std::string>{"Section"});
}

// ---- Cruise control ----------------------------------------------------------------------

Printed cruise(Tables& t, int step = 69, SectionUnits units = {}) {
    // The default step of 69 is the first with the incentive and penalty lines.
    return printed(
        t, step, [](auto& out, auto& src) { DisplayCDCruise(out, src); }, units);
}

// Custom is bit 0x8000 of the option word, and it wins over bit 0x0400 of the dropout mask, which
// disables cruise otherwise. If the word needed for the decision is missing, the mode is N/A and
// the common lines print without the custom ones. With the custom bit known, a lost dropout mask
// does not change the mode.
TEST(ReportCruiseSection, Modes) {
    struct Case {
        const char* name;
        std::uint16_t option, dropoutMask;
        std::optional<int> refusedOffset;
        const char* modeLabel;
        const char* mode;
        bool commonLines, customLines;
    };
    const std::vector<Case> cases{
        {"disabled", 0x0002, 0x0400, {}, "Cruise control:", "DISABLED", false, false},
        {"custom with disable", 0x8002, 0x0400, {}, "Custom cruise control:", "YES", true, true},
        {"custom", 0x8002, 0x0006, {}, "Custom cruise control:", "YES", true, true},
        {"standard", 0x0002, 0x0006, {}, "Custom cruise control:", "NO", true, false},
        {"option unread", 0x8002, 0x0400, 18, "Custom cruise control:", "N/A", true, false},
        {"disable bit unread", 0x0002, 0x0400, 66, "Custom cruise control:", "N/A", true, false},
        {"custom, disable bit unread", 0x8002, 0x0400, 66, "Custom cruise control:", "YES", true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tables t;
        t.word(FC, 18, c.option);
        t.word(FC, 66, c.dropoutMask);
        if (c.refusedOffset)
            t.refused.insert({FC, *c.refusedOffset});
        // One shared bit in these two bytes makes the incentive and penalty lines appear at step
        // 69, which the common lines check below relies on.
        t.byte(OD, 84, 1);
        t.byte(FD, 206, 1);
        const Printed run = cruise(t);
        const auto lines = linesOf(run.text);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Cruise Control Settings:");
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(valueOf(run.text, c.modeLabel), c.mode);
        EXPECT_EQ(lines[2].size(), 66u) << lines[2]; // values in columns 50-65
        EXPECT_EQ(hasLine(run.text, "Cruise max road speed:"), c.commonLines);
        EXPECT_EQ(hasLine(run.text, "Penalty Decrease in Cruise Max speed:"), c.commonLines);
        EXPECT_EQ(hasLine(run.text, "Hold to nearest:"), c.customLines);
        EXPECT_EQ(hasLine(run.text, "Cruise Temporary Dropout Requirements:"), c.customLines);
        // A disabled cruise control ends after the mode line, before any of the speed values is
        // read.
        if (!c.commonLines) {
            EXPECT_EQ(lines.size(), 3u);
            EXPECT_EQ(t.reads.size(), 7u); // the seven words only
        }
        if (c.customLines) {
            // Heading and blank line, nine setting lines with incentive and penalty among them,
            // then a shared title with six rows for engagement and dropout side by side, and a
            // title with six rows for temporary dropout: 24 lines.
            EXPECT_EQ(lines.size(), 2u + 7u + 2u + 1u + 6u + 1u + 6u);
        }
        EXPECT_EQ(run.unread.empty(), !c.refusedOffset);
    }
}

// From step 69 the lines show if the two bytes have a set bit in common: 3 and 2 share 0x02, 1 and
// 2 share nothing. A failed read shows them too, so a value is not hidden merely because the
// condition is unknown.
TEST(ReportCruiseSection, IncentiveLines) {
    struct Case {
        int step;
        std::uint8_t option, fleet;
        bool refused;
        bool shown;
    };
    const std::vector<Case> cases{{68, 1, 1, false, false}, {69, 1, 1, false, true},
                                  {69, 1, 2, false, false}, {69, 3, 2, false, true},
                                  {69, 0, 3, false, false}, {69, 1, 1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " " << int(c.option) << "&" << int(c.fleet));
        Tables t;
        t.byte(OD, 84, c.option);
        t.byte(FD, 206, c.fleet);
        if (c.refused)
            t.refused.insert({FD, 206});
        // 2060 / 412 = 5 and 1236 / 412 = 3; different numbers keep the incentive and the penalty
        // from being swapped unnoticed.
        t.word(FC, 182, 2060); // 5 mph
        t.word(FC, 184, 1236); // 3 mph
        const Printed run = cruise(t, c.step);
        EXPECT_EQ(t.wasRead(OD, 84), c.step >= 69);
        EXPECT_EQ(hasLine(run.text, "Incentive Increase in Cruise Max speed:"), c.shown);
        if (c.shown) {
            EXPECT_EQ(valueOf(run.text, "Incentive Increase in Cruise Max speed:"), "5 mph");
            EXPECT_EQ(valueOf(run.text, "Penalty Decrease in Cruise Max speed:"), "3 mph");
        }
    }
}

// Speeds are stored at 412 counts per mph and converted when printed. The minimum road speed is
// rounded to a whole number, 30 * 1.60934 = 48.28 giving 48, while the bump speeds keep up to two
// decimals without trailing zeros: 1.61 and, from 0.805, ".8".
TEST(ReportCruiseSection, RoadSpeedsAndAutoresume) {
    Tables t;
    t.word(FC, 18, 0x8002);
    t.word(FC, 130, 30 * 412); // min road speed
    t.word(FC, 146, 412);      // max
    t.word(FS, 32, 412);       // accel bump
    t.word(FS, 64, 206);       // decel bump
    t.word(FS, 80, 0);         // hold to nearest
    t.word(FC, 98, 0x0008);    // the clutch in both temporary dropout words
    t.word(FC, 114, 0x0008);
    const SectionUnits metric{Kph, "kph", "kpl"};
    const std::string english = cruise(t).text;
    EXPECT_EQ(valueOf(english, "Cruise min road speed:"), "30 mph");
    EXPECT_EQ(valueOf(english, "Cruise max road speed:"), "1 mph");
    EXPECT_EQ(valueOf(english, "Accel bump speed:"), "1 mph");
    EXPECT_EQ(valueOf(english, "Decel bump speed:"), ".5 mph");
    EXPECT_EQ(valueOf(english, "Hold to nearest:"), "0 mph");
    EXPECT_EQ(valueOf(english, "Autoresume with clutch:"), "YES");
    const std::string kph = cruise(t, 69, metric).text;
    EXPECT_EQ(valueOf(kph, "Cruise min road speed:"), "48 kph");
    EXPECT_EQ(valueOf(kph, "Accel bump speed:"), "1.61 kph");
    EXPECT_EQ(valueOf(kph, "Decel bump speed:"), ".8 kph");

    struct Resume {
        std::uint16_t dm, ds, tdm, tds;
        const char* shown;
    };
    // Autoresume needs the clutch bit 0x08 in both the mask and the state for temporary dropout
    // and in neither word for plain dropout. A single bit out of place, as in each of the NO
    // cases, is enough to refuse it.
    for (const Resume& r :
         {Resume{0, 0, 8, 8, "YES"}, Resume{8, 0, 8, 8, "NO"}, Resume{0, 8, 8, 8, "NO"},
          Resume{0, 0, 8, 0, "NO"}, Resume{0, 0, 0, 8, "NO"}, Resume{0, 0, 0, 0, "NO"}}) {
        // The four words are overwritten on each pass, while the option word stays 0x8002, so the
        // custom lines that hold the autoresume answer keep printing.
        t.word(FC, 66, r.dm);
        t.word(FC, 82, r.ds);
        t.word(FC, 98, r.tdm);
        t.word(FC, 114, r.tds);
        EXPECT_EQ(valueOf(cruise(t).text, "Autoresume with clutch:"), r.shown)
            << r.dm << r.ds << r.tdm << r.tds;
    }
}

// Engagement and dropout share lines here, so the expected rows are compared whole: valueOf()
// would return the left column and miss an error in the right one.
TEST(ReportCruiseSection, RequirementBlocks) {
    Tables t;
    t.word(FC, 18, 0x8002);
    t.word(FC, 34, 0x0110); // engagement: PTO 1 OFF, Control 1 OFF
    t.word(FC, 50, 0x0020); //             PTO 2 state alone: Ignore
    t.word(FC, 66, 0x0240); // dropout: PTO 3 ON, Control 2 ON
    t.word(FC, 82, 0x0240);
    t.word(FC, 98, 0x0080); // temporary: PTO 4 OFF
    const std::string text = cruise(t).text;
    const auto lines = linesOf(text);
    const std::vector<std::string> expected{
        "Cruise Engagement Requirements:         Cruise Dropout Requirements:",
        "PTO 1:            OFF Required          PTO 1:                  Ignore",
        "PTO 2:                  Ignore          PTO 2:                  Ignore",
        "PTO 3:                  Ignore          PTO 3:             ON Required",
        "PTO 4:                  Ignore          PTO 4:                  Ignore",
        "Control 1:        OFF Required          Control 1:              Ignore",
        "Control 2:              Ignore          Control 2:         ON Required",
        "Cruise Temporary Dropout Requirements:",
        "PTO 1:                  Ignore",
        "PTO 2:                  Ignore",
        "PTO 3:                  Ignore",
        "PTO 4:            OFF Required",
        "Control 1:              Ignore",
        "Control 2:              Ignore",
    };
    // The comparison takes the last lines of the text, and stepping back further than the text is
    // long would be undefined, hence the stop.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - static_cast<long>(expected.size()), lines.end()),
        expected);
}

// ---- Hand throttle -----------------------------------------------------------------------

Printed throttle(Tables& t, SectionUnits units = {}) {
    return printed(
        t, 69, [](auto& out, auto& src) { DisplayCDThrottle(out, src); }, units);
}

// The custom bit 0x8000 exchanges the six standard lines for the longer list and three requirement
// blocks. The hold line then vanishes for bits 0x0004, 0x0010 and 0x0100, says NO for 0x0002 and
// YES for the rest tried here.
TEST(ReportThrottleSection, Layouts) {
    struct Case {
        std::uint16_t option;
        int settingLines;
        const char* hold; // nullptr: no hold line
        bool blocks;
    };
    const std::vector<Case> cases{
        {0x0042, 6, nullptr, false}, {0x0146, 6, nullptr, false}, {0x8010, 15, nullptr, true},
        {0x8100, 15, nullptr, true}, {0x8004, 15, nullptr, true}, {0x8002, 16, "NO", true},
        {0x8000, 16, "YES", true},   {0x8041, 16, "YES", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.option);
        Tables t;
        t.word(FC, 14, c.option);
        t.word(FC, 30, 0xFFFF); // requirement words do not matter to a standard throttle
        const std::string text = throttle(t).text;
        const auto lines = linesOf(text);
        EXPECT_EQ(lines.at(0), "Electronic Hand Throttle Settings:");
        EXPECT_EQ(valueOf(text, "Custom electronic hand throttle:"), c.blocks ? "YES" : "NO");
        EXPECT_EQ(lines.size(),
                  2u + static_cast<std::size_t>(c.settingLines) + (c.blocks ? 18u : 0u));
        // Two heading lines come first; the 18 are three blocks of one title and five inputs. So
        // 0x8002 gives 2 + 16 + 18 = 36 lines and 0x0042 gives 8.
        EXPECT_EQ(hasLine(text, "Throttle ramp rate:"), !c.blocks);
        EXPECT_EQ(hasLine(text, "Throttle Engagement Requirements:"), c.blocks);
        if (c.hold) {
            EXPECT_EQ(valueOf(text, "Hold minimum speed:"), c.hold);
        } else {
            EXPECT_FALSE(hasLine(text, "Hold minimum speed:"));
        }
    }
}

// The same mask and state rule as for a PTO, but one input to a line, no PTO inputs and a longer
// clutch wording. A state bit without its mask bit, as in the temporary block, still reads Ignore.
TEST(ReportThrottleSection, RequirementTexts) {
    Tables t;
    t.word(FC, 14, 0x8000);
    t.word(FC, 30, 0x0008); // engagement: clutch mask alone
    t.word(FC, 62, 0x010C); // dropout: clutch, park brake and Control 1 in both
    t.word(FC, 78, 0x010C);
    t.word(FC, 110, 0x020A); // temporary: states alone
    const std::string text = throttle(t).text;
    const auto lines = linesOf(text);
    const std::vector<std::string> expected{
        "Throttle Engagement Requirements:",
        "Park Brake:                                   Ignore",
        "Clutch:                       Pedal NOT PUSHED Required",
        "Control 1:                                    Ignore",
        "Control 2:                                    Ignore",
        "Ravoror Brake:                                Ignore",
        "Throttle Dropout Requirements:",
        "Park Brake:                              ON Required",
        "Clutch:                        Pedal PUSHED Required",
        "Control 1:                               ON Required",
        "Control 2:                                    Ignore",
        "Ravoror Brake:                                Ignore",
        "Throttle Temporary Dropout Requirements:",
        "Park Brake:                                   Ignore",
        "Clutch:                                       Ignore",
        "Control 1:                                    Ignore",
        "Control 2:                                    Ignore",
        "Ravoror Brake:                                Ignore",
    };
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - static_cast<long>(expected.size()), lines.end()),
        expected);

    // Refuses the dropout state. Its block turns to N/A throughout, even for the brake input whose
    // mask bit is clear, and the blocks before and after keep their texts.
    t.refused.insert({FC, 78});
    const std::string unread = throttle(t).text;
    EXPECT_EQ(valueOf(unread, "Clutch:", "Throttle Engagement Requirements:"),
              "Pedal NOT PUSHED Required");
    EXPECT_EQ(valueOf(unread, "Clutch:", "Throttle Dropout Requirements:"), "N/A");
    EXPECT_EQ(valueOf(unread, "Ravoror Brake:", "Throttle Dropout Requirements:"), "N/A");
    EXPECT_EQ(valueOf(unread, "Clutch:", "Throttle Temporary Dropout Requirements:"), "Ignore");
}

// The road speed is a whole number for a custom throttle and has up to five decimals for a
// standard one: 16000 / 412 = 38.83495 prints as 39 or in full. Set speeds keep their decimals in
// both modes, 6401 / 8 being 800.125.
TEST(ReportThrottleSection, NumberTexts) {
    struct Case {
        std::uint16_t option;
        SectionUnits units;
        std::uint16_t roadWord;
        const char* road;
    };
    const SectionUnits metric{Kph, "kph", "kpl"};
    const std::vector<Case> cases{
        {0x8000, {}, 16000, "39 mph"},      {0x0000, {}, 16000, "38.83495 mph"},
        {0x8000, metric, 25600, "100 kph"}, {0x0000, metric, 25600, "99.99782 kph"},
        {0x8000, {}, 0, "0 mph"},           {0x0000, metric, 0, "0 kph"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        Tables t;
        t.word(FC, 14, c.option);
        t.word(FS, 92, c.roadWord);
        t.word(FC, 126, 6401);
        t.word(FC, 142, 6400);
        // 4 * 3.125 = 12.5, which must come out as 13; rounding halves to the even number would
        // give 12. The 250 below is 781.25 and loses its fraction.
        t.word(FS, 12, 4);
        t.word(FS, 44, 250);
        const std::string text = throttle(t, c.units).text;
        EXPECT_EQ(valueOf(text, "Hand throttle max road speed:"), c.road);
        EXPECT_EQ(valueOf(text, "Hand throttle min set speed:"), "800.125 rpm");
        EXPECT_EQ(valueOf(text, "Hand throttle max set speed:"), "800 rpm");
        if (c.option & 0x8000) {
            EXPECT_EQ(valueOf(text, "Accel ramp rate:"), "13 rpm/sec");
            EXPECT_EQ(valueOf(text, "Decel ramp rate:"), "781 rpm/sec");
        } else {
            // A standard throttle shows one ramp rate, taken from the accel word at 12; the decel
            // word at 44 has no line of its own.
            EXPECT_EQ(valueOf(text, "Throttle ramp rate:"), "13 rpm/sec");
        }
    }
}

// The stored custom bit must have no effect once the read fails. The mode shows N/A and the layout
// falls back to the standard one, two heading lines and six settings.
TEST(ReportThrottleSection, UnreadOptionWordPrintsTheStandardLines) {
    Tables t;
    t.word(FC, 14, 0x8000);
    t.refused.insert({FC, 14});
    const Printed run = throttle(t);
    EXPECT_EQ(valueOf(run.text, "Custom electronic hand throttle:"), "N/A");
    EXPECT_EQ(linesOf(run.text).size(), 8u);
    EXPECT_FALSE(run.unread.empty());
}

// ---- General and vocational features -----------------------------------------------------

struct GenRun {
    Printed run;
    // The flag as the printer left it, which may be the value it was given.
    bool top2;
};
// DisplayCDGen takes the flag by reference, both reading and changing it. A local copy carries it
// in and out, so a test can see whether the printer set it, cleared it or left it alone.
GenRun general(Tables& t, int step, bool top2Before = false, SectionUnits units = {}) {
    bool top2 = top2Before;
    Printed run = printed(
        t, step, [&top2](auto& out, auto& src) { DisplayCDGen(out, src, top2); }, units);
    return {run, top2};
}

// Before step 17 the flag is cleared without reading byte 15 of OD. From 17 on the byte decides,
// and a failed read leaves the earlier value standing. The line count does not depend on the flag,
// because it takes one line out and puts another in.
TEST(ReportGeneralSection, StepBandsAndTop2) {
    struct Case {
        int step;
        std::uint8_t top2Byte;
        bool refused;
        bool top2Before;
        bool top2;
        bool reads224;
        int lines; // value lines
    };
    const std::vector<Case> cases{
        {15, 1, false, true, false, false, 6}, // no sleep alert, no brake threshold
        {16, 1, false, true, false, false, 8}, {17, 0, false, true, false, true, 8},
        {17, 1, false, false, true, true, 8}, // line 1 out, line 5 in
        {68, 0, false, false, false, true, 8}, {69, 0, false, false, false, true, 12},
        {69, 1, true, true, true, true, 12}, // the flag kept when byte 15 is not read
        {69, 0, true, false, false, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " byte " << int(c.top2Byte)
                                        << (c.refused ? " refused" : ""));
        Tables t;
        t.byte(OD, 15, c.top2Byte);
        if (c.refused)
            t.refused.insert({OD, 15});
        const GenRun g = general(t, c.step, c.top2Before);
        EXPECT_EQ(g.top2, c.top2);
        EXPECT_EQ(t.wasRead(OD, 15), c.reads224);
        const auto lines = linesOf(g.run.text);
        EXPECT_EQ(lines.at(0), "General Features:");
        EXPECT_EQ(lines.size(), 2u + static_cast<std::size_t>(c.lines));
        EXPECT_EQ(hasLine(g.run.text, "Lower gear road speed limit option:"), !c.top2);
        EXPECT_EQ(hasLine(g.run.text, "Cruise ON/OFF Switch Disables Super 10 Top 2:"), c.top2);
        // "NA" here means the setting does not apply under the flag and is a fixed text; "N/A",
        // with the slash, is what a failed read prints.
        EXPECT_EQ(valueOf(g.run.text, "Hold electrical power on until vehicle stopped:"),
                  c.top2 ? "NA" : "NO");
        // The word behind the replaced line is skipped along with it.
        EXPECT_EQ(t.wasRead(CD, 22), !c.top2);
        EXPECT_EQ(hasLine(g.run.text, "Enable sleep mode alert:"), c.step >= 16);
        EXPECT_EQ(hasLine(g.run.text, "Ravoror brake fault threshold with engine:"), c.step >= 16);
        EXPECT_EQ(hasLine(g.run.text, "Air Suspension Polarity:"), c.step >= 69);
        if (c.step >= 69) {
            EXPECT_EQ(lines.back().rfind("Road Speed Limit when Air Suspension Active:", 0), 0u);
            // The value is right-aligned in a field of 12 characters, so the length is the same
            // for any speed that fits.
            EXPECT_EQ(lines.back().size(), 55u + 12u); // at column 55
        }
        EXPECT_EQ(g.run.unread.empty(), !c.refused);
    }
}

// Most options say YES for a set bit or a byte other than zero, but the sleep mode alert is the
// other way round: 0 at offset 31 prints YES and 1 prints NO. The second half repeats the run with
// changed bytes in metric units, the third with two refused reads.
TEST(ReportGeneralSection, Values) {
    Tables t;
    t.byte(CD, 2, 0x23);
    t.word(CD, 20, 17604);
    t.word(CD, 22, 1);
    t.byte(CD, 24, 0);
    t.byte(CD, 31, 0);
    t.word(CD, 34, 412 * 10);
    t.byte(CD, 65, 1);
    t.byte(CD, 66, 0);
    t.byte(CD, 67, 7);
    // The 10 extra counts show the rounding to one decimal: 10310 / 412 = 25.02 prints as 25 mph,
    // and times 1.60934 it is 40.27, printed as 40.3 kph. The brake threshold rounds to a whole
    // number, so 16.09 becomes 16.
    t.word(CD, 68, 412 * 25 + 10);
    const SectionUnits metric{Kph, "kph", "kpl"};
    const std::string text = general(t, 69).run.text;
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Lower gear road speed limit option:", "YES"},
        {"Delay engine brake application in cruise:", "YES"},
        {"Low idle adjust with switches:", "YES"},
        {"Hold electrical power on until vehicle stopped:", "YES"},
        {"Enable sleep mode alert:", "YES"},
        {"Display mpg type:", "Total mpg"},
        {"Engine overspeed fault threshold:", "2200.5 rpm"},
        {"Ravoror brake fault threshold with engine:", "10 mph"},
        {"Enable Air Suspension Speed Interlock:", "YES"},
        {"Air Suspension Polarity:", "NO"},
        {"Air Suspension Active Dashboard Alert:", "YES"},
        {"Road Speed Limit when Air Suspension Active:", "25 mph"},
    };
    for (const auto& [label, value] : expected)
        EXPECT_EQ(valueOf(text, label), value) << label;
    EXPECT_TRUE(
        hasLine(text, "Engine overspeed fault threshold:" + std::string(17, ' ') + "  2200.5 rpm"));

    t.byte(CD, 2, 0x00);
    t.byte(CD, 24, 3);
    t.byte(CD, 31, 1);
    const std::string kph = general(t, 69, false, metric).run.text;
    EXPECT_EQ(valueOf(kph, "Lower gear road speed limit option:"), "NO");
    // The third member of the units goes into the label as well as the value, so the line has to
    // be looked up under its metric name.
    EXPECT_EQ(valueOf(kph, "Display kpl type:"), "Driving kpl");
    EXPECT_EQ(valueOf(kph, "Enable sleep mode alert:"), "NO");
    EXPECT_EQ(valueOf(kph, "Ravoror brake fault threshold with engine:"), "16 kph");
    EXPECT_EQ(valueOf(kph, "Road Speed Limit when Air Suspension Active:"), "40.3 kph");

    // Byte 2 holds several options as bits, so refusing it takes them together; the polarity at
    // offset 66 has its own byte and is unaffected.
    t.refused.insert({CD, 2});
    t.refused.insert({CD, 34});
    const Printed unread = general(t, 69).run;
    EXPECT_EQ(valueOf(unread.text, "Delay engine brake application in cruise:"), "N/A");
    EXPECT_EQ(valueOf(unread.text, "Ravoror brake fault threshold with engine:"), "N/A");
    EXPECT_EQ(valueOf(unread.text, "Air Suspension Polarity:"), "NO");
}

Printed vocation(Tables& t, int step = 69) {
    return printed(t, step, [](auto& out, auto& src) { DisplayCDVocation(out, src); });
}

// The inhibit line is inverted: all zero bytes print YES there and NO on the other YES/NO lines.
// The third case sets one bit in each byte, so a printer that tested a whole byte for zero would
// fail on the lines that must stay NO.
TEST(ReportVocationSection, Lines) {
    struct Case {
        std::uint8_t setResume, b2;
        const char *state, *inhibit, *single, *initial, *driveshaft, *diagnostic;
    };
    const std::vector<Case> cases{
        {0x00, 0x00, "Set/Decel Resume/Accel", "YES", "NO", "NO", "NO", "NO"},
        {0x0F, 0x0C, "Set/Accel Resume/Decel", "NO", "YES", "YES", "YES", "YES"},
        {0x02, 0x04, "Set/Decel Resume/Accel", "NO", "NO", "NO", "YES", "NO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.setResume));
        Tables t;
        t.byte(FC, 2, c.setResume);
        t.byte(CD, 2, c.b2);
        const std::string text = vocation(t).text;
        EXPECT_EQ(linesOf(text).at(0), "Vocational Features:");
        EXPECT_EQ(valueOf(text, "Set/Resume switch state:"), c.state);
        EXPECT_EQ(valueOf(text, "Inhibit cruise with PTO on:"), c.inhibit);
        EXPECT_EQ(valueOf(text, "Single press of resume to accel:"), c.single);
        EXPECT_EQ(valueOf(text, "Initial set using resume switch:"), c.initial);
        EXPECT_EQ(valueOf(text, "Driveshaft PTO2 option:"), c.driveshaft);
        EXPECT_EQ(valueOf(text, "Set/Resume fault diagnostic:"), c.diagnostic);
        const auto lines = linesOf(text);
        for (std::size_t i = 2; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].size(), 80u) << lines[i]; // values end at column 79
    }
    // Fresh zeroed tables; the name inside the loop has ended with its scope. Steps 15 and 16 are
    // the two sides of the limit for the initial set line.
    Tables t;
    EXPECT_FALSE(hasLine(vocation(t, 15).text, "Initial set using resume switch:"));
    EXPECT_TRUE(hasLine(vocation(t, 16).text, "Initial set using resume switch:"));
    // Control 1 and 2 live in byte 165, yet they fail with 164, so the two bytes come in one read.
    t.refused.insert({FC, 164});
    const Printed unread = vocation(t);
    for (const char* label : {"PTO 3 switch setting:", "PTO 4 switch setting:",
                              "Control 1 switch setting:", "Control 2 switch setting:"})
        EXPECT_EQ(valueOf(unread.text, label), "N/A") << label;
    EXPECT_EQ(valueOf(unread.text, "Set/Resume switch state:"), "Set/Decel Resume/Accel");
}

// The lowest set bit decides when several are set: 0x3 reads as 0x1, 0x6 as 0x2 and 0xC as 0x4.
// Zero is the factory setting.
TEST(ReportVocationSection, SwitchSettingNibbles) {
    struct Case {
        std::uint8_t nibble;
        const char* text;
    };
    const std::vector<Case> cases{{0x0, "Factory Setting (Default)"},
                                  {0x1, "Engine Brake Low (VJ1-12)"},
                                  {0x2, "Spare (VJ1-16)"},
                                  {0x4, "Auxiliary (VJ1-14)"},
                                  {0x8, "Fan Clutch Override (VJ1-15)"},
                                  {0x3, "Engine Brake Low (VJ1-12)"},
                                  {0x6, "Spare (VJ1-16)"},
                                  {0xC, "Auxiliary (VJ1-14)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.nibble));
        Tables t;
        // The nibble under test goes to PTO 3 in the low half, while PTO 4 has a fixed 8 in the
        // high half, so swapped halves would show.
        t.byte(FC, 164, static_cast<std::uint8_t>(c.nibble | 0x80));
        // The shift binds before the or: nibble 0xC gives 0xC1. Here the tested nibble is in the
        // high half, for Control 2, and Control 1 has the fixed 1, so both halves are tried across
        // the two bytes.
        t.byte(FC, 165, static_cast<std::uint8_t>(c.nibble << 4 | 0x01));
        const std::string text = vocation(t).text;
        EXPECT_EQ(valueOf(text, "PTO 3 switch setting:"), c.text);
        EXPECT_EQ(valueOf(text, "PTO 4 switch setting:"), "Fan Clutch Override (VJ1-15)");
        EXPECT_EQ(valueOf(text, "Control 1 switch setting:"), "Engine Brake Low (VJ1-12)");
        EXPECT_EQ(valueOf(text, "Control 2 switch setting:"), c.text);
    }
}

} // namespace

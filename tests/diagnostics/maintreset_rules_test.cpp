// The maintenance item reset's steps against a scripted controller: the items, the request
// and its reply texts, and the Predictive Oil Change dialogue's paths.
#include "diagnostics/records/maintresetrules.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

using namespace tvx3::records;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Reply = std::optional<std::array<std::uint8_t, 3>>;

// The three table numbers are arbitrary but distinct, so an exchange sent to the wrong table shows
// up in the log and in the image comparisons.
constexpr int OptionTable = 15;
constexpr int IntervalTable = 48;
constexpr int UnprotectedTable = 21;

// A controller with RAM entries and tables; every exchange is logged, writes change the RAM
// image and saves copy it to the EEPROM image. Reads and writes of an unknown table fail the
// test: nothing may touch a table whose number was not read.
class ScriptedLink : public MaintLink {
public:
    // RAM entries 224, 248 and 234 each hold one byte, the number of a table, so the code under
    // test has to learn the numbers from them. Entry 731 is the enabled flag, here off. With these
    // defaults and the option byte set, a confirmed oil item at step 41 leads to the question
    // whether to enable the feature.
    ScriptedLink() {
        ram = {{224, Bytes{OptionTable}},
               {248, Bytes{IntervalTable}},
               {234, Bytes{UnprotectedTable}},
               {731, Bytes{0}}};
        Bytes option(100, 0);
        option[72] = 1;
        // Each byte holds its own offset modulo 256, so offset 38 holds 38 and offset 256 wraps to
        // 0. In the window the tests compare, offsets 38 to 53, no byte starts as zero, so a
        // cleared word can't be mistaken for an untouched one.
        Bytes intervals(272, 0);
        for (std::size_t i = 0; i < intervals.size(); ++i)
            intervals[i] = static_cast<std::uint8_t>(i);
        tables = {{OptionTable, option}, {IntervalTable, intervals}, {UnprotectedTable, Bytes(64)}};
        eeprom = tables;
    }

    // The attempt is logged before the lookup, so a failed read still appears in the order of
    // exchanges. An entry that is missing and one set to nullopt both read as a failure; the
    // decision table uses the second way to make a set-up entry unreadable.
    std::optional<Bytes> readRam(int entry, int count) override {
        log.push_back("ram " + std::to_string(entry));
        const auto it = ram.find(entry);
        if (it == ram.end() || !it->second)
            return std::nullopt;
        EXPECT_EQ(it->second->size(), static_cast<std::size_t>(count));
        return it->second;
    }
    std::optional<Bytes> readTable(int table, int offset, int length) override {
        log.push_back("read " + std::to_string(table) + "@" + std::to_string(offset));
        Bytes& image = known(table);
        // A read fails as a whole when its range runs past the image; no partial data is returned.
        // SwitchOnOrder relies on this by shortening the interval table to 40 bytes, which makes a
        // read at offset 38 of four or more bytes fail.
        if (failedReads.count(table) || image.size() < static_cast<std::size_t>(offset + length))
            return std::nullopt;
        return Bytes(image.begin() + offset, image.begin() + offset + length);
    }
    bool writeTable(int table, int offset, std::span<const std::uint8_t> bytes) override {
        // The entry reads like "write 48@38 0 0 0 0": table, offset, then each byte in decimal.
        // SwitchOnOrder compares these strings literally, so a change of format must be made there
        // too.
        std::string entry = "write " + std::to_string(table) + "@" + std::to_string(offset);
        for (std::uint8_t b : bytes)
            entry += " " + std::to_string(b);
        log.push_back(entry);
        Bytes& image = known(table);
        // The count runs over all tables and includes the refused write, which is logged but
        // leaves the image unchanged. Just the one write fails, so the writes that restore the old
        // values afterwards can succeed. With failWrite at 0 nothing fails, because the first
        // count compared is 1.
        if (++writes == failWrite)
            return false;
        std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
        return true;
    }
    // A save copies the whole table, not just the bytes last written. When it is made to fail, the
    // RAM image keeps its changes and the EEPROM image keeps the old content, which lets a test
    // tell the two apart.
    bool saveTable(int table) override {
        log.push_back("save " + std::to_string(table));
        known(table);
        if (++saves == failSave)
            return false;
        eeprom[table] = tables[table];
        return true;
    }
    // Each call uses up one scripted reply. A nullopt in the queue and an exhausted queue both
    // mean silence, so a test for a silent controller may leave the queue empty.
    Reply resetExchange(std::span<const std::uint8_t> request) override {
        requests.emplace_back(request.begin(), request.end());
        log.push_back("request");
        if (replies.empty())
            return std::nullopt;
        const Reply r = replies.front();
        replies.pop_front();
        return r;
    }
    void resetControllers() override { log.push_back("reset"); }
    void tell(const std::string& text, const std::string& title) override {
        told.push_back(title.empty() ? text : text + " | " + title);
    }
    // Only the title is recorded, with a suffix for the caution style; the question's text appears
    // just in the failure message.
    bool ask(const std::string& text, const std::string& title, bool caution) override {
        asked.push_back(title + (caution ? " (caution)" : ""));
        EXPECT_FALSE(answers.empty()) << "unexpected question: " << text;
        // The expectation above doesn't stop the test, so this return is needed: front() on an
        // empty deque is undefined behaviour. An unexpected question is thus reported and then
        // answered with no.
        if (answers.empty())
            return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }

    Bytes& known(int table) {
        EXPECT_TRUE(tables.count(table)) << "table " << table;
        // For an unknown number, operator[] creates an empty image, so the caller still gets a
        // valid reference and the test can run on after the reported failure.
        return tables[table];
    }

    // The optional separates an entry that can't be read (nullopt) from one that holds a value,
    // zero included.
    std::map<int, std::optional<Bytes>> ram;
    std::map<int, Bytes> tables;
    std::map<int, Bytes> eeprom;
    std::set<int> failedReads;
    int failWrite = 0; // the n-th write fails (0: none)
    int failSave = 0;  // the n-th save fails (0: none)
    // Answers are taken from the front, one for each question, so they must be listed in the order
    // the dialogue asks.
    std::deque<bool> answers;
    std::deque<Reply> replies;

    int writes = 0;
    int saves = 0;
    std::vector<std::string> log;
    std::vector<std::string> told;
    std::vector<std::string> asked;
    std::vector<Bytes> requests;
};

Bytes slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                 b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// The oil and filter interval words (offsets 38 to 53) as they were set up.
Bytes originalWords() {
    Bytes w;
    for (int i = 38; i < 54; ++i)
        w.push_back(static_cast<std::uint8_t>(i));
    return w;
}

// Takes table offsets and clears four bytes at each, shifting by 38 to get the position in the
// 16-byte window. Offset 44 clears positions 6 to 9, and offset 50 clears 12 to 15, the last that
// fit. Bytes 42, 43, 48 and 49 lie between the words and must keep their values.
Bytes wordsWith(std::initializer_list<int> zeroedOffsets) {
    Bytes w = originalWords();
    for (int off : zeroedOffsets)
        std::fill_n(w.begin() + (off - 38), 4, 0);
    return w;
}

} // namespace

// The order of the list matters as much as its content: the control name is the position plus one,
// so the item at position 0 belongs to Command1. The index is what the reset request carries, so a
// caption paired with the wrong index would reset another item.
TEST(MaintResetItems, CaptionsAndIndexesByStep) {
    const auto at41 = maintItems(41);
    const auto at45 = maintItems(45);
    const std::vector<std::pair<std::string, int>> expected41{
        {"Oil Change", 155},     {"Oil Change and Filter", 70}, {"Fuel Filter", 195},
        {"Air Filter", 180},     {"Engine Belts", 135},         {"Coolant Conditioner", 190},
        {"Engine Coolant", 165}, {"Clutch Lube", 150},          {"Chassis Lube", 185},
        {"Power Steering", 175}, {"Turbo/Injectors", 170},      {"Gear Oil", 160},
        {"Fan Clutch", 130},     {"Customer Defined 1", 125},   {"Customer Defined 2", 90}};
    for (std::size_t i = 0; i < at41.size(); ++i) {
        EXPECT_EQ(at41[i].control, "Command" + std::to_string(i + 1));
        EXPECT_EQ(std::pair(at41[i].caption, at41[i].index), expected41[i]) << i;
    }
    // Step 45 changes four captions and swaps the last two indexes.
    const std::map<std::size_t, std::pair<std::string, int>> changed{
        {2, {"LNG Fuel Filter", 195}},
        {5, {"Spark Plugs", 190}},
        {10, {"TurboCharger", 170}},
        {13, {"CCV Filter", 90}},
        {14, {"Customer Defined 1", 125}}};
    for (std::size_t i = 0; i < at45.size(); ++i) {
        const auto want = changed.count(i) ? changed.at(i) : expected41[i];
        EXPECT_EQ(std::pair(at45[i].caption, at45[i].index), want) << i;
    }
    // Every step but 45 keeps the design captions.
    for (int step : {12, 36, 49, 79})
        EXPECT_EQ(maintItems(step)[13].caption, "Customer Defined 1") << step;
}

TEST(MaintResetRequest, BytesAndTexts) {
    // The item index fills the last two bytes, low byte first. 155 gives 155, 0, and 300 = 1 * 256
    // + 44 gives 44, 1; the second case is there because an index below 256 would not show the
    // high byte.
    EXPECT_EQ(maintResetRequest(155),
              (std::array<std::uint8_t, 8>{172, 254, 142, 83, 3, 3, 155, 0}));
    EXPECT_EQ(maintResetRequest(300),
              (std::array<std::uint8_t, 8>{172, 254, 142, 83, 3, 3, 44, 1}));
    // Numbers in these texts have a place for the sign: a space for zero and above, a minus below.
    // That is why "perform  155" has two spaces and -2 appears as "(-2)" without one. An echo
    // equal to the requested index selects the first text, and a different one, zero included,
    // selects the mismatch text.
    const struct {
        int requested;
        int echo;
        const char* text;
    } naks[] = {
        {155, 155, "NAK Response received for perform  155"},
        {175, 5, "NAK Response to index ( 5) does not match request( 175)"},
        {70, -2, "NAK Response to index (-2) does not match request( 70)"},
        {90, 0, "NAK Response to index ( 0) does not match request( 90)"},
    };
    for (const auto& n : naks)
        EXPECT_EQ(nakText(n.requested, n.echo), n.text) << n.requested << "/" << n.echo;
    EXPECT_EQ(confirmResetText("Oil Change and Filter"),
              "Are you sure you want to reset Oil Change and Filter?");
}

TEST(MaintResetRequest, RequirementsTexts) {
    // The two oil items have separate requirement texts: one accepts a 28 quart pan or larger, the
    // other names just 28 quarts. Lines are broken by a bare carriage return, and the counts of 10
    // and 7 catch a break that is lost or added elsewhere in the text.
    const std::string oil = pocRequirementsText(OilChangeIndex);
    const std::string filter = pocRequirementsText(OilFilterIndex);
    EXPECT_NE(oil.find("28 quart oil pan or larger.\r2."), std::string::npos);
    EXPECT_NE(oil.find("for\r    ORNA EJ engines.\r4."), std::string::npos);
    EXPECT_NE(oil.find("Kelvor dealer.\r\rDoes this vehicle meet the requirements listed above? "),
              std::string::npos);
    EXPECT_EQ(std::count(oil.begin(), oil.end(), '\r'), 10);
    EXPECT_NE(filter.find("28 quart oil pan.\r"), std::string::npos);
    EXPECT_NE(filter.find("oil dilution.\r\rDoes this"), std::string::npos);
    EXPECT_EQ(std::count(filter.begin(), filter.end(), '\r'), 7);
    EXPECT_EQ(filter.back(), ' ');
}

TEST(MaintResetRequest, RepliesAndAttempts) {
    // Only silence is retried, up to three requests in all; a refusal ends the attempts at once. A
    // nonzero first byte accepts, as the 7 shows, and the echo is then not compared: 0, 0 passes
    // for item 175. On a refusal, bytes 1 and 2 are the echoed index, low byte first and signed,
    // so 0xFF, 0xFF reads as -1.
    const struct {
        const char* name;
        std::vector<Reply> replies;
        ResetResult result;
        std::size_t requests;
        std::vector<std::string> told;
    } cases[] = {
        {"accepted", {Reply{{1, 175, 0}}}, ResetResult::Accepted, 1, {}},
        {"accepted on the third",
         {std::nullopt, std::nullopt, Reply{{7, 0, 0}}},
         ResetResult::Accepted,
         3,
         {}},
        {"silent", {}, ResetResult::NoReply, 3, {"Failed to read code 83 response"}},
        {"refused",
         {Reply{{0, 175, 0}}},
         ResetResult::Nak,
         1,
         {"NAK Response received for perform  175"}},
        {"refused for another item",
         {std::nullopt, Reply{{0, 5, 0}}},
         ResetResult::Nak,
         2,
         {"NAK Response to index ( 5) does not match request( 175)"}},
        {"refused with a negative echo",
         {Reply{{0, 0xFF, 0xFF}}},
         ResetResult::Nak,
         1,
         {"NAK Response to index (-1) does not match request( 175)"}},
    };
    for (const auto& c : cases) {
        ScriptedLink link;
        link.replies.assign(c.replies.begin(), c.replies.end());
        EXPECT_EQ(RequestResetMaintItem(link, 175), c.result) << c.name;
        EXPECT_EQ(link.requests.size(), c.requests) << c.name;
        // A retry must repeat the same bytes, so each logged request is compared and not just the
        // first.
        for (const Bytes& r : link.requests)
            EXPECT_EQ(r, (Bytes{172, 254, 142, 83, 3, 3, 175, 0})) << c.name;
        EXPECT_EQ(link.told, c.told) << c.name;
    }
}

// The dialogue of a confirmed oil item, path by path: what was told and asked, what the
// controller holds afterwards, whether PocChanged is set, and that the reset request follows.
TEST(MaintResetPoc, DecisionTable) {
    const std::string enabledBox = std::string(EnabledText) + " | Predictive Oil Change";
    const std::string disabledBox = std::string(DisabledText) + " | Predictive Oil Change";
    // This text follows the first error message when switching on fails after at least one
    // interval word was cleared. If the very first write is refused there is nothing to put back,
    // and the row expects the error message alone.
    const std::string restored =
        "The oil and filter intervals were restored. The Predictive Oil Change feature is not "
        "enabled.";
    // The rows use designated initializers, which must follow the order in which the fields are
    // declared here, so moving a field means reordering the rows. A field left out takes its
    // default, so a row states mainly how it departs from an oil filter reset at step 41 with the
    // option present and the feature off.
    const struct Case {
        const char* name;
        int step = 41;
        int index = OilFilterIndex;
        std::map<int, std::optional<Bytes>> ram{}; // entries that differ from the set-up
        bool optionReadFails = false;
        std::uint8_t option = 1;
        std::deque<bool> answers{};
        // Counts the writes of one run over all tables. When switching on, writes 1 to 3 clear the
        // words at 38, 44 and 50, and write 4 sets the fleet byte. When switching off, write 1
        // clears the word at 38 and write 2 the fleet byte. A new write in the code shifts these
        // numbers.
        int failWrite = 0;
        // When switching on, save 1 is the interval table and save 2 the unprotected table. If
        // save 2 fails, the cleared words are already in EEPROM, so restoring them takes another
        // save and not just new writes to RAM.
        int failSave = 0;
        PocResult result;
        // True only in the two rows where switching on or off runs through to its end; a failure
        // on the way leaves it false.
        bool changed;
        // After a failed switch-on the words are back at their original values. Switching off has
        // no such step: when its fleet byte write is refused, the word at 38 is expected to stay
        // cleared in both images.
        Bytes wordsRam;    // offsets 38-53 of the interval table
        Bytes wordsEeprom; // the same in EEPROM
        // The byte at offset 25 of the unprotected table. The zero default also covers the row
        // where the save of that table fails: the byte was already set to 1 in RAM by then and
        // must be back at 0.
        std::uint8_t fleetOptionRam = 0;
        std::uint8_t fleetOptionEeprom = 0;
        std::vector<std::string> asked{};
        std::vector<std::string> told{};
        // One in each row that attempts a write, even a refused one, and zero in the rows that end
        // before writing.
        int resets = 0;
    } cases[] = {
        {.name = "below step 36",
         .step = 30,
         .result = PocResult::NotAsked,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords()},
        {.name = "no option",
         .option = 0,
         .result = PocResult::NotAsked,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords()},
        {.name = "option not read",
         .optionReadFails = true,
         .result = PocResult::NotAsked,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .told = {"Failed to read POC option from Option Data"}},
        {.name = "enabled flag not read",
         .ram = {{731, std::nullopt}},
         .result = PocResult::NotAsked,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .told = {"Failed to read POC enabled flag"}},
        {.name = "interval table number not read",
         .ram = {{248, std::nullopt}},
         .result = PocResult::NotAsked,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .told = {"Failed to read table number Maintenance Minder Control Data"}},
        {.name = "every table number unread",
         .ram = {{224, std::nullopt}, {248, std::nullopt}, {234, std::nullopt}},
         .result = PocResult::NotAsked,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .told = {"Failed to read table number Option Data",
                  "Failed to read table number Maintenance Minder Control Data",
                  "Failed to read table number Unprotected Data"}},
        {.name = "continue",
         .ram = {{731, Bytes{1}}},
         .answers = {true},
         .result = PocResult::Kept,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .asked = {"Continue using Predictive Oil Change?"}},
        {.name = "switch off",
         .ram = {{731, Bytes{1}}},
         .answers = {false},
         .result = PocResult::Disabled,
         .changed = true,
         .wordsRam = wordsWith({38}),
         .wordsEeprom = wordsWith({38}),
         .asked = {"Continue using Predictive Oil Change?"},
         .told = {disabledBox},
         .resets = 1},
        {.name = "switch off, distance write refused",
         .ram = {{731, Bytes{1}}},
         .answers = {false},
         .failWrite = 1,
         .result = PocResult::Failed,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .asked = {"Continue using Predictive Oil Change?"},
         .told = {"Failed to reset distance in oil and filter issue"},
         .resets = 1},
        {.name = "switch off, fleet byte write refused",
         .ram = {{731, Bytes{1}}},
         .answers = {false},
         .failWrite = 2,
         .result = PocResult::Failed,
         .changed = false,
         .wordsRam = wordsWith({38}),
         .wordsEeprom = wordsWith({38}),
         .asked = {"Continue using Predictive Oil Change?"},
         .told = {"Failed to clear fleet table POC enable byte"},
         .resets = 1},
        {.name = "not enabled, declined",
         .answers = {false},
         .result = PocResult::Declined,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .asked = {"Enable Predictive Oil Change?"}},
        {.name = "requirements not met",
         .answers = {true, false},
         .result = PocResult::Declined,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .asked = {"Enable Predictive Oil Change?", "CAUTION (caution)"},
         .told = {"This vehicle does not meet the requirements; therefore, the Predictive Oil "
                  "Change feature cannot be enabled. | Requirements Not Met"}},
        {.name = "switch on",
         .answers = {true, true},
         .result = PocResult::Enabled,
         .changed = true,
         .wordsRam = wordsWith({38, 44, 50}),
         .wordsEeprom = wordsWith({38, 44, 50}),
         .fleetOptionRam = 1,
         .fleetOptionEeprom = 1,
         .asked = {"Enable Predictive Oil Change?", "CAUTION (caution)"},
         .told = {enabledBox},
         .resets = 1},
        {.name = "switch on, first interval write refused",
         .answers = {true, true},
         .failWrite = 1,
         .result = PocResult::Failed,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .asked = {"Enable Predictive Oil Change?", "CAUTION (caution)"},
         .told = {"Failed to clear distance of oil and filter issue"},
         .resets = 1},
        {.name = "switch on, second interval write refused",
         .answers = {true, true},
         .failWrite = 2,
         .result = PocResult::Failed,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .asked = {"Enable Predictive Oil Change?", "CAUTION (caution)"},
         .told = {"Failed to clear time of oil and filter issue", restored},
         .resets = 1},
        {.name = "switch on (Oil Change), third interval write refused",
         .index = OilChangeIndex,
         .answers = {true, true},
         .failWrite = 3,
         .result = PocResult::Failed,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .asked = {"Enable Predictive Oil Change?", "CAUTION (caution)"},
         .told = {"Failed to clear date of oil and filter issue", restored},
         .resets = 1},
        {.name = "switch on, third interval write refused",
         .answers = {true, true},
         .failWrite = 3,
         .result = PocResult::Failed,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .asked = {"Enable Predictive Oil Change?", "CAUTION (caution)"},
         .told = {"Failed to clear dat of oil and filter issue", restored},
         .resets = 1},
        {.name = "switch on, interval save unanswered",
         .answers = {true, true},
         .failSave = 1,
         .result = PocResult::Failed,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .asked = {"Enable Predictive Oil Change?", "CAUTION (caution)"},
         .told = {"Failed to save Maintenance Minder Control Data", restored},
         .resets = 1},
        {.name = "switch on, fleet byte write refused",
         .answers = {true, true},
         .failWrite = 4,
         .result = PocResult::Failed,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .asked = {"Enable Predictive Oil Change?", "CAUTION (caution)"},
         .told = {"Failed to set POC fleet option", restored},
         .resets = 1},
        {.name = "switch on, fleet byte save unanswered",
         .answers = {true, true},
         .failSave = 2,
         .result = PocResult::Failed,
         .changed = false,
         .wordsRam = originalWords(),
         .wordsEeprom = originalWords(),
         .asked = {"Enable Predictive Oil Change?", "CAUTION (caution)"},
         .told = {"Failed to save Unprotected Data", restored},
         .resets = 1},
    };
    for (const Case& c : cases) {
        // Adds the row's name to failures raised inside the link's own methods as well, where the
        // row could not be told otherwise.
        SCOPED_TRACE(c.name);
        ScriptedLink link;
        for (const auto& [entry, value] : c.ram)
            link.ram[entry] = value;
        link.tables[OptionTable][72] = c.option;
        // Copied after the option byte is set, so that both images start equal in every row.
        link.eeprom = link.tables;
        if (c.optionReadFails)
            link.failedReads.insert(OptionTable);
        link.answers = c.answers;
        link.failWrite = c.failWrite;
        link.failSave = c.failSave;
        // A single accepting reply that echoes the row's own item is enough, since an accepted
        // request is not repeated.
        link.replies = {Reply{{1, static_cast<std::uint8_t>(c.index), 0}}};
        // Starts as true so that the rows expecting false prove that the code assigns it.
        bool changed = true;
        // The returned value is the outcome of the reset request, not of the dialogue. It is
        // Accepted in every row, also where the dialogue was declined or failed, because the
        // item's reset goes ahead regardless.
        EXPECT_EQ(resetOilItem(link, c.step, c.index, changed), ResetResult::Accepted);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(link.asked, c.asked);
        EXPECT_EQ(link.told, c.told);
        // Together with the check in ask() this fixes the number of questions: one too many finds
        // no answer, and one too few leaves an answer behind.
        EXPECT_TRUE(link.answers.empty());
        EXPECT_EQ(slice(link.tables[IntervalTable], 38, 16), c.wordsRam);
        EXPECT_EQ(slice(link.eeprom[IntervalTable], 38, 16), c.wordsEeprom);
        EXPECT_EQ(link.tables[UnprotectedTable][25], c.fleetOptionRam);
        EXPECT_EQ(link.eeprom[UnprotectedTable][25], c.fleetOptionEeprom);
        EXPECT_EQ(std::count(link.log.begin(), link.log.end(), "reset"), c.resets);
        // The reset request is always the last exchange.
        ASSERT_FALSE(link.log.empty());
        EXPECT_EQ(link.log.back(), "request");
        // ASSERT stops the test here, because the next line indexes the first request. Byte 6 is
        // the low byte of the item index, which is the whole index for values below 256 such as 70
        // and 155.
        ASSERT_EQ(link.requests.size(), 1u);
        EXPECT_EQ(link.requests[0][6], c.index);
    }
}

// Switching on reads the three words before it clears any, and clears them in offset order,
// each its own write; a failed read of them writes nothing.
TEST(MaintResetPoc, SwitchOnOrder) {
    ScriptedLink link;
    link.answers = {true, true};
    link.replies = {Reply{{1, 70, 0}}};
    bool changed = false;
    (void)resetOilItem(link, 41, OilFilterIndex, changed);
    // The log is compared as a whole, so an added, missing or moved exchange fails the test. One
    // read at offset 38 covers all three words, giving the values to restore before anything is
    // cleared. The fleet byte is set only after the cleared intervals are saved, and the
    // controllers are reset only after both saves.
    const std::vector<std::string> expected{"ram 224",
                                            "ram 248",
                                            "ram 234",
                                            "read 15@72",
                                            "ram 731",
                                            "read 48@38",
                                            "write 48@38 0 0 0 0",
                                            "write 48@44 0 0 0 0",
                                            "write 48@50 0 0 0 0",
                                            "save 48",
                                            "write 21@25 1",
                                            "save 21",
                                            "reset",
                                            "request"};
    EXPECT_EQ(link.log, expected);

    ScriptedLink unread;
    unread.answers = {true, true};
    unread.replies = {Reply{{1, 70, 0}}};
    // The table number is still readable, so the dialogue runs through both questions and fails
    // only at the read of the words.
    unread.tables[IntervalTable].resize(40); // too short for the words
    unread.eeprom = unread.tables;
    (void)resetOilItem(unread, 41, OilFilterIndex, changed);
    // The first run switched the feature on and left the flag true, so false here shows that the
    // second run cleared it.
    EXPECT_FALSE(changed);
    // The counters include refused writes and saves, so zero means that none was even attempted.
    EXPECT_EQ(unread.writes, 0);
    EXPECT_EQ(unread.saves, 0);
    EXPECT_EQ(unread.told,
              (std::vector<std::string>{"Failed to read oil and filter intervals. The Predictive "
                                        "Oil Change feature is not enabled."}));
}

// PocChanged is cleared by every confirmed oil item, also when no dialogue follows.
TEST(MaintResetPoc, ConfirmedOilItemClearsTheFlag) {
    // Step 30 is below the range where the dialogue starts, and no answers are scripted, so a
    // question would fail the test. The three silent replies use up all attempts, which shows that
    // the flag is cleared even when the reset itself gets no reply.
    ScriptedLink link;
    link.replies = {std::nullopt, std::nullopt, std::nullopt};
    bool changed = true;
    EXPECT_EQ(resetOilItem(link, 30, OilChangeIndex, changed), ResetResult::NoReply);
    EXPECT_FALSE(changed);
}

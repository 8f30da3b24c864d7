// The maintenance item reset dialog against the simulated truck: the item reset moves the
// truck's due point, the refused and unanswered requests, the step-45 buttons and the
// Predictive Oil Change paths with what the truck holds in RAM and EEPROM afterwards.
#include "tvx3_fixture.h"

#include "diagnostics/records/maintreset.h"

#include "hub_check.h"

#include <QTimer>

#include <array>
#include <optional>

using namespace tvx3test;
using platform::MsgBoxResult;

namespace {

// Tables of the truck's side 142 as SetUp lays them down: the tests read them back by these
// numbers, and the save lists in PocPath expect the numbers too.
constexpr std::uint8_t OptionTable = 15;
constexpr std::uint8_t UnprotectedTable = 21;
constexpr std::uint8_t IntervalTable = 48;
constexpr std::uint8_t DueTable = 49;
// At 0.01 km a unit this is 123,456 km. Together with EngineSeconds and Now it is the base to
// which a reset adds the record's intervals. SetUp stores the three in entries 4, 8 and 10, and
// movedDue computes from the same constants, so both sides change together.
constexpr std::uint32_t Distance = 12'345'600; // 0.01 km
constexpr std::uint32_t EngineSeconds = 9'000'000;
constexpr std::uint32_t Now = 1'700'000'000; // controller time
// Indexed by record number, not by button: the value is the first of three consecutive entries, so
// record 7 owns 175, 176 and 177. The same value is the index a reset request carries. Button
// order differs: Command10 resets record 7, while Command14 resets record 14 and Command15 record
// 13.
constexpr std::array<int, 15> DueEntries{150, 155, 70,  195, 190, 185, 180, 175,
                                         170, 165, 160, 135, 130, 125, 90};

using sim::dword;
using sim::dwordBytes;

// Distance, engine and calendar intervals of record r.
std::array<std::uint32_t, 3> intervalsOf(std::size_t r) {
    // Every record gets its own values, so a due point computed from a neighbour's intervals
    // cannot match. Record 2, for example, has 800,002 distance units, 907,200 engine seconds (252
    // hours) and 7,948,800 calendar seconds (92 days).
    return {static_cast<std::uint32_t>(800'000 + r), static_cast<std::uint32_t>(3600 * (250 + r)),
            static_cast<std::uint32_t>(86400 * (90 + r))};
}

Bytes intervalImage() {
    // Two leading bytes and 15 records of 18 bytes make 272. A record holds three slots of 6
    // bytes: a four-byte interval and two bytes that stay zero.
    Bytes image(272, 0);
    for (std::size_t r = 0; r < 15; ++r) {
        const auto iv = intervalsOf(r);
        for (std::size_t k = 0; k < 3; ++k) {
            const Bytes b = dwordBytes(iv[k]);
            // Record 2, slot 1 lands at 2 + 36 + 6 = 44. The three words of that record therefore
            // start at 38, 44 and 50, the offsets PocPath::zeroed uses.
            std::copy(b.begin(), b.end(),
                      image.begin() + static_cast<std::ptrdiff_t>(2 + 18 * r + 6 * k));
        }
    }
    return image;
}

Bytes slice(const std::optional<Bytes>& b, std::size_t from, std::size_t n) {
    // An image that is absent or too short gives an empty result, so the comparison in the caller
    // fails instead of the copy reading past the end.
    if (!b || b->size() < from + n)
        return {};
    return Bytes(b->begin() + static_cast<std::ptrdiff_t>(from),
                 b->begin() + static_cast<std::ptrdiff_t>(from + n));
}

// A test runs in a fixed order: openAt, then the answers queued on box(), then press, then the
// checks of boxes, requests and truck memory. The answers must come first because the message
// boxes appear while press is still running.
class MaintResetTest : public Tvx3Truck {
protected:
    void SetUp() override {
        Tvx3Truck::SetUp();
        Bytes option(100, 0);
        // Byte 72 is the option the oil items depend on: with it at 0 the Predictive Oil Change
        // questions are left out, as the NoOption case shows. TruckTablesAfterThePath replaces
        // this table with its own value.
        option[72] = 1;
        side(142)->addTable(OptionTable, option, 224);
        side(142)->addTable(UnprotectedTable, Bytes(64, 0), 234);
        side(142)->addTable(IntervalTable, intervalImage(), 248);
        // Two leading bytes and 15 records of 12 bytes make 182. The fill of 0x11 marks a record
        // that no reset has touched.
        side(142)->addTable(DueTable, Bytes(182, 0x11), 266);
        side(142)->setEntry(4, dwordBytes(Distance));
        side(142)->setEntry(8, dwordBytes(EngineSeconds));
        side(142)->setEntry(10, dwordBytes(Now));
        // The enabled flag of Predictive Oil Change, off by default. TruckTablesAfterThePath sets
        // it for each path.
        side(142)->setEntry(731, Bytes{0});
        // The entries get the same 0x11 pattern as the due table, so expectUnmoved can compare
        // entries, RAM and EEPROM with one value.
        for (int n : DueEntries)
            for (int k = 0; k < 3; ++k)
                side(142)->setEntry(static_cast<std::uint16_t>(n + k), dwordBytes(0x11111111));
    }
    void TearDown() override {
        // The dialog was built on the window, so it goes before the base class tears down. Left to
        // the destructor, both members would outlive Tvx3Truck::TearDown.
        dialog.reset();
        dialogBoxes.reset();
        Tvx3Truck::TearDown();
    }

    void openAt(int step) {
        // The step number is part of this text, for example 7QZ341B03 for step 41. It has to be in
        // place before started(), because the session takes KDOR_Step_Number from the controller;
        // the assertion below confirms that it did.
        controller(142)->setData(234, bytesOf("7QZ3" + std::to_string(step) + "B03"));
        started();
        ASSERT_EQ(session::sessionState().KDOR_Step_Number, step);
        // Starting from true makes both outcomes visible: a plain item or a No leaves the flag
        // set, while an oil item that changes nothing clears it.
        tvx3::programData().PocChanged = true;
        // The boxes of the dialog only (start-up may show its own).
        dialogBoxes.emplace();
        dialog = std::make_unique<tvx3::records::MaintReset>(*window, nullptr);
        dialog->show();
    }
    QPushButton* item(const char* name) const { return dialog->findChild<QPushButton*>(name); }
    void press(const char* name) {
        QPushButton* b = item(name);
        ASSERT_NE(b, nullptr) << name;
        // Clicking a disabled button does nothing in Qt, so without this check a greyed button
        // would only show up later as a missing request. A failed assertion leaves press, not the
        // calling test.
        ASSERT_TRUE(b->isEnabled()) << name;
        // The click runs the handler before it returns, including its message boxes and the wait
        // for the truck. Callers can check the results on the next line, and anything meant to
        // happen during the wait must be scheduled beforehand.
        b->click();
    }
    // The message 83 requests the truck received, from the sender MID on.
    std::vector<Bytes> resetRequests() {
        // The length check comes before the byte comparisons, so shorter messages are skipped.
        // Bytes after the eighth are cut off, which lets the result be compared directly with
        // PowerSteeringRequest.
        std::vector<Bytes> out;
        for (const Bytes& m : truck().received())
            if (m.size() >= 8 && m[0] == 172 && m[1] == 254 && m[2] == 142 && m[3] == 83)
                out.emplace_back(m.begin(), m.begin() + 8);
        return out;
    }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> out;
        for (const platform::ShownMsgBox& b : box().shown())
            out.push_back((b.text + " | " + b.title).toStdString());
        return out;
    }
    std::vector<std::string> boxTitles() const {
        std::vector<std::string> out;
        for (const platform::ShownMsgBox& b : box().shown())
            out.push_back(b.title.toStdString());
        return out;
    }
    // The due point of record r: entries N..N+2, and the record in the due table (RAM, EEPROM).
    struct DuePoint {
        Bytes entries;
        Bytes ram;
        Bytes eeprom;
    };
    DuePoint duePoint(std::size_t r) {
        DuePoint d;
        for (int k = 0; k < 3; ++k) {
            // The entry is dereferenced unchecked, which relies on SetUp having created all three
            // entries for every number in DueEntries.
            const auto e = side(142)->entry(static_cast<std::uint16_t>(DueEntries[r] + k));
            d.entries.insert(d.entries.end(), e->begin(), e->end());
        }
        // Record 7 occupies bytes 86 to 97, since 2 + 12 * 7 = 86. RAM and EEPROM are taken
        // separately because a reset has to reach both.
        d.ram = slice(side(142)->ramImage(DueTable), 2 + 12 * r, 12);
        d.eeprom = slice(side(142)->eepromImage(DueTable), 2 + 12 * r, 12);
        return d;
    }
    // For a record whose intervals are still those of intervalImage. Paths that clear interval
    // words pass the words the truck then holds to the other overload.
    static Bytes movedDue(std::size_t r) { return movedDue(intervalsOf(r)); }
    static Bytes movedDue(const std::array<std::uint32_t, 3>& iv) {
        Bytes out;
        // The order is that of the entries and of the due record: distance, engine, calendar.
        // Record 7 gives 13,145,607, then 9,925,200, then 1,708,380,800. An interval of zero
        // leaves the due point at the present reading.
        for (const std::uint32_t v : {Distance + iv[0], EngineSeconds + iv[1], Now + iv[2]}) {
            const Bytes b = dwordBytes(v);
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    }
    void expectUnmoved(std::size_t r) {
        const DuePoint d = duePoint(r);
        EXPECT_EQ(d.entries, Bytes(12, 0x11));
        EXPECT_EQ(d.ram, Bytes(12, 0x11));
        EXPECT_EQ(d.eeprom, Bytes(12, 0x11));
    }

    // The items in two columns (eight left, seven right), Cancel below, all inside the dialog,
    // every caption whole.
    void expectLayout() {
        for (int i = 0; i < 15; ++i) {
            const std::string name = "Command" + std::to_string(i + 1);
            const QPushButton* b = item(name.c_str());
            ASSERT_NE(b, nullptr) << name;
            // Index 8, which is Command9, starts the right column at the top: i - 8 brings its
            // vertical position back to 120. Rows are 480 apart and buttons 375 high, so
            // neighbours do not touch.
            const bool left = i < 8;
            EXPECT_EQ(b->geometry(), hubtest::pixels({left ? 480 : 3480,
                                                      120 + 480 * (left ? i : i - 8), 2655, 375}))
                << name;
            EXPECT_TRUE(dialog->rect().contains(b->geometry())) << name;
        }
        // Cancel's exact position is not fixed here, only that it lies within the dialog.
        EXPECT_TRUE(dialog->rect().contains(item("Command20")->geometry()));
        EXPECT_EQ(item("Command20")->text(), "Cancel");
        hubtest::expectCaptionsFit(dialog.get());
    }

    // Valid only after openAt, which creates the script; before that the optional is empty.
    platform::MsgBoxScript& box() { return *dialogBoxes; }
    const platform::MsgBoxScript& box() const { return *dialogBoxes; }

    std::optional<platform::MsgBoxScript> dialogBoxes;
    std::unique_ptr<tvx3::records::MaintReset> dialog;
};

// The program's title on a box shown without one.
const QString ProgramTitle = "Sendral";

// The first four bytes are the ones resetRequests filters on. 175 is DueEntries[7], and it is also
// the number quoted in the refusal texts.
const Bytes PowerSteeringRequest{172, 254, 142, 83, 3, 3, 175, 0};

} // namespace

TEST_F(MaintResetTest, AnItemResetMovesTheDuePoint) {
    openAt(41);
    EXPECT_EQ(dialog->windowTitle(), "Maintenance Reset");
    expectLayout();
    EXPECT_EQ(item("Command10")->text(), "Power Steering");
    // Queued before the click, since the question is asked inside press.
    box().answer(MsgBoxResult::Yes);
    press("Command10");
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{
                              "Are you sure you want to reset Power Steering? | Maintenance Reset "
                              "Confirmation"}));
    EXPECT_EQ(resetRequests(), std::vector<Bytes>{PowerSteeringRequest});
    const DuePoint d = duePoint(7);
    EXPECT_EQ(d.entries, movedDue(7));
    EXPECT_EQ(d.ram, movedDue(7));
    EXPECT_EQ(d.eeprom, movedDue(7));
    // Records 6 and 8 border record 7 in the table, so a write at a wrong offset or of too many
    // bytes would show there.
    for (std::size_t r : {0u, 6u, 8u})
        expectUnmoved(r);
    // A plain item leaves the Predictive Oil Change flag alone; the dialog stays open.
    EXPECT_TRUE(tvx3::programData().PocChanged);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(item("Command20")->isEnabled());
}

TEST_F(MaintResetTest, NoToTheQuestionSendsNothing) {
    openAt(41);
    box().answer(MsgBoxResult::No);
    press("Command1");
    EXPECT_TRUE(resetRequests().empty());
    // Checked in addition to the messages: the truck's own list of performed resets must be empty
    // as well.
    EXPECT_TRUE(side(142)->maintResets().empty());
    // Command1 belongs to record 1, whose index is 155.
    expectUnmoved(1);
    EXPECT_TRUE(tvx3::programData().PocChanged);
    EXPECT_EQ(boxTitles(), std::vector<std::string>{"Maintenance Reset Confirmation"});
}

struct UnsettledReply {
    const char* name;
    sim::ProprietarySide::MaintReset reply;
    // How many identical requests the truck should see: a refusal ends the attempt after one,
    // silence leads to three.
    std::size_t requests;
    // The text of the second box, the one that follows the confirmation question.
    const char* box;
};

class MaintResetReply : public MaintResetTest,
                        public ::testing::WithParamInterface<UnsettledReply> {};

TEST_P(MaintResetReply, IsToldAndMovesNothing) {
    const UnsettledReply& c = GetParam();
    side(142)->setMaintReset(c.reply);
    openAt(41);
    box().answer(MsgBoxResult::Yes);
    press("Command10");
    // This constructor makes c.requests copies of the same message, so repeats must match the
    // first request byte for byte.
    EXPECT_EQ(resetRequests(), std::vector<Bytes>(c.requests, PowerSteeringRequest));
    // Box 0 is the question and box 1 the report. The assertion stops the test before the indexing
    // below could run past the list.
    ASSERT_EQ(box().shown().size(), 2u);
    EXPECT_EQ(box().shown()[1].text.toStdString(), c.box);
    EXPECT_EQ(box().shown()[1].title, ProgramTitle);
    EXPECT_EQ(box().shown()[1].buttons, platform::MsgBoxButtons::OK);
    expectUnmoved(7);
    EXPECT_TRUE(item("Command10")->isEnabled());
}

// With no index given, the refusal is reported for the requested 175. The second case refuses with
// index 5, so the dialog must notice the mismatch and name both numbers.
INSTANTIATE_TEST_SUITE_P(
    Replies, MaintResetReply,
    ::testing::Values(UnsettledReply{"Refused",
                                     {sim::ProprietarySide::MaintReset::Mode::nak, std::nullopt},
                                     1,
                                     "NAK Response received for perform  175"},
                      UnsettledReply{"RefusedForAnotherItem",
                                     {sim::ProprietarySide::MaintReset::Mode::nak, 5},
                                     1,
                                     "NAK Response to index ( 5) does not match request( 175)"},
                      UnsettledReply{
                          "Silent",
                          {sim::ProprietarySide::MaintReset::Mode::silence, std::nullopt},
                          3,
                          "Failed to read code 83 response"}),
    [](const auto& info) { return std::string(info.param.name); });

// While the request waits for its reply the window stays alive, but no button of the dialog
// starts anything and the dialog does not close.
TEST_F(MaintResetTest, TheWaitHoldsTheDialog) {
    // Silence stretches the request over its repeats, which leaves time for the 40 ms timer to
    // fire inside press.
    side(142)->setMaintReset({sim::ProprietarySide::MaintReset::Mode::silence, std::nullopt});
    openAt(41);
    box().answer(MsgBoxResult::Yes);
    // Optionals tell "the timer never ran" apart from "it ran and saw false"; the assertion after
    // press depends on that.
    std::optional<bool> cancelEnabled;
    std::optional<bool> itemEnabled;
    std::optional<bool> closed;
    // Scheduled before press, which returns only when the wait is over. With the dialog as
    // context, the callback is dropped if the dialog is destroyed first.
    QTimer::singleShot(40, dialog.get(), [&] {
        cancelEnabled = item("Command20")->isEnabled();
        itemEnabled = item("Command9")->isEnabled();
        // close() returns false when the dialog refuses, which is the result expected during the
        // wait.
        closed = dialog->close();
    });
    press("Command10");
    ASSERT_TRUE(cancelEnabled.has_value()) << "no events during the wait";
    EXPECT_FALSE(*cancelEnabled);
    EXPECT_FALSE(*itemEnabled);
    EXPECT_FALSE(*closed);
    EXPECT_TRUE(dialog->isVisible());
    // All three requests went out, so the attempt to close did not cut the wait short.
    EXPECT_EQ(resetRequests().size(), 3u);
    // Afterwards Cancel clears the status line and closes the dialog.
    window->setmessage("something");
    // press also asserts that Cancel is enabled again after the wait.
    press("Command20");
    EXPECT_EQ(window->PromptBox()->text(), "");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(MaintResetTest, StepFortyFiveButtons) {
    openAt(45);
    const std::pair<const char*, const char*> captions[] = {{"Command3", "LNG Fuel Filter"},
                                                            {"Command6", "Spark Plugs"},
                                                            {"Command11", "TurboCharger"},
                                                            {"Command14", "CCV Filter"},
                                                            {"Command15", "Customer Defined 1"}};
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(item(name)->text(), caption) << name;
    expectLayout();
    box().answer(MsgBoxResult::Yes).answer(MsgBoxResult::Yes);
    press("Command14");
    press("Command15");
    // The order follows the clicks: Command14 sends 90, which is record 14, and Command15 sends
    // 125, which is record 13.
    EXPECT_EQ(side(142)->maintResets(), (std::vector<std::uint16_t>{90, 125}));
    EXPECT_EQ(duePoint(14).ram, movedDue(14));
    EXPECT_EQ(duePoint(13).eeprom, movedDue(13));
    EXPECT_EQ(box().shown()[0].text, "Are you sure you want to reset CCV Filter?");
}

// The oil items' Predictive Oil Change paths: the truck's interval words and fleet option in
// RAM and EEPROM, the saves, the controller resets and PocChanged; the item reset always ends.
struct PocPath {
    const char* name;
    int step;
    const char* button;
    // Byte 72 of the option table. At 0 the item is reset after the confirmation alone, even when
    // the feature is enabled.
    std::uint8_t option;
    // Value of entry 731. It decides which question follows: 1 asks whether to continue, 0 whether
    // to enable.
    std::uint8_t enabled;
    std::vector<MsgBoxResult> answers;
    bool refuseSecondWrite;
    std::vector<int> zeroed; // interval words cleared in RAM and EEPROM
    // Byte 25 of the unprotected table expected afterwards, in RAM and EEPROM alike.
    std::uint8_t fleetOption;
    bool changed;
    // Numbers of the saved tables in the order of saving; the interval table comes before the
    // unprotected one.
    std::vector<std::uint8_t> saves;
    int resets;
    // Titles of all boxes in order. An empty string stands for the program's own title and is
    // filled in by the test.
    std::vector<std::string> titles;
    // First due entry of the item: 155 means record 1, 70 means record 2.
    std::uint16_t index;
    bool intervalNumberRefused = false; // the read of RAM-monitor entry 248
};

class MaintResetPocTruck : public MaintResetTest, public ::testing::WithParamInterface<PocPath> {};

TEST_P(MaintResetPocTruck, TruckTablesAfterThePath) {
    const PocPath& c = GetParam();
    // The option table and the flag are set before openAt, so the session starts on the values of
    // this path.
    Bytes option(100, 0);
    option[72] = c.option;
    side(142)->addTable(OptionTable, option, 224);
    side(142)->setEntry(731, Bytes{c.enabled});
    openAt(c.step);
    // Armed after openAt so that the reads of start-up and opening do not use it up. One read
    // passes and the next, that of the interval table's number, is refused.
    if (c.intervalNumberRefused)
        side(142)->setFault(sim::Request::ramMonitorRead,
                            {.kind = sim::ReplyFault::Kind::refusal, .after = 1, .times = 1});
    // The first interval word is written and the second refused, so the handler has to put the
    // first one back.
    if (c.refuseSecondWrite)
        side(142)->setFault(sim::Request::tableWrite,
                            {.kind = sim::ReplyFault::Kind::refusal, .after = 1, .times = 1});
    // Only resets caused by the click count, so the earlier total is taken off.
    const int resetsBefore = side(142)->resets();
    for (MsgBoxResult a : c.answers)
        box().answer(a);
    press(c.button);
    // No answer may be left over: a leftover means the path asked fewer questions than expected.
    EXPECT_EQ(box().pendingAnswers(), 0u);
    std::vector<std::string> titles = c.titles;
    for (std::string& t : titles)
        if (t.empty())
            t = ProgramTitle.toStdString();
    EXPECT_EQ(boxTitles(), titles);
    // Bytes 38 to 53 span the three interval words of record 2 and the two-byte gaps between them,
    // so the gaps are checked as unchanged too.
    Bytes words = slice(intervalImage(), 38, 16);
    // Offsets are table offsets, so 44 becomes position 6 within the slice.
    for (int off : c.zeroed)
        std::fill_n(words.begin() + (off - 38), 4, 0);
    EXPECT_EQ(slice(side(142)->ramImage(IntervalTable), 38, 16), words);
    EXPECT_EQ(slice(side(142)->eepromImage(IntervalTable), 38, 16), words);
    EXPECT_EQ(slice(side(142)->ramImage(UnprotectedTable), 25, 1), Bytes{c.fleetOption});
    EXPECT_EQ(slice(side(142)->eepromImage(UnprotectedTable), 25, 1), Bytes{c.fleetOption});
    EXPECT_EQ(side(142)->saves(), c.saves);
    EXPECT_EQ(side(142)->resets() - resetsBefore, c.resets);
    EXPECT_EQ(tvx3::programData().PocChanged, c.changed);
    EXPECT_EQ(side(142)->maintResets(), std::vector<std::uint16_t>{c.index});
    // The reset adds the intervals the truck then holds (record 2's are the words above).
    const std::size_t r = c.index == 155 ? 1 : 2;
    // In SwitchOn all three words are zero, so record 2's due point equals Distance, EngineSeconds
    // and Now. In SwitchOff the cleared word belongs to record 2 while Command1 resets record 1,
    // whose intervals are unchanged.
    const auto iv =
        r == 2 ? std::array<std::uint32_t, 3>{dword(words, 0), dword(words, 6), dword(words, 12)}
               : intervalsOf(r);
    EXPECT_EQ(duePoint(r).ram, movedDue(iv));
    EXPECT_EQ(duePoint(r).eeprom, movedDue(iv));
    bool announced = false;
    for (const platform::ShownMsgBox& b : box().shown())
        announced =
            announced || b.text.contains("now ENABLED.") || b.text.contains("now DISABLED.");
    // The ENABLED or DISABLED message must appear exactly when PocChanged ends up true.
    EXPECT_EQ(announced, c.changed);
    if (c.intervalNumberRefused) {
        EXPECT_EQ(box().shown().back().text,
                  "Failed to read table number Maintenance Minder Control Data");
        // Neither the option nor the flag was read.
        const std::vector<int> reads = ramMonitorReads();
        EXPECT_EQ(std::count(reads.begin(), reads.end(), 731), 0);
    }
    if (c.refuseSecondWrite) {
        // The question, the offer to enable, the caution and two reports. Checking the count first
        // keeps the indexes 3 and 4 valid.
        ASSERT_EQ(box().shown().size(), 5u);
        EXPECT_EQ(box().shown()[3].text, "Failed to clear time of oil and filter issue");
        EXPECT_EQ(box().shown()[4].text, "The oil and filter intervals were restored. The "
                                         "Predictive Oil Change feature is not enabled.");
    }
}

const std::string Confirm = "Maintenance Reset Confirmation";
const std::string Continue = "Continue using Predictive Oil Change?";
const std::string Enable = "Enable Predictive Oil Change?";
const std::string Poc = "Predictive Oil Change";

// The values follow the field order of PocPath. SwitchOn, traced: three Yes answers clear the
// words at 38, 44 and 50, set byte 25 to 1, save tables 48 and 21, reset the controller once, and
// then send index 70. BelowStep36 has option and flag both set, yet only the confirmation appears,
// so the step number alone keeps the questions away.
INSTANTIATE_TEST_SUITE_P(
    Paths, MaintResetPocTruck,
    ::testing::Values(PocPath{"BelowStep36",
                              30,
                              "Command1",
                              1,
                              1,
                              {MsgBoxResult::Yes},
                              false,
                              {},
                              0,
                              false,
                              {},
                              0,
                              {Confirm},
                              155},
                      PocPath{"NoOption",
                              41,
                              "Command2",
                              0,
                              1,
                              {MsgBoxResult::Yes},
                              false,
                              {},
                              0,
                              false,
                              {},
                              0,
                              {Confirm},
                              70},
                      PocPath{"Continue",
                              41,
                              "Command2",
                              1,
                              1,
                              {MsgBoxResult::Yes, MsgBoxResult::Yes},
                              false,
                              {},
                              0,
                              false,
                              {},
                              0,
                              {Confirm, Continue},
                              70},
                      PocPath{"SwitchOff",
                              41,
                              "Command1",
                              1,
                              1,
                              {MsgBoxResult::Yes, MsgBoxResult::No},
                              false,
                              {38},
                              0,
                              true,
                              {IntervalTable, UnprotectedTable},
                              1,
                              {Confirm, Continue, Poc},
                              155},
                      PocPath{"SwitchOn",
                              41,
                              "Command2",
                              1,
                              0,
                              {MsgBoxResult::Yes, MsgBoxResult::Yes, MsgBoxResult::Yes},
                              false,
                              {38, 44, 50},
                              1,
                              true,
                              {IntervalTable, UnprotectedTable},
                              1,
                              {Confirm, Enable, "CAUTION", Poc},
                              70},
                      // The distance word is written back and saved; byte 25 is not written.
                      PocPath{"SwitchOnSecondWriteRefused",
                              41,
                              "Command2",
                              1,
                              0,
                              {MsgBoxResult::Yes, MsgBoxResult::Yes, MsgBoxResult::Yes},
                              true,
                              {},
                              0,
                              false,
                              {IntervalTable},
                              1,
                              {Confirm, Enable, "CAUTION", "", ""},
                              70},
                      // Without the interval table's number the dialogue is left out; the
                      // reset still goes.
                      PocPath{"IntervalTableNumberUnread",
                              41,
                              "Command2",
                              1,
                              0,
                              {MsgBoxResult::Yes},
                              false,
                              {},
                              0,
                              false,
                              {},
                              0,
                              {Confirm, ""},
                              70,
                              true}),
    [](const auto& info) { return std::string(info.param.name); });

// "Oil Change" shows the hourglass while its handler runs; "Oil Change and Filter" sets none of
// its own, but the request's wait for the truck shows the busy pointer all the same. Both leave
// the pointer as it was.
class MaintResetPointer : public MaintResetTest,
                          public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(MaintResetPointer, DuringTheRequest) {
    const auto& [button, hourglass] = GetParam();
    // At step 30 the oil items ask only for confirmation, so one Yes leads straight to the
    // request.
    openAt(30);
    box().answer(MsgBoxResult::Yes);
    std::optional<bool> waitPointer;
    QTimer::singleShot(40, dialog.get(), [&] {
        const QCursor* c = QGuiApplication::overrideCursor();
        // The override cursor is null when none is set, so the pointer is tested before its shape.
        waitPointer = c && c->shape() == Qt::WaitCursor;
    });
    press(button);
    // Fails if the request finished before the 40 ms timer could look at the pointer.
    ASSERT_TRUE(waitPointer.has_value());
    EXPECT_EQ(*waitPointer, hourglass);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // openAt set the flag to true, so false shows that both oil items clear it even where no
    // Predictive Oil Change question is asked.
    EXPECT_FALSE(tvx3::programData().PocChanged);
}

// Both items expect the wait pointer, whether it comes from the handler or from the request's
// wait.
INSTANTIATE_TEST_SUITE_P(OilItems, MaintResetPointer,
                         ::testing::Values(std::pair{"Command1", true},
                                           std::pair{"Command2", true}),
                         [](const auto& info) { return std::string(info.param.first); });

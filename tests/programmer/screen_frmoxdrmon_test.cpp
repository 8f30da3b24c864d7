// The dash display parameter list against the simulated truck, opened as the fleet menu's
// hidden button would (connected only): the parameter file's names sorted, the stored codes
// shown (an unknown one kept), the 20 bytes each save writes and its table save, the Add
// rules, a missing or faulty file reported, and nothing written after a failed read.
#include "screen_fixture.h"

#include "fleetid/frmoxdrmon.h"

#include "session/sessionstate.h"

#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

using namespace screentest;
using qwl3::fleetid::FrmOxdRmon;
using namespace std::string_literals;

constexpr std::uint8_t ListTable = 94; // directory entry 290
constexpr std::uint8_t FleetDataTable = 14;

// The table: a head of two bytes, then the codes' entries, the rest 0.
Bytes listImage(const std::vector<int>& codes) {
    // Two head bytes and ten entries of two bytes make the 22, so `codes` may hold at most ten
    // values. Entries not given stay 0, which stands for an empty entry.
    Bytes b(22, 0);
    // The head is non-zero so that a save which cleared or shifted it would show when the whole
    // image is compared.
    b[0] = 0x12;
    b[1] = 0x34;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        // Low byte first: 308 is 0x0134 and is stored as 34 01, 777 is 0x0309 and is stored as 09
        // 03.
        b[2 + 2 * k] = static_cast<std::uint8_t>(codes[k] & 0xFF);
        b[3 + 2 * k] = static_cast<std::uint8_t>(codes[k] >> 8);
    }
    return b;
}

// Codes on both sides of the one-byte limit (5, 256, 511, 65535) show that both bytes of an entry
// are used. "battery Voltage" stands last and in lower case, so it comes first only if the sort
// ignores case. 777 is left out on purpose: the cases use it as the unknown code.
const char* const SampleFile = "Road Speed,84\r\n"
                               "Engine Speed,190\r\n"
                               "Hand Throttle Speed,308\r\n"
                               "Page One,256\r\n"
                               "Odd Page,511\r\n"
                               "Top Code,65535\r\n"
                               "Small Code,5\r\n"
                               "battery Voltage,168\r\n";

// Fixture for the cases below. The file and the table have to be in place before open(), because
// the screen takes both in while it loads. A case that opens the screen more than once deletes
// `hub` in between, as open() makes a new one each time.
class OxdListScreen : public ScreenTruck {
protected:
    void SetUp() override {
        ScreenTruck::SetUp();
        // The process id in the name keeps test processes that run side by side from overwriting
        // each other's file.
        file = std::filesystem::temp_directory_path() /
               ("fleetid_rmon_" + std::to_string(::getpid()) + ".dat");
        writeFile(SampleFile);
        setList(listImage({308, 777}));
    }
    void TearDown() override {
        watch.disarm(); // removing its file is the case's work, not the program's
        // Removing a file that does not exist is no error, so a case may delete it first.
        std::filesystem::remove(file);
        ScreenTruck::TearDown();
    }

    void writeFile(const std::string& text) {
        // Binary mode keeps line ends and zero bytes exactly as the case gives them; truncation
        // drops what an earlier case wrote.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    void setList(const Bytes& image) {
        // Kept as the expected image for the cases where the table must come back unchanged.
        list = image;
        side(142)->addTable(ListTable, image, 290);
    }

    // Opens the screen and waits until it has loaded; null means it did not get there in time. A
    // failed read also counts as loaded. `beforeLoading` runs once the connection is up and the
    // screen is built but not yet shown, so a fault set there meets the screen's own read and not
    // the connecting.
    FrmOxdRmon* open(const std::function<void()>& beforeLoading = {}) {
        connectedShell();
        window->show();
        // A child made after its window is shown stays hidden until something shows it. The later
        // checks that `hub` is visible therefore prove that leaving the screen brought the menu
        // up.
        hub = new QWidget(window.get());
        hub->setObjectName("FleetMnu");
        auto* screen = new FrmOxdRmon(window.get(), hub, file);
        if (beforeLoading)
            beforeLoading();
        // From here on the record holds this opening's messages, so writes() does not pick up
        // those of an earlier one.
        truck().clearReceived();
        screen->show();
        return waitUntil([screen] { return screen->loaded(); }) ? screen : nullptr;
    }

    static QStringList texts(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static void select(QListWidget* list, const QStringList& names) {
        // Clearing first matters: an entry left selected by an earlier click would otherwise be
        // added or removed as well. A name that is not in the list is passed over without a
        // failure.
        list->clearSelection();
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(names.contains(list->item(i)->text()));
    }
    bool closeBy(QPushButton* button, FrmOxdRmon* screen) {
        // The pointer turns null when the screen is destroyed, so waiting on it is valid even if
        // the click already deleted the screen. Callers must not use `screen` after this returns
        // true.
        QPointer<QWidget> watch(screen);
        button->click();
        return waitGone(watch);
    }

    // The writes to the list table (first pieces: offset, length).
    std::vector<std::pair<int, int>> writes() {
        std::vector<std::pair<int, int>> out;
        for (const Bytes& m : sent(142, 95)) {
            // The size check comes first because the fields below are read up to m[10].
            if (m.size() < 11 || m[5] != 'w' || m[6] != ListTable)
                continue;
            // Both numbers are low byte first: 02 00 14 00 gives offset 2, length 20.
            const std::pair<int, int> w{m[7] | m[8] << 8, m[9] | m[10] << 8};
            // The same offset and length twice running count as one write, so a repeated message
            // does not inflate the total.
            if (out.empty() || out.back() != w)
                out.push_back(w);
        }
        return out;
    }

    std::filesystem::path file;
    // The image last given to setList().
    Bytes list;
    // Belongs to the window, but cases that open the screen again delete it themselves.
    QWidget* hub = nullptr;
};

TEST_F(OxdListScreen, ShowsTheFileSortedAndTheStoredCodesWithAnUnknownKept) {
    FrmOxdRmon* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(texts(screen->available()),
              (QStringList{"battery Voltage", "Engine Speed", "Hand Throttle Speed", "Odd Page",
                           "Page One", "Road Speed", "Small Code", "Top Code"}));
    EXPECT_EQ(texts(screen->chosen()), (QStringList{"Hand Throttle Speed", "Unknown (code 777)"}));
    EXPECT_TRUE(msgBoxes->shown().empty());
    // A fixed dialog of its own at its place on the screen, not a child in the main window.
    EXPECT_TRUE(screen->isWindow());
    EXPECT_EQ(screen->minimumSize(), screen->maximumSize());
    // Works out to position 99, 102 and size 535 by 392.
    EXPECT_EQ(screen->geometry(), QRect(1485 / 15, 1530 / 15, 8025 / 15, 5880 / 15));
    // Unchanged: the same 20 bytes back, the table saved, the link left open.
    const std::size_t savesBefore = side(142)->saves().size();
    ASSERT_TRUE(closeBy(screen->cmdSave(), screen));
    // Equal images alone would also result if nothing were written; the count of saves below shows
    // that the write took place.
    EXPECT_EQ(side(142)->ramImage(ListTable), list);
    EXPECT_EQ(side(142)->eepromImage(ListTable), list);
    // Copied once so that the begin and end iterators below belong to the same sequence.
    const auto saves = side(142)->saves();
    EXPECT_EQ(std::count(saves.begin() + long(savesBefore), saves.end(), ListTable), 2)
        << "the write's commit and the table save";
    EXPECT_EQ(std::count(saves.begin() + long(savesBefore), saves.end(), FleetDataTable), 0)
        << "no history";
    EXPECT_TRUE(hub->isVisible());
    EXPECT_TRUE(session::sessionState().PortOpen);
}

TEST_F(OxdListScreen, SaveWritesTwentyBytesInListOrder) {
    const struct {
        const char* name;
        QStringList added;
        bool removeFirst;
        std::vector<int> codes;
    } cases[] = {
        {"codes 511, 256, 5 and 65535 appended",
         {"Page One", "Odd Page", "Top Code", "Small Code"},
         false,
         {308, 777, 511, 256, 5, 65535}}, // in the available list's order
        {"the first removed, one added", {"Road Speed"}, true, {777, 84}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setList(listImage({308, 777}));
        FrmOxdRmon* screen = open();
        ASSERT_NE(screen, nullptr);
        // Removal comes before the adding, so 777 moves up to the first entry and 84 follows it:
        // 09 03 54 00, then zeros.
        if (c.removeFirst) {
            select(screen->chosen(), {"Hand Throttle Speed"});
            screen->cmdRemove()->click();
        }
        select(screen->available(), c.added);
        screen->cmdAdd()->click();
        ASSERT_TRUE(closeBy(screen->cmdSave(), screen));
        Bytes want = listImage(c.codes);
        EXPECT_EQ(side(142)->ramImage(ListTable), want);
        int written = 0;
        for (const auto& [offset, length] : writes())
            written += length;
        // The lengths are summed, so the list may go out in one write or several. The total is 20
        // however few codes are chosen, which clears entries left from a longer list.
        EXPECT_EQ(written, 20);
        // Offset 2 is the first entry: the head is not written.
        EXPECT_EQ(writes().front().first, 2);
        delete hub;
    }
}

// A list the technician left as it was goes back byte for byte, its empty entries where they
// were; the list rule (chosen entries first, the rest 0) applies once the list is edited.
TEST_F(OxdListScreen, AnUntouchedListGoesBackAsRead) {
    // The third case shows that the resulting list decides, not whether it was ever edited: adding
    // and removing Road Speed brings the gap back. The last two show gaps closing: {0, 308} with 5
    // added becomes {308, 5}.
    const struct {
        const char* name;
        std::vector<int> stored;
        QStringList added;   // then removed again unless `removed` names them
        QStringList removed; // from the chosen list
        std::vector<int> written;
    } cases[] = {
        {"untouched, an empty entry between two", {308, 0, 777}, {}, {}, {308, 0, 777}},
        {"untouched, empty entries first", {0, 0, 308}, {}, {}, {0, 0, 308}},
        {"one added and removed again",
         {308, 0, 777},
         {"Road Speed"},
         {"Road Speed"},
         {308, 0, 777}},
        {"one removed", {308, 0, 777}, {}, {"Unknown (code 777)"}, {308}},
        {"one added", {0, 308}, {"Small Code"}, {}, {308, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setList(listImage(c.stored));
        FrmOxdRmon* screen = open();
        ASSERT_NE(screen, nullptr);
        // Clicks into both lists select entries and change nothing.
        for (QListWidget* l : {screen->available(), screen->chosen()}) {
            // An empty list has no item 0 to aim at.
            if (l->count() > 0)
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {},
                                  l->visualItemRect(l->item(0)).center());
        }
        if (!c.added.isEmpty()) {
            select(screen->available(), c.added);
            screen->cmdAdd()->click();
        }
        if (!c.removed.isEmpty()) {
            select(screen->chosen(), c.removed);
            screen->cmdRemove()->click();
        }
        QPointer<QWidget> watch(screen);
        // A simulated mouse press and release, as a user would give, instead of the direct click()
        // the other cases use.
        QTest::mouseClick(screen->cmdSave(), Qt::LeftButton);
        ASSERT_TRUE(waitGone(watch));
        EXPECT_EQ(side(142)->ramImage(ListTable), listImage(c.written));
        EXPECT_EQ(side(142)->eepromImage(ListTable), listImage(c.written));
        delete hub;
    }
}

TEST_F(OxdListScreen, AddRefusesAFullListAndDuplicates) {
    // All eight codes of the file and the unknown 1000, one short of the limit of ten.
    setList(listImage({84, 190, 308, 256, 511, 65535, 5, 168, 1000}));
    FrmOxdRmon* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->chosen()->count(), 9);
    // Road Speed is chosen already; of the others, the first fits.
    screen->chosen()->item(0)->setSelected(true);
    // Takes out 84, Road Speed, which makes it the one name of the next three that can be added;
    // Engine Speed and Small Code are still chosen and give the two duplicate messages.
    screen->cmdRemove()->click();
    ASSERT_EQ(screen->chosen()->count(), 8);
    select(screen->available(), {"Engine Speed", "Road Speed", "Small Code"});
    screen->cmdAdd()->click();
    std::vector<QString> titles;
    for (const auto& b : msgBoxes->shown())
        titles.push_back(b.title);
    EXPECT_EQ(titles, (std::vector<QString>{"Duplicate Parameter", "Duplicate Parameter"}));
    EXPECT_EQ(msgBoxes->shown().front().text,
              "Engine Speed has already been added to the Parameter List.");
    EXPECT_EQ(screen->chosen()->count(), 9) << "Road Speed added";
    select(screen->available(), {"Odd Page", "Page One", "Top Code"});
    screen->cmdAdd()->click();
    // Nine of ten entries are in use, so the refusal is for the duplicate and not for a full list.
    EXPECT_EQ(msgBoxes->shown().back().title, "Duplicate Parameter");
    // Starts the record of messages afresh, as the second half counts exactly two.
    freshMsgBoxes();
    ASSERT_TRUE(closeBy(screen->cmdCancel(), screen));
    EXPECT_TRUE(writes().empty());
    delete hub;

    // Nine chosen, three selected: the first appended, the list full twice.
    setList(listImage({1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008}));
    screen = open();
    ASSERT_NE(screen, nullptr);
    // Taken in the available list's order: Engine Speed becomes the tenth entry, then Road Speed
    // and Small Code each meet the full list.
    select(screen->available(), {"Engine Speed", "Road Speed", "Small Code"});
    screen->cmdAdd()->click();
    ASSERT_EQ(msgBoxes->shown().size(), 2u);
    for (const auto& b : msgBoxes->shown()) {
        EXPECT_EQ(b.title, "Parameter List Full");
        EXPECT_EQ(b.text, "The maximum number of parameters that can be programmed is 10");
    }
    EXPECT_EQ(screen->chosen()->item(9)->text(), "Engine Speed");
    ASSERT_TRUE(closeBy(screen->cmdSave(), screen));
    EXPECT_EQ(side(142)->ramImage(ListTable),
              listImage({1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 190}));
}

TEST_F(OxdListScreen, AMissingOrFaultyFileIsReported) {
    const struct {
        const char* name;
        std::optional<std::string> file;
        QStringList available;
        QString message; // the start of the message; empty: none
    } cases[] = {
        {"no file", std::nullopt, {}, "The parameter file "},
        {"faulty lines skipped",
         "Hand Throttle Speed,308\nno comma\nBad,12x\nHuge,70000\n<i>Tag</i>,9\n\0\xFF,\n"s,
         {"<i>Tag</i>", "Hand Throttle Speed"},
         "4 line(s) of the parameter file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp() or the case before has left a file there; without this the "no file" case would
        // find it.
        std::filesystem::remove(file);
        if (c.file)
            writeFile(*c.file);
        setList(listImage({308, 777}));
        FrmOxdRmon* screen = open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(texts(screen->available()), c.available);
        // One message for the whole file, however many lines are faulty. The second case has four:
        // no comma, 12x is not a number, 70000 is above 65535, and the last line has no code.
        ASSERT_EQ(msgBoxes->shown().size(), 1u);
        EXPECT_EQ(msgBoxes->shown().front().title, "Parameter File");
        EXPECT_TRUE(msgBoxes->shown().front().text.startsWith(c.message))
            << msgBoxes->shown().front().text.toStdString();
        // Every stored code stays and goes back as read.
        EXPECT_EQ(screen->chosen()->count(), 2);
        ASSERT_TRUE(closeBy(screen->cmdSave(), screen));
        // Without the file neither code has a name, yet both are written back: a missing name must
        // not cost a stored code.
        EXPECT_EQ(side(142)->ramImage(ListTable), list);
        delete hub;
        freshMsgBoxes();
    }
}

TEST_F(OxdListScreen, AFailedReadWritesNothing) {
    FrmOxdRmon* screen = open([this] {
        // Set through `beforeLoading`, so that it is the screen's read of the list that is
        // refused.
        side(142)->setReadFault(ListTable, 2, {sim::ReplyFault::Kind::refusal, 1});
    });
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown().back().title, "Read Error");
    EXPECT_FALSE(screen->cmdSave()->isEnabled());
    EXPECT_FALSE(screen->cmdAdd()->isEnabled());
    // Called directly because a disabled button ignores clicks; the handler itself must refuse to
    // write when nothing was read.
    screen->cmdSave_Click();
    side(142)->clearFaults();
    QPointer<QWidget> watch(screen);
    QTest::keyClick(screen->cmdCancel(), Qt::Key_Escape);
    ASSERT_TRUE(waitGone(watch));
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(hub->isVisible());
}

TEST_F(OxdListScreen, AFailedWriteIsNotSaved) {
    FrmOxdRmon* screen = open();
    ASSERT_NE(screen, nullptr);
    // The edit makes the list differ from the stored one, so an unchanged table afterwards shows
    // that the refused write left no trace.
    select(screen->available(), {"Road Speed"});
    screen->cmdAdd()->click();
    // Set after loading, so the read succeeds and the write is what fails.
    side(142)->setFault(sim::Request::tableWrite, {sim::ReplyFault::Kind::refusal, 1});
    const std::size_t savesBefore = side(142)->saves().size();
    // The screen closes even though the write was refused; the message is what tells the user.
    ASSERT_TRUE(closeBy(screen->cmdSave(), screen));
    side(142)->clearFaults();
    EXPECT_EQ(side(142)->saves().size(), savesBefore) << "no table save after a failed write";
    EXPECT_EQ(side(142)->ramImage(ListTable), list);
    ASSERT_FALSE(msgBoxes->shown().empty());
    EXPECT_EQ(msgBoxes->shown().back().title, "Programming Error");
    EXPECT_TRUE(hub->isVisible());
}

} // namespace

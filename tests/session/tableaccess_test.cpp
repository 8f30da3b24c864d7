// Controller table access of both programs through the built dalcore.so and the simulated
// truck: directory lookups, vehicle and engine table reads, RAM-monitor reads, writes in
// pieces with their retries, and EEPROM saves.
#include "kernel_fixture.h"

#include "session/dalformdlldeclarations.h"
#include "session/undo.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace session;
using namespace kerneltest;
using sim::ReplyFault;
using sim::Request;

namespace {

using Kind = ReplyFault::Kind;

// Byte i is first + i, cut to eight bits, so tables longer than 256 bytes repeat: with first = 1,
// offset 322 holds 323 - 256 = 67. A read that is off by a few bytes therefore shows up as wrong
// data, while one off by exactly 256 would not.
Bytes counting(std::size_t n, std::uint8_t first = 1) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

// The fault lets the first `after` matching requests through and then hits the next `times`; -1
// keeps it on until it is replaced or cleared. So fault(Kind::refusal, 1, 1) spares the first
// request, refuses the second and leaves the third alone. The answer value stays at its default
// unless the caller sets f.value.
ReplyFault fault(Kind kind, int after = 0, int times = -1) {
    ReplyFault f;
    f.kind = kind;
    f.after = after;
    f.times = times;
    return f;
}

// One table write as the tests compare it: where it went and how long it was, without the data.
// The defaulted comparison lets whole vectors of writes be checked at once, which also fixes their
// order and number.
struct Write {
    std::uint8_t table;
    std::uint16_t offset;
    std::uint16_t length;
    bool operator==(const Write&) const = default;
};

// Lets gtest print a mismatching write as numbers. The table is a std::uint8_t, which a stream
// would print as a character, hence the int conversion.
std::ostream& operator<<(std::ostream& os, const Write& w) {
    return os << "{" << int(w.table) << ", " << w.offset << ", " << w.length << "}";
}

// Helpers that look at the exchange from the truck's side. writes() and reads() pick the tool's
// messages with id 95 out of the truck's log, so resent requests count again, while ram() and
// eeprom() show what actually reached the tables. The default mid 142 is the vehicle controller;
// the engine tests pass 128.
class Tables : public KernelTruck {
protected:
    // The first message of each table write the tool sent to mid.
    std::vector<Write> writes(std::uint8_t mid = 142) {
        // Offset and length travel low byte first: offset 322 arrives as 0x42, 0x01 and is put
        // together as 0x42 | 0x01 << 8. The size check comes first because the length ends at
        // m[10].
        std::vector<Write> out;
        for (const Bytes& m : sent(mid, 95)) {
            if (m.size() >= 11 && m[5] == 'w')
                out.push_back({m[6], static_cast<std::uint16_t>(m[7] | m[8] << 8),
                               static_cast<std::uint16_t>(m[9] | m[10] << 8)});
        }
        return out;
    }
    // Read requests of a table (255: the directory).
    std::size_t reads(std::uint8_t table, std::uint8_t mid = 142) {
        // The condition adds 0 or 1 for every message, and its size test runs first, so m[6] is
        // not touched in a shorter message. Counting requests rather than replies is what makes
        // retries visible.
        std::size_t n = 0;
        for (const Bytes& m : sent(mid, 95))
            n += m.size() >= 7 && m[5] == 'R' && m[6] == table;
        return n;
    }
    // Returns a copy, so an image taken before an operation stays as it was and can be compared
    // afterwards. The result of ramImage is dereferenced unchecked: the table must exist on that
    // side.
    Bytes ram(std::uint8_t table, std::uint8_t mid = 142) { return *side(mid)->ramImage(table); }
    Bytes eeprom(std::uint8_t table, std::uint8_t mid = 142) {
        return *side(mid)->eepromImage(table);
    }
};

// ---- Reads ----

TEST_F(Tables, ReadsAVehicleTableThroughTheDirectory) {
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        // Both programs run in one test, and each round expects its request counts and message
        // boxes to start from nothing. A round therefore resets the adapter, sets the broadcast
        // interval again and only then connects with its profile.
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        connected(*profile);
        // Table number 9 is filed under directory index 222. The tool is given the index and has
        // to find the number itself, which costs the one read of table 255 counted below.
        side(142)->addTable(9, counting(642), 222);

        const TableText t = Get_From_Table(222, 322, 160); // several replies of data
        ASSERT_TRUE(t);
        const Bytes image = ram(9);
        const Bytes expected(image.begin() + 322, image.begin() + 482);
        EXPECT_EQ(t.text, textOf(expected));
        const std::string& buffer = sessionState().replyBuffer.text();
        // The two programs leave different reply buffers behind: QWL3 has a fixed 1000 characters
        // filled up with spaces, here 160 of data and 840 blanks, while TVX3 holds exactly the
        // bytes read.
        if (profile == &qwl3Profile()) {
            ASSERT_EQ(buffer.size(), 1000u);
            EXPECT_EQ(buffer.substr(0, 160), t.text);
            EXPECT_EQ(buffer.substr(160), std::string(840, ' '));
        } else {
            EXPECT_EQ(buffer, t.text);
        }
        EXPECT_EQ(reads(255), 1u);
        // One request covers the whole 160 bytes although the data comes back in several replies,
        // so a second request here would mean that the read was restarted.
        EXPECT_EQ(reads(9), 1u);
        EXPECT_TRUE(dialogs->shown.empty());
        Close_Port();
    }
}

TEST_F(Tables, AFailedLookupGivesNulAndABlankReplyBuffer) {
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        connected(*profile);
        // Old content is planted so that the checks below prove the buffer was really overwritten
        // by the failed lookup and not merely empty from the start.
        sessionState().replyBuffer.assign("old data");
        side(142)->setFault(Request::ramMonitorRead, fault(Kind::refusal));

        const TableText t = Get_From_Table(236, 0, 8);
        EXPECT_FALSE(t);
        // The failed text is one NUL character, not an empty string. It is built with a count
        // because the literal "\0" would convert to an empty std::string.
        EXPECT_EQ(t.text, std::string(1, '\0'));
        EXPECT_EQ(reads(11), 0u) << "no table read without its number";
        if (profile == &qwl3Profile()) {
            EXPECT_EQ(sessionState().replyBuffer.text(), std::string(1000, ' '));
            EXPECT_TRUE(dialogs->shown.empty());
            EXPECT_EQ(reads(255), 1u);
        } else {
            EXPECT_EQ(sessionState().replyBuffer.text(), "");
            EXPECT_EQ(dialogs->texts(),
                      std::vector<std::string>{"Could not read RAM Monitor (index  236)."});
            EXPECT_EQ(dialogs->shown[0].title, "Warning");
            // Two calls, each refused. A refusal later than the pause after the request is
            // missed and the request is sent again (a slow machine); six would mean no refusal
            // was honoured at all.
            EXPECT_GE(reads(255), 2u);
            EXPECT_LT(reads(255), 6u) << "a refusal ends the call";
        }
        Close_Port();
    }
}

TEST_F(Tables, RefusedAndSilentTableReads) {
    connected(qwl3Profile());
    std::vector<std::uint8_t> buffer(8);
    // QWL3's low-level read makes a single attempt. Refusal and silence give the same -1, so a
    // caller can't tell them apart, and any retrying has to happen above this call.
    side(142)->setFault(Request::tableRead, fault(Kind::refusal));
    EXPECT_EQ(ReadVecuTable(11, 0, 8, buffer), -1);
    EXPECT_EQ(reads(11), 1u);
    side(142)->setFault(Request::tableRead, fault(Kind::silence));
    EXPECT_EQ(ReadVecuTable(11, 0, 8, buffer), -1);
    EXPECT_EQ(reads(11), 2u) << "one request each";
    side(142)->clearFaults();
    EXPECT_EQ(ReadVecuTable(11, 0, 8, buffer), 0);
}

TEST_F(Tables, Tvx3AsksThreeTimesForATableThatDoesNotCome) {
    connected(tvx3Profile());
    side(142)->addTable(11, counting(64), 236);
    std::vector<std::uint8_t> buffer(4);
    // The first two requests go unanswered and the third succeeds, which gives three reads.
    // counting(64) starts at 1, so offset 10 holds 11 and the four bytes are 11 to 14.
    side(142)->setFault(Request::tableRead, fault(Kind::silence, 0, 2));
    EXPECT_EQ(ReadVecuTable(11, 10, 4, buffer), 0);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{11, 12, 13, 14}));
    EXPECT_EQ(reads(11), 3u);

    // A refusal is an answer, so it is not retried as silence is: the count goes from 3 to 4 and
    // no further.
    side(142)->setFault(Request::tableRead, fault(Kind::refusal));
    EXPECT_EQ(ReadVecuTable(11, 10, 4, buffer), -1);
    EXPECT_EQ(reads(11), 4u) << "a refusal ends the read at once";
}

TEST_F(Tables, DirectoryValuesAsText) {
    // One directory entry with the arguments that ask for it and the results expected. The profile
    // is held by reference because the loop below tells the programs apart by the address of the
    // profile object.
    struct Case {
        const Profile& profile;
        Bytes entry;
        int count;
        int type;
        std::string text;
        std::string replyBuffer; // TVX3 only
    };
    // Entries are stored low byte first: 0x1A, 0x02 is 0x021A = 538. Values of zero or more get a
    // leading space where a minus sign would stand. The type decides the sign: 0x00, 0x80 is 32768
    // as type 4 but -32768 as type 6. TVX3's buffer has the bytes in decimal, run together and
    // ended by a NUL: 0x34, 0x12 gives "52" and "18", so "5218". The explicit string lengths keep
    // that NUL.
    const Case cases[] = {
        {qwl3Profile(), {0x1A, 0x02}, 1, 4, " 538", ""},
        {qwl3Profile(), {0x00, 0x80}, 1, 4, " 32768", ""},
        {qwl3Profile(), {0x01, 0x00, 0x00, 0x80}, 1, 5, " 2147483649", ""},
        {qwl3Profile(), {7}, 1, 3, " 7", ""},
        {qwl3Profile(), {1, 2, 3}, 3, 8, "", ""},
        {tvx3Profile(), {0x34, 0x12}, 1, 4, " 4660", std::string("5218\0", 5)},
        {tvx3Profile(), {0x00, 0x80}, 1, 6, "-32768", std::string("0128\0", 5)},
        {tvx3Profile(),
         {0xFF, 0xFF, 0xFF, 0xFF},
         1,
         7,
         " 4294967295",
         std::string("255255255255\0", 13)},
        {tvx3Profile(), {200}, 1, 3, " 200", std::string("200\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.programName + " type " + std::to_string(c.type) + " " + c.text);
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        connected(c.profile);
        side(142)->setEntry(731, c.entry);
        const TableText t = Get_Parameter_From_Table255(731, c.count, c.type);
        // Success is separate from the text: QWL3 reading three bytes as type 8 succeeds with an
        // empty text, so a caller must test the result itself and not whether the text is empty.
        ASSERT_TRUE(t);
        EXPECT_EQ(t.text, c.text);
        if (&c.profile == &qwl3Profile())
            EXPECT_EQ(sessionState().replyBuffer.text(),
                      std::string(1, '\0') + std::string(999, ' '));
        else
            EXPECT_EQ(sessionState().replyBuffer.text(), c.replyBuffer);
        Close_Port();
    }
}

TEST_F(Tables, Tvx3ReadsSeveralEntriesAsBytes) {
    connected(tvx3Profile());
    side(142)->setEntry(700, {'A'});
    side(142)->setEntry(701, {0});
    side(142)->setEntry(702, {'C'});
    // Three neighbouring entries of one byte each, 700 to 702, are joined into one text with a NUL
    // behind them. The zero byte in entry 701 is kept as data, so the text must be handled by its
    // length of 4 and not as a C string.
    const TableText t = Get_Parameter_From_Table255(700, 3, 8);
    ASSERT_TRUE(t);
    EXPECT_EQ(t.text, std::string("A\0C\0", 4));
    EXPECT_EQ(sessionState().replyBuffer.text(), t.text);

    // With no limit on the silence the read gives up after its third request. The count below is
    // the one request of the successful read plus these three.
    side(142)->setFault(Request::ramMonitorRead, fault(Kind::silence));
    const TableText failed = Get_Parameter_From_Table255(700, 1, 3);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.text, std::string(1, '\0'));
    EXPECT_EQ(reads(255), 1u + 3u) << "three requests";
}

TEST_F(Tables, RamMonitorReads) {
    // A refusal counts only when it arrives within the pause after its request: the pauses
    // last their own 150 ms here, so that a loaded machine's slower reply still makes it.
    const testsupport::TestClock refusalsInTime({5, 150, 500});
    connected(tvx3Profile()); // step 41: the engine controller has not been heard from
    std::vector<std::uint8_t> buffer(3);
    EXPECT_EQ(ReadRamMonitor(236, 1, buffer), 0);
    EXPECT_EQ(buffer[0], 11);
    // Two entries give three bytes: entry 236 is the table number 11 and entry 237 the two-byte
    // length 64, low byte first. The entry count and the byte count are separate arguments because
    // entries differ in size.
    EXPECT_EQ(ReadRamMonitorRange(236, 2, 3, buffer), 0) << "number and length of table 11";
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{11, 64, 0}));

    // The engine controller has a directory of its own, so index 20 is set on side 128 and read
    // through the Eecu calls. The single entry holds two bytes, and the range call below asks for
    // one entry and two bytes accordingly.
    side(128)->setEntry(20, {7, 8});
    EXPECT_EQ(ReadEecuRamMonitor(20, 2, buffer), 0);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(buffer[1], 8);
    EXPECT_EQ(ReadEecuRamMonitorRange(20, 1, 2, buffer), 0);

    const int requests = tvx3Profile().timing.ramMonitorRequests;
    std::size_t before = reads(255);
    side(142)->setFault(Request::ramMonitorRead, fault(Kind::refusal));
    EXPECT_EQ(ReadRamMonitor(236, 1, buffer), -1);
    EXPECT_GE(reads(255) - before, 1u);
    // The bound is the profile's own number of requests, so the check still holds when that
    // setting changes. Reaching the full number would mean the refusals were treated like silence.
    EXPECT_LT(reads(255) - before, std::size_t(requests)) << "a refusal ends the read";
    before = reads(255);
    side(142)->setFault(Request::ramMonitorRead, fault(Kind::silence, 0, 2));
    EXPECT_EQ(ReadRamMonitor(236, 1, buffer), 0);
    EXPECT_EQ(reads(255) - before, 3u) << "answered at the third request";

    // The buffer has to hold the count asked for. Two bytes do not fit into one, so the call fails
    // before anything is sent, and the request count since `before` remains 3.
    std::vector<std::uint8_t> small(1);
    EXPECT_EQ(ReadRamMonitor(236, 2, small), -1) << "a count beyond the buffer is not asked";
    EXPECT_EQ(reads(255) - before, 3u);
}

TEST_F(Tables, Qwl3RamMonitorTableRead) {
    connected(qwl3Profile());
    EXPECT_TRUE(Get_From_Table255(236, 2, 3));
    // The same two entries as in the TVX3 range read: 11, then 64 and 0 as the low and high byte
    // of the length. The fourth character is the first blank of the padding, which shows that the
    // data ends after three bytes.
    EXPECT_EQ(sessionState().replyBuffer.text().substr(0, 4), std::string("\x0b\x40\x00 ", 4));
    side(142)->setFault(Request::ramMonitorRead, fault(Kind::refusal));
    EXPECT_FALSE(Get_From_Table255(236, 2, 3));
    EXPECT_EQ(sessionState().replyBuffer.text(), std::string(1000, ' '));
}

TEST_F(Tables, EngineTablesKeepTheirByteOrder) {
    connected(qwl3Profile());
    side(128)->addTable(2, {0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0});
    const TableText t = Get_From_Engine_Table(2, 0, 4);
    ASSERT_TRUE(t);
    EXPECT_EQ(t.text.size(), 1000u);
    // The two calls read on from a shared position, two bytes at a time: the first takes 0x12,
    // 0x34 as 0x1234, the second 0x56, 0x78 low byte first as 0x7856. Swapping the lines would
    // change both results.
    EXPECT_EQ(TakeWordBE(), 0x1234) << "the later engine family's words";
    EXPECT_EQ(TakeWordLE(), 0x7856) << "the earlier family's";

    // An engine table read that stays unanswered is sent four times before the error box. The text
    // still comes back, with a NUL for each of the four bytes asked for and blanks after them, so
    // only the result itself tells a failure from a table full of zeros.
    side(128)->setFault(Request::tableRead, fault(Kind::silence));
    const TableText failed = Get_From_Engine_Table(2, 0, 4);
    EXPECT_FALSE(failed);
    EXPECT_EQ(reads(2, 128), 1u + 4u) << "four attempts";
    EXPECT_EQ(failed.text.substr(0, 5), std::string("\0\0\0\0 ", 5));
    EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"Failed to read from engine table"});
    EXPECT_EQ(dialogs->shown[0].title, "Read Error");
}

TEST_F(Tables, UnsupportedStepRefusesEveryVehicleOperation) {
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        connected(*profile);
        // The step is changed after connecting, so the connection itself is made with a supported
        // step and the refusals below come from the operations.
        sessionState().KDOR_Step_Number = 18;
        // The write calls need a named string because they take it by reference and may lengthen
        // it, as the padding test further down shows.
        std::string data = "AB";
        // A refused step gives an empty text, unlike a failed lookup, which gives a single NUL.
        EXPECT_EQ(Get_From_Table(236, 0, 4).text, "");
        EXPECT_EQ(Get_Parameter_From_Table255(236, 1, 3).text, "");
        EXPECT_FALSE(Get_From_Table255(236, 1, 1));
        EXPECT_FALSE(Write_To_Table(236, 0, 2, data));
        EXPECT_FALSE(Write_To_Table_Nosave(236, 0, 2, data));
        EXPECT_FALSE(Save_Table_To_EEProm(236));
        EXPECT_FALSE(Reset_Trip_Info(1, 5));
        // The step is checked before anything goes out: seven operations, seven boxes and not one
        // message on the truck's side. The ASSERT on the count protects the indexed title checks
        // that follow.
        EXPECT_TRUE(truck().received().empty());
        ASSERT_EQ(dialogs->shown.size(), 7u);
        for (const auto& shown : dialogs->shown) {
            EXPECT_EQ(shown.text, "This K-DOR step number is not currently supported.");
            EXPECT_EQ(shown.buttons, profile->stepGateButtons);
        }
        EXPECT_EQ(dialogs->shown[0].title, "Error");
        EXPECT_EQ(dialogs->shown[1].title, "RAM Monitor read error");
        EXPECT_EQ(dialogs->shown[2].title, "RAM Monitor read error");
        Close_Port();
    }
}

TEST_F(Tables, AZeroLengthReadNamesTheTable) {
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        connected(*profile);
        // A length of zero is turned down before the directory is asked, so nothing is sent. The
        // programs word the box differently for the same call: QWL3 names table 255, TVX3 the
        // index it was given, 236.
        EXPECT_EQ(Get_From_Table(236, 0, 0).text, "");
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].text, profile == &qwl3Profile()
                                              ? "Attempt to get 0 bytes from table  255 was made."
                                              : "Attempt to get 0 bytes from table  236 was made.");
        EXPECT_EQ(dialogs->shown[0].title, "Table read error");
        EXPECT_TRUE(truck().received().empty());
        Close_Port();
    }
}

// ---- Writes and saves ----

TEST_F(Tables, WritesInPiecesOfEightThenSaves) {
    // A write starting at offset 4 is cut into pieces of eight from its own start, not at
    // multiples of eight in the table. Length 20 gives 8 + 8 + 4 at offsets 4, 12 and 20; length
    // 16 ends after two full pieces without an empty third.
    struct Case {
        int length;
        std::vector<Write> pieces;
    };
    const Case cases[] = {
        {20, {{13, 4, 8}, {13, 12, 8}, {13, 20, 4}}},
        {16, {{13, 4, 8}, {13, 12, 8}}},
        {5, {{13, 4, 5}}},
    };
    connected(tvx3Profile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // The connection is shared by all cases, so the log is emptied for each one. The image is
        // taken anew as well, because the table still holds what the previous case wrote.
        truck().clearReceived();
        const Bytes before = ram(13);
        std::string data = textOf(counting(static_cast<std::size_t>(c.length), 100));
        EXPECT_TRUE(Write_To_Table(240, 4, c.length, data));
        EXPECT_EQ(writes(), c.pieces);
        Bytes expected = before;
        std::copy(data.begin(), data.end(), expected.begin() + 4);
        // The whole image is compared and not just the written range, so a piece that landed at a
        // wrong offset would be noticed. EEPROM must match RAM in full because a save stores the
        // table as a whole.
        EXPECT_EQ(ram(13), expected);
        EXPECT_EQ(eeprom(13), expected);
        // Exactly one save request goes out however many pieces the write took, and its last byte
        // is the table number 13, not the directory index 240.
        EXPECT_EQ(sent(142, 94), (std::vector<Bytes>{{172, 254, 142, 94, 1, 13}}));
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(Tables, ARefusedPieceEndsTheAttemptAndTheWriteIsTriedAgain) {
    connected(qwl3Profile());
    // The first piece passes, the second is refused once, and everything after that is accepted.
    // The retry starts over with the first piece instead of resuming at the refused one, so five
    // pieces are sent for a write that needs three.
    side(142)->setFault(Request::tableWrite, fault(Kind::refusal, 1, 1));
    std::string data = textOf(counting(20, 50));
    EXPECT_TRUE(Write_To_Table(240, 0, 20, data));
    EXPECT_EQ(writes(), (std::vector<Write>{{13, 0, 8},
                                            {13, 8, 8}, // refused: no tail
                                            {13, 0, 8},
                                            {13, 8, 8},
                                            {13, 16, 4}}));
    EXPECT_EQ(side(142)->saves(), std::vector<std::uint8_t>{13}) << "one save, after the write";
    const Bytes saved = eeprom(13);
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 20), counting(20, 50));
}

TEST_F(Tables, FourFailedWritesAreReportedAndNothingIsSaved) {
    for (const Kind kind : {Kind::refusal, Kind::silence}) {
        SCOPED_TRACE(kind == Kind::refusal ? "refused" : "silent");
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        connected(qwl3Profile());
        side(142)->setFault(Request::tableWrite, fault(kind));
        const Bytes before = eeprom(13);
        std::string data = "ABCD";
        EXPECT_FALSE(Write_To_Table(240, 0, 4, data));
        // Four bytes fit in one piece, so four writes mean four attempts, the same for a refusal
        // as for silence. Since the write never succeeded, no save may follow, or EEPROM would
        // take over a table in an unknown state.
        EXPECT_EQ(writes().size(), 4u);
        EXPECT_TRUE(side(142)->saves().empty());
        EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"Failed to write data"});
        EXPECT_EQ(dialogs->shown[0].title, "Programming Error");
        EXPECT_EQ(eeprom(13), before);
        Close_Port();
    }
}

TEST_F(Tables, WritesEndAtTheEndOfTheTableAndPadShortData) {
    // The table is replaced by one of known size, 64 bytes, so that the limit can be hit exactly:
    // 60 + 4 = 64 still fits, 61 + 4 = 65 does not.
    side(142)->addTable(13, Bytes(64, 0), 240);
    connected(qwl3Profile());
    std::string fits = "WXYZ";
    EXPECT_TRUE(Write_To_Table(240, 60, 4, fits));
    EXPECT_EQ(writes(), (std::vector<Write>{{13, 60, 4}}));

    std::string beyond = "WXYZ";
    EXPECT_FALSE(Write_To_Table(240, 61, 4, beyond));
    EXPECT_EQ(writes().size(), 1u) << "nothing sent";
    ASSERT_EQ(dialogs->shown.size(), 1u);
    // The message gives the table number 13 although the caller passed index 240, so the lookup
    // comes before the range check. The write is refused as a whole and not cut down to the three
    // bytes that would fit.
    EXPECT_EQ(dialogs->shown[0].text, "Attempt to write beyond end of table 13.");
    EXPECT_EQ(dialogs->shown[0].title, "Error");
    EXPECT_EQ(dialogs->shown[0].icon, MsgIcon::Critical);

    std::string shortData = "AB";
    // The table is filled with 0xEE so that padding zeros can be told from untouched bytes. Two
    // characters written with length 5 at offset 10 fill offsets 10 to 14, and the neighbours at 9
    // and 15 must keep their 0xEE.
    side(142)->setRamImage(13, Bytes(64, 0xEE));
    EXPECT_TRUE(Write_To_Table_Nosave(240, 10, 5, shortData));
    EXPECT_EQ(shortData, std::string("AB\0\0\0", 5)) << "handed back padded";
    const Bytes written = ram(13);
    EXPECT_EQ(Bytes(written.begin() + 9, written.begin() + 16),
              (Bytes{0xEE, 'A', 'B', 0, 0, 0, 0xEE}));
    EXPECT_EQ(side(142)->saves(), std::vector<std::uint8_t>{13}) << "only the first write saved";
}

TEST_F(Tables, AWriteWhoseTableCannotBeLookedUpWritesNothing) {
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        connected(*profile);
        side(142)->setFault(Request::ramMonitorRead, fault(Kind::refusal));
        std::string data = "ABCD";
        EXPECT_FALSE(Write_To_Table(240, 0, 4, data));
        EXPECT_FALSE(Save_Table_To_EEProm(240));
        EXPECT_TRUE(writes().empty()) << "never table 0";
        EXPECT_TRUE(side(142)->saves().empty());
        const std::vector<std::string> texts = dialogs->texts();
        // The messages are searched for instead of compared as a list, since the programs may add
        // lookup warnings of their own. The second search starts at the write's message and so
        // also proves the order: first the failed write, then the failed save.
        const auto write = std::find(texts.begin(), texts.end(), "Failed to write data");
        EXPECT_NE(write, texts.end());
        EXPECT_NE(std::find(write, texts.end(), "Failed to save table"), texts.end());
        Close_Port();
    }
}

// What a save answer means: any answer is a done save, whatever its value; only no answer
// fails, and the directory operation then tries four times in all.
TEST_F(Tables, AnyAnswerToASaveIsADoneSave) {
    const testsupport::TestClock faster({20, 20, 500}); // unanswered saves wait 10 s / 20 s
    // One kind of reply to a save request. An empty optional means silence, which keeps "no
    // answer" apart from the answer 0.
    struct Case {
        const char* what;
        std::optional<std::uint8_t> answer; // nothing: no reply
    };
    const Case cases[] = {
        {"answer 0", 0},     {"answer 1", 1},  {"answer 254", 254},
        {"answer 255", 255}, {"no reply", {}},
    };
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        connected(*profile);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(profile->programName) + ": " + c.what);
            side(142)->clearFaults();
            dialogs->shown.clear();
            // The refusal fault serves here as a way to send any answer byte: its value is what
            // the controller replies. For silence no reply is sent, so the 0 put in its place has
            // no effect.
            ReplyFault f = fault(c.answer ? Kind::refusal : Kind::silence);
            f.value = c.answer.value_or(0);
            side(142)->setFault(Request::tableSave, f);
            const std::size_t before = side(142)->saves().size();

            const std::int16_t reply = SaveTable(142, 11);
            // The answer is widened to sixteen bits, so 255 stays 255 and cannot be mistaken for
            // NoReply. That is why Saved() can accept every byte value.
            EXPECT_EQ(reply, c.answer ? std::int16_t{*c.answer} : NoReply);
            EXPECT_EQ(Saved(reply), c.answer.has_value());
            EXPECT_EQ(Save_Table_To_EEProm(236), c.answer.has_value());
            const std::vector<std::uint8_t> saves = side(142)->saves();
            // Looks just at the saves added by this case. An answered case has two, one from
            // SaveTable and one from Save_Table_To_EEProm; an unanswered one has 1 + 4, because
            // the plain call does not retry and the directory operation tries four times.
            EXPECT_EQ(std::vector<std::uint8_t>(saves.begin() + static_cast<std::ptrdiff_t>(before),
                                                saves.end()),
                      std::vector<std::uint8_t>(c.answer ? 2u : 1u + 4u, 11))
                << "the directory names table 11; retried only without an answer";
            EXPECT_EQ(dialogs->texts(), c.answer
                                            ? std::vector<std::string>{}
                                            : std::vector<std::string>{"Failed to save table"});
        }
        // Two saves unanswered, the third answered: done on the third request.
        side(142)->setFault(Request::tableSave, fault(Kind::silence, 0, 2));
        const std::size_t before = side(142)->saves().size();
        EXPECT_TRUE(Save_Table_To_EEProm(236));
        EXPECT_EQ(side(142)->saves().size() - before, 3u);
        side(142)->clearFaults();
        Close_Port();
    }
}

TEST_F(Tables, AFailedSaveFailsTheWrite) {
    const testsupport::TestClock faster({20, 20, 500}); // four unanswered saves of 20 s
    connected(tvx3Profile());
    side(142)->setFault(Request::tableSave, fault(Kind::silence));
    std::string data = "ABCD";
    EXPECT_FALSE(Write_To_Table(240, 0, 4, data));
    // The truck may log the last request a little after the call has returned, so the test waits
    // for the fourth save before it checks that there are exactly four.
    EXPECT_TRUE(waitForTruck([&] { return side(142)->saves().size() >= 4; }));
    EXPECT_EQ(side(142)->saves().size(), 4u);
    // A write whose answer comes late on a loaded machine is sent again; none follows a save.
    EXPECT_GE(writes().size(), 1u);
    // Works on a copy of the complete log, in the order of arrival, because the point is what
    // comes after what: from the first save (id 94) on, there must be no further table write (id
    // 95 with 'w').
    const std::vector<Bytes> all = truck().received();
    const auto to142 = [](const Bytes& m, std::uint8_t id) {
        return m.size() >= 6 && m[0] == 172 && m[1] == 254 && m[2] == 142 && m[3] == id;
    };
    const auto firstSave =
        std::find_if(all.begin(), all.end(), [&](const Bytes& m) { return to142(m, 94); });
    // Must hold before the range below is used: with no save in the log the range would be empty
    // and none_of would be true without having checked anything.
    ASSERT_NE(firstSave, all.end());
    EXPECT_TRUE(std::none_of(firstSave, all.end(), [&](const Bytes& m) {
        return to142(m, 95) && m[5] == 'w';
    })) << "the write itself is not repeated";
    EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"Failed to save table"});
}

TEST_F(Tables, EngineWritesShareTheirAttemptsWithTheSave) {
    const testsupport::TestClock faster({20, 20, 500}); // unanswered saves of 10 s
    connected(qwl3Profile());
    std::string data = textOf(counting(10));
    // With the save included, the engine write returns the save's answer and not a plain success
    // flag, so callers must not test it against 0 or 1. The ten bytes go out as pieces of 8 and 2
    // before it.
    EXPECT_EQ(Write_To_Engine_Table(3, 2, 10, data), 255) << "the save's answer";
    EXPECT_EQ(writes(128), (std::vector<Write>{{3, 2, 8}, {3, 10, 2}}));
    EXPECT_EQ(side(128)->saves(), std::vector<std::uint8_t>{3});
    const Bytes engineSaved = eeprom(3, 128);
    EXPECT_EQ(Bytes(engineSaved.begin() + 2, engineSaved.begin() + 12), counting(10));

    // Another answer is a done save as well: no second save, no message.
    side(128)->setFault(Request::tableSave, fault(Kind::refusal));
    std::string two = "AB";
    // The fault keeps its default answer value, which comes back here as 1. It counts as done just
    // like 255 above, so the total of saves rises by one, to 2.
    EXPECT_EQ(Write_To_Engine_Table(3, 0, 2, two), 1);
    EXPECT_EQ(side(128)->saves().size(), 2u);
    EXPECT_TRUE(dialogs->texts().empty());
    side(128)->clearFaults();

    // Two failed writes leave two save attempts.
    truck().clearReceived();
    // Writes and saves draw on one budget of four attempts. Attempts one and two lose the write,
    // the third writes and gets no answer to its save, and the fourth repeats the save alone:
    // three writes and two saves.
    side(128)->setFault(Request::tableWrite, fault(Kind::refusal, 0, 2));
    side(128)->setFault(Request::tableSave, fault(Kind::silence));
    std::string one = "Z";
    EXPECT_LT(Write_To_Engine_Table(3, 0, 1, one), 0);
    EXPECT_EQ(writes(128).size(), 3u);
    // clearReceived() empties the message log but not the list of saves, so this total still
    // includes the two from the earlier writes.
    EXPECT_EQ(side(128)->saves().size(), 2u + 2u);
    EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"Failed to save engine table"});

    // Four failed writes: no save at all.
    dialogs->shown.clear();
    side(128)->setFault(Request::tableWrite, fault(Kind::refusal));
    side(128)->clearFaults();
    // With every write refused the four attempts are used up before a save is reached: the result
    // is NoReply and the total of saves stays at 4. The box names the write here, where the case
    // above named the save.
    side(128)->setFault(Request::tableWrite, fault(Kind::refusal));
    EXPECT_EQ(Write_To_Engine_Table(3, 0, 1, one), NoReply);
    EXPECT_EQ(side(128)->saves().size(), 4u);
    EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"Failed to write to engine table"});

    // Without the save, the write's own outcome.
    side(128)->clearFaults();
    // The last argument leaves out the save. The result then means something else: 0 is a
    // successful write, whereas with a save it is the controller's answer.
    EXPECT_EQ(Write_To_Engine_Table(3, 0, 1, one, false), 0);
    EXPECT_EQ(side(128)->saves().size(), 4u);
}

// ---- The diagnostics program's commands ----

TEST_F(Tables, TripCodesOffSwitchesThemOffOnlyWhenOnFromStep16) {
    connected(tvx3Profile());
    Bytes fleet(64, 0);
    // Byte 40 of the fleet table, number 14 under directory index 244, is the trip code switch: 1
    // is on, 0 is off. The rest of the table stays 0, and a switch-off writes this single byte.
    fleet[40] = 1;
    side(142)->addTable(14, fleet, 244);
    using Step = TripCodesOff::Step;
    using When = TripCodesOff::When;
    TripCodesOff codes(TripCodesOff::Store::RamAndEeprom);
    EXPECT_EQ(codes.switchOff(When::OnFromStep16), Step::Done);
    EXPECT_TRUE(codes.switchedOff());
    EXPECT_EQ(ram(14)[40], 0);
    EXPECT_EQ(eeprom(14)[40], 0);
    EXPECT_EQ(writes(), (std::vector<Write>{{14, 40, 1}}));

    truck().clearReceived();
    TripCodesOff again(TripCodesOff::Store::RamAndEeprom);
    // Having nothing to do counts as Done. Whether there is something to switch back is told by
    // switchedOff(), which stays false here because the byte was already 0.
    EXPECT_EQ(again.switchOff(When::OnFromStep16), Step::Done) << "already off";
    EXPECT_FALSE(again.switchedOff());
    EXPECT_TRUE(writes().empty());

    // The same object has already found its table once and still fails here, so the table number
    // is looked up for each switch-off and not remembered.
    side(142)->setFault(Request::ramMonitorRead, fault(Kind::refusal));
    EXPECT_EQ(again.switchOff(When::OnFromStep16), Step::TableNumberUnread);
    side(142)->clearFaults();

    truck().clearReceived();
    // Step 12 lies below 16, so OnFromStep16 finishes without asking the truck anything, not even
    // for the byte's present value.
    sessionState().KDOR_Step_Number = 12;
    EXPECT_EQ(again.switchOff(When::OnFromStep16), Step::Done);
    EXPECT_TRUE(truck().received().empty());

    // Any byte, RAM only: a byte of 0 is written 0 and nothing is kept.
    sessionState().KDOR_Step_Number = 12;
    TripCodesOff ramOnly(TripCodesOff::Store::Ram);
    EXPECT_EQ(ramOnly.switchOff(When::Always), Step::Done);
    EXPECT_FALSE(ramOnly.switchedOff());
    EXPECT_EQ(side(142)->saves().size(), 1u) << "only the first switch-off saved";
}

// The byte is kept before it is written: a write whose acknowledgement was lost is undone too.
// Each failed step of the switch back is told in a box and on the status line, once; the byte
// stays kept for the next try.
TEST_F(Tables, TripCodesOffRestoresTheKeptByteAndTellsAFailure) {
    const testsupport::TestClock faster({20, 20, 500}); // an unanswered write or save of 20 s
    connected(tvx3Profile());
    Bytes fleet(64, 0);
    fleet[40] = 1;
    side(142)->addTable(14, fleet, 244);
    TripCodesOff codes(TripCodesOff::Store::RamAndEeprom);
    // The silent fault still carries out the write and merely withholds the reply. The tool sees a
    // failed step while the table has changed, which is the case that the kept byte has to cover.
    side(142)->setFault(Request::tableWrite, fault(Kind::silence, 0, 1));
    EXPECT_EQ(codes.switchOff(TripCodesOff::When::OnFromStep16), TripCodesOff::Step::NotWritten);
    EXPECT_EQ(ram(14)[40], 0) << "written, its acknowledgement lost";
    side(142)->clearFaults();
    ASSERT_TRUE(codes.switchedOff());

    // One way for the switch back to fail and the text it must produce. The three cases follow the
    // order of the steps in restore(): find the table number, write the byte, save the table.
    struct Case {
        Request request;
        Kind kind;
        const char* told;
    };
    for (const Case& c :
         {Case{Request::ramMonitorRead, Kind::refusal, "Failed to read table number - fleet data"},
          Case{Request::tableWrite, Kind::refusal, "Failed to enable trip codes"},
          Case{Request::tableSave, Kind::silence, "Failed to save fleet data table"}}) {
        SCOPED_TRACE(c.told);
        TripCodesOff one(TripCodesOff::Store::RamAndEeprom);
        // Puts byte 40 back to 1 before each case. With a 0 there the switch-off would keep
        // nothing, and restore() would return true without meeting the fault.
        side(142)->addTable(14, fleet, 244);
        ASSERT_EQ(one.switchOff(TripCodesOff::When::OnFromStep16), TripCodesOff::Step::Done);
        // Cleared after the switch-off and before the first restore, so that the lists hold
        // nothing but what the two failing tries report.
        dialogs->statusLines.clear();
        dialogs->shown.clear();
        side(142)->setFault(c.request, fault(c.kind));
        EXPECT_FALSE(one.restore());
        EXPECT_FALSE(one.restore()) << "tried again, told once";
        EXPECT_EQ(dialogs->statusLines, std::vector<std::string>{c.told});
        EXPECT_EQ(dialogs->texts(), std::vector<std::string>{c.told});
        side(142)->clearFaults();
        EXPECT_TRUE(one.restore());
        EXPECT_EQ(ram(14)[40], 1);
    }

    truck().clearReceived();
    // This first object has kept its byte through all the cases above. The table already reads 1
    // again by now, so the write counted below is what shows that this restore really sent its
    // byte.
    EXPECT_TRUE(codes.restore());
    EXPECT_EQ(ram(14)[40], 1);
    EXPECT_EQ(eeprom(14)[40], 1);
    EXPECT_EQ(writes(), (std::vector<Write>{{14, 40, 1}}));
    EXPECT_TRUE(codes.restore()) << "nothing kept any more";
}

TEST_F(Tables, TripCodesOffTakesAnyAnswerToItsSave) {
    const testsupport::TestClock faster({20, 20, 500}); // an unanswered save of 20 s
    connected(tvx3Profile());
    struct Case {
        const char* what;
        Kind kind;
        std::uint8_t answer;
        TripCodesOff::Step step;
    };
    // The refusal kind supplies a chosen answer byte; silence is the one case without an answer.
    // NotSaved is therefore expected for the last row alone, whatever value a controller might
    // send.
    const Case cases[] = {
        {"answer 0", Kind::refusal, 0, TripCodesOff::Step::Done},
        {"answer 1", Kind::refusal, 1, TripCodesOff::Step::Done},
        {"answer 254", Kind::refusal, 254, TripCodesOff::Step::Done},
        {"answer 255", Kind::refusal, 255, TripCodesOff::Step::Done},
        {"no reply", Kind::silence, 0, TripCodesOff::Step::NotSaved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh table for every case, because the previous switch-off left byte 40 at 0 and
        // another one would then have nothing to write or save.
        Bytes fleet(64, 0);
        fleet[40] = 1;
        side(142)->addTable(14, fleet, 244);
        ReplyFault f = fault(c.kind);
        f.value = c.answer;
        side(142)->setFault(Request::tableSave, f);
        const std::size_t before = side(142)->saves().size();
        TripCodesOff codes(TripCodesOff::Store::RamAndEeprom);
        EXPECT_EQ(codes.switchOff(TripCodesOff::When::OnFromStep16), c.step);
        // One save even when it goes unanswered: this command does not repeat it, unlike
        // Save_Table_To_EEProm with its four tries.
        EXPECT_EQ(side(142)->saves().size() - before, 1u);
        side(142)->clearFaults();
    }
}

TEST_F(Tables, TableBytesUndoKeepsTheBytesBeforeItWritesThem) {
    const testsupport::TestClock faster({20, 20, 500}); // an unanswered write of 20 s
    connected(tvx3Profile());
    // No directory index is given, since TableBytesUndo addresses the table by its number and
    // needs no lookup.
    side(142)->addTable(30, counting(16));
    TableBytesUndo undo;
    EXPECT_EQ(undo.change(30, 2, Bytes(2, 0)), TableBytesUndo::Step::Done);
    side(142)->setFault(Request::tableWrite, fault(Kind::silence, 0, 1));
    EXPECT_EQ(undo.change(30, 8, Bytes(1, 0)), TableBytesUndo::Step::NotWritten);
    side(142)->clearFaults();
    EXPECT_EQ(ram(30)[8], 0) << "written, its acknowledgement lost";
    // Restoring covers the change reported as NotWritten too: offsets 2 and 3 return to 3 and 4,
    // offset 8 to 9. Had that range been dropped because its write failed, byte 8 would stay 0.
    EXPECT_TRUE(undo.restore("not restored"));
    EXPECT_EQ(ram(30), counting(16));
    EXPECT_TRUE(undo.empty());

    ASSERT_EQ(undo.change(30, 0, Bytes(1, 0)), TableBytesUndo::Step::Done);
    side(142)->setFault(Request::tableWrite, fault(Kind::refusal));
    EXPECT_FALSE(undo.restore("not restored"));
    EXPECT_EQ(dialogs->statusLines.back(), "not restored");
    EXPECT_EQ(dialogs->texts().back(), "not restored");
}

// A failed restore keeps the ranges not yet back, the failed one first, and tells once; the next
// restore goes on from there in the same order, so an older range still ends on top.
TEST_F(Tables, TableBytesUndoKeepsWhatAFailedRestoreLeftForTheNextTry) {
    connected(tvx3Profile());
    side(142)->addTable(30, counting(16));
    TableBytesUndo undo;
    // The first two changes overlap at offsets 2 and 3, so the second one keeps 0xAA, 0xAA, 5, 6
    // as its old bytes. Going back newest first gives those and then 1, 2, 3, 4 on top; the
    // opposite order would leave 0xAA at offsets 2 and 3.
    ASSERT_EQ(undo.change(30, 0, Bytes(4, 0xAA)), TableBytesUndo::Step::Done);
    ASSERT_EQ(undo.change(30, 2, Bytes(4, 0xBB)), TableBytesUndo::Step::Done);
    ASSERT_EQ(undo.change(30, 10, Bytes(1, 0xCC)), TableBytesUndo::Step::Done);

    dialogs->statusLines.clear();
    dialogs->shown.clear();
    side(142)->setFault(Request::tableWrite, fault(Kind::refusal, 1, 1)); // the second write back
    EXPECT_FALSE(undo.restore("not restored"));
    EXPECT_FALSE(undo.empty());
    EXPECT_EQ(ram(30)[10], 11) << "the last change went back";
    // The refused range still has its changed bytes, and the restore stops there. Going on to the
    // older range at offset 0 would let the later retry of this one put 0xAA back over it.
    EXPECT_EQ(ram(30)[2], 0xBB);
    side(142)->setFault(Request::tableWrite, fault(Kind::refusal));
    EXPECT_FALSE(undo.restore("not restored"));
    EXPECT_EQ(dialogs->statusLines, std::vector<std::string>{"not restored"}) << "told once";
    EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"not restored"});

    side(142)->clearFaults();
    truck().clearReceived();
    EXPECT_TRUE(undo.restore("not restored"));
    EXPECT_TRUE(undo.empty());
    EXPECT_EQ(ram(30), counting(16));
    // Two writes and not three: offset 10 went back in the first try and is no longer kept. The
    // order is still newest first, which the overlap of the two ranges requires.
    EXPECT_EQ(writes(), (std::vector<Write>{{30, 2, 4}, {30, 0, 4}}));
    EXPECT_TRUE(undo.restore("not restored")) << "nothing kept any more";

    // A change started after a told failure is told again when it cannot go back.
    ASSERT_EQ(undo.change(30, 4, Bytes(1, 0xDD)), TableBytesUndo::Step::Done);
    side(142)->setFault(Request::tableWrite, fault(Kind::refusal));
    EXPECT_FALSE(undo.restore("not restored"));
    // The fault must go before the next change, or that change could not be written. The range at
    // offset 4 is still kept from the failed restore, so the new change joins an undo list that
    // has already reported a failure.
    side(142)->clearFaults();
    ASSERT_EQ(undo.change(30, 6, Bytes(1, 0xEE)), TableBytesUndo::Step::Done);
    side(142)->setFault(Request::tableWrite, fault(Kind::refusal));
    EXPECT_FALSE(undo.restore("not restored"));
    // The three lines are one from the first series of failed tries, one for the change at offset
    // 4 and one for the change at offset 6. A new change makes the next failure count as news
    // again.
    EXPECT_EQ(dialogs->statusLines.size(), 3u) << "the new change's failure is told";
}

TEST_F(Tables, ResetTripInfoResendsWhileTheControllerAnswersNotDone) {
    connected(tvx3Profile());
    EXPECT_TRUE(Reset_Trip_Info(2, 20));
    EXPECT_EQ(side(142)->resetCommands(),
              (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{2, 20}}));

    // The refusal stands for the answer "not done". The command is sent four times in all before
    // the box appears, and the first, successful reset accounts for the 1 in the sum.
    side(142)->setFault(Request::resetCommand, fault(Kind::refusal));
    EXPECT_FALSE(Reset_Trip_Info(1, 5));
    EXPECT_EQ(side(142)->resetCommands().size(), 1u + 4u);
    EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"Failed to reset trip"});
    EXPECT_EQ(dialogs->shown[0].title, "Reset Trip");

    side(142)->setFault(Request::resetCommand, fault(Kind::silence));
    EXPECT_FALSE(Reset_Trip_Info(1, 5));
    EXPECT_EQ(side(142)->resetCommands().size(), 1u + 4u + 1u) << "no answer: one send";
    // Silence makes the call fail without a box of its own: the one counted here is from the
    // refused reset before. The caller learns of it from the false result alone.
    EXPECT_EQ(dialogs->shown.size(), 1u);
}

TEST_F(Tables, SendClearDiagnosticsAsksTheControllerToClearItsCodes) {
    connected(tvx3Profile());
    SendClearDiagnostics(128);
    // The complete message is compared, byte for byte, with the controller's 128 in fourth place.
    // The test waits up to five seconds for it to reach the truck, as the call gives no result
    // that could be checked.
    ASSERT_TRUE(truck().waitForReceived(
        [](const Bytes& m) { return m == Bytes{172, 195, 3, 128, 0, 176}; }, 5s));
}

} // namespace

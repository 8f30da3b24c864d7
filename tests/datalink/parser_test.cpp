/*
 * Feeds received records to the parser and looks at what they leave in the sender's store:
 * parameter pages, variable-length values, assemblies of sectioned messages and the ring of recent
 * records. The parser runs on the calling thread, so a result can be checked right after receive.
 * Stores persist between calls within one test, which several tests use by setting known values
 * first and then sending input that must not change them. The last test goes the other way and
 * checks the bytes of parameter requests.
 */
#include "j1587_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace dalcore;
using Bytes = std::vector<std::uint8_t>;

class StoreTest : public ::testing::Test {
protected:
    void receive(const Bytes& bytes) { storeReceivedMessage(table, makeRecord(bytes)); }

    // Gives -1 both when the MID has no store and when the number is outside the stored ranges. A
    // parameter that has a place but was not received reads 0.
    std::int32_t pid(std::uint8_t mid, std::uint32_t number) {
        return table.withStore(mid, std::int32_t{-1},
                               [&](MidStore& s) { return storedParameter(s, number); });
    }

    // Runs f on the store itself, inside the table's locked call. The store must exist, so the
    // tests receive a message from that MID first.
    template <class F> auto inStore(std::uint8_t mid, F&& f) {
        return table.locked([&](MidStoreTable::Entries& e) {
            MidStore* s = e.find(mid);
            EXPECT_NE(s, nullptr) << "no store for MID " << int(mid);
            return f(*s);
        });
    }

    Bytes softwareId(std::uint8_t mid) {
        return inStore(mid, [](MidStore& s) { return s.softwareId; });
    }

    MidStoreTable table;
};

TEST_F(StoreTest, SendersBelow128GetNoStore) {
    receive({100, 84, 60});
    EXPECT_FALSE(table.checkMID(100));
    EXPECT_EQ(pid(100, 84), -1);
    receive({128, 84, 60});
    EXPECT_TRUE(table.checkMID(128));
    EXPECT_EQ(pid(128, 84), 60);
}

struct ValueCase {
    Bytes message;
    std::uint32_t pid;
    std::int32_t value;
};

TEST_F(StoreTest, OneAndTwoByteParametersOnThreePages) {
    // The rows share one table, so their order matters: the third expects 0 for PID 84 only
    // because no earlier row set it on page 0. An escape of 255 holds for the rest of the message,
    // as the fourth row shows with PID 96. PIDs from 128 on take two bytes, low byte first. PID 0
    // takes the next byte with it and stores nothing.
    const ValueCase cases[] = {
        {{128, 190, 0x10, 0x27}, 190, 10000},
        {{142, 255, 84, 60}, 256 + 84, 60},
        {{142, 255, 84, 61}, 84, 0}, // page 0 unchanged
        {{142, 255, 84, 60, 96, 50}, 256 + 96, 50},
        {{142, 255, 255, 84, 70}, 512 + 84, 70},
        {{142, 255, 255, 255, 85, 71}, 256 + 85, 71}, // a third escape goes back to page 1
        {{142, 255, 255, 130, 1, 2}, 512 + 130, 0x0201},
        {{142, 0, 9, 84, 33}, 84, 33},
        {{142, 0, 9}, 0, 0},
    };
    for (const auto& c : cases) {
        receive(c.message);
        EXPECT_EQ(pid(c.message[0], c.pid), c.value) << "PID " << c.pid;
    }
}

TEST_F(StoreTest, ReadOutsideTheStoredRanges) {
    receive({142, 84, 1});
    // On each of the three pages PIDs 0 to 191 have a place and 192 to 255 have none, so 256 + 192
    // = 448 gives -1. Numbers from 768 on lie past the last page.
    const std::pair<std::uint32_t, std::int32_t> cases[] = {
        {0, 0},          {127, 0},  {191, 0},  {192, -1},   {255, -1},
        {256 + 192, -1}, {767, -1}, {768, -1}, {65535, -1},
    };
    for (const auto& [number, value] : cases)
        EXPECT_EQ(pid(142, number), value) << number;
}

TEST_F(StoreTest, VariableLengthParameters) {
    receive({142, 234, 3, 'A', 'B', 'C', 243, 2, 'X', 'Y', 237, 1, 'V', 233, 1, 7});
    receive({142, 247, 4, 0x78, 0x56, 0x34, 0x12, 235, 4, 1, 0, 0, 0, 236, 4, 2, 0, 0, 0});
    // The position is two signed 32-bit values, low byte first: four 0xFF bytes give the latitude
    // -1, and 2, 0, 0, 0 give the longitude 2. Clock and date stay in the order received.
    receive(
        {142, 239, 8, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 251, 3, 40, 30, 12, 252, 3, 8, 5, 38});
    receive({142, 196, 2, 9, 8});
    inStore(142, [](MidStore& s) {
        EXPECT_EQ(s.softwareId, (Bytes{'A', 'B', 'C'}));
        EXPECT_EQ(s.componentId, (Bytes{'X', 'Y'}));
        EXPECT_EQ(s.vin, (Bytes{'V'}));
        EXPECT_EQ(s.unitNumber, 7);
        EXPECT_EQ(s.total(247), 0x12345678u);
        EXPECT_EQ(s.totalIdleHours, 1u);
        EXPECT_EQ(s.totalIdleFuel, 2u);
        EXPECT_EQ(s.latitude, -1);
        EXPECT_EQ(s.longitude, 2);
        EXPECT_EQ(s.clock, (std::array<std::uint8_t, 3>{40, 30, 12}));
        EXPECT_EQ(s.date, (std::array<std::uint8_t, 3>{8, 5, 38}));
        EXPECT_EQ(s.pid196Data, (Bytes{9, 8}));
        return 0;
    });
}

TEST_F(StoreTest, CountMismatchesAndEscapedPidsAreSkipped) {
    // Sets a clock, a total and a unit number that the messages below must not change. Each of
    // those ends in 84, 11, which is found only if the bad value was skipped by exactly its count.
    receive({142, 251, 3, 40, 30, 12, 247, 4, 1, 0, 0, 0, 233, 1, 5});
    const Bytes ignored[] = {
        {142, 251, 2, 40, 30, 84, 11},              // clock of two bytes
        {142, 247, 3, 9, 9, 9, 84, 11},             // total of three bytes
        {142, 233, 2, 1, 2, 84, 11},                // unit number of two bytes
        {142, 239, 7, 1, 1, 1, 1, 1, 1, 1, 84, 11}, // position of seven bytes
        {142, 255, 234, 3, 65, 66, 67, 84, 11},     // after an escape: skipped by count
    };
    for (const auto& m : ignored)
        receive(m);
    EXPECT_EQ(pid(142, 84), 11) << "parsing went on after each skipped value";
    EXPECT_EQ(pid(142, 256 + 84), 11);
    inStore(142, [](MidStore& s) {
        EXPECT_EQ(s.clock, (std::array<std::uint8_t, 3>{40, 30, 12}));
        EXPECT_EQ(s.total(247), 1u);
        EXPECT_EQ(s.unitNumber, 5);
        EXPECT_EQ(s.latitude, 0);
        EXPECT_TRUE(s.softwareId.empty());
        return 0;
    });
}

TEST_F(StoreTest, NothingAfterAProprietaryMessageIsParsed) {
    // The addressee has a store too, so the message is not passed over for want of one. The later
    // 0 then means that the sender's store exists but the trailing 84, 9 was not read as a
    // parameter.
    table.initMID(172);
    receive({142, 254, 172, 86, 1, 5, 84, 9});
    EXPECT_EQ(pid(142, 84), 0);
}

TEST_F(StoreTest, TruncatedParametersStopAtTheEndOfTheRecord) {
    // Known values, so that a half-read word would show: 190, 5 must leave 0x0202 in place. Values
    // complete before the cut still count, which is why PID 84 ends as 7.
    receive({142, 84, 1, 190, 2, 2});
    const Bytes truncated[] = {
        {142, 84},                   // byte value missing
        {142, 190, 5},               // word cut in half
        {142, 234},                  // count missing
        {142, 234, 10, 'A', 'B'},    // count beyond the record
        {142, 84, 7, 234, 200, 'A'}, // valid byte, then an over-long count
        {142, 255},
    };
    for (const auto& m : truncated)
        receive(m);
    EXPECT_EQ(pid(142, 84), 7);
    EXPECT_EQ(pid(142, 190), 0x0202);
    EXPECT_TRUE(softwareId(142).empty());
}

TEST_F(StoreTest, RecordLengthBeyondTheBytesFieldIsBounded) {
    KMessage r{};
    r.length = 0xFFFF;
    r.bytes[0] = 142;
    r.bytes[1] = 234;
    // The bytes field ends at 152, and three bytes precede the text, so 152 - 3 = 149 is the
    // longest that fits. With 150 the value is skipped and the earlier text stays.
    r.bytes[2] = 149;
    for (int i = 3; i < 152; ++i)
        r.bytes[i] = 'z';
    storeReceivedMessage(table, r);
    EXPECT_EQ(softwareId(142).size(), 149u);
    r.bytes[2] = 150; // one byte past the record
    storeReceivedMessage(table, r);
    EXPECT_EQ(softwareId(142).size(), 149u);
}

// PID 192 sections carrying the PID 234 text "ABCDEFGH" in three sections.
Bytes section(std::uint8_t number, std::uint8_t last, const Bytes& data, int total = -1) {
    // The fifth byte holds the last section's number in its high half and this section's number in
    // its low half. The total goes in ahead of the data and only when given, as it is for section
    // 0.
    Bytes m{142, 192, 0, 234, static_cast<std::uint8_t>(last << 4 | number)};
    if (total >= 0)
        m.push_back(static_cast<std::uint8_t>(total));
    m.insert(m.end(), data.begin(), data.end());
    // Filled in last because it depends on the finished size: section 0 with three data bytes is 9
    // bytes long, so the count is 9 - 3 = 6, covering the PID, the section byte, the total and the
    // data.
    m[2] = static_cast<std::uint8_t>(m.size() - 3);
    return m;
}

TEST_F(StoreTest, MultiSectionAssembly) {
    struct Case {
        std::string name;
        std::vector<Bytes> sections;
        std::string expected;
    };
    // A section that does not continue the sequence drops the assembly: after a repeated section
    // 1, section 2 finds nothing to complete. The total decides the final length, so six bytes
    // against a total of 4 are cut to "ABCD", and one byte against 3 is filled up with zeros.
    const Case cases[] = {
        {"in order",
         {section(0, 2, {'A', 'B', 'C'}, 8), section(1, 0, {'D', 'E', 'F'}),
          section(2, 0, {'G', 'H'})},
         "ABCDEFGH"},
        {"single section", {section(0, 0, {'A', 'B'}, 2)}, "AB"},
        {"section skipped", {section(0, 2, {'A', 'B', 'C'}, 8), section(2, 0, {'G', 'H'})}, ""},
        {"no start", {section(1, 0, {'D'}), section(2, 0, {'G'})}, ""},
        {"duplicate",
         {section(0, 2, {'A', 'B', 'C'}, 8), section(1, 0, {'D', 'E', 'F'}),
          section(1, 0, {'D', 'E', 'F'}), section(2, 0, {'G', 'H'})},
         ""},
        {"restart after a drop",
         {section(0, 1, {'X'}, 4), section(0, 1, {'A', 'B'}, 4), section(0, 1, {'A', 'B'}, 4),
          section(1, 0, {'C', 'D'})},
         "ABCD"},
        {"more data than the total",
         {section(0, 1, {'A', 'B', 'C'}, 4), section(1, 0, {'D', 'E', 'F'})},
         "ABCD"},
        {"less data than the total", {section(0, 0, {'A'}, 3)}, std::string("A\0\0", 3)},
        {"count below three", {Bytes{142, 192, 2, 234, 0}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Also discards an assembly the previous case left unfinished.
        table.destroyMID(142);
        for (const auto& s : c.sections)
            receive(s);
        const Bytes id = table.checkMID(142) ? softwareId(142) : Bytes{};
        EXPECT_EQ(std::string(id.begin(), id.end()), c.expected);
    }
}

TEST_F(StoreTest, ReassembledPidIsParsedAsIfItCameWhole) {
    // PID 194 codes and a page-0 byte PID carried in sections.
    receive({142, 192, 5, 194, 0x10, 4, 84, 0x25});
    receive({142, 192, 4, 194, 0x01, 84, 0x35});
    // The total 4 covers two bytes from each section. The codes 0x25 and 0x35 differ only in bit
    // 0x10, which makes the second one's 84 a SID where the first one's is a PID.
    inStore(142, [](MidStore& s) {
        EXPECT_EQ(s.codes[0].pid, 84);
        EXPECT_EQ(s.codes[1].sid, 84);
        EXPECT_EQ(s.codes[1].inUse, 1);
        return 0;
    });
    // The byte PID 84 takes the total byte as its value: the reassembled message is parsed
    // as [mid, 84, total, data...].
    receive({142, 192, 4, 84, 0x00, 1, 77});
    EXPECT_EQ(pid(142, 84), 1);
    EXPECT_EQ(pid(142, 77), 0);
}

TEST_F(StoreTest, CarriedMultiSectionAndProprietaryPidsAreNotEnteredAgain) {
    // Unpacked, this would be a complete one-section message setting the software id to "A". The
    // empty id below shows that it was not parsed a second time.
    receive({142, 192, 8, 192, 0x00, 5, 234, 0x00, 1, 'A', 0});
    receive({142, 192, 6, 254, 0x00, 3, 172, 86, 1});
    inStore(142, [](MidStore& s) {
        EXPECT_TRUE(s.softwareId.empty());
        EXPECT_FALSE(s.assemblies[234].inProgress);
        return 0;
    });
}

TEST_F(StoreTest, AssembliesOfDifferentPidsRunSideBySide) {
    // The two PIDs alternate and use the same section numbers, so a shared assembly would mix
    // their data or drop it.
    receive({142, 192, 4, 234, 0x10, 2, 'A'});
    receive({142, 192, 4, 243, 0x10, 2, 'X'});
    receive({142, 192, 3, 234, 0x01, 'B'});
    receive({142, 192, 3, 243, 0x01, 'Y'});
    inStore(142, [](MidStore& s) {
        EXPECT_EQ(s.softwareId, (Bytes{'A', 'B'}));
        EXPECT_EQ(s.componentId, (Bytes{'X', 'Y'}));
        return 0;
    });
}

TEST_F(StoreTest, MessageRingKeepsTheNewest49) {
    // The first record, with value 0, is pushed out by the fiftieth.
    for (int i = 0; i < 50; ++i)
        receive({142, 84, static_cast<std::uint8_t>(i)});
    KMessage out;
    std::vector<int> values;
    inStore(142, [&](MidStore& s) {
        while (takeStoredRecord(s, &out) >= 0)
            values.push_back(out.bytes[2]);
        // Asking an empty ring twice must not move its read position, or the record received
        // afterwards would be missed.
        EXPECT_EQ(takeStoredRecord(s, &out), -1);
        EXPECT_EQ(takeStoredRecord(s, &out), -1);
        return 0;
    });
    ASSERT_EQ(values.size(), 49u);
    EXPECT_EQ(values.front(), 1);
    EXPECT_EQ(values.back(), 49);
    receive({142, 84, 99});
    inStore(142, [&](MidStore& s) {
        EXPECT_EQ(takeStoredRecord(s, &out), 3);
        EXPECT_EQ(out.bytes[2], 99);
        return 0;
    });
}

TEST_F(StoreTest, LongRecordsAreTakenAndDropped) {
    KMessage r{};
    r.bytes[0] = 142;
    for (std::uint16_t length : {149, 150, 151, 152}) {
        r.length = length;
        storeReceivedMessage(table, r);
    }
    KMessage out{};
    out.length = 7;
    inStore(142, [&](MidStore& s) {
        EXPECT_EQ(takeStoredRecord(s, &out), 149);
        out.length = 7;
        // Records of 150 bytes and more give -2 but still leave the ring, so three calls use up
        // three records and the fourth finds it empty.
        EXPECT_EQ(takeStoredRecord(s, &out), -2);
        EXPECT_EQ(takeStoredRecord(s, &out), -2);
        EXPECT_EQ(takeStoredRecord(s, &out), -2);
        EXPECT_EQ(out.length, 7) << "a dropped record is not copied";
        EXPECT_EQ(takeStoredRecord(s, &out), -1);
        return 0;
    });
}

TEST(ParameterRequest, Framing) {
    struct Case {
        std::uint8_t dest, own;
        std::uint16_t pid;
        Bytes sent;
    };
    // A destination of 0 gives the short form with 0 and no address at the end; others put 128
    // before the PID and the destination after it. Each full 256 in the PID becomes one 255: 520
    // is 255, 255, 8. PID 511 is one escape and the low byte 255, while 512 is two escapes and the
    // low byte 0.
    const Case cases[] = {
        {142, 172, 251, {172, 128, 251, 142}},         {0, 172, 300, {172, 0, 255, 44}},
        {0, 172, 520, {172, 0, 255, 255, 8}},          {128, 172, 511, {172, 128, 255, 255, 128}},
        {128, 172, 512, {172, 128, 255, 255, 0, 128}}, {142, 172, 194, {172, 128, 194, 142}},
    };
    for (const auto& c : cases) {
        const KMessage r = makeParameterRequest(c.dest, c.own, c.pid);
        EXPECT_EQ(Bytes(r.bytes, r.bytes + r.length), c.sent) << c.pid;
        EXPECT_EQ(r.priority, 8);
    }
}

} // namespace

/*
 * Feeds raw diagnostic code tables into a controller's store and checks what the list holds, how
 * it is counted and copied out, and how a request to clear it is framed. Each table is a run of
 * entries made of a number, a character byte and, if that byte says so, a count. Entries are
 * merged into the store in order of arrival, so later tables update codes that earlier ones added.
 */
#include "diagnostic_list.h"
#include "j1587_parser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace dalcore;
using Bytes = std::vector<std::uint8_t>;

// The compared part of a stored entry. A code is either a PID or a SID, and the other field stays
// 0.
struct Code {
    std::uint16_t pid, sid;
    std::uint8_t fmi, count, active;
    bool operator==(const Code&) const = default;
};

// The casts to int matter: a stream would print the 8-bit fields as characters.
std::ostream& operator<<(std::ostream& os, const Code& c) {
    return os << "{pid " << c.pid << ", sid " << c.sid << ", fmi " << int(c.fmi) << ", count "
              << int(c.count) << ", active " << int(c.active) << "}";
}

std::vector<Code> codesOf(const MidStore& s) {
    std::vector<Code> out;
    for (const auto& e : s.codes)
        if (e.inUse)
            out.push_back({e.pid, e.sid, e.fmi, e.count, e.active});
    return out;
}

// All tables go into one store, which lets a case show an update of an earlier code.
std::vector<Code> afterTables(const std::vector<Bytes>& tables) {
    MidStore store;
    for (const auto& t : tables)
        storeDiagnosticTable(store, t);
    return codesOf(store);
}

// In the character byte the low four bits are the FMI, 0x10 marks a SID, a clear 0x20 adds 256 to
// the number, 0x40 means inactive and 0x80 announces a count byte. So 84, 0xE5, 3 is PID 84, FMI
// 5, inactive, count 3, and 12, 0x02 is PID 268. Number and kind identify a code; the FMI is
// merely updated. An entry cut off at the end is dropped and those before it stay.
TEST(DiagnosticTable, Decoding) {
    struct Case {
        const char* name;
        std::vector<Bytes> tables;
        std::vector<Code> codes;
    };
    const Case cases[] = {
        {"active PID", {{84, 0x25}}, {{84, 0, 5, 0, 1}}},
        {"inactive with count", {{84, 0xE5, 3}}, {{84, 0, 5, 3, 0}}},
        {"update keeps the count", {{84, 0xE5, 3}, {84, 0x23}}, {{84, 0, 3, 3, 1}}},
        {"update replaces the count", {{84, 0xE5, 3}, {84, 0xA3, 9}}, {{84, 0, 3, 9, 1}}},
        {"SID with count", {{251, 0xB2, 1}}, {{0, 251, 2, 1, 1}}},
        {"expansion PID", {{12, 0x02}}, {{268, 0, 2, 0, 1}}},
        {"expansion SID", {{12, 0x12}}, {{0, 268, 2, 0, 1}}},
        {"PID and SID of one number", {{84, 0x25, 84, 0x35}}, {{84, 0, 5, 0, 1}, {0, 84, 5, 0, 1}}},
        {"several in one table",
         {{84, 0x25, 91, 0xA4, 2, 10, 0x61}},
         {{84, 0, 5, 0, 1}, {91, 0, 4, 2, 1}, {10, 0, 1, 0, 0}}},
        {"count byte cut off", {{84, 0x25, 91, 0xA4}}, {{84, 0, 5, 0, 1}}},
        {"character byte cut off", {{84, 0x25, 91}}, {{84, 0, 5, 0, 1}}},
        {"empty table", {{}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(afterTables(c.tables), c.codes) << c.name;
}

TEST(DiagnosticTable, KeepsTheFirst256DifferentCodes) {
    MidStore store;
    // The first round fills all 256 slots with PIDs; the second offers the same numbers as SIDs,
    // which are different codes and find no room.
    for (int kind = 0; kind < 2; ++kind) {
        Bytes table;
        for (int code = 0; code < 256; ++code) {
            table.push_back(static_cast<std::uint8_t>(code));
            table.push_back(kind == 0 ? 0x21 : 0x31);
        }
        storeDiagnosticTable(store, table);
    }
    EXPECT_EQ(diagnosticListLength(store, false), 256);
    EXPECT_EQ(store.codes[255].pid, 255);
    EXPECT_FALSE(findDiagnosticCode(store, 5, true));
    storeDiagnosticTable(store, Bytes{5, 0x24});
    EXPECT_EQ(store.codes[5].fmi, 4) << "a known code is still updated in a full list";
}

class ListCopy : public ::testing::Test {
protected:
    // The inactive ones are those with 0x40 set, 0x63 and 0x65.
    void SetUp() override {
        // Five codes, the third and fifth inactive.
        storeDiagnosticTable(store, Bytes{1, 0x21, 2, 0x22, 3, 0x63, 4, 0x24, 5, 0x65});
    }
    MidStore store;
};

TEST_F(ListCopy, CountsAllOrActiveOnly) {
    EXPECT_EQ(diagnosticListLength(store, false), 5);
    EXPECT_EQ(diagnosticListLength(store, true), 3);
}

// The maximum limits how many entries are looked at, not how many are copied. With active only and
// 3, entries 1 to 3 are scanned, the inactive third is skipped and two are returned. Zero and
// negative limits copy nothing, and 300 stops at the five present.
TEST_F(ListCopy, MaxBoundsTheScan) {
    struct Case {
        bool activeOnly;
        std::int16_t max;
        std::vector<std::uint16_t> pids;
    };
    const Case cases[] = {
        {false, 2, {1, 2}}, {false, 0, {}},       {false, -4, {}}, {false, 300, {1, 2, 3, 4, 5}},
        {true, 3, {1, 2}},  {true, 5, {1, 2, 4}},
    };
    for (const auto& c : cases) {
        // Eight items leave at least three untouched behind the longest result, so the check past
        // the end stays inside the buffer.
        std::vector<DiagnosticCodeEntry> items(
            8, DiagnosticCodeEntry{0xAAAA, 0xAAAA, 0xAA, 0xAA, 0xAA, 0xAA});
        const std::int16_t n = copyDiagnosticList(store, items.data(), c.activeOnly, c.max);
        ASSERT_EQ(n, static_cast<std::int16_t>(c.pids.size())) << c.max;
        for (std::size_t i = 0; i < c.pids.size(); ++i) {
            EXPECT_EQ(items[i].pid, c.pids[i]);
            EXPECT_EQ(items[i].inUse, 0xAA) << "byte 7 is not copied";
        }
        EXPECT_EQ(items[c.pids.size()].pid, 0xAAAA) << "nothing written past the copied items";
    }
}

TEST(ClearCodesRequest, Framing) {
    // The controller to clear comes first in the arguments but sits in the data; the sender, 172,
    // leads the message. The 3 counts the bytes after it.
    const KMessage r = makeClearCodesRequest(142, 172);
    EXPECT_EQ(Bytes(r.bytes, r.bytes + r.length), (Bytes{172, 195, 3, 142, 0, 128}));
    EXPECT_EQ(r.priority, 8);
}

} // namespace

// The reply, request and test exports of the built dalcore.so, bound by name as the programs
// bind them. Without an open link nothing leaves the transmit ring, so these cover the names,
// the results without and with a store, and the refusals; the exchanges themselves are
// tested on the library core and end to end through the simulated truck.
#include "dalcore.h"
#include "dalcore_library.h"
#include "temp_home.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

using Dalcore = dalcore_test::DalcoreLibrary;

// Takes the function's type from the header's declaration and its name as the symbol to look up,
// so a call is checked against the header although the function comes from the built library. It
// needs a variable called lib in scope.
#define BIND(name) lib.bind<decltype(::name)>(#name)

class ProprietaryExports : public ::testing::Test {
protected:
    // Clears the rings' leftovers and the stores the tests use. TearDown runs it again, so a test
    // neither inherits such state nor passes it on.
    void SetUp() override {
        BIND(flushNewMessages)();
        for (std::uint32_t mid : {128u, 142u, 171u, 172u})
            BIND(destroyMID)(mid);
    }
    void TearDown() override { SetUp(); }

    // How many records the transmit ring can still take before it drops one.
    int transmitRoom() {
        // Room is measured by filling the ring with one-byte records until one is refused. An
        // empty ring takes 99, so 99 less the result is the number that was queued before.
        KMessage record{};
        record.length = 1;
        int room = 0;
        while (BIND(sendKMessage)(&record) == 0)
            ++room;
        // Gives the slots back. It also discards what the test had queued, so the measurement
        // belongs at the end of a test.
        BIND(flushNewMessages)();
        return room;
    }

    Dalcore lib;
};

TEST_F(ProprietaryExports, EveryExportIsBoundByItsName) {
    const char* names[] = {
        "get66status",    "read66Buffer",    "clear66status",    "get79",
        "clear79",        "get86",           "clear86",          "read83Buffer",
        "clear83Buffer",  "get96response",   "clear96response",  "read100Buffer",
        "clear100Buffer", "get95status",     "getCheckSum",      "getStartAddress",
        "getEndAddress",  "get110status",    "getCRCData",       "get68length",
        "get68response",  "clear68status",   "get196Data",       "get196Length",
        "clear196Data",   "tableAccess",     "tableSave",        "ramMonitorTableAccess",
        "blockRAMRead",   "bigBlockRAMRead", "blockRAMWrite",    "accessRequest",
        "CalculateCRC",   "startdiagtest",   "startGet4",        "stopGet4",
        "get4Active",     "get4data",        "startGet14",       "stopGet14",
        "get14Active",    "get14data",       "get68statusCount",
    };
    for (const char* name : names)
        EXPECT_NE(lib.find(name), nullptr) << name;
    EXPECT_EQ(lib.find("parseProprietaryMessage"), nullptr) << "internals stay hidden";
}

TEST_F(ProprietaryExports, NoStoreResults) {
    const std::uint32_t mid = 142;
    // The filler makes any write by a reader visible: with no store, the buffer must come back
    // unchanged.
    Bytes out(8, 0xEE);
    const std::int32_t ids[14] = {};
    // The result for a missing store differs between exports: most give -1, the three checksum and
    // address readers -2, the status and length readers mostly 0, and get68length 255. Callers
    // depend on these exact values.
    EXPECT_EQ(BIND(get66status)(mid), -1);
    EXPECT_EQ(BIND(read66Buffer)(mid, 8, out.data()), -1);
    EXPECT_EQ(BIND(get79)(mid), -1);
    EXPECT_EQ(BIND(get86)(mid), -1);
    EXPECT_EQ(BIND(read83Buffer)(mid, 8, out.data()), -1);
    EXPECT_EQ(BIND(get96response)(mid, 8, out.data()), -1);
    EXPECT_EQ(BIND(read100Buffer)(mid, 8, out.data()), -1);
    EXPECT_EQ(BIND(get95status)(mid), 0);
    EXPECT_EQ(BIND(getCheckSum)(mid), -2);
    EXPECT_EQ(BIND(getStartAddress)(mid), -2);
    EXPECT_EQ(BIND(getEndAddress)(mid), -2);
    EXPECT_EQ(BIND(get110status)(mid), 0);
    EXPECT_EQ(BIND(getCRCData)(mid, out.data()), -1);
    EXPECT_EQ(BIND(get68length)(mid, 3), 255);
    EXPECT_EQ(BIND(get68response)(mid, 3, 8, out.data()), -1);
    EXPECT_EQ(BIND(get68statusCount)(mid, 3), 0);
    EXPECT_EQ(BIND(get196Data)(mid, out.data(), 8), -1);
    EXPECT_EQ(BIND(get196Length)(mid), 0);
    EXPECT_EQ(BIND(get4Active)(mid), 0);
    EXPECT_EQ(BIND(get14Active)(mid), 0);
    EXPECT_EQ(BIND(get4data)(mid, 8, out.data()), -1);
    EXPECT_EQ(BIND(get14data)(mid, 8, out.data()), -1);
    // The clears return nothing to compare, so the checks after them look for side effects: an
    // untouched buffer and no new store.
    BIND(clear66status)(mid);
    BIND(clear79)(mid);
    BIND(clear86)(mid);
    BIND(clear83Buffer)(mid);
    BIND(clear96response)(mid);
    BIND(clear100Buffer)(mid);
    BIND(clear68status)(mid, 3);
    BIND(clear196Data)(mid);
    EXPECT_EQ(out, Bytes(8, 0xEE));
    EXPECT_EQ(BIND(checkMID)(mid), 0) << "no reader or clear creates a store";

    // Requests without the tool's store, and test requests without the controller's, send
    // nothing.
    const Bytes data(30, 1);
    EXPECT_EQ(BIND(tableAccess)(142, 172, 1, 240, 0, 4, nullptr), -1);
    EXPECT_EQ(BIND(tableAccess)(142, 172, 0, 240, 0, 30, data.data()), -1);
    EXPECT_EQ(BIND(ramMonitorTableAccess)(142, 172, 440, 1, 2, 0), -1);
    EXPECT_EQ(BIND(tableSave)(142, 172, 238), -1);
    EXPECT_EQ(BIND(accessRequest)(142, 172, 1, 2, data.data()), -1);
    EXPECT_EQ(BIND(blockRAMRead)(142, 172, 0, 4), -1);
    EXPECT_EQ(BIND(bigBlockRAMRead)(142, 172, 0, 4), -1);
    EXPECT_EQ(BIND(blockRAMWrite)(142, 172, 0, 30, data.data()), -1);
    // Here 0 does not mean that something was sent. CalculateCRC and the start and stop calls for
    // 4 and 14 give the same 0 with the stores present, so only the ring's room tells the two
    // apart.
    EXPECT_EQ(BIND(CalculateCRC)(142, 172, 7, 0), 0);
    EXPECT_EQ(BIND(startdiagtest)(128, 172, 1, data.data()), -1);
    EXPECT_EQ(BIND(startGet4)(142, 172, ids), 0);
    EXPECT_EQ(BIND(stopGet4)(142, 172), 0);
    EXPECT_EQ(BIND(startGet14)(142, 172, ids), 0);
    EXPECT_EQ(BIND(stopGet14)(142, 172), 0);
    // A full 99 shows that none of the requests above queued a record.
    EXPECT_EQ(transmitRoom(), 99);
}

TEST_F(ProprietaryExports, NewStoreStartsIdle) {
    // An empty store can be told from a missing one by some results only: getCheckSum gives -1
    // instead of -2, get79 and get86 give 0 instead of -1, and get196Data gives 0 instead of -1.
    BIND(initMID)(142);
    Bytes out(8, 0xEE);
    EXPECT_EQ(BIND(get66status)(142), -1);
    EXPECT_EQ(BIND(get79)(142), 0);
    EXPECT_EQ(BIND(get86)(142), 0);
    EXPECT_EQ(BIND(get96response)(142, 8, out.data()), -1);
    EXPECT_EQ(BIND(read83Buffer)(142, 8, out.data()), -1);
    EXPECT_EQ(BIND(read100Buffer)(142, 8, out.data()), -1);
    EXPECT_EQ(BIND(getCheckSum)(142), -1);
    EXPECT_EQ(BIND(getStartAddress)(142), -1);
    EXPECT_EQ(BIND(getEndAddress)(142), -1);
    EXPECT_EQ(BIND(get110status)(142), 0);
    EXPECT_EQ(BIND(getCRCData)(142, out.data()), -1);
    EXPECT_EQ(BIND(get68length)(142, 3), 255);
    EXPECT_EQ(BIND(get68statusCount)(142, 3), 0);
    EXPECT_EQ(BIND(get4data)(142, 8, out.data()), -1);
    EXPECT_EQ(BIND(get196Length)(142), 0);
    EXPECT_EQ(BIND(get196Data)(142, out.data(), 8), 0);
    EXPECT_EQ(out, Bytes(8, 0xEE));
    // Clearing does not bring back the starting value: a new store holds 0 for these two, a
    // cleared one -1.
    BIND(clear79)(142);
    BIND(clear86)(142);
    EXPECT_EQ(BIND(get79)(142), -1);
    EXPECT_EQ(BIND(get86)(142), -1);
}

TEST_F(ProprietaryExports, RequestsWorkInTheToolsStore) {
    BIND(initMID)(172);
    // Creates the store for 142, since 0x100 + 142 = 398 has 142 as its low byte. The target needs
    // one for the checks on get79 and the start calls below.
    BIND(initMID)(0x100 + 142); // only the low byte counts
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The tool's store holds one pending read. The status goes from -1 to 0 here, and until it is
    // cleared a second table read gives -1 and a block read -4.
    EXPECT_EQ(BIND(tableAccess)(142, 172, 1, 240, 2, 10, nullptr), 0);
    EXPECT_EQ(BIND(get66status)(172), 0);
    EXPECT_EQ(BIND(tableAccess)(142, 172, 1, 240, 2, 10, nullptr), -1) << "a read is pending";
    EXPECT_EQ(BIND(blockRAMRead)(142, 172, 0, 4), -4);
    BIND(clear66status)(172);
    EXPECT_EQ(BIND(get66status)(172), -1);
    // Refused for its range: 65500 + 100 = 65600 passes the end of a 16-bit address space. A
    // refusal leaves no read pending, so the next request needs no clear before it.
    EXPECT_EQ(BIND(blockRAMRead)(142, 172, 65500, 100), -2);
    EXPECT_EQ(BIND(blockRAMRead)(142, 172, 0x9000, 120), 66);
    // No link is open, so no reply can end the read. Each accepted read has to be cleared by hand
    // before the next.
    BIND(clear66status)(172);
    EXPECT_EQ(BIND(bigBlockRAMRead)(142, 172, 0x123456, 16), 97);
    BIND(clear66status)(172);
    EXPECT_EQ(BIND(ramMonitorTableAccess)(142, 172, 440, 1, 2, 0), 0);

    // Sixteen bytes do not go out in one record. The rest waits for a reply that cannot come here,
    // so the status stays at 1.
    EXPECT_EQ(BIND(tableAccess)(142, 172, 0, 240, 0, 16, data.data()), 0);
    EXPECT_EQ(BIND(get95status)(172), 1) << "chunks remain";
    // A new store starts with 0 here, so the -1 comes from the write that was just started.
    EXPECT_EQ(BIND(get79)(142), -1) << "the target's word is cleared";
    EXPECT_EQ(BIND(blockRAMWrite)(142, 172, 0x2000, 16, data.data()), 70);
    EXPECT_EQ(BIND(blockRAMWrite)(142, 172, 0x2000, 16, data.data()), -1) << "busy";
    EXPECT_EQ(BIND(tableSave)(142, 172, 238), 0);
    EXPECT_EQ(BIND(accessRequest)(142, 172, 1, 10, data.data()), 0);
    EXPECT_EQ(BIND(CalculateCRC)(142, 172, 7, 0), 0);
    EXPECT_EQ(BIND(startdiagtest)(142, 172, 1, data.data()), 0);
    // The repeated start is answered with 1 and queues nothing, which the final count relies on.
    EXPECT_EQ(BIND(startdiagtest)(142, 172, 1, data.data()), 1) << "already started";
    const std::int32_t ids[14] = {84, 190};
    EXPECT_EQ(BIND(startGet4)(142, 172, ids), 0);
    EXPECT_EQ(BIND(get4Active)(142), 1);
    EXPECT_EQ(BIND(startGet14)(142, 172, ids), 0);
    // Stopping one of the two leaves the other running, as the next two checks show.
    EXPECT_EQ(BIND(stopGet14)(142, 172), 0);
    EXPECT_EQ(BIND(get14Active)(142), 0);
    EXPECT_EQ(BIND(get4Active)(142), 1);
    Bytes out(8, 0xEE);
    // Ten bytes are asked for, but only four are written, so the eight-byte buffer is large enough
    // and its second half keeps the filler. The four are 0 because no data has arrived.
    EXPECT_EQ(BIND(get4data)(142, 10, out.data()), 0);
    EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}));
    // 14 records were queued (the 14-id start takes two).
    EXPECT_EQ(transmitRoom(), 99 - 14);
}

} // namespace

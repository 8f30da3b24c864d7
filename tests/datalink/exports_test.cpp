// The built dalcore.so, loaded and bound by name as the programs do.
#include "dalcore.h"
#include "dalcore_library.h"
#include "temp_home.h"
#include "volume/volume.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Dalcore = dalcore_test::DalcoreLibrary;

// The name is written once and gives both the type, taken from the declaration in dalcore.h, and
// the string looked up in the library. decltype does not evaluate its operand, so the macro itself
// needs no definition of the function at link time.
#define BIND(lib, name) (lib).bind<decltype(::name)>(#name)

class ExportsTest : public ::testing::Test {
protected:
    // The library holds the receive ring and the stores, not the fixture, so every test first
    // empties the ring and destroys the stores of these four MIDs. A test that uses another MID
    // has to add it here.
    void SetUp() override {
        BIND(lib, flushNewMessages)();
        for (std::uint32_t mid : {128u, 142u, 171u, 172u})
            BIND(lib, destroyMID)(mid);
    }
    Dalcore lib;
};

TEST_F(ExportsTest, EveryExportIsBoundByItsPlainName) {
    const char* names[] = {
        "sendKMessage",      "readKMessage",     "numMessages",      "numNewMessages",
        "flushNewMessages",  "rxbyte",           "convertMessage",   "sendTRAXOString",
        "initMID",           "checkMID",         "destroyMID",       "readMIDMessage",
        "requestData",       "readPID",          "getClock",         "getDate",
        "getSoftwareID",     "getSoftwareIDLen", "clearSoftwareID",  "getComponentID",
        "getComponentIDLen", "clearComponentID", "getUnitNumber",    "getVINLen",
        "getTotalEHours",    "getTotalERevs",    "getTotalFuelUsed", "getTotalIdleFuel",
        "getTotalIdleHours", "getTotalPTOHours", "getTotalTripDist", "getTotalVDist",
        "getTotalVHours",    "getLatitude",      "getLongitude",     "readTable",
        "clearTable",        "getListLength",    "getList",          "destroyList",
    };
    // EXPECT rather than ASSERT lets one run report every missing name.
    for (const char* name : names)
        EXPECT_NE(lib.find(name), nullptr) << name;
    EXPECT_EQ(lib.find("getPIDEvent"), nullptr);
    EXPECT_EQ(lib.find("getUnitNumberPresent"), nullptr);
    EXPECT_EQ(lib.find("storeReceivedMessage"), nullptr) << "internals stay hidden";
}

TEST_F(ExportsTest, NoStoreResults) {
    const std::uint32_t mid = 142;
    // The nines are a marker: the comparison after the calls shows that getClock, getDate,
    // getSoftwareID and getComponentID wrote nothing when they answered -1.
    std::uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    KMessage message{};
    DiagnosticCodeEntry items[2]{};
    EXPECT_EQ(BIND(lib, checkMID)(mid), 0);
    // -3 means no store. NewStoreStartsEmpty gets -1 from the same call once the store exists but
    // holds no message, so the two cases must stay distinct.
    EXPECT_EQ(BIND(lib, readMIDMessage)(mid, &message), -3);
    EXPECT_EQ(BIND(lib, readPID)(mid, 84), -1);
    EXPECT_EQ(BIND(lib, getClock)(mid, out), -1);
    EXPECT_EQ(BIND(lib, getDate)(mid, out), -1);
    EXPECT_EQ(BIND(lib, getSoftwareID)(mid, 8, out), -1);
    EXPECT_EQ(BIND(lib, getSoftwareIDLen)(mid), 0);
    EXPECT_EQ(BIND(lib, getComponentID)(mid, 8, out), -1);
    EXPECT_EQ(BIND(lib, getComponentIDLen)(mid), 0);
    EXPECT_EQ(BIND(lib, getUnitNumber)(mid), 0);
    EXPECT_EQ(BIND(lib, getVINLen)(mid), 0);
    EXPECT_EQ(BIND(lib, getTotalEHours)(mid), 0u);
    EXPECT_EQ(BIND(lib, getTotalFuelUsed)(mid), 0u);
    EXPECT_EQ(BIND(lib, getLatitude)(mid), -2);
    EXPECT_EQ(BIND(lib, getLongitude)(mid), -2);
    EXPECT_EQ(BIND(lib, readTable)(mid, 172), -1);
    EXPECT_EQ(BIND(lib, getListLength)(mid, 0), -1);
    EXPECT_EQ(BIND(lib, getList)(mid, items, 0, 2), -1);
    EXPECT_EQ(BIND(lib, destroyList)(mid), -1);
    BIND(lib, clearTable)(mid, 172);
    BIND(lib, clearSoftwareID)(mid);
    BIND(lib, clearComponentID)(mid);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), std::vector<std::uint8_t>(8, 9));
    EXPECT_EQ(BIND(lib, checkMID)(mid), 0) << "no reader or clear creates a store";
    // clearTable and readTable without a store send nothing: the ring still takes 99.
    KMessage record{};
    record.length = 1;
    // Each send takes one place of the transmit ring. Had readTable or clearTable above queued a
    // record, the last send in this loop would already answer 1.
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(BIND(lib, sendKMessage)(&record), 0);
    EXPECT_EQ(BIND(lib, sendKMessage)(&record), 1);
}

TEST_F(ExportsTest, NewStoreStartsEmpty) {
    // 0x100 + 142 is 398, whose low byte is 142, so the store made here is the one that
    // checkMID(142) finds below.
    const std::uint32_t mid = 0x100 + 142; // only the low byte counts
    BIND(lib, initMID)(mid);
    EXPECT_EQ(BIND(lib, checkMID)(142), 1);
    std::uint8_t out[3] = {9, 9, 9};
    // The unit number goes the other way from most readers: 0 without a store and -1 with a new
    // one, while getClock goes from -1 to 0.
    EXPECT_EQ(BIND(lib, getUnitNumber)(142), -1);
    EXPECT_EQ(BIND(lib, getClock)(142, out), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 3), std::vector<std::uint8_t>(3, 0));
    EXPECT_EQ(BIND(lib, getSoftwareID)(142, 3, out), 0);
    EXPECT_EQ(BIND(lib, getSoftwareID)(142, -1, out), 0);
    EXPECT_EQ(BIND(lib, readPID)(142, 84), 0);
    EXPECT_EQ(BIND(lib, readPID)(142, 200), -1);
    EXPECT_EQ(BIND(lib, readPID)(142, 900), -1);
    EXPECT_EQ(BIND(lib, getLatitude)(142), 0);
    KMessage message{};
    EXPECT_EQ(BIND(lib, readMIDMessage)(142, &message), -1);
    EXPECT_EQ(BIND(lib, getListLength)(142, 0), 0);
    EXPECT_EQ(BIND(lib, destroyList)(142), 0);
    EXPECT_EQ(BIND(lib, readTable)(142, 172), 0);
    BIND(lib, destroyMID)(142);
    EXPECT_EQ(BIND(lib, checkMID)(142), 0);
}

TEST_F(ExportsTest, ReceiveRingExportsWithoutALink) {
    KMessage message{};
    message.length = 77;
    EXPECT_EQ(BIND(lib, readKMessage)(&message), -1);
    EXPECT_EQ(message.length, 77) << "an empty ring leaves the buffer untouched";
    EXPECT_EQ(BIND(lib, numNewMessages)(), 0);
    EXPECT_EQ(BIND(lib, rxbyte)(12345), 0);
    EXPECT_EQ(BIND(lib, flushNewMessages)(), 0);
}

TEST_F(ExportsTest, TextExports) {
    const std::uint8_t bytes[] = {142, 0, 7};
    // Each byte becomes three digits and a space, so three bytes fill all twelve characters and
    // leave no room for a terminator. The string below is therefore built with an explicit length.
    char text[12];
    EXPECT_EQ(BIND(lib, convertMessage)(3, bytes, text), 12);
    EXPECT_EQ(std::string(text, 12), "142 000 007 ");
    const char line[] = "1.005 8 128 0";
    EXPECT_EQ(BIND(lib, sendTRAXOString)(line, static_cast<std::int16_t>(std::strlen(line))), 1004);
    EXPECT_EQ(BIND(lib, sendTRAXOString)("2 8", 3), -1);
}

TEST_F(ExportsTest, RequestsReportAFullTransmitRing) {
    BIND(lib, initMID)(142);
    // These 98 requests and the readTable after them fill the 99 places, so the next requestData
    // answers 1.
    for (int i = 0; i < 98; ++i)
        ASSERT_EQ(BIND(lib, requestData)(142, 172, 251), 0);
    EXPECT_EQ(BIND(lib, readTable)(142, 172), 0); // the 99th record
    EXPECT_EQ(BIND(lib, requestData)(0, 172, 520), 1);
    BIND(lib, clearTable)(142, 172);
    EXPECT_EQ(BIND(lib, getListLength)(142, 0), 0);
}

TEST_F(ExportsTest, MediaIdIsTheProgramVolumeSerialNumber) {
    // The first four bytes are a marker that must survive: the serial number goes into bytes 4 to
    // 7 only, lowest byte first.
    std::uint8_t out[8] = {1, 2, 3, 4, 0, 0, 0, 0};
    const std::uint32_t serial = platform::programVolumeSerialNumber();
    ASSERT_NE(serial, 0u);
    EXPECT_EQ(BIND(lib, getMediaID)(out, 0), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // The top byte is widened before its shift, because a value of 128 or more moved up 24 places
    // does not fit a signed int.
    const std::uint32_t written = out[4] | out[5] << 8 | out[6] << 16 | std::uint32_t(out[7]) << 24;
    EXPECT_EQ(written, serial);
}

} // namespace

// The gateway server: its frames, its settings, and the server itself with simulated
// vehicle-side gateways on loopback addresses (each test listens on a port of its own).
#include "adapter_transport.h"
#include "dalcore.h"
#include "dalcore_library.h"
#include "gateway.h"
#include "gateway_client.h"
#include "gateway_frame.h"
#include "j1587_parser.h"
#include "library_state.h"
#include "ports.h"
#include "profile.h"
#include "registry/registry.h"
#include "serial_transport.h"
#include "tracelog.h"
#include "transmit_frame.h"
#include "transport_fixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

namespace {

using namespace transport_test;
using namespace dalcore;
using Bytes = std::vector<std::uint8_t>;

// Compares only the part of the record in use; what lies in the array beyond length is left out.
Bytes bytesOf(const KMessage& r) {
    return Bytes(r.bytes, r.bytes + r.length);
}

// ---- Frames ----

Bytes transmitFrameOf(const Bytes& message, std::uint8_t priority) {
    // The count covers the message and its checksum, but neither itself nor the priority. For the
    // message 172, 0 with priority 1 the frame is 3, 1, 172, 0, checksum: five bytes, two more
    // than the count.
    Bytes frame{static_cast<std::uint8_t>(message.size() + 1), priority};
    frame.insert(frame.end(), message.begin(), message.end());
    frame.push_back(j1708Checksum(message));
    return frame;
}

TEST(GatewayFrames, DataFramesCarryMessagesOfUpTo20Bytes) {
    Bytes message(20);
    for (std::size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<std::uint8_t>(172 + i);
    // The transmit frame has 23 bytes: count, priority, 20 of message and the checksum. The
    // gateway frame has four more, since five header bytes replace the first two and an end byte
    // is added.
    const auto frame = gatewayDataFrame(transmitFrameOf(message, 8));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->size(), 27u);
    // The fourth byte is the length, 20 message bytes and the checksum making 21. The third
    // carries the priority less one in its upper half: 8 gives 0x71, and below 1 gives 0x01 and 3
    // gives 0x21.
    EXPECT_EQ(Bytes(frame->begin(), frame->begin() + 5), (Bytes{0xAA, 0xC3, 0x71, 21, 0x00}));
    EXPECT_EQ(Bytes(frame->begin() + 5, frame->end() - 2), message);
    EXPECT_EQ((*frame)[25], j1708Checksum(message));
    EXPECT_EQ(frame->back(), 0xC5);

    message.push_back(1);
    EXPECT_FALSE(gatewayDataFrame(transmitFrameOf(message, 8))) << "21 bytes are not sent";
    EXPECT_EQ((*gatewayDataFrame(transmitFrameOf({172, 0}, 1)))[2], 0x01);
    EXPECT_EQ((*gatewayDataFrame(transmitFrameOf({172, 0}, 3)))[2], 0x21);
    // The count promises nine bytes after the priority and only one follows, so no frame is built.
    EXPECT_FALSE(gatewayDataFrame(Bytes{9, 8, 172})) << "a count that does not match";
}

TEST(GatewayFrames, Commands) {
    // A command's length leaves out the type byte 0x80 that follows it: the keep-alive has length
    // 5 and eleven bytes in all. Commands carry no checksum, unlike the data frames built from a
    // transmit frame.
    EXPECT_EQ(gatewayCommandFrame(gateway::keepAlive),
              (Bytes{0xAA, 0xC3, 0x00, 5, 0x80, 0x04, 0x01, 0x17, 0x70, 0x00, 0xC5}));
    EXPECT_EQ(gatewayCommandFrame(gateway::wirelessTimer(12)),
              (Bytes{0xAA, 0xC3, 0x00, 3, 0x80, 0x00, 0x0D, 12, 0xC5}));
    EXPECT_EQ(gatewayCommandFrame(gateway::linkOff),
              (Bytes{0xAA, 0xC3, 0x00, 2, 0x80, 0x01, 0x05, 0xC5}));
}

// Every frame the parser gives for a stream fed in blocks of the given size.
std::vector<GatewayFrame> parse(const Bytes& stream, std::size_t block = 1) {
    GatewayFrameParser parser;
    std::vector<GatewayFrame> frames;
    for (std::size_t at = 0; at < stream.size(); at += block) {
        // The end of a block is held to the end of the stream: nine bytes in blocks of four go in
        // as four, four and one.
        for (std::size_t i = at; i < std::min(stream.size(), at + block); ++i) {
            if (auto f = parser.feed(stream[i]))
                frames.push_back(*f);
        }
    }
    return frames;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(GatewayFrames, TheParserKeepsDataAndTimerRepliesOnly) {
    // The start byte here is 0xA5 and the timer reply below begins with 0xAF, while the server
    // itself sends 0xAA. The parser has to take all of these, but not the 0xB0 of a later case.
    const Bytes data{0xA5, 0xC3, 0x99, 3, 0x00, 128, 84, 40, 0x00};
    const Bytes reply{0xAF, 0xC3, 0x00, 1, 0x8D, 12, 0xC5};
    struct Case {
        const char* what;
        Bytes stream;
        std::vector<Bytes> payloads;
    };
    // An empty payload list means that feed gives no frame at all. Length 21 is the longest kept,
    // room for 20 message bytes and a checksum. In the case without a sync byte, 0xA1 stands where
    // 0xC3 should and would itself do as a start byte with 0xC3 after it; it is used up by the
    // failed check, so only the data frame that follows comes out.
    const Case cases[] = {
        {"a data frame; address and end byte not examined", data, {{128, 84, 40}}},
        {"a timer reply", reply, {{12}}},
        {"a command frame is ignored", {0xAA, 0xC3, 0x00, 2, 0x80, 0x01, 0x00, 0xC5}, {}},
        {"length 0", {0xAA, 0xC3, 0x00, 0, 0x00, 0xC5}, {}},
        {"length 22", concat({{0xAA, 0xC3, 0x00, 22, 0x00}, Bytes(22, 1), {0xC5}}), {}},
        {"length 21", concat({{0xAA, 0xC3, 0x00, 21, 0x00}, Bytes(21, 7), {0xC5}}), {Bytes(21, 7)}},
        {"start byte out of range", {0xB0, 0xC3, 0x00, 1, 0x00, 5, 0xC5}, {}},
        {"no sync byte, which is not looked at again as a start",
         concat({{0xAA, 0xA1, 0xC3, 0x00, 1, 0x00, 5, 0xC5}, data}),
         {{128, 84, 40}}},
        {"garbage between frames",
         concat({{1, 2, 0xC3, 0xC5}, data, {0xFF, 0x10}, reply}),
         {{128, 84, 40}, {12}}},
    };
    for (const auto& c : cases) {
        for (const std::size_t block : {std::size_t{1}, std::size_t{4}, std::size_t{512}}) {
            const auto frames = parse(c.stream, block);
            std::vector<Bytes> payloads;
            for (const auto& f : frames) {
                const auto b = f.bytes();
                payloads.emplace_back(b.begin(), b.end());
            }
            EXPECT_EQ(payloads, c.payloads) << c.what << ", blocks of " << block;
        }
    }
    // The type stays with the frame, because a payload of one byte alone would not tell a timer
    // reply from bus data.
    EXPECT_EQ(parse(reply).at(0).type, gateway::typeTimerReply);
}

TEST(GatewayFrames, JunkIsCounted) {
    GatewayFrameParser parser;
    // Three stray bytes and the seven of the command frame make the ten expected below. Reading
    // the count also sets it back to zero, which the second takeJunk shows.
    for (std::uint8_t b : Bytes{1, 2, 3, 0xAA, 0xC3, 0x00, 2, 0x80, 1, 0})
        parser.feed(b);
    EXPECT_EQ(parser.takeJunk(), 10u) << "a command frame's bytes count as junk";
    EXPECT_EQ(parser.takeJunk(), 0u);
    for (std::uint8_t b : Bytes{0xAA, 0xC3, 0x00, 1, 0x00, 5})
        parser.feed(b);
    // The payload is complete but the end byte is still due, so the parser counts as inside a
    // frame and feed has given nothing. The end byte completes the frame, and none of its bytes
    // become junk.
    EXPECT_TRUE(parser.midFrame());
    EXPECT_TRUE(parser.feed(0xC5));
    EXPECT_FALSE(parser.midFrame());
    EXPECT_EQ(parser.takeJunk(), 0u);
}

// ---- Settings ----

// The seed inputs of the datalink's fuzz targets, each as the target reads it.
std::vector<Bytes> seedsOf(const char* target) {
    // Reads whole files as raw bytes. A folder that does not exist makes the iterator throw, which
    // fails the test, and the order of the files is unspecified, so each seed has to be judged by
    // itself.
    std::vector<Bytes> seeds;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(DATALINK_SEEDS) / target)) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

TEST(FuzzSeeds, EachHoldsWhatItsTargetTakes) {
    // Gateway streams (the first byte sets the block size): frames the parser keeps.
    for (const auto& seed : seedsOf("datalink_gateway_fuzz")) {
        ASSERT_FALSE(seed.empty());
        GatewayFrameParser parser;
        int frames = 0;
        // Starts at 1 because byte 0 is the block size and no part of the stream. has_value adds 1
        // for a finished frame and 0 otherwise.
        for (std::size_t i = 1; i < seed.size(); ++i)
            frames += parser.feed(seed[i]).has_value();
        // The fuzz target also takes the same bytes as a transmit frame, so a seed without any
        // parsed frame still counts if gatewayDataFrame accepts it.
        EXPECT_TRUE(frames > 0 || gatewayDataFrame({seed.data() + 1, seed.size() - 1}));
    }
    // Received records (a length byte, then the message): each is stored by its sender.
    for (const auto& seed : seedsOf("datalink_receive_fuzz")) {
        MidStoreTable stores;
        int records = 0;
        // The body moves i over the length byte and then over the message, while the loop header
        // counts records. A length byte of 3 moves i by four in all.
        for (std::size_t i = 0; i < seed.size(); ++records) {
            const std::size_t n = seed[i++];
            // Has to come before the copy: a length that runs past the end of the seed would make
            // copy_n read beyond it.
            ASSERT_LE(i + n, seed.size());
            KMessage record{};
            std::copy_n(seed.begin() + static_cast<std::ptrdiff_t>(i), n, record.bytes);
            record.length = static_cast<std::uint16_t>(n);
            storeReceivedMessage(stores, record);
            // A first byte below 128 is excused, as such a record need not make a store.
            EXPECT_TRUE(stores.checkMID(record.bytes[0]) || record.bytes[0] < 128);
            i += n;
        }
        EXPECT_GE(records, 3);
    }
    // Driver and adapter reads (decoder byte, adapter result, buffer): one record each.
    for (const auto& seed : seedsOf("datalink_transport_fuzz")) {
        ASSERT_GE(seed.size(), 3u);
        // The first three bytes steer the decoding and the rest is what the driver or adapter
        // delivered. The size check above keeps the subtraction from wrapping round to a huge
        // length.
        const std::span<const std::uint8_t> buffer(seed.data() + 3, seed.size() - 3);
        AdapterOptions options;
        // One byte holds three switches: bit 0 picks the decoder, bit 1 the echo and bit 2 the
        // halved times. A value of 5 means an adapter message with halved times and no echo.
        options.echo = (seed[0] & 2) != 0;
        options.halveTimes = (seed[0] & 4) != 0;
        // The adapter's result is put together from two bytes, low byte first: 20 and 0 give 20, 0
        // and 1 give 256. The serial decoder does not use them.
        const auto record = (seed[0] & 1) == 0
                                ? decodeSerialFrame(buffer)
                                : decodeAdapterMessage(buffer, seed[1] | seed[2] << 8, options);
        ASSERT_TRUE(record.has_value());
        EXPECT_GE(record->bytes[0], 128);
    }
}

TEST(GatewaySettings, AddressesAndNetworks) {
    // The first number lands in the highest byte, as in host order, which is also the form that
    // AddressRange and the options hold.
    EXPECT_EQ(parseIPv4("127.0.0.1"), 0x7F000001u);
    EXPECT_EQ(parseIPv4("192.168.10.200"), 0xC0A80AC8u);
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.0.0.1", "1.2.3.", "a.b.c.d", "1.2.3.-4",
                            "1..2.3", " 1.2.3.4", "0001.2.3.4"})
        EXPECT_FALSE(parseIPv4(bad)) << bad;

    // Spaces, commas and semicolons all separate entries, and an address without a slash becomes a
    // range of 32 bits, which is that one address.
    EXPECT_EQ(parseAddressRanges(" 127.0.0.0/8, 10.1.2.3;192.168.0.0/16 "),
              (std::vector<AddressRange>{{0x7F000000, 8}, {0x0A010203, 32}, {0xC0A80000, 16}}));
    for (const char* bad : {"", " , ", "127.0.0.0/33", "127.0.0.0/", "1.2.3.4/x", "localhost"})
        EXPECT_FALSE(parseAddressRanges(bad)) << bad;

    // With 8 bits only the top byte is compared, so 0x7FFFFFFE is inside and 0x80000001 is not.
    // The /0 case is worth its own check because shifting a 32-bit value by 32 places, the obvious
    // way to make its mask, is undefined in C++.
    const AddressRange loopback{0x7F000000, 8};
    EXPECT_TRUE(loopback.contains(0x7F000001));
    EXPECT_TRUE(loopback.contains(0x7FFFFFFE));
    EXPECT_FALSE(loopback.contains(0x80000001));
    EXPECT_TRUE((AddressRange{0, 0}.contains(0xC0A80001))) << "/0 takes every address";
    EXPECT_FALSE((AddressRange{0x7F000001, 32}.contains(0x7F000002)));
}

TEST(GatewaySettings, FromTheStoreWithLoopbackDefaults) {
    testsupport::TempHome home;
    ::unsetenv("KDOR_GATEWAY_PORT");
    // The port variable is unset first, since a value inherited from the surrounding environment
    // would take the place of the default checked here.
    auto options = gatewayOptionsFromSettings();
    EXPECT_EQ(options.listenAddress, 0x7F000001u);
    EXPECT_EQ(options.allowedPeers, (std::vector<AddressRange>{{0x7F000000, 8}}));
    EXPECT_EQ(options.port, 9130);
    EXPECT_TRUE(options.listenAddressValid);

    platform::Registry store;
    ASSERT_TRUE(store.createKey(kGatewayKey));
    ASSERT_TRUE(store.setString(kGatewayKey, "ListenAddress", "0.0.0.0"));
    ASSERT_TRUE(store.setString(kGatewayKey, "AllowedPeers", "127.0.0.1 192.168.1.0/24"));
    ::setenv("KDOR_GATEWAY_PORT", "0", 1);
    // The settings are read afresh at every call, so the changed store and variable count at once.
    // Port 0 is a valid setting, not a missing one.
    options = gatewayOptionsFromSettings();
    EXPECT_EQ(options.listenAddress, 0u);
    EXPECT_EQ(options.allowedPeers,
              (std::vector<AddressRange>{{0x7F000001, 32}, {0xC0A80100, 24}}));
    EXPECT_EQ(options.port, 0);

    ASSERT_TRUE(store.setString(kGatewayKey, "ListenAddress", "any"));
    ASSERT_TRUE(store.setString(kGatewayKey, "AllowedPeers", "everyone"));
    ::setenv("KDOR_GATEWAY_PORT", "99999", 1);
    options = gatewayOptionsFromSettings();
    // The three bad settings end differently: the listen address is only marked invalid, which
    // makes a later openPort fail, while the peers fall back to loopback and 99999, beyond the 16
    // bits of a port, to 9130.
    EXPECT_FALSE(options.listenAddressValid);
    EXPECT_EQ(options.allowedPeers, (std::vector<AddressRange>{{0x7F000000, 8}}))
        << "a list that cannot be read allows the loopback network only";
    EXPECT_EQ(options.port, 9130);
    ::unsetenv("KDOR_GATEWAY_PORT");
}

// ---- The server with simulated gateways ----

const Bytes keepAlive{0x04, 0x01, 0x17, 0x70, 0x00};
// These are payloads as the simulated gateway reports them, without header, type byte or end byte:
// linkOff is 01 05 here, and 80 01 05 C5 at the end of its whole frame.
const Bytes linkOn{0x01, 0x00};
const Bytes linkOff{0x01, 0x05};
const Bytes powerOn{0x00, 0x0E, 0x01};
const Bytes powerOff{0x00, 0x0E, 0x00};
// The last byte is the value. The server sends 12 to a gateway it has just taken and 1 to one it
// refuses or closes.
Bytes timer(std::uint8_t v) {
    return {0x00, 0x0D, v};
}

// Runs the gateway server inside the test process through a LibraryState, with simulated gateways
// as its clients. Tests change options first, then call open(), then connect(). The members are
// destroyed in reverse order, so state goes before the options and the truck that it or the
// clients use; a test's own clients are locals and go earlier still.
class GatewayServerTest : public ::testing::Test {
protected:
    GatewayServerTest() {
        // Port 0 lets the system pick a free one, so tests running side by side do not collide;
        // open() reads back which it was.
        options.port = 0;
        // The options are copied when the server asks for them, not here, so what a test changes
        // before open() still counts.
        state.gatewayOptions = [this] { return options; };
        sim::loadProfile(*truck, sim::baseProfile());
        // Without broadcasts the bus carries only what a test causes, which the checks for an
        // empty ring or an exact number of records depend on.
        truck->setBroadcastInterval(0ms);
    }

    // Success gives back the port word itself, 5 for the gateway. A failed ASSERT leaves only this
    // function and not the test that called it, as always with GoogleTest helpers.
    void open() {
        ASSERT_EQ(openPort(state, 5), 5);
        ASSERT_TRUE(state.gatewayServer());
        port = state.gatewayServer()->port();
        ASSERT_NE(port, 0);
    }

    // A gateway connecting from a loopback address, once the server holds it.
    std::unique_ptr<sim::GatewayClient> connect(const std::string& from,
                                                std::shared_ptr<sim::Truck> itsTruck = nullptr,
                                                bool answerTimer = true) {
        // The local address matters because the server tells gateways apart by it: a second
        // connection from an address it already holds is closed as a duplicate.
        sim::GatewayClient::Options o;
        o.port = port;
        o.local = from;
        o.answerTimer = answerTimer;
        // Without a truck of its own the gateway shares the fixture's, so a test can see on that
        // truck what the server sent to the bus.
        auto client = std::make_unique<sim::GatewayClient>(itsTruck ? itsTruck : truck, o);
        // The first keep-alive is the sign that the server has taken the connection, since a plain
        // TCP connect succeeds before that. EXPECT is needed here, as ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(client->waitUntil(
            [](const sim::GatewayClient& c) { return c.keepAlives() >= 1; }, patience))
            << "the server took the gateway from " << from;
        return client;
    }

    static bool commandsAre(const sim::GatewayClient& c, const std::vector<Bytes>& expected) {
        // The whole history since the connection has to match, in order and with nothing extra,
        // keep-alives included. Tests that shorten the keep-alive interval therefore count
        // keep-alives instead of calling this.
        return c.waitUntil([&](const sim::GatewayClient& g) { return g.commands() == expected; },
                           patience);
    }

    // The member hides the function of the same name, so the call has to be qualified; without
    // dalcore:: it would not find the one that takes a state.
    std::int16_t connectionExist() { return dalcore::connectionExist(state); }
    // Needs both an active client and a power-on command sent to it. The first flag records that
    // the command went out, not what the gateway's power is now.
    bool powerEnable() { return state.gatewayPowerOnSent && state.gatewayClientActive; }

    // Asks the truck for a PID until the store holds something for it.
    bool request(std::uint8_t mid, std::uint16_t pid, const std::function<bool(MidStore&)>& done) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            // The request is sent again every 700 ms, because a message on the bus can be lost.
            // The deadline is looked at only between tries, so the last wait may run a little past
            // it.
            state.sendKMessage(makeParameterRequest(mid, 172, pid));
            // False is the result while the MID has no store yet, so done is never called without
            // one.
            if (waitFor([&] { return state.stores.withStore(mid, false, done); }, 700ms))
                return true;
        }
        return false;
    }

    testsupport::TempHome home;
    GatewayOptions options;
    std::shared_ptr<sim::Truck> truck = std::make_shared<sim::Truck>();
    LibraryState state;
    std::uint16_t port = 0;
};

TEST_F(GatewayServerTest, NewClientsAreKeptAliveButNoneIsActive) {
    open();
    EXPECT_EQ(connectionExist(), 0);
    auto gateway = connect("127.0.0.1");
    EXPECT_TRUE(commandsAre(*gateway, {timer(12), keepAlive}));
    EXPECT_EQ(connectionExist(), 0);
    EXPECT_FALSE(powerEnable());
    EXPECT_EQ(state.gatewayServer()->clientsHeld(), 1u);

    // Nothing goes to a client that is not active.
    state.sendKMessage(makeParameterRequest(142, 172, 234));
    // That nothing arrives cannot be waited for, so the test gives a wrongly sent message a fixed
    // 100 ms to show up.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(truck->received().empty());
    EXPECT_EQ(state.numNewMessages(), 0);
}

TEST_F(GatewayServerTest, TheActiveClientCarriesTheBus) {
    open();
    auto gateway = connect("127.0.0.1");
    truck->setBroadcastInterval(50ms);
    EXPECT_TRUE(state.gatewayServer()->makeNewConnection(false));
    // The first two commands came on connecting. Being made active adds a second keep-alive, then
    // link on and power on, in that order.
    EXPECT_TRUE(commandsAre(*gateway, {timer(12), keepAlive, keepAlive, linkOn, powerOn}));
    EXPECT_TRUE(gateway->linkOn() && gateway->powerOn());
    EXPECT_EQ(connectionExist(), 1);
    EXPECT_TRUE(powerEnable());

    state.stores.initMID(172);
    ASSERT_TRUE(request(142, 234, [](MidStore& s) { return !s.softwareId.empty(); }));
    ASSERT_TRUE(request(128, 234, [](MidStore& s) { return !s.softwareId.empty(); }))
        << "a text in PID 192 sections";
    const std::string engineId = "334A*X*386*100*2300";
    // An empty text stands in if the store is missing, so the comparison fails instead of reading
    // a store that is not there.
    EXPECT_EQ(state.stores.withStore(128, Bytes{}, [](MidStore& s) { return s.softwareId; }),
              Bytes(engineId.begin(), engineId.end()));
    ASSERT_TRUE(waitFor([&] { return state.receiveRing.unreadCount() > 0; }));

    // Data frames from the tool carry the checksum; the gateway checked it.
    const auto frames = gateway->frames();
    // Takes the first data frame sent, which is the request to MID 142. Its repeats have the same
    // bytes, so it does not matter how often it was sent before the answer came.
    const auto data =
        std::find_if(frames.begin(), frames.end(), [](const auto& f) { return f.type == 0x00; });
    ASSERT_NE(data, frames.end());
    EXPECT_EQ(data->start, 0xAA);
    EXPECT_EQ(data->address, 0x71) << "priority 8";
    // The request reads 172 as the sender, 128, the wanted PID 234 and the MID 142 that is asked,
    // then the checksum over these four.
    EXPECT_EQ(data->payload, (Bytes{172, 128, 234, 142, j1708Checksum(Bytes{172, 128, 234, 142})}));
    EXPECT_EQ(data->end, 0xC5);
}

TEST_F(GatewayServerTest, OwnMessagesCommandsAndSplitFramesFromTheGateway) {
    open();
    auto gateway = connect("127.0.0.1");
    ASSERT_TRUE(state.gatewayServer()->makeNewConnection(false));
    ASSERT_TRUE(commandsAre(*gateway, {timer(12), keepAlive, keepAlive, linkOn, powerOn}));

    gateway->sendFrame(0x00, Bytes{172, 84, 10}); // the tool's own MID: not stored
    gateway->sendFrame(0x80, Bytes{0x01, 0x00});  // a command: ignored
    const Bytes frame{0xA3, 0xC3, 0x00, 3, 0x00, 128, 84, 40, 0x00};
    // The cut falls after the length byte, before the type and payload. The pause makes it likely
    // that the server receives the two parts separately, so the parser has to keep its state from
    // one receive to the next.
    gateway->sendRaw({frame.data(), 4});
    std::this_thread::sleep_for(50ms);
    gateway->sendRaw({frame.data() + 4, frame.size() - 4});
    // The three frames share one connection and arrive in order, so by the time this one is stored
    // the two before it have been dealt with. A count of exactly one shows that neither was kept.
    ASSERT_TRUE(waitFor([&] { return state.receiveRing.held() == 1; }));
    KMessage record{};
    ASSERT_EQ(state.readKMessage(&record), 3);
    EXPECT_EQ(bytesOf(record), (Bytes{128, 84, 40}));
    EXPECT_EQ(state.stores.withStore(128, -1, [](MidStore& s) { return storedParameter(s, 84); }),
              40);
    EXPECT_FALSE(state.stores.checkMID(172));
}

TEST_F(GatewayServerTest, MakeNewConnectionRefusesAndMovesOn) {
    open();
    // The order of connecting decides the outcome: the gateway taken first is the first to be made
    // active.
    auto first = connect("127.0.0.1");
    auto second = connect("127.0.0.2", std::make_shared<sim::Truck>());
    auto& server = *state.gatewayServer();

    EXPECT_TRUE(server.makeNewConnection(false));
    EXPECT_TRUE(commandsAre(*first, {timer(12), keepAlive, keepAlive, linkOn, powerOn}));
    EXPECT_FALSE(second->linkOn());

    // True refuses the active gateway before the next is chosen. The refused one is told link off,
    // power off and timer 1 but stays connected, and it is passed over from then on.
    EXPECT_TRUE(server.makeNewConnection(true));
    EXPECT_TRUE(commandsAre(
        *first, {timer(12), keepAlive, keepAlive, linkOn, powerOn, linkOff, powerOff, timer(1)}));
    EXPECT_TRUE(commandsAre(*second, {timer(12), keepAlive, keepAlive, linkOn, powerOn}));
    EXPECT_EQ(connectionExist(), 1);

    // Refusing the second leaves no candidate, so the result is false and the active state is
    // cleared, although both connections are still up.
    EXPECT_FALSE(server.makeNewConnection(true)) << "both refused";
    EXPECT_EQ(connectionExist(), 0);
    EXPECT_FALSE(powerEnable());
    EXPECT_TRUE(waitFor([&] { return !second->linkOn() && !second->powerOn(); }));
    EXPECT_FALSE(server.makeNewConnection(false)) << "a refused client is never made active";
    EXPECT_TRUE(first->connected() && second->connected());
}

TEST_F(GatewayServerTest, ALostActiveClientIsNoticedAtOnce) {
    open();
    auto first = connect("127.0.0.1");
    auto second = connect("127.0.0.2", std::make_shared<sim::Truck>());
    auto& server = *state.gatewayServer();
    ASSERT_TRUE(server.makeNewConnection(false));
    ASSERT_EQ(connectionExist(), 1);

    first->disconnect();
    // Nothing is sent in the meantime, so the server has to notice the loss from the closing of
    // the connection and not from a failed send.
    EXPECT_TRUE(waitFor([&] { return connectionExist() == 0; }));
    EXPECT_TRUE(server.makeNewConnection(false)) << "the other gateway";
    EXPECT_TRUE(second->waitUntil([](const auto& c) { return c.linkOn(); }, patience));

    // A gateway that went away while not active is not made active.
    second->disconnect();
    ASSERT_TRUE(waitFor([&] { return connectionExist() == 0; }));
    auto third = connect("127.0.0.3", std::make_shared<sim::Truck>());
    third->disconnect();
    // There is no wait after the disconnect on purpose: the answer has to be false even if the
    // server has not yet had time to drop the record.
    EXPECT_FALSE(server.makeNewConnection(false));
}

TEST_F(GatewayServerTest, DuplicatesAndPeersThatAreNotAllowed) {
    options.allowedPeers = {{0x7F000001, 32}, {0x7F000002, 32}};
    open();
    auto first = connect("127.0.0.1");
    sim::GatewayClient::Options o;
    o.port = port;
    o.local = "127.0.0.3";
    // Built directly and not by connect(), which waits for a keep-alive that a refused gateway
    // never gets.
    sim::GatewayClient stranger(std::make_shared<sim::Truck>(), o);
    EXPECT_TRUE(stranger.waitUntil([](const auto& c) { return !c.connected(); }, patience))
        << "closed at once";
    EXPECT_TRUE(stranger.commands().empty());

    o.local = "127.0.0.1";
    sim::GatewayClient duplicate(std::make_shared<sim::Truck>(), o);
    EXPECT_TRUE(duplicate.waitUntil([](const auto& c) { return !c.connected(); }, patience))
        << "a second connection from the same address";
    EXPECT_TRUE(duplicate.commands().empty());
    EXPECT_TRUE(first->connected());
    EXPECT_EQ(state.gatewayServer()->clientsHeld(), 1u);
}

TEST_F(GatewayServerTest, GarbageAndFloodsDropOnlyTheirSender) {
    open();
    // The misbehaving gateways come first, so that each is the one made active.
    auto gateway = connect("127.0.0.10");
    auto other = connect("127.0.0.2", std::make_shared<sim::Truck>());
    auto& server = *state.gatewayServer();
    struct Case {
        const char* what;
        std::function<void(sim::GatewayClient&)> misbehave;
    };
    const Case cases[] = {
        {"garbage", [](sim::GatewayClient& g) { g.sendRaw(Bytes(600, 0x55)); }},
        {"a flood of valid frames",
         [](sim::GatewayClient& g) {
             Bytes flood;
             // 2000 frames of nine bytes make 18000 bytes. Each frame is valid in itself, so it is
             // their number and not their form that gets the sender dropped.
             for (int i = 0; i < 2000; ++i)
                 flood.insert(flood.end(), {0xAA, 0xC3, 0x71, 3, 0x00, 128, 84, 40, 0xC5});
             g.sendRaw(flood);
         }},
        {"a frame that stops half way",
         [](sim::GatewayClient& g) {
             // The header announces ten payload bytes and one arrives. Nothing more follows, so
             // only the server's limit on the time for a frame can end this.
             g.sendRaw(Bytes{0xAA, 0xC3, 0x71, 10, 0x00, 128});
         }},
    };
    int from = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (from > 10)
            gateway = connect("127.0.0." + std::to_string(from));
        ++from;
        ASSERT_TRUE(server.makeNewConnection(false));
        ASSERT_TRUE(gateway->waitUntil([](const auto& g) { return g.powerOn(); }, patience));
        c.misbehave(*gateway);
        EXPECT_TRUE(gateway->waitUntil([](const auto& g) { return !g.connected(); }, patience));
        EXPECT_EQ(connectionExist(), 0);
        EXPECT_FALSE(gateway->linkOn()) << "it was told link off";
        // Part of the flood may have been stored before the drop; the bound is that the ring never
        // holds more than 1000.
        EXPECT_LE(state.receiveRing.held(), 1000u);
        EXPECT_TRUE(other->connected());
        EXPECT_FALSE(other->linkOn());
    }
    // The well-behaved gateway was never refused, so it can still be chosen once the others are
    // gone.
    EXPECT_TRUE(server.makeNewConnection(false));
    EXPECT_TRUE(other->waitUntil([](const auto& g) { return g.linkOn(); }, patience));
}

// A raw connection to the server from a loopback address; -1 when it cannot be made.
int connectFrom(std::uint32_t from, std::uint16_t port) {
    // A bare socket, so that the test sees just what the server does with the connection. Binding
    // with port 0 fixes the source address and leaves the port to the system, and on Linux any
    // 127.x.x.x address can be bound this way. Both arguments are in host order.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(GatewayOptions::loopback);
    // The descriptor is tested first, so bind and connect are not tried without a socket, and a
    // socket that fails later is closed before -1 goes back. On success the caller owns the
    // descriptor.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// True when the server closed the connection without sending anything on it.
bool closedWithoutAWord(int fd) {
    pollfd p{fd, POLLIN, 0};
    std::uint8_t byte = 0;
    // poll wakes for data as well as for a close, and recv tells them apart: 0 is an orderly end,
    // 1 would be a byte sent, and -1 an error such as a reset. Running out of time makes poll give
    // 0, so that is false too.
    return ::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) == 1 &&
           ::recv(fd, &byte, 1, 0) == 0;
}

TEST_F(GatewayServerTest, DuplicatesHoldUpNoOtherGateway) {
    open();
    auto first = connect("127.0.0.1");
    // Thirty more connections from the first gateway's address: each is closed a while
    // after it came, but a new gateway behind them is taken meanwhile.
    std::vector<int> duplicates;
    for (int i = 0; i < 30; ++i) {
        duplicates.push_back(connectFrom(0x7F000001, port));
        ASSERT_GE(duplicates.back(), 0);
    }
    // connect() returns only after a keep-alive, so coming back within the patience already shows
    // that the thirty connections ahead did not block this one.
    auto second = connect("127.0.0.2", std::make_shared<sim::Truck>());
    EXPECT_TRUE(commandsAre(*second, {timer(12), keepAlive}));
    ASSERT_TRUE(state.gatewayServer()->makeNewConnection(false));
    EXPECT_TRUE(first->waitUntil([](const auto& g) { return g.powerOn(); }, patience));

    // The test keeps its own ends open until here, so an end of stream can only come from the
    // server.
    for (int fd : duplicates) {
        EXPECT_TRUE(closedWithoutAWord(fd));
        ::close(fd);
    }
    EXPECT_TRUE(waitFor([&] { return state.gatewayServer()->duplicatesWaiting() == 0; }));
    EXPECT_TRUE(first->connected() && second->connected());
    EXPECT_EQ(state.gatewayServer()->clientsHeld(), 2u);
}

TEST_F(GatewayServerTest, AGatewayThatComesBackIsTakenAtOnce) {
    open();
    auto first = connect("127.0.0.1");
    first->disconnect();
    // Its record goes whether or not the server noticed the old connection close yet.
    auto again = connect("127.0.0.1");
    // Had the new connection been taken for a duplicate of the old one, it would get no commands
    // and be closed. The count below shows that the old record was replaced and not kept beside
    // the new.
    EXPECT_TRUE(commandsAre(*again, {timer(12), keepAlive}));
    EXPECT_EQ(state.gatewayServer()->clientsHeld(), 1u);
    EXPECT_TRUE(state.gatewayServer()->makeNewConnection(false));
    EXPECT_TRUE(again->waitUntil([](const auto& g) { return g.linkOn(); }, patience));
}

TEST_F(GatewayServerTest, ClientsThatDieCloseTheirConnectionAtOnce) {
    open();
    auto& server = *state.gatewayServer();
    // Descriptors a runtime holds for a moment can be open when counting starts, so a count
    // at or under it means nothing was left open.
    const auto descriptors = openDescriptors();
    struct Case {
        const char* what;
        bool active;
    };
    for (const Case c : {Case{"a held client", false}, Case{"the active client", true}}) {
        SCOPED_TRACE(c.what);
        // Both rounds use the same address, so the second also depends on the record of the first
        // being gone.
        auto gateway = connect("127.0.0.5", std::make_shared<sim::Truck>());
        if (c.active) {
            ASSERT_TRUE(server.makeNewConnection(false));
            ASSERT_TRUE(gateway->waitUntil([](const auto& g) { return g.powerOn(); }, patience));
        }
        gateway.reset();
        // Both ends of the connection live in this process. The reset closes the gateway's end,
        // and the count comes back to the baseline only when the server has closed its end as
        // well.
        EXPECT_TRUE(waitFor([&] {
            return server.clientsHeld() == 0 && openDescriptors() <= descriptors;
        })) << "held "
            << server.clientsHeld() << ", descriptors " << openDescriptors() << " instead of "
            << descriptors;
        EXPECT_EQ(connectionExist(), 0);
    }
}

TEST_F(GatewayServerTest, BytesThatMakeNoFrameInTimeDropTheirSender) {
    // Short enough to test, yet three times the 100 ms between bytes below, so the line never
    // counts as quiet.
    options.frameTimeout = 300ms;
    open();
    auto& server = *state.gatewayServer();
    const Bytes frame{0xAA, 0xC3, 0x71, 3, 0x00, 128, 84, 40, 0xC5};
    struct Case {
        const char* what;
        // Gives the byte to send at step i, which lets one loop drive all three patterns.
        std::function<std::uint8_t(std::size_t)> byte;
    };
    const Case cases[] = {
        {"a frame a byte at a time", [&](std::size_t i) { return frame[i % frame.size()]; }},
        {"a junk byte at a time", [](std::size_t) { return std::uint8_t{0x55}; }},
        {"start bytes that never go on", [](std::size_t) { return std::uint8_t{0xAA}; }},
    };
    std::uint32_t from = 0x7F000010;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char address[INET_ADDRSTRLEN];
        // inet_ntop expects network byte order, while the counter runs in host order so that
        // adding one moves to the next address.
        const std::uint32_t n = htonl(from++);
        ::inet_ntop(AF_INET, &n, address, sizeof address);
        auto gateway = connect(address, std::make_shared<sim::Truck>());
        ASSERT_TRUE(server.makeNewConnection(false));
        ASSERT_TRUE(gateway->waitUntil([](const auto& g) { return g.powerOn(); }, patience));
        // Far slower than the frame time-out allows, but never quiet for that long.
        for (std::size_t i = 0; i < 100 && gateway->connected(); ++i) {
            // At 100 ms a byte the nine-byte frame needs some 800 ms, well over the 300 allowed.
            // The loop ends as soon as the server hangs up and after 100 bytes, about ten seconds,
            // at the latest.
            const std::uint8_t b = c.byte(i);
            gateway->sendRaw({&b, 1});
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(gateway->waitUntil([](const auto& g) { return !g.connected(); }, patience));
        EXPECT_FALSE(gateway->linkOn()) << "it was told link off";
        EXPECT_EQ(connectionExist(), 0);
        // The drop comes before the first slow frame is complete, so not even one record reaches
        // the ring.
        EXPECT_EQ(state.receiveRing.held(), 0u);
    }

    // A junk byte alone, the line quiet for longer than the time-out, and then frames: the
    // junk is forgotten, the frames are taken.
    auto gateway = connect("127.0.0.9", std::make_shared<sim::Truck>());
    ASSERT_TRUE(server.makeNewConnection(false));
    ASSERT_TRUE(gateway->waitUntil([](const auto& g) { return g.powerOn(); }, patience));
    const std::uint8_t junk = 0x55;
    gateway->sendRaw({&junk, 1});
    // Twice the time-out, so the pause itself is what lets the server forget the junk byte. A
    // pause under 300 ms would count the following frame against the same time.
    std::this_thread::sleep_for(600ms);
    gateway->sendRaw(frame);
    ASSERT_TRUE(waitFor([&] { return state.receiveRing.held() == 1; }));
    EXPECT_TRUE(gateway->connected());
    EXPECT_EQ(connectionExist(), 1);
}

TEST_F(GatewayServerTest, WirelessTimerAndPower) {
    open();
    auto& server = *state.gatewayServer();
    EXPECT_FALSE(server.setWirelessTimer(30)) << "no active client";
    auto gateway = connect("127.0.0.1");
    ASSERT_TRUE(server.makeNewConnection(false));
    // True comes back only after the gateway's reply, which is why its value can be checked at
    // once in the next line without waiting.
    EXPECT_TRUE(server.setWirelessTimer(30));
    EXPECT_EQ(gateway->wirelessTimer(), 30);

    server.enablePower(false);
    EXPECT_TRUE(gateway->waitUntil([](const auto& g) { return !g.powerOn(); }, patience));
    // enablePower only sends the command. The flag behind powerEnable was set when the gateway was
    // made active, and switching the power off does not clear it.
    EXPECT_TRUE(powerEnable()) << "the flag stays as it was";
    server.enablePower(true);
    EXPECT_TRUE(gateway->waitUntil([](const auto& g) { return g.powerOn(); }, patience));

    // This gateway obeys commands but never answers the timer, so the call below fails for want of
    // a reply while the value still arrives.
    auto silent = connect("127.0.0.2", std::make_shared<sim::Truck>(), false);
    ASSERT_TRUE(server.makeNewConnection(true));
    ASSERT_TRUE(silent->waitUntil([](const auto& g) { return g.linkOn(); }, patience));
    EXPECT_FALSE(server.setWirelessTimer(7)) << "no reply within 3 s";
    EXPECT_EQ(silent->wirelessTimer(), 7);
}

TEST_F(GatewayServerTest, KeepAlivesAtTheIntervalAndAFailedOneOfTheActiveClient) {
    options.keepAliveInterval = 100ms;
    open();
    // A gateway that does not read: the sends to it back up until one fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    // The small receive buffer has to be set before connect, since it decides the window the
    // connection starts with; it makes the sends back up sooner.
    const int small = 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7F000001);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(0x7F000001);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
    // The raw socket cannot show a keep-alive through connect(), so the test asks the server.
    // Waiting here also makes sure this gateway is held before the idle one and is therefore the
    // one made active.
    ASSERT_TRUE(waitFor([&] { return state.gatewayServer()->clientsHeld() == 1; }));
    auto idle = connect("127.0.0.2", std::make_shared<sim::Truck>());
    EXPECT_TRUE(idle->waitUntil([](const auto& g) { return g.keepAlives() >= 4; }, patience));
    ASSERT_TRUE(state.gatewayServer()->makeNewConnection(false));
    EXPECT_EQ(connectionExist(), 1);
    // Frames to the active client as the transmit thread sends them, until one is not taken
    // within the server's patience: the buffers are full after some hundreds, however seldom a
    // busy machine lets the transmit thread run. The next keep-alive fails.
    Bytes message(20);
    // The other 19 bytes stay zero. 20 is the longest message sent, so each frame fills the
    // buffers by 27 bytes, the most it can.
    message[0] = 172;
    const Bytes frame = transmitFrameOf(message, 8);
    constexpr int Plenty = 100000;
    int taken = 0;
    // sendJ1708 gives false when the connection does not take the frame. Plenty only bounds the
    // loop, in case the sends never back up.
    while (taken < Plenty && state.gatewayServer()->sendJ1708(frame))
        ++taken;
    EXPECT_LT(taken, Plenty) << "the sends never backed up";
    // The drop has to clear both the exported state and the flag itself.
    EXPECT_TRUE(waitFor([&] { return connectionExist() == 0 && !state.gatewayClientActive; }));
    ::close(fd);
    const auto log = tracelog::folder() / tracelog::socketLogName;
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The exact size of 30 characters fixes how much was logged: the last four are the word sock,
    // with a line end before it. Anything more written to the log would make the text longer.
    EXPECT_EQ(text.size(), 26u + 4) << text;
    EXPECT_EQ(text.substr(text.size() - 6), "\r\nsock");
    EXPECT_TRUE(idle->connected());
}

TEST_F(GatewayServerTest, CloseWithClientsConnected) {
    // Both baselines are taken before open(), so the server's own threads and listening socket
    // have to be gone at the end too.
    const auto threads = threadsRunning();
    const auto descriptors = openDescriptors();
    open();
    auto first = connect("127.0.0.1");
    auto second = connect("127.0.0.2", std::make_shared<sim::Truck>());
    ASSERT_TRUE(state.gatewayServer()->makeNewConnection(false));
    ASSERT_TRUE(first->waitUntil([](const auto& g) { return g.powerOn(); }, patience));

    // Closing runs on another thread so that its time can be limited. If it takes over a second
    // the test fails, but the future from std::async still waits in its destructor for the call to
    // return.
    auto closing = std::async(std::launch::async, [&] { return closePort(state, 3); });
    ASSERT_EQ(closing.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(closing.get(), 3);
    EXPECT_FALSE(state.gatewayServer());
    EXPECT_EQ(state.transportState, transportClosed);
    // Closing treats the active gateway as a refusal does: link off, power off and timer 1 are
    // sent before the connection ends.
    EXPECT_TRUE(commandsAre(
        *first, {timer(12), keepAlive, keepAlive, linkOn, powerOn, linkOff, powerOff, timer(1)}));
    EXPECT_TRUE(first->waitUntil([](const auto& g) { return !g.connected(); }, patience));
    EXPECT_TRUE(second->waitUntil([](const auto& g) { return !g.connected(); }, patience));
    // The simulated gateways have threads and sockets in this same process, so they must go before
    // anything is counted.
    first.reset();
    second.reset();
    EXPECT_TRUE(threadsBackTo(threads));
    EXPECT_LE(openDescriptors(), descriptors);

    // The port is free again at once.
    options.port = port;
    // Old connections on this port may still be in TIME_WAIT, which must not keep the server from
    // listening on it again.
    EXPECT_EQ(openPort(state, 5), 5);
    EXPECT_EQ(closePort(state, 0), 0);
}

TEST_F(GatewayServerTest, OpenFailuresGiveWinsockCodes) {
    // The test itself occupies a port chosen by the system and then hands that number to the
    // server, which makes the clash certain without relying on a fixed port.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7F000001);
    socklen_t length = sizeof local;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length), 0);
    options.port = ntohs(local.sin_port);
    const auto threads = threadsRunning();
    // 10048 is Winsock's WSAEADDRINUSE, and the 10049 further down is WSAEADDRNOTAVAIL. The codes
    // go to the caller as they are, while the text keeps the system's own wording.
    EXPECT_EQ(openPort(state, 5), 10048) << "the address is in use";
    EXPECT_EQ(state.openError(), "the TCP gateway cannot listen on 127.0.0.1:" +
                                     std::to_string(options.port) + ": Address already in use");
    EXPECT_FALSE(state.linkRunning());
    EXPECT_FALSE(state.gatewayServer());
    // A failed open still leaves its port word behind, though nothing is running.
    EXPECT_EQ(state.portWord, 5);
    EXPECT_EQ(threadsRunning(), threads);
    ::close(fd);

    options = GatewayOptions{};
    options.port = 0;
    options.listenAddressValid = false;
    EXPECT_EQ(openPort(state, 5), 10049);
    EXPECT_EQ(state.openError(), "the TCP gateway's listen address setting names no IPv4 address");
    // Closing after a failed open is allowed and gives back its argument, as it does after a good
    // one.
    EXPECT_EQ(closePort(state, 4), 4);
}

TEST_F(GatewayServerTest, AWorkerThreadThatCannotStart) {
    // This is the exception std::thread itself throws when the system has no thread to give, so
    // the open goes through the same path as in a real shortage.
    state.setThreadStarter([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    const auto threads = threadsRunning();
    EXPECT_EQ(openPort(state, 5), -10);
    EXPECT_EQ(state.openError(), "the datalink's threads could not be started");
    EXPECT_FALSE(state.gatewayServer());
    // Whatever was already running when the starter threw has to be stopped again, and the server
    // must not be left behind.
    EXPECT_TRUE(threadsBackTo(threads));
}

// ---- dalcore.so and trucksim as the gateway ----

#define GATEWAY_FUNCTIONS(X)                                                                       \
    X(openPort)                                                                                    \
    X(closePort)                                                                                   \
    X(connectionExist)                                                                             \
    X(PowerEnable)                                                                                 \
    X(makeNewConnection)                                                                           \
    X(EnablePowerToKDOR)                                                                           \
    X(setWirelessTimer)                                                                            \
    X(numNewMessages)                                                                              \
    X(initMID)                                                                                     \
    X(requestData)                                                                                 \
    X(readPID)                                                                                     \
    X(getSoftwareID)                                                                               \
    X(getSoftwareIDLen)                                                                            \
    X(getTotalEHours)                                                                              \
    X(readTable)                                                                                   \
    X(getListLength)                                                                               \
    X(ramMonitorTableAccess)                                                                       \
    X(tableAccess)                                                                                 \
    X(get66status)                                                                                 \
    X(clear66status)                                                                               \
    X(read66Buffer)                                                                                \
    X(get79)                                                                                       \
    X(clear79)                                                                                     \
    X(get95status)                                                                                 \
    X(get86)                                                                                       \
    X(clear86)

// The programs' view of the library: one function pointer for each name in the list above, filled
// by the constructor. One list serves both declaring and binding, so a new export is a single
// added line. The pointers are valid only while lib_ keeps the library loaded.
class Dalcore {
public:
    Dalcore() {
#define BIND(name) lib_.bind(name, #name);
        GATEWAY_FUNCTIONS(BIND)
#undef BIND
    }

// The member has the export's own name, so the leading :: is needed to mean the function declared
// in dalcore.h and not the member being declared.
#define DECLARE(name) decltype(&::name) name = nullptr;
    GATEWAY_FUNCTIONS(DECLARE)
#undef DECLARE

private:
    dalcore_test::DalcoreLibrary lib_;
};

// The port of the one listening socket of this process.
std::uint16_t listeningPort() {
    // The exports do not tell which port the system picked, so the test looks through its own
    // descriptors. Those that are not sockets fail in getsockopt and are passed over, as are
    // connected sockets, which do not report SO_ACCEPTCONN.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            address.sin_family == AF_INET)
            return ntohs(address.sin_port);
    }
    // 0 means that nothing listens; it can stand for that because a listening socket never has
    // port 0.
    return 0;
}

// trucksim started as the vehicle-side gateway; ends with its process.
class TrucksimGateway {
public:
    // Starts the program and returns once its first line has been read, it has ended, or the
    // patience has run out, so the caller has to check firstLine().
    explicit TrucksimGateway(std::uint16_t port) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        // The paths and the address are built before the fork. The library's threads are running
        // by now, and in the child of a process with threads only calls that need no lock another
        // thread might hold are allowed before exec.
        const auto program = simFolder() / "trucksim";
        const auto profile = simFolder() / "profiles" / "base.json";
        const std::string server = "127.0.0.1:" + std::to_string(port);
        pid_ = fork();
        if (pid_ == 0) {
            // Ends the program with the test even when the destructor never runs, for instance
            // after a crash.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The copy made by dup2 does not inherit O_CLOEXEC, so standard output survives the
            // exec while both original pipe ends close.
            dup2(out[1], STDOUT_FILENO);
            execl(program.c_str(), "trucksim", "--gateway", server.c_str(), profile.c_str(),
                  nullptr);
            // Reached only if the exec failed. _exit keeps the child from running the test
            // program's exit handlers or flushing its buffers a second time.
            _exit(127);
        }
        // Without this the parent would hold a write end itself, and the read below would never
        // see the end of the stream if the program died early.
        close(out[1]);
        out_ = out[0];
        const auto deadline = std::chrono::steady_clock::now() + patience;
        char c = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            // One byte at a time, so nothing after the line end is taken from the pipe. An end of
            // stream stops the loop as well and leaves what came so far in line_.
            if (read(out_, &c, 1) != 1 || c == '\n')
                break;
            line_ += c;
        }
    }
    ~TrucksimGateway() {
        // waitForEnd sets pid_ to -1 once it has collected the program. The test is essential, as
        // kill(-1, ...) signals every process the user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }
    // A copy would end the same process and close the same descriptor twice.
    TrucksimGateway(const TrucksimGateway&) = delete;
    TrucksimGateway& operator=(const TrucksimGateway&) = delete;

    const std::string& firstLine() const { return line_; }
    // Waits for the program to end by itself; its exit status, or -1.
    int waitForEnd() {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // The value handed back is the raw one from waitpid, so the caller takes it apart with
            // WIFEXITED and WEXITSTATUS.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string line_;
};

// Repeats a request until its answer is in: a message can be lost on the way.
template <class Request, class Done> bool requestUntil(Request request, Done done) {
    // The request may go out several times, once for each 700 ms without an answer, so it has to
    // be one that does no harm when repeated.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        request();
        if (waitFor(done, 700ms))
            return true;
    }
    return false;
}

// Goes through the exports of the built library only, as the programs do, with no access to its
// state. The tests therefore clear old replies before asking and poll the status exports for new
// ones.
class GatewayEndToEnd : public ::testing::Test {
protected:
    // The members, the loaded library among them, are built before this body runs, but the
    // variable is in place before a test first calls openPort.
    GatewayEndToEnd() { ::setenv("KDOR_GATEWAY_PORT", "0", 1); }
    ~GatewayEndToEnd() override { ::unsetenv("KDOR_GATEWAY_PORT"); }

    // A read of the tool's buffer after request; the bytes, or nothing.
    std::optional<Bytes> read(std::uint32_t mid, const std::function<std::int16_t()>& request,
                              std::uint16_t length) {
        // Both replies are cleared first, or one left from an earlier request would be taken for
        // the answer to this one.
        d.clear66status(172);
        d.clear86(mid);
        if (request() != 0)
            return std::nullopt;
        std::int16_t status = 0;
        // Two things end the wait: the transfer status leaves 0, or get86 leaves -1. Only a status
        // of 1 goes on to the buffer; any other outcome, running out of time included, gives
        // nothing.
        if (!waitFor([&] {
                status = d.get66status(172);
                return status != 0 || d.get86(mid) != -1;
            }) ||
            status != 1)
            return std::nullopt;
        Bytes out(length);
        if (d.read66Buffer(172, length, out.data()) != 0)
            return std::nullopt;
        return out;
    }

    testsupport::TempHome home;
    Dalcore d;
};

TEST_F(GatewayEndToEnd, ReadsAndWritesTheTruckThroughTrucksim) {
    ASSERT_EQ(d.openPort(5), 5);
    const auto port = listeningPort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(d.connectionExist(), 0);
    EXPECT_EQ(d.makeNewConnection(0), 0) << "no gateway yet";

    TrucksimGateway trucksim(port);
    ASSERT_EQ(trucksim.firstLine(), "connected");
    // Tried repeatedly, because trucksim can report its connection before the server has taken it
    // into its list.
    ASSERT_TRUE(waitFor([&] { return d.makeNewConnection(0) == 1; }));
    EXPECT_EQ(d.connectionExist(), 1);
    EXPECT_EQ(d.PowerEnable(), 1);
    // 0x100 + 20 is 276, whose low byte is 20.
    EXPECT_EQ(d.setWirelessTimer(0x100 + 20), 1) << "answered; only the low byte counts";
    EXPECT_EQ(d.EnablePowerToKDOR(1), 0);

    d.initMID(172);
    ASSERT_TRUE(requestUntil([&] { d.requestData(142, 172, 234); },
                             [&] { return d.getSoftwareIDLen(142) > 0; }));
    // 19 is the length of the engine's text, 334A*X*386*100*2300, so a text put together only in
    // part does not pass.
    ASSERT_TRUE(requestUntil([&] { d.requestData(128, 172, 234); },
                             [&] { return d.getSoftwareIDLen(128) == 19; }));
    ASSERT_TRUE(requestUntil([&] { d.requestData(128, 172, 190); },
                             [&] { return d.readPID(128, 190) == 2400; }));
    ASSERT_TRUE(requestUntil([&] { d.requestData(128, 172, 247); },
                             [&] { return d.getTotalEHours(128) == 123456u; }));
    d.initMID(142);
    ASSERT_TRUE(
        requestUntil([&] { d.readTable(142, 172); }, [&] { return d.getListLength(142, 0) == 3; }));
    EXPECT_GT(d.numNewMessages(), 0);

    // A table through the directory, written over several messages and read back.
    const auto number = read(
        142, [&] { return d.ramMonitorTableAccess(142, 172, 236, 1, 1, 0); }, 1);
    ASSERT_TRUE(number);
    // The answer 11 is the table number that the write and the read back below pass to
    // tableAccess.
    EXPECT_EQ(*number, Bytes{11});
    Bytes data(30);
    // The values run from 50 to 79: none is zero and no two are equal, so a lost, shifted or
    // swapped part of the message shows in the comparison.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(50 + i);
    d.clear79(142);
    // The third argument is 0 for this write and 1 for the read below. The 30 bytes go to offset
    // 20 and so fill positions 20 to 49.
    ASSERT_EQ(d.tableAccess(142, 172, 0, 11, 20, 30, data.data()), 0);
    std::int16_t ack = -1;
    // Waits for two signs together, status 95 back at 0 and an acknowledgement other than -1. The
    // clear79 before the write makes -1 mean that none has come yet.
    ASSERT_TRUE(waitFor([&] {
        ack = d.get79(142);
        return d.get95status(172) == 0 && ack != -1;
    }));
    EXPECT_EQ(ack, 255);
    const auto table = read(
        142, [&] { return d.tableAccess(142, 172, 1, 11, 0, 64, nullptr); }, 64);
    ASSERT_TRUE(table);
    // The zeros around the written bytes are checked as well, which shows that the write touched
    // nothing before offset 20 or after 49.
    Bytes expected(64, 0);
    std::copy(data.begin(), data.end(), expected.begin() + 20);
    EXPECT_EQ(*table, expected);

    // Closing with the gateway connected is quick, and the gateway sees the server go.
    auto closing = std::async(std::launch::async, [&] { return d.closePort(7); });
    ASSERT_EQ(closing.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(closing.get(), 7);
    const int status = trucksim.waitForEnd();
    // The -1 that waitForEnd gives for a program still running does not pass WIFEXITED, so it
    // fails here as a bad exit status does.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(d.connectionExist(), 0) << "the port word stays 5, and no client is active";
}

// No port has been opened here, so each call has to cope with there being no server and answer 0.
TEST_F(GatewayEndToEnd, GatewayExportsWithoutAServer) {
    EXPECT_EQ(d.makeNewConnection(1), 0);
    EXPECT_EQ(d.EnablePowerToKDOR(1), 0);
    EXPECT_EQ(d.setWirelessTimer(5), 0);
    EXPECT_EQ(d.PowerEnable(), 0);
}

} // namespace

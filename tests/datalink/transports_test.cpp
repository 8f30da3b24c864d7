// The serial and adapter transports, the open and close functions and the link statistics,
// against the simulated truck on a pseudo-terminal and the simulated adapter library.
#include "adapter_transport.h"
#include "j1587_parser.h"
#include "ports.h"
#include "profile.h"
#include "pty_host.h"
#include "serial_transport.h"
#include "sim_adapter.h"
#include "tracelog.h"
#include "transmit_frame.h"
#include "transport_fixture.h"
#include "two_at_once.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using namespace transport_test;
using Bytes = std::vector<std::uint8_t>;

// Takes just the first length bytes, so whatever lies behind them in the record plays no part in a
// comparison.
Bytes bytesOf(const KMessage& r) {
    return Bytes(r.bytes, r.bytes + r.length);
}

// ---- Serial receive frames ----

// L, its complement (or another byte), the tick count, 4 unused bytes, n message bytes.
Bytes serialFrame(std::uint8_t length, std::uint8_t second, std::uint32_t ticks, std::size_t n) {
    // Braces make this a vector of two elements, the length byte and the second byte; parentheses
    // would mean length copies of second.
    Bytes f{length, second};
    for (int i = 0; i < 4; ++i)
        f.push_back(static_cast<std::uint8_t>(ticks >> (8 * i)));
    // The filler is not zero, so a decoder that took these bytes for time or message would give a
    // visibly wrong result. The message bytes count up from 128, which exposes a shift by one.
    f.insert(f.end(), 4, 0xEE);
    for (std::size_t i = 0; i < n; ++i)
        f.push_back(static_cast<std::uint8_t>(128 + i));
    return f;
}

// Builds a well-formed frame. L counts the 8 bytes of ticks and filler as well as the message, so
// L = 20 means 12 message bytes and a frame of 22. For L up to 8 the message is empty, which keeps
// the subtraction from wrapping to a huge size.
Bytes serialFrame(std::uint8_t length, std::uint32_t ticks = 0) {
    return serialFrame(length, static_cast<std::uint8_t>(~length), ticks,
                       length > 8 ? length - 8u : 0u);
}

TEST(SerialFrames, AcceptedOnlyWithTheComplementAndALengthFrom9To157) {
    struct Case {
        const char* what;
        Bytes frame;
        std::optional<std::size_t> length;
    };
    // Valid except for its last byte: L still promises 12 message bytes where 11 are left.
    Bytes cut = serialFrame(20);
    cut.pop_back();
    // Each refused frame breaks one rule where possible. L = 158 comes with its true complement,
    // 0x61, and all 150 message bytes, so the range check alone can refuse it. Likewise 0xEB is
    // the complement of 20, and one flipped bit spoils it.
    const Case cases[] = {
        {"L = 9: one message byte", serialFrame(9), 1},
        {"L = 157: 149 message bytes", serialFrame(157), 149},
        {"L = 8", serialFrame(8), std::nullopt},
        {"L = 158", serialFrame(158, 0x61, 0, 150), std::nullopt},
        {"byte 1 not the complement", serialFrame(20, 0xEB ^ 1, 0, 12), std::nullopt},
        {"fewer bytes returned than L says", cut, std::nullopt},
        {"shorter than the header", Bytes{9, 0xF6, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto record = dalcore::decodeSerialFrame(c.frame);
        ASSERT_EQ(record.has_value(), c.length.has_value()) << c.what;
        if (!record)
            continue;
        EXPECT_EQ(record->length, *c.length) << c.what;
        // The message starts at offset 10, after L, its complement, four tick bytes and four
        // unused ones.
        EXPECT_EQ(bytesOf(*record), Bytes(c.frame.begin() + 10, c.frame.end())) << c.what;
        EXPECT_EQ(record->priority, 0);
    }
}

TEST(SerialFrames, TimeIsTheTickCountIn841MicrosecondTicksWithoutBit31) {
    // The time is ticks * 841 / 1000000, rounded down: with bit 31 removed, 1000000 ticks give
    // 841. The largest count, 0x7FFFFFFF, gives 1806033, and its product with 841 does not fit in
    // 32 bits, so the arithmetic needs a wider type. 1189 ticks come to 0.99995 and give 0, while
    // 1190 reach 1.
    EXPECT_EQ(dalcore::decodeSerialFrame(serialFrame(9, 0x80000000u | 1000000))->time, 841u);
    EXPECT_EQ(dalcore::decodeSerialFrame(serialFrame(9, 0x7FFFFFFFu))->time, 1806033u);
    EXPECT_EQ(dalcore::decodeSerialFrame(serialFrame(9, 1189))->time, 0u) << "truncated";
    EXPECT_EQ(dalcore::decodeSerialFrame(serialFrame(9, 1190))->time, 1u);
}

// ---- Adapter read buffers ----

TEST(AdapterMessages, TimeStampEchoByteAndCount) {
    // The first four bytes are the time stamp, high byte first, 0x00010203. The fifth is the echo
    // byte when echo is on and otherwise the first byte of the message.
    const Bytes buffer{0x00, 0x01, 0x02, 0x03, 0x01, 128, 190, 0x10, 0x27, 0x55, 0x66};
    struct Case {
        const char* what;
        int result;
        dalcore::AdapterOptions options;
        std::optional<Bytes> message;
        std::uint32_t time = 0x00010203;
    };
    // The result counts the time stamp too: 10 leaves 6 message bytes, or 5 once the echo byte is
    // taken off. 0x106 is read as 6 and leaves 2. Halving 0x00010203 drops the remainder and gives
    // 0x00008101. The buffer has 11 bytes, so a result of 12 is refused instead of being cut down
    // to fit.
    const Case cases[] = {
        {"echo on: 10 bytes give 5", 10, {.echo = true}, Bytes{128, 190, 0x10, 0x27, 0x55}},
        {"echo off: 10 bytes give 6", 10, {}, Bytes{0x01, 128, 190, 0x10, 0x27, 0x55}},
        {"only the low byte counts", 0x100 + 6, {}, Bytes{0x01, 128}},
        {"halved time stamps", 5, {.halveTimes = true}, Bytes{0x01}, 0x00008101},
        {"no message byte after the stamp", 4, {}, std::nullopt},
        {"no message byte after the echo byte", 5, {.echo = true}, std::nullopt},
        {"an error", -129, {}, std::nullopt},
        {"nothing read", 0, {}, std::nullopt},
        {"a count beyond the buffer", 12, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto record = dalcore::decodeAdapterMessage(buffer, c.result, c.options);
        ASSERT_EQ(record.has_value(), c.message.has_value()) << c.what;
        if (!record)
            continue;
        EXPECT_EQ(bytesOf(*record), *c.message) << c.what;
        EXPECT_EQ(record->time, c.time) << c.what;
    }
}

TEST(AdapterMessages, AFullBufferKeepsAtMost152Bytes) {
    // After the time stamp 156 bytes remain, more than the limit, so the last 4 are dropped and
    // the length is lowered to match.
    const Bytes buffer(160, 0x80);
    const auto record = dalcore::decodeAdapterMessage(buffer, 160, {});
    ASSERT_TRUE(record);
    EXPECT_EQ(record->length, 152) << "the length says what the record holds";
}

// ---- Link statistics ----

TEST(LinkStatistics, LoadInPercentOfTheBusTime) {
    // A sample holds two loads: the first since counting began, the second since the previous
    // sample that was accepted. The second argument of count and the argument of sample are tick
    // counts in milliseconds.
    dalcore::LinkStatistics stats;
    using Figures = std::array<double, 2>;
    EXPECT_EQ(stats.sample(5000), (Figures{0, 0})) << "nothing received yet";

    // The first count starts the clock at 5000, so a sample at 5999 is one millisecond too early.
    stats.count(10, 5000);
    EXPECT_EQ(stats.sample(5999), (Figures{0, 0})) << "no sample within the first second";
    // 10 bytes of 1.04166 ms and one message gap of 1.25 ms in 1000 ms.
    auto f = stats.sample(6000);
    // 10.4166 + 1.25 = 11.6666 ms busy in 1000 ms, about 1.17 percent. Both figures agree because
    // no earlier sample was accepted.
    EXPECT_NEAR(f[0], (10 * 1.04166 + 1.25) * 100 / 1000, 1e-9);
    EXPECT_NEAR(f[1], f[0], 1e-9);

    // The early sample at 6999 must not restart the interval. At 8000 the second figure therefore
    // covers 2000 ms from 6000, with the 20 new bytes and one gap, while the first covers all 30
    // bytes and two gaps over 3000 ms.
    stats.count(20, 6100);
    EXPECT_EQ(stats.sample(6999), f) << "within a second: the last sample again";
    f = stats.sample(8000);
    EXPECT_NEAR(f[0], (30 * 1.04166 + 2 * 1.25) * 100 / 3000, 1e-9);
    EXPECT_NEAR(f[1], (20 * 1.04166 + 1.25) * 100 / 2000, 1e-9);

    stats.clear();
    EXPECT_EQ(stats.sample(20000), (Figures{0, 0}));
    // Tick counts that wrap between samples.
    stats.count(10, 0xFFFFFF00u);
    // The count came 256 ticks before the wrap and the sample comes at 744 after it. Unsigned
    // subtraction still gives 1000 ms, so the load equals that of the first sample.
    EXPECT_NEAR(stats.sample(1000 - 0x100)[0], (10 * 1.04166 + 1.25) * 100 / 1000, 1e-9);
}

// ---- The serial transport over a pseudo-terminal ----

class SerialLine : public ::testing::Test {
protected:
    // COM1 is mapped to the terminal's slave path in the settings store, so the host has to exist
    // first. The tests compare received messages exactly, which is why the broadcast interval is
    // set before a link is opened.
    void SetUp() override {
        sim::loadProfile(*truck, sim::baseProfile());
        truck->setBroadcastInterval(0ms);
        host = std::make_unique<sim::PtyHost>(truck);
        mapComPort(1, host->slavePath());
    }

    // Members are destroyed in reverse order: the terminal host goes first, then this reference to
    // its truck, and last the home with the settings.
    testsupport::TempHome home;
    std::shared_ptr<sim::Truck> truck = std::make_shared<sim::Truck>();
    std::unique_ptr<sim::PtyHost> host;
};

// One link goes through its whole life here: open, request and reply, hang-up, and a read that
// ends through shutdown. The mode word is 15 after opening and after a good exchange, and 8 after
// a failed read.
TEST_F(SerialLine, FramesBothWaysModeWordsAndAHangUp) {
    dalcore::LinkStatistics stats;
    const auto transport = dalcore::SerialTransport::open(1, stats);
    ASSERT_TRUE(transport);
    EXPECT_EQ(transport->modeWord(), 15u);

    const Bytes request{172, 128, 190, 128};
    const auto frame = dalcore::buildTransmitFrame(dalcore::makeRecord(request));
    std::optional<KMessage> reply;
    // The request is repeated up to five times, since a read may end after its second without a
    // record. Waiting for the truck to have the request separates a send that failed from a reply
    // that did not come.
    for (int attempt = 0; attempt < 5 && !reply; ++attempt) {
        ASSERT_TRUE(transport->send(frame->view()));
        // The truck sees the bare message: the count, priority and checksum that
        // buildTransmitFrame added have been taken off on the way.
        ASSERT_TRUE(truck->waitForReceived([&](const Bytes& m) { return m == request; }, patience));
        reply = transport->recv(1s);
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ(bytesOf(*reply), (Bytes{128, 190, 0x60, 0x09}));
    EXPECT_EQ(transport->modeWord(), 15u);
    // The driver's framing figures, which the link trace's framing line shows.
    const auto counts = transport->framingCounts();
    EXPECT_GE(counts.runs, 1u);
    EXPECT_GE(counts.messages, 1u);

    host->hangUp();
    EXPECT_FALSE(transport->recv(1s));
    EXPECT_EQ(transport->modeWord(), 8u) << "a failed read sets the mode word 8";

    // The hung-up line is not read again and again: the next read waits for the shutdown.
    auto read = std::async(std::launch::async, [&] { return transport->recv(1s); });
    EXPECT_EQ(read.wait_for(200ms), std::future_status::timeout);
    // Shutdown comes from this thread while the other is inside recv, and must wake it. A read
    // that stayed blocked would also hold up the test's end, because the destructor of a future
    // from std::async waits for its task.
    transport->shutdown();
    ASSERT_EQ(read.wait_for(patience), std::future_status::ready);
    EXPECT_FALSE(read.get());
}

// The line pulled from two threads at once while the truck's writer is busy with a long
// message: both return once the line's threads have ended, each joined once. (A second join
// of a thread fails or hangs: a hung hang-up leaves the line to the end of the test program.)
TEST_F(SerialLine, AHangUpFromTwoThreadsAtOnce) {
    // Stands in for the tool by opening the slave end directly. O_NOCTTY keeps the terminal from
    // becoming the controlling terminal of the test process, which could otherwise receive a
    // signal when the line hangs up.
    const int tool = ::open(host->slavePath().c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(tool, 0);
    // 400 bytes keep the writer on the line for about 420 ms once it has written them.
    truck->sendToTool(Bytes(400, 0x80));
    pollfd line{tool, POLLIN, 0};
    // Returns once the first bytes can be read, so the writer is known to be at work when the
    // hang-ups start.
    ASSERT_EQ(::poll(&line, 1, 10000), 1);
    const testsupport::TwoAtOnce hangUps =
        testsupport::twoAtOnce([&host = *host] { host.hangUp(); }, patience,
                               [this] { static_cast<void>(host.release()); });
    ASSERT_TRUE(hangUps.ended) << "a hang-up hangs";
    EXPECT_EQ(hangUps.failures, 0);
    ::close(tool);
}

// /dev/null can be opened but is not a terminal, so it fails at a later step than the missing
// path, and the two system messages differ. Port numbers outside the range are refused with a text
// that names no device path.
TEST_F(SerialLine, PortsThatAreNoLineAreRefused) {
    mapComPort(2, "/dev/null");
    mapComPort(3, (home.root() / "missing").string());
    dalcore::LibraryState state;
    const auto outside = [](int port) {
        return "cannot open port " + std::to_string(port) +
               ": the serial driver has COM1-COM4 only";
    };
    const std::pair<std::int16_t, std::string> refusals[] = {
        {2, "cannot open COM2 (/dev/null): Inappropriate ioctl for device"},
        {3, "cannot open COM3 (" + (home.root() / "missing").string() +
                "): No such file or directory"},
        {0, outside(0)},
        {6, outside(6)},
        {-1, outside(-1)},
    };
    // All refusals use the same state. Each must leave the link stopped, keep the requested number
    // in portWord and replace the reason left by the one before.
    for (const auto& [port, reason] : refusals) {
        SCOPED_TRACE(port);
        EXPECT_EQ(dalcore::openPort(state, port), dalcore::openRefused);
        EXPECT_FALSE(state.linkRunning());
        EXPECT_EQ(state.portWord.load(), port);
        EXPECT_EQ(state.openError(), reason);
    }
    // The same state can still open a good port after the refusals, and success clears the stored
    // reason.
    EXPECT_EQ(dalcore::openPort(state, 1), 1);
    EXPECT_EQ(state.openError(), "");
    EXPECT_TRUE(state.linkRunning());
    EXPECT_EQ(state.transportState.load(), dalcore::transportSerial);
    // closePort hands back its argument, here 77 although port 1 is open, and closes the running
    // link whatever the number.
    EXPECT_EQ(dalcore::closePort(state, 77), 77);
    EXPECT_EQ(state.transportState.load(), dalcore::transportClosed);
}

// Makes the failAt-th thread start of the state fail: no thread, or no memory for its state.
void failThreadStart(dalcore::LibraryState& state, int failAt, bool noMemory = false) {
    // The counter is shared because std::function may copy the lambda; with a counter held by
    // value, each copy would count for itself.
    auto started = std::make_shared<int>(0);
    state.setThreadStarter([started, failAt, noMemory](std::function<void()> body) {
        if (++*started == failAt) {
            if (noMemory)
                throw std::bad_alloc();
            // The exception type that the std::thread constructor throws when the system has no
            // thread to give, so the library meets the same failure as in real use.
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return std::thread(std::move(body));
    });
}

TEST_F(SerialLine, AThreadThatCannotStartLeavesNothingOpen) {
    // The four rounds cover both threads with both kinds of failure: failAt runs 1, 2, 1, 2, and
    // noMemory is false for the first two rounds and true for the last two.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int failAt = attempt % 2 + 1;
        const bool noMemory = attempt >= 2;
        SCOPED_TRACE(failAt == 1 ? "receive thread" : "transmit thread");
        SCOPED_TRACE(noMemory ? "no memory" : "no thread");
        // Both counts are taken before the state exists, so anything that a failed open leaves
        // behind shows up as a surplus.
        const auto descriptors = openDescriptors();
        const auto threads = threadsRunning();
        dalcore::LibraryState state;
        failThreadStart(state, failAt, noMemory);
        // When the second start fails, the receive thread is already running. It has to be stopped
        // and joined before openPort returns, and the driver closed as well.
        EXPECT_EQ(dalcore::openPort(state, 1), dalcore::threadNotStarted);
        EXPECT_FALSE(state.linkRunning());
        EXPECT_LE(openDescriptors(), descriptors) << "the driver and its line are closed";
        EXPECT_TRUE(threadsBackTo(threads));
        // Closing is allowed when no link was opened, and still returns the argument.
        EXPECT_EQ(dalcore::closePort(state, 3), 3);
    }
}

// ---- The adapter transport with the simulated adapter library ----

class AdapterLink : public ::testing::Test {
protected:
    // The simulated adapter is reached by reference and outlives the fixture, so failures,
    // counters and injected reads of an earlier test have to be cleared first. The adapter's files
    // must be in the folder before a test opens the link.
    void SetUp() override {
        adapter.reset();
        adapter.truck().setBroadcastInterval(0ms);
        sim::installAdapter(folder(), simFolder());
    }

    std::filesystem::path folder() const { return home.configDir() / "rp1210"; }

    // The last argument is false here, which turns a refusal by the adapter into openRefused; the
    // adapter's own code is then found in clientId.
    std::int16_t open(bool raw = false, bool echo = false, const char* name = "SIMRP") {
        return dalcore::openAdapter(state, name, "J1708", sim::simDeviceId, raw, echo, false);
    }

    testsupport::TempHome home;
    sim::SimAdapter& adapter = sim::hostedAdapter();
    // Declared last and so destroyed first, while the home that holds the adapter's files still
    // exists.
    dalcore::LibraryState state;
};

TEST_F(AdapterLink, OpenSetsRawModeAndEchoThenLetsEveryMessagePass) {
    using Command = sim::SimAdapter::Command;
    const auto client = open(true, true);
    ASSERT_GE(client, 0);
    ASSERT_LE(client, 127);
    // Raw mode (15) and echo (16) are each switched on with a data byte of 1, then command 3 opens
    // the filter and carries no data. All three go to the client number that the connect returned.
    EXPECT_EQ(adapter.commands(),
              (std::vector<Command>{{15, client, {1}}, {16, client, {1}}, {3, client, {}}}));
    EXPECT_TRUE(state.rawMode.load());
    EXPECT_TRUE(state.echo.load());
    EXPECT_EQ(state.clientId.load(), client);
    EXPECT_EQ(state.transportState.load(), dalcore::transportAdapter);
    dalcore::closePort(state, 0);
    EXPECT_FALSE(adapter.connected());
    EXPECT_EQ(adapter.disconnects(), 1);

    adapter.reset();
    // The same state is opened again without the two modes. Commands 15 and 16 are then not sent
    // at all, and the flags set by the first open must have been cleared.
    const auto second = open();
    EXPECT_EQ(adapter.commands(), (std::vector<Command>{{3, second, {}}}));
    EXPECT_FALSE(state.rawMode.load());
    EXPECT_FALSE(state.echo.load());
}

// The two flags report what the adapter accepted and not what the caller asked for. A refused mode
// does not fail the open.
TEST_F(AdapterLink, ModesTheAdapterRefusesStayOff) {
    adapter.failCommand(15, sim::errCommandNotSupported);
    adapter.failCommand(16, sim::errCommandNotSupported);
    adapter.failCommand(3, sim::errCommandNotSupported);
    ASSERT_GE(open(true, true), 0) << "the filter command's result is not checked";
    EXPECT_FALSE(state.rawMode.load());
    EXPECT_FALSE(state.echo.load());
}

TEST_F(AdapterLink, RefusedAndMissingAdapters) {
    EXPECT_EQ(open(false, false, "OTHER"), dalcore::adapterNotLoaded) << "not in the list";
    EXPECT_EQ(open(false, false, "../sim/simrp1210"), dalcore::adapterNotLoaded);
    EXPECT_EQ(dalcore::openAdapter(state, nullptr, "J1708", 1, 0, 0, false),
              dalcore::adapterNotLoaded);
    // None of the three names got as far as a connect: they were turned down before or during
    // loading.
    EXPECT_EQ(adapter.connects(), 0);

    // From here on the library loads and the refusal is the adapter's. With the last argument
    // false the result is openRefused; with true, as in the next call, the adapter's error code is
    // returned.
    EXPECT_EQ(dalcore::openAdapter(state, "SIMRP", "J1939", 1, 0, 0, false), dalcore::openRefused);
    EXPECT_EQ(dalcore::openAdapter(state, "SIMRP", "J1708", 2, 0, 0, true), sim::errInvalidDevice)
        << "the adapter's own result";
    adapter.failConnect(sim::errHardwareNotResponding);
    EXPECT_EQ(open(), dalcore::openRefused);
    EXPECT_EQ(state.clientId.load(), sim::errHardwareNotResponding);
    EXPECT_FALSE(state.linkRunning());
    EXPECT_FALSE(adapter.connected());

    // A library without one of the eight entry points.
    sim::installAdapter(folder(), simFolder(), "SIMPART", "simrp1210_partial.so");
    // Clears the planned connect failure, so the refusal that follows can come from loading alone.
    adapter.failConnect(0);
    EXPECT_EQ(open(false, false, "SIMPART"), dalcore::adapterNotLoaded);
    // The three connects are those for J1939, for device 2 and for the adapter that does not
    // respond.
    EXPECT_EQ(adapter.connects(), 3) << "the partial library was never asked";
}

TEST_F(AdapterLink, TheLoadersReasonIsKeptAndTraced) {
    namespace fs = std::filesystem;
    const fs::path list = folder() / "RP121032.INI";
    const fs::path library = folder() / "SIMRP.so";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* name;
        std::string reason; // empty: none
    };
    // The expected reasons are beginnings of the full text, because the loader's own message or
    // the name of the entry point follows.
    const Case cases[] = {
        {"not listed", [] {}, "OTHER", "adapter \"OTHER\" is not listed in " + list.string()},
        {"a path", [] {}, "../sim/simrp1210",
         "\"../sim/simrp1210\" is not an adapter library name; only listed adapters are loaded"},
        {"no library name", [] {}, nullptr, ""},
        {"a file that is not a library",
         [&] {
             // Removing the file first makes the stream create a new one instead of writing into
             // the installed library. The temporary stream closes at once, so the text is on disk
             // before the open.
             fs::remove(library);
             std::ofstream(library) << "not a library";
         },
         "SIMRP", "cannot load adapter library " + library.string() + ": "},
        {"no library file", [&] { fs::remove(library); }, "SIMRP",
         "adapter library " + library.string() + " is missing"},
        {"an entry point missing",
         [&] { sim::installAdapter(folder(), simFolder(), "SIMPART", "simrp1210_partial.so"); },
         "SIMPART",
         "adapter library " + (folder() / "SIMPART.so").string() +
             " lacks the entry point RP1210_"},
    };
    const fs::path log = dalcore::tracelog::folder() / dalcore::tracelog::socketLogName;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The preparations build on each other in the one folder: SIMRP.so is first replaced by
        // text and then removed, and stays gone until the adapter is installed again after the
        // loop. Changing the order of the cases can change their outcome.
        c.prepare();
        // The log is appended to, so it is deleted to leave just this attempt's text.
        fs::remove(log);
        EXPECT_EQ(dalcore::openAdapter(state, c.name, "J1708", sim::simDeviceId, 0, 0, true),
                  dalcore::adapterNotLoaded);
        const std::string kept = state.openError();
        EXPECT_EQ(kept.substr(0, c.reason.size()), c.reason);
        // An empty expected reason matches the beginning of any text, so the case without a name
        // needs this check to prove that no reason was stored.
        EXPECT_EQ(kept.empty(), c.reason.empty());
        std::ifstream in(log, std::ios::binary);
        const std::string traced((std::istreambuf_iterator<char>(in)), {});
        if (c.reason.empty()) {
            EXPECT_EQ(traced, "") << "no library name: nothing loaded, nothing to tell";
        } else {
            // The date text (24 characters and the line end), then the reason.
            ASSERT_GT(traced.size(), 26u) << traced;
            EXPECT_EQ(traced.substr(24, 2), "\r\n") << traced;
            EXPECT_EQ(traced.substr(26), "adapter not loaded: " + kept);
        }
    }

    // A refusal by the adapter itself gives its code; an open that works leaves no reason.
    sim::installAdapter(folder(), simFolder());
    // Three opens in a row on one state: the adapter's refusal sets the reason, the unlisted name
    // replaces it, and the successful open empties it.
    adapter.failConnect(sim::errHardwareNotResponding);
    EXPECT_EQ(open(), dalcore::openRefused);
    EXPECT_EQ(state.openError(), "the adapter \"SIMRP\" (Simulated K-DOR III truck) refused the "
                                 "connection to device 1 \"Simulated truck\" (error 142)");
    EXPECT_EQ(open(false, false, "OTHER"), dalcore::adapterNotLoaded);
    adapter.failConnect(0);
    EXPECT_GE(open(), 0);
    EXPECT_EQ(state.openError(), "");
    dalcore::closePort(state, 0);
}

// The adapter's refusal names the adapter: its INI name, the vendor's name where its INI gives
// one, and the device, with the device's name where the INI lists it.
TEST_F(AdapterLink, TheAdaptersRefusalNamesTheAdapterAndTheDevice) {
    struct Case {
        const char* what;
        bool vendorNamed;
        std::int16_t device;
        std::string reason;
    };
    const Case cases[] = {
        {"a listed device", true, sim::simDeviceId,
         "the adapter \"SIMRP\" (Simulated K-DOR III truck) refused the connection to device 1 "
         "\"Simulated truck\" (error 142)"},
        {"a device the INI does not list", true, 7,
         "the adapter \"SIMRP\" (Simulated K-DOR III truck) refused the connection to device 7 "
         "(error 142)"},
        {"a vendor INI without the vendor's name", false, sim::simDeviceId,
         "the adapter \"SIMRP\" refused the connection to device 1 \"Simulated truck\" "
         "(error 142)"},
    };
    adapter.failConnect(sim::errHardwareNotResponding);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Installing again in each round undoes the change made to the INI file by an earlier one.
        sim::installAdapter(folder(), simFolder());
        if (!c.vendorNamed) {
            std::ifstream in(folder() / "SIMRP.INI", std::ios::binary);
            std::string ini((std::istreambuf_iterator<char>(in)), {});
            const auto name = ini.find("Name=Simulated K-DOR III truck");
            // Without a match, replace would throw an exception for the position; the assertion
            // stops the test with a clear failure instead.
            ASSERT_NE(name, std::string::npos);
            // The key stays and its value becomes empty, so this covers an INI that has the entry
            // but gives no name. The reason must then leave out the parentheses too.
            ini.replace(name, std::string("Name=Simulated K-DOR III truck").size(), "Name=");
            std::ofstream(folder() / "SIMRP.INI", std::ios::binary | std::ios::trunc) << ini;
        }
        EXPECT_EQ(dalcore::openAdapter(state, "SIMRP", "J1708", c.device, 0, 0, false),
                  dalcore::openRefused);
        EXPECT_EQ(state.openError(), c.reason);
    }
    // Removes the planned failure and restores the full INI file.
    adapter.failConnect(0);
    sim::installAdapter(folder(), simFolder());
}

TEST_F(AdapterLink, AThreadThatCannotStartDisconnectsTheClient) {
    for (const bool noMemory : {false, true})
        for (int failAt : {1, 2}) {
            SCOPED_TRACE(failAt == 1 ? "receive thread" : "transmit thread");
            SCOPED_TRACE(noMemory ? "no memory" : "no thread");
            adapter.reset();
            const auto threads = threadsRunning();
            // Each round has its own state, since a thread starter stays set once given and its
            // count must begin at zero.
            dalcore::LibraryState failing;
            failThreadStart(failing, failAt, noMemory);
            EXPECT_EQ(dalcore::openAdapter(failing, "SIMRP", "J1708", 1, 0, 0, false),
                      dalcore::threadNotStarted);
            EXPECT_EQ(failing.openError(), "the datalink's threads could not be started");
            EXPECT_FALSE(failing.linkRunning());
            // The threads fail after the adapter has been loaded, so a client that was already
            // connected must be disconnected, or the adapter would still count it.
            EXPECT_FALSE(adapter.connected());
            EXPECT_TRUE(threadsBackTo(threads));
        }
}

TEST_F(AdapterLink, SendsThePriorityAndTheMessage) {
    ASSERT_GE(open(true), 0);
    KMessage record = dalcore::makeRecord(Bytes{172, 128, 234, 142});
    record.priority = 0x0306; // only the low byte is sent
    state.sendKMessage(record);
    // The message is handed to the transmit thread, so the test waits until the truck has it
    // before looking at the adapter's list of sends.
    ASSERT_TRUE(adapter.truck().waitForReceived(
        [](const Bytes& m) {
            return m == Bytes{172, 128, 234, 142};
        },
        patience));
    ASSERT_EQ(adapter.sends().size(), 1u);
    // The 6 is the low byte of 0x0306. Neither a count nor a checksum is added, unlike in the
    // frames for the serial line.
    EXPECT_EQ(adapter.sends()[0], (Bytes{6, 172, 128, 234, 142}))
        << "raw mode passes no more bytes than the priority and the message";
}

TEST_F(AdapterLink, EchoedMessagesAndRepliesReachTheRing) {
    ASSERT_GE(open(false, true), 0);
    state.sendKMessage(dalcore::makeRecord(Bytes{172, 128, 190, 128}));
    std::vector<Bytes> got;
    // Each poll empties the ring, which readKMessage signals with a negative result, and the
    // records collect in got across polls. The echo has to come before the reply.
    ASSERT_TRUE(waitFor([&] {
        KMessage r{};
        while (state.readKMessage(&r) >= 0)
            got.push_back(bytesOf(r));
        return got.size() >= 2;
    }));
    EXPECT_EQ(got[0], (Bytes{172, 128, 190, 128})) << "the echo, without its echo byte";
    EXPECT_EQ(got[1], (Bytes{128, 190, 0x60, 0x09}));
}

TEST_F(AdapterLink, ReadsThatDeliverNothingAreDropped) {
    // The reads are queued before the link opens, so they are the first that the receive thread
    // gets, in this order.
    adapter.injectRead(4, {0, 0, 0, 1});                             // no message byte
    adapter.injectRead(200, {0, 0, 0, 2, 128, 84, 1});               // count beyond the buffer
    adapter.injectRead(-sim::errHardwareNotResponding, {});          // an error
    adapter.injectRead(8, {0, 0, 0x01, 0x00, 128, 190, 0x10, 0x27}); // a message
    ASSERT_GE(open(), 0);
    KMessage r{};
    ASSERT_TRUE(waitFor([&] { return state.readKMessage(&r) >= 0; }));
    EXPECT_EQ(bytesOf(r), (Bytes{128, 190, 0x10, 0x27}));
    EXPECT_EQ(r.time, 256u);
    // The good message was queued last. Once it has arrived the three before it have been handled,
    // so an empty ring now proves that they were dropped.
    EXPECT_EQ(state.readKMessage(&r), -1) << "nothing else entered the ring";
}

// Reads and sends both fail from the start. The link must stay open, pause between its failed
// reads, and still end both threads when it is closed.
TEST_F(AdapterLink, AFailingAdapterIsNotPolledWithoutPauseAndClosesCleanly) {
    adapter.failRead(sim::errHardwareNotResponding);
    adapter.failSend(sim::errHardwareNotResponding);
    const auto threads = threadsRunning();
    // The clock starts before the link does and stops after the count is taken, so every read
    // counted falls inside the time measured.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_GE(open(), 0);
    state.sendKMessage(dalcore::makeRecord(Bytes{172, 128, 234, 142}));
    // Three reads show that the thread goes on after a failure. The sleep that follows gives a
    // loop without a pause time to run up a count far beyond the limit.
    ASSERT_TRUE(waitFor([&] { return adapter.readCalls() >= 3; }));
    std::this_thread::sleep_for(300ms);
    const auto reads = adapter.readCalls();
    // The division drops the pause in progress. After 3.5 pauses, for example, reads can have
    // begun at 0, 1, 2 and 3, which makes 4, and the limit of 2 + 3 = 5 leaves one to spare.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // One read per pause at most, plus the first.
    EXPECT_LE(reads, 2 + elapsed / dalcore::AdapterTransport::failedReadPause);
    dalcore::closePort(state, 0);
    EXPECT_FALSE(state.linkRunning());
    EXPECT_FALSE(adapter.connected());
    EXPECT_TRUE(threadsBackTo(threads));
}

} // namespace

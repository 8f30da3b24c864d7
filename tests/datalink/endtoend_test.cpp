// dalcore.so loaded with dlopen and bound by name, as the programs do, reading the simulated
// truck through the RP1210A adapter (simrp1210.so), through the serial driver on a
// pseudo-terminal, and through the trucksim program.
#include "dalcore.h"
#include "dalcore_library.h"
#include "profile.h"
#include "pty_host.h"
#include "sanitizers.h"
#include "sim_adapter.h"
#include "transport_fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace transport_test;
using Bytes = std::vector<std::uint8_t>;

// The tests' own address on the bus: the asking side in requestData, readTable and clearTable, and
// the first byte of what the truck then receives, as in {172, 128, 234, 142}.
constexpr std::uint32_t tool = 172;

// Expanded twice inside Dalcore: once to declare a member pointer per name, once to bind it. A
// name added here gets both, but it must also be declared in dalcore.h, since the pointer's type
// is taken from that declaration.
#define DALCORE_FUNCTIONS(X)                                                                       \
    X(openPort)                                                                                    \
    X(openRP1210)                                                                                  \
    X(openRP1210A)                                                                                 \
    X(closePort)                                                                                   \
    X(getOpenError)                                                                                \
    X(setbaud)                                                                                     \
    X(connectionExist)                                                                             \
    X(getStats)                                                                                    \
    X(PowerEnable)                                                                                 \
    X(sendKMessage)                                                                                \
    X(readKMessage)                                                                                \
    X(flushNewMessages)                                                                            \
    X(initMID)                                                                                     \
    X(checkMID)                                                                                    \
    X(readMIDMessage)                                                                              \
    X(requestData)                                                                                 \
    X(readPID)                                                                                     \
    X(getClock)                                                                                    \
    X(getDate)                                                                                     \
    X(getSoftwareID)                                                                               \
    X(getSoftwareIDLen)                                                                            \
    X(clearSoftwareID)                                                                             \
    X(getComponentID)                                                                              \
    X(getComponentIDLen)                                                                           \
    X(getTotalEHours)                                                                              \
    X(readTable)                                                                                   \
    X(clearTable)                                                                                  \
    X(getListLength)                                                                               \
    X(getList)

// The built dalcore.so with its exports bound by name.
class Dalcore {
public:
    // The pointers are null until this body runs. lib_ is already constructed by then, although it
    // is declared after them, so binding through it works here.
    Dalcore() {
// The macro argument is used in two forms: plain, it is the member pointer to fill; with #, it is
// the export's name as a string to look up.
#define BIND(name) lib_.bind(name, #name);
        DALCORE_FUNCTIONS(BIND)
#undef BIND
    }

// The leading :: is needed because the member has the same name as the global function. decltype
// does not evaluate its operand, so the test takes the signature from the header without linking
// against the function.
#define DECLARE(name) decltype(&::name) name = nullptr;
    DALCORE_FUNCTIONS(DECLARE)
#undef DECLARE

private:
    dalcore_test::DalcoreLibrary lib_;
};

// Repeats a request until its answer is in the store: a message can be lost on the line.
template <class Request, class Done> bool requestUntil(Request request, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // The deadline is tested between rounds, so a round begun just before it still gets its full
    // wait, and the call can last up to about 700 ms longer than patience.
    while (std::chrono::steady_clock::now() < deadline) {
        request();
        // The condition is polled for 700 ms before the request goes out again. A late answer to
        // an earlier request therefore counts as well as one to the latest.
        if (waitFor(done, 700ms))
            return true;
    }
    return false;
}

Bytes softwareId(Dalcore& d, std::uint32_t mid) {
    Bytes id(255);
    const auto n = d.getSoftwareID(mid, static_cast<std::int16_t>(id.size()), id.data());
    // The result is the number of bytes written. Zero or a negative result gives an empty vector;
    // casting a negative number straight to size_t would ask for an enormous one.
    id.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return id;
}

Bytes componentId(Dalcore& d, std::uint32_t mid) {
    Bytes id(255);
    const auto n = d.getComponentID(mid, static_cast<std::int16_t>(id.size()), id.data());
    // Trimmed as in softwareId: no component id, or an error, comes back as an empty vector.
    id.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return id;
}

Bytes bytesOf(const std::string& text) {
    // The characters alone, without a terminating zero, so the result compares equal to an id read
    // from the library.
    return Bytes(text.begin(), text.end());
}

std::vector<DiagnosticCodeEntry> faultList(Dalcore& d, std::uint32_t mid) {
    std::vector<DiagnosticCodeEntry> items(256);
    const auto n = d.getList(mid, items.data(), 0, 256);
    // Cut to the entries filled in, so that size() is the number of codes and a failed call gives
    // an empty list.
    items.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return items;
}

// Asks the controller for its fault list until its reply is in: the list has count codes.
// The controller's store is made first, as a caller does for a controller not heard yet.
bool readFaults(Dalcore& d, std::uint32_t mid, int count) {
    d.initMID(mid);
    // The length must equal count exactly, so a list that is too long times out just like a
    // missing one. A count of 0 is no proof of a reply, because a list not yet received can have
    // that length too; readTheDefaultTruck checks the empty controller by its message instead.
    return requestUntil([&] { d.readTable(mid, tool); },
                        [&] { return d.getListLength(mid, 0) == count; });
}

// What a program reads of the default truck, through whichever transport is open: software
// and component ids, live values, totals, clock and date, fault lists; then a clear.
void readTheDefaultTruck(Dalcore& d) {
    d.initMID(tool);

    // The pattern used throughout: ask, then poll the store. This request travels as {172, 128,
    // 234, 142}: sender, request, wanted parameter, and the controller that is to answer.
    ASSERT_TRUE(requestUntil([&] { d.requestData(142, tool, 234); },
                             [&] { return d.getSoftwareIDLen(142) > 0; }));
    Bytes vecu = bytesOf("7QZ341B03");
    // The controller's id ends in a byte of 255 that the library hands on unchanged, so nine
    // characters are expected as ten bytes.
    vecu.push_back(255);
    EXPECT_EQ(softwareId(d, 142), vecu);

    // The engine's software id is too long for one message: it comes in PID 192 sections.
    ASSERT_TRUE(requestUntil([&] { d.requestData(128, tool, 234); },
                             [&] { return d.getSoftwareIDLen(128) > 0; }));
    // These 19 characters, with the sender, parameter, count and checksum bytes, would make 23
    // bytes, over the 21 that J1708 allows in a message. The comparison shows that the sections
    // were joined in order with nothing between them.
    EXPECT_EQ(softwareId(d, 128), bytesOf("334A*X*386*100*2300"));
    ASSERT_TRUE(requestUntil([&] { d.requestData(128, tool, 243); },
                             [&] { return d.getComponentIDLen(128) > 0; }));
    EXPECT_EQ(componentId(d, 128), bytesOf("KLV*E7*6H0012345*"));

    // 2400 is the raw number from the message, low byte first and unscaled: 0x60 + 0x09 * 256 = 96
    // + 2304.
    ASSERT_TRUE(requestUntil([&] { d.requestData(128, tool, 190); },
                             [&] { return d.readPID(128, 190) == 2400; }));
    ASSERT_TRUE(requestUntil([&] { d.requestData(128, tool, 247); },
                             [&] { return d.getTotalEHours(128) == 123456u; }));

    // Starts as zeros so that the wait can tell when a date has arrived: a return of 0 is not
    // taken as enough, and a real month is at least 1.
    std::array<std::uint8_t, 3> date{};
    ASSERT_TRUE(requestUntil([&] { d.requestData(142, tool, 252); },
                             [&] { return d.getDate(142, date.data()) == 0 && date[1] != 0; }));
    // 2024-06-01 from 12:30 UTC on: day 1 in its third quarter, June, 2024 - 1985.
    EXPECT_EQ(date, (std::array<std::uint8_t, 3>{3, 6, 39}));
    // The same wait as for the date, on the hour. It works because the truck's clock starts at 12;
    // with an hour of 0 the condition would not be met.
    std::array<std::uint8_t, 3> clock{};
    ASSERT_TRUE(requestUntil([&] { d.requestData(142, tool, 251); },
                             [&] { return d.getClock(142, clock.data()) == 0 && clock[2] != 0; }));
    // The hour stays 12 for the first 29 minutes and 50 seconds after the start at 12:30:10, far
    // longer than the reads take. The seconds are left unchecked because they move.
    EXPECT_EQ(clock[2], 12);
    EXPECT_GE(clock[1], 30) << "the truck's clock runs from 12:30:10";

    // Three codes, of which one is active. The second argument of getListLength picks the count: 0
    // gives the whole list (3), 1 the active codes (1).
    ASSERT_TRUE(readFaults(d, 142, 3));
    const auto vecuFaults = faultList(d, 142);
    ASSERT_EQ(vecuFaults.size(), 3u);
    EXPECT_EQ(vecuFaults[0].pid, 84);
    EXPECT_EQ(vecuFaults[0].fmi, 2);
    EXPECT_EQ(vecuFaults[0].active, 0);
    EXPECT_EQ(vecuFaults[0].count, 3);
    EXPECT_EQ(vecuFaults[1].sid, 251);
    EXPECT_EQ(vecuFaults[1].active, 1);
    EXPECT_EQ(d.getListLength(142, 1), 1) << "one active code";

    ASSERT_TRUE(readFaults(d, 128, 6)) << "a list in PID 192 sections";
    // 439 does not fit in one byte (439 = 256 + 183), so this entry shows that the extended
    // numbering was decoded and not cut to 183.
    EXPECT_EQ(faultList(d, 128)[3].pid, 439) << "an expansion code";
    for (std::uint32_t mid : {136u, 143u, 190u, 219u})
        ASSERT_TRUE(readFaults(d, mid, 1)) << mid;
    // A controller with an empty list answers too.
    d.initMID(130);
    // An empty list has length 0 with or without a reply, so the wait is for the message itself:
    // controller 130, parameter 194, and a count of 0 data bytes.
    KMessage answer{};
    ASSERT_TRUE(requestUntil([&] { d.readTable(130, tool); },
                             [&] { return d.readMIDMessage(130, &answer) >= 0; }));
    EXPECT_EQ(Bytes(answer.bytes, answer.bytes + answer.length), (Bytes{130, 194, 0}));
    EXPECT_EQ(d.getListLength(130, 0), 0);

    // Two effects are checked apart: the local list is empty at once, and a fresh read then brings
    // one code. Had the truck ignored the clear, the read would bring three codes again and
    // readFaults would time out.
    d.clearTable(142, tool);
    EXPECT_EQ(d.getListLength(142, 0), 0) << "emptied before any answer";
    ASSERT_TRUE(readFaults(d, 142, 1)) << "only the active code is left";
    EXPECT_EQ(faultList(d, 142)[0].sid, 251);
}

// The base truck with its clock running from 2024-06-01 12:30:10 UTC, so that the clock
// read of it is known.
std::string defaultTruckAtAFixedTime() {
    std::string profile(sim::baseProfile());
    const std::string now = "\"clock\": \"now\"";
    const auto at = profile.find(now);
    // The search needs this exact spelling and spacing in the base profile. If it is not found,
    // the profile is returned unchanged, and the fixed date and hour expected by
    // readTheDefaultTruck no longer hold.
    if (at != std::string::npos)
        profile.replace(at, now.size(), "\"clock\": \"2024-06-01T12:30:10Z\"");
    return profile;
}

// Shared setup: a temporary home holding the adapter's configuration, the simulated adapter, and a
// freshly bound dalcore for each test. The adapter object is obtained by reference and is the one
// the loaded adapter library uses, so failures, timestamps and truck settings made here take
// effect behind dalcore's calls.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier test left in the shared adapter. Tests count on this:
        // CloseTwiceAndBeforeAnyOpen, for instance, expects its first disconnect to be number 1.
        adapter.reset();
        sim::loadProfile(adapter.truck(), defaultTruckAtAFixedTime());
        sim::installAdapter(home.configDir() / "rp1210", simFolder());
    }

    // Returns openRP1210's result unchanged: a client number from 0 up, or a negative code such as
    // -7 or -9.
    std::int16_t openAdapter(std::int16_t echo = 0, const char* name = "SIMRP") {
        return dalcore.openRP1210(name, "J1708", sim::simDeviceId, 0, echo);
    }

    // Declared before dalcore and so destroyed after it: the folder is still there while the
    // library is being let go.
    testsupport::TempHome home;
    sim::SimAdapter& adapter = sim::hostedAdapter();
    Dalcore dalcore;
};

TEST_F(EndToEnd, TheAdapterLibraryIsTheOneTheTestReaches) {
    // The remaining tests set up the adapter object directly, while dalcore reaches it through
    // this file. If loading the file gave a second object, those settings would have no effect on
    // what dalcore sees; comparing the two addresses rules that out.
    void* handle = dlopen((simFolder() / "simrp1210.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto host = reinterpret_cast<sim::SimAdapter* (*)()>(dlsym(handle, "simrp1210_host"));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host(), &adapter);
    dlclose(handle);
}

TEST_F(EndToEnd, ReadsTheTruckThroughTheAdapter) {
    const auto client = openAdapter();
    ASSERT_GE(client, 0);
    readTheDefaultTruck(dalcore);
    // The clear made near the end of readTheDefaultTruck, as the truck got it: sender 172,
    // parameter 195, three data bytes, the first of them the controller 142. The count below shows
    // that it was carried out once.
    EXPECT_TRUE(adapter.truck().waitForReceived(
        [](const Bytes& m) { return m == Bytes{172, 195, 3, 142, 0, 128}; }, patience));
    EXPECT_EQ(adapter.truck().controller(142)->clearRequests(), 1);
    // closePort gives back its argument whatever was opened, so the 9 merely shows which call the
    // result belongs to.
    EXPECT_EQ(dalcore.closePort(9), 9);
    EXPECT_FALSE(adapter.connected());
}

TEST_F(EndToEnd, ReadsTheTruckThroughTheSerialLine) {
    // The serial line has a truck of its own, apart from the adapter's, so it needs the fixed-time
    // profile loaded as well.
    auto truck = std::make_shared<sim::Truck>();
    sim::loadProfile(*truck, defaultTruckAtAFixedTime());
    sim::PtyHost host(truck);
    // Must come before openPort(1), which is to find the pseudo-terminal under this port number.
    mapComPort(1, host.slavePath());
    ASSERT_EQ(dalcore.openPort(1), 1);
    readTheDefaultTruck(dalcore);
    EXPECT_TRUE(truck->waitForReceived(
        [](const Bytes& m) { return m == Bytes{172, 195, 3, 142, 0, 128}; }, patience));
    EXPECT_EQ(dalcore.closePort(1), 1);
}

// trucksim started as a program; ends with its process.
class Trucksim {
public:
    explicit Trucksim(const std::filesystem::path& profile) {
        int out[2];
        // Close-on-exec drops both original pipe ends when trucksim starts. The copy that dup2
        // puts on standard output does not inherit the flag and stays open.
        if (pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        const auto program = simFolder() / "trucksim";
        pid_ = fork();
        if (pid_ == 0) {
            // Set in the child before exec and kept across it, so that trucksim is killed even if
            // the test dies without running the destructor.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], STDOUT_FILENO);
            execl(program.c_str(), "trucksim", "--pty", profile.c_str(), nullptr);
            // Reached when exec fails. _exit skips the exit handlers and stream buffers copied
            // from the test process; the parent then reads end of file and is left with an empty
            // path.
            _exit(127);
        }
        // The parent must give up its copy of the write end, or reading would not report end of
        // file once the child has gone.
        close(out[1]);
        out_ = out[0];
        // The first line is the tty path.
        const auto deadline = std::chrono::steady_clock::now() + patience;
        char c = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            // Waits in steps of 100 ms so that the deadline is looked at even if the program
            // prints nothing. A timeout or an interrupted poll just goes round again.
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            // Reading byte by byte stops exactly at the newline. End of file or an error also ends
            // the loop, leaving whatever was read so far, which is why the test checks the path's
            // start.
            if (read(out_, &c, 1) != 1 || c == '\n')
                break;
            path_ += c;
        }
    }
    // The read end is closed after the program has ended; closed earlier, a further write to its
    // standard output would raise SIGPIPE in it.
    ~Trucksim() {
        stop();
        close(out_);
    }
    // A copy would signal the same process and close the same descriptor a second time.
    Trucksim(const Trucksim&) = delete;
    Trucksim& operator=(const Trucksim&) = delete;

    const std::string& path() const { return path_; }

    // Ends the program; its exit status.
    int stop() {
        // Makes a second call harmless: the destructor after an explicit stop() gets the stored
        // status. It also keeps kill from being called with -1, which would signal every process
        // the user may signal.
        if (pid_ <= 0)
            return status_;
        kill(pid_, SIGTERM);
        // Blocks until the program has ended and collects it, so no zombie remains. The value is
        // the raw wait status, to be read with WIFEXITED and WEXITSTATUS.
        waitpid(pid_, &status_, 0);
        pid_ = -1;
        return status_;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = -1;
    std::string path_;
};

TEST_F(EndToEnd, ReadsTheTruckThroughTrucksimAndSurvivesItsEnd) {
    const auto profile = home.root() / "default-at-a-fixed-time.json";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before trucksim opens it.
    std::ofstream(profile) << defaultTruckAtAFixedTime();
    Trucksim trucksim(profile);
    ASSERT_EQ(trucksim.path().rfind("/dev/", 0), 0u) << trucksim.path();
    mapComPort(1, trucksim.path());
    // Counted before the port is opened, so that the check at the end covers the threads the open
    // adds.
    const auto threads = threadsRunning();
    ASSERT_EQ(dalcore.openPort(1), 1);
    readTheDefaultTruck(dalcore);

    // The line goes away under a blocked read.
    const int status = trucksim.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The same request that requestData(142, tool, 234) makes, built by hand and sent into the
    // dead line. Its result is not checked; what matters is that the close afterwards still
    // returns and the threads end.
    KMessage record = {};
    record.length = 4;
    record.priority = 8;
    std::copy_n(Bytes{172, 128, 234, 142}.begin(), 4, record.bytes);
    dalcore.sendKMessage(&record);
    EXPECT_EQ(dalcore.closePort(2), 2);
    EXPECT_TRUE(threadsBackTo(threads));
}

TEST_F(EndToEnd, CloseIsQuickWithABlockedReadAndLeavesNoThread) {
    auto truck = std::make_shared<sim::Truck>();
    truck->setBroadcastInterval(0ms); // a quiet bus: the read blocks
    sim::PtyHost host(truck);
    mapComPort(1, host.slavePath());
    // Both trucks are silenced, since the loop below opens the serial line first and the adapter
    // second, and each read has to block.
    adapter.truck().setBroadcastInterval(0ms);
    const auto threads = threadsRunning();
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "serial" : "adapter");
        ASSERT_GE(way == 0 ? dalcore.openPort(1) : openAdapter(), 0);
        std::this_thread::sleep_for(50ms); // the receive thread is in its read
        // Closing on another thread lets the test put a limit of 5 s on it; called directly, a
        // close stuck behind the blocked read would give no result to check.
        auto closing = std::async(std::launch::async, [&] { return dalcore.closePort(5); });
        ASSERT_EQ(closing.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(closing.get(), 5);
        EXPECT_TRUE(threadsBackTo(threads));
    }
}

TEST_F(EndToEnd, CloseTwiceAndBeforeAnyOpen) {
    // With nothing opened yet the argument still comes back, even a negative one, so a negative
    // result from closePort is no sign of failure.
    EXPECT_EQ(dalcore.closePort(-4), -4);
    ASSERT_GE(openAdapter(), 0);
    EXPECT_EQ(dalcore.closePort(1), 1);
    EXPECT_EQ(adapter.disconnects(), 1);
    EXPECT_EQ(dalcore.closePort(2), 2) << "the second close only returns its argument";
    EXPECT_EQ(adapter.disconnects(), 1);
    EXPECT_EQ(dalcore.checkMID(172), 0);
}

TEST_F(EndToEnd, RefusedConnections) {
    EXPECT_EQ(openAdapter(0, "NOSUCH"), -7);
    // One failure seen through both entry points: openRP1210 turns it into -9, while openRP1210A
    // passes on the adapter's own error code.
    adapter.failConnect(sim::errHardwareNotResponding);
    EXPECT_EQ(openAdapter(), -9);
    EXPECT_EQ(dalcore.openRP1210A("SIMRP", "J1708", 1, 0, 0), sim::errHardwareNotResponding);
    // This path can be opened but is not a terminal, so the refusal comes from setting up the line
    // and not from a missing file.
    mapComPort(2, "/dev/null");
    EXPECT_EQ(dalcore.openPort(2), -9);
    EXPECT_EQ(dalcore.closePort(3), 3);

    sim::installAdapter(home.configDir() / "rp1210", simFolder(), "SIMPART",
                        "simrp1210_partial.so");
    // Lifts the connect failure set above, so that -7 can come from the library's missing entry
    // point alone.
    adapter.failConnect(0);
    EXPECT_EQ(openAdapter(0, "SIMPART"), -7) << "an entry point is missing";
}

TEST_F(EndToEnd, TheLoadersReasonForARefusedAdapter) {
    char text[256];
    EXPECT_EQ(dalcore.getOpenError(text, sizeof text), 0) << "nothing before any open";
    EXPECT_EQ(dalcore.openRP1210A("NOSUCH", "J1708", sim::simDeviceId, 0, 0), -7);
    const std::string reason = "adapter \"NOSUCH\" is not listed in " +
                               (home.configDir() / "rp1210" / "RP121032.INI").string();
    EXPECT_EQ(dalcore.getOpenError(text, sizeof text), static_cast<std::int16_t>(reason.size()));
    EXPECT_EQ(std::string(text), reason);

    // A short buffer gets the start of the reason; the length is the whole reason's.
    std::array<char, 8> shortText{};
    // Filled with a visible character so that the terminator must come from the call. Eight bytes
    // hold seven characters and the zero, here "adapter".
    shortText.fill('x');
    EXPECT_EQ(dalcore.getOpenError(shortText.data(), shortText.size()),
              static_cast<std::int16_t>(reason.size()));
    EXPECT_EQ(std::string(shortText.data()), reason.substr(0, 7));
    // With a size of 0 the call just reports the length, so a caller can size its buffer first;
    // the null pointer is then accepted.
    EXPECT_EQ(dalcore.getOpenError(nullptr, 0), static_cast<std::int16_t>(reason.size()));
    shortText.fill('x');
    EXPECT_EQ(dalcore.getOpenError(shortText.data(), 0), static_cast<std::int16_t>(reason.size()));
    EXPECT_EQ(shortText[0], 'x') << "nothing written without room";

    // The next open starts afresh.
    ASSERT_GE(dalcore.openRP1210A("SIMRP", "J1708", sim::simDeviceId, 0, 0), 0);
    // A successful open clears the earlier reason. The buffer still held the old text, so the
    // empty string checked next shows that a terminator is written even when there is nothing to
    // say.
    EXPECT_EQ(dalcore.getOpenError(text, sizeof text), 0);
    EXPECT_EQ(std::string(text), "");
    EXPECT_EQ(dalcore.closePort(0), 0);
}

TEST_F(EndToEnd, EchoAndTimeStamps) {
    // With no broadcasts, the messages that arrive are the echo of the request and the engine's
    // answer, and their order can be checked.
    adapter.truck().setBroadcastInterval(0ms);
    adapter.setTimestamp(1000);
    ASSERT_GE(openAdapter(1), 0);
    dalcore.requestData(128, tool, 190);
    std::vector<KMessage> got;
    // The store is drained on every poll and the messages gathered in got, outside the lambda, so
    // the two may arrive in different polls.
    ASSERT_TRUE(waitFor([&] {
        KMessage r{};
        while (dalcore.readKMessage(&r) >= 0)
            got.push_back(r);
        return got.size() >= 2;
    }));
    EXPECT_EQ(Bytes(got[0].bytes, got[0].bytes + got[0].length), (Bytes{172, 128, 190, 128}));
    EXPECT_EQ(Bytes(got[1].bytes, got[1].bytes + got[1].length), (Bytes{128, 190, 0x60, 0x09}));
    EXPECT_EQ(got[1].time, 1000u);
    dalcore.closePort(0);

    // An adapter library whose name says dx1210 counts half milliseconds.
    sim::installAdapter(home.configDir() / "rp1210", simFolder(), "SIMDX1210");
    ASSERT_GE(openAdapter(0, "SIMDX1210"), 0);
    dalcore.requestData(128, tool, 190);
    KMessage r{};
    ASSERT_TRUE(waitFor([&] { return dalcore.readKMessage(&r) >= 0; }));
    // The adapter still stamps 1000, now taken as half milliseconds: 1000 / 2 = 500. Echo is off
    // in this open, so the first message read is the answer itself.
    EXPECT_EQ(r.time, 500u);
}

TEST_F(EndToEnd, StatisticsAndLinkFunctions) {
    // Starts at -1 so that the zeros expected next must have been written by getStats.
    std::array<double, 2> stats{-1, -1};
    dalcore.getStats(stats.data());
    EXPECT_EQ(stats, (std::array<double, 2>{0, 0}));
    EXPECT_EQ(dalcore.connectionExist(), 1);
    EXPECT_EQ(dalcore.PowerEnable(), 0);
    EXPECT_EQ(dalcore.setbaud(9600), 0) << "no communications device to set";

    // Broadcasts stop before the open so that the zero load is certain; they are turned on again
    // once it has been checked.
    adapter.truck().setBroadcastInterval(0ms);
    ASSERT_GE(openAdapter(), 0);
    dalcore.getStats(stats.data());
    EXPECT_EQ(stats, (std::array<double, 2>{0, 0})) << "nothing received since the open";
    // With live values coming in, the load shows once a sample interval has passed.
    adapter.truck().setBroadcastInterval(100ms);
    ASSERT_TRUE(waitFor([&] {
        dalcore.getStats(stats.data());
        return stats[0] > 0;
    }));
    EXPECT_LT(stats[0], 100);
    EXPECT_GE(stats[1], 0);
}

TEST_F(EndToEnd, AFailingAdapterAndALostLink) {
    adapter.failSend(sim::errHardwareNotResponding);
    ASSERT_GE(openAdapter(), 0);
    dalcore.initMID(tool);
    // The adapter accepts the connection but fails this send. After 100 ms the id is still
    // missing, and a caller has to ask again.
    dalcore.requestData(142, tool, 234);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(dalcore.getSoftwareIDLen(142), 0) << "the failed send was not retried";

    adapter.failSend(0);
    adapter.truck().setLinkLost(true);
    dalcore.requestData(142, tool, 234);
    // The lost link still lets the request reach the truck, so waiting for it here shows that
    // sending works again and that it is the answer that goes missing.
    ASSERT_TRUE(adapter.truck().waitForReceived(
        [](const Bytes& m) {
            return m == Bytes{172, 128, 234, 142};
        },
        patience));
    // Reads are made to fail before the link is restored, so the receiving side meets errors for
    // about 100 ms and has to carry on reading after them.
    adapter.failRead(sim::errHardwareNotResponding);
    adapter.truck().setLinkLost(false);
    std::this_thread::sleep_for(100ms);
    adapter.failRead(0);
    ASSERT_TRUE(requestUntil([&] { dalcore.requestData(142, tool, 234); },
                             [&] { return dalcore.getSoftwareIDLen(142) > 0; }))
        << "the link comes back";
    EXPECT_EQ(dalcore.closePort(0), 0);
}

// The rounds of opens and closes. Under the sanitizers a round costs several times as much: a
// descriptor or thread that a round leaks shows after a hundred rounds as after a thousand, and
// their own leak check covers the heap; the build without them keeps the thousand.
#if defined(KDOR_ADDRESS_SANITIZER) || defined(KDOR_THREAD_SANITIZER)
constexpr int OpenCloseRounds = 100;
#else
constexpr int OpenCloseRounds = 1000;
#endif

TEST_F(EndToEnd, AThousandOpensAndClosesLeakNothing) {
    auto truck = std::make_shared<sim::Truck>();
    sim::PtyHost host(truck);
    mapComPort(1, host.slavePath());
    // One round of each first, so that whatever is set up once per process is set up.
    ASSERT_EQ(dalcore.openPort(1), 1);
    dalcore.closePort(0);
    ASSERT_GE(openAdapter(), 0);
    dalcore.closePort(0);

    // The baselines are taken with both ports closed and after the first round, so that one-time
    // setup is not counted as a leak.
    const auto descriptors = openDescriptors();
    const auto threads = threadsRunning();
    const auto heap = mallinfo2().uordblks;
    for (int i = 0; i < OpenCloseRounds; ++i) {
        ASSERT_EQ(dalcore.openPort(1), 1) << i;
        // Makes a store in every round, so that what a session allocates is part of the heap
        // measurement and not just the bare open and close.
        dalcore.initMID(tool);
        ASSERT_EQ(dalcore.closePort(0), 0);
        ASSERT_GE(openAdapter(), 0) << i;
        dalcore.initMID(tool);
        ASSERT_EQ(dalcore.closePort(0), 0);
    }
    EXPECT_LE(openDescriptors(), descriptors);
    EXPECT_TRUE(threadsBackTo(threads));
    // Under the sanitizers the heap is theirs (and their leak check runs at exit).
    const auto grown = mallinfo2().uordblks - std::min(heap, mallinfo2().uordblks);
    // Over 1000 rounds the limit comes to about 262 bytes a round: a 300-byte block lost each time
    // would add up to 300,000 and fail, while small allocator noise passes. A heap that shrank
    // counts as 0, because the subtraction is capped.
    EXPECT_LT(grown, 256u * 1024) << "the heap grew by " << grown << " bytes";
}

} // namespace

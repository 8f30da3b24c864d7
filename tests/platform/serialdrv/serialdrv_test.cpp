#include "serialdrv/serialdrv.h"

#include "registry/registry.h"
#include "temp_home.h"

#include "checksum.h"
#include "samples.h"
#include "traffic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr auto kWait = 10s; // generous bound for anything that must happen

using serialtest::withChecksum;

// The far end of a pseudo-terminal: the test writes the bus traffic into it and reads what
// the driver sends.
class PtyEnd {
public:
    PtyEnd() {
        fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        std::array<char, 128> name{};
        if (::ptsname_r(fd_, name.data(), name.size()) == 0) {
            slavePath_ = name.data();
        }
    }
    ~PtyEnd() { close(); }
    PtyEnd(const PtyEnd&) = delete;
    PtyEnd& operator=(const PtyEnd&) = delete;

    const std::string& slavePath() const { return slavePath_; }

    void write(const Bytes& bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads exactly n bytes, or fewer when nothing more comes in time.
    Bytes read(std::size_t n) {
        Bytes got;
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                continue;
            }
            std::array<std::uint8_t, 256> chunk{};
            const ssize_t r = ::read(fd_, chunk.data(), std::min(chunk.size(), n - got.size()));
            if (r <= 0) {
                break;
            }
            got.insert(got.end(), chunk.begin(), chunk.begin() + r);
        }
        return got;
    }

    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
    std::string slavePath_;
};

struct ReadResult {
    int ok = 0;
    std::size_t returned = 0;
    Bytes out;
};

class SerialDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(pty_.slavePath().empty());
        mapPort("COM1", pty_.slavePath());
        openDriver(platform::SerialDriver::kFrameIdle);
    }

    void TearDown() override {
        if (driver_) {
            driver_->cancel();
        }
        reads_.clear();
    }

    void mapPort(const std::string& name, const std::string& path) {
        platform::Registry store;
        ASSERT_TRUE(store.createKey(platform::kSerialPortsKey));
        ASSERT_TRUE(store.setString(platform::kSerialPortsKey, name, path));
    }

    void openDriver(std::chrono::microseconds idle) {
        std::string error;
        driver_ = platform::SerialDriver::open(&error, idle);
        ASSERT_TRUE(driver_) << error;
    }

    int select(const char* name, std::size_t size) {
        return driver_->deviceControl(platform::SerialDriver::kSelectPort, name, size, nullptr, 0,
                                      nullptr);
    }
    int selectCom1() { return select("com1", 5); }

    int writeFrame(const Bytes& frame) {
        return driver_->deviceControl(platform::SerialDriver::kWriteFrame, frame.data(),
                                      frame.size(), nullptr, 0, nullptr);
    }

    std::future<ReadResult>& startRead(std::size_t outSize = 160) {
        reads_.push_back(std::async(std::launch::async, [this, outSize] {
            ReadResult r;
            r.out.assign(outSize, 0xEE);
            r.ok = driver_->deviceControl(platform::SerialDriver::kReadFrame, nullptr, 0,
                                          r.out.data(), r.out.size(), &r.returned);
            r.out.resize(r.ok ? r.returned : 0);
            return r;
        }));
        return reads_.back();
    }

    ReadResult finish(std::future<ReadResult>& read) {
        if (read.wait_for(kWait) != std::future_status::ready) {
            ADD_FAILURE() << "read did not return";
            driver_->cancel();
        }
        return read.get();
    }

    // Waits until the driver has taken every byte the far end wrote, then lets the line stay
    // quiet for far longer than the frame idle.
    void settle() {
        const int fd = ::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        int queued = 1;
        while (queued > 0 && std::chrono::steady_clock::now() < deadline) {
            ASSERT_EQ(::ioctl(fd, TIOCINQ, &queued), 0);
            std::this_thread::sleep_for(1ms);
        }
        ::close(fd);
        std::this_thread::sleep_for(100ms);
    }

    static Bytes message(const ReadResult& r) {
        return r.out.size() > platform::SerialDriver::kFrameHeaderSize
                   ? Bytes(r.out.begin() + platform::SerialDriver::kFrameHeaderSize, r.out.end())
                   : Bytes();
    }

    testsupport::TempHome home_;
    PtyEnd pty_;
    std::unique_ptr<platform::SerialDriver> driver_;
    std::deque<std::future<ReadResult>> reads_;
};

TEST_F(SerialDriverTest, SelectSetsUpTheLineAsRaw9600Baud8N1) {
    ASSERT_TRUE(selectCom1());
    const int fd = ::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetospeed(&tio), B9600);
    EXPECT_EQ(::cfgetispeed(&tio), B9600);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

TEST_F(SerialDriverTest, WriteSendsMessageAndChecksumOnly) {
    ASSERT_TRUE(selectCom1());
    // count 4 (three message bytes and the checksum), priority 8.
    const Bytes line = withChecksum({172, 0, 0x0A});
    Bytes frame{4, 8};
    frame.insert(frame.end(), line.begin(), line.end());
    ASSERT_TRUE(writeFrame(frame));
    EXPECT_EQ(pty_.read(line.size()), line);

    // A longer input buffer is fine: the count says how much goes on the line.
    frame.resize(153, 0x55);
    ASSERT_TRUE(writeFrame(frame));
    EXPECT_EQ(pty_.read(line.size()), line);
}

TEST_F(SerialDriverTest, WriteRefusesFramesItCannotTrust) {
    const Bytes good{3, 8, 0x80, 0x00, 0x80};
    EXPECT_FALSE(writeFrame(good)) << "no port selected";
    ASSERT_TRUE(selectCom1());
    EXPECT_FALSE(writeFrame({5, 8, 0x80, 0x00, 0x80})) << "count beyond the input";
    EXPECT_FALSE(writeFrame({1, 8, 0x00})) << "checksum only";
    EXPECT_FALSE(writeFrame({0, 8})) << "empty";
    EXPECT_FALSE(writeFrame({})) << "no frame at all";
    Bytes tooLong(160, 0);
    tooLong[0] = 151;
    EXPECT_FALSE(writeFrame(tooLong)) << "longer than a J1708 frame";
    EXPECT_TRUE(writeFrame(good));
    EXPECT_EQ(pty_.read(3), Bytes({0x80, 0x00, 0x80}));
}

TEST_F(SerialDriverTest, ReadGivesTheFrameLayout) {
    ASSERT_TRUE(selectCom1());
    auto& read = startRead();
    const Bytes line = withChecksum({128, 84, 16});
    pty_.write(line);
    const ReadResult r = finish(read);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.returned, 13u);
    EXPECT_EQ(r.out[0], 11); // L = 8 + 3 message bytes
    EXPECT_EQ(r.out[1], static_cast<std::uint8_t>(~11));
    EXPECT_EQ(r.out[5] & 0x80, 0) << "bit 31 of the tick count stays clear";
    EXPECT_EQ(Bytes(r.out.begin() + 6, r.out.begin() + 10), Bytes(4, 0));
    EXPECT_EQ(message(r), Bytes({128, 84, 16}));
}

TEST_F(SerialDriverTest, ReadTicksAdvanceAtTheDriverRate) {
    ASSERT_TRUE(selectCom1());
    auto tick = [](const ReadResult& r) {
        return static_cast<std::uint32_t>(r.out[2] | r.out[3] << 8 | r.out[4] << 16 |
                                          r.out[5] << 24);
    };
    auto& first = startRead();
    pty_.write(withChecksum({128, 1}));
    const ReadResult a = finish(first);
    std::this_thread::sleep_for(50ms);
    auto& second = startRead();
    pty_.write(withChecksum({128, 2}));
    const ReadResult b = finish(second);
    ASSERT_TRUE(a.ok && b.ok);
    // At least 50 ms apart: 50 ms is about 59,450 ticks of 0.841 µs (modulo 2^31).
    const std::uint32_t elapsed = (tick(b) - tick(a)) & 0x7FFFFFFFu;
    EXPECT_GE(elapsed, 59000u);
}

TEST_F(SerialDriverTest, FramesOfEveryLegalSizeArriveAndOthersAreDropped) {
    ASSERT_TRUE(selectCom1());
    Bytes longest(149);
    for (std::size_t i = 0; i < longest.size(); ++i) {
        longest[i] = static_cast<std::uint8_t>(128 + i);
    }
    Bytes tooLong = longest;
    tooLong.push_back(7);

    struct Case {
        const char* what;
        Bytes line;
        bool delivered;
    };
    const std::vector<Case> cases{
        {"MID and checksum, no data", withChecksum({142}), false},
        {"one parameter", withChecksum({142, 84, 0}), true},
        {"149 message bytes", withChecksum(longest), true},
        {"150 message bytes", withChecksum(tooLong), false},
        {"bad checksum", {128, 84, 16, 0x11}, false},
        {"a lone byte", {0x00}, false},
    };
    const Bytes marker = withChecksum({190, 1, 2});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& read = startRead();
        pty_.write(c.line);
        if (!c.delivered) {
            EXPECT_EQ(read.wait_for(300ms), std::future_status::timeout);
            settle();
            pty_.write(marker);
        }
        const ReadResult r = finish(read);
        ASSERT_TRUE(r.ok);
        const Bytes expected = c.delivered ? Bytes(c.line.begin(), c.line.end() - 1)
                                           : Bytes(marker.begin(), marker.end() - 1);
        EXPECT_EQ(message(r), expected);
        EXPECT_EQ(r.out[0], 8 + expected.size());
        EXPECT_EQ(r.returned, 10 + expected.size());
    }
}

TEST_F(SerialDriverTest, AnIdleLineSeparatesFrames) {
    ASSERT_TRUE(selectCom1());
    const Bytes a = withChecksum({128, 84, 1});
    const Bytes b = withChecksum({136, 84, 2, 3});
    auto& first = startRead();
    pty_.write(a);
    // Delivered with nothing after it: the quiet line alone ended the frame.
    const ReadResult ra = finish(first);
    auto& second = startRead();
    pty_.write(b);
    const ReadResult rb = finish(second);
    ASSERT_TRUE(ra.ok && rb.ok);
    EXPECT_EQ(message(ra), Bytes(a.begin(), a.end() - 1));
    EXPECT_EQ(message(rb), Bytes(b.begin(), b.end() - 1));
}

TEST_F(SerialDriverTest, AFrameWrittenInTwoPartsWithinTheIdleIsOneFrame) {
    openDriver(500ms); // a wide idle so that the gap between the two writes stays inside it
    ASSERT_TRUE(selectCom1());
    const Bytes line = withChecksum({128, 84, 16, 17, 18, 19});
    auto& read = startRead();
    pty_.write(Bytes(line.begin(), line.begin() + 3));
    pty_.write(Bytes(line.begin() + 3, line.end()));
    const ReadResult r = finish(read);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(message(r), Bytes(line.begin(), line.end() - 1));
}

TEST_F(SerialDriverTest, ReadIntoATooSmallBufferFails) {
    ASSERT_TRUE(selectCom1());
    auto& read = startRead(12); // room for two message bytes, the frame has three
    pty_.write(withChecksum({128, 84, 16}));
    const ReadResult r = finish(read);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.returned, 0u);
}

TEST_F(SerialDriverTest, CancelUnblocksABlockedReadFromAnotherThread) {
    ASSERT_TRUE(selectCom1());
    auto& read = startRead();
    EXPECT_EQ(read.wait_for(100ms), std::future_status::timeout);
    std::thread canceller([this] { driver_->cancel(); });
    canceller.join();
    const ReadResult r = finish(read);
    EXPECT_FALSE(r.ok);
    // Once cancelled, reads and writes fail at once, even with data waiting.
    pty_.write(withChecksum({128, 1}));
    EXPECT_FALSE(finish(startRead()).ok);
    EXPECT_FALSE(writeFrame({3, 8, 0x80, 0x00, 0x80}));
}

TEST_F(SerialDriverTest, ReleaseUnblocksARead) {
    ASSERT_TRUE(selectCom1());
    auto& read = startRead();
    EXPECT_EQ(read.wait_for(100ms), std::future_status::timeout);
    EXPECT_TRUE(driver_->deviceControl(platform::SerialDriver::kReleasePort, nullptr, 0, nullptr, 0,
                                       nullptr));
    EXPECT_FALSE(finish(read).ok);
    EXPECT_FALSE(driver_->deviceControl(platform::SerialDriver::kReleasePort, nullptr, 0, nullptr,
                                        0, nullptr))
        << "nothing left to release";
    // The port can be selected again and works.
    ASSERT_TRUE(selectCom1());
    auto& again = startRead();
    pty_.write(withChecksum({128, 5}));
    EXPECT_EQ(message(finish(again)), Bytes({128, 5}));
}

TEST_F(SerialDriverTest, FarEndClosingFailsTheReadThenReadsBlockInsteadOfSpinning) {
    ASSERT_TRUE(selectCom1());
    auto& read = startRead();
    EXPECT_EQ(read.wait_for(100ms), std::future_status::timeout);
    pty_.close();
    EXPECT_FALSE(finish(read).ok);

    // The line is gone: the next read waits (it neither spins nor fails in a tight loop)
    // until it is cancelled.
    auto& next = startRead();
    EXPECT_EQ(next.wait_for(200ms), std::future_status::timeout);
    driver_->cancel();
    EXPECT_FALSE(finish(next).ok);
}

TEST_F(SerialDriverTest, SelectFailsCleanly) {
    const auto dir = home_.root();
    {
        std::ofstream plain(dir / "not-a-tty");
        plain << "x";
    }
    mapPort("COM2", (dir / "missing" / "ttyX").string());
    mapPort("COM3", (dir / "not-a-tty").string());
    mapPort("COM4", "");

    // Each refusal says why, in place of the one before it.
    const std::string onlyFour = "the serial driver has COM1-COM4 only";
    struct Case {
        const char* what;
        const char* name;
        std::size_t size;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"missing tty", "com2", 5,
         "cannot open COM2 (" + (dir / "missing" / "ttyX").string() +
             "): No such file or directory"},
        {"empty mapping", "com4", 5, "cannot open COM4: the settings map it to no device"},
        {"not a terminal", "com3", 5,
         "cannot open COM3 (" + (dir / "not-a-tty").string() + "): Inappropriate ioctl for device"},
        {"no such port", "com5", 5, onlyFour},
        {"no terminating zero", "com1", 4, onlyFour},
        {"other device", "lpt1", 5, onlyFour},
        {"no input", nullptr, 0, onlyFour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(select(c.name, c.size));
        EXPECT_EQ(driver_->portError(), c.reason);
    }
    // Nothing got selected on the way: reads fail at once.
    EXPECT_FALSE(finish(startRead()).ok);
    EXPECT_TRUE(select("COM1", 5)) << "port names are not case sensitive";
}

TEST_F(SerialDriverTest, ModeWordIsKept) {
    const std::uint32_t fifteen = 15;
    const std::uint32_t eight = 8;
    EXPECT_TRUE(
        driver_->deviceControl(platform::SerialDriver::kSetMode, &fifteen, 4, nullptr, 0, nullptr));
    EXPECT_EQ(driver_->modeWord(), 15u);
    EXPECT_FALSE(
        driver_->deviceControl(platform::SerialDriver::kSetMode, &eight, 3, nullptr, 0, nullptr));
    EXPECT_EQ(driver_->modeWord(), 15u);
    EXPECT_TRUE(
        driver_->deviceControl(platform::SerialDriver::kSetMode, &eight, 4, nullptr, 0, nullptr));
    EXPECT_EQ(driver_->modeWord(), 8u);
    EXPECT_FALSE(driver_->deviceControl(260, nullptr, 0, nullptr, 0, nullptr)) << "unknown code";
}

TEST(SerialPortPathTest, DefaultsAndMapping) {
    testsupport::TempHome home;
    EXPECT_EQ(platform::serialPortPath(1), std::filesystem::path("/dev/ttyS0"));
    EXPECT_EQ(platform::serialPortPath(4), std::filesystem::path("/dev/ttyS3"));
    EXPECT_FALSE(platform::serialPortPath(0));
    EXPECT_FALSE(platform::serialPortPath(5));

    platform::Registry store;
    ASSERT_TRUE(store.createKey(platform::kSerialPortsKey));
    ASSERT_TRUE(store.setString(platform::kSerialPortsKey, "com2", "/dev/ttyUSB0"));
    EXPECT_EQ(platform::serialPortPath(2), std::filesystem::path("/dev/ttyUSB0"));
    EXPECT_EQ(platform::serialPortPath(1), std::filesystem::path("/dev/ttyS0"));
}

} // namespace

namespace {

// One step of the far end's traffic: bytes, then a pause; `framed` first waits until the
// driver has seen the line idle after them (it ended a run), so that however late its
// thread runs on a busy machine, the next step starts a run of its own.
struct Step {
    Bytes bytes;
    std::chrono::microseconds pause{0};
    bool framed = false;
};

using namespace serialtest;
using platform::j1708::BusMids;

const Bytes marker = withChecksum({190, 1, 2});

std::vector<Bytes> withoutChecksums(const std::vector<Bytes>& messages) {
    std::vector<Bytes> out;
    for (const auto& m : messages)
        out.emplace_back(m.begin(), m.end() - 1);
    return out;
}

class SerialFramingTest : public SerialDriverTest {
protected:
    // Sends the steps, then the marker after a long idle, and gives the messages read before
    // the marker (checksums left off). The marker goes out only once the driver has framed
    // the `expected` messages and ended a run: the idle before it is then one the driver has
    // seen. A driver thread that was held up (a loaded machine, a sanitizer) may otherwise
    // read the last step and the marker together, as one run with no idle in it.
    std::vector<Bytes> deliver(const std::vector<Step>& steps, std::size_t expected) {
        const auto before = driver_->framingCounts();
        auto reading = std::async(std::launch::async, [&] {
            std::vector<Bytes> got;
            for (std::size_t i = 0; i < expected + steps.size() + 5; ++i) {
                Bytes out(160, 0xEE);
                std::size_t returned = 0;
                if (!driver_->deviceControl(platform::SerialDriver::kReadFrame, nullptr, 0,
                                            out.data(), out.size(), &returned)) {
                    break;
                }
                out.resize(returned);
                Bytes m(out.begin() + platform::SerialDriver::kFrameHeaderSize, out.end());
                if (m == Bytes(marker.begin(), marker.end() - 1)) {
                    break;
                }
                got.push_back(m);
            }
            return got;
        });
        for (const auto& step : steps) {
            const auto runs = driver_->framingCounts().runs;
            pty_.write(step.bytes);
            if (step.framed) {
                waitUntilRunEnded(runs);
            }
            std::this_thread::sleep_for(step.pause);
        }
        settle();
        waitUntilFramed(before, expected);
        pty_.write(marker);
        if (reading.wait_for(kWait) != std::future_status::ready) {
            ADD_FAILURE() << "the marker did not arrive";
            driver_->cancel();
        }
        return reading.get();
    }

    // Waits, within a generous bound, until the driver has framed `expected` more messages
    // and ended a run since `before`. A framing that gives fewer messages lets the bound run
    // out; the marker then goes out as it would have, and the comparison shows the fault.
    void waitUntilFramed(const platform::j1708::FramingCounts& before, std::size_t expected) {
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto now = driver_->framingCounts();
            if (now.runs > before.runs && now.messages >= before.messages + expected) {
                return;
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    // Waits until the driver has ended a run since it had ended `runs`.
    void waitUntilRunEnded(std::uint64_t runs) {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        while (driver_->framingCounts().runs <= runs &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(200us);
        }
        EXPECT_GT(driver_->framingCounts().runs, runs) << "the driver ended no run";
    }

    // Selects the port and sends the marker alone: once it is read, the driver has seen the
    // line idle, and the first byte of every later run is a MID the bus shows.
    void selectAndListen() {
        ASSERT_TRUE(selectCom1());
        auto& read = startRead();
        pty_.write(marker);
        EXPECT_EQ(message(finish(read)), Bytes(marker.begin(), marker.end() - 1));
    }

    // Waits until the line holds `n` bytes that the driver has not read.
    void waitUntilQueued(int n) {
        const int fd = ::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        int queued = 0;
        while (queued < n && std::chrono::steady_clock::now() < deadline) {
            ASSERT_EQ(::ioctl(fd, TIOCINQ, &queued), 0);
            std::this_thread::sleep_for(1ms);
        }
        ::close(fd);
        EXPECT_EQ(queued, n);
    }

    // Each message alone, with the line idle around it, as often as its MID takes to be
    // known: the bus shows its MIDs. A message below MID 128 is delivered only once its MID
    // is known, so only the last one of its MID is sure to come. (The marker shows its own
    // MID as it ends every delivery.)
    void showMids(const std::vector<Bytes>& messages) {
        std::vector<Step> steps;
        for (const auto& m : messages) {
            const int runs = m[0] >= 128 ? BusMids::kRunsToLearn : BusMids::kRunsToLearnBelow128;
            steps.insert(steps.end(), runs, Step{m, 0us, true});
        }
        const auto got = deliver(steps, messages.size());
        const auto sent = withoutChecksums(messages);
        for (const auto& m : sent) {
            EXPECT_NE(std::find(got.begin(), got.end(), m), got.end()) << "not delivered";
        }
        for (const auto& m : got) {
            EXPECT_NE(std::find(sent.begin(), sent.end(), m), sent.end()) << "not sent alone";
        }
    }
};

} // namespace

TEST_F(SerialFramingTest, AMessageAloneIsNeverCut) {
    selectAndListen();
    showMids({speed, engine, clockAndDate, other});
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const auto before = driver_->framingCounts();
        EXPECT_EQ(deliver({{zeroSumInside}}, 1), withoutChecksums({zeroSumInside}));
        // The message's run and the marker's: the first kept whole on a guess, neither cut.
        const auto after = driver_->framingCounts();
        EXPECT_EQ(after.runs, before.runs + 2);
        EXPECT_EQ(after.guessedWhole, before.guessedWhole + 1);
        EXPECT_EQ(after.guessedCuts, before.guessedCuts);
    }
}

// A run counts as dropped only when it gives no message: a message alone, which the framing
// keeps until the line has stayed quiet, is none, and neither is the marker's run after it; a
// run of noise alone is one.
// Whether bytes were kept must be asked after the read that keeps them. The driver asks in one
// function, after the read: when it asked in the same call's arguments, this case caught the
// stale answer only where the compiler evaluated the question first (GCC does, clang does not),
// so the order no longer rests on the compiler at all.
TEST_F(SerialFramingTest, OnlyARunThatGivesNoMessageCountsAsDropped) {
    selectAndListen();
    showMids({speed});
    struct Case {
        const char* what;
        Bytes run;
        std::vector<Bytes> messages;
        std::uint64_t dropped;
    };
    const Case cases[] = {
        {"a message alone", speed, {speed}, 0},
        {"noise alone", noise, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = driver_->framingCounts();
        EXPECT_EQ(deliver({{c.run, 0us, true}}, c.messages.size()), withoutChecksums(c.messages));
        EXPECT_EQ(driver_->framingCounts().dropped - before.dropped, c.dropped);
    }
}

TEST_F(SerialFramingTest, MessagesCloseTogetherAreDeliveredOneByOne) {
    std::vector<Bytes> many;
    Bytes manyInOneWrite;
    for (int i = 0; i < 30; ++i) {
        Bytes m{static_cast<std::uint8_t>(160 + i), 234, 46};
        m.resize(49, static_cast<std::uint8_t>('a' + i % 26));
        many.push_back(withChecksum(m));
        manyInOneWrite.insert(manyInOneWrite.end(), many.back().begin(), many.back().end());
    }
    selectAndListen();

    // Sequences of messages, each sent at every gap; 1.04 ms is the byte time, the others
    // lie below, near and above the idle that ends a run. The bus shows its MIDs afresh
    // before each gap: a slow machine must not make them look silent for long.
    const std::vector<std::vector<Bytes>> sequences{
        {speed, engine},        {engine, speed},        {clockAndDate, speed, engine},
        {speed, other},         {other, speed},         {speed, other, engine},
        {zeroSumInside, speed}, {speed, zeroSumInside},
    };
    using namespace std::chrono_literals;
    for (const auto gap : {0us, 1040us, 2000us, 5000us}) {
        showMids({speed, engine, clockAndDate, other, zeroSumInside});
        for (const auto& sequence : sequences) {
            SCOPED_TRACE(testing::PrintToString(sequence) + " at a gap of " +
                         std::to_string(gap.count()) + " µs");
            std::vector<Step> steps;
            for (const auto& m : sequence) {
                steps.push_back({m, gap});
            }
            EXPECT_EQ(deliver(steps, sequence.size()), withoutChecksums(sequence));
        }
    }

    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Bytes> messages;
    };
    auto both = [](const Bytes& x, const Bytes& y) {
        Bytes all = x;
        all.insert(all.end(), y.begin(), y.end());
        return all;
    };
    const std::vector<Case> cases{
        {"back to back in one write", {{both(speed, engine)}}, {speed, engine}},
        {"a message of another standard in one write", {{both(speed, other)}}, {speed, other}},
        {"noise between, apart",
         {{speed, 0us, true}, {noise, 0us, true}, {engine}},
         {speed, engine}},
        // Bytes that read as no message are dropped.
        {"noise between, back to back", {{both(speed, both(noise, engine))}}, {speed, engine}},
        {"30 messages in one write", {{manyInOneWrite}}, many},
    };
    showMids({speed, engine, other});
    showMids(many);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(deliver(c.steps, c.messages.size()), withoutChecksums(c.messages));
    }
    EXPECT_GT(driver_->framingCounts().guessedCuts, 0u);
}

// A message of another standard right behind a J1587 one: both together pass the checksum but
// read as no J1587 message. Until the second MID is known the first goes out alone (not the
// two as one message of the first MID), then both.
TEST_F(SerialFramingTest, APairIsCutOnceItsSecondMidHasShownItself) {
    selectAndListen();
    showMids({speed});
    const auto before = driver_->framingCounts();
    Bytes pair = speed;
    pair.insert(pair.end(), other.begin(), other.end());
    EXPECT_EQ(deliver({{pair}}, 1), withoutChecksums({speed}));
    EXPECT_EQ(driver_->framingCounts().guessedWhole, before.guessedWhole);
    showMids({other});
    EXPECT_EQ(deliver({{pair}}, 2), withoutChecksums({speed, other}));
}

// A line that shows no idle between the broadcasts of controllers it has never heard: right
// after the port is selected, they are delivered one by one, by their structure.
TEST_F(SerialFramingTest, BackToBackBroadcastsOfUnknownControllersAreDeliveredOneByOne) {
    serialtest::Traffic traffic(74);
    std::vector<Bytes> sent;
    Bytes all;
    for (int i = 0; i < 40; ++i) {
        sent.push_back(traffic.message());
        all.insert(all.end(), sent.back().begin(), sent.back().end());
    }
    selectAndListen();
    EXPECT_EQ(deliver({{all}}, sent.size()), withoutChecksums(sent));
}

// A port opened while a controller is sending can take the rest of its message as the start
// of a run: until the line has been seen idle, a run's first byte teaches no MID.
TEST_F(SerialFramingTest, TheFirstRunTeachesNoMidUntilTheLineWasSeenIdle) {
    ASSERT_TRUE(selectCom1());
    // Sent before any read watches the line: the driver finds it waiting.
    pty_.write(engine);
    waitUntilQueued(engine.size());
    EXPECT_EQ(deliver({}, 1), withoutChecksums({engine}));
    showMids({speed});
    Bytes pair = speed;
    pair.insert(pair.end(), engine.begin(), engine.end());
    // The first run did not show MID 132: a pair that also reads as one message of MID 131
    // stays whole.
    EXPECT_EQ(deliver({{pair}}, 1), withoutChecksums({pair})) << "MID 132 was not heard";
    // Runs of its own after an idle, and the bus has shown it lately.
    const std::vector<Step> alone(BusMids::kRunsToBeLikely, Step{engine, 0us, true});
    EXPECT_EQ(deliver(alone, alone.size()), withoutChecksums({alone.size(), engine}));
    EXPECT_EQ(deliver({{pair}}, 2), withoutChecksums({speed, engine}));
}

// Line noise: runs of random bytes, of which one in 256 passes the checksum (some of those
// also parse as J1587). Such a run's first byte must not become a known MID: an engine
// broadcast whose coolant temperature equals it would then be cut there into a message of a
// controller that is not on the bus. Nor is a run below MID 128 delivered on its checksum
// alone.
TEST_F(SerialFramingTest, LineNoiseTeachesNoMid) {
    // MID 128: PID 92 (load) 0xB6 ends where the sum is 0; then PIDs 110 (coolant) and 100.
    auto broadcast = [](std::uint8_t coolant) {
        return withChecksum({0x80, 0x5C, 0xB6, 0x6E, coolant, 0x64, 0x50});
    };
    selectAndListen();
    showMids({broadcast(0x20)});

    std::mt19937 random(170801);
    std::vector<Step> noiseRuns;
    std::vector<std::uint8_t> passed; // first bytes of the runs that pass the checksum
    std::vector<Bytes> delivered;     // what passes from MID 128 on may be a message to any reader
    int failed = 0;
    while (passed.size() < 12) {
        Bytes run(2 + random() % 9);
        for (auto& b : run) {
            b = static_cast<std::uint8_t>(random());
        }
        const bool valid = withChecksum(Bytes(run.begin(), run.end() - 1)) == run;
        if (valid && (run[0] == 0x80 || run[0] == marker[0])) {
            continue; // MIDs on the bus
        }
        // Of the runs that fail, every 32nd is sent: enough to keep the test short.
        if (valid || ++failed % 32 == 0) {
            noiseRuns.push_back({run, 0us, true});
        }
        if (valid) {
            passed.push_back(run[0]);
            if (run[0] >= 128) {
                delivered.push_back(run);
            }
        }
    }
    ASSERT_LT(delivered.size(), passed.size()) << "some passing runs lie below MID 128";
    // Of the noise, only runs that pass may go out, each whole and in order (a run that passes
    // is dropped when it does not read as J1587 and noise follows it).
    const auto got = deliver(noiseRuns, 0);
    const auto passing = withoutChecksums(delivered);
    auto next = passing.begin();
    for (const auto& m : got) {
        next = std::find(next, passing.end(), m);
        ASSERT_NE(next, passing.end()) << "not a passing run, or out of order";
        ++next;
    }

    for (const auto mid : passed) {
        SCOPED_TRACE(static_cast<int>(mid));
        EXPECT_EQ(deliver({{broadcast(mid)}}, 1), withoutChecksums({broadcast(mid)}));
    }
}

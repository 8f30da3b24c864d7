#include "serialdrv/serialdrv.h"

#include "registry/registry.h"
#include "serialdrv/framing.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

// A write that cannot get rid of its bytes within this time fails (a 150-byte frame takes
// about 160 ms at 9600 baud).
constexpr int kWriteTimeoutMs = 2000;

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd& operator=(UniqueFd&&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

void signalFd(int fd) {
    const std::uint64_t one = 1;
    // An eventfd write only fails when the counter would overflow: it is signalled then.
    [[maybe_unused]] const auto n = ::write(fd, &one, sizeof one);
}

bool isSignalled(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// The 0.841 µs tick count of the frame time stamp; bit 31 is left clear.
std::uint32_t tickCount() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    return static_cast<std::uint32_t>(ns / 841) & 0x7FFFFFFFu;
}

// "com1".."com4" (any case), terminated within the input.
int parsePortName(const void* in, std::size_t inSize) {
    if (in == nullptr || inSize < 5) {
        return 0;
    }
    const auto* text = static_cast<const char*>(in);
    if (::strncasecmp(text, "com", 3) != 0 || text[4] != '\0') {
        return 0;
    }
    if (text[3] < '1' || text[3] > '4') {
        return 0;
    }
    return text[3] - '0';
}

// Asks the tty to hand received bytes over as soon as they arrive, so that the driver sees
// the line's idle gaps: the low-latency mode of the serial core (a USB adapter's driver may
// lower its latency timer for it), and a receive FIFO trigger of one byte where the UART has
// one. Either may be refused (not permitted, not a UART); the line works without them, with
// coarser timing.
void askForLowLatency(int fd, const std::filesystem::path& path) {
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) == 0 && (serial.flags & ASYNC_LOW_LATENCY) == 0) {
        serial.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(fd, TIOCSSERIAL, &serial);
    }
    std::error_code error;
    const auto device = std::filesystem::canonical(path, error);
    if (error) {
        return;
    }
    const auto trigger =
        std::filesystem::path("/sys/class/tty") / device.filename() / "rx_trig_bytes";
    const int t = ::open(trigger.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (t >= 0) {
        [[maybe_unused]] const auto n = ::write(t, "1", 1);
        ::close(t);
    }
}

// Opens a tty for the J1708 line: 9600 baud, 8N1, raw, no flow control, non-blocking (all
// waits go through poll). On failure `why` says what the system refused.
UniqueFd openLine(const std::filesystem::path& path, std::string& why) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        why = std::strerror(errno);
        return UniqueFd();
    }
    termios tio{};
    if (::tcgetattr(fd.get(), &tio) != 0) {
        why = std::strerror(errno); // not a terminal
        return UniqueFd();
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, B9600) != 0 || ::cfsetospeed(&tio, B9600) != 0 ||
        ::tcsetattr(fd.get(), TCSANOW, &tio) != 0) {
        why = std::strerror(errno);
        return UniqueFd();
    }
    askForLowLatency(fd.get(), path);
    ::tcflush(fd.get(), TCIOFLUSH);
    return fd;
}

// A run this long is cut into messages without waiting for the line to idle: a line that
// never idles where the tty can see it still delivers its messages.
constexpr std::size_t kMaxRunBytes = 8 * j1708::kMaxMessageBytes;

// A received message, checksum left off, and the tick count of its first byte's arrival.
struct Received {
    std::vector<std::uint8_t> message;
    std::uint32_t tick = 0;
};

} // namespace

// One selected port. The descriptors close when the last user lets go, so a release never
// closes a descriptor under a blocked read: it signals `wake` and the read returns.
struct SerialDriver::Port {
    UniqueFd line;
    UniqueFd wake;

    // Receive state, used under the driver's read lock only: the bytes of the run in
    // progress with each read that added to it (where its bytes begin, when it returned, and
    // the tick count then), the time of the last read, the framing with the MIDs the line has
    // shown, and the messages of finished runs not yet read.
    struct Read {
        j1708::TtyRead read;
        std::uint32_t tick = 0;
    };
    std::vector<std::uint8_t> pending;
    std::size_t kept = 0; // bytes of `pending` kept from the last run the framing read
    bool settled = true;  // the kept bytes were read once the line stayed idle
    std::vector<Read> reads;
    std::chrono::steady_clock::time_point lastRead;
    // The run in progress began after an observed idle, so its first byte is a MID. Not so
    // for the first run after selecting the port until the line has been seen idle: the port
    // may have been opened in the middle of a message.
    bool runAfterIdle = false;
    j1708::LineFraming framing;
    std::deque<Received> ready;
    bool hungUp = false;

    Port(UniqueFd l, UniqueFd w) : line(std::move(l)), wake(std::move(w)) {}

    // Reads the run into messages and queues them. The bytes the framing is not done with
    // stay pending: they join the next run, or are read again once the line stays idle.
    j1708::Split finishRun(j1708::RunEnd end) {
        const auto now = std::chrono::steady_clock::now();
        std::vector<j1708::TtyRead> ttyReads;
        for (const auto& r : reads)
            ttyReads.push_back(r.read);
        const auto joined = j1708::joinedReads(ttyReads);
        auto split = end == j1708::RunEnd::idle ? framing.ended(pending, runAfterIdle, now, joined)
                     : end == j1708::RunEnd::open
                         ? framing.leading(pending, runAfterIdle, now, joined)
                         : framing.settled(pending, now, joined);
        if (end != j1708::RunEnd::settled)
            runAfterIdle = end == j1708::RunEnd::idle;
        settled = end == j1708::RunEnd::settled;
        for (const auto& piece : split.pieces) {
            Received r;
            const auto first = pending.begin() + static_cast<std::ptrdiff_t>(piece.offset);
            r.message.assign(first, first + static_cast<std::ptrdiff_t>(piece.size - 1));
            for (const auto& read : reads) {
                if (read.read.offset > piece.offset)
                    break;
                r.tick = read.tick;
            }
            ready.push_back(std::move(r));
        }
        keepFrom(split.used);
        kept = pending.size();
        return split;
    }

    // Drops the first `used` bytes of the run. The read that the kept bytes begin in stays
    // as one that begins at their start: its time still bounds when the reads after it came.
    void keepFrom(std::size_t used) {
        std::optional<Read> within;
        std::vector<Read> left;
        for (auto read : reads) {
            if (read.read.offset <= used) {
                within = read;
            } else {
                read.read.offset -= used;
                left.push_back(read);
            }
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
        if (!pending.empty() && within && (left.empty() || left.front().read.offset != 0)) {
            within->read.offset = 0;
            left.insert(left.begin(), *within);
        }
        reads = std::move(left);
    }
};

std::unique_ptr<SerialDriver> SerialDriver::open(std::string* error,
                                                 std::chrono::microseconds frameIdle) {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) {
        if (error != nullptr) {
            *error =
                std::string("cannot create the driver's cancel event: ") + std::strerror(errno);
        }
        return nullptr;
    }
    return std::unique_ptr<SerialDriver>(new SerialDriver(fd, frameIdle));
}

SerialDriver::SerialDriver(int cancelFd, std::chrono::microseconds frameIdle)
    : cancelFd_(cancelFd), frameIdle_(std::max(frameIdle, kFrameIdle)) {}

SerialDriver::~SerialDriver() {
    releasePort();
    ::close(cancelFd_);
}

int SerialDriver::deviceControl(std::uint32_t code, const void* in, std::size_t inSize, void* out,
                                std::size_t outSize, std::size_t* returned) {
    if (returned != nullptr) {
        *returned = 0;
    }
    bool ok = false;
    switch (code) {
    case kSelectPort:
        ok = selectPort(in, inSize);
        break;
    case kWriteFrame:
        ok = writeFrame(in, inSize);
        break;
    case kReadFrame:
        ok = readFrame(out, outSize, returned);
        break;
    case kReleasePort:
        ok = releasePort();
        break;
    case kSetMode:
        if (in != nullptr && inSize == sizeof(std::uint32_t)) {
            std::uint32_t mode = 0;
            std::memcpy(&mode, in, sizeof mode);
            std::lock_guard lock(portMutex_);
            modeWord_ = mode;
            ok = true;
        }
        break;
    default:
        break;
    }
    return ok ? 1 : 0;
}

void SerialDriver::cancel() {
    signalFd(cancelFd_);
}

std::uint32_t SerialDriver::modeWord() const {
    std::lock_guard lock(portMutex_);
    return modeWord_;
}

std::string SerialDriver::portError() const {
    std::lock_guard lock(portMutex_);
    return portError_;
}

std::shared_ptr<SerialDriver::Port> SerialDriver::currentPort() const {
    std::lock_guard lock(portMutex_);
    return port_;
}

bool SerialDriver::selectPort(const void* in, std::size_t inSize) {
    const auto refuse = [this](std::string why) {
        std::lock_guard lock(portMutex_);
        portError_ = std::move(why);
        return false;
    };
    const int comPort = parsePortName(in, inSize);
    if (comPort == 0) {
        return refuse("the serial driver has COM1-COM4 only");
    }
    const std::string com = "COM" + std::to_string(comPort);
    const auto path = serialPortPath(comPort);
    if (!path) {
        return refuse("cannot open " + com + ": the settings cannot be read");
    }
    if (path->empty()) {
        return refuse("cannot open " + com + ": the settings map it to no device");
    }
    std::string why;
    UniqueFd line = openLine(*path, why);
    if (line.get() < 0) {
        return refuse("cannot open " + com + " (" + path->string() + "): " + why);
    }
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (wake.get() < 0) {
        return refuse("cannot open " + com + " (" + path->string() + "): " + std::strerror(errno));
    }
    auto port = std::make_shared<Port>(std::move(line), std::move(wake));
    std::lock_guard lock(portMutex_);
    if (port_) {
        signalFd(port_->wake.get());
    }
    port_ = std::move(port);
    portError_.clear();
    return true;
}

bool SerialDriver::releasePort() {
    std::lock_guard lock(portMutex_);
    if (!port_) {
        return false;
    }
    signalFd(port_->wake.get());
    port_.reset();
    return true;
}

bool SerialDriver::writeFrame(const void* in, std::size_t inSize) {
    if (in == nullptr || inSize < 2) {
        return false;
    }
    const auto* frame = static_cast<const std::uint8_t*>(in);
    // The count covers the message bytes and the checksum; count and priority stay here.
    const std::size_t count = frame[0];
    if (count < kMinLineBytes || count > kMaxLineBytes || count + 2 > inSize) {
        return false;
    }
    std::lock_guard writeLock(writeMutex_);
    const auto port = currentPort();
    if (!port || isSignalled(cancelFd_)) {
        return false;
    }
    const std::uint8_t* next = frame + 2;
    std::size_t left = count;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    while (left > 0) {
        const ssize_t n = ::write(port->line.get(), next, left);
        if (n > 0) {
            next += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            return false;
        }
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (remaining.count() <= 0) {
            return false;
        }
        std::array<pollfd, 3> fds{{{cancelFd_, POLLIN, 0},
                                   {port->wake.get(), POLLIN, 0},
                                   {port->line.get(), POLLOUT, 0}}};
        const int r = ::poll(fds.data(), fds.size(), static_cast<int>(remaining.count()));
        if (r < 0 && errno != EINTR) {
            return false;
        }
        if (fds[0].revents != 0 || fds[1].revents != 0 ||
            (fds[2].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return false;
        }
    }
    return true;
}

bool SerialDriver::readFrame(void* out, std::size_t outSize, std::size_t* returned) {
    if (out == nullptr) {
        return false;
    }
    std::lock_guard readLock(readMutex_);
    const auto port = currentPort();
    if (!port) {
        return false;
    }
    std::array<std::uint8_t, j1708::kReadBytes> chunk{};

    while (port->ready.empty()) {
        // A line that has hung up delivers nothing more: wait for a release or a cancel
        // rather than failing in a tight loop.
        std::array<pollfd, 3> fds{{{cancelFd_, POLLIN, 0},
                                   {port->wake.get(), POLLIN, 0},
                                   {port->hungUp ? -1 : port->line.get(), POLLIN, 0}}};
        // A run in progress ends when nothing arrives for the frame idle after its last read,
        // however long this thread was away in between; the bytes the framing kept are read
        // again once nothing arrives for the settle time. Between runs, a line not yet seen
        // idle is watched for one frame idle.
        const bool inRun = port->pending.size() > port->kept;
        const bool settling = !inRun && port->kept > 0 && !port->settled;
        const bool watching = inRun || settling || !port->runAfterIdle;
        const auto now = std::chrono::steady_clock::now();
        const auto settleTime =
            std::max<std::chrono::steady_clock::duration>(frameIdle_, j1708::kSettleTime);
        const auto left = inRun      ? std::max(std::chrono::steady_clock::duration::zero(),
                                                port->lastRead + frameIdle_ - now)
                          : settling ? std::max(std::chrono::steady_clock::duration::zero(),
                                                port->lastRead + settleTime - now)
                                     : std::chrono::steady_clock::duration(frameIdle_);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec idleLeft{static_cast<time_t>(ns / 1000000000),
                                static_cast<long>(ns % 1000000000)};
        const int r = ::ppoll(fds.data(), fds.size(), watching ? &idleLeft : nullptr, nullptr);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (fds[0].revents != 0 || fds[1].revents != 0) {
            return false;
        }
        if (r == 0) {
            // The line went idle: the run is complete, and the next byte starts a message.
            if (inRun) {
                finishRun(*port, j1708::RunEnd::idle);
            } else if (settling) {
                finishRun(*port, j1708::RunEnd::settled);
            }
            port->runAfterIdle = true;
            continue;
        }
        const short lineEvents = fds[2].revents;
        if ((lineEvents & POLLIN) != 0) {
            const ssize_t n = ::read(port->line.get(), chunk.data(), chunk.size());
            if (n > 0) {
                port->lastRead = std::chrono::steady_clock::now();
                const bool full = static_cast<std::size_t>(n) == chunk.size();
                port->reads.push_back({{port->pending.size(), port->lastRead, full}, tickCount()});
                port->pending.insert(port->pending.end(), chunk.begin(), chunk.begin() + n);
                if (port->pending.size() >= kMaxRunBytes) {
                    finishRun(*port, j1708::RunEnd::open);
                }
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
        } else if ((lineEvents & (POLLHUP | POLLERR | POLLNVAL)) == 0) {
            continue;
        }
        // End of file or a line error: the far end has gone, and so has the run in progress.
        port->hungUp = true;
        port->pending.clear();
        port->kept = 0;
        port->reads.clear();
        return false;
    }

    const Received next = std::move(port->ready.front());
    port->ready.pop_front();
    const std::size_t frameSize = kFrameHeaderSize + next.message.size();
    if (frameSize > outSize) {
        return false;
    }
    auto* dst = static_cast<std::uint8_t*>(out);
    const auto length = static_cast<std::uint8_t>(8 + next.message.size());
    dst[0] = length;
    dst[1] = static_cast<std::uint8_t>(~length);
    for (int i = 0; i < 4; ++i) {
        dst[2 + i] = static_cast<std::uint8_t>(next.tick >> (8 * i));
    }
    std::fill(dst + 6, dst + kFrameHeaderSize, 0);
    std::copy(next.message.begin(), next.message.end(), dst + kFrameHeaderSize);
    if (returned != nullptr) {
        *returned = frameSize;
    }
    return true;
}

void SerialDriver::finishRun(Port& port, j1708::RunEnd end) {
    const j1708::Split split = port.finishRun(end);
    const bool run = end != j1708::RunEnd::settled;
    const bool kept = run && port.kept > 0;
    std::lock_guard lock(countsMutex_);
    counts_.runs += run ? 1 : 0;
    counts_.messages += split.pieces.size();
    counts_.dropped += (split.pieces.empty() && !kept ? 1 : 0) + split.withheld;
    counts_.guessedCuts += split.guess == j1708::Guess::cut ? 1 : 0;
    counts_.guessedWhole += split.guess == j1708::Guess::whole ? 1 : 0;
}

j1708::FramingCounts SerialDriver::framingCounts() const {
    std::lock_guard lock(countsMutex_);
    return counts_;
}

std::optional<std::filesystem::path> serialPortPath(int comPort) {
    if (comPort < 1 || comPort > 4) {
        return std::nullopt;
    }
    try {
        const Registry store;
        if (auto mapped = store.queryString(kSerialPortsKey, "COM" + std::to_string(comPort))) {
            return std::filesystem::path(*mapped);
        }
    } catch (const RegistryError&) {
        return std::nullopt;
    }
    return std::filesystem::path("/dev/ttyS" + std::to_string(comPort - 1));
}

} // namespace platform

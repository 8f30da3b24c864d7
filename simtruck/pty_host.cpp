/*
 * Serves one truck over a pseudo-terminal with two threads. The reader takes bytes from the master
 * side, cuts them into messages at quiet time and hands them to the truck; the writer waits for
 * the truck's messages and sends them with their checksums. Both sleep to keep the pace of a 9600
 * baud line, which a pseudo-terminal does not impose. The descriptors are opened before the
 * threads start and closed only after both are joined, so neither thread works on a closed or
 * reused one.
 */
#include "pty_host.h"
#include "serving_threads.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void makeRaw(int fd) {
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
}

// Leaves -1 behind, so closing twice does nothing: stop() may run from hangUp() and again from the
// destructor.
void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

PtyHost::PtyHost(std::shared_ptr<Truck> truck) : truck_(std::move(truck)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0)
        throwErrno("posix_openpt");
    std::array<char, 128> name{};
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name.data(), name.size()) != 0) {
        // Closing may overwrite errno, so the cause is kept first.
        const int e = errno;
        closeFd(master_);
        throw std::system_error(e, std::generic_category(), "pseudo-terminal");
    }
    slavePath_ = name.data();
    slave_ = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    stopEvent_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (slave_ < 0 || stopEvent_ < 0) {
        const int e = errno;
        closeFd(slave_);
        closeFd(stopEvent_);
        closeFd(master_);
        throw std::system_error(e, std::generic_category(), "pseudo-terminal");
    }
    // Must come before any traffic: a terminal's default mode echoes input, gathers it into lines
    // and translates some bytes, which would spoil binary messages.
    makeRaw(slave_);
    reader_ = std::thread(&PtyHost::readLoop, this);
    writer_ = std::thread(&PtyHost::writeLoop, this);
}

PtyHost::~PtyHost() {
    stop();
}

void PtyHost::hangUp() {
    stop();
}

void PtyHost::stop() {
    std::lock_guard lock(stopMutex_);
    stopServing(running_, stopEvent_, *truck_, reader_, writer_);
    closeFd(slave_);
    closeFd(master_);
    closeFd(stopEvent_);
}

void PtyHost::readLoop() {
    using Clock = std::chrono::steady_clock;
    std::vector<std::uint8_t> pending;
    std::array<std::uint8_t, 512> chunk{};
    // When the last byte the tool wrote would have crossed the line.
    Clock::time_point lineBusyUntil{};
    const int idleMs = static_cast<int>(frameIdle.count());
    bool closed = false; // the tool side is not open: wait for it without spinning
    while (running_) {
        std::array<pollfd, 2> fds{{{stopEvent_, POLLIN, 0}, {master_, POLLIN, 0}}};
        // With bytes pending, 2 ms of silence end the message. While the tool side is closed, the
        // master is left out of the poll, since its hang-up would end each poll at once, and is
        // tried again after 50 ms. Otherwise the wait has no limit.
        const int timeout = !pending.empty() ? idleMs : closed ? 50 : -1;
        const int r = ::poll(fds.data(), closed ? 1 : 2, timeout);
        if (r < 0 && errno != EINTR)
            return;
        if (fds[0].revents != 0)
            return;
        if (r == 0) {
            closed = false;
            if (pending.empty())
                continue;
            // The bytes arrived faster than a real line would carry them, so delivery waits for
            // the time they would have needed.
            std::this_thread::sleep_until(lineBusyUntil);
            for (const auto& message : splitLineBytes(pending))
                truck_->fromTool(message);
            pending.clear();
            continue;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            const ssize_t n = ::read(master_, chunk.data(), chunk.size());
            if (n > 0) {
                pending.insert(pending.end(), chunk.begin(), chunk.begin() + n);
                // A message's bus idle, then its bytes one after the other.
                const auto start = std::max(Clock::now(), lineBusyUntil);
                // Ten bytes read at once on an idle line occupy it for 1250 + 10 * 1042 = 11670
                // us. Only the first read of a message adds the gap: pending then holds just the n
                // new bytes.
                lineBusyUntil =
                    start + byteTime * n +
                    (pending.size() == std::size_t(n) ? messageGap : std::chrono::microseconds{0});
                continue;
            }
        }
        // Looked at only when nothing was read, so bytes written before the tool closed its side
        // are still taken.
        if ((fds[1].revents & (POLLHUP | POLLERR)) != 0)
            closed = true;
    }
}

void PtyHost::writeLoop() {
    using namespace std::chrono;
    const auto stopped = [this] { return !running_.load(); };
    while (running_) {
        const auto message = truck_->waitToTool(seconds(1), stopped);
        if (!message || message->echo)
            continue;
        const Bytes line = withChecksum(message->bytes);
        std::size_t sent = 0;
        while (sent < line.size() && running_) {
            const ssize_t n = ::write(master_, line.data() + sent, line.size() - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            // A full buffer (EAGAIN) is waited out in steps of up to 10 ms, which also lets a stop
            // through; other errors drop the rest of the message.
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
        // The bytes take about 1.04 ms each at 9600 baud; then the line idles until the tool
        // has taken them, and for the bus idle after that. Bytes that nobody takes are gone,
        // as on a bus that nobody listens to.
        std::this_thread::sleep_for(byteTime * static_cast<long>(line.size()));
        const auto giveUp = steady_clock::now() + milliseconds(500);
        for (;;) {
            int unread = 0;
            // The slave's input queue is the one the tool reads, so our own descriptor shows how
            // much it has yet to take.
            if (!running_ || ::ioctl(slave_, FIONREAD, &unread) != 0 || unread == 0)
                break;
            if (steady_clock::now() >= giveUp) {
                ::tcflush(slave_, TCIFLUSH);
                break;
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
        std::this_thread::sleep_for(messageGap);
    }
}

} // namespace sim

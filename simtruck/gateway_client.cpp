#include "gateway_client.h"
#include "serving_threads.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <initializer_list>
#include <stdexcept>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr std::size_t maxCarried = 21;

// A loopback address (127.0.0.0/8), network byte order.
in_addr loopbackAddress(const std::string& text) {
    in_addr address{};
    if (::inet_pton(AF_INET, text.c_str(), &address) != 1 || (ntohl(address.s_addr) >> 24) != 127)
        throw std::invalid_argument("not a loopback address: " + text);
    return address;
}

bool isCommand(const Bytes& payload, std::initializer_list<std::uint8_t> head) {
    return payload.size() >= head.size() && std::equal(head.begin(), head.end(), payload.begin());
}

} // namespace

GatewayClient::GatewayClient(std::shared_ptr<Truck> truck, Options options)
    : truck_(std::move(truck)), options_(std::move(options)) {
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(options_.port);
    server.sin_addr = loopbackAddress(options_.server);
    std::optional<sockaddr_in> local;
    if (!options_.local.empty()) {
        local.emplace();
        local->sin_family = AF_INET;
        local->sin_addr = loopbackAddress(options_.local);
    }

    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    stopEvent_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ < 0 || stopEvent_ < 0 ||
        (local && ::bind(fd_, reinterpret_cast<const sockaddr*>(&*local), sizeof *local) != 0) ||
        ::connect(fd_, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
        const int e = errno;
        if (fd_ >= 0)
            ::close(fd_);
        if (stopEvent_ >= 0)
            ::close(stopEvent_);
        throw std::system_error(e, std::generic_category(), "gateway connection");
    }
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    reader_ = std::thread(&GatewayClient::readLoop, this);
    writer_ = std::thread(&GatewayClient::writeLoop, this);
}

GatewayClient::~GatewayClient() {
    stop();
    ::close(fd_);
    ::close(stopEvent_);
}

void GatewayClient::disconnect() {
    stop();
}

void GatewayClient::stop() {
    std::lock_guard lock(stopMutex_);
    stopServing(running_, stopEvent_, *truck_, reader_, writer_);
    ::shutdown(fd_, SHUT_RDWR);
    {
        std::lock_guard lock(mutex_);
        connected_ = false;
    }
    changed_.notify_all();
}

bool GatewayClient::linkOn() const {
    std::lock_guard lock(mutex_);
    return linkOn_;
}

bool GatewayClient::powerOn() const {
    std::lock_guard lock(mutex_);
    return powerOn_;
}

std::optional<std::uint8_t> GatewayClient::wirelessTimer() const {
    std::lock_guard lock(mutex_);
    return timer_;
}

int GatewayClient::keepAlives() const {
    std::lock_guard lock(mutex_);
    return keepAlives_;
}

std::vector<GatewayFrameSeen> GatewayClient::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<Bytes> GatewayClient::commands() const {
    std::lock_guard lock(mutex_);
    std::vector<Bytes> out;
    for (const auto& f : frames_) {
        if (f.type == typeCommand)
            out.push_back(f.payload);
    }
    return out;
}

bool GatewayClient::connected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

bool GatewayClient::waitUntil(const std::function<bool(const GatewayClient&)>& check,
                              std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        lock.unlock();
        if (check(*this))
            return true;
        lock.lock();
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
            lock.unlock();
            return check(*this);
        }
    }
}

bool GatewayClient::sendRaw(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(sendMutex_);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool GatewayClient::sendFrame(std::uint8_t type, std::span<const std::uint8_t> payload,
                              std::uint8_t address) {
    Bytes frame{0xAA, 0xC3, address, static_cast<std::uint8_t>(payload.size()), type};
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(0xC5);
    return sendRaw(frame);
}

void GatewayClient::readLoop() {
    enum class State { start, sync, address, length, type, payload, end };
    State state = State::start;
    GatewayFrameSeen frame;
    std::size_t expected = 0;
    std::array<std::uint8_t, 512> block{};
    while (running_) {
        std::array<pollfd, 2> fds{{{stopEvent_, POLLIN, 0}, {fd_, POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents != 0)
            return;
        const ssize_t n = ::recv(fd_, block.data(), block.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            const std::uint8_t b = block[static_cast<std::size_t>(i)];
            switch (state) {
            case State::start:
                if (b >= 0xA0 && b <= 0xAF) {
                    frame = GatewayFrameSeen{};
                    frame.start = b;
                    state = State::sync;
                }
                break;
            case State::sync:
                state = b == 0xC3 ? State::address : State::start;
                break;
            case State::address:
                frame.address = b;
                state = State::length;
                break;
            case State::length:
                expected = b;
                state = State::type;
                break;
            case State::type:
                frame.type = b;
                state = expected == 0 ? State::end : State::payload;
                break;
            case State::payload:
                frame.payload.push_back(b);
                if (frame.payload.size() == expected)
                    state = State::end;
                break;
            case State::end:
                frame.end = b;
                takeFrame(std::move(frame));
                frame = GatewayFrameSeen{};
                state = State::start;
                break;
            }
        }
    }
    {
        std::lock_guard lock(mutex_);
        connected_ = false;
    }
    changed_.notify_all();
}

void GatewayClient::takeFrame(GatewayFrameSeen frame) {
    std::optional<Bytes> toTruck;
    std::optional<std::uint8_t> answer;
    {
        std::lock_guard lock(mutex_);
        const Bytes& p = frame.payload;
        if (frame.type == typeData && linkOn_ && checksumValid(p) && p.size() > 1) {
            toTruck = Bytes(p.begin(), p.end() - 1);
        } else if (frame.type == typeCommand) {
            if (isCommand(p, {0x01, 0x00}))
                linkOn_ = true;
            else if (isCommand(p, {0x01, 0x05}))
                linkOn_ = false;
            else if (isCommand(p, {0x00, 0x0E}) && p.size() == 3)
                powerOn_ = p[2] != 0;
            else if (isCommand(p, {0x00, 0x0D}) && p.size() == 3) {
                timer_ = p[2];
                if (options_.answerTimer)
                    answer = p[2];
            } else if (p == Bytes{0x04, 0x01, 0x17, 0x70, 0x00})
                ++keepAlives_;
        }
        frames_.push_back(std::move(frame));
    }
    changed_.notify_all();
    if (toTruck)
        truck_->fromTool(*toTruck);
    if (answer) {
        const std::uint8_t value = *answer;
        sendFrame(typeTimerReply, {&value, 1}, 0x00);
    }
}

void GatewayClient::writeLoop() {
    const auto stopped = [this] { return !running_.load(); };
    while (running_) {
        const auto message = truck_->waitToTool(std::chrono::milliseconds(200), stopped);
        if (!message || message->echo || message->bytes.empty() ||
            message->bytes.size() > maxCarried || !linkOn())
            continue;
        if (!sendFrame(typeData, message->bytes))
            return;
    }
}

} // namespace sim

/*
 * Runs a TCP server for J1708 gateways and carries messages to and from one active client. Once
 * listen and startThreads have run, accepted connections become shared Client records in slots_,
 * and makeNewConnection picks one of them as active_. From then on sendJ1708 writes to that
 * client, while receive and readActive turn its bytes into queued records. control_ serializes the
 * exported operations and is taken before mutex_, which guards the slots, the active client and
 * the counters. Frames are sent with mutex_ released, because sendCommand locks it itself and a
 * slow peer would otherwise hold up every thread.
 */
#include "gateway.h"

#include "clock/clock.h"
#include "j1587/j1587.h"
#include "registry/registry.h"
#include "tracelog.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dalcore {

namespace {

using namespace std::chrono_literals;

constexpr int listenBacklog = 50;
constexpr std::uint8_t toolMid = j1587::mid::tool;
constexpr std::uint8_t newClientTimer = 12;
constexpr std::uint8_t droppedClientTimer = 1;
// How long a frame may take to go out, and while the server stops.
constexpr std::chrono::milliseconds sendPatience{1000};
// Applies to each command once stopping_ is set, so that a peer that no longer reads holds up
// stop() for at most this long per frame.
constexpr std::chrono::milliseconds stoppingSendPatience{200};
// The keep-alive thread's pause between its passes over the slots.
constexpr std::chrono::milliseconds keepAlivePace{250};
// Without this pause, an error that persists in poll or accept would make the accept thread spin.
constexpr std::chrono::milliseconds acceptRetryPause{100};
constexpr int sendBuffer = 8192;

bool isSeparator(char c) {
    return c == ' ' || c == ',' || c == ';' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSeparator(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSeparator(text.back()))
        text.remove_suffix(1);
    return text;
}

// A decimal number of at most maxDigits digits, and nothing else.
std::optional<unsigned> decimal(std::string_view text, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // The result of from_chars needs no check: the text is digits only, and the callers allow at
    // most five, so even 99999 fits. Leading zeros are accepted and read as decimal.
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Rounds up, so that 0.3 ms left becomes a wait of 1 ms and not a busy loop of zero waits. The
// lower clamp matters because poll takes a negative time as "wait for ever"; the upper one keeps
// the value within int.
int pollMilliseconds(std::chrono::steady_clock::duration d) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 60000));
}

} // namespace

// ---- Options ----

bool AddressRange::contains(std::uint32_t address) const {
    // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined. Prefix 8
    // shifts by 24 and gives the mask 0xFF000000, so 0x7F000001 matches the network 0x7F000000.
    // Masking both sides lets the network carry host bits.
    const std::uint32_t mask = prefix <= 0 ? 0 : ~std::uint32_t{0} << (32 - std::min(prefix, 32));
    return (address & mask) == (network & mask);
}

std::optional<std::uint32_t> parseIPv4(std::string_view text) {
    std::uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        // The fourth part takes all the text that is left, so a fifth part or trailing characters
        // reach decimal() and are rejected there.
        const std::size_t dot = part < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos)
            return std::nullopt;
        const auto value = decimal(text.substr(0, dot), 3);
        if (!value || *value > 255)
            return std::nullopt;
        // Each part moves the earlier ones up by eight bits: 127, 0, 0, 1 ends as 0x7F000001, the
        // host byte order that AddressRange uses.
        address = address << 8 | *value;
        // The last part has no dot behind it, so dot + 1 lies past the end; removing more than the
        // view holds would be undefined.
        text.remove_prefix(std::min(text.size(), dot + 1));
        if (part < 3 && text.empty())
            return std::nullopt;
    }
    return address;
}

std::optional<std::vector<AddressRange>> parseAddressRanges(std::string_view text) {
    std::vector<AddressRange> ranges;
    text = trimmed(text);
    while (!text.empty()) {
        const auto end = std::find_if(text.begin(), text.end(), isSeparator);
        const std::string_view entry = text.substr(0, static_cast<std::size_t>(end - text.begin()));
        // Trimming here swallows a whole run of separators, such as a comma and a blank, so the
        // next entry never starts empty.
        text = trimmed(text.substr(entry.size()));

        AddressRange range;
        const std::size_t slash = entry.find('/');
        const auto address = parseIPv4(entry.substr(0, slash));
        // One bad entry rejects the whole list; the caller then keeps its previous ranges and does
        // not work with half a list.
        if (!address)
            return std::nullopt;
        // An entry without a slash keeps the default prefix 32 and matches exactly one address. A
        // slash with nothing after it fails in decimal().
        if (slash != std::string_view::npos) {
            const auto prefix = decimal(entry.substr(slash + 1), 2);
            if (!prefix || *prefix > 32)
                return std::nullopt;
            range.prefix = static_cast<int>(*prefix);
        }
        range.network = *address;
        ranges.push_back(range);
    }
    if (ranges.empty())
        return std::nullopt;
    return ranges;
}

GatewayOptions gatewayOptionsFromSettings() {
    GatewayOptions options;
    try {
        const platform::Registry store;
        if (const auto text = store.queryString(kGatewayKey, "ListenAddress")) {
            const auto address = parseIPv4(trimmed(*text));
            // An unreadable address does not fall back to loopback: the cleared flag makes
            // listen() fail with a message that names the setting.
            options.listenAddressValid = address.has_value();
            if (address)
                options.listenAddress = *address;
        }
        // A list that cannot be read leaves the loopback network as the only one allowed.
        if (const auto text = store.queryString(kGatewayKey, "AllowedPeers")) {
            if (auto ranges = parseAddressRanges(*text))
                options.allowedPeers = std::move(*ranges);
        }
    } catch (const platform::RegistryError&) {
        // A store that cannot be read: the defaults.
    }
    if (const char* text = std::getenv("KDOR_GATEWAY_PORT")) {
        // The range check comes before the cast, since 65536 would be cut down to 0 and ask for
        // any free port. Text that is no valid port leaves the default in place.
        if (const auto port = decimal(text, 5); port && *port <= 65535)
            options.port = static_cast<std::uint16_t>(*port);
    }
    return options;
}

// Several errno values share one code, and a value without a case of its own gets the default.
// EPIPE counts as a reset connection because that is how a send to a closed connection fails here.
int winsockError(int errnoValue) {
    switch (errnoValue) {
    case EINTR:
        return 10004;
    case EACCES:
    case EPERM:
        return 10013;
    case EINVAL:
        return 10022;
    case EMFILE:
    case ENFILE:
        return 10024;
    case EWOULDBLOCK:
        return 10035;
    case EPROTONOSUPPORT:
        return 10043;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
    case EPIPE:
        return 10054;
    case ENOBUFS:
    case ENOMEM:
        return 10055;
    case ENOTCONN:
        return 10057;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    default:
        return 10091; // the network subsystem is not ready
    }
}

// ---- Client records ----

struct GatewayServer::Client {
    Client(int socket, std::uint32_t peer) : fd(socket), address(peer) {}
    ~Client() { ::close(fd); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Ends every read and write of the connection; the descriptor is closed with the record.
    void hangUp() const { ::shutdown(fd, SHUT_RDWR); }
    // The peer closed its side (or the connection failed) without anybody reading it.
    bool peerGone() const {
        // A zero timeout makes this a check that does not block, so it can run under the server's
        // mutex. It reads nothing, and a close shows even while unread bytes are waiting.
        pollfd p{fd, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }

    const int fd;
    const std::uint32_t address; // host byte order
    std::mutex sendMutex;        // one frame at a time on the connection

    // Under the server's mutex.
    bool refused = false;
    bool alive = true;
    bool active = false;
    // Empty until a keep-alive has gone out, which makes a new client due on the keep-alive
    // thread's next pass.
    std::optional<std::chrono::steady_clock::time_point> lastKeepAlive;
};

// ---- Server ----

GatewayServer::GatewayServer(Flags flags, Hooks hooks, GatewayOptions options)
    : flags_(flags), hooks_(std::move(hooks)), options_(std::move(options)) {}

GatewayServer::~GatewayServer() {
    // Also closes the descriptors of a server that listened but whose threads were never started.
    stop();
}

// The descriptors go into the members after every step has worked; until then a failure closes
// them here and leaves the members as they were.
int GatewayServer::listen() {
    listenFailure_.clear();
    if (!options_.listenAddressValid) {
        lastError_ = winsockError(EADDRNOTAVAIL);
        listenFailure_ = "the TCP gateway's listen address setting names no IPv4 address";
        return lastError_;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(options_.port);
    local.sin_addr.s_addr = htonl(options_.listenAddress);
    const auto fail = [&](int errnoValue) {
        noteError(errnoValue);
        std::array<char, INET_ADDRSTRLEN> address{};
        ::inet_ntop(AF_INET, &local.sin_addr, address.data(), address.size());
        listenFailure_ = "the TCP gateway cannot listen on " + std::string(address.data()) + ":" +
                         std::to_string(options_.port) + ": " + std::strerror(errnoValue);
        return lastError_.load();
    };
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(errno);
    // Lets a restarted server bind its port while connections of the previous run are still in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    socklen_t length = sizeof local;
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(fd, listenBacklog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        // Saved first, because the close calls below may overwrite errno. If the eventfd failed,
        // bind was not tried and errno is still the eventfd's.
        const int error = errno;
        ::close(fd);
        if (wake >= 0)
            ::close(wake);
        return fail(error);
    }
    listenFd_ = fd;
    wakeFd_ = wake;
    // Read back through getsockname, so with a configured port of 0 this is the port the system
    // chose.
    port_ = ntohs(local.sin_port);
    flags_.active = false;
    flags_.linkUp = false;
    flags_.powerOnSent = false;
    return 0;
}

std::uint16_t GatewayServer::port() const {
    return port_;
}

bool GatewayServer::startThreads() {
    if (listenFd_ < 0)
        return false;
    try {
        acceptor_ = std::thread(&GatewayServer::acceptThread, this);
        keeper_ = std::thread(&GatewayServer::keepAliveThread, this);
    } catch (const std::system_error&) {
        // The first thread may already be running when the second cannot be created; stop() ends
        // and joins it, as destroying a joinable std::thread would terminate the process.
        stop();
        return false;
    }
    return true;
}

void GatewayServer::stop() {
    {
        std::lock_guard lock(mutex_);
        // A second call returns at once. stopping_ is not cleared again, so a stopped server stays
        // stopped.
        if (stopping_)
            return;
        stopping_ = true;
    }
    // Waiters are woken before control_ is taken: setWirelessTimer holds control_ while it waits
    // for a reply, and stop() would otherwise sit out that wait.
    changed_.notify_all();
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        // The counter is never read back, so wakeFd_ stays readable and the accept thread sees it
        // even if it was not in poll at this moment.
        [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
    }
    {
        std::lock_guard control(control_);
        if (const auto client = activeClient())
            dropActive(client);
    }
    if (acceptor_.joinable())
        acceptor_.join();
    if (keeper_.joinable())
        keeper_.join();
    // Runs after the accept thread has ended, since that thread is the one that adds duplicates.
    // The slots below are emptied after the join for the same reason.
    closeDuplicates(true);
    {
        std::lock_guard lock(mutex_);
        for (auto& slot : slots_) {
            // Another thread may still hold this record, and then the reset does not close the
            // socket; the shutdown ends its poll or read.
            if (slot)
                slot->hangUp();
            slot.reset();
        }
        active_.reset();
        flags_.active = false;
        flags_.linkUp = false;
    }
    // Closed last: the accept thread polls both descriptors, so they must stay open until it has
    // been joined.
    for (int* fd : {&listenFd_, &wakeFd_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

std::size_t GatewayServer::clientsHeld() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(slots_.begin(), slots_.end(),
                                                  [](const ClientPtr& c) { return c != nullptr; }));
}

std::size_t GatewayServer::duplicatesWaiting() const {
    std::lock_guard lock(mutex_);
    return duplicates_.size();
}

// The library's flags are cleared only if this client is the active one, so retiring a waiting
// client leaves the current link alone.
void GatewayServer::retireLocked(const ClientPtr& client) {
    if (active_ == client) {
        active_.reset();
        flags_.active = false;
        flags_.linkUp = false;
    }
    client->active = false;
    client->alive = false;
    client->hangUp();
    std::replace(slots_.begin(), slots_.end(), client, ClientPtr());
}

void GatewayServer::noteError(int errnoValue) {
    lastError_ = winsockError(errnoValue);
}

// True when the full time has passed, false when the server is stopping. Notifications for other
// events do not cut the wait short, because the predicate is checked again.
bool GatewayServer::interruptibleWait(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, time, [this] { return stopping_; });
}

GatewayServer::ClientPtr GatewayServer::activeClient() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the record and its socket outlive the lock even if another thread retires
    // the client meanwhile.
    return active_;
}

bool GatewayServer::send(Client& client, std::span<const std::uint8_t> frame,
                         std::chrono::milliseconds patience) {
    // Keeps frames from the transmit, keep-alive and control threads from mixing on the stream.
    // The deadline starts after the lock is held, so waiting for another frame does not use up
    // this one's patience.
    std::lock_guard lock(client.sendMutex);
    const auto deadline = Clock::now() + patience;
    std::size_t sent = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE.
        // MSG_DONTWAIT leaves the waiting to the poll below, where the deadline bounds the whole
        // frame and not each piece.
        const ssize_t n = ::send(client.fd, frame.data() + sent, frame.size() - sent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) {
                noteError(ETIMEDOUT);
                return false;
            }
            pollfd p{client.fd, POLLOUT, 0};
            ::poll(&p, 1, pollMilliseconds(left));
            continue;
        }
        noteError(n < 0 ? errno : EPIPE);
        return false;
    }
    return true;
}

// Must be called without mutex_, which it locks to read stopping_.
bool GatewayServer::sendCommand(Client& client, std::span<const std::uint8_t> payload) {
    bool stopping = false;
    {
        std::lock_guard lock(mutex_);
        stopping = stopping_;
    }
    return send(client, gatewayCommandFrame(payload),
                stopping ? stoppingSendPatience : sendPatience);
}

// ---- Accept and keep-alive threads ----

void GatewayServer::acceptThread() {
    for (;;) {
        // Each pass first closes what is due, and the time to the next one becomes the poll
        // timeout. With no duplicate waiting, the thread sleeps until a connection or the stop
        // signal comes.
        const auto nextClose = closeDuplicates(false);
        std::array<pollfd, 2> fds{{{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}}};
        const int ready =
            ::poll(fds.data(), fds.size(), nextClose ? pollMilliseconds(*nextClose) : -1);
        if (ready == 0)
            continue;
        if (ready < 0) {
            if (errno != EINTR && !interruptibleWait(acceptRetryPause))
                return;
            continue;
        }
        // Tested before the listen socket, so a connection that arrives together with the stop is
        // not accepted.
        if (fds[1].revents != 0)
            return;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd =
            ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (fd < 0) {
            noteError(errno);
            // Out of descriptors or memory: give the system a moment.
            if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED &&
                !interruptibleWait(acceptRetryPause))
                return;
            continue;
        }
        if (length < sizeof peer || peer.sin_family != AF_INET) {
            ::close(fd);
            continue;
        }
        takeConnection(fd, ntohl(peer.sin_addr.s_addr));
    }
}

std::optional<GatewayServer::Clock::duration> GatewayServer::closeDuplicates(bool all) {
    std::vector<int> due;
    std::optional<Clock::duration> next;
    {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        std::erase_if(duplicates_, [&](const HeldDuplicate& d) {
            // Descriptors are collected here and closed after the lock is released. With `all`
            // set, the closing times are ignored.
            if (all || d.closeAt <= now) {
                due.push_back(d.fd);
                return true;
            }
            next = next ? std::min(*next, d.closeAt - now) : d.closeAt - now;
            return false;
        });
    }
    for (int fd : due)
        ::close(fd);
    return next;
}

// Takes over fd: every path closes it, parks it in duplicates_ or hands it to a Client.
void GatewayServer::takeConnection(int fd, std::uint32_t address) {
    const bool allowed = std::any_of(options_.allowedPeers.begin(), options_.allowedPeers.end(),
                                     [&](const AddressRange& r) { return r.contains(address); });
    if (!allowed) {
        ::close(fd);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // A held client of this address whose peer has gone is the gateway coming back: its
        // record goes, and the new connection is taken.
        for (const auto& c : slots_) {
            // The active client is left out; its end is found by readActive or by a failed
            // keep-alive.
            if (c && c->address == address && !c->active && c->peerGone())
                retireLocked(c);
        }
        const bool duplicate = std::any_of(slots_.begin(), slots_.end(), [&](const ClientPtr& c) {
            return c && c->address == address;
        });
        if (duplicate && !stopping_ && duplicates_.size() < duplicatesHeld) {
            // One connection per gateway: the new one is refused, closed a while later so that
            // a gateway that retries at once is not taken in a tight loop. Other connections
            // are taken meanwhile.
            duplicates_.push_back({fd, Clock::now() + duplicateWait});
            return;
        }
        // A duplicate gets here when the waiting list is full or the server is stopping; a new
        // address gets here when no slot is free.
        if (duplicate || stopping_ ||
            std::find(slots_.begin(), slots_.end(), nullptr) == slots_.end()) {
            ::close(fd);
            return;
        }
    }
    // Frames go out at once; a gateway that stops taking them is found out after a few
    // kilobytes rather than after the megabytes a grown send buffer would hold.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    const auto client = std::make_shared<Client>(fd, address);
    // The new client hears the wireless timer before anything else; only this thread adds
    // records, so the free slot is still there.
    sendCommand(*client, gateway::wirelessTimer(newClientTimer));
    {
        // The lock was free during the send, so stopping_ is checked again. Returning here drops
        // the last reference to the client, which closes the socket.
        std::lock_guard lock(mutex_);
        const auto empty = std::find(slots_.begin(), slots_.end(), nullptr);
        if (stopping_ || empty == slots_.end())
            return;
        *empty = client;
        // Stays set until the keep-alive thread has seen it, so a client added while that thread
        // is busy sending is still served without the usual pause.
        kick_ = true;
    }
    changed_.notify_all();
}

// Each pass picks the due clients under mutex_, then sends without it, so a peer that blocks for
// the full patience does not stop the other threads from using the slots.
void GatewayServer::keepAliveThread() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const auto now = Clock::now();
        std::vector<ClientPtr> due;
        // A copy, because retireLocked empties entries of slots_ during the loop, and the copy
        // keeps each record alive meanwhile.
        const auto held = slots_;
        for (const auto& c : held) {
            if (!c || !c->alive)
                continue;
            if (!c->active && c->peerGone()) {
                retireLocked(c);
                continue;
            }
            // With the default interval of 30000 ms and a pass about every 250 ms, a keep-alive
            // goes out at 30 s or slightly later.
            if (!c->lastKeepAlive || now - *c->lastKeepAlive >= options_.keepAliveInterval)
                due.push_back(c);
        }
        lock.unlock();
        for (const auto& c : due) {
            const bool sent = sendCommand(*c, gateway::keepAlive);
            std::unique_lock clientLock(mutex_);
            if (sent) {
                c->lastKeepAlive = Clock::now();
                continue;
            }
            // Read before loseActive, which clears both the pointer and the flag. The lock is then
            // released because loseActive takes it again.
            const bool wasActive = c == active_ && flags_.active.load();
            clientLock.unlock();
            if (wasActive)
                tracelog::writeSocketLog("sock");
            loseActive(c);
        }
        lock.lock();
        changed_.wait_for(lock, keepAlivePace, [this] { return stopping_ || kick_; });
        kick_ = false;
    }
}

// ---- The active client ----

void GatewayServer::discardUnread(Client& client) {
    std::array<std::uint8_t, receiveBlock> block{};
    // The caller holds mutex_, so the reads do not block and the total is bounded: a client that
    // keeps sending ends the loop after 128 full blocks of 512 bytes.
    for (std::size_t taken = 0; taken < discardLimit;) {
        const ssize_t n = ::recv(client.fd, block.data(), block.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        taken += static_cast<std::size_t>(n);
    }
}

// Ends the client's active role but keeps its record and connection, so it can be chosen again.
// The state changes under the lock before any frame goes out, and a second caller finds another
// active_ and does nothing.
void GatewayServer::dropActive(const ClientPtr& client) {
    bool powerWasOn = false;
    {
        std::lock_guard lock(mutex_);
        if (active_ != client)
            return;
        active_.reset();
        client->active = false;
        flags_.active = false;
        // Reads and clears the flag in one step, so power-off and the timer command go out once
        // for each recorded power-on.
        powerWasOn = flags_.powerOnSent.exchange(false);
    }
    changed_.notify_all();
    sendCommand(*client, gateway::linkOff);
    if (powerWasOn) {
        sendCommand(*client, gateway::powerOff);
        sendCommand(*client, gateway::wirelessTimer(droppedClientTimer));
    }
}

// Also called for a waiting client whose keep-alive failed; the notification wakes threads whose
// wait depends on the active client.
void GatewayServer::loseActive(const ClientPtr& client) {
    {
        std::lock_guard lock(mutex_);
        retireLocked(client);
    }
    changed_.notify_all();
}

bool GatewayServer::makeNewConnection(bool refuse) {
    std::lock_guard control(control_);
    if (const auto current = activeClient()) {
        dropActive(current);
        std::lock_guard lock(mutex_);
        // The mark stays with the record: a refused gateway is skipped until it connects again and
        // gets a new one. Without refuse, the client just dropped may be picked again if it comes
        // first in slot order.
        current->refused = refuse;
    }
    // The rings are emptied after the old client is dropped and before a new one is active. Hooks
    // are tested first because calling an empty std::function throws.
    if (hooks_.flushRings)
        hooks_.flushRings();

    ClientPtr next;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return false;
        const auto held = slots_;
        for (const auto& c : held) {
            if (!c || !c->alive || c->refused)
                continue;
            if (c->peerGone()) {
                retireLocked(c);
                continue;
            }
            next = c;
            break;
        }
        if (!next)
            return false;
        // Nothing that the client sent before it was made active is for the tool (its reply
        // to the first wireless-timer command among it); nobody reads it until now.
        discardUnread(*next);
        // Set under the same lock as the discard above, so the receive thread cannot read this
        // socket until the old bytes are gone. The raised activation_ tells receive() to start
        // afresh, even when the same client becomes active again.
        active_ = next;
        next->active = true;
        flags_.active = true;
        flags_.linkUp = true;
        ++activation_;
    }
    changed_.notify_all();

    // The active client's first keep-alive goes at once; the keep-alive thread sends the next.
    if (!sendCommand(*next, gateway::keepAlive)) {
        tracelog::writeSocketLog("sock");
        loseActive(next);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        next->lastKeepAlive = Clock::now();
    }
    if (hooks_.resetNewCount)
        hooks_.resetNewCount();
    if (!sendCommand(*next, gateway::linkOn)) {
        // Another thread may have dropped the client during the send, so the state is undone only
        // if it is still this one's. The record stays in its slot.
        std::lock_guard lock(mutex_);
        if (active_ == next) {
            active_.reset();
            next->active = false;
            flags_.active = false;
        }
    }
    // Tested again because the keep-alive or receive thread can lose the client while the commands
    // above are sent.
    if (flags_.active) {
        sendCommand(*next, gateway::powerOn);
        flags_.powerOnSent = true;
    }
    return flags_.active;
}

void GatewayServer::enablePower(bool on) {
    // Keeps the power command from landing in the middle of another export's command sequence.
    std::lock_guard control(control_);
    if (const auto client = activeClient()) {
        if (on)
            sendCommand(*client, gateway::powerOn);
        else
            sendCommand(*client, gateway::powerOff);
    }
}

bool GatewayServer::setWirelessTimer(std::uint8_t value) {
    std::lock_guard control(control_);
    const auto client = activeClient();
    if (!client)
        return false;
    // The count is taken before the command is sent, so a reply that arrives before the wait
    // begins still counts. Replies are counted by readActive, so receive() must be running on
    // another thread for this to succeed.
    std::uint64_t before = 0;
    {
        std::lock_guard lock(mutex_);
        before = timerReplies_;
    }
    if (!sendCommand(*client, gateway::wirelessTimer(value)))
        return false;
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timerReplyWait, [&] { return timerReplies_ != before || stopping_; });
    return timerReplies_ != before;
}

bool GatewayServer::sendJ1708(std::span<const std::uint8_t> transmitFrame) {
    const auto frame = gatewayDataFrame(transmitFrame);
    if (!frame)
        return false;
    // control_ is not taken, so transmission goes on while setWirelessTimer waits for its reply;
    // send() itself keeps the frame whole.
    const auto client = activeClient();
    if (!client)
        return false;
    if (send(*client, *frame, sendPatience))
        return true;
    flags_.linkUp = false;
    return false;
}

// Hands out one message per call. A block that held three gives the first now and the other two on
// later calls, without touching the socket, as long as the client stays active.
std::optional<KMessage> GatewayServer::receive(std::chrono::milliseconds timeout) {
    ClientPtr client;
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [this] { return stopping_ || active_ != nullptr; });
        if (stopping_ || !active_) {
            pending_.clear();
            return std::nullopt;
        }
        client = active_;
        // activation_ is 1 for the first client while readingActivation_ starts at 0, so the first
        // client also gets a fresh parser and fresh windows.
        if (activation_ != readingActivation_) {
            // A new active client: nothing of the previous one's stream carries over.
            readingActivation_ = activation_;
            parser_.reset();
            parser_.takeJunk();
            pending_.clear();
            const auto now = Clock::now();
            junkWindowStart_ = floodWindowStart_ = lastByte_ = now;
            junkInWindow_ = bytesInWindow_ = 0;
            unframedSince_.reset();
        }
    }
    if (pending_.empty())
        readActive(client, timeout);
    if (pending_.empty())
        return std::nullopt;
    const KMessage record = pending_.front();
    pending_.pop_front();
    return record;
}

void GatewayServer::readActive(const ClientPtr& client, std::chrono::milliseconds timeout) {
    pollfd p{client->fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, pollMilliseconds(timeout));
    // Taken after the wait, so the ages computed below include the time spent in poll.
    const auto now = Clock::now();
    if (ready < 0)
        return;
    // Junk that came alone, the line quiet since for the frame time-out, is forgotten.
    const bool quiet = now - lastByte_ >= options_.frameTimeout;
    if (unframedSince_ && quiet && !parser_.midFrame())
        unframedSince_.reset();
    if (ready == 0) {
        if (unframedSince_ && now - *unframedSince_ >= options_.frameTimeout) {
            // A frame left unfinished: the client is dropped.
            pending_.clear();
            // dropActive must come first: it sends link-off while the connection is up and acts
            // only on the active client, a role that loseActive takes away.
            dropActive(client);
            loseActive(client);
        }
        return;
    }
    std::array<std::uint8_t, receiveBlock> block{};
    const ssize_t n = ::recv(client->fd, block.data(), block.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) {
        // The connection closed or failed: the client is lost at once.
        noteError(n < 0 ? errno : ECONNRESET);
        loseActive(client);
        return;
    }
    {
        // makeNewConnection or the keep-alive thread may have changed the active client during the
        // read; these bytes must not enter the parser as part of another stream.
        std::lock_guard lock(mutex_);
        if (activation_ != readingActivation_ || active_ != client)
            return; // the client was let go while its bytes came in
    }
    lastByte_ = now;
    if (now - floodWindowStart_ >= std::chrono::seconds(1)) {
        floodWindowStart_ = now;
        bytesInWindow_ = 0;
    }
    bytesInWindow_ += static_cast<std::size_t>(n);

    bool replied = false;
    for (ssize_t i = 0; i < n; ++i) {
        const auto frame = parser_.feed(block[static_cast<std::size_t>(i)]);
        if (!frame) {
            // Keeps the time of the first unframed byte; later bytes do not move it, so a slow
            // trickle cannot put off the time-out.
            if (!unframedSince_)
                unframedSince_ = now;
            continue;
        }
        unframedSince_.reset();
        if (frame->type == gateway::typeTimerReply) {
            replied = true;
            continue;
        }
        if (frame->payload[0] == toolMid)
            continue; // the tool's own message
        KMessage record{};
        std::copy_n(frame->payload.begin(), frame->length, record.bytes);
        record.length = frame->length;
        record.time = platform::tickCount();
        pending_.push_back(record);
    }
    // Several replies in one block raise the count once, which is enough because setWirelessTimer
    // looks for any change.
    if (replied) {
        {
            std::lock_guard lock(mutex_);
            ++timerReplies_;
        }
        changed_.notify_all();
    }

    if (now - junkWindowStart_ >= junkWindow) {
        junkWindowStart_ = now;
        junkInWindow_ = 0;
    }
    junkInWindow_ += parser_.takeJunk();
    const bool slow = unframedSince_ && now - *unframedSince_ >= options_.frameTimeout;
    // Both limits are inclusive: 512 junk bytes in a window pass and 513 do not, and 32 full
    // blocks, or 16384 bytes, within a second pass while one more byte drops the client. With the
    // default time-out, bytes that go 5000 ms without completing a frame count as slow.
    if (junkInWindow_ > junkLimit || bytesInWindow_ > floodLimit || slow) {
        // Garbage, a flood, or bytes that make no frame however slowly they come: the client
        // is dropped, and nothing it sent in this block kept.
        pending_.clear();
        dropActive(client);
        loseActive(client);
    }
}

} // namespace dalcore

#pragma once

// The TCP gateway server: vehicle-side J1708 gateways connect to it, one of them is made the
// active client, and J1708 messages travel to and from that client in gateway frames.
//
// Threads: the accept thread takes new connections; the keep-alive thread sends the
// keep-alive frame to every live client (the active one included) once per interval; the
// link's receive thread reads the active client through receive(), its transmit thread
// writes to it through sendJ1708(). The exports run on the caller's thread. Only the
// receive thread reads a client's socket.

#include "dalcore.h"
#include "gateway_frame.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

namespace dalcore {

// An IPv4 network, address and prefix length, host byte order.
struct AddressRange {
    std::uint32_t network = 0;
    int prefix = 32;

    bool contains(std::uint32_t address) const;
    bool operator==(const AddressRange&) const = default;
};

// "a.b.c.d"; nothing for anything else.
std::optional<std::uint32_t> parseIPv4(std::string_view text);
// Addresses and networks ("a.b.c.d" or "a.b.c.d/n") separated by blanks, commas or
// semicolons; nothing when one entry is not one, or when there is none.
std::optional<std::vector<AddressRange>> parseAddressRanges(std::string_view text);

struct GatewayOptions {
    static constexpr std::uint16_t standardPort = 9130;
    static constexpr std::uint32_t loopback = 0x7F000001;

    std::uint32_t listenAddress = loopback;
    std::vector<AddressRange> allowedPeers{{0x7F000000, 8}};
    std::uint16_t port = standardPort;
    std::chrono::milliseconds keepAliveInterval{30000};
    // The time the active client's bytes may go without making a frame (a frame that stays
    // unfinished, or junk that keeps coming); the client is dropped then.
    std::chrono::milliseconds frameTimeout{5000};
    bool listenAddressValid = true; // false when the setting names no address
};

// The settings key of the gateway server, with the values ListenAddress (default 127.0.0.1)
// and AllowedPeers (default 127.0.0.0/8, the loopback network).
inline constexpr const char* kGatewayKey = "Software\\Kelvor Zoruda, Inc\\Gateway";

// The options from the settings store. The port is 9130; the environment variable
// KDOR_GATEWAY_PORT replaces it (0: any free port) so that tests can run side by side.
GatewayOptions gatewayOptionsFromSettings();

// The WinSock error code that stands for an errno value.
int winsockError(int errnoValue);

class GatewayServer {
public:
    static constexpr std::size_t clientSlots = 50;
    static constexpr std::size_t receiveBlock = 512;
    // A second connection from the address of a held client is closed this long after it
    // came; the accept thread goes on taking other connections meanwhile. At most
    // duplicatesHeld such connections wait at a time; more are closed at once.
    static constexpr std::chrono::milliseconds duplicateWait{2000};
    static constexpr std::size_t duplicatesHeld = 50;
    static constexpr std::chrono::milliseconds timerReplyWait{3000};
    // Bounds on what a client may send before it is dropped: junk bytes within one window,
    // and bytes within one second (the frame time-out is in the options).
    static constexpr std::size_t junkLimit = 512;
    static constexpr std::chrono::milliseconds junkWindow{5000};
    static constexpr std::size_t floodLimit = 16384;
    static constexpr std::size_t discardLimit = 65536;

    // The library's flags that connectionExist, PowerEnable and numNewMessages read.
    struct Flags {
        std::atomic<bool>& active;
        std::atomic<bool>& linkUp;
        std::atomic<bool>& powerOnSent;
    };
    // What a new active client does to the library's rings.
    struct Hooks {
        std::function<void()> flushRings;    // empties both rings
        std::function<void()> resetNewCount; // the new-record count starts at 0
    };

    GatewayServer(Flags flags, Hooks hooks, GatewayOptions options);
    ~GatewayServer();
    GatewayServer(const GatewayServer&) = delete;
    GatewayServer& operator=(const GatewayServer&) = delete;

    // Binds the listen socket and listens; 0, or the WinSock error code of the step that
    // failed (the socket is closed then).
    int listen();
    // The port listened on.
    std::uint16_t port() const;
    // Starts the accept and keep-alive threads; false (nothing left running) when one
    // cannot be started.
    bool startThreads();
    // Drops the active client (link off; power off and wireless timer 1 when power-on was
    // sent), stops the threads, closes every client and the listen socket. Idempotent.
    void stop();

    // makeNewConnection: drops the active client (refused when refuse is set), empties the
    // rings and makes the first live client that was never refused active: keep-alive, link
    // on, power on. True when a client is active afterwards.
    bool makeNewConnection(bool refuse);
    // The power command to the active client.
    void enablePower(bool on);
    // The wireless-timer command to the active client; true when its reply came within 3 s.
    bool setWirelessTimer(std::uint8_t value);

    // A transmit frame to the active client as a data frame; false when it was not sent
    // (too long, no active client, the send failed: the link-up flag is cleared then).
    bool sendJ1708(std::span<const std::uint8_t> transmitFrame);
    // The next J1708 message from the active client, waiting up to timeout.
    std::optional<KMessage> receive(std::chrono::milliseconds timeout);

    int lastError() const { return lastError_.load(); }
    // Why the last listen failed, for the connect-error dialog; empty after one that worked.
    const std::string& listenFailure() const { return listenFailure_; }
    // Client records held (tests); a client that died is no longer held.
    std::size_t clientsHeld() const;
    // Duplicate connections waiting to be closed (tests).
    std::size_t duplicatesWaiting() const;

private:
    struct Client;
    using ClientPtr = std::shared_ptr<Client>;
    using Clock = std::chrono::steady_clock;

    // A duplicate connection and the time it is closed.
    struct HeldDuplicate {
        int fd;
        Clock::time_point closeAt;
    };

    void acceptThread();
    void keepAliveThread();
    void takeConnection(int fd, std::uint32_t address);
    // Closes the duplicates whose time has come (all of them when `all`); the time until the
    // next is due, or nothing.
    std::optional<Clock::duration> closeDuplicates(bool all);
    // Under mutex_: the client is dead: not active, not alive, hung up and no longer held
    // (its descriptor closes as the last user lets go).
    void retireLocked(const ClientPtr& client);
    bool send(Client& client, std::span<const std::uint8_t> frame,
              std::chrono::milliseconds patience);
    bool sendCommand(Client& client, std::span<const std::uint8_t> payload);
    ClientPtr activeClient() const;
    // dropGatewayClient: the active flag cleared, link off, power off and timer 1.
    void dropActive(const ClientPtr& client);
    // The active client's connection is gone: not active, not alive, closed.
    void loseActive(const ClientPtr& client);
    bool interruptibleWait(std::chrono::milliseconds time);
    // Reads and drops what a client sent while it was not active (at most discardLimit
    // bytes; the rest is read as usual).
    static void discardUnread(Client& client);
    // Receive thread: reads one block of the active client into pending_.
    void readActive(const ClientPtr& client, std::chrono::milliseconds timeout);
    void noteError(int errnoValue);

    Flags flags_;
    Hooks hooks_;
    const GatewayOptions options_;

    int listenFd_ = -1;
    int wakeFd_ = -1; // signalled by stop: ends the accept thread's wait
    std::uint16_t port_ = 0;
    std::atomic<int> lastError_{0};
    std::string listenFailure_;

    std::mutex control_; // one export (or the stop) at a time
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::array<ClientPtr, clientSlots> slots_;
    ClientPtr active_;
    std::uint64_t activation_ = 0; // counts activations: the receive side starts afresh
    std::uint64_t timerReplies_ = 0;
    bool stopping_ = false;
    bool stopped_ = false;
    bool kick_ = false; // a new client: the keep-alive thread looks at once

    std::thread acceptor_;
    std::thread keeper_;

    std::vector<HeldDuplicate> duplicates_; // under mutex_

    // Receive thread only.
    GatewayFrameParser parser_;
    std::deque<KMessage> pending_;
    std::uint64_t readingActivation_ = 0;
    Clock::time_point junkWindowStart_{};
    std::size_t junkInWindow_ = 0;
    Clock::time_point floodWindowStart_{};
    std::size_t bytesInWindow_ = 0;
    Clock::time_point lastByte_{};
    // The first byte since the last frame was made, while bytes keep coming.
    std::optional<Clock::time_point> unframedSince_;
};

} // namespace dalcore

/*
 * Answers the adapter's calls from a truck in the same process. A client connects first and passes
 * its id with each later call; what it sends goes straight to the truck, and its reads take the
 * truck's messages and put a time stamp in front. The client id, forced failures and counters are
 * atomics, while the logs, the echo and raw settings and the injected reads are guarded by mutex_.
 * That lock is not held while a read waits for the truck, so another thread can disconnect the
 * client meanwhile.
 */
#include "sim_adapter.h"

#include "profile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

namespace sim {

namespace {

// A blocking read waits in slices so that a disconnect from another thread ends it.
constexpr std::chrono::milliseconds readSlice{500};

} // namespace

SimAdapter::SimAdapter() : truck_(std::make_shared<Truck>()) {
    truck_->keepReceived(false);
    loadProfile(*truck_, defaultProfile());
    const char* chosen = std::getenv(ProfileVariable);
    // An empty variable counts as unset.
    if (chosen == nullptr || *chosen == '\0')
        return;
    try {
        loadProfileFile(*truck_, chosen);
    } catch (const ProfileError& e) {
        std::cerr << "simulated truck: " << e.what() << "; the default truck is used\n";
        // Loaded again so that the result does not depend on how far the failed load got.
        loadProfile(*truck_, defaultProfile());
    }
}

void SimAdapter::reset() {
    loadProfile(*truck_, baseProfile());
    truck_->setLinkLost(false);
    connectError_ = 0;
    readError_ = 0;
    sendError_ = 0;
    connects_ = 0;
    disconnects_ = 0;
    readCalls_ = 0;
    // Takes mutex_ itself, so it has to run before the lock below; std::mutex cannot be locked
    // twice by one thread.
    keepLogs(true);
    std::lock_guard lock(mutex_);
    commands_.clear();
    sends_.clear();
    commandErrors_.clear();
    injected_.clear();
    stamp_.reset();
}

void SimAdapter::keepLogs(bool keep) {
    truck_->keepReceived(keep);
    std::lock_guard lock(mutex_);
    keepLogs_ = keep;
    if (!keep) {
        commands_ = {};
        sends_ = {};
    }
}

// Counts the attempt even when it fails. A forced failure comes first, then the check for a client
// already connected, so a second client gets that error even with a wrong device or protocol.
short SimAdapter::clientConnect(short deviceId, const char* protocol) {
    ++connects_;
    if (const short error = connectError_.load())
        return error;
    if (client_.load() >= 0)
        return errClientAlreadyConnected;
    if (deviceId != simDeviceId)
        return errInvalidDevice;
    if (protocol == nullptr || std::strcmp(protocol, "J1708") != 0)
        return errInvalidProtocol;
    // Consecutive connects get different ids, so a read still waiting for the previous client
    // notices the change and ends.
    const short id = static_cast<short>(nextClient_.fetch_add(1) % 128);
    // Done before the id is published, so that nothing of the new client's own traffic is dropped.
    forgetClient();
    client_ = id;
    return id;
}

void SimAdapter::forgetClient() {
    {
        std::lock_guard lock(mutex_);
        echo_ = false;
        raw_ = false;
    }
    truck_->dropToolTraffic();
}

short SimAdapter::clientDisconnect(short client) {
    short expected = client;
    // The exchange lets just one of two simultaneous disconnects succeed. Negative ids are refused
    // first because -1, the mark for no client, would match itself.
    if (client < 0 || !client_.compare_exchange_strong(expected, -1))
        return errInvalidClientId;
    ++disconnects_;
    forgetClient();
    // Comes after client_ is cleared: a read woken here finds its client gone and returns an error
    // instead of waiting on.
    truck_->interruptWaits();
    return 0;
}

// Returns the number of bytes put in the buffer, 0 when a non-blocking read finds nothing, or a
// negated error code. Injected results go out before the truck's messages.
short SimAdapter::readMessage(short client, char* buffer, short size, short block) {
    ++readCalls_;
    if (client < 0 || client != client_.load())
        return -errInvalidClientId;
    if (const short error = readError_.load())
        return static_cast<short>(-error);
    {
        std::lock_guard lock(mutex_);
        if (!injected_.empty()) {
            auto [result, bytes] = std::move(injected_.front());
            injected_.erase(injected_.begin());
            // Copies no more than the buffer holds; the result is returned unchanged even if it
            // names another length.
            std::copy_n(bytes.begin(),
                        std::min<std::size_t>(bytes.size(), std::max<short>(size, 0)), buffer);
            return result;
        }
    }
    const auto cancelled = [&] { return client_.load() != client; };
    for (;;) {
        const auto message =
            truck_->waitToTool(block ? readSlice : std::chrono::milliseconds(0), cancelled);
        // Tested before the message is looked at, so a client that has disconnected is not given
        // one.
        if (cancelled())
            return -errInvalidClientId;
        if (!message) {
            if (!block)
                return 0;
            continue;
        }
        bool echo = false;
        {
            std::lock_guard lock(mutex_);
            echo = echo_;
        }
        // An echo may have been queued before the client turned echo off. Skipping it goes on to
        // the next message, also in a non-blocking read.
        if (message->echo && !echo)
            continue;
        Bytes out;
        // The stamp goes out high byte first: 0x01020304 becomes 1, 2, 3, 4. A 3-byte message thus
        // takes 7 bytes, or 8 with echo on, when a flag follows the stamp.
        const std::uint32_t stamp = timestamp();
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(stamp >> shift));
        if (echo)
            out.push_back(message->echo ? 1 : 0);
        out.insert(out.end(), message->bytes.begin(), message->bytes.end());
        if (out.size() > static_cast<std::size_t>(std::max<short>(size, 0)))
            return -errMessageTooLong;
        std::copy(out.begin(), out.end(), buffer);
        return static_cast<short>(out.size());
    }
}

// Needs at least the priority byte and one byte of message. Calls refused by the checks are not
// logged.
short SimAdapter::sendMessage(short client, const char* message, short size) {
    if (client < 0 || client != client_.load())
        return errInvalidClientId;
    if (const short error = sendError_.load())
        return error;
    if (message == nullptr || size < 2)
        return errMessageTooLong;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(message);
    bool echo = false;
    {
        std::lock_guard lock(mutex_);
        if (keepLogs_)
            sends_.emplace_back(bytes, bytes + size);
        echo = echo_;
    }
    // The priority byte stays with the adapter; the bus carries the message.
    const std::span<const std::uint8_t> onBus(bytes + 1, static_cast<std::size_t>(size - 1));
    // Queued before the truck sees the message, so that a reply cannot get ahead of the echo.
    if (echo)
        truck_->echoToTool(onBus);
    truck_->fromTool(onBus);
    return 0;
}

// Unlike sends, a command is logged even when it is then made to fail or is not supported.
short SimAdapter::sendCommand(short number, short client, const char* data, short size) {
    if (client < 0 || client != client_.load())
        return errInvalidClientId;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    std::lock_guard lock(mutex_);
    if (keepLogs_)
        commands_.push_back(
            {number, client, bytes != nullptr && size > 0 ? Bytes(bytes, bytes + size) : Bytes()});
    if (const auto it = commandErrors_.find(number); it != commandErrors_.end())
        return it->second;
    // Only a first byte of 1 switches a setting on; no data or another value switches it off.
    const bool on = bytes != nullptr && size >= 1 && bytes[0] == 1;
    switch (number) {
    case 3: // all filters to pass
        return 0;
    case 15: // J1708 mode: 1 raw
        raw_ = on;
        return 0;
    case 16: // echo transmitted messages
        echo_ = on;
        return 0;
    default:
        return errCommandNotSupported;
    }
}

std::vector<SimAdapter::Command> SimAdapter::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<Bytes> SimAdapter::sends() const {
    std::lock_guard lock(mutex_);
    return sends_;
}

bool SimAdapter::echoOn() const {
    std::lock_guard lock(mutex_);
    return echo_;
}

bool SimAdapter::rawMode() const {
    std::lock_guard lock(mutex_);
    return raw_;
}

void SimAdapter::failCommand(short number, short code) {
    std::lock_guard lock(mutex_);
    if (code == 0)
        commandErrors_.erase(number);
    else
        commandErrors_[number] = code;
}

void SimAdapter::injectRead(short result, Bytes bytes) {
    std::lock_guard lock(mutex_);
    injected_.emplace_back(result, std::move(bytes));
}

void SimAdapter::setTimestamp(std::optional<std::uint32_t> stamp) {
    std::lock_guard lock(mutex_);
    stamp_ = stamp;
}

// Locks mutex_, so callers must not hold it. The millisecond count wraps to 0 after 2^32 ms, about
// 49.7 days.
std::uint32_t SimAdapter::timestamp() const {
    {
        std::lock_guard lock(mutex_);
        if (stamp_)
            return *stamp_;
    }
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - started_)
                                          .count());
}

// A local static is built once even if several threads make the first call together.
SimAdapter& hostedAdapter() {
    static SimAdapter adapter;
    return adapter;
}

void installAdapter(const std::filesystem::path& folder, const std::filesystem::path& simFolder,
                    const std::string& implementation, const std::string& libraryFile) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    {
        std::ofstream list(folder / "RP121032.INI", std::ios::binary | std::ios::trunc);
        list << "[RP1210Support]\r\nAPIImplementations=" << implementation << "\r\n";
    }
    fs::copy_file(simFolder / "rp1210" / "SIMRP.INI", folder / (implementation + ".INI"),
                  fs::copy_options::overwrite_existing);
    const fs::path link = folder / (implementation + ".so");
    // create_symlink fails on an existing name, so an earlier link is removed first; this leaves
    // its target alone. The new target is absolute because a relative one would be resolved from
    // the link's folder.
    fs::remove(link);
    fs::create_symlink(fs::absolute(simFolder / libraryFile), link);
}

} // namespace sim

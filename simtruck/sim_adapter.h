#pragma once

// The RP1210A adapter of the simulated truck: what simrp1210.so's entry points do. One
// adapter (with its truck) is hosted per process; tests reach it through hostedAdapter() or
// the library's simrp1210_host() entry point to set the truck up, to make the adapter fail,
// and to see what it was asked.

#include "truck.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Error codes of the adapter interface.
enum AdapterError : short {
    errInvalidClientId = 129,
    errClientAlreadyConnected = 130,
    errInvalidDevice = 134,
    errInvalidProtocol = 136,
    errMessageTooLong = 141,
    errHardwareNotResponding = 142,
    errCommandNotSupported = 143,
};

// The one device the simulated adapter offers.
constexpr short simDeviceId = 1;

class SimAdapter {
public:
    struct Command {
        short number;
        short client;
        Bytes data;
        bool operator==(const Command&) const = default;
    };

    // A truck built from the profile file named by KDOR_SIM_PROFILE when it is set (a profile
    // that cannot be read is reported on stderr and the default one taken), else from the
    // default profile.
    SimAdapter();
    SimAdapter(const SimAdapter&) = delete;
    SimAdapter& operator=(const SimAdapter&) = delete;

    Truck& truck() { return *truck_; }
    // The same truck, for a way in that shares it (the pseudo-terminal host).
    std::shared_ptr<Truck> sharedTruck() { return truck_; }

    // The test fixtures' start: the base profile with no faults, empty logs that are kept from
    // here on, and counts from 0 (a client stays connected).
    void reset();
    // Whether the adapter logs what it was asked (commands(), sends()) and its truck what the
    // tool sent (Truck::received()). Off in a program's run, so that its memory does not grow
    // with the traffic; a case that asserts on the logs turns it on (reset does).
    void keepLogs(bool keep);

    // Each client has the adapter to itself: what was on its way to a client that disconnects
    // goes nowhere, and a client that connects finds nothing queued or held, its echo and mode
    // settings at their defaults. The truck's controllers keep what they hold.

    // The entry points.
    short clientConnect(short deviceId, const char* protocol);
    short clientDisconnect(short client);
    short readMessage(short client, char* buffer, short size, short block);
    short sendMessage(short client, const char* message, short size);
    short sendCommand(short number, short client, const char* data, short size);

    // What the adapter was asked.
    int connects() const { return connects_.load(); }
    int disconnects() const { return disconnects_.load(); }
    int readCalls() const { return readCalls_.load(); }
    bool connected() const { return client_.load() >= 0; }
    std::vector<Command> commands() const;
    // Every SendMessage payload as passed, while logged: priority, then the message.
    std::vector<Bytes> sends() const;
    bool echoOn() const;
    bool rawMode() const;

    // Failures: a nonzero code makes that entry point return it (ReadMessage negated).
    void failConnect(short code) { connectError_ = code; }
    void failRead(short code) { readError_ = code; }
    void failSend(short code) { sendError_ = code; }
    void failCommand(short number, short code);
    // The next ReadMessage returns exactly this result with these buffer bytes (any result,
    // also one that does not match the bytes).
    void injectRead(short result, Bytes bytes);
    // A fixed time stamp for the messages read; nothing for milliseconds since the start.
    void setTimestamp(std::optional<std::uint32_t> stamp);

private:
    std::uint32_t timestamp() const;
    // A client's settings and its traffic on their way: gone at its disconnect and at a connect.
    void forgetClient();

    std::shared_ptr<Truck> truck_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::atomic<short> client_{-1};
    std::atomic<short> nextClient_{0};
    std::atomic<int> connects_{0};
    std::atomic<int> disconnects_{0};
    std::atomic<int> readCalls_{0};
    std::atomic<short> connectError_{0};
    std::atomic<short> readError_{0};
    std::atomic<short> sendError_{0};

    mutable std::mutex mutex_;
    bool echo_ = false;
    bool raw_ = false;
    bool keepLogs_ = false;
    std::vector<Command> commands_;
    std::vector<Bytes> sends_;
    std::map<short, short> commandErrors_;
    std::vector<std::pair<short, Bytes>> injected_;
    std::optional<std::uint32_t> stamp_;
};

// The adapter of this process, created on first use.
SimAdapter& hostedAdapter();

// Makes folder an RP1210 folder that lists the simulated adapter under the implementation
// name: RP121032.INI, <implementation>.INI (a copy of the vendor INI in simFolder/rp1210)
// and <implementation>.so, a link to simFolder/simrp1210.so (a link, so that the library
// loaded through it is the one the tests reach). simFolder is the build's sim folder.
void installAdapter(const std::filesystem::path& folder, const std::filesystem::path& simFolder,
                    const std::string& implementation = "SIMRP",
                    const std::string& libraryFile = "simrp1210.so");

} // namespace sim

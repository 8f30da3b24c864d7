#pragma once

#include "gateway.h"
#include "link.h"
#include "link_stats.h"
#include "midstore.h"
#include "rings.h"
#include "transport.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace dalcore {

// Which transport the worker threads use.
enum TransportState : std::int16_t {
    transportAdapter = 0,
    transportSerial = 1,
    transportClosed = 2,
    transportGateway = 3,
};

constexpr std::int16_t gatewayPort = 5;

// Everything the library knows about the link and the controllers; one per process in the
// loaded library, one per test elsewhere.
class LibraryState {
public:
    LibraryState();
    ~LibraryState();
    LibraryState(const LibraryState&) = delete;
    LibraryState& operator=(const LibraryState&) = delete;

    MidStoreTable stores;
    ReceiveRing receiveRing;
    TransmitRing transmitRing;

    std::atomic<std::int16_t> transportState{transportClosed};
    std::atomic<std::int16_t> portWord{0};
    std::atomic<std::int16_t> clientId{-1};
    std::atomic<bool> rawMode{false};
    std::atomic<bool> echo{false};
    std::atomic<bool> gatewayClientActive{false};
    std::atomic<bool> gatewayLinkUp{false};
    std::atomic<bool> gatewayPowerOnSent{false};
    LinkStatistics stats;
    // Where openPort (5) takes the gateway server's options from (tests set their own).
    std::function<GatewayOptions()> gatewayOptions = gatewayOptionsFromSettings;

    // Why the last open failed, as the part that refused it said (the adapter loader); empty
    // when the last open succeeded or its failure came with no reason.
    std::string openError() const;
    void setOpenError(std::string text);

    // The gateway server while port 5 is open; nothing otherwise.
    std::shared_ptr<GatewayServer> gatewayServer() const;
    void setGatewayServer(std::shared_ptr<GatewayServer> server);

    // Empties both rings and the store table and starts the worker threads over transport;
    // false when a thread could not be started (nothing is left running then).
    bool openLink(std::unique_ptr<Transport> transport, TransportState state);
    // Stops and joins the threads, releases the transport and every store.
    void closeLink();
    // The process ends, or the library is unloaded: the threads are stopped and joined (none
    // is left using the transport, the adapter library or the gateway server) and no later
    // open starts them again. Nothing is sent or released beyond what the stop releases.
    void endLink();
    bool linkRunning() const { return link_.running(); }
    void setThreadStarter(Link::ThreadStarter starter) {
        link_.setThreadStarter(std::move(starter));
    }

    // A complete received message: parsed into the stores, then entered in the receive ring.
    void advanceReceiveRing(const KMessage& record);

    std::int16_t sendKMessage(const KMessage& record);
    std::int16_t readKMessage(KMessage* out);
    std::int32_t numNewMessages();
    void flushNewMessages();

    // One transmit pass's steps: the continuation chunks of long writes and, when pollDue,
    // the polls of running tests. Run by the transmit thread.
    void transmitSteps(bool pollDue);
    // True while those steps have work although the transmit ring is empty.
    bool stepsPending();

private:
    mutable std::mutex openErrorMutex_;
    std::string openError_;
    mutable std::mutex gatewayMutex_;
    std::shared_ptr<GatewayServer> gateway_;
    Link link_; // last: its threads stop before the rings, stores and server go
};

} // namespace dalcore

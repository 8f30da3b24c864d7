/*
 * Ties one link to the rings and stores that it fills and drains. Received records go into the
 * stores and then into the receive ring for the caller; queued records and the steps of long
 * writes and tests leave through the transmit ring. The link's two threads reach all this through
 * hooks set in the constructor, while callers open, close and queue from outside.
 */
#include "library_state.h"

#include "diagtests.h"
#include "j1587_parser.h"
#include "requests.h"

#include "j1587/j1587.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace dalcore {

namespace {
// Time a close gives the transmit thread to send what is still queued.
constexpr std::chrono::milliseconds closeDrainLimit{500};
} // namespace

// The hooks run on the link's threads and use this object, so it must outlive them. The last one
// refuses test polls on the gateway port.
LibraryState::LibraryState()
    : link_(transmitRing, LinkHooks{
                              [this](const KMessage& r) { advanceReceiveRing(r); },
                              [this](bool pollDue) { transmitSteps(pollDue); },
                              [this] { return stepsPending(); },
                              [this] { return portWord.load() != gatewayPort; },
                          }) {}

LibraryState::~LibraryState() {
    link_.stop();
}

bool LibraryState::openLink(std::unique_ptr<Transport> transport, TransportState state) {
    // The old threads must be gone before the rings and stores are emptied, or they could fill
    // them again.
    link_.stop();
    transportState = state;
    flushNewMessages();
    stores.clear();
    if (!link_.start(std::move(transport)))
        return false;
    return true;
}

void LibraryState::closeLink() {
    if (!link_.running())
        return;
    // What the caller queued last (a reset, a link-off) goes out before the link closes.
    link_.drain(closeDrainLimit);
    link_.stop();
    setGatewayServer(nullptr);
    transportState = transportClosed;
    stores.clear();
}

void LibraryState::endLink() {
    link_.end();
}

std::string LibraryState::openError() const {
    std::lock_guard lock(openErrorMutex_);
    return openError_;
}

void LibraryState::setOpenError(std::string text) {
    std::lock_guard lock(openErrorMutex_);
    openError_ = std::move(text);
}

// The copy returned keeps the server alive for its holder even if another is set meanwhile.
std::shared_ptr<GatewayServer> LibraryState::gatewayServer() const {
    std::lock_guard lock(gatewayMutex_);
    return gateway_;
}

void LibraryState::setGatewayServer(std::shared_ptr<GatewayServer> server) {
    std::shared_ptr<GatewayServer> previous;
    {
        std::lock_guard lock(gatewayMutex_);
        previous = std::exchange(gateway_, std::move(server));
    }
    // A server let go stops outside the lock.
}

void LibraryState::advanceReceiveRing(const KMessage& record) {
    // Stored first, so a caller who reads the record from the ring finds its values already in
    // place.
    storeReceivedMessage(stores, record);
    receiveRing.push(record);
    // A proprietary status reply may have set a test running: a sleeping transmit thread
    // must poll it. Only records that hold the proprietary PID can have done so.
    const std::size_t n = std::min<std::size_t>(record.length, sizeof record.bytes);
    const std::uint8_t* end = record.bytes + n;
    // The search leaves out the sender MID, and stepsPending, which walks the store table, runs
    // only for records that pass it.
    if (n > 1 && std::find(record.bytes + 1, end, j1587::pid::proprietary) != end && stepsPending())
        transmitRing.wake();
}

std::int16_t LibraryState::sendKMessage(const KMessage& record) {
    return transmitRing.push(record) ? 1 : 0;
}

std::int16_t LibraryState::readKMessage(KMessage* out) {
    KMessage record;
    if (!receiveRing.read(record))
        return -1;
    *out = record;
    return static_cast<std::int16_t>(record.length);
}

std::int32_t LibraryState::numNewMessages() {
    const std::uint32_t count = receiveRing.takeNewCount();
    if (portWord.load() == gatewayPort && !gatewayClientActive.load())
        return 0;
    return static_cast<std::int32_t>(count);
}

void LibraryState::flushNewMessages() {
    receiveRing.flush();
    transmitRing.flush();
}

void LibraryState::transmitSteps(bool pollDue) {
    // Records are collected inside the locked call and queued after it, so the table is not held
    // while the ring is used.
    std::vector<KMessage> out;
    stores.locked([&](MidStoreTable::Entries& entries) {
        for (std::size_t mid = 0; mid < entries.slots.size(); ++mid) {
            MidStore* store = entries.slots[mid].get();
            if (!store)
                continue;
            const auto own = static_cast<std::uint8_t>(mid);
            continueBlockWrite(*store, own, out);
            continueTableWrite(entries, *store, own, out);
            if (pollDue)
                pollDiagnosticTests(*store, own, out);
        }
    });
    for (const KMessage& record : out)
        transmitRing.push(record);
}

bool LibraryState::stepsPending() {
    // The gateway port gets no polls, so a running test there must not count as work: it would
    // keep the transmit thread from sleeping with nothing to send.
    const bool polls = portWord.load() != gatewayPort;
    return stores.locked([&](MidStoreTable::Entries& entries) {
        for (const auto& store : entries.slots) {
            if (store && (writesPending(*store) || (polls && testsNeedPolls(*store))))
                return true;
        }
        return false;
    });
}

} // namespace dalcore

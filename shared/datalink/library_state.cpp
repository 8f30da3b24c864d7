#include "library_state.h"

#include "j1587_parser.h"

namespace dalcore {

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
    link_.stop();
    transportState = transportClosed;
    stores.clear();
}

void LibraryState::advanceReceiveRing(const KMessage& record) {
    storeReceivedMessage(stores, record);
    receiveRing.push(record);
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
    // Continuation chunks of long writes and the test polls run here once their
    // state exists in the stores.
    (void)pollDue;
}

bool LibraryState::stepsPending() {
    return false;
}

} // namespace dalcore

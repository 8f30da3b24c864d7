/*
 * Passes the link's sends, timed receives and shutdown straight to a gateway server, which the
 * transport keeps alive through its shared pointer.
 */
#include "gateway_transport.h"

namespace dalcore {

GatewayTransport::GatewayTransport(std::shared_ptr<GatewayServer> server)
    : server_(std::move(server)) {}

bool GatewayTransport::send(std::span<const std::uint8_t> frame) {
    return server_->sendJ1708(frame);
}

std::optional<KMessage> GatewayTransport::recv(std::chrono::milliseconds timeout) {
    return server_->receive(timeout);
}

void GatewayTransport::shutdown() {
    server_->stop();
}

} // namespace dalcore

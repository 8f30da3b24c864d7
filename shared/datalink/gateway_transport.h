#pragma once

#include "gateway.h"
#include "transport.h"

#include <memory>

namespace dalcore {

// The link's way onto the bus through the gateway server: its receive thread reads the
// active client, its transmit thread writes data frames to it, and its stop stops the server.
class GatewayTransport : public Transport {
public:
    explicit GatewayTransport(std::shared_ptr<GatewayServer> server);

    bool send(std::span<const std::uint8_t> frame) override;
    std::optional<KMessage> recv(std::chrono::milliseconds timeout) override;
    void shutdown() override;

private:
    std::shared_ptr<GatewayServer> server_;
};

} // namespace dalcore

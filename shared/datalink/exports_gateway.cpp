/*
 * Passes power, timer and connection commands to the gateway server, if there is one.
 */
#include "dalcore.h"
#include "gateway.h"
#include "process_state.h"

using dalcore::processState;

extern "C" {

std::int16_t makeNewConnection(std::int16_t refuse) {
    const auto server = processState().gatewayServer();
    // 0 means either that no server exists or that it declined.
    return server && server->makeNewConnection(refuse != 0) ? 1 : 0;
}

std::int32_t EnablePowerToKDOR(std::int32_t on) {
    // Without a server the command is dropped, and the result is 0 either way.
    if (const auto server = processState().gatewayServer())
        server->enablePower(on != 0);
    return 0;
}

std::int32_t setWirelessTimer(std::uint32_t value) {
    const auto server = processState().gatewayServer();
    return server && server->setWirelessTimer(dalcore::lowByte(value)) ? 1 : 0;
}

} // extern "C"

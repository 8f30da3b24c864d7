#include "ports.h"

#include "adapter_transport.h"
#include "rp1210/rp1210.h"
#include "serial_transport.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace dalcore {

namespace {

// No gateway server in this build: port 5 fails as a server whose network subsystem is not
// ready does.
constexpr std::int16_t gatewayUnavailable = 10091;

// Adapter libraries whose time stamps count half milliseconds.
bool halvesTimes(std::string_view library) {
    return library.find("DX1210") != std::string_view::npos ||
           library.find("dx1210") != std::string_view::npos;
}

} // namespace

std::int16_t openPort(LibraryState& state, std::int16_t port) {
    state.portWord = port;
    if (port == gatewayPort) {
        state.transportState = transportGateway;
        return gatewayUnavailable;
    }
    state.stats.clear();
    state.transportState = transportSerial;
    auto transport = SerialTransport::open(port, state.stats);
    if (!transport)
        return openRefused;
    if (!state.openLink(std::move(transport), transportSerial))
        return threadNotStarted;
    return port;
}

std::int16_t openAdapter(LibraryState& state, const char* library, const char* protocol,
                         std::int16_t deviceId, bool rawMode, bool echo, bool adapterResult) {
    state.stats.clear();
    if (library == nullptr)
        return adapterNotLoaded;
    auto adapter = platform::AdapterLibrary::load(library, nullptr);
    if (!adapter)
        return adapterNotLoaded;
    AdapterOptions options;
    options.halveTimes = halvesTimes(library);

    state.transportState = transportAdapter;
    // The adapter takes the protocol name as a writable text.
    const std::string_view name = protocol != nullptr ? protocol : "";
    std::vector<char> protocolName(name.begin(), name.end());
    protocolName.push_back('\0');
    const short client = adapter->clientConnect(nullptr, deviceId, protocolName.data(), 0, 0, 0);
    state.clientId = client;
    if (client < 0 || client > RP1210_CLIENT_ID_MAX)
        return adapterResult ? client : openRefused;

    char on = 1;
    options.rawMode = rawMode && adapter->sendCommand(RP1210_Set_J1708_Mode, client, &on, 1) == 0;
    options.echo =
        echo && adapter->sendCommand(RP1210_Echo_Transmitted_Messages, client, &on, 1) == 0;
    char none = 0;
    adapter->sendCommand(RP1210_Set_All_Filters_States_to_Pass, client, &none, 0);
    state.rawMode = options.rawMode;
    state.echo = options.echo;

    auto transport =
        std::make_unique<AdapterTransport>(std::move(adapter), client, options, state.stats);
    if (!state.openLink(std::move(transport), transportAdapter))
        return threadNotStarted;
    return client;
}

std::int16_t closePort(LibraryState& state, std::int16_t value) {
    state.closeLink();
    return value;
}

std::int16_t connectionExist(const LibraryState& state) {
    if (state.portWord.load() != gatewayPort)
        return 1;
    return state.gatewayClientActive.load() && state.gatewayLinkUp.load() ? 1 : 0;
}

} // namespace dalcore

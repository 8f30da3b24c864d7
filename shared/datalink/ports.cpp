#include "ports.h"

#include "adapter_transport.h"
#include "gateway_transport.h"
#include "rp1210/rp1210.h"
#include "serial_transport.h"
#include "tracelog.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace dalcore {

namespace {

// Adapter libraries whose time stamps count half milliseconds.
bool halvesTimes(std::string_view library) {
    return library.find("DX1210") != std::string_view::npos ||
           library.find("dx1210") != std::string_view::npos;
}

// The result of an open whose link thread could not start, with its reason.
std::int16_t linkThreadsFailed(LibraryState& state) {
    state.setOpenError("the datalink's threads could not be started");
    return threadNotStarted;
}

// The adapter's refusal of a connection with its code, naming the adapter (its INI and library
// name, and the vendor's name) and the device (with the name the INI gives it).
std::string adapterRefusal(const platform::AdapterLibrary& adapter, std::int16_t deviceId,
                           short code) {
    const platform::Rp1210Vendor& vendor = adapter.vendor();
    std::string text = "the adapter \"" + vendor.implementation + "\"";
    if (!vendor.name.empty())
        text += " (" + vendor.name + ")";
    text += " refused the connection to device " + std::to_string(deviceId);
    for (const platform::Rp1210Device& device : vendor.devices) {
        if (device.id == deviceId && !device.name.empty()) {
            text += " \"" + device.name + "\"";
            break;
        }
    }
    return text + " (error " + std::to_string(code) + ")";
}

// Starts the gateway server and the link through it; the port, or the server's WinSock
// error code, or -10 when a thread could not be started.
std::int16_t openGateway(LibraryState& state) {
    state.transportState = transportGateway;
    auto server = std::make_shared<GatewayServer>(
        GatewayServer::Flags{state.gatewayClientActive, state.gatewayLinkUp,
                             state.gatewayPowerOnSent},
        GatewayServer::Hooks{[&state] { state.flushNewMessages(); },
                             [&state] { state.receiveRing.resetNewCount(); }},
        state.gatewayOptions ? state.gatewayOptions() : GatewayOptions{});
    if (const int error = server->listen(); error != 0) {
        state.setOpenError(server->listenFailure());
        return static_cast<std::int16_t>(error);
    }
    if (!server->startThreads())
        return linkThreadsFailed(state);
    state.setGatewayServer(server);
    if (!state.openLink(std::make_unique<GatewayTransport>(server), transportGateway)) {
        state.setGatewayServer(nullptr);
        server->stop();
        return linkThreadsFailed(state);
    }
    return gatewayPort;
}

} // namespace

std::int16_t openPort(LibraryState& state, std::int16_t port) {
    state.setOpenError({});
    state.portWord = port;
    if (port == gatewayPort)
        return openGateway(state);
    state.stats.clear();
    state.transportState = transportSerial;
    std::string refusal;
    auto transport = SerialTransport::open(port, state.stats, &refusal);
    if (!transport) {
        state.setOpenError(std::move(refusal));
        return openRefused;
    }
    if (!state.openLink(std::move(transport), transportSerial))
        return linkThreadsFailed(state);
    return port;
}

namespace {

// Disconnects an adapter's client unless the link took it over.
class ConnectedClient {
public:
    ConnectedClient(platform::AdapterLibrary& adapter, short client)
        : adapter_(&adapter), client_(client) {}
    ~ConnectedClient() {
        if (adapter_ != nullptr)
            adapter_->clientDisconnect(client_);
    }
    ConnectedClient(const ConnectedClient&) = delete;
    ConnectedClient& operator=(const ConnectedClient&) = delete;
    void handedOver() { adapter_ = nullptr; }

private:
    platform::AdapterLibrary* adapter_;
    short client_;
};

std::int16_t openAdapterLink(LibraryState& state, const char* library, const char* protocol,
                             std::int16_t deviceId, bool rawMode, bool echo, bool adapterResult) {
    std::string refusal;
    auto adapter = platform::AdapterLibrary::load(library, &refusal);
    if (!adapter) {
        // The result stays the export's code; the loader's reason goes to the link trace and
        // to getOpenError for the caller to show.
        tracelog::writeSocketLog("adapter not loaded: " + refusal);
        state.setOpenError(std::move(refusal));
        return adapterNotLoaded;
    }
    AdapterOptions options;
    options.halveTimes = halvesTimes(library);

    state.transportState = transportAdapter;
    // The adapter takes the protocol name as a writable text.
    const std::string_view name = protocol != nullptr ? protocol : "";
    std::vector<char> protocolName(name.begin(), name.end());
    protocolName.push_back('\0');
    const short client = adapter->clientConnect(nullptr, deviceId, protocolName.data(), 0, 0, 0);
    state.clientId = client;
    if (client < 0 || client > RP1210_CLIENT_ID_MAX) {
        state.setOpenError(adapterRefusal(*adapter, deviceId, client));
        return adapterResult ? client : openRefused;
    }

    ConnectedClient connected(*adapter, client);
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
    connected.handedOver();
    if (!state.openLink(std::move(transport), transportAdapter))
        return linkThreadsFailed(state);
    return client;
}

} // namespace

std::int16_t openAdapter(LibraryState& state, const char* library, const char* protocol,
                         std::int16_t deviceId, bool rawMode, bool echo, bool adapterResult) {
    state.stats.clear();
    state.setOpenError({});
    if (library == nullptr)
        return adapterNotLoaded;
    try {
        return openAdapterLink(state, library, protocol, deviceId, rawMode, echo, adapterResult);
    } catch (const std::bad_alloc&) {
        state.setOpenError("the adapter \"" + std::string(library) +
                           "\" could not be opened: not enough memory");
        return adapterNotLoaded;
    }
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

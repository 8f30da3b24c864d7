// trucksim: the simulated truck on a pseudo-terminal, or as the vehicle-side gateway of the
// tool's gateway server.
//
//   trucksim --pty PROFILE.json
//   trucksim --gateway [ADDRESS:]PORT [--from ADDRESS] PROFILE.json
//
// With --pty it prints the tty path that stands for the truck's datalink (map a COM port to
// it). With --gateway it connects to the server at ADDRESS (default 127.0.0.1) and PORT,
// from the loopback address given with --from, and prints "connected". Both run until they
// receive SIGINT, SIGTERM or SIGHUP; the gateway also ends when the server closes the
// connection. Only loopback addresses are taken.
#include "gateway_client.h"
#include "profile.h"
#include "pty_host.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: trucksim --pty PROFILE.json\n"
                 "       trucksim --gateway [ADDRESS:]PORT [--from ADDRESS] PROFILE.json\n");
    return 2;
}

std::optional<std::uint16_t> portNumber(const std::string& text) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned long port = std::stoul(text);
    if (port == 0 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

// The gateway options of the arguments after --gateway; nothing when they are not right.
std::optional<sim::GatewayClient::Options> gatewayOptions(const std::vector<std::string>& args) {
    if (args.size() != 1 && args.size() != 3)
        return std::nullopt;
    sim::GatewayClient::Options options;
    std::string port = args[0];
    if (const auto colon = port.rfind(':'); colon != std::string::npos) {
        options.server = port.substr(0, colon);
        port = port.substr(colon + 1);
    }
    const auto number = portNumber(port);
    if (!number)
        return std::nullopt;
    options.port = *number;
    if (args.size() == 3) {
        if (args[1] != "--from")
            return std::nullopt;
        options.local = args[2];
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool pty = args.size() == 2 && args[0] == "--pty";
    std::optional<sim::GatewayClient::Options> gateway;
    if (args.size() >= 3 && args[0] == "--gateway")
        gateway = gatewayOptions({args.begin() + 1, args.end() - 1});
    if (!pty && !gateway)
        return usage();
    const std::string profile = args.back();

    // The signals that end the program are taken by sigwait below, in this thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        auto truck = std::make_shared<sim::Truck>();
        truck->keepReceived(false); // a run of its own keeps no log of the traffic
        sim::loadProfileFile(*truck, profile);
        if (pty) {
            sim::PtyHost host(truck);
            std::printf("%s\n", host.slavePath().c_str());
            std::fflush(stdout);
            int signal = 0;
            sigwait(&stopSignals, &signal);
            return 0;
        }
        sim::GatewayClient client(truck, *gateway);
        std::printf("connected\n");
        std::fflush(stdout);
        const timespec pause{0, 100'000'000};
        while (client.connected()) {
            if (sigtimedwait(&stopSignals, nullptr, &pause) > 0)
                return 0;
        }
        std::fprintf(stderr, "trucksim: the server closed the connection\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trucksim: %s\n", e.what());
        return 1;
    }
    return 0;
}

// trucksim: the simulated truck on a pseudo-terminal.
//
//   trucksim --pty PROFILE.json
//
// Prints the tty path that stands for the truck's datalink (map a COM port to it), then runs
// until it receives SIGINT, SIGTERM or SIGHUP.
#include "profile.h"
#include "pty_host.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: trucksim --pty PROFILE.json\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--pty") != 0)
        return usage();

    // The signals that end the program are taken by sigwait below, in this thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        auto truck = std::make_shared<sim::Truck>();
        sim::loadProfileFile(*truck, argv[2]);
        sim::PtyHost host(truck);
        std::printf("%s\n", host.slavePath().c_str());
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trucksim: %s\n", e.what());
        return 1;
    }
    return 0;
}

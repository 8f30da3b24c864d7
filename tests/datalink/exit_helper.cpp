// datalink_exit_helper: a program that ends with the datalink port open, for exit_test.cpp.
// It loads dalcore.so as the programs do (the library held by a function-local static made
// before the first open, as the session state holds it), opens the port, waits until the link
// carries messages (the gateway: until its threads run) and ends without closing the port:
//
//   datalink_exit_helper DALCORE PORT WAY
//
// PORT: an RP1210A adapter library's name as the settings store holds it ("SIMRP.so"; the
// adapter is found in the RP1210 folder under $XDG_CONFIG_HOME), "COM1" for the serial line
// or "gateway" for the TCP gateway (on the port KDOR_GATEWAY_PORT names).
// WAY: "return" from main, "exit" (exit() from a function main calls), "thread-exit" (exit()
// from another thread while main waits for it), "unload" (the library unloaded with the port
// open, then a return), "reload" (closed and unloaded, loaded and opened again, then a return),
// "reopen" (closed and opened again many times, then a return) or "wait" (for something else
// to end the process, such as an adapter that calls exit() in a read).
//
// A clean end is status 0 with nothing on stderr. Status 3 and a message: the port could not
// be opened or carried nothing, so the run says nothing of the end.
#include "dynlib/dynlib.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

using OpenRP1210 = std::int16_t(const char*, const char*, std::int16_t, std::int16_t, std::int16_t);
using OpenPort = std::int16_t(std::int16_t);
using ClosePort = std::int16_t(std::int16_t);
using NumNewMessages = std::int32_t();
using RequestData = std::int16_t(std::uint32_t, std::uint32_t, std::uint32_t);

// The loaded dalcore.so, held as the programs' session state holds it: by a function-local
// static made before the port is first opened, so that its end (and the library's unload)
// comes among the exit handlers, after those registered later.
std::unique_ptr<platform::DynamicLibrary>& dalcore() {
    static std::unique_ptr<platform::DynamicLibrary> library;
    return library;
}

[[noreturn]] void cannot(const std::string& what) {
    std::fprintf(stderr, "datalink_exit_helper: %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(3);
}

template <class F> F* bound(const char* name) {
    F* function = dalcore()->function<F>(name);
    if (function == nullptr)
        cannot(std::string("no export ") + name);
    return function;
}

void load(const char* file) {
    std::string error;
    dalcore() = platform::DynamicLibrary::open(file, &error);
    if (!dalcore())
        cannot("cannot load " + std::string(file) + ": " + error);
}

// Opens the port and waits until the link carries messages (or, for the gateway, runs).
void open(const std::string& port) {
    if (port == "gateway") {
        if (bound<OpenPort>("openPort")(5) != 5)
            cannot("the gateway did not open");
        std::this_thread::sleep_for(20ms);
        return;
    }
    if (port == "COM1") {
        if (bound<OpenPort>("openPort")(1) != 1)
            cannot("COM1 did not open");
    } else {
        const std::int16_t client = bound<OpenRP1210>("openRP1210")(port.c_str(), "J1708", 1, 0, 0);
        if (client < 0)
            cannot("the adapter " + port + " refused: " + std::to_string(client));
    }
    // The vehicle controller's software id is asked for until a message comes.
    const auto numNewMessages = bound<NumNewMessages>("numNewMessages");
    const auto requestData = bound<RequestData>("requestData");
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (int round = 0; numNewMessages() <= 0; ++round) {
        if (std::chrono::steady_clock::now() > deadline)
            cannot("no message came over " + port);
        if (round % 50 == 0)
            requestData(142, 172, 234);
        std::this_thread::sleep_for(2ms);
    }
}

[[noreturn]] void exitFromHere() {
    std::exit(0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        cannot("usage: datalink_exit_helper DALCORE PORT WAY");
    const char* file = argv[1];
    const std::string port = argv[2];
    const std::string way = argv[3];

    load(file);
    open(port);
    if (way == "return")
        return 0;
    if (way == "exit")
        exitFromHere();
    if (way == "thread-exit") {
        std::thread(exitFromHere).join();
        cannot("exit() returned");
    }
    if (way == "unload") {
        dalcore().reset();
        return 0;
    }
    if (way == "reload") {
        bound<ClosePort>("closePort")(1);
        dalcore().reset();
        load(file);
        open(port);
        return 0;
    }
    if (way == "reopen") {
        const auto closePort = bound<ClosePort>("closePort");
        for (int i = 0; i < 20; ++i) {
            closePort(1);
            open(port);
        }
        return 0;
    }
    if (way == "wait") {
        std::this_thread::sleep_for(30s);
        cannot("nothing ended the process");
    }
    cannot("unknown way " + way);
}

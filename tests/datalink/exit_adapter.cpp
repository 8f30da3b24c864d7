// datalink_exit_adapter.so: an RP1210A adapter library with state of its own, as a vendor's
// library may have: made at the first connect (a function-local static), so that its
// destructor is registered among the process's exit handlers then, and runs at the process's
// end (or at the library's unload). Any call into the library once that state is gone, and
// any read blocked in it when it goes, aborts with a message on stderr: a program whose
// datalink still reads, sends or disconnects after it fails at once.
//
// One device (1), the protocol J1708. A blocking read returns a message every few
// milliseconds, as on a bus with traffic, until the client disconnects. With
// KDOR_EXIT_ADAPTER_EXIT_AT_READ=N in the environment, the Nth read calls exit(0) (as a
// library that ends the process on a fatal error does), on the thread that reads.
#include "rp1210/rp1210a_api.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#define EXIT_ADAPTER_EXPORT __attribute__((visibility("default")))

namespace {

using namespace std::chrono_literals;

constexpr short errInvalidClientId = 129;
constexpr short errClientAlreadyConnected = 130;
constexpr short errInvalidDevice = 134;
constexpr short errInvalidProtocol = 136;

// Made when the library is loaded, so they outlive the adapter's state.
std::atomic<bool> gone{false};
std::mutex mutex;
std::condition_variable changed;

[[noreturn]] void usedAfterItsEnd(const char* entry) {
    std::fprintf(stderr,
                 "datalink_exit_adapter: %s reached the adapter after its state was destroyed\n",
                 entry);
    std::fflush(stderr);
    std::abort();
}

class Adapter {
public:
    ~Adapter() {
        {
            std::lock_guard lock(mutex);
            gone = true;
        }
        changed.notify_all();
    }

    short connect(short device, const char* protocol) {
        std::lock_guard lock(mutex);
        if (const char* n = std::getenv("KDOR_EXIT_ADAPTER_EXIT_AT_READ"))
            exitAtRead_ = std::atoi(n);
        if (client_ >= 0)
            return errClientAlreadyConnected;
        if (device != 1)
            return errInvalidDevice;
        if (protocol == nullptr || std::strcmp(protocol, "J1708") != 0)
            return errInvalidProtocol;
        client_ = next_++ % 128;
        return client_;
    }

    short disconnect(short client) {
        {
            std::lock_guard lock(mutex);
            if (client < 0 || client != client_)
                return errInvalidClientId;
            client_ = -1;
        }
        changed.notify_all();
        return 0;
    }

    // A message (the engine's speed) every few milliseconds, stamped with a count.
    short read(short client, char* buffer, short size, short block) {
        std::unique_lock lock(mutex);
        if (++reads_ == exitAtRead_) {
            lock.unlock();
            std::exit(0);
        }
        if (client < 0 || client != client_)
            return -errInvalidClientId;
        if (block != 0)
            changed.wait_for(lock, 3ms, [&] { return gone || client_ != client; });
        if (gone)
            usedAfterItsEnd("RP1210_ReadMessage");
        if (client_ != client)
            return -errInvalidClientId;
        static constexpr unsigned char message[] = {128, 190, 0x10, 0x27};
        constexpr short length = 4 + sizeof message;
        if (size < length)
            return 0;
        const unsigned stamp = ++stamp_;
        for (int i = 0; i < 4; ++i)
            buffer[i] = static_cast<char>(stamp >> (24 - 8 * i));
        std::memcpy(buffer + 4, message, sizeof message);
        return length;
    }

    short send(short client) {
        std::lock_guard lock(mutex);
        return client >= 0 && client == client_ ? 0 : errInvalidClientId;
    }

private:
    short client_ = -1;
    short next_ = 0;
    unsigned stamp_ = 0;
    int reads_ = 0;
    int exitAtRead_ = 0;
};

// The adapter's state, made at the first call (a connect); a call after its end aborts.
Adapter& adapter(const char* entry) {
    if (gone)
        usedAfterItsEnd(entry);
    static Adapter state;
    return state;
}

} // namespace

extern "C" {

EXIT_ADAPTER_EXPORT short RP1210_ClientConnect(RP1210_HWND, short nDeviceID, char* fpchProtocol,
                                               long, long, short) {
    return adapter("RP1210_ClientConnect").connect(nDeviceID, fpchProtocol);
}

EXIT_ADAPTER_EXPORT short RP1210_ClientDisconnect(short nClientID) {
    return adapter("RP1210_ClientDisconnect").disconnect(nClientID);
}

EXIT_ADAPTER_EXPORT short RP1210_ReadMessage(short nClientID, char* fpchAPIMessage,
                                             short nBufferSize, short nBlockOnRead) {
    return adapter("RP1210_ReadMessage").read(nClientID, fpchAPIMessage, nBufferSize, nBlockOnRead);
}

EXIT_ADAPTER_EXPORT short RP1210_SendMessage(short nClientID, char*, short, short, short) {
    return adapter("RP1210_SendMessage").send(nClientID);
}

EXIT_ADAPTER_EXPORT short RP1210_SendCommand(short, short nClientID, char*, short) {
    return adapter("RP1210_SendCommand").send(nClientID);
}

EXIT_ADAPTER_EXPORT void RP1210_ReadVersion(char* dllMajor, char* dllMinor, char* apiMajor,
                                            char* apiMinor) {
    std::strcpy(dllMajor, "1");
    std::strcpy(dllMinor, "0");
    std::strcpy(apiMajor, "2");
    std::strcpy(apiMinor, "0");
}

EXIT_ADAPTER_EXPORT short RP1210_GetErrorMsg(short errorCode, char* fpchDescription) {
    std::strcpy(fpchDescription,
                errorCode >= RP1210_ERROR_CODE_MIN ? "exit test adapter error" : "no error");
    return 0;
}

EXIT_ADAPTER_EXPORT short RP1210_GetHardwareStatus(short nClientID, char* fpchClientInfo,
                                                   short nInfoSize, short) {
    if (nInfoSize > 0)
        std::memset(fpchClientInfo, 0, static_cast<std::size_t>(nInfoSize));
    return adapter("RP1210_GetHardwareStatus").send(nClientID);
}

} // extern "C"

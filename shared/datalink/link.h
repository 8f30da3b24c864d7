#pragma once

#include "rings.h"
#include "transport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace dalcore {

// What the worker threads do with the library's state.
struct LinkHooks {
    // Each complete received message, on the receive thread.
    std::function<void(const KMessage&)> received;
    // The per-pass steps of the transmit thread (continuation chunks, and the test polls
    // when pollDue is set), run before the pass sends its record.
    std::function<void(bool pollDue)> transmitSteps;
    // True while those steps need passes although the transmit ring is empty.
    std::function<bool()> stepsPending;
    // False where the test polls must not run (the TCP gateway).
    std::function<bool()> pollsAllowed;
};

// The receive and transmit threads over one open transport. Stopping is cooperative: the
// running flag is cleared, the transport unblocks its read, and both threads are joined
// before the transport is released.
class Link {
public:
    static constexpr std::chrono::milliseconds passInterval{10};
    static constexpr std::chrono::milliseconds pollInterval{200};
    static constexpr std::chrono::milliseconds receiveWait{250};

    // Starts one worker thread running body; throws std::system_error when it cannot.
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

    Link(TransmitRing& transmitRing, LinkHooks hooks);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Starts both threads; false (and nothing left running) when one cannot be started.
    bool start(std::unique_ptr<Transport> transport);
    // Stops and joins both threads and releases the transport; does nothing when stopped.
    void stop();
    // Waits, at most `limit`, until every queued record has been handed to the transport,
    // so that the last messages a caller queued before closing still go out.
    void drain(std::chrono::milliseconds limit);
    bool running() const { return running_.load(); }

    // Replaces the way threads are started (tests make a start fail with it).
    void setThreadStarter(ThreadStarter starter);

private:
    void receiveThread();
    void transmitThread();

    TransmitRing& transmitRing_;
    LinkHooks hooks_;
    ThreadStarter startThread_;
    std::unique_ptr<Transport> transport_;
    std::atomic<bool> running_{false};
    std::atomic<bool> sending_{false};
    std::thread receiver_;
    std::thread transmitter_;
};

} // namespace dalcore

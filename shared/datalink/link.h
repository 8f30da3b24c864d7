#pragma once

#include "rings.h"
#include "transport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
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
// before the transport is released. Starts and stops may come from any threads: one at a
// time goes through, so that no two threads join a worker at once.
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

    // Starts both threads; false (and nothing left running) when one cannot be started, or
    // after end().
    bool start(std::unique_ptr<Transport> transport);
    // Stops and joins both threads and releases the transport; does nothing when stopped.
    void stop();
    // The process ends (an exit handler) or the library is unloaded: stops as stop() does, and
    // no later start() starts anything. Called on a worker thread (exit() called from within
    // the transport, on that thread), it stops and joins the other worker, leaves its own
    // thread to end with the process, and keeps the transport whose code that thread is in.
    void end();
    // Waits, at most `limit`, until every queued record has been handed to the transport,
    // so that the last messages a caller queued before closing still go out.
    void drain(std::chrono::milliseconds limit);
    bool running() const { return running_.load(); }

    // Replaces the way threads are started (tests make a start fail with it).
    void setThreadStarter(ThreadStarter starter);

private:
    // stop(), under control_.
    void stopLocked();
    void receiveThread();
    void transmitThread();

    TransmitRing& transmitRing_;
    LinkHooks hooks_;
    ThreadStarter startThread_;
    std::mutex control_; // one start, stop or end at a time
    bool ended_ = false; // under control_
    std::unique_ptr<Transport> transport_;
    std::atomic<bool> running_{false};
    std::atomic<bool> sending_{false};
    std::thread receiver_;
    std::thread transmitter_;
};

} // namespace dalcore

#include "link.h"

#include "transmit_frame.h"

#include <new>
#include <system_error>

namespace dalcore {

Link::Link(TransmitRing& transmitRing, LinkHooks hooks)
    : transmitRing_(transmitRing), hooks_(std::move(hooks)),
      startThread_([](std::function<void()> body) { return std::thread(std::move(body)); }) {}

Link::~Link() {
    stop();
}

bool Link::start(std::unique_ptr<Transport> transport) {
    std::lock_guard lock(control_);
    stopLocked();
    if (ended_)
        return false;
    transport_ = std::move(transport);
    running_ = true;
    // A thread that cannot start (no thread, or no memory for its state) is a link not started.
    try {
        receiver_ = startThread_([this] { receiveThread(); });
    } catch (const std::system_error&) {
        running_ = false;
        transport_.reset();
        return false;
    } catch (const std::bad_alloc&) {
        running_ = false;
        transport_.reset();
        return false;
    }
    try {
        transmitter_ = startThread_([this] { transmitThread(); });
    } catch (const std::system_error&) {
        stopLocked();
        return false;
    } catch (const std::bad_alloc&) {
        stopLocked();
        return false;
    }
    return true;
}

void Link::setThreadStarter(ThreadStarter starter) {
    startThread_ = std::move(starter);
}

void Link::stop() {
    std::lock_guard lock(control_);
    stopLocked();
}

void Link::end() {
    std::lock_guard lock(control_);
    ended_ = true;
    const auto self = std::this_thread::get_id();
    std::thread* own = receiver_.get_id() == self      ? &receiver_
                       : transmitter_.get_id() == self ? &transmitter_
                                                       : nullptr;
    if (own == nullptr) {
        stopLocked();
        return;
    }
    // exit() was called on a worker thread, from within the transport. The transmit thread
    // needs no transport shutdown to end; the receive thread may be blocked in a read.
    running_ = false;
    if (own == &transmitter_ && transport_)
        transport_->shutdown();
    transmitRing_.wake();
    own->detach();
    if (receiver_.joinable())
        receiver_.join();
    if (transmitter_.joinable())
        transmitter_.join();
    // This thread is still in the transport's code: it is kept for the process's last moments.
    static_cast<void>(transport_.release());
}

void Link::stopLocked() {
    running_ = false;
    if (transport_)
        transport_->shutdown();
    transmitRing_.wake();
    if (receiver_.joinable())
        receiver_.join();
    if (transmitter_.joinable())
        transmitter_.join();
    transmitRing_.clearWake();
    transport_.reset();
}

void Link::drain(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running_ && (!transmitRing_.empty() || sending_) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Link::receiveThread() {
    while (running_) {
        if (auto record = transport_->recv(receiveWait); record && running_ && hooks_.received)
            hooks_.received(*record);
    }
}

void Link::transmitThread() {
    using Clock = std::chrono::steady_clock;
    auto countdown = std::chrono::duration_cast<Clock::duration>(pollInterval);
    while (running_) {
        const auto passStart = Clock::now();
        const bool pollDue = countdown <= Clock::duration::zero();
        if (hooks_.transmitSteps)
            hooks_.transmitSteps(pollDue && (!hooks_.pollsAllowed || hooks_.pollsAllowed()));
        if (pollDue)
            countdown = pollInterval;

        KMessage record;
        sending_ = true;
        if (transmitRing_.pop(record)) {
            if (const auto frame = buildTransmitFrame(record))
                transport_->send(frame->view());
        }
        sending_ = false;

        std::this_thread::sleep_until(passStart + passInterval);
        // Nothing to send and no steps running: sleep until a record is queued.
        if (running_ && transmitRing_.empty() && !(hooks_.stepsPending && hooks_.stepsPending()))
            transmitRing_.waitForRecord(running_);

        countdown -= Clock::now() - passStart;
        if (countdown < Clock::duration::zero())
            countdown = Clock::duration::zero();
    }
}

} // namespace dalcore

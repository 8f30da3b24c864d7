/*
 * Carries messages between the tool's side and the controllers through queues guarded by one
 * mutex, with one condition variable for all waiters. fromTool logs a message, lets the
 * controllers answer with the mutex free, then queues the answers in toTool_ or, during a hold, in
 * held_. waitToTool drains toTool_ and also produces the periodic broadcasts, so these are made
 * only while someone waits there. Code that releases the mutex must check the link again before it
 * queues, and fromTool also checks toolSide_.
 */
#include "truck.h"

#include <algorithm>
#include <iterator>

namespace sim {

void Truck::setControllers(std::vector<std::shared_ptr<Controller>> controllers) {
    std::lock_guard lock(mutex_);
    controllers_ = std::move(controllers);
    toTool_.clear();
    received_.clear();
    holdMark_ = nullptr;
    holding_ = false;
    held_.clear();
}

std::shared_ptr<Controller> Truck::controller(std::uint8_t mid) const {
    std::lock_guard lock(mutex_);
    for (const auto& c : controllers_) {
        if (c->mid() == mid)
            return c;
    }
    return nullptr;
}

std::vector<std::uint8_t> Truck::mids() const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> mids;
    for (const auto& c : controllers_)
        mids.push_back(c->mid());
    return mids;
}

// The first broadcast comes a full interval from now. The wake-up makes a waiter work out its
// sleep again, which may have been set to a later time.
void Truck::setBroadcastInterval(std::chrono::milliseconds interval) {
    {
        std::lock_guard lock(mutex_);
        broadcastInterval_ = interval;
        nextBroadcast_ = Clock::now() + interval;
    }
    changed_.notify_all();
}

void Truck::setLinkLost(bool lost) {
    {
        std::lock_guard lock(mutex_);
        linkLost_ = lost;
        if (lost) {
            toTool_.clear();
            held_.clear();
        }
    }
    changed_.notify_all();
}

// The copied pointers keep the controllers alive while they are called without the mutex, even if
// setControllers replaces them meanwhile.
std::vector<std::shared_ptr<Controller>> Truck::controllersCopy() const {
    std::lock_guard lock(mutex_);
    return controllers_;
}

void Truck::holdRepliesFrom(std::function<bool(const Bytes&)> mark) {
    std::lock_guard lock(mutex_);
    holdMark_ = std::move(mark);
}

void Truck::releaseReplies() {
    {
        std::lock_guard lock(mutex_);
        holdMark_ = nullptr;
        holding_ = false;
        std::move(held_.begin(), held_.end(), std::back_inserter(toTool_));
        held_.clear();
    }
    changed_.notify_all();
}

bool Truck::holding() const {
    std::lock_guard lock(mutex_);
    return holding_;
}

void Truck::dropToolTraffic() {
    {
        std::lock_guard lock(mutex_);
        toTool_.clear();
        held_.clear();
        holding_ = false;
        // Makes a fromTool call that is still collecting answers discard them, because it compares
        // this count with the one it saw at its start.
        ++toolSide_;
    }
    changed_.notify_all();
}

void Truck::fromTool(std::span<const std::uint8_t> message) {
    bool lost = false;
    std::uint64_t side = 0;
    {
        std::lock_guard lock(mutex_);
        Bytes sent(message.begin(), message.end());
        // The mark is used once and runs under the mutex, so it must not call back into this
        // Truck.
        if (holdMark_ && holdMark_(sent)) {
            holding_ = true;
            holdMark_ = nullptr;
        }
        if (keepReceived_)
            received_.push_back(std::move(sent));
        // Counted before the link is looked at, so messages sent into a lost link count too. The
        // added 1 is the checksum byte.
        busBytes_.fromTool += message.size() + 1;
        ++busBytes_.messagesFromTool;
        lost = linkLost_;
        side = toolSide_;
    }
    changed_.notify_all();
    if (lost)
        return;
    Controller::Replies replies;
    for (const auto& c : controllersCopy())
        c->receive(message, replies);
    {
        std::lock_guard lock(mutex_);
        // The link or the tool's side may have changed while the controllers ran unlocked.
        if (linkLost_ || side != toolSide_)
            return;
        for (auto& r : replies)
            (holding_ ? held_ : toTool_).push_back({std::move(r), false});
    }
    changed_.notify_all();
}

void Truck::echoToTool(std::span<const std::uint8_t> message) {
    {
        std::lock_guard lock(mutex_);
        toTool_.push_back({Bytes(message.begin(), message.end()), true});
    }
    changed_.notify_all();
}

void Truck::sendToTool(Bytes message) {
    {
        std::lock_guard lock(mutex_);
        if (linkLost_)
            return;
        toTool_.push_back({std::move(message), false});
    }
    changed_.notify_all();
}

std::optional<ToolMessage> Truck::waitToTool(std::chrono::milliseconds timeout,
                                             const std::function<bool()>& cancelled) {
    // Fixed once, so that wake-ups for other changes do not lengthen the wait.
    const auto deadline = Clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (cancelled && cancelled())
            return std::nullopt;
        // Looked at before the deadline, so a zero timeout still returns a message that is already
        // queued.
        if (!toTool_.empty()) {
            ToolMessage next = std::move(toTool_.front());
            toTool_.pop_front();
            if (!next.echo) {
                busBytes_.toTool += next.bytes.size() + 1;
                ++busBytes_.messagesToTool;
            }
            return next;
        }
        const auto now = Clock::now();
        const bool broadcasting = broadcastInterval_.count() > 0 && !linkLost_;
        if (broadcasting && now >= nextBroadcast_) {
            // Set before unlocking, so that a second waiter does not send the same round. Counting
            // from now skips missed rounds instead of sending them in a burst.
            nextBroadcast_ = now + broadcastInterval_;
            const auto controllers = controllers_;
            lock.unlock();
            Controller::Replies live;
            for (const auto& c : controllers) {
                auto r = c->broadcast();
                live.insert(live.end(), r.begin(), r.end());
            }
            lock.lock();
            if (!linkLost_) {
                for (auto& m : live)
                    toTool_.push_back({std::move(m), false});
            }
            continue;
        }
        if (now >= deadline)
            return std::nullopt;
        // Sleeps to whichever comes first. With 500 ms left and a broadcast due in 100 ms, it
        // wakes after 100 ms and goes round again.
        changed_.wait_until(lock, broadcasting ? std::min(deadline, nextBroadcast_) : deadline);
    }
}

void Truck::interruptWaits() {
    // Taking the lock orders this after any waiter's check of its cancel condition.
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
}

std::vector<Bytes> Truck::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

Truck::BusBytes Truck::busBytes() const {
    std::lock_guard lock(mutex_);
    return busBytes_;
}

void Truck::clearBusBytes() {
    std::lock_guard lock(mutex_);
    busBytes_ = {};
}

void Truck::keepReceived(bool keep) {
    std::lock_guard lock(mutex_);
    keepReceived_ = keep;
    if (!keep)
        received_ = {};
}

void Truck::clearReceived() {
    std::lock_guard lock(mutex_);
    received_.clear();
}

// Messages logged before the call count as well. With logging off the log stays empty, so the wait
// ends in false.
bool Truck::waitForReceived(const std::function<bool(const Bytes&)>& match,
                            std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(
        lock, timeout, [&] { return std::any_of(received_.begin(), received_.end(), match); });
}

} // namespace sim

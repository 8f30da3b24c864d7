#pragma once

// A simulated J1708 line under the ways a tty hands its bytes over: the controllers' messages
// with their gaps on the wire, the tty's hand-over (as they arrive, in chunks of a latency
// timer, late behind a loaded driver, or never with an idle between), and the driver's run
// ends (an idle of one byte time plus the frame idle after the last hand-over, or a run grown
// too long), all fed to the line's framing as the serial driver feeds it. Each delivered
// message is then checked against what was sent.
#include "serialdrv/framing.h"
#include "traffic.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace serialtest {

using Micros = std::chrono::microseconds;
inline constexpr Micros kByteTime{1042};
inline constexpr Micros kRunIdle{2083}; // what the driver waits before it ends a run
inline constexpr Micros kSettle = platform::j1708::kSettleTime;
inline constexpr std::size_t kRunBytes = 8 * platform::j1708::kMaxMessageBytes;
// A 16550 UART's default receive trigger, and the quiet time after which it hands fewer over.
inline constexpr std::size_t kFifoTrigger = 8;
inline constexpr Micros kFifoQuiet = 4 * kByteTime;

// One transmission on the wire: a message, or a burst of noise.
struct Sent {
    Micros start{0}; // its first bit
    std::vector<std::uint8_t> bytes;
    bool message = true;
};

// What the framing made of the line, counted over the sent messages (whole, merged, cut,
// lost) and the delivered ones that match nothing sent (phantom).
struct Outcome {
    std::size_t sent = 0;
    std::size_t whole = 0;   // delivered as sent
    std::size_t merged = 0;  // delivered as part of one message with others
    std::size_t cut = 0;     // delivered in pieces, or a piece of it
    std::size_t lost = 0;    // nothing of it delivered
    std::size_t phantom = 0; // delivered messages that are none of the above
    // Phantoms that run on across the transmissions (noise runs and messages) they are made
    // of, from a MID that no controller on the bus sends.
    std::size_t phantomAcross = 0;
    // Phantoms that hold bytes of noise.
    std::size_t phantomOfNoise = 0;
    // Phantoms that read as a well-formed message of a MID a controller on the bus sends.
    std::size_t phantomOfBusMid = 0;
    // Delivered messages made of two or more sent ones that read as one well-formed message.
    std::size_t gluedWellFormed = 0;
    // Delivered messages that hold bytes of two sent messages an observed idle separated, and
    // those from MID 128 on that are no well-formed J1587 message.
    std::size_t gluedAcrossIdle = 0;
    std::size_t malformed = 0;
    std::size_t sentFrom = 0, wholeFrom = 0, mergedFrom = 0; // the same after the first second
    // For each MID: messages sent, delivered whole, and how many it had sent before its first
    // whole one (all of them when none was).
    std::array<std::size_t, 256> sentBy{}, wholeBy{}, beforeFirstWhole{};
};

// How the tty hands received bytes over.
enum class HandOver {
    asTheyArrive, // each byte as it arrives
    never,        // as one endless run: the driver never sees the line idle
    chunks16,     // every 16 ms what arrived since the last time (a USB latency timer)
    chunks1,      // every 1 ms
    loaded,       // as they arrive, but the driver is held up for 1-10 ms now and then
    allAtOnce,    // all at once, long after they arrived (a backlog read in full reads)
    uartFifo,     // a UART's receive FIFO at its default trigger: 8 bytes, or 4 quiet byte times
    lateBy02,     // each byte as it arrives, each hand-over 0-0.2 ms late (any real machine)
    lateBy1,      // each byte as it arrives, each hand-over 0-1 ms late
};

// The generated bus: controllers that each broadcast at their own period, sending as soon as
// the line is free after the previous message and its idle (10 bit times plus the priority
// wait), so messages often follow one another with the shortest gap the bus allows.
class Bus {
public:
    struct Controller {
        std::uint8_t mid = 0;
        Micros period{0};
        Micros from{0}; // starts sending then
    };

    Bus(std::uint32_t seed, std::vector<Controller> controllers)
        : random_(seed), traffic_(seed), controllers_(std::move(controllers)) {}

    // Before one message in `oneIn`, a burst of 1 to 50 runs of line noise (random bytes,
    // half the runs 1 to 6 long, half 1 to 40), each followed by an idle.
    void noiseBursts(unsigned oneIn) { noiseOneIn_ = oneIn; }
    // Denser noise: runs of up to 160 bytes, each after a gap of 0 to 20 bit times at random
    // instead of an idle (the first one's after the message before, where the line was busy),
    // so that the driver sees about half of the gaps and a burst with the message before it
    // makes stretches of more than a message's bytes.
    void noiseGapsAtRandom() { noiseGaps_ = true; }
    // The same runs apart by 0 to 20 bit times among themselves only: each burst starts after the
    // message before's idle and the message after it follows the burst's last run after its own
    // idle, as a controller waits for the line to be idle. A burst's stretches still grow past a
    // message's bytes, and a message joins them where the tty's hand-overs hide its idle.
    void noiseGapsAmongRuns() { gapsAmongRuns_ = true; }
    // No idle between messages (a line that breaks the shortest idle, a device that re-times
    // the bytes): each message starts as the one before ends.
    void noPauses() { pauses_ = false; }
    // Idles of 2 to 9 bit times between messages (a device that re-times the bytes with too
    // short a pause): the driver sees none, but the reads' times show each where the bytes come
    // a byte time apart.
    void shortPauses() { shortPauses_ = true; }

    // The five controllers of Traffic, every 50 to 250 ms.
    static std::vector<Controller> five() {
        std::vector<Controller> c;
        Micros period{50000};
        for (auto mid : Traffic::kMids) {
            c.push_back({mid, period, Micros{0}});
            period += Micros{50000};
        }
        return c;
    }

    // The five controllers, each always ready to send: with noPauses, a line that never idles.
    static std::vector<Controller> fiveBackToBack() {
        std::vector<Controller> c;
        for (auto mid : Traffic::kMids)
            c.push_back({mid, Micros{1}, Micros{0}});
        return c;
    }

    // The messages sent during `length`.
    std::vector<Sent> run(Micros length) {
        std::vector<Micros> due;
        for (const auto& c : controllers_)
            due.push_back(c.from + Micros{static_cast<long>(random_() % 20000)});
        std::vector<Sent> out;
        Micros free{0};
        Micros lastEnd{-1}; // the end of the last message's bytes
        while (true) {
            const auto next = std::min_element(due.begin(), due.end()) - due.begin();
            const auto i = static_cast<std::size_t>(next);
            const Micros start = std::max(due[i], free);
            if (start >= length)
                break;
            Micros at = start;
            if (noiseOneIn_ != 0 && random_() % noiseOneIn_ == 0) {
                if (noiseGaps_ && start == free && lastEnd >= Micros{0})
                    at = lastEnd + noiseGap();
                for (auto r = 1 + random_() % 50; r > 0; --r) {
                    const auto size = noiseGaps_ || gapsAmongRuns_
                                          ? 1 + random_() % (random_() % 2 == 0 ? 6 : 160)
                                          : 1 + random_() % (random_() % 2 == 0 ? 6 : 40);
                    Sent noise{at, std::vector<std::uint8_t>(size), false};
                    for (auto& b : noise.bytes)
                        b = static_cast<std::uint8_t>(random_());
                    at += static_cast<long>(noise.bytes.size()) * kByteTime +
                          (noiseGaps_ || (gapsAmongRuns_ && r > 1) ? noiseGap() : idle());
                    out.push_back(std::move(noise));
                }
            }
            Sent s{at, message(controllers_[i].mid), true};
            lastEnd = at + static_cast<long>(s.bytes.size()) * kByteTime;
            free = lastEnd + idle();
            out.push_back(std::move(s));
            due[i] += controllers_[i].period;
        }
        return out;
    }

    std::vector<std::uint8_t> message(std::uint8_t mid) {
        if (mid >= 128)
            return traffic_.message(mid);
        // Another standard's message: a few bytes and the checksum.
        std::vector<std::uint8_t> m{mid};
        for (auto n = 2 + random_() % 8; n > 0; --n)
            m.push_back(static_cast<std::uint8_t>(random_()));
        return withChecksum(std::move(m));
    }

private:
    Micros noiseGap() { return Micros{104} * static_cast<long>(random_() % 21); }
    // 10 bit times and a priority wait of 2 bit times per priority level (1 to 8).
    Micros idle() {
        if (!pauses_)
            return Micros{0};
        if (shortPauses_)
            return Micros{104} * (2 + static_cast<long>(random_() % 8));
        return Micros{104} * (10 + 2 * static_cast<long>(1 + random_() % 8));
    }

    std::mt19937 random_;
    Traffic traffic_;
    std::vector<Controller> controllers_;
    unsigned noiseOneIn_ = 0;
    bool pauses_ = true;
    bool shortPauses_ = false;
    bool noiseGaps_ = false;
    bool gapsAmongRuns_ = false;
};

// The line's framing fed as the serial driver feeds it, with the bytes it keeps for the next
// run handed back to it; every delivered message is recorded by its place in the byte stream.
class DriverModel {
public:
    using Clock = platform::j1708::LineFraming::Clock;
    struct Delivered {
        std::size_t at = 0; // offset in the stream of all bytes received
        std::size_t size = 0;
    };

    // `seesIdles`: the driver ends a run at an idle; if not, only when it grew too long.
    explicit DriverModel(bool seesIdles = true) : seesIdles_(seesIdles) {}

    void bytes(Micros when, const std::vector<std::uint8_t>& chunk) {
        if (seesIdles_ && when - last_ > kRunIdle) {
            if (pending_.size() > kept_)
                finish(last_ + kRunIdle, true);
            afterIdle_ = true;
            idles_.push_back(start_ + pending_.size());
        }
        if (seesIdles_ && when - last_ > kSettle)
            settle(last_ + kSettle);
        last_ = when;
        // The driver reads up to its buffer's size at a time, and reads a run grown too long.
        using platform::j1708::kReadBytes;
        for (std::size_t from = 0; from < chunk.size(); from += kReadBytes) {
            const std::size_t to = std::min(chunk.size(), from + kReadBytes);
            reads_.push_back({pending_.size(), at(when), to - from == kReadBytes});
            pending_.insert(pending_.end(), chunk.begin() + static_cast<std::ptrdiff_t>(from),
                            chunk.begin() + static_cast<std::ptrdiff_t>(to));
            if (pending_.size() >= kRunBytes)
                finish(when, false);
        }
    }
    void end() { // the line goes quiet at the end
        if (pending_.size() > kept_)
            finish(last_ + kRunIdle, true);
        settle(last_ + kSettle);
    }

    const std::vector<Delivered>& delivered() const { return delivered_; }
    // Reads of the framing in which it overruled the reads' times.
    std::size_t overruled() const { return overruled_; }
    const platform::j1708::LineFraming& framing() const { return framing_; }
    // Stream offsets where the driver saw the line idle before a byte.
    const std::vector<std::size_t>& idles() const { return idles_; }

private:
    static Clock::time_point at(Micros when) {
        return Clock::time_point{} + std::chrono::hours(1) + when;
    }
    void finish(Micros when, bool idle) {
        const auto joined = platform::j1708::joinedReads(reads_);
        take(idle ? framing_.ended(pending_, afterIdle_, at(when), joined)
                  : framing_.leading(pending_, afterIdle_, at(when), joined));
        afterIdle_ = idle;
    }
    void settle(Micros when) {
        if (kept_ > 0 && !settled_)
            take(framing_.settled(pending_, at(when), platform::j1708::joinedReads(reads_)));
        settled_ = true;
    }
    void take(const platform::j1708::Split& split) {
        overruled_ += split.timesOverruled ? 1 : 0;
        for (const auto& p : split.pieces)
            delivered_.push_back({start_ + p.offset, p.size});
        // The read the kept bytes begin in stays, as the driver keeps it.
        std::vector<platform::j1708::TtyRead> left;
        for (auto r : reads_) {
            if (r.offset <= split.used) {
                r.offset = 0;
                left.assign(1, r);
            } else {
                r.offset -= split.used;
                left.push_back(r);
            }
        }
        if (split.used == pending_.size())
            left.clear();
        reads_ = std::move(left);
        pending_.erase(pending_.begin(),
                       pending_.begin() + static_cast<std::ptrdiff_t>(split.used));
        start_ += split.used;
        kept_ = pending_.size();
        settled_ = false;
    }

    bool seesIdles_;
    platform::j1708::LineFraming framing_;
    std::vector<std::uint8_t> pending_;
    std::size_t kept_ = 0;  // bytes of pending_ kept by the framing
    bool settled_ = false;  // the kept bytes were read once the line stayed idle
    std::size_t start_ = 0; // stream offset of pending_[0]
    Micros last_{0};
    bool afterIdle_ = false;
    std::vector<Delivered> delivered_;
    std::vector<std::size_t> idles_;
    std::vector<platform::j1708::TtyRead> reads_; // of the bytes in pending_
    std::size_t overruled_ = 0;
};

// The times at which the tty hands each byte over.
inline std::vector<std::pair<Micros, std::vector<std::uint8_t>>>
handOver(const std::vector<Sent>& wire, HandOver how, std::uint32_t seed) {
    std::vector<std::pair<Micros, std::uint8_t>> arrived;
    for (const auto& s : wire)
        for (std::size_t i = 0; i < s.bytes.size(); ++i)
            arrived.emplace_back(s.start + static_cast<long>(i + 1) * kByteTime, s.bytes[i]);
    std::vector<std::pair<Micros, std::vector<std::uint8_t>>> out;
    auto add = [&](Micros t, std::uint8_t b) {
        if (out.empty() || out.back().first != t)
            out.push_back({t, {}});
        out.back().second.push_back(b);
    };
    std::mt19937 random(seed);
    Micros handed{0}; // the last hand-over
    Micros heldUntil{0};
    std::size_t inFifo = 0; // bytes waiting in the UART's FIFO, the last arrived at `heldUntil`
    for (const auto& [t, b] : arrived) {
        switch (how) {
        case HandOver::asTheyArrive:
            add(t, b);
            break;
        case HandOver::never: // the driver model is told to see no idle
        case HandOver::chunks16:
        case HandOver::chunks1: {
            const Micros tick{how == HandOver::chunks1 ? 1000 : 16000};
            add((t / tick + 1) * tick, b);
            break;
        }
        case HandOver::loaded:
            // After each hand-over, the driver is held up for 1-10 ms one time in 20.
            if (t >= heldUntil && random() % 20 == 0)
                heldUntil = t + Micros{1000 + static_cast<long>(random() % 9000)};
            add(std::max(t, heldUntil), b);
            break;
        case HandOver::allAtOnce:
            add(arrived.back().first, b);
            break;
        case HandOver::lateBy02:
        case HandOver::lateBy1: {
            // Late by a random time, never before the byte handed over before it.
            const long most = how == HandOver::lateBy02 ? 200 : 1000;
            handed = std::max(handed, t + Micros{static_cast<long>(random() % (most + 1))});
            add(handed, b);
            break;
        }
        case HandOver::uartFifo:
            // The FIFO hands its bytes over once it holds 8, or once none came for 4 byte
            // times after the last.
            if (inFifo > 0 && t - heldUntil > kFifoQuiet) {
                out.back().first = heldUntil + kFifoQuiet;
                inFifo = 0;
            }
            if (inFifo == 0)
                out.push_back({t, {}});
            out.back().first = t;
            out.back().second.push_back(b);
            heldUntil = t;
            if (++inFifo == kFifoTrigger)
                inFifo = 0;
            break;
        }
    }
    if (how == HandOver::uartFifo && inFifo > 0)
        out.back().first = heldUntil + kFifoQuiet;
    return out;
}

// Sends `wire` through a tty that hands its bytes over `how`, and counts the outcome.
inline Outcome deliver(const std::vector<Sent>& wire, HandOver how, std::uint32_t seed,
                       DriverModel& driver) {
    for (const auto& [t, chunk] : handOver(wire, how, seed))
        driver.bytes(t, chunk);
    driver.end();
    Outcome o;
    // Stream offsets of the sent messages.
    struct Span {
        std::size_t from, to;
        bool message;
        Micros start;
    };
    std::vector<Span> spans;
    std::size_t at = 0;
    for (const auto& s : wire) {
        spans.push_back({at, at + s.bytes.size(), s.message, s.start});
        at += s.bytes.size();
    }
    std::array<bool, 256> onBus{};
    for (const auto& s : wire)
        onBus[s.bytes[0]] = onBus[s.bytes[0]] || s.message;
    std::vector<int> state(spans.size(), 0); // 0 lost, 1 whole, 2 merged, 3 cut
    auto spanAt = [&](std::size_t offset) {
        return static_cast<std::size_t>(
            std::upper_bound(spans.begin(), spans.end(), offset,
                             [](std::size_t v, const Span& s) { return v < s.from; }) -
            spans.begin() - 1);
    };
    for (const auto& d : driver.delivered()) {
        const std::size_t first = spanAt(d.at);
        const std::size_t last = spanAt(d.at + d.size - 1);
        bool message = true;
        for (std::size_t i = first; i <= last; ++i)
            message = message && spans[i].message;
        const bool aligned = spans[first].from == d.at && spans[last].to == d.at + d.size;
        for (std::size_t i = first + 1; i <= last; ++i) {
            if (std::binary_search(driver.idles().begin(), driver.idles().end(), spans[i].from)) {
                ++o.gluedAcrossIdle;
                break;
            }
        }
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = first; i <= last; ++i)
            for (std::size_t k = std::max(d.at, spans[i].from);
                 k < std::min(d.at + d.size, spans[i].to); ++k)
                bytes.push_back(wire[i].bytes[k - spans[i].from]);
        const bool formed = platform::j1708::wellFormed(bytes);
        o.malformed += bytes[0] >= 128 && !formed ? 1 : 0;
        if (!message || (first != last && !aligned))
            o.phantomOfBusMid += formed && onBus[bytes[0]] ? 1 : 0;
        if (message && first != last && aligned)
            o.gluedWellFormed += formed ? 1 : 0;
        if (!message) {
            ++o.phantom;
            const std::uint8_t mid = wire[first].bytes[d.at - spans[first].from];
            o.phantomAcross += first != last && !onBus[mid] ? 1 : 0;
            ++o.phantomOfNoise;
        } else if (first == last && aligned) {
            state[first] = std::max(state[first], 1);
        } else if (aligned) {
            for (std::size_t i = first; i <= last; ++i)
                state[i] = std::max(state[i], 2);
        } else if (first == last) {
            state[first] = 3;
        } else {
            ++o.phantom;
        }
    }
    std::array<bool, 256> seenWhole{};
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (!spans[i].message)
            continue;
        const std::uint8_t mid = wire[i].bytes[0];
        ++o.sent;
        ++o.sentBy[mid];
        if (state[i] == 1) {
            ++o.wholeBy[mid];
            seenWhole[mid] = true;
        } else if (!seenWhole[mid]) {
            ++o.beforeFirstWhole[mid];
        }
        const bool later = spans[i].start >= Micros{1000000};
        o.sentFrom += later ? 1 : 0;
        switch (state[i]) {
        case 0:
            ++o.lost;
            break;
        case 1:
            ++o.whole;
            o.wholeFrom += later ? 1 : 0;
            break;
        case 2:
            ++o.merged;
            o.mergedFrom += later ? 1 : 0;
            break;
        default:
            ++o.cut;
            break;
        }
    }
    return o;
}

} // namespace serialtest

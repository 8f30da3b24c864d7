#pragma once

// One simulated controller on the truck's J1708 bus: its J1587 parameters, identification
// texts, totals, clock and date, and fault list, and how it answers the tool.
//
// Proprietary (PID 254) messages addressed to the controller go to the handler registered for
// their message id (setProprietaryHandler); that is where a controller learns the table,
// password and test exchanges. A handler runs on the bus thread without the controller's
// lock held, so it may call any public member of the controller it is given.

#include "j1587.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// One diagnostic code of a controller's list.
struct FaultCode {
    std::uint16_t number = 0; // PID or SID number; 256-511 for an expansion code
    bool sid = false;
    std::uint8_t fmi = 0; // 0-15
    bool active = true;
    std::optional<std::uint8_t> count; // occurrence count, sent when present

    bool operator==(const FaultCode&) const = default;
};

// A proprietary message: [sender, 254, addressed MID, message id, count, data].
struct ProprietaryMessage {
    std::uint8_t from = 0;
    std::uint8_t to = 0;
    std::uint8_t id = 0;
    Bytes data;
    Bytes beyond; // bytes after the counted data (a table write's continuation counts only
                  // its data bytes)

    // Nothing when the message is not a proprietary one or its count runs past its end.
    static std::optional<ProprietaryMessage> parse(std::span<const std::uint8_t> message);
};

class ProprietarySide;

// The PID 194 data of a fault list: code, character byte and, when present, the count.
Bytes faultTableData(std::span<const FaultCode> faults);

class Controller {
public:
    // Messages the controller puts on the bus, MID first, without checksum.
    using Replies = std::vector<Bytes>;
    using ProprietaryHandler =
        std::function<void(Controller&, const ProprietaryMessage&, Replies&)>;

    // Misbehaviour to test the tool against.
    struct Misbehaviour {
        bool silent = false;          // answers nothing and broadcasts nothing
        bool reorderSections = false; // PID 192 sections go out of order
        bool overlongCount = false;   // a parameter's count byte claims more bytes than sent
    };

    explicit Controller(std::uint8_t mid);
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    std::uint8_t mid() const { return mid_; }

    // One- and two-byte parameters by their paged number (1-191, 257-447, 513-703).
    void setParameter(std::uint16_t pid, std::uint32_t value);
    std::optional<std::uint32_t> parameter(std::uint16_t pid) const;

    // Texts and values of PIDs 192-253: 233 unit number (1 byte), 234 software id, 237 VIN,
    // 243 component id, 235/236/244-250 totals (4 bytes), 239 position (8 bytes). Clock and
    // date (251, 252) come from the controller's clock.
    void setData(std::uint8_t pid, Bytes data);
    std::optional<Bytes> data(std::uint8_t pid) const;
    void setTotal(std::uint8_t pid, std::uint32_t value);

    // The controller's clock in UTC seconds since 1970; a clock that runs goes on from the
    // time set, one that stands keeps it. A controller that keeps a clock also takes the
    // clock (251) and date (252) messages sent to all: each sets its part and keeps the other.
    void setClock(std::int64_t utcSeconds, bool runs);
    void clearClock();
    std::optional<std::int64_t> clock() const;

    void setFaults(std::vector<FaultCode> faults);
    std::vector<FaultCode> faults() const;
    // Clear requests (PID 195) taken so far.
    int clearRequests() const;

    // PIDs sent unasked at every broadcast, in this order; the one- and two-byte values share
    // messages, each longer one (a total) has a message of its own.
    void setBroadcast(std::vector<std::uint16_t> pids);
    // A broadcast PID with a period goes out only once that much time has passed since it
    // last went (the truck's broadcast interval is the finest step); zero: every broadcast.
    void setBroadcastPeriod(std::uint16_t pid, std::chrono::milliseconds period);

    void setMisbehaviour(const Misbehaviour& misbehaviour);
    Misbehaviour misbehaviour() const;

    void setProprietaryHandler(std::uint8_t messageId, ProprietaryHandler handler);

    // The controller's PID 254 side (tables, passwords, tests), when it has one; its
    // broadcast messages go out with the live values.
    void setProprietarySide(std::shared_ptr<ProprietarySide> side);
    std::shared_ptr<ProprietarySide> proprietarySide() const;

    // A message on the bus from someone else: requests and clears addressed to this
    // controller (or to all) are answered into replies.
    void receive(std::span<const std::uint8_t> message, Replies& replies);
    // The live values sent unasked.
    Replies broadcast() const;

    // A proprietary reply from this controller: [mid, 254, to, id, n, data].
    Bytes proprietaryReply(std::uint8_t to, std::uint8_t id,
                           std::span<const std::uint8_t> data) const;

private:
    void answerRequest(std::uint16_t pid, Replies& replies) const;
    void clearFaults(std::uint8_t character);
    void takeClockMessage(std::uint8_t pid, std::span<const std::uint8_t> value);
    void addParameter(std::uint8_t pid, const Bytes& data, Replies& replies) const;
    // The tool's idle speed message (PID 188) to the engine.
    void takeIdleSpeed(std::uint32_t speed);
    Bytes clockBytes(std::uint8_t pid) const;

    const std::uint8_t mid_;
    mutable std::mutex mutex_;
    std::map<std::uint16_t, std::uint32_t> parameters_;
    std::map<std::uint8_t, Bytes> data_;
    std::optional<std::int64_t> clockBase_;  // UTC seconds when set
    std::optional<std::int64_t> clockSetAt_; // system UTC seconds when set, for a running clock
    std::vector<FaultCode> faults_;
    int clearRequests_ = 0;
    std::vector<std::uint16_t> broadcast_;
    std::map<std::uint16_t, std::chrono::milliseconds> periods_;
    mutable std::map<std::uint16_t, std::chrono::steady_clock::time_point> lastSent_;
    Misbehaviour misbehaviour_;
    std::map<std::uint8_t, ProprietaryHandler> handlers_;
    std::shared_ptr<ProprietarySide> proprietarySide_;
};

// The PID 251 and 252 bytes of an instant: clock (quarter seconds, minutes, hours) and date
// (quarter days with day 1 as 1-4, month, years since 1985).
Bytes clockParameter(std::int64_t utcSeconds);
Bytes dateParameter(std::int64_t utcSeconds);

// The UTC seconds of a calendar date and time; nothing when it is no date or time (February
// 30, hour 24, ...) or lies before 1970.
std::optional<std::int64_t> utcSeconds(int year, int month, int day, int hour, int minute,
                                       int second);

} // namespace sim

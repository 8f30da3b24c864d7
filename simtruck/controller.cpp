#include "controller.h"

#include "clock/clock.h"
#include "pid254_side.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t requestToAll = 0;
constexpr std::uint8_t requestToOne = 128;
constexpr std::uint8_t faultTablePid = 194;
constexpr std::uint8_t clearPid = 195;
constexpr std::uint8_t idleSpeedPid = 188;
constexpr std::uint8_t engineSpeedPid = 190;
constexpr std::uint8_t engineMid = 128;
constexpr std::uint8_t toolMid = 172;
constexpr std::uint8_t clockPid = 251;
constexpr std::uint8_t datePid = 252;

void appendValue(Bytes& m, std::uint16_t pid, std::uint32_t value) {
    m.push_back(static_cast<std::uint8_t>(pid & 0xFF));
    m.push_back(static_cast<std::uint8_t>(value & 0xFF));
    if (isWordPid(pid))
        m.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

} // namespace

std::optional<ProprietaryMessage> ProprietaryMessage::parse(std::span<const std::uint8_t> m) {
    if (m.size() < 5 || m[1] != proprietaryPid || std::size_t{m[4]} > m.size() - 5)
        return std::nullopt;
    ProprietaryMessage message;
    message.from = m[0];
    message.to = m[2];
    message.id = m[3];
    message.data.assign(m.begin() + 5, m.begin() + 5 + m[4]);
    message.beyond.assign(m.begin() + 5 + m[4], m.end());
    return message;
}

Bytes faultTableData(std::span<const FaultCode> faults) {
    Bytes data;
    for (const auto& f : faults) {
        std::uint8_t character = f.fmi & 0x0F;
        if (f.sid)
            character |= 0x10;
        if (f.number < 256)
            character |= 0x20; // standard code
        if (!f.active)
            character |= 0x40;
        if (f.count)
            character |= 0x80;
        data.push_back(static_cast<std::uint8_t>(f.number & 0xFF));
        data.push_back(character);
        if (f.count)
            data.push_back(*f.count);
    }
    return data;
}

Bytes clockParameter(std::int64_t utcSeconds) {
    const auto t = platform::utcDateTime(utcSeconds);
    return {static_cast<std::uint8_t>(t.second * 4), static_cast<std::uint8_t>(t.minute),
            static_cast<std::uint8_t>(t.hour)};
}

Bytes dateParameter(std::int64_t utcSeconds) {
    const auto t = platform::utcDateTime(utcSeconds);
    return {static_cast<std::uint8_t>((t.day - 1) * 4 + t.hour / 6 + 1),
            static_cast<std::uint8_t>(t.month), static_cast<std::uint8_t>(t.year - 1985)};
}

std::optional<std::int64_t> utcSeconds(int year, int month, int day, int hour, int minute,
                                       int second) {
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    // Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
    const int y = month <= 2 ? year - 1 : year;
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = std::int64_t{era} * 146097 + doe - 719468;
    const auto back = platform::utcDateTime(days * 86400);
    if (back.day != day || back.month != month)
        return std::nullopt; // a day beyond the end of its month
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

Controller::Controller(std::uint8_t mid) : mid_(mid) {}

void Controller::setParameter(std::uint16_t pid, std::uint32_t value) {
    std::lock_guard lock(mutex_);
    parameters_[pid] = value;
}

std::optional<std::uint32_t> Controller::parameter(std::uint16_t pid) const {
    std::lock_guard lock(mutex_);
    const auto it = parameters_.find(pid);
    return it == parameters_.end() ? std::nullopt : std::optional(it->second);
}

void Controller::setData(std::uint8_t pid, Bytes data) {
    std::lock_guard lock(mutex_);
    data_[pid] = std::move(data);
}

std::optional<Bytes> Controller::data(std::uint8_t pid) const {
    std::lock_guard lock(mutex_);
    const auto it = data_.find(pid);
    return it == data_.end() ? std::nullopt : std::optional(it->second);
}

void Controller::setTotal(std::uint8_t pid, std::uint32_t value) {
    setData(pid, {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                  static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

void Controller::setClock(std::int64_t utcSeconds, bool runs) {
    std::lock_guard lock(mutex_);
    clockBase_ = utcSeconds;
    clockSetAt_ = runs ? std::optional(platform::utcNowSeconds()) : std::nullopt;
}

void Controller::clearClock() {
    std::lock_guard lock(mutex_);
    clockBase_.reset();
    clockSetAt_.reset();
}

std::optional<std::int64_t> Controller::clock() const {
    std::lock_guard lock(mutex_);
    if (!clockBase_)
        return std::nullopt;
    return *clockBase_ + (clockSetAt_ ? platform::utcNowSeconds() - *clockSetAt_ : 0);
}

void Controller::setFaults(std::vector<FaultCode> faults) {
    std::lock_guard lock(mutex_);
    faults_ = std::move(faults);
}

std::vector<FaultCode> Controller::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

int Controller::clearRequests() const {
    std::lock_guard lock(mutex_);
    return clearRequests_;
}

void Controller::setBroadcast(std::vector<std::uint16_t> pids) {
    std::lock_guard lock(mutex_);
    broadcast_ = std::move(pids);
}

void Controller::setBroadcastPeriod(std::uint16_t pid, std::chrono::milliseconds period) {
    std::lock_guard lock(mutex_);
    if (period.count() > 0)
        periods_[pid] = period;
    else
        periods_.erase(pid);
    lastSent_.erase(pid);
}

void Controller::setMisbehaviour(const Misbehaviour& misbehaviour) {
    std::lock_guard lock(mutex_);
    misbehaviour_ = misbehaviour;
}

Controller::Misbehaviour Controller::misbehaviour() const {
    std::lock_guard lock(mutex_);
    return misbehaviour_;
}

void Controller::setProprietaryHandler(std::uint8_t messageId, ProprietaryHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[messageId] = std::move(handler);
}

void Controller::setProprietarySide(std::shared_ptr<ProprietarySide> side) {
    std::lock_guard lock(mutex_);
    proprietarySide_ = std::move(side);
}

std::shared_ptr<ProprietarySide> Controller::proprietarySide() const {
    std::lock_guard lock(mutex_);
    return proprietarySide_;
}

Bytes Controller::proprietaryReply(std::uint8_t to, std::uint8_t id,
                                   std::span<const std::uint8_t> data) const {
    Bytes m;
    m.reserve(5 + data.size());
    m.assign({mid_, proprietaryPid, to, id, static_cast<std::uint8_t>(data.size())});
    m.insert(m.end(), data.begin(), data.end());
    return m;
}

void Controller::receive(std::span<const std::uint8_t> m, Replies& replies) {
    if (m.size() < 3 || misbehaviour().silent)
        return;
    const std::uint8_t first = m[1];
    if (first == requestToAll || first == requestToOne) {
        // [sender, 0 or 128, 255 per page, PID, addressed MID with 128]
        std::size_t i = 2;
        unsigned page = 0;
        while (i < m.size() && m[i] == pageEscape && page < 2) {
            ++page;
            ++i;
        }
        if (i >= m.size())
            return;
        const auto pid = static_cast<std::uint16_t>(page * 256 + m[i]);
        if (first == requestToOne && (i + 1 >= m.size() || m[i + 1] != mid_))
            return;
        std::lock_guard lock(mutex_);
        answerRequest(pid, replies);
    } else if (first == clockPid || first == datePid) {
        // [sender, 251 or 252, 3, three bytes]: a clock or date message to all.
        if (m.size() >= 6 && m[2] == 3)
            takeClockMessage(first, m.subspan(3, 3));
    } else if (first == idleSpeedPid) {
        // [172, 188, low, high]: the tool sets the engine's idle speed.
        if (mid_ == engineMid && m[0] == toolMid && m.size() >= 4)
            takeIdleSpeed(static_cast<std::uint32_t>(m[2] | m[3] << 8));
    } else if (first == clearPid) {
        // [sender, 195, 3, MID, code, character]
        if (m.size() >= 6 && m[2] == 3 && m[3] == mid_)
            clearFaults(m[5]);
    } else if (first == proprietaryPid) {
        const auto message = ProprietaryMessage::parse(m);
        if (!message || message->to != mid_)
            return;
        ProprietaryHandler handler;
        {
            std::lock_guard lock(mutex_);
            if (const auto it = handlers_.find(message->id); it != handlers_.end())
                handler = it->second;
        }
        if (handler)
            handler(*this, *message, replies);
    }
}

void Controller::takeIdleSpeed(std::uint32_t speed) {
    std::optional<std::uint32_t> was;
    {
        std::lock_guard lock(mutex_);
        if (const auto idle = parameters_.find(idleSpeedPid); idle != parameters_.end()) {
            was = idle->second;
            // An engine idling at its idle speed goes on idling at the new one.
            const auto engine = parameters_.find(engineSpeedPid);
            if (engine != parameters_.end() && engine->second == idle->second)
                engine->second = speed;
        }
        parameters_[idleSpeedPid] = speed;
    }
    // After a test that runs the engine up, it returns to the new idle speed.
    if (const auto side = proprietarySide(); side && was)
        side->moveTestIdle(engineSpeedPid, *was, speed);
}

Controller::Replies Controller::broadcast() const {
    Replies replies;
    // The PID 254 side's messages first, outside the lock: the side may call back.
    if (const auto side = proprietarySide(); side && !misbehaviour().silent)
        replies = side->broadcast(*this);
    std::lock_guard lock(mutex_);
    if (misbehaviour_.silent)
        return replies;
    // A PID with a period is due once the period has passed, give or take a tenth of it, so
    // that a period equal to the broadcast interval goes with every broadcast.
    const auto now = std::chrono::steady_clock::now();
    const auto due = [&](std::uint16_t pid) {
        const auto period = periods_.find(pid);
        if (period == periods_.end())
            return true;
        const auto last = lastSent_.find(pid);
        if (last != lastSent_.end() && now - last->second < period->second * 9 / 10)
            return false;
        lastSent_[pid] = now;
        return true;
    };
    for (unsigned page = 0; page < 3; ++page) {
        Bytes m;
        for (const auto pid : broadcast_) {
            const auto it = parameters_.find(pid);
            if (pid / 256 != page || it == parameters_.end() || !(isBytePid(pid) || isWordPid(pid)))
                continue;
            if (!due(pid))
                continue;
            if (m.size() + 3 > maxMessageBytes) {
                replies.push_back(std::move(m));
                m.clear();
            }
            if (m.empty()) {
                m.push_back(mid_);
                m.insert(m.end(), page, pageEscape);
            }
            appendValue(m, pid, it->second);
        }
        if (!m.empty())
            replies.push_back(std::move(m));
    }
    // Longer values (the totals) go in messages of their own.
    for (const auto pid : broadcast_) {
        const auto it = pid < 256 ? data_.find(static_cast<std::uint8_t>(pid)) : data_.end();
        if (it != data_.end() && due(pid))
            addParameter(it->first, it->second, replies);
    }
    return replies;
}

void Controller::answerRequest(std::uint16_t pid, Replies& replies) const {
    if (isBytePid(pid) || isWordPid(pid)) {
        const auto it = parameters_.find(pid);
        if (it == parameters_.end())
            return;
        Bytes m{mid_};
        m.insert(m.end(), pid / 256, pageEscape);
        appendValue(m, pid, it->second);
        replies.push_back(std::move(m));
        return;
    }
    if (pid == faultTablePid) {
        addParameter(faultTablePid, faultTableData(faults_), replies);
        return;
    }
    if (pid == clockPid || pid == datePid) {
        if (clockBase_)
            addParameter(static_cast<std::uint8_t>(pid), clockBytes(static_cast<std::uint8_t>(pid)),
                         replies);
        return;
    }
    if (pid < 256) {
        if (const auto it = data_.find(static_cast<std::uint8_t>(pid)); it != data_.end())
            addParameter(it->first, it->second, replies);
    }
}

void Controller::addParameter(std::uint8_t pid, const Bytes& data, Replies& replies) const {
    auto messages = variableParameter(mid_, pid, data, misbehaviour_.reorderSections);
    if (misbehaviour_.overlongCount && messages.size() == 1 && messages[0].size() > 2)
        messages[0][2] = static_cast<std::uint8_t>(std::min(255, messages[0][2] + 8));
    replies.insert(replies.end(), messages.begin(), messages.end());
}

Bytes Controller::clockBytes(std::uint8_t pid) const {
    const std::int64_t now =
        *clockBase_ + (clockSetAt_ ? platform::utcNowSeconds() - *clockSetAt_ : 0);
    return pid == clockPid ? clockParameter(now) : dateParameter(now);
}

void Controller::takeClockMessage(std::uint8_t pid, std::span<const std::uint8_t> value) {
    std::lock_guard lock(mutex_);
    if (!clockBase_)
        return; // keeps no clock
    const std::int64_t now = platform::utcNowSeconds();
    const auto t = platform::utcDateTime(*clockBase_ + (clockSetAt_ ? now - *clockSetAt_ : 0));
    std::optional<std::int64_t> set;
    if (pid == clockPid) // quarter seconds, minutes, hours
        set = utcSeconds(t.year, t.month, t.day, value[2], value[1], value[0] / 4);
    else // quarter days with day 1 as 1-4, month, years since 1985
        set = value[0] == 0 ? std::nullopt
                            : utcSeconds(value[2] + 1985, value[1], (value[0] - 1) / 4 + 1, t.hour,
                                         t.minute, t.second);
    if (!set)
        return; // no date or time: the controller keeps its clock
    clockBase_ = *set;
    if (clockSetAt_)
        clockSetAt_ = now;
}

void Controller::clearFaults(std::uint8_t character) {
    std::lock_guard lock(mutex_);
    ++clearRequests_;
    // Bit 7 asks to clear all codes: previously active codes go, active ones stay (their
    // fault is still there).
    if ((character & 0x80) == 0)
        return;
    std::erase_if(faults_, [](const FaultCode& f) { return !f.active; });
}

} // namespace sim

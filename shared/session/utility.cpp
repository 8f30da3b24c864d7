#include "session/utility.h"

#include "session/dalcorelibrary.h"
#include "session/sessionstate.h"

#include "clock/clock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace session {

namespace {

constexpr std::int16_t SendPriority = 8;
constexpr std::uint8_t IdEndMark = 255;
constexpr int VecuIdBuffer = 51;
constexpr int EecuIdBuffer = 50;
constexpr int IdTries = 3;
constexpr int PieceSize = 8;

const Profile& profile() {
    return sessionState().profile();
}

bool quitting() {
    return sessionState().QuitRequested;
}

// One round of a wait: the windows' events, with the kernel counted as processing them.
void pumpRound() {
    EventScope scope;
    sessionState().dialogs().pumpEvents();
}

// One wait from its first round to its end: counted, with the busy pointer throughout.
class WaitSpan {
    struct Counted {
        Counted() { ++sessionState().WaitsBegun; }
    };

    Counted counted_; // counted before the pointer shows
    WaitPointer pointer_{WaitEvents::Processed};
};

// Polls until done() holds or limitMs have passed, processing events and sleeping pauseMs
// between polls. True when done() held; a wait ends at once once the program is to end.
template <class F> bool pollFor(int limitMs, int pauseMs, F done) {
    const auto timeout = platform::Deadline::forReply(limitMs);
    std::optional<WaitSpan> span;
    for (;;) {
        if (done())
            return true;
        if (quitting() || limitMs < 0 || timeout.passed())
            return false;
        if (!span)
            span.emplace();
        pumpRound();
        platform::sleepMs(static_cast<std::uint32_t>(pauseMs));
    }
}

KMessage makeMessage(std::initializer_list<std::uint8_t> bytes) {
    KMessage m{};
    m.length = static_cast<std::uint16_t>(bytes.size());
    m.priority = SendPriority;
    m.time = 0;
    std::copy(bytes.begin(), bytes.end(), m.bytes);
    return m;
}

bool lengthFits(int offset, int length, std::size_t buffer) {
    return length > 0 && offset >= 0 && static_cast<std::size_t>(length) <= buffer &&
           offset + length <= 0x10000;
}

// One table read request and its wait, from the vehicle or the engine controller.
int readTable(std::uint8_t mid, int pauseMs, int table, int offset, int length,
              std::span<std::uint8_t> buffer) {
    if (!ExchangeAllowed() || !lengthFits(offset, length, buffer.size()) || table < 0 ||
        table > 255)
        return -1;
    const TableTiming& t = profile().timing;
    const int limit = std::clamp(length * 10, t.readMinMs, 15000);
    auto copy = [&] {
        return dal::read66Buffer(ToolMid, static_cast<std::uint16_t>(length), buffer.data()) == 0
                   ? 0
                   : -1;
    };
    for (int request = 1; request <= t.readRequests; ++request) {
        dal::clear66status(ToolMid);
        dal::clear86(mid);
        if (dal::tableAccess(mid, ToolMid, true, static_cast<std::uint8_t>(table),
                             static_cast<std::uint16_t>(offset), static_cast<std::uint16_t>(length),
                             nullptr) != 0)
            return -1;
        DelayWithEvents(pauseMs);
        if (dal::get86(mid) != NoReply)
            return -1; // refused
        if (t.readRequests == 1) {
            const bool done = pollFor(limit, 1, [] { return dal::get66status(ToolMid) == 1; });
            return done ? copy() : -1;
        }
        const auto timeout = platform::Deadline::forReply(limit);
        for (;;) {
            if (WaitForStatus66(ToolMid, 6) == 1)
                return copy();
            if (request < t.readRequests)
                break; // ask again
            if (timeout.passed())
                return -1;
            platform::sleepMs(1);
        }
    }
    return -1;
}

// A write in pieces of 8 bytes: each full piece acknowledged before the next, then the tail.
int writeTable(std::uint8_t mid, int pieceWaitS, int tailWaitS, int table, int offset, int length,
               std::span<const std::uint8_t> bytes) {
    if (!ExchangeAllowed() || !lengthFits(offset, length, bytes.size()) || table < 0 || table > 255)
        return -1;
    auto sendPiece = [&](int position, int n, bool clearAnswer, int waitS) -> std::int16_t {
        if (clearAnswer)
            dal::clear86(mid);
        dal::clear79(mid);
        if (dal::tableAccess(mid, ToolMid, false, static_cast<std::uint8_t>(table),
                             static_cast<std::uint16_t>(offset + position),
                             static_cast<std::uint16_t>(n), bytes.data() + position) != 0)
            return NoReply;
        return WaitForReply79(mid, waitS);
    };
    if (length <= PieceSize)
        return sendPiece(0, length, true, pieceWaitS) == WriteAccepted ? 0 : -1;
    int position = 0;
    for (; position + PieceSize <= length; position += PieceSize) {
        if (sendPiece(position, PieceSize, true, pieceWaitS) != WriteAccepted)
            return -1;
    }
    if (position < length &&
        sendPiece(position, length - position, false, tailWaitS) != WriteAccepted)
        return -1;
    return 0;
}

// RAM-monitor read of the diagnostics program's range form: up to three requests, a short
// pause, a 6 s status wait.
int ramMonitorRange(std::uint8_t mid, int index, int entries, int count,
                    std::span<std::uint8_t> buffer, int requests = 3, double waitSeconds = 6) {
    if (!ExchangeAllowed() || count <= 0 || entries <= 0 ||
        static_cast<std::size_t>(count) > buffer.size() || count > 0xFFFF || entries > 0xFFFF)
        return -1;
    for (int request = 1; request <= requests; ++request) {
        if (request > 1)
            PumpEvents();
        dal::clear66status(ToolMid);
        dal::clear86(mid);
        if (dal::ramMonitorTableAccess(mid, ToolMid, static_cast<std::uint16_t>(index),
                                       static_cast<std::uint16_t>(entries),
                                       static_cast<std::uint16_t>(count)) != 0)
            return -1;
        DelayWithEvents(10);
        if (dal::get86(mid) != NoReply)
            return -1;
        if (WaitForStatus66(ToolMid, waitSeconds) == 1)
            return dal::read66Buffer(ToolMid, static_cast<std::uint16_t>(count), buffer.data()) == 0
                       ? 0
                       : -1;
    }
    return -1;
}

void sendSessionMessage(std::uint8_t mid, std::uint8_t id, std::uint8_t data) {
    dal::sendKMessage(makeMessage({ToolMid, j1587::pid::proprietary, mid, id, 1, data}));
}

// The reply bytes of a software id read, at most max of them; empty when fewer than 6 came.
std::string readSoftwareId(std::uint8_t mid, int max) {
    const int length = std::clamp<int>(dal::getSoftwareIDLen(mid), 0, max);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(max), 0);
    const int count = std::min<int>(
        dal::getSoftwareID(mid, static_cast<std::int16_t>(length), buffer.data()), length);
    if (count < 6)
        return {};
    return std::string(buffer.begin(), buffer.begin() + count);
}

std::int16_t readVecuIdOnly(SessionState& s) {
    std::string reply;
    for (int attempt = 1; attempt <= IdTries && reply.empty(); ++attempt) {
        dal::clearSoftwareID(VecuMid); // never the id of an earlier truck
        dal::requestData(VecuMid, ToolMid, SoftwareIdPid);
        DelayWithEvents(500);
        reply = readSoftwareId(VecuMid, VecuIdBuffer);
    }
    s.VecuSoftwareId = reply.substr(0, reply.find(static_cast<char>(IdEndMark)));
    return s.KDOR_Step_Number;
}

std::int16_t readVecuIdWithStep(SessionState& s) {
    for (int attempt = 1; attempt <= IdTries; ++attempt) {
        if (attempt > 1)
            PumpEvents();
        dal::clearSoftwareID(VecuMid);
        dal::requestData(VecuMid, ToolMid, SoftwareIdPid);
        DelayWithEvents(500);
        dal::requestData(VecuMid, ToolMid, SoftwareIdPid);
        DelayWithEvents(1000);
        const std::string reply = readSoftwareId(VecuMid, VecuIdBuffer);
        if (reply.empty())
            continue;
        const std::size_t end = reply.find(static_cast<char>(IdEndMark));
        s.VecuSoftwareVersion = end == std::string::npos ? reply : reply.substr(0, end + 1);
        s.VecuSoftwareId = reply.substr(0, end);
        const auto step = SoftwareIdStep(s.VecuSoftwareId);
        if (!step)
            return s.KDOR_Step_Number;
        s.KDOR_Step_Number = static_cast<std::int16_t>(*step);
        if (isSupportedStep(s.profile(), *step))
            return s.KDOR_Step_Number;
        s.KDOR_Step_Number = 255;
        return 255;
    }
    s.VecuSoftwareId.clear();
    s.dialogs().setmessage("No data reading version tag");
    return s.KDOR_Step_Number;
}

} // namespace

WaitPointer::WaitPointer(WaitEvents events) : dialogs_(sessionState().sharedDialogs()) {
    EventScope scope;
    dialogs_->waitBegins(events);
}

WaitPointer::~WaitPointer() {
    dialogs_->waitEnds();
}

bool ExchangeAllowed() {
    const SessionState& s = sessionState();
    return s.eventDepth == 0 && !s.QuitRequested;
}

void RequestQuit() {
    SessionState& s = sessionState();
    if (s.QuitRequested)
        return;
    s.QuitRequested = true;
    s.dialogs().requestQuit();
}

bool InsideWait() {
    return sessionState().eventDepth > 0;
}

bool HoldClose(bool screenWaits) {
    SessionState& s = sessionState();
    s.CloseHeld = InsideWait() || screenWaits;
    return s.CloseHeld;
}

bool CloseHeld() {
    return sessionState().CloseHeld;
}

void SetHourglass(bool on) {
    sessionState().dialogs().setHourglass(on);
}

void PumpEvents() {
    const WaitSpan span;
    pumpRound();
}

void DelayWithEvents(int ms) {
    const platform::Deadline end(ms);
    const std::int64_t maxRounds = std::int64_t{ms} + 1;
    std::int64_t rounds = 0;
    const WaitSpan span;
    do {
        pumpRound();
        platform::sleepMs(1);
        ++rounds;
    } while (rounds < maxRounds && !quitting() && !end.passed());
}

void WaitWithEventsUntil(const std::function<bool()>& done, int pauseMs) {
    const WaitSpan span;
    while (!done()) {
        pumpRound();
        platform::sleepMs(static_cast<std::uint32_t>(std::max(pauseMs, 1)));
    }
}

std::int16_t WaitForStatus66(std::uint8_t mid, double seconds) {
    const int limit = static_cast<int>(std::lround(seconds * 1000)) +
                      (seconds > 0 ? profile().timing.status66ExtraMs : 0);
    if (limit < 0)
        return -1;
    std::int16_t status = -1;
    pollFor(limit, 1, [&] {
        status = dal::get66status(mid);
        return status == 1;
    });
    return status;
}

std::int16_t WaitForReply79(std::uint8_t mid, int seconds) {
    std::int16_t reply = NoReply;
    pollFor(seconds < 0 ? -1 : seconds * 1000, 1, [&] {
        reply = dal::get79(mid);
        return reply != NoReply;
    });
    return reply;
}

std::int16_t WaitForReply86(std::uint8_t mid, std::int32_t seconds) {
    std::int16_t reply = NoReply;
    pollFor(seconds < 0 ? -1 : seconds * 1000, 1, [&] {
        reply = dal::get86(mid);
        return reply != NoReply;
    });
    return reply;
}

int ReadVecuTable(int table, int offset, int length, std::span<std::uint8_t> buffer) {
    return readTable(VecuMid, profile().timing.vecuReadPauseMs, table, offset, length, buffer);
}

int ReadEecuTable(int table, int offset, int length, std::span<std::uint8_t> buffer) {
    return readTable(EecuMid, profile().timing.eecuReadPauseMs, table, offset, length, buffer);
}

int WriteVecuTable(int table, int offset, int length, std::span<const std::uint8_t> bytes) {
    return writeTable(VecuMid, 2, 2, table, offset, length, bytes);
}

int WriteEecuTable(int table, int offset, int length, std::span<const std::uint8_t> bytes) {
    const TableTiming& t = profile().timing;
    return writeTable(EecuMid, t.eecuPieceWaitS, t.eecuTailWaitS, table, offset, length, bytes);
}

std::int16_t SaveTable(std::uint8_t mid, int table) {
    if (!ExchangeAllowed() || table < 0 || table > 255)
        return NoReply;
    dal::clear86(mid);
    if (dal::tableSave(mid, ToolMid, static_cast<std::uint8_t>(table)) < 0)
        return NoReply;
    return WaitForReply86(mid, profile().timing.saveWaitS);
}

int ReadRamMonitor(int index, int count, std::span<std::uint8_t> buffer) {
    if (!ExchangeAllowed() || count <= 0 || static_cast<std::size_t>(count) > buffer.size() ||
        count > 0xFFFF)
        return -1;
    const auto entry = static_cast<std::uint16_t>(static_cast<std::int16_t>(index));
    auto copy = [&] {
        return dal::read66Buffer(ToolMid, static_cast<std::uint16_t>(count), buffer.data()) == 0
                   ? 0
                   : -1;
    };
    const TableTiming& t = profile().timing;
    for (int request = 1; request <= t.ramMonitorRequests; ++request) {
        if (request > 1)
            DelayWithEvents(t.ramMonitorPauseMs);
        dal::clear66status(ToolMid);
        dal::clear86(VecuMid);
        if (dal::ramMonitorTableAccess(VecuMid, ToolMid, entry, 1,
                                       static_cast<std::uint16_t>(count)) != 0)
            return -1;
        DelayWithEvents(t.ramMonitorPauseMs);
        if (dal::get86(VecuMid) != NoReply)
            return -1; // refused
        if (t.ramMonitorRequests == 1) {
            const int limit = std::clamp(count * 30, 2000, 20000);
            return pollFor(limit, 10, [] { return dal::get66status(ToolMid) == 1; }) ? copy() : -1;
        }
        if (WaitForStatus66(ToolMid, count * 0.25) == 1)
            return copy();
    }
    return -1;
}

int ReadRamMonitorRange(int index, int entries, int count, std::span<std::uint8_t> buffer) {
    return ramMonitorRange(VecuMid, index, entries, count, buffer);
}

int ReadEecuRamMonitor(int index, int count, std::span<std::uint8_t> buffer) {
    return ramMonitorRange(EecuMid, index, 1, count, buffer);
}

int ReadEecuRamMonitorRange(int index, int entries, int count, std::span<std::uint8_t> buffer) {
    return ramMonitorRange(EecuMid, index, entries, count, buffer);
}

int ReadEecuRamMonitorRange(int index, int entries, int count, std::span<std::uint8_t> buffer,
                            int waitMs) {
    return ramMonitorRange(EecuMid, index, entries, count, buffer, 1, waitMs / 1000.0);
}

void SendLinkOn(std::uint8_t mid) {
    sendSessionMessage(mid, j1587::message_id::link, 255);
}

void SendLinkOff(std::uint8_t mid) {
    sendSessionMessage(mid, j1587::message_id::link, 0);
}

void SendResetMessage(std::uint8_t mid) {
    sendSessionMessage(mid, j1587::message_id::reset, 1);
}

void SendClearDiagnostics(std::uint8_t mid) {
    dal::sendKMessage(makeMessage({ToolMid, j1587::pid::diagnosticRequest, 3, mid, 0, 176}));
}

std::optional<int> SoftwareIdStep(std::string_view id) {
    if (!id.starts_with("7QZ3"))
        return std::nullopt;
    auto digit = [&](std::size_t i) {
        return i < id.size() && id[i] >= '0' && id[i] <= '9' ? std::optional<int>(id[i] - '0')
                                                             : std::nullopt;
    };
    const auto first = digit(4);
    if (!first)
        return 0;
    const auto second = digit(5);
    return second ? *first * 10 + *second : *first;
}

std::int16_t ReadVecuSoftwareId() {
    SessionState& s = sessionState();
    switch (s.profile().vecuIdRead) {
    case VecuIdRead::IdOnly:
        return readVecuIdOnly(s);
    case VecuIdRead::WithStep:
        return readVecuIdWithStep(s);
    }
    return s.KDOR_Step_Number;
}

void ReadEecuSoftwareId() {
    SessionState& s = sessionState();
    for (int attempt = 1; attempt <= IdTries; ++attempt) {
        if (attempt > 1)
            PumpEvents();
        dal::clearSoftwareID(EecuMid);
        dal::requestData(EecuMid, ToolMid, SoftwareIdPid);
        platform::sleepMs(500);
        const int length = std::clamp<int>(dal::getSoftwareIDLen(EecuMid), 0, EecuIdBuffer);
        std::vector<std::uint8_t> buffer(EecuIdBuffer, 0);
        const int count = std::min<int>(
            dal::getSoftwareID(EecuMid, static_cast<std::int16_t>(length), buffer.data()), length);
        if (count <= 0)
            continue;
        std::string text(buffer.begin(), buffer.begin() + count);
        if (text.front() == 'X')
            text.erase(0, 1);
        const std::size_t star = text.find('*');
        if (star == std::string::npos)
            continue;
        s.EecuSoftwarePart = "7QZ" + text.substr(0, star);
        std::string field3;
        const std::size_t second = text.find('*', star + 1);
        if (second != std::string::npos) {
            const std::size_t third = text.find('*', second + 1);
            if (third != std::string::npos)
                field3 = text.substr(second + 1, third - second - 1);
        }
        s.EecuPartField3 = "7QZ" + field3;
        return;
    }
    s.EecuSoftwarePart.clear();
    s.EecuPartField3.clear();
}

LinkOn::LinkOn(std::initializer_list<std::uint8_t> mids)
    : LinkOn(std::span<const std::uint8_t>(mids.begin(), mids.size())) {}

LinkOn::LinkOn(std::span<const std::uint8_t> mids) : mids_(mids.begin(), mids.end()) {
    for (const std::uint8_t mid : mids_)
        SendLinkOn(mid);
}

LinkOn::~LinkOn() {
    for (const std::uint8_t mid : mids_)
        SendLinkOff(mid);
}

} // namespace session

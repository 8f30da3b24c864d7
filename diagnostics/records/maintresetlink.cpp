/*
 * Carries out the requests of the reset rules with session kernel calls and turns the kernel's
 * results into the optional and bool answers that the rules test. Reads fill a zeroed buffer of
 * the requested size, which is passed on only when the kernel returns 0. The reset exchange
 * depends on a fixed order around the controller's reply buffer: clear, send, wait, read. The
 * class keeps no state between calls, so a new instance can be made for each use.
 */
#include "diagnostics/records/maintresetlink.h"

#include "session/dalcorelibrary.h"
#include "session/dalform.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include <algorithm>

namespace tvx3::records {

namespace {

constexpr int ResetWaitMs = 500;
constexpr std::uint16_t ReplyBytes = 3;

} // namespace

std::optional<std::vector<std::uint8_t>> KernelMaintLink::readRam(int entry, int count) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count), 0);
    if (session::ReadRamMonitor(entry, count, bytes) != 0)
        return std::nullopt;
    return bytes;
}

std::optional<std::vector<std::uint8_t>> KernelMaintLink::readTable(int table, int offset,
                                                                    int length) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length), 0);
    if (session::ReadVecuTable(table, offset, length, bytes) != 0)
        return std::nullopt;
    return bytes;
}

bool KernelMaintLink::writeTable(int table, int offset, std::span<const std::uint8_t> bytes) {
    return session::WriteVecuTable(table, offset, static_cast<int>(bytes.size()), bytes) == 0;
}

bool KernelMaintLink::saveTable(int table) {
    return session::Saved(session::SaveTable(session::VecuMid, table));
}

std::optional<std::array<std::uint8_t, 3>>
KernelMaintLink::resetExchange(std::span<const std::uint8_t> request) {
    // When no exchange is allowed nothing is sent, and the caller counts this as an attempt
    // without a reply.
    if (!session::ExchangeAllowed())
        return std::nullopt;
    // Must come before the send: a reply still held from earlier would be read below as the answer
    // to this request.
    session::dal::clear83Buffer(session::VecuMid);
    KMessage m{};
    // Limits the copy to the message's own array, and the length field follows the limited count.
    const std::size_t n = std::min(request.size(), sizeof m.bytes);
    m.length = static_cast<std::uint16_t>(n);
    m.priority = 8;
    std::copy_n(request.begin(), n, m.bytes);
    session::dal::sendKMessage(m);
    session::DelayWithEvents(ResetWaitMs);
    std::array<std::uint8_t, 3> reply{};
    if (session::dal::read83Buffer(session::VecuMid, ReplyBytes, reply.data()) < 0)
        return std::nullopt;
    return reply;
}

void KernelMaintLink::resetControllers() {
    session::Reset_KDOR();
}

void KernelMaintLink::tell(const std::string& text, const std::string& title) {
    session::showMessage(text, title);
}

bool KernelMaintLink::ask(const std::string& text, const std::string& title, bool caution) {
    return session::showMessage(text, title, session::MsgButtons::YesNo,
                                caution ? session::MsgIcon::Exclamation : session::MsgIcon::None) ==
           session::MsgAnswer::Yes;
}

} // namespace tvx3::records

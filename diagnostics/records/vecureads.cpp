/*
 * Each read follows the same path: allowed decides whether it may go out, the session call makes
 * the exchange, and noted marks the controller silent if no reply came. The two silent flags are
 * separate and are never cleared, so a new activation needs a new object.
 */
#include "diagnostics/records/vecureads.h"

#include "session/dalcorelibrary.h"
#include "session/utility.h"

namespace tvx3::records {

// Rewrites lastSkipped_ on each call, so a caller has to ask for it before its next read.
bool VecuReads::allowed(bool silent) {
    lastSkipped_ = silent || session::CloseHeld();
    return !lastSkipped_;
}

// Passes the result through unchanged; a refused read leaves the flag as it was.
int VecuReads::noted(int result, std::uint8_t mid, bool& silent) {
    // A refusal leaves the controller's reply 86; silence leaves none.
    if (result != 0 && session::dal::get86(mid) == session::NoReply)
        silent = true;
    return result;
}

int VecuReads::ramMonitor(int entry, int count, std::span<std::uint8_t> buffer) {
    if (!allowed(vecuSilent_))
        return -1;
    return noted(session::ReadRamMonitor(entry, count, buffer), session::VecuMid, vecuSilent_);
}

int VecuReads::ramMonitorRange(int entry, int entries, int count, std::span<std::uint8_t> buffer) {
    if (!allowed(vecuSilent_))
        return -1;
    return noted(session::ReadRamMonitorRange(entry, entries, count, buffer), session::VecuMid,
                 vecuSilent_);
}

int VecuReads::table(int table, int offset, int length, std::span<std::uint8_t> buffer) {
    if (!allowed(vecuSilent_))
        return -1;
    return noted(session::ReadVecuTable(table, offset, length, buffer), session::VecuMid,
                 vecuSilent_);
}

session::TableText VecuReads::fromTable(int entry, int offset, int length) {
    if (!allowed(vecuSilent_))
        return {};
    session::TableText read = session::Get_From_Table(entry, offset, length);
    // This read has no result code, so its failure is handed on as -1.
    noted(read ? 0 : -1, session::VecuMid, vecuSilent_);
    return read;
}

int VecuReads::engineTable(int table, int offset, int length, std::span<std::uint8_t> buffer) {
    if (!allowed(eecuSilent_))
        return -1;
    return noted(session::ReadEecuTable(table, offset, length, buffer), session::EecuMid,
                 eecuSilent_);
}

} // namespace tvx3::records

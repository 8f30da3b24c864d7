#include "diagnostics/records/vecureads.h"

#include "session/dalcorelibrary.h"
#include "session/utility.h"

namespace tvx3::records {

bool VecuReads::allowed() {
    lastSkipped_ = silent_;
    return !silent_;
}

int VecuReads::noted(int result) {
    // A refusal leaves the controller's reply 86; silence leaves none.
    if (result != 0 && session::dal::get86(session::VecuMid) == session::NoReply)
        silent_ = true;
    return result;
}

int VecuReads::ramMonitor(int entry, int count, std::span<std::uint8_t> buffer) {
    return allowed() ? noted(session::ReadRamMonitor(entry, count, buffer)) : -1;
}

int VecuReads::ramMonitorRange(int entry, int entries, int count, std::span<std::uint8_t> buffer) {
    return allowed() ? noted(session::ReadRamMonitorRange(entry, entries, count, buffer)) : -1;
}

int VecuReads::table(int table, int offset, int length, std::span<std::uint8_t> buffer) {
    return allowed() ? noted(session::ReadVecuTable(table, offset, length, buffer)) : -1;
}

session::TableText VecuReads::fromTable(int entry, int offset, int length) {
    if (!allowed())
        return {};
    session::TableText read = session::Get_From_Table(entry, offset, length);
    noted(read ? 0 : -1);
    return read;
}

} // namespace tvx3::records

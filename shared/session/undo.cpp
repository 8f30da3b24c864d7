#include "session/undo.h"

#include "session/sessionstate.h"
#include "session/utility.h"

#include <array>

namespace session {

namespace {

constexpr int FleetDataEntry = 244;
constexpr int TripCodesOffset = 40;
constexpr int TripCodesStep = 16;

} // namespace

void TellUndoFailed(const std::string& text) {
    static_cast<void>(showMessage(text));
    sessionState().dialogs().setmessage(text);
}

TripCodesOff::TripCodesOff(Store store, TripCodesTexts texts)
    : store_(store), texts_(std::move(texts)) {}

TripCodesOff::Step TripCodesOff::switchOff(When when) {
    const bool onlyWhenOn = when == When::OnFromStep16;
    if (onlyWhenOn && sessionState().KDOR_Step_Number < TripCodesStep)
        return Step::Done;
    std::array<std::uint8_t, 1> table{};
    if (ReadRamMonitor(FleetDataEntry, 1, table) != 0)
        return Step::TableNumberUnread;
    std::array<std::uint8_t, 1> before{};
    if (ReadVecuTable(table[0], TripCodesOffset, 1, before) != 0)
        return Step::ByteUnread;
    if (onlyWhenOn && before[0] != 1)
        return Step::Done;
    // Kept before the write: a write whose acknowledgement was lost may have changed it.
    if (before[0] != 0 && !kept_)
        kept_ = before[0];
    const std::array<std::uint8_t, 1> off{0};
    if (WriteVecuTable(table[0], TripCodesOffset, 1, off) != 0)
        return Step::NotWritten;
    if (store_ == Store::RamAndEeprom && !Saved(SaveTable(VecuMid, table[0])))
        return Step::NotSaved;
    return Step::Done;
}

bool TripCodesOff::restore() {
    if (!kept_)
        return true;
    const std::string* failed = nullptr;
    std::array<std::uint8_t, 1> table{};
    const std::array<std::uint8_t, 1> byte{*kept_};
    if (ReadRamMonitor(FleetDataEntry, 1, table) != 0)
        failed = &texts_.tableNumberUnread;
    else if (WriteVecuTable(table[0], TripCodesOffset, 1, byte) != 0)
        failed = &texts_.notWritten;
    else if (store_ == Store::RamAndEeprom && !Saved(SaveTable(VecuMid, table[0])))
        failed = &texts_.notSaved;
    if (!failed) {
        kept_.reset();
        failureTold_ = false;
        return true;
    }
    if (!failureTold_) {
        failureTold_ = true;
        TellUndoFailed(*failed);
    }
    return false;
}

TableBytesUndo::Step TableBytesUndo::change(int table, int offset,
                                            const std::vector<std::uint8_t>& bytes) {
    const int length = static_cast<int>(bytes.size());
    Range old{table, offset, std::vector<std::uint8_t>(bytes.size())};
    if (ReadVecuTable(table, offset, length, old.bytes) != 0)
        return Step::NotRead;
    // Kept before the write: a write whose acknowledgement was lost may have changed them.
    kept_.push_back(std::move(old));
    // A new change is told again if it cannot go back.
    failureTold_ = false;
    if (WriteVecuTable(table, offset, length, bytes) != 0)
        return Step::NotWritten;
    return Step::Done;
}

bool TableBytesUndo::restore(const std::string& failureText) {
    // The last changed first; a range that does not go back stays kept with the older ones, so
    // the next try goes on in the same order.
    while (!kept_.empty()) {
        const Range& last = kept_.back();
        if (WriteVecuTable(last.table, last.offset, static_cast<int>(last.bytes.size()),
                           last.bytes) != 0) {
            if (!failureTold_) {
                failureTold_ = true;
                TellUndoFailed(failureText);
            }
            return false;
        }
        kept_.pop_back();
    }
    failureTold_ = false;
    return true;
}

} // namespace session

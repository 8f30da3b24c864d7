#include "replies.h"

namespace dalcore {

void parseProprietaryMessage(MidStoreTable::Entries& table, MidStore& sender,
                             std::span<const std::uint8_t> m) {
    // No reply is stored yet: replies addressed to a MID without a store are dropped, and
    // so far no reply id has a store field of its own.
    (void)table;
    (void)sender;
    (void)m;
}

} // namespace dalcore

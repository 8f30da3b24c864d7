#pragma once

#include "midstore.h"

#include <span>

namespace dalcore {

// A proprietary (PID 254) message, m[0] the byte before the PID, m[1] 254, m[2] the
// addressed MID, m[3] the message id, m[4] the data count.
void parseProprietaryMessage(MidStoreTable::Entries& table, MidStore& sender,
                             std::span<const std::uint8_t> m);

} // namespace dalcore

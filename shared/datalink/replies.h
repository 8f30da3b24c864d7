#pragma once

#include "midstore.h"

#include "j1587/j1587.h"

#include <cstdint>
#include <span>

namespace dalcore {

namespace message_id = j1587::message_id;

// A proprietary (PID 254) message, m[0] the byte before the PID, m[1] 254, m[2] the
// addressed MID, m[3] the message id, m[4] the data count. Stored only when the addressed
// MID has a store, and only when the message holds all the data its count claims.
void parseProprietaryMessage(MidStoreTable::Entries& table, MidStore& sender,
                             std::span<const std::uint8_t> m);

// Appends the data of a reply 66 to a pending read.
void appendReadData(ReadState& read, std::span<const std::uint8_t> data);
// Decodes the run-length coded data of a reply 111 into a pending read.
void decodeRunLength(ReadState& read, std::span<const std::uint8_t> data);

// Sets up a read of size bytes from the controller source; false when the buffer cannot be
// had (the read state is then idle).
bool startRead(ReadState& read, std::uint16_t size, std::uint8_t source);

// read66Buffer: copies min(max, expected) bytes of a complete read and ends it; -1 when the
// read is not complete.
std::int32_t takeReadBuffer(ReadState& read, std::uint16_t max, std::uint8_t* out);

// Copies min(max, size) bytes (none for max 0 or less); returns the count.
std::int16_t copyBounded(std::span<const std::uint8_t> bytes, std::int32_t max, std::uint8_t* out);

} // namespace dalcore

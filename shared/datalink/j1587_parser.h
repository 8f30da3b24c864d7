#pragma once

#include "midstore.h"

#include <cstdint>
#include <span>

namespace dalcore {

// Hands one received record to the store of its sender: messages from MIDs of 128 and above
// create the sender's store when needed, enter its message ring and are parsed into it.
void storeReceivedMessage(MidStoreTable& table, const KMessage& record);

// Parses the message m (m[0] the sender MID) into store. Every parameter is bounded by the
// message: one whose data would run past its end ends the parse. In a reassembled message
// PIDs 192 and 254 are not entered again.
void parseJ1587Message(MidStoreTable::Entries& table, MidStore& store,
                       std::span<const std::uint8_t> m, bool reassembled = false);

// One PID 192 section: leading is the byte before the PID (the sender MID when the section
// opens the message), data the section's count bytes after its count byte.
void assembleMultiSection(MidStoreTable::Entries& table, MidStore& store, std::uint8_t leading,
                          std::span<const std::uint8_t> data);

// The J1587 request for pid from ownMid, to destMid or to every controller (destMid 0).
KMessage makeParameterRequest(std::uint8_t destMid, std::uint8_t ownMid, std::uint16_t pid);

// The stored value of pid (0-767); -1 outside the stored ranges.
std::int32_t storedParameter(const MidStore& store, std::uint32_t pid);

// Takes the oldest record of the store's ring: its length, -1 when empty, -2 when the record
// holds 150 or more bytes (it is dropped).
std::int16_t takeStoredRecord(MidStore& store, KMessage* out);

// Builds a record of the given bytes with priority 8 for queueing.
KMessage makeRecord(std::span<const std::uint8_t> bytes);

} // namespace dalcore

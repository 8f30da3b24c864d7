#pragma once

#include "library_state.h"
#include "midstore.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dalcore {

// A proprietary request [own, 254, dest, id, count, data...] with priority 8; the count is
// the data size unless given.
KMessage makeProprietaryMessage(std::uint8_t ownMid, std::uint8_t destMid, std::uint8_t id,
                                std::span<const std::uint8_t> data,
                                std::optional<std::uint8_t> count = std::nullopt);

// The requests. Each needs the store of ownMid (the tool's own MID) and sends nothing
// without it. Results as the exports give them.

// Table read (read = 1) or write: 0 queued; -1 ownMid has no store or a read is pending;
// -2 the read buffer or the copy of the data cannot be had.
std::int16_t tableAccess(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                         std::uint8_t read, std::uint8_t table, std::uint16_t offset,
                         std::uint16_t length, const std::uint8_t* data);
// Read of count directory entries from index on, bytes long: results as a table read.
std::int16_t ramMonitorTableAccess(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                                   std::uint16_t index, std::uint16_t count, std::uint16_t bytes);
// EEPROM save: the sendKMessage result; -1 ownMid has no store.
std::int16_t tableSave(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                       std::uint8_t value);
// Access request of first and n data bytes (n 0-146): the sendKMessage result; -1 ownMid
// has no store; -2 n out of range.
std::int16_t accessRequest(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                           std::uint8_t first, std::int16_t n, const std::uint8_t* data);
// Block reads: 66 / 97 queued; -1 ownMid has no store; -2 out of range; -3 no buffer; -4 a
// read is pending.
std::int16_t blockRAMRead(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                          std::uint32_t address, std::uint32_t count);
std::int16_t bigBlockRAMRead(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                             std::uint32_t address, std::uint32_t count);
// Block write: 70 queued; -1 ownMid has no store, a block write is busy or no copy of the
// data; -2 the block runs past address FFFFh.
std::int16_t blockRAMWrite(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                           std::uint16_t address, std::uint8_t length, const std::uint8_t* data);
// CRC request of a and, when not 0, b: the sendKMessage result; 0 ownMid has no store.
std::int16_t calculateCRC(LibraryState& state, std::uint8_t destMid, std::uint8_t ownMid,
                          std::uint8_t a, std::uint8_t b);

// The continuation steps of one store's writes on a transmit pass (ownMid the store's MID).
void continueTableWrite(MidStoreTable::Entries& table, MidStore& own, std::uint8_t ownMid,
                        std::vector<KMessage>& out);
void continueBlockWrite(MidStore& own, std::uint8_t ownMid, std::vector<KMessage>& out);
// True while a write of the store has chunks to send.
bool writesPending(const MidStore& store);

// Passes a table write waits for an acceptance before it is abandoned.
constexpr std::int16_t tableWritePasses = 100;

} // namespace dalcore

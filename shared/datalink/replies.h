#pragma once

#include "midstore.h"

#include <cstdint>
#include <span>

namespace dalcore {

// Message ids of the proprietary (PID 254) messages.
namespace message_id {
constexpr std::uint8_t blockRead = 66;      // 'B'
constexpr std::uint8_t get4 = 67;           // 'C'
constexpr std::uint8_t diagnosticTest = 68; // 'D'
constexpr std::uint8_t blockWrite = 70;     // 'F'
constexpr std::uint8_t link = 73;           // 'I'
constexpr std::uint8_t get14 = 77;          // 'M'
constexpr std::uint8_t writeAck = 79;       // 'O'
constexpr std::uint8_t reset83 = 83;        // 'S'
constexpr std::uint8_t answer = 86;         // 'V'
constexpr std::uint8_t access = 87;         // 'W'
constexpr std::uint8_t checksum = 91;       // '['
constexpr std::uint8_t reset = 92;          // '\'
constexpr std::uint8_t tableSave = 94;      // '^'
constexpr std::uint8_t tableAccess = 95;    // '_'
constexpr std::uint8_t reply96 = 96;        // '`'
constexpr std::uint8_t bigBlockRead = 97;   // 'a'
constexpr std::uint8_t toolData = 100;      // 'd'
constexpr std::uint8_t crc = 110;           // 'n'
constexpr std::uint8_t codedRead = 111;     // 'o'
} // namespace message_id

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

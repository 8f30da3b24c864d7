/*
 * Forwards the table, memory and checksum requests to the functions of the same purpose in
 * dalcore, adding the process state. Nothing is decided here: the results come back unchanged. The
 * work is in narrowing the 32-bit arguments that carry byte values, so upper bits in them are
 * dropped and not reported.
 */
#include "dalcore.h"
#include "process_state.h"
#include "requests.h"

using dalcore::lowByte;
using dalcore::processState;

extern "C" {

// read and table are cut to a byte, while offset and length keep 16 bits.
std::int16_t tableAccess(std::uint32_t destMid, std::uint32_t ownMid, std::uint32_t read,
                         std::uint32_t table, std::uint16_t offset, std::uint16_t length,
                         const std::uint8_t* data) {
    return dalcore::tableAccess(processState(), lowByte(destMid), lowByte(ownMid), lowByte(read),
                                lowByte(table), offset, length, data);
}

std::int16_t tableSave(std::uint32_t destMid, std::uint32_t ownMid, std::uint32_t value) {
    return dalcore::tableSave(processState(), lowByte(destMid), lowByte(ownMid), lowByte(value));
}

// The last argument is accepted but not used.
std::int16_t ramMonitorTableAccess(std::uint32_t destMid, std::uint32_t ownMid, std::uint16_t index,
                                   std::uint16_t count, std::uint16_t bytes, std::int16_t) {
    return dalcore::ramMonitorTableAccess(processState(), lowByte(destMid), lowByte(ownMid), index,
                                          count, bytes);
}

// address and count are passed at full width, as in bigBlockRAMRead.
std::int16_t blockRAMRead(std::uint32_t destMid, std::uint32_t ownMid, std::uint32_t address,
                          std::uint32_t count) {
    return dalcore::blockRAMRead(processState(), lowByte(destMid), lowByte(ownMid), address, count);
}

std::int16_t bigBlockRAMRead(std::uint32_t destMid, std::uint32_t ownMid, std::uint32_t address,
                             std::uint32_t count) {
    return dalcore::bigBlockRAMRead(processState(), lowByte(destMid), lowByte(ownMid), address,
                                    count);
}

// Unlike the reads, this takes a 16-bit address and cuts length to a byte: a length of 300 would
// be passed as 44.
std::int16_t blockRAMWrite(std::uint32_t destMid, std::uint32_t ownMid, std::uint16_t address,
                           std::uint32_t length, const std::uint8_t* data) {
    return dalcore::blockRAMWrite(processState(), lowByte(destMid), lowByte(ownMid), address,
                                  lowByte(length), data);
}

// Only first is narrowed; count stays signed and is passed on as given.
std::int16_t accessRequest(std::uint32_t destMid, std::uint32_t ownMid, std::uint32_t first,
                           std::int16_t count, const std::uint8_t* data) {
    return dalcore::accessRequest(processState(), lowByte(destMid), lowByte(ownMid), lowByte(first),
                                  count, data);
}

// a and b are each cut to a byte before they are passed on.
std::int16_t CalculateCRC(std::uint32_t destMid, std::uint32_t ownMid, std::uint32_t a,
                          std::uint32_t b) {
    return dalcore::calculateCRC(processState(), lowByte(destMid), lowByte(ownMid), lowByte(a),
                                 lowByte(b));
}

} // extern "C"

#pragma once

// The J1587 vocabulary of the tools: the controllers' and the tool's MIDs, the PIDs the tools
// read or send, and the message ids of the proprietary (PID 254) messages. The datalink
// library, the session kernel and both programs take their numbers from here.

#include <cstdint>

namespace j1587 {

// Message identifiers: the controllers on the bus and the tool's own stores.
namespace mid {
inline constexpr std::uint8_t engineController = 128;
inline constexpr std::uint8_t transmission = 130;
inline constexpr std::uint8_t brakesPowerUnit = 136;
inline constexpr std::uint8_t brakesTrailer1 = 137;
inline constexpr std::uint8_t brakesTrailer2 = 138;
inline constexpr std::uint8_t brakesTrailer3 = 139;
inline constexpr std::uint8_t vehicleController = 142;
inline constexpr std::uint8_t collisionWarning = 219;
inline constexpr std::uint8_t tool = 172;       // the tool's own store
inline constexpr std::uint8_t secondTool = 171; // the diagnostics program's second store
} // namespace mid

// Parameter identifiers.
namespace pid {
inline constexpr std::uint8_t engineSpeed = 190;
inline constexpr std::uint8_t multiSection = 192;      // a parameter sent in sections
inline constexpr std::uint8_t diagnosticCodes = 194;   // the controller's fault code list
inline constexpr std::uint8_t diagnosticRequest = 195; // request or clear of that list
inline constexpr std::uint8_t unitNumber = 233;
inline constexpr std::uint8_t softwareId = 234;
inline constexpr std::uint8_t totalIdleHours = 235;
inline constexpr std::uint8_t totalIdleFuel = 236;
inline constexpr std::uint8_t vin = 237;
inline constexpr std::uint8_t position = 239; // latitude and longitude
inline constexpr std::uint8_t componentId = 243;
inline constexpr std::uint8_t tripDistance = 244; // the first of the totals 244-250
inline constexpr std::uint8_t totalEngineHours = 247;
inline constexpr std::uint8_t totalFuelUsed = 250; // the last of the totals
inline constexpr std::uint8_t clock = 251;
inline constexpr std::uint8_t date = 252;
inline constexpr std::uint8_t proprietary = 254; // the proprietary messages below
inline constexpr std::uint8_t pageEscape = 255;
} // namespace pid

// Message ids of the proprietary messages: byte 3 after the sender, PID 254 and the
// addressed MID. Each is a printable character.
namespace message_id {
inline constexpr std::uint8_t blockRead = 66;      // 'B'
inline constexpr std::uint8_t get4 = 67;           // 'C'
inline constexpr std::uint8_t diagnosticTest = 68; // 'D'
inline constexpr std::uint8_t blockWrite = 70;     // 'F'
inline constexpr std::uint8_t link = 73;           // 'I': 255 link on, 0 link off
inline constexpr std::uint8_t get14 = 77;          // 'M'
inline constexpr std::uint8_t writeAck = 79;       // 'O'
inline constexpr std::uint8_t resetCommand = 83;   // 'S': trip and maintenance resets
inline constexpr std::uint8_t answer = 86;         // 'V'
inline constexpr std::uint8_t access = 87;         // 'W': password access
inline constexpr std::uint8_t checksum = 91;       // '['
inline constexpr std::uint8_t reset = 92;          // '\'
inline constexpr std::uint8_t tableSave = 94;      // '^'
inline constexpr std::uint8_t tableAccess = 95;    // '_'
inline constexpr std::uint8_t passwordReply = 96;  // '`'
inline constexpr std::uint8_t bigBlockRead = 97;   // 'a'
inline constexpr std::uint8_t toolData = 100;      // 'd'
inline constexpr std::uint8_t crc = 110;           // 'n'
inline constexpr std::uint8_t codedRead = 111;     // 'o'
} // namespace message_id

} // namespace j1587

#pragma once

#include "rings.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace dalcore {

// Writes each byte as three decimal digits and a blank; returns the characters written.
std::int16_t writeByteDigits(std::int16_t length, const std::uint8_t* bytes, char* text);

// One line of a message script: delay in seconds, priority, then the data bytes.
struct ScriptLine {
    float delaySeconds = 0;
    std::uint8_t priority = 0;
    std::vector<std::uint8_t> data; // at most maxScriptBytes
    bool hasData = false;
};

constexpr std::size_t maxScriptBytes = 148;

ScriptLine parseScriptLine(std::string_view line);

// Queues the message of one script line; the delay it asks for in milliseconds, -1 without
// a data byte, -2 when the transmit ring dropped its oldest record, -3 without memory.
std::int16_t queueScriptLine(TransmitRing& ring, const char* text, std::int16_t textLength);

} // namespace dalcore

#pragma once

// The vehicle information screen's rules without widgets: which lines an activation reads and
// shows, the part numbers it derives and the torque-limit gear message.

#include <optional>
#include <span>
#include <cstdint>
#include <string>
#include <string_view>

namespace tvx3::records {

struct InfoFacts {
    int step = 0;
    bool otherMakeEngine = false;
    bool advancedEngine = false; // the later engine family
    std::string eecuPart;        // "7QZ" and the first field of the engine software id
    std::string eecuPartField3;  // "7QZ5134": the natural-gas engine
};

// What an activation does with a line.
enum class LineUse {
    Read,          // read and shown
    NotApplicable, // shows "N/A" without a read
    Hidden,        // hidden, not read
};

// The use of a line by its item (E1-E7, V1-V7, O1-O32, "GovernorType").
LineUse lineUse(std::string_view item, const InfoFacts& facts);

// The first up to three digits of text from position `from` (0-based), as a number; 0 when
// none.
int partDigits(std::string_view text, std::size_t from);
// N: from the fifth character when the fourth is "X", else from the fourth.
int enginePartNumber(std::string_view eecuPart);
// V: from the fourth character.
int vecuPartNumber(std::string_view vecuSoftwareId);

// Whether the torque-limit gear check applies to the engine and vehicle controller parts.
bool torqueLimitCheckApplies(int vecuPart, int enginePart, std::string_view eecuPart);
// "###.###" of ratio / 100: no leading zero, at most three decimals, a whole number keeps
// its point.
std::string gearRatioText(int ratio);
// The message when one of the gear ratios equals the torque-limit ratio (0 and 500: none).
std::optional<std::string> torqueLimitMessage(int ratio, std::span<const int> gearRatios);

// A rated power or speed as read (a value never received reads -1 and counts as 0) times its
// factor: a leading blank, then up to 15 significant digits, no trailing zeros, a point.
int receivedRating(std::int32_t read);
std::string ratingText(std::int32_t read, double factor);

} // namespace tvx3::records

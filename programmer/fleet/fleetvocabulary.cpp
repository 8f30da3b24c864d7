/*
 * Turns stored codes into display texts by searching or indexing the constant tables in the
 * header. Functions returning an optional leave the missing case to the caller, while
 * textOrUnknown and switchName build a text that shows the number.
 */
#include "fleet/fleetvocabulary.h"

namespace qwl3::fleet {

// The first match wins, and the view returned points at the table's own text, not a copy.
std::optional<std::string_view> lookup(std::span<const CodedText> texts, std::int64_t code) {
    for (const CodedText& t : texts)
        if (t.code == code)
            return t.text;
    return std::nullopt;
}

std::string textOrUnknown(std::span<const CodedText> texts, std::int64_t code) {
    if (const auto text = lookup(texts, code))
        return std::string(*text);
    return unknownCodeText(code);
}

std::string unknownCodeText(std::int64_t code) {
    return "Unknown (" + std::to_string(code) + ")";
}

std::string HourLabel(int hour) {
    if (hour < 0 || hour > 23)
        return {};
    return std::to_string(hour) + ":00";
}

std::vector<std::string_view> broadcastSlots(std::uint8_t byte) {
    std::vector<std::string_view> slots;
    // The table's size ends the loop, so bits 6 and 7 are never tested. Byte 9 (bits 0 and 3)
    // gives "12:00 AM" and "12:00 Noon".
    for (std::size_t bit = 0; bit < BroadcastSlotTexts.size(); ++bit)
        if (byte & (1u << bit))
            slots.push_back(BroadcastSlotTexts[bit]);
    return slots;
}

std::optional<std::string_view> driverIncentiveModeText(std::int64_t code) {
    // The range is checked while the code is still signed, before the cast to an index.
    if (code < 0 || code >= static_cast<std::int64_t>(DriverIncentiveModeTexts.size()))
        return std::nullopt;
    return DriverIncentiveModeTexts[static_cast<std::size_t>(code)];
}

std::optional<std::size_t> switchIndex(std::uint16_t code) {
    // Scans in order because 110 stands before 101, which rules out a binary search.
    for (std::size_t i = 0; i < IncidentSwitchTable.size(); ++i)
        if (IncidentSwitchTable[i].code == code)
            return i;
    return std::nullopt;
}

std::string switchName(std::uint16_t code) {
    if (const auto index = switchIndex(code))
        return std::string(IncidentSwitchTable[*index].name);
    return "Unknown switch (" + std::to_string(code) + ")";
}

} // namespace qwl3::fleet

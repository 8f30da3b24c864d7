#pragma once

// The fleet settings' vocabularies as data: the codes stored in FleetData and the texts that
// name them. Every lookup is bounds-checked: a code without a text gives no text (nullopt or
// the empty text), never a neighbour's or an earlier one's.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qwl3::fleet {

struct CodedText {
    std::int64_t code;
    std::string_view text;
};

// The text of a code; nullopt when the list has none for it.
std::optional<std::string_view> lookup(std::span<const CodedText> texts, std::int64_t code);
// The text of a code, or "Unknown (n)".
std::string textOrUnknown(std::span<const CodedText> texts, std::int64_t code);
// "Unknown (n)": what a code without a text shows.
std::string unknownCodeText(std::int64_t code);

// An hour of the day: 0 to 23 give "0:00" to "23:00" (no leading zero); any other value the
// empty text.
std::string HourLabel(int hour);

// The maintenance reminder broadcast slots (GMT) by bit of FleetData byte 34.
inline constexpr std::array<std::string_view, 6> BroadcastSlotTexts{
    "12:00 AM", "4:00 AM", "8:00 AM", "12:00 Noon", "4:00 PM", "8:00 PM"};
// The texts of the slots set in the byte, in bit order; bits 6 and 7 are not slots.
std::vector<std::string_view> broadcastSlots(std::uint8_t byte);

// Driver incentive modes (FleetData byte 206), in list order: the index is the code.
inline constexpr std::array<std::string_view, 4> DriverIncentiveModeTexts{
    "Disabled", "Incentive Mode", "Penalty Mode", "Incentive & Penalty Mode"};
// The mode's text; nullopt for a code past the list.
std::optional<std::string_view> driverIncentiveModeText(std::int64_t code);

// Coded texts as the report prints them.
inline constexpr std::array<CodedText, 3> DisplayTypeTexts{
    {{0, "NONE"}, {1, "Dashvue"}, {2, "O.X.D."}}};
inline constexpr std::array<CodedText, 3> DataSaveModeTexts{
    {{1, "Wrap around"}, {2, "Stop after last trip"}, {3, "Leave last trip open"}}};
inline constexpr std::array<CodedText, 3> IdleDataTypeTexts{
    {{0, "Total idle"}, {1, "True idle"}, {2, "Qualified idle"}}};
inline constexpr std::array<CodedText, 4> DriverNameSourceTexts{{{0, "Don't attach name to trip"},
                                                                 {1, "Use Theft Deterrence ID"},
                                                                 {2, "Use the list of names"},
                                                                 {3, "Use a driver entered code"}}};
// The name source whose trip code length is stored in byte 77.
inline constexpr std::int64_t DriverEnteredCode = 3;

// The switches the incident log can record, in list order (the fleet screens' lists); the
// code is what FleetData stores. Codes 110 and 101 are not in rising order.
struct IncidentSwitch {
    std::uint16_t code;
    std::string_view name;
};
inline constexpr std::array<IncidentSwitch, 18> IncidentSwitchTable{{
    {0, "No Switch Entry"},
    {17, "Key Switch Status"},
    {18, "Cruise Control Status"},
    {57, "Engine Brake Low Bank Engaged"},
    {58, "Engine Brake High Bank Engaged"},
    {68, "Fan Override Logical Switch"},
    {69, "VECU Fault Active"},
    {76, "Engine Brake Low Logical Switch"},
    {77, "Engine Brake High Switch"},
    {110, "EECU Fault Active"},
    {101, "Starter Engaged"},
    {202, "Ravoror Brake"},
    {203, "Park Brake"},
    {204, "Clutch Pushed"},
    {205, "Speed Control On/Off in ON Position"},
    {206, "Set/Decel ON"},
    {207, "Resume/Accel ON"},
    {215, "Fan Clutch Engaged"},
}};
// The list index of the first switch with the code; nullopt when none has it.
std::optional<std::size_t> switchIndex(std::uint16_t code);
// The switch's name, or "Unknown switch (n)" for a code outside the table.
std::string switchName(std::uint16_t code);

} // namespace qwl3::fleet

#pragma once

// The list of the stored fault table dialog (faulttbl): a controller's stored diagnostic
// codes with their dictionary texts, severity, blink code, number, FMI, occurrence count and
// state, built without a window so that the dialog only shows it. Texts are controller bytes
// (Windows-1252) with CR LF line ends.

#include "datalink/dalcore.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace session {

// fdict32's AccessDictionary.
using AccessDictionaryFunction =
    std::function<std::int32_t(std::uint8_t type, const std::uint8_t* in, std::uint8_t* out)>;

// What the dialog reads and does: the controller's list in Dalcore, the clear request, and the
// dictionary. Missing functions count as an empty list, a clear that does nothing and a
// dictionary that knows nothing.
struct FaultTableSource {
    std::function<std::int16_t(std::uint8_t mid)> listLength; // getListLength(mid, 0)
    std::function<std::int16_t(std::uint8_t mid, DiagnosticCodeEntry* items, std::int16_t max)>
        list;                                    // getList(mid, items, 0, max)
    std::function<void(std::uint8_t mid)> clear; // clearTable(mid, tool MID)
    AccessDictionaryFunction dictionary;
};

inline constexpr int MaxFaultTableItems = 21;

// A message box the list asks for.
struct FaultTableMessage {
    std::string text;
    std::string title; // empty: the program's name
};

struct FaultTableList {
    std::string text;
    std::optional<FaultTableMessage> message;
};

// The severity text of a dictionary record's category (its flags' low four bits).
std::string FaultSeverityText(int category);
// The blink code of a record's code B: "high-low" in decimal for 1-254, else "N/A".
std::string BlinkCodeText(int codeB);
// The six-byte key of a code for the dictionary.
std::array<std::uint8_t, 6> FaultKeyOf(std::uint8_t mid, const DiagnosticCodeEntry& code);

// The list for a controller: the device name, then each code's description and code line.
// More than 21 codes, or a MID without a device name, give an empty list and a message.
FaultTableList BuildFaultTableList(std::uint8_t mid, const FaultTableSource& source);

// The dialog's source through the kernel's bindings of Dalcore and fdict32 (looked up at each
// call, so nothing is called once a library is released).
FaultTableSource KernelFaultTableSource();

} // namespace session

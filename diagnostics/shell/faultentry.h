#pragma once

// The fault entry text and device header that the fault screens build for each code, and
// the fault reporter's captured faults that mark entries with "*** ".

#include "datalink/dalcore.h"

#include <array>
#include <cstdint>
#include <string>

namespace tvx3 {

// A fault captured by a fault reporter record.
struct ReporterFault {
    std::uint16_t mid = 0;
    std::uint16_t number = 0; // PID or SID number
    std::uint8_t fmi = 0;
};
using ReporterFaults = std::array<ReporterFault, 4>;

// The four records' faults from the vehicle controller's RAM monitor; a failed read counts
// as 0.
ReporterFaults ReadReporterFaults();

// "<name>" from the dictionary, or "Unknown device (MID  <mid>)".
std::string DeviceHeader(std::uint8_t mid);

// Description, severity and the status line of one code, with CR LF line ends.
std::string FaultEntryText(std::uint8_t mid, const DiagnosticCodeEntry& code,
                           const ReporterFaults& reporter);

} // namespace tvx3

/*
 * Turns raw fault codes into the text that the fault screens list. ReadReporterFaults collects
 * what the fault reporter has captured, DeviceHeader gives the heading of a controller's list, and
 * FaultEntryText builds one entry, marking it when the code is among the captured ones. Names and
 * descriptions come from the fault dictionary, with a fixed text when it has none.
 */
#include "diagnostics/shell/faultentry.h"

#include "diagnostics/shell/crlf.h"

#include "session/dalcoreextras.h"
#include "session/dalform.h"
#include "session/faulttablelist.h"

#include "faultdict/fdict32.h"

#include <algorithm>
#include <vector>

namespace tvx3 {

namespace {

// Bytes before the first text in a fault record: the two text lengths, the severity in the third
// and the blink code in the fifth.
constexpr std::size_t TextHeader = 5;

int entryValue(int index) {
    return static_cast<int>(session::RamMonitorNumber(index, 3).value_or(0));
}

} // namespace

ReporterFaults ReadReporterFaults() {
    ReporterFaults faults{};
    for (int r = 0; r < 4; ++r) {
        ReporterFault& f = faults[static_cast<std::size_t>(r)];
        // Records lie 27 numbers apart: record 2 is read from 674, 675 and 676. The FMI is the low
        // four bits of its value.
        f.mid = static_cast<std::uint16_t>(entryValue(620 + 27 * r));
        f.number = static_cast<std::uint16_t>(entryValue(621 + 27 * r));
        f.fmi = static_cast<std::uint8_t>(entryValue(622 + 27 * r) & 0x0F);
    }
    return faults;
}

std::string DeviceHeader(std::uint8_t mid) {
    std::vector<std::uint8_t> name(FDICT32_DEVICE_NAME_SIZE, 0);
    const std::uint8_t key[6] = {mid, 0, 0, 0, 0, 0};
    const std::int32_t r = session::AccessFaultDictionary(FDICT32_DEVICE_NAME, key, name.data());
    if (r == FDICT32_NOT_FOUND || r < 0)
        return "Unknown device (MID  " + std::to_string(mid) + ")";
    // The result is the name's length, cut to the buffer so that a larger value cannot read past
    // it.
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(r), name.size());
    return std::string(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
}

std::string FaultEntryText(std::uint8_t mid, const DiagnosticCodeEntry& code,
                           const ReporterFaults& reporter) {
    // A code carries a PID or a SID with the other at 0, so the sum is its number: pid 0 and sid
    // 21 give 21.
    const unsigned number = static_cast<unsigned>(code.pid) + code.sid;
    const std::uint8_t fmi = code.fmi & 0x0F;
    const bool marked = std::any_of(reporter.begin(), reporter.end(), [&](const ReporterFault& f) {
        return f.number == number && f.mid == mid && f.fmi == fmi;
    });

    const auto key = session::FaultKeyOf(mid, code);
    // Room for the longest record the dictionary can write, so no record overruns it.
    std::vector<std::uint8_t> out(FDICT32_FAULT_TEXTS_MAX, 0);
    const std::int32_t r =
        session::AccessFaultDictionary(FDICT32_FAULT_TEXTS, key.data(), out.data());
    std::string description;
    std::string blink = "N/A";
    // The buffer starts zeroed, so both lengths are 0 if nothing was written.
    const std::size_t length1 = out[0];
    const std::size_t length2 = out[1];
    if (r == FDICT32_NOT_FOUND || TextHeader + length1 + length2 > out.size()) {
        description = "Fault description not found in predefined list" + CrLf;
    } else {
        auto text = [&](std::size_t at, std::size_t n) {
            return std::string(out.begin() + static_cast<std::ptrdiff_t>(at),
                               out.begin() + static_cast<std::ptrdiff_t>(at + n));
        };
        // The texts follow each other without a separator: with lengths 10 and 20 the first starts
        // at byte 5, the second at byte 15.
        description = (marked ? "*** " : "") + text(TextHeader, length1) + ": " +
                      text(TextHeader + length1, length2) + CrLf +
                      session::FaultSeverityText(out[2] & 0x0F) + CrLf;
        blink = session::BlinkCodeText(out[4]);
    }
    std::string line = "Blink Code: " + blink + " MID: " + std::to_string(mid);
    line +=
        code.sid != 0 ? " SID: " + std::to_string(code.sid) : " PID: " + std::to_string(code.pid);
    line += " FMI: " + std::to_string(fmi) + " Occurrences: " + std::to_string(code.count);
    line += code.active ? " Active" : " Inactive";
    return description + line;
}

} // namespace tvx3

#pragma once

// The vehicle controller's fault reporter on the simulated truck: the fault report table
// (directory entry 726) with its four 40-byte records, the mode byte (entry 728) and the
// configuration block in the unprotected data table (entry 234).
#include "pid254_side.h"

#include <array>
#include <cstdint>

namespace tvx3test {

struct ReportRecord {
    std::uint32_t time = 0;
    std::uint32_t odometer = 0;
    std::uint8_t mid = 0;
    std::uint16_t number = 0;
    bool sid = false;
    std::uint8_t fmi = 0;
    std::uint8_t duration = 0;
    std::int16_t vehicleSpeed = 0;
    std::int16_t engineSpeed = 0;
    std::int16_t pedalPosition = 0;
    std::array<std::uint8_t, 3> switches{};
    std::uint8_t intakeTemp = 0;
    std::uint8_t coolantTemp = 0;
    std::int16_t ambientTemp = 0;
    std::int16_t systemVoltage = 0;
    std::uint8_t engineLoad = 0;
    std::uint8_t speedControl = 0;
    std::uint8_t faulted = 0;
    std::array<std::uint8_t, 8> occurrences{};
};

inline constexpr std::uint8_t FaultReportTable = 30;
inline constexpr std::uint8_t UnprotectedTable = 15;

inline sim::Bytes recordBytes(const ReportRecord& r) {
    sim::Bytes b(40, 0);
    auto put16 = [&](std::size_t at, std::int16_t v) {
        b[at] = static_cast<std::uint8_t>(v & 0xFF);
        b[at + 1] = static_cast<std::uint8_t>((static_cast<std::uint16_t>(v) >> 8) & 0xFF);
    };
    for (std::size_t i = 0; i < 4; ++i) {
        b[i] = static_cast<std::uint8_t>(r.time >> (8 * i));
        b[4 + i] = static_cast<std::uint8_t>(r.odometer >> (8 * i));
    }
    b[8] = r.mid;
    b[9] = static_cast<std::uint8_t>(r.number & 0xFF);
    // Bit 5 set: the number is byte 9 as it stands; clear: byte 9 + 256.
    b[10] = static_cast<std::uint8_t>((r.fmi & 0x0F) | (r.sid ? 0x10 : 0) |
                                      (r.number < 256 ? 0x20 : 0));
    b[11] = r.duration;
    put16(12, r.vehicleSpeed);
    put16(14, r.engineSpeed);
    put16(16, r.pedalPosition);
    b[18] = r.switches[0];
    b[19] = r.switches[1];
    b[20] = r.switches[2];
    b[22] = r.intakeTemp;
    b[23] = r.coolantTemp;
    put16(24, r.ambientTemp);
    put16(26, r.systemVoltage);
    b[28] = r.engineLoad;
    b[29] = r.speedControl;
    b[30] = r.faulted;
    std::copy(r.occurrences.begin(), r.occurrences.end(), b.begin() + 32);
    return b;
}

// The fault report table with its records and the mode byte.
inline void installReporter(sim::ProprietarySide& side, std::uint8_t mode,
                            const std::array<ReportRecord, 4>& records) {
    sim::Bytes table{0x5A, 0xA5};
    for (const ReportRecord& r : records) {
        const sim::Bytes b = recordBytes(r);
        table.insert(table.end(), b.begin(), b.end());
    }
    side.addTable(FaultReportTable, table, 726);
    side.setEntry(728, sim::Bytes{mode});
}

// The unprotected data table with the 21-byte configuration block at offset 4; its other
// bytes are 0xEE so that a write outside the block shows.
inline sim::Bytes unprotectedImage(const sim::Bytes& block) {
    sim::Bytes image(40, 0xEE);
    std::copy(block.begin(), block.end(), image.begin() + 4);
    return image;
}

// The default configuration in occurrence mode.
inline sim::Bytes defaultBlock() {
    return {0, 60, 60, 60, 60, 2, 128, 142, 0, 0, 0, 0, 0, 0, 0, 0, 128, 128, 128, 128, 128};
}

} // namespace tvx3test

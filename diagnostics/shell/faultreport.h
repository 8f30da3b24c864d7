#pragma once

// The vehicle controller's fault report table: its four freeze-frame records decoded, their
// grid column texts, and the pages that the fault reporter prints and saves. No widgets here.

#include "session/unittables.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tvx3 {

inline constexpr std::size_t FaultReportRecordSize = 40;
inline constexpr std::size_t FaultReportRecords = 4;
// The records' bytes: the table from offset 2.
inline constexpr std::size_t FaultReportDataSize = FaultReportRecordSize * FaultReportRecords;
inline constexpr std::size_t FaultReportRows = 61;
inline constexpr std::size_t SwitchCount = 20;
inline constexpr std::size_t SpeedControlCount = 8;
inline constexpr std::size_t OccurrenceCount = 8;

// Directory entries of the vehicle controller.
inline constexpr int FaultReportModeEntry = 728;
inline constexpr int FaultReportTableEntry = 726;
inline constexpr int UnprotectedDataEntry = 234;

// Faulted flag bits of record byte 30.
enum FaultedBit {
    FaultedEngineSpeed = 0,
    FaultedVehicleSpeed = 1,
    FaultedPedalPosition = 2,
    FaultedIntakeTemp = 3,
    FaultedCoolantTemp = 4,
    FaultedAmbientTemp = 5,
};

struct DecodedFaultRecord {
    // Unsigned 32-bit controller seconds (UTC) and 0.01 km counts.
    double time = 0;
    double odometer = 0;
    std::uint8_t mid = 0;
    std::uint16_t number = 0; // PID or SID, 0-511
    std::uint8_t codeFlags = 0;
    std::uint8_t duration = 0;
    std::int16_t vehicleSpeed = 0;
    std::int16_t engineSpeed = 0;
    std::int16_t pedalPosition = 0;
    std::int16_t switchWordA = 0; // bytes 18-19
    std::int16_t switchWordC = 0; // bytes 20-21
    std::int16_t ambientTemp = 0;
    std::int16_t systemVoltage = 0;
    std::uint8_t intakeTemp = 0;
    std::uint8_t coolantTemp = 0;
    std::uint8_t engineLoad = 0;
    std::uint8_t speedControl = 0;
    std::uint8_t faultedFlags = 0;
    std::uint8_t spare = 0;
    std::array<std::uint8_t, OccurrenceCount> occurrences{};

    std::array<std::string, SwitchCount> switchTexts;
    std::array<std::string, SpeedControlCount> speedControlTexts;
    std::array<bool, 6> faulted{};

    bool isSid() const { return (codeFlags & 0x10) != 0; }
    std::uint8_t fmi() const { return codeFlags & 0x0F; }
};

using FaultRecords = std::array<DecodedFaultRecord, FaultReportRecords>;
using DisplayOrder = std::array<int, FaultReportRecords>;
using GridColumn = std::array<std::string, FaultReportRows>; // UTF-8 cell texts

// One record from its 40 bytes.
DecodedFaultRecord DecodeFaultReportRecord(std::span<const std::uint8_t, FaultReportRecordSize> b);
void SwitchStatusText(DecodedFaultRecord& record);
void DecodeFaultedValues(DecodedFaultRecord& record);
// Newest first; equal times the higher record number first.
DisplayOrder SortRecordsByTime(const FaultRecords& records);

// The texts the fault reporter shows for a record's fault code (UTF-8).
struct FaultDictTexts {
    std::string controller;
    std::string subsystem;
    std::string blinkCode;
    std::string severity;
    std::string faultType;
};
std::string ReporterSeverityText(int category);
// The dictionary key of the record's code, or nothing when the number has none.
bool ReporterFaultKey(const DecodedFaultRecord& record, std::array<std::uint8_t, 6>& key);
FaultDictTexts GetDataDictStuff(const DecodedFaultRecord& record);

// Column 0 of the grid.
GridColumn RowCaptions(const session::UnitNamesRecord& names);

// Numbers as the grid writes them: rounded (decimals >= 0) or with up to seven significant
// digits (decimals < 0), without trailing zeros.
std::string NumberText(double value, int decimals);

// A record column: the fault description (unless withoutFault), the snapshot and the
// occurrence times. Times in the local zone.
GridColumn RecordColumn(const DecodedFaultRecord& record, const FaultDictTexts& texts,
                        const session::UnitFactorsRecord& factors, bool withoutFault);
GridColumn NoValidDataColumn();

// The report's header values, as controller bytes.
struct ReportHeader {
    std::string chassisSerialNumber;
    std::string vehicleVIN;
    std::string softwareVersion;
};
// Page n (1-4) in Windows-1252 with CR LF line ends; captions and cells are UTF-8.
std::string ReportPage(const ReportHeader& header, const GridColumn& captions,
                       const GridColumn& column, int n, bool printed);
// The default name of a file of the vehicle: "KD" + the serial number's safe characters +
// the extension (".FRD").
std::string ChassisFileName(const std::string& chassisSerialNumber, std::string_view extension);
// The default name of the fault reporter file.
std::string FaultReporterFileName(const std::string& chassisSerialNumber);

} // namespace tvx3

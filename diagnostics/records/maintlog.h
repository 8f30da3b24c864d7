#pragma once

// The maintenance data log's lines: for each of the fifteen maintenance items what remains
// before the next service and what has passed since the last one, the alert marks, and the
// state of the monitored sensors, built from what was read. A value whose read failed or was
// not made shows "N/A", and so does every value worked out from it.

#include "session/unittables.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tvx3::records {

inline constexpr int MaintenanceLineCount = 74;
// The log's lines, index 0 for line 1.
using MaintenanceLines = std::array<std::string, MaintenanceLineCount>;

inline constexpr int MaintenanceItems = 15;

// RAM-monitor entries the log reads besides the items' own.
namespace maintentry {
inline constexpr int Distance = 4;      // current distance, 0.01 km
inline constexpr int EngineSeconds = 8; // current engine seconds
inline constexpr int Time = 10;         // controller time, seconds since 1970
inline constexpr int Status = 26;       // alert bits 0-14, sensor states 16-25
inline constexpr int IntervalLength = 249;
inline constexpr int PredictiveOil = 731;
inline constexpr int SensorsInstalled = 733;
inline constexpr int SensorsEnabled = 738;
} // namespace maintentry

// Steps with the Predictive Oil Change option and the monitored sensors, and the step with the
// natural-gas labels and the swapped last two positions.
inline constexpr int PredictiveOilStep = 36;
inline constexpr int NaturalGasStep = 45;

enum class CalendarUnit { Days, Months };

// One maintenance item in record order.
struct MaintenanceItem {
    const char* label;      // nullptr: a customer label
    const char* naturalGas; // the label at the natural-gas step (nullptr: the same)
    int dueEntry;           // N: due distance; N + 1 due engine seconds; N + 2 due time
    CalendarUnit calendar;
};
const std::array<MaintenanceItem, MaintenanceItems>& maintenanceItems();

// The records shown at positions 1 to 15 at the step.
std::array<int, MaintenanceItems> displayOrder(int step);

// What a load read; an absent value is one whose read failed or was not made.
struct MaintenanceReadings {
    int step = 0;
    std::optional<std::string> label1; // 16 bytes of CustomerLabelData
    std::optional<std::string> label2;
    std::optional<std::string> dueTable;       // MaintenanceDueData from offset 2
    std::optional<std::string> vin;            // 17 bytes
    std::optional<std::string> intervals;      // MaintenanceMinderControlData from offset 2
    std::map<int, std::uint32_t> ram;          // RAM-monitor values by entry
    std::optional<std::uint32_t> sensorStatus; // the status word read again for the sensors
    bool pocChanged = false;
};

// The title of a customer item: the default text when nothing or an unprogrammed label was
// read, else the label with zero bytes as blanks, trimmed.
std::string customerLabel(const std::optional<std::string>& read, int which);

// The 74 lines for the readings in the unit system given.
MaintenanceLines maintenanceLog(const MaintenanceReadings& readings,
                                const session::UnitNamesRecord& names,
                                const session::UnitFactorsRecord& factors);

// The shown text and the file's: every line followed by CR LF.
std::string maintenanceText(const MaintenanceLines& lines);

} // namespace tvx3::records

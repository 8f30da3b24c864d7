#pragma once

// TVX3's program-wide data: written by start-up and the menus, read by the screens. One
// instance for the run, used on the user-interface thread only.

#include "diagnostics/livedata/pidscale.h"

#include <array>
#include <cstdint>
#include <string>

namespace tvx3 {

// One parameter the monitor can show. The catalogue build writes only caption and PID, so
// Selected survives a rebuild at the same row.
struct ParamCatalogueRow {
    std::string caption;
    int spare1 = 0;
    int Selected = 0;
    int PID = 0;
    int spare2 = 0;
};

inline constexpr int ParamCatalogueRows = 61;

struct ProgramData {
    bool ConnectedAtStart = false;
    std::string ChassisSerialNumber;
    std::string VehicleVIN;
    bool OtherMakeEngine = false;
    bool Super10Trans = false;
    bool TransClearByPid195 = false;
    bool PedalCalAvailable = false;
    bool AdvancedEngine = false;
    std::array<ParamCatalogueRow, ParamCatalogueRows> ParamCatalogue;
    int ParamCount = 0;
    // The parameter menu's choice for the monitor: the advanced display, and the rows chosen.
    bool AdvancedDisplay = false;
    int SelectedCount = 0;
    int FltMenuCaller = 0;
    std::uint8_t ChosenMid = 0;
    std::string PromptText;
    char ComPortChoice = 0;
    // The fault reporter's mode as its screen last read it (0 until then).
    int FltRptMode = 0;
    int FltRptCaller = 0;
    // Set when the maintenance reset switched Predictive Oil Change on or off; cleared when an
    // oil item's reset is confirmed. The maintenance log reads it when it loads.
    bool PocChanged = false;
    // Built once at start-up, after the engine controller's software id was read.
    ::livedata::PidScaleTable PidScales{};
    ::livedata::ErmonScaleTable ErmonScales{};
};

ProgramData& programData();
// Everything back to its start (a fresh run).
void resetProgramData();

} // namespace tvx3

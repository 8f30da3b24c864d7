#include "diagnostics/livedata/switchstatus.h"

namespace livedata {
namespace {

using C = SwitchColumn;
using S = SwitchSource;
using Shown = SwitchStatusRow::Shown;

constexpr const char* Off = "Off";
constexpr const char* On = "On";

constexpr SwitchStatusRow Rows[] = {
    {"SpeedControl", "Speed Control", C::Physical, S::Physical, 0x1000, 0, Off, On},
    {"SetDecel", "Set/Decel.", C::Physical, S::Physical, 0x2000, 0, Off, On},
    {"ResumeAccel", "Resume/Accel.", C::Physical, S::Physical, 0x4000, 0, Off, On},
    {"Clutch", "Clutch", C::Physical, S::Physical, 0x8000, 0, "Disengaged (Pedal Pushed)",
     "Engaged (Pedal Not Pushed)"},
    {"Pto1", "PTO1", C::Physical, S::Physical, 0x200, 0, Off, On},
    {"Pto2", "PTO2", C::Physical, S::Physical, 0x400, 0, Off, On},
    {"RavororBrake", "Ravoror Brake", C::Physical, S::Physical, 0x2, 0, Off, On},
    {"ParkingBrake", "Parking Brake", C::Physical, S::Physical, 0x1, 0, Off, On},
    {"TorqueLimit", "Torque Limit", C::Physical, S::Physical, 0x20000, 0, On, Off},
    {"FanOverride", "Fan Override", C::Physical, S::Physical, 0x20, 0, Off, On},
    {"ShutdownOverride", "Shutdown Override", C::Physical, S::Physical, 0x800, 0, Off, On},
    {"Aux1", "Aux. 1", C::Physical, S::Physical, 0x10, 0, Off, On},
    {"Spare", "Spare", C::Physical, S::Physical, 0x40, 0, Off, On},
    {"EngineBrakeLow", "Engine Brake Low", C::Physical, S::Physical, 0x4, 0, Off, On},
    {"EngineBrakeHigh", "Engine Brake High", C::Physical, S::Physical, 0x8, 0, Off, On},
    {"AirCondPressure", "Air Cond. Pressure", C::Physical, S::Physical, 0x10000, 0, On, Off},
    {"Starter", "Starter", C::Physical, S::Physical, 0x100, 0, Off, On},
    {"KeySwitch", "Key Switch", C::Physical, S::Physical, 0x80, 0, Off, On},
    {"AirFilter", "Air Filter Restriction", C::Physical, S::Physical, 0x40000, 0, On, Off,
     Shown::NewerSteps},
    {"WasherFluid", "Washer Fluid Level", C::Physical, S::Physical, 0x200000, 0, Off, On,
     Shown::NewerSteps},
    {"ParkingBrake2", "Parking Brake 2", C::Physical, S::Physical, 0x100000, 0, On, Off,
     Shown::NewerSteps},
    {"CruiseStatus", "Cruise Control Status", C::Logical, S::Pid85, 0x80, 0, "Active", "Inactive"},
    {"SpeedControlStatus", "Speed Control Status", C::Logical, S::Pid89, 0x80, 0, "Active",
     "Inactive"},
    {"DecelMode", "Decel Mode", C::Logical, S::Pid89, 0x06, 0, "Active", "Inactive"},
    {"AccelMode", "Accel Mode", C::Logical, S::Pid89, 0x18, 0, "Active", "Inactive"},
    {"LogicalPto1", "PTO1", C::Logical, S::Logical, 0x100, 0, "Engaged", "Disengaged"},
    {"LogicalPto2", "PTO2", C::Logical, S::Logical, 0x200, 0, "Engaged", "Disengaged"},
    {"LogicalPto3", "PTO3", C::Logical, S::Logical, 0x10000, 0, "Engaged", "Disengaged"},
    {"LogicalPto4", "PTO4", C::Logical, S::Logical, 0x20000, 0, "Engaged", "Disengaged"},
    {"Control1", "Control 1", C::Logical, S::Logical, 0x40000, 0, "Engaged", "Disengaged"},
    {"Control2", "Control 2", C::Logical, S::Logical, 0x80000, 0, "Engaged", "Disengaged"},
    {"LogicalFanOverride", "Fan Override", C::Logical, S::Logical, 0x4000, 0, "Engaged",
     "Disengaged"},
    {"LogicalBrakeLow", "Engine Brake Low", C::Logical, S::Logical, 0x100000, 0, "Engaged",
     "Disengaged"},
    {"LogicalBrakeHigh", "Engine Brake High", C::Logical, S::Logical, 0x200000, 0, "Engaged",
     "Disengaged"},
    {"MalfLamp", "Electronic Malf. Lamp", C::Relay, S::Pid44, 0x04, 0x08, nullptr, nullptr},
    {"ShutdownLamp", "Engine Shtdwn Lamp", C::Relay, S::Pid44, 0x01, 0x02, nullptr, nullptr},
    {"RelaySpare1", "Relay Spare #1", C::Relay, S::Pid155High, 0x01, 0x02, nullptr, nullptr},
    {"RelaySpare2", "Relay Spare #2", C::Relay, S::Pid155High, 0x04, 0x08, nullptr, nullptr},
    {"RelaySpare3", "Relay Spare #3", C::Relay, S::Pid155High, 0x40, 0x80, nullptr, nullptr},
    {"FanClutch", "Fan Clutch", C::Relay, S::Pid154, 0x100, 0x200, nullptr, nullptr,
     Shown::AboveStep12},
};

} // namespace

std::span<const SwitchStatusRow> switchStatusRows() {
    return Rows;
}

std::string twoBitState(std::int64_t value, std::uint64_t p, std::uint64_t q) {
    const auto bits = static_cast<std::uint64_t>(value);
    const bool lower = (bits & p) != 0;
    const bool higher = (bits & q) != 0;
    if (lower && higher)
        return "Not available";
    if (lower)
        return "On";
    return higher ? "Error" : "Off";
}

std::vector<std::string> switchStateTexts(const SwitchStatusRow& row) {
    std::vector<std::string> texts;
    if (row.source == S::Physical || row.source == S::Logical)
        texts = {"---", "N/A"};
    if (row.high != 0) {
        for (const char* t : {"Not available", "On", "Error", "Off"})
            texts.emplace_back(t);
    } else {
        texts.emplace_back(row.whenSet);
        texts.emplace_back(row.otherwise);
    }
    return texts;
}

std::vector<std::string> switchStatusTexts(const SwitchStatusInputs& in) {
    std::vector<std::string> texts;
    texts.reserve(std::size(Rows));
    for (const SwitchStatusRow& row : Rows) {
        std::int64_t value = 0;
        switch (row.source) {
        case S::Physical:
        case S::Logical:
            if (in.switchState != SwitchDataState::Held) {
                texts.emplace_back(in.switchState == SwitchDataState::NoStore ? "N/A" : "---");
                continue;
            }
            value = static_cast<std::int64_t>(row.source == S::Physical ? in.words.physical
                                                                        : in.words.logical);
            break;
        case S::Pid85:
            value = in.pid85;
            break;
        case S::Pid89:
            value = in.pid89;
            break;
        case S::Pid44:
            value = in.pid44;
            break;
        case S::Pid155High:
            // The high byte, remainder dropped; no store (-1) keeps every bit set.
            value = in.pid155 < 0 ? -1 : in.pid155 / 256;
            break;
        case S::Pid154:
            value = in.pid154;
            break;
        }
        if (row.high != 0)
            texts.push_back(twoBitState(value, row.mask, row.high));
        else
            texts.emplace_back((static_cast<std::uint64_t>(value) & row.mask) != 0 ? row.whenSet
                                                                                   : row.otherwise);
    }
    return texts;
}

SwitchRequest switchStatusRequest(int nextPid, bool otherMakeEngine) {
    const std::uint8_t vehicle = otherMakeEngine ? EngineMid : VehicleMid;
    switch (nextPid) {
    case 155:
        return {vehicle, 155, 66};
    case 66:
        return {vehicle, 66, 154};
    case 154:
        return {EngineMid, 154, 155};
    default:
        return {0, 0, 155};
    }
}

} // namespace livedata

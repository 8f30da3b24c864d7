#pragma once

// What the main menu reads from the option table (through the kernel's table access), and the
// table offsets the screens not yet built on the catalogue still take by number. The layouts
// themselves are the catalogue's (shared/tables): this header only forwards them.

#include "session/sessionstate.h"

#include "tables/customerdata.h"
#include "tables/engineoptiondata.h"
#include "tables/optiondata.h"

#include <string>

namespace qwl3 {

// Forwarded offsets, to be removed when the last screen binds catalogue parameters instead.
namespace OptionData {
namespace T = tables::OptionData;
inline constexpr int Index = T::Entry;
inline constexpr int Allison = T::Allison.offset;
inline constexpr int TransTempSource = T::TransTempSource.offset;
inline constexpr int ExhaustTempSensor = T::ExhaustTempSensor.offset;
inline constexpr int Top2 = T::Top2.offset;
inline constexpr int EngineMake = T::OtherMakeEngine.offset;
inline constexpr int PredictiveOilChange = T::PredictiveOilChange.offset;
inline constexpr int MaintenanceOption = T::MaintenanceOption.offset;
inline constexpr int Sentrix = T::Sentrix.offset;
inline constexpr int RestrictedInput = T::RestrictedInput.offset;
inline constexpr int AirSuspensionInput = T::AirSuspensionInput.offset;
inline constexpr int DriverIncentive = T::DriverIncentive.offset;
inline constexpr int Liberant = T::Liberant.offset;
inline constexpr int UltraShift = T::UltraShift.offset;
} // namespace OptionData

namespace CustomerData {
namespace T = tables::CustomerData;
inline constexpr int Index = T::Entry;
inline constexpr int GeneralFeatures = T::LowIdleAdjust.offset;
inline constexpr int GeneralFeatures2 = T::GeneralFeatures2.offset;
inline constexpr int ShutdownSensors = T::ShutdownOnCoolantTemp.offset;
inline constexpr int IdleShutdown = T::IdleShutdown.offset;
inline constexpr int IdleWarmupTimer = T::IdleWarmupTimer.offset;
inline constexpr int IdleWarningTime = T::IdleWarningTime.offset;
inline constexpr int IdleShutdownTimer = T::IdleShutdownTimer.offset;
inline constexpr int IdleWarmupTemp = T::IdleWarmupTemp.offset;
inline constexpr int IdleLoadThreshold = T::IdleLoadThreshold.offset;
inline constexpr int OverspeedThreshold = T::OverspeedThreshold.offset;
inline constexpr int HoldPower = T::HoldPowerUntilStopped.offset;
inline constexpr int FuelEconomyType = T::FuelEconomyType.offset;
inline constexpr int FanParked = T::FanOverrideParked.offset;
inline constexpr int FanMoving = T::FanOverrideMoving.offset;
inline constexpr int FanEngineBrake = T::FanWithEngineBrake.offset;
inline constexpr int FanMovingTime = T::FanOverrideTime.offset;
inline constexpr int FanPto = T::FanWithPto1.offset;
inline constexpr int SleepAlertInverted = T::SleepModeAlert.offset;
inline constexpr int ServiceBrakeThreshold = T::ServiceBrakeThreshold.offset;
inline constexpr int CruiseDisablesTop2 = T::CruiseSwitchDisablesTop2.offset;
inline constexpr int IdleAmbientMin = T::IdleAmbientMin.offset;
inline constexpr int IdleAmbientMax = T::IdleAmbientMax.offset;
inline constexpr int AirSuspInterlock = T::AirSuspInterlock.offset;
inline constexpr int AirSuspPolarity = T::AirSuspPolarity.offset;
inline constexpr int AirSuspAlert = T::AirSuspAlert.offset;
inline constexpr int AirSuspSpeedLimit = T::AirSuspSpeedLimit.offset;
} // namespace CustomerData

// The offset of the engine's ambient air temperature option byte by engine software type;
// -1 when the type offers it without a read, -2 when it never does
// (tables::EngineOptionData::ambientOption gives the parameter itself).
namespace EngineOptionData {
inline constexpr int Table = tables::EngineOptionData::TableNumber;
inline constexpr int OfferedWithoutRead = -1;
inline constexpr int NotOffered = -2;
int AmbientOptionOffset(int engineSoftwareType);
} // namespace EngineOptionData

// The installed components and the main menu's status lines, as read for a software step.
struct InstalledComponents {
    session::InstalledComponentFlags flags;
    std::string transmissionLine; // empty: none shown
    std::string engineLine;
};

// Reads the option table bytes the main menu uses (only those its step has), through the
// kernel's table access.
InstalledComponents ReadInstalledComponents(int step);

} // namespace qwl3

#pragma once

// The layouts of the vehicle controller's option table, its customer data table and the
// engine controller's option table: the one place every screen takes them from.

#include "session/sessionstate.h"

#include <cstdint>
#include <string>

namespace qwl3 {

// OptionData: what is installed on the vehicle. No screen writes it; a failed read gives a
// zero byte, which counts as not installed.
namespace OptionData {
inline constexpr int Index = 224;
inline constexpr int Allison = 9;
inline constexpr int TransTempSource = 10;
inline constexpr int ExhaustTempSensor = 14;
inline constexpr int Top2 = 15;
inline constexpr int EngineMake = 17;
inline constexpr int PredictiveOilChange = 72;
inline constexpr int MaintenanceOption = 73;
inline constexpr int Sentrix = 75;
inline constexpr int RestrictedInput = 79;
inline constexpr int AirSuspensionInput = 82;
inline constexpr int DriverIncentive = 84;
inline constexpr int Liberant = 86;
inline constexpr int UltraShift = 87;
} // namespace OptionData

// CustomerData: the customer-programmable vehicle features (password data type 2). Every
// screen writes back only the fields and bits it owns.
namespace CustomerData {
inline constexpr int Index = 238;
inline constexpr int GeneralFeatures = 2;  // 1 byte
inline constexpr int GeneralFeatures2 = 3; // 1 byte, written 0 with offset 2 as one word
inline constexpr int ShutdownSensors = 4;  // 1 byte
inline constexpr int IdleShutdown = 6;     // word
inline constexpr int IdleWarmupTimer = 8;
inline constexpr int IdleWarningTime = 10;
inline constexpr int IdleShutdownTimer = 12;
inline constexpr int IdleWarmupTemp = 14; // degrees Celsius + 40
inline constexpr int IdleLoadThreshold = 18;
inline constexpr int OverspeedThreshold = 20; // rpm x 8
inline constexpr int HoldPower = 22;
inline constexpr int FuelEconomyType = 24; // 1 byte
inline constexpr int FanParked = 25;
inline constexpr int FanMoving = 26;
inline constexpr int FanEngineBrake = 27;
inline constexpr int FanMovingTime = 28; // word, seconds x 25
inline constexpr int FanPto = 30;
inline constexpr int SleepAlertInverted = 31;
inline constexpr int ServiceBrakeThreshold = 34; // word, 1/256 km/h per second
inline constexpr int CruiseDisablesTop2 = 36;
inline constexpr int IdleAmbientMin = 42; // signed word, quarter degrees Fahrenheit
inline constexpr int IdleAmbientMax = 44;
inline constexpr int AirSuspInterlock = 65;
inline constexpr int AirSuspPolarity = 66;
inline constexpr int AirSuspAlert = 67;
inline constexpr int AirSuspSpeedLimit = 68; // word, 1/256 km/h
} // namespace CustomerData

// EngineOptionData (engine table 5): the offset of the ambient air temperature option byte
// by engine software type; -1 when the type offers it without a read, -2 when it never does.
namespace EngineOptionData {
inline constexpr int Table = 5;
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

/*
 * Describes where each vehicle component value lies and how its counts convert, as constants that
 * the shared decoders and encoders take as an argument. Offsets count from the start of the table,
 * so a position inside the separately written block is the offset less BlockOffset. No parameter
 * here sets firstStep, so existsAt alone does not tell which fields an older software step has;
 * FullBlockStep and WordsStep carry that knowledge. Offsets 51-59 lie between the block and the
 * later words and have no parameter here.
 */
#pragma once

// VehicleData (vehicle controller, directory entry 236): the vehicle component parameters, as
// the report and the cruise screen read them. Words are unsigned, low byte first. The vehicle
// road speed limit and the cruise button bonus word also bound the cruise max road speed.

#include "tables/parameter.h"

namespace tables::VehicleData {

inline constexpr int Entry = 236;
// The last word starts at offset 70 and takes two bytes, which makes 72. A parameter added beyond
// it needs a larger size.
inline constexpr int Size = 72;

// The component block, offsets 2-50, written in one piece: 49 bytes, only the first 42
// (offsets 2-43) below FullBlockStep.
inline constexpr int BlockOffset = 2;
// 2 + 49 - 1 = 50, the offset of IncorrectGearRatioFault, the block's last byte.
inline constexpr int BlockLength = 49;
// Ends with CruiseButtonBonus at offsets 42-43. The torque limit fields and
// IncorrectGearRatioFault, offsets 44-50, are therefore left out of a short write.
inline constexpr int ShortBlockLength = 42;
// Compare the controller's software step with this before choosing the block length; at 28 itself
// the full length applies.
inline constexpr int FullBlockStep = 28;
// Bytes of the block that are always written as Filler.
inline constexpr int FillerOffsets[] = {23, 27, 35};
// The offsets above are table offsets, so 23, 27 and 35 are indexes 21, 25 and 33 within the
// block. Each one follows a single-byte parameter and brings the next word to an even offset.
inline constexpr char Filler = 0x20;
// The unit ID is written padded with blanks to its 16 bytes.
inline constexpr char UnitIdPad = 0x20;
// From this step the engine brake delays (60, 62) and the driver incentive words (66, 68, 70)
// exist; each is written on its own, after the block.
inline constexpr int WordsStep = 69;

// 16 characters, blank-padded.
inline constexpr Parameter UnitId{
    .name = "UnitId", .entry = Entry, .offset = 2, .length = 16, .kind = Kind::Text};
// Hundredths: a ratio of 3.70 is stored as 370, low byte first as 72 01 in hexadecimal.
inline constexpr Parameter CarrierRatio{
    .name = "CarrierRatio", .entry = Entry, .offset = 18, .kind = Kind::Word, .scale = 100};
// One count per revolution, so entries are rounded to whole numbers and clamped to 0-65535.
inline constexpr Parameter TireRevsPerMile{
    .name = "TireRevsPerMile", .entry = Entry, .offset = 20, .kind = Kind::Word};
// One byte only, although the next parameter starts two bytes on; the byte between them is filler
// and must not be read as a high byte.
inline constexpr Parameter RoadSpeedPickupTeeth{
    .name = "RoadSpeedPickupTeeth", .entry = Entry, .offset = 22, .kind = Kind::Byte};
// 1/256 km/h (412 counts per mph).
inline constexpr Parameter RoadSpeedLimit{.name = "RoadSpeedLimit",
                                          .entry = Entry,
                                          .offset = 24,
                                          .kind = Kind::Word,
                                          .scale = 412,
                                          .unit = Unit::Speed,
                                          .rounding = Rounding::HalfAwayFromZero};
// The encoder clamps to what the byte holds, 255, and not to 100, so a caller that wants a
// percentage must check the range itself.
inline constexpr Parameter NoSpeedSignalLoadThreshold{.name = "NoSpeedSignalLoadThreshold",
                                                      .entry = Entry,
                                                      .offset = 26,
                                                      .kind = Kind::Byte,
                                                      .unit = Unit::Percent};
// Uses the same scale as RoadSpeedLimit, so raw counts of the two can be compared directly: 30 mph
// is 12360 in either field.
inline constexpr Parameter LowGearRoadSpeedLimit{.name = "LowGearRoadSpeedLimit",
                                                 .entry = Entry,
                                                 .offset = 28,
                                                 .kind = Kind::Word,
                                                 .scale = 412,
                                                 .unit = Unit::Speed};
// A single byte in hundredths, unlike the word used for CarrierRatio. It holds at most 2.55, and
// larger entries are clamped to that; 0.73 is stored as 73.
inline constexpr Parameter TopGearRatio{
    .name = "TopGearRatio", .entry = Entry, .offset = 30, .kind = Kind::Byte, .scale = 100};
// Takes the whole byte: a stored 5 reads as on and remains 5 when on is written again, while
// switching off writes 0.
inline constexpr Parameter DetectSpeedSignalLoss{
    .name = "DetectSpeedSignalLoss", .entry = Entry, .offset = 31, .kind = Kind::Flag};
inline constexpr Parameter LimitPowerOnSensorFault{
    .name = "LimitPowerOnSensorFault", .entry = Entry, .offset = 32, .kind = Kind::Flag};
// Independent of the flag before it: each has its own byte, so encoding one leaves the other
// alone.
inline constexpr Parameter LimitPowerOnNoSpeedSignal{
    .name = "LimitPowerOnNoSpeedSignal", .entry = Entry, .offset = 33, .kind = Kind::Flag};
// Whole percent, again bounded only by the byte. The filler at offset 35 comes between it and the
// battery voltage word.
inline constexpr Parameter FailedSensorPowerLimit{.name = "FailedSensorPowerLimit",
                                                  .entry = Entry,
                                                  .offset = 34,
                                                  .kind = Kind::Byte,
                                                  .unit = Unit::Percent};
// Volts x 55.5556.
inline constexpr Parameter BatteryLowVoltage{.name = "BatteryLowVoltage",
                                             .entry = Entry,
                                             .offset = 36,
                                             .kind = Kind::Word,
                                             .scale = 55.5556};
// One count is about 0.018 volts, so an entry may come back slightly changed: 13.5 is stored as
// 750 and shows as 13.5, but 12 is stored as 667 and shows as 12.006.
inline constexpr Parameter AlternatorLowVoltage{.name = "AlternatorLowVoltage",
                                                .entry = Entry,
                                                .offset = 38,
                                                .kind = Kind::Word,
                                                .scale = 55.5556};
// Nothing in the declaration ties this to AlternatorLowVoltage, so keeping the high limit above
// the low one is up to the caller. No unit is set on the voltages, and a report prints the bare
// number.
inline constexpr Parameter AlternatorHighVoltage{.name = "AlternatorHighVoltage",
                                                 .entry = Entry,
                                                 .offset = 40,
                                                 .kind = Kind::Word,
                                                 .scale = 55.5556};
// Not 0: the cruise button bonus is on.
inline constexpr Parameter CruiseButtonBonus{
    .name = "CruiseButtonBonus", .entry = Entry, .offset = 42, .kind = Kind::Word};
// lb-ft.
inline constexpr Parameter CustomerTorqueLimit{
    .name = "CustomerTorqueLimit", .entry = Entry, .offset = 44, .kind = Kind::Word};
// A word in hundredths, so it can hold ratios that TopGearRatio's byte cannot: 12.50 is stored as
// 1250.
inline constexpr Parameter TorqueLimitGearRatio{
    .name = "TorqueLimitGearRatio", .entry = Entry, .offset = 46, .kind = Kind::Word, .scale = 100};
// Seconds x 12.
inline constexpr Parameter TorqueLimitRampUp{.name = "TorqueLimitRampUp",
                                             .entry = Entry,
                                             .offset = 48,
                                             .kind = Kind::Byte,
                                             .scale = 12,
                                             .unit = Unit::Seconds};
// 0: the torque limit applies with PTO.
inline constexpr Parameter TorqueLimitWithPto{.name = "TorqueLimitWithPto",
                                              .entry = Entry,
                                              .offset = 49,
                                              .kind = Kind::Flag,
                                              .inverted = true};
// Not inverted, unlike TorqueLimitWithPto in the byte before it: a stored 0 means off here and on
// there.
inline constexpr Parameter IncorrectGearRatioFault{
    .name = "IncorrectGearRatioFault", .entry = Entry, .offset = 50, .kind = Kind::Flag};
// Despite the name, the value is a speed and not a time: 5 mph is stored as 2060, and the display
// converts it with the distance factor.
inline constexpr Parameter EngineBrakeEngageDelay{.name = "EngineBrakeEngageDelay",
                                                  .entry = Entry,
                                                  .offset = 60,
                                                  .kind = Kind::Word,
                                                  .scale = 412,
                                                  .unit = Unit::Speed};
// Also a speed. It is a separate word from the engage value, and no order between the two is
// enforced here.
inline constexpr Parameter EngineBrakeDisengageDelay{.name = "EngineBrakeDisengageDelay",
                                                     .entry = Entry,
                                                     .offset = 62,
                                                     .kind = Kind::Word,
                                                     .scale = 412,
                                                     .unit = Unit::Speed};
// Computed by the controller; the tools only read it.
inline constexpr Parameter AdjustedRoadSpeedLimit{.name = "AdjustedRoadSpeedLimit",
                                                  .entry = Entry,
                                                  .offset = 64,
                                                  .kind = Kind::Word,
                                                  .scale = 412,
                                                  .unit = Unit::Speed};
// A speed difference in mph, not a limit: an increase of 2 mph is stored as 824.
inline constexpr Parameter IncentiveSpeedIncrease{.name = "IncentiveSpeedIncrease",
                                                  .entry = Entry,
                                                  .offset = 66,
                                                  .kind = Kind::Word,
                                                  .scale = 412,
                                                  .unit = Unit::Speed};
// Holds the size of the decrease as an unsigned number, so enter 3 and not -3; a negative entry is
// clamped to 0.
inline constexpr Parameter PenaltySpeedDecrease{.name = "PenaltySpeedDecrease",
                                                .entry = Entry,
                                                .offset = 68,
                                                .kind = Kind::Word,
                                                .scale = 412,
                                                .unit = Unit::Speed};
// Counts are 1/412 mph per second, and the display multiplies by the distance factor just as for a
// speed. An entry of 0.1 mph per second is stored as 41 and shows as 0.0995.
inline constexpr Parameter SpeedLimitAdjustRate{.name = "SpeedLimitAdjustRate",
                                                .entry = Entry,
                                                .offset = 70,
                                                .kind = Kind::Word,
                                                .scale = 412,
                                                .unit = Unit::SpeedRate};

// Listed in offset order. Declaring a constant above does not add it here, so code that walks the
// list misses a new parameter until its address is entered too.
inline constexpr const Parameter* Parameters[] = {
    &UnitId,
    &CarrierRatio,
    &TireRevsPerMile,
    &RoadSpeedPickupTeeth,
    &RoadSpeedLimit,
    &NoSpeedSignalLoadThreshold,
    &LowGearRoadSpeedLimit,
    &TopGearRatio,
    &DetectSpeedSignalLoss,
    &LimitPowerOnSensorFault,
    &LimitPowerOnNoSpeedSignal,
    &FailedSensorPowerLimit,
    &BatteryLowVoltage,
    &AlternatorLowVoltage,
    &AlternatorHighVoltage,
    &CruiseButtonBonus,
    &CustomerTorqueLimit,
    &TorqueLimitGearRatio,
    &TorqueLimitRampUp,
    &TorqueLimitWithPto,
    &IncorrectGearRatioFault,
    &EngineBrakeEngageDelay,
    &EngineBrakeDisengageDelay,
    &AdjustedRoadSpeedLimit,
    &IncentiveSpeedIncrease,
    &PenaltySpeedDecrease,
    &SpeedLimitAdjustRate,
};

} // namespace tables::VehicleData

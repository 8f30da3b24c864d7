/*
 * Describes the fleet settings of one vehicle controller table as compile-time constants, so that
 * other code can find a setting and convert it without hard-coding its layout. Each constant pairs
 * a byte offset with a storage kind and, where needed, a mask, sign, scale, unit, number of
 * decimals and first step. Nothing here reads or writes the controller; a caller either names a
 * constant directly or walks the pointer array at the end, which lists the constants in ascending
 * offset order. Some constants share a byte or apply only from a certain step, so callers have to
 * work per parameter and not per offset.
 */
#pragma once

// FleetData (vehicle controller, directory entry 244): the fleet settings, little-endian. Fuel
// economy words are mpg x 100, road speeds 1/256 km/h (412 counts per mph), engine speeds
// rpm x 8. The fleet screens own the table; the report and the cruise screen read it.

#include "tables/parameter.h"

namespace tables::FleetData {

// Goes into the entry field of every constant below, because an offset means nothing without it:
// offset 82 is IncidentLogSwitch2 in this table but Pto1DropoutSpeed in entry 242. That table's
// namespace has an Entry of its own, so qualify the name where both headers are in use.
inline constexpr int Entry = 244;

// Below step 69 only: from 69 the target is at 160 and this word is not used.
inline constexpr Parameter FleetFuelEconomyTarget{.name = "FleetFuelEconomyTarget",
                                                  .entry = Entry,
                                                  .offset = 2,
                                                  .kind = Kind::Word,
                                                  .scale = 100,
                                                  .unit = Unit::Economy,
                                                  .decimals = 2};
// Theft deterrence flags: demand a driver ID to run beyond 30 seconds; bits 2-7 kept.
inline constexpr Parameter TheftDemandIdToRun{
    .name = "TheftDemandIdToRun", .entry = Entry, .offset = 4, .kind = Kind::Bit, .mask = 0x01};
// Bit 1 of the byte that also holds TheftDemandIdToRun, so a write has to merge under the mask
// instead of storing a whole byte. Clearing this setting in 0xFF must give 0xFD, which leaves the
// neighbour's bit and bits 2-7 as they were.
inline constexpr Parameter TheftDemandIdToOperate{
    .name = "TheftDemandIdToOperate", .entry = Entry, .offset = 4, .kind = Kind::Bit, .mask = 0x02};
// The driver ID length + 1.
inline constexpr Parameter DriverIdRecordLength{
    .name = "DriverIdRecordLength", .entry = Entry, .offset = 6, .kind = Kind::Byte};
// Tenths of a mile.
inline constexpr Parameter TheftShutdownDistance{
    .name = "TheftShutdownDistance", .entry = Entry, .offset = 8, .kind = Kind::Word, .scale = 10};
// Stored in tenths of a second although the unit is seconds: 30 s is the raw value 300. An
// unsigned word therefore ends at 6553.5 s. IdleLoggingDelay has the same unit but no scale, so
// raw values can't be copied from one to the other.
inline constexpr Parameter TheftShutdownTime{.name = "TheftShutdownTime",
                                             .entry = Entry,
                                             .offset = 10,
                                             .kind = Kind::Word,
                                             .scale = 10,
                                             .unit = Unit::Seconds};
// 1/256 km/h (412 counts per mph).
inline constexpr Parameter MechanicRoadSpeedLimit{.name = "MechanicRoadSpeedLimit",
                                                  .entry = Entry,
                                                  .offset = 12,
                                                  .kind = Kind::Word,
                                                  .scale = 412,
                                                  .unit = Unit::Speed,
                                                  .firstStep = 16};
// Distance remaining after the shutdown lamp comes on, tenths of a mile.
inline constexpr Parameter TheftLampDistance{
    .name = "TheftLampDistance", .entry = Entry, .offset = 14, .kind = Kind::Word, .scale = 10};
// The raw number is the percentage itself, since no scale is given. It still occupies two bytes,
// low byte first: 50 % is 32 00 in hex. Storing just the byte at 16 would leave whatever was in
// the high byte at 17 and could turn a small percentage into a very large one.
inline constexpr Parameter NoIdPowerLimit{.name = "NoIdPowerLimit",
                                          .entry = Entry,
                                          .offset = 16,
                                          .kind = Kind::Word,
                                          .unit = Unit::Percent};
// Same format as NoIdPowerLimit. Its companion for the mechanic, the road speed limit at 12,
// starts at step 16 while this constant names no first step, so the two can't be shown or hidden
// by a single check.
inline constexpr Parameter MechanicPowerLimit{.name = "MechanicPowerLimit",
                                              .entry = Entry,
                                              .offset = 18,
                                              .kind = Kind::Word,
                                              .unit = Unit::Percent};
// A single byte, so 255 is the highest count it can hold. The next parameter starts at 22 and this
// table describes nothing at 21; reading a word here would mix that byte into the count.
inline constexpr Parameter DriverIdAttempts{
    .name = "DriverIdAttempts", .entry = Entry, .offset = 20, .kind = Kind::Byte};
// The third power limit in whole percent, but it doesn't follow the other two directly: they are
// at 16 and 18, with DriverIdAttempts in between at 20. Code that steps through the limits by
// adding 2 to the offset would hit the attempt count. After this word the table describes nothing
// until offset 34.
inline constexpr Parameter PreShutdownPowerLimit{.name = "PreShutdownPowerLimit",
                                                 .entry = Entry,
                                                 .offset = 22,
                                                 .kind = Kind::Word,
                                                 .unit = Unit::Percent};
// Maintenance reminder broadcast times (GMT), bits 0-5 = 00:00, 04:00, ..., 20:00; bits 6-7 kept.
inline constexpr Parameter MaintenanceBroadcastSlots{.name = "MaintenanceBroadcastSlots",
                                                     .entry = Entry,
                                                     .offset = 34,
                                                     .kind = Kind::BitGroup,
                                                     .mask = 0x3F};
// Alert blackout hours, GMT 0-23.
inline constexpr Parameter BlackoutStartHour{
    .name = "BlackoutStartHour", .entry = Entry, .offset = 36, .kind = Kind::Byte};
// Sits in the byte right after BlackoutStartHour, and the two are separate parameters. Start 22
// and stop 5 read together as one little-endian word would give 22 + 5 x 256 = 1302. The layout
// doesn't require the stop hour to be the larger one, so a reader has to allow for a pair such as
// 22 and 5, which spans midnight.
inline constexpr Parameter BlackoutStopHour{
    .name = "BlackoutStopHour", .entry = Entry, .offset = 37, .kind = Kind::Byte};
// The on/off state has its own byte because the hours can't express it: 0 is a valid hour,
// midnight, and not a marker for "off". No other parameter here uses offset 38, so there is no
// mask, in contrast to the Kind::Bit constants.
inline constexpr Parameter BlackoutEnabled{
    .name = "BlackoutEnabled", .entry = Entry, .offset = 38, .kind = Kind::Flag};
// Trip information on the dash display; the report screen clears its RAM copy while shown.
inline constexpr Parameter TripInfoOnOxd{
    .name = "TripInfoOnOxd", .entry = Entry, .offset = 40, .kind = Kind::Flag, .firstStep = 16};
// Engine speed in eighths of an rpm: 1800 rpm is stored as 14400, and an unsigned word reaches
// just under 8192 rpm. Bit 4 of DriverEventExceptionTriggers selects the driver event for this
// limit. The trigger bits run in the opposite order to the offsets of the three engine limits, so
// don't derive one from the other.
inline constexpr Parameter EngineOverspeedCompanyLimit{.name = "EngineOverspeedCompanyLimit",
                                                       .entry = Entry,
                                                       .offset = 42,
                                                       .kind = Kind::Word,
                                                       .scale = 8,
                                                       .unit = Unit::Rpm};
// Belongs to bit 3 of DriverEventExceptionTriggers. 2100 rpm is 16800, or 0x41A0, which is stored
// as the bytes A0 41. The description holds no relation to the company limit at 42, so any rule
// that one must lie above the other has to be enforced by the code that writes them.
inline constexpr Parameter EngineOverspeedSevere{.name = "EngineOverspeedSevere",
                                                 .entry = Entry,
                                                 .offset = 44,
                                                 .kind = Kind::Word,
                                                 .scale = 8,
                                                 .unit = Unit::Rpm};
// Belongs to bit 5 of DriverEventExceptionTriggers. 65 mph is 65 x 412 = 26780 counts, and 26780 /
// 256 is 104.6 km/h. Because a count is 1/256 km/h, the high byte of the word is the speed in
// whole km/h, here 104.
inline constexpr Parameter VehicleOverspeedWithFuel{.name = "VehicleOverspeedWithFuel",
                                                    .entry = Entry,
                                                    .offset = 46,
                                                    .kind = Kind::Word,
                                                    .scale = 412,
                                                    .unit = Unit::Speed};
// Belongs to bit 6 of DriverEventExceptionTriggers. One mph is 411.99 counts, so the scale of 412
// is rounded, but the error stays below two counts over the whole range. The word ends at 65535 /
// 412, about 159 mph, and a larger entry would wrap to a low limit unless it is rejected before it
// is stored.
inline constexpr Parameter VehicleOverspeedAllConditions{.name = "VehicleOverspeedAllConditions",
                                                         .entry = Entry,
                                                         .offset = 48,
                                                         .kind = Kind::Word,
                                                         .scale = 412,
                                                         .unit = Unit::Speed};
// Whole seconds: five minutes is 300, a raw value that would mean 30 seconds in TheftShutdownTime.
// The table describes no parameter at 52, so the next word is at 54 and not directly behind this
// one.
inline constexpr Parameter IdleLoggingDelay{.name = "IdleLoggingDelay",
                                            .entry = Entry,
                                            .offset = 50,
                                            .kind = Kind::Word,
                                            .unit = Unit::Seconds};
// Two free controller words a fleet uses as thresholds of its own statements, unscaled.
inline constexpr Parameter CustomerParameter1{
    .name = "CustomerParameter1", .entry = Entry, .offset = 54, .kind = Kind::Word};
// Without a unit or scale the raw word is the value, and its meaning comes from the statement that
// compares against it. A statement that compares it with a road speed needs the number in counts,
// for example 24720 for 60 mph, since nothing here converts it.
inline constexpr Parameter CustomerParameter2{
    .name = "CustomerParameter2", .entry = Entry, .offset = 56, .kind = Kind::Word};
// Negative.
inline constexpr Parameter HardBrakingThreshold{.name = "HardBrakingThreshold",
                                                .entry = Entry,
                                                .offset = 58,
                                                .kind = Kind::Word,
                                                .isSigned = true,
                                                .scale = 412,
                                                .unit = Unit::SpeedRate};
// Unsigned.
inline constexpr Parameter TractionLossThreshold{.name = "TractionLossThreshold",
                                                 .entry = Entry,
                                                 .offset = 60,
                                                 .kind = Kind::Word,
                                                 .scale = 412,
                                                 .unit = Unit::SpeedRate};
// 0 none, 1 Dashvue, 2 the dash display.
inline constexpr Parameter VehicleDisplayType{
    .name = "VehicleDisplayType", .entry = Entry, .offset = 62, .kind = Kind::Byte};
// Display reset options; bits 3-7 kept.
inline constexpr Parameter ResetDriverTripViaOxd{.name = "ResetDriverTripViaOxd",
                                                 .entry = Entry,
                                                 .offset = 63,
                                                 .kind = Kind::Bit,
                                                 .mask = 0x01,
                                                 .firstStep = 16};
// Shares byte 63 with two reset options that start at step 16, yet has no first step of its own.
// Availability therefore has to be tested for each parameter: skipping the whole byte below step
// 16 would lose this option too. Switching it on in 0x05, where both resets are set, must give
// 0x07.
inline constexpr Parameter AdvanceTripViaDisplay{
    .name = "AdvanceTripViaDisplay", .entry = Entry, .offset = 63, .kind = Kind::Bit, .mask = 0x02};
// The third option in byte 63. Clearing it in 0x9F must give 0x9B: the two options below it and
// the kept bits above it stay as read. When several of the three change at once, apply them to the
// same copy of the byte, or the last write can undo the earlier ones.
inline constexpr Parameter ResetQuenbarViaOxd{.name = "ResetQuenbarViaOxd",
                                              .entry = Entry,
                                              .offset = 63,
                                              .kind = Kind::Bit,
                                              .mask = 0x04,
                                              .firstStep = 16};
// 1 wrap around, 2 stop after the last trip, 3 leave the last trip open.
inline constexpr Parameter DataSaveMode{
    .name = "DataSaveMode", .entry = Entry, .offset = 64, .kind = Kind::Byte};
// Read only.
inline constexpr Parameter DriverNameLength{
    .name = "DriverNameLength", .entry = Entry, .offset = 65, .kind = Kind::Byte};
// 0 total, 1 true, 2 qualified idle.
inline constexpr Parameter IdleDataType{
    .name = "IdleDataType", .entry = Entry, .offset = 66, .kind = Kind::Byte};
// Belongs to bit 2 of DriverEventExceptionTriggers. The other two engine overspeed limits, at 42
// and 44, name no first step, while this one exists from step 16, so below that step a list of the
// three limits has to leave this one out.
inline constexpr Parameter EngineOverspeedWithFuel{.name = "EngineOverspeedWithFuel",
                                                   .entry = Entry,
                                                   .offset = 68,
                                                   .kind = Kind::Word,
                                                   .scale = 8,
                                                   .unit = Unit::Rpm,
                                                   .firstStep = 16};
// When the driver event summary is written: bit 0 daily at DriverEventSummaryHour, bit 1 at
// key on, bit 2 at the next driver (from step 69), bit 3 at the next trip; bits 4-7 kept.
inline constexpr Parameter DriverEventReportTriggers{.name = "DriverEventReportTriggers",
                                                     .entry = Entry,
                                                     .offset = 72,
                                                     .kind = Kind::BitGroup,
                                                     .mask = 0x0F,
                                                     .firstStep = 16};
// Hour 0-23 of the daily summary.
inline constexpr Parameter DriverEventSummaryHour{.name = "DriverEventSummaryHour",
                                                  .entry = Entry,
                                                  .offset = 73,
                                                  .kind = Kind::Byte,
                                                  .firstStep = 16};
// Driver events: bits 0-1 PTO 1 and 2 engaged, bits 2-4 the engine overspeeds (with fuel,
// severe, company limit), bits 5-6 the vehicle overspeeds (with fuel, all conditions); bit 7
// kept.
inline constexpr Parameter DriverEventExceptionTriggers{.name = "DriverEventExceptionTriggers",
                                                        .entry = Entry,
                                                        .offset = 74,
                                                        .kind = Kind::BitGroup,
                                                        .mask = 0x7F,
                                                        .firstStep = 16};
// Holds just whether the name is asked for; where a name comes from is in DriverNameSource, in the
// very next byte. A two-byte write at 75 would overwrite that source, so this has to stay a
// one-byte access.
inline constexpr Parameter RequestDriverNameAtStartup{.name = "RequestDriverNameAtStartup",
                                                      .entry = Entry,
                                                      .offset = 75,
                                                      .kind = Kind::Flag,
                                                      .firstStep = 16};
// 0 none, 1 the theft deterrence ID, 2 the list of names, 3 a driver-entered code.
inline constexpr Parameter DriverNameSource{
    .name = "DriverNameSource", .entry = Entry, .offset = 76, .kind = Kind::Byte, .firstStep = 16};
// 1-10, used while DriverNameSource is 3.
inline constexpr Parameter TripCodeLength{
    .name = "TripCodeLength", .entry = Entry, .offset = 77, .kind = Kind::Byte, .firstStep = 16};
// Not one of the bits in byte 63, although those are display reset options as well. It has a byte
// to itself and no mask, so a screen that shows all the reset options has to read and write both
// offsets.
inline constexpr Parameter ResetMaintenanceViaOxd{.name = "ResetMaintenanceViaOxd",
                                                  .entry = Entry,
                                                  .offset = 78,
                                                  .kind = Kind::Flag,
                                                  .firstStep = 16};
// The eight incident log switch codes.
inline constexpr Parameter IncidentLogSwitch1{.name = "IncidentLogSwitch1",
                                              .entry = Entry,
                                              .offset = 80,
                                              .kind = Kind::Word,
                                              .firstStep = 16};
// The switch codes are consecutive words, with switch n at 80 + 2 x (n - 1), which gives 82 for
// this one. They have no scale or unit because they are codes and not quantities; converting or
// rounding one would select something else.
inline constexpr Parameter IncidentLogSwitch2{.name = "IncidentLogSwitch2",
                                              .entry = Entry,
                                              .offset = 82,
                                              .kind = Kind::Word,
                                              .firstStep = 16};
// Each code is a constant of its own, so changing one switch touches two bytes, here 84 and 85,
// and leaves the other seven alone.
inline constexpr Parameter IncidentLogSwitch3{.name = "IncidentLogSwitch3",
                                              .entry = Entry,
                                              .offset = 84,
                                              .kind = Kind::Word,
                                              .firstStep = 16};
// The first step is repeated on every switch because each constant is judged by itself; leaving it
// off one of them would make that switch look available below step 16 while the rest are not.
inline constexpr Parameter IncidentLogSwitch4{.name = "IncidentLogSwitch4",
                                              .entry = Entry,
                                              .offset = 86,
                                              .kind = Kind::Word,
                                              .firstStep = 16};
inline constexpr Parameter IncidentLogSwitch5{.name = "IncidentLogSwitch5",
                                              .entry = Entry,
                                              .offset = 88,
                                              .kind = Kind::Word,
                                              .firstStep = 16};
// Follows the same rule as the others: 80 + 2 x 5 = 90. Code that computes the offset has to count
// from zero, or it will be one switch too far along.
inline constexpr Parameter IncidentLogSwitch6{.name = "IncidentLogSwitch6",
                                              .entry = Entry,
                                              .offset = 90,
                                              .kind = Kind::Word,
                                              .firstStep = 16};
inline constexpr Parameter IncidentLogSwitch7{.name = "IncidentLogSwitch7",
                                              .entry = Entry,
                                              .offset = 92,
                                              .kind = Kind::Word,
                                              .firstStep = 16};
// The last switch, in bytes 94 and 95. The rule for the group would put a ninth one at 96, which
// is already IncidentLogVehicleSpeedFilter, so the group can't be extended in place.
inline constexpr Parameter IncidentLogSwitch8{.name = "IncidentLogSwitch8",
                                              .entry = Entry,
                                              .offset = 94,
                                              .kind = Kind::Word,
                                              .firstStep = 16};
// Milliseconds.
inline constexpr Parameter IncidentLogVehicleSpeedFilter{.name = "IncidentLogVehicleSpeedFilter",
                                                         .entry = Entry,
                                                         .offset = 96,
                                                         .kind = Kind::Word,
                                                         .firstStep = 16};
// Laid out like the vehicle speed filter before it, with no scale or unit, so the raw word is used
// as it is. The vehicle value comes first in this pair, whereas in the increase and decrease pairs
// that follow the engine value comes first.
inline constexpr Parameter IncidentLogEngineSpeedFilter{.name = "IncidentLogEngineSpeedFilter",
                                                        .entry = Entry,
                                                        .offset = 98,
                                                        .kind = Kind::Word,
                                                        .firstStep = 16};
// The rise is a change in engine speed, not a speed limit, but it uses the same eighths of an rpm:
// 500 rpm is 4000. It is unsigned, while the matching decrease at 104 is signed, so the two can't
// share one conversion.
inline constexpr Parameter IncidentLogEngineSpeedIncrease{.name = "IncidentLogEngineSpeedIncrease",
                                                          .entry = Entry,
                                                          .offset = 100,
                                                          .kind = Kind::Word,
                                                          .scale = 8,
                                                          .unit = Unit::Rpm,
                                                          .firstStep = 16};
// Uses the road speed scale for a change in speed: a rise of 10 mph is 4120 counts. The engine and
// vehicle words alternate from 100 to 106, so the matching decrease is four bytes further on and
// not in the next word.
inline constexpr Parameter IncidentLogVehicleSpeedIncrease{.name =
                                                               "IncidentLogVehicleSpeedIncrease",
                                                           .entry = Entry,
                                                           .offset = 102,
                                                           .kind = Kind::Word,
                                                           .scale = 412,
                                                           .unit = Unit::Speed,
                                                           .firstStep = 16};
// Signed, so that a drop can be stored as a negative number. A drop of 500 rpm is -4000, held as
// 0xF060; read without the sign it would be 61536 / 8 = 7692 rpm. The sign also halves the reach,
// to 4096 rpm downwards.
inline constexpr Parameter IncidentLogEngineSpeedDecrease{.name = "IncidentLogEngineSpeedDecrease",
                                                          .entry = Entry,
                                                          .offset = 104,
                                                          .kind = Kind::Word,
                                                          .isSigned = true,
                                                          .scale = 8,
                                                          .unit = Unit::Rpm,
                                                          .firstStep = 16};
// Signed like the engine decrease. A drop of 10 mph is -4120, and without the sign the same bits
// would read as about 149 mph. The largest drop that fits is 32768 / 412, about 79.5 mph, roughly
// half the span of the unsigned speed words.
inline constexpr Parameter IncidentLogVehicleSpeedDecrease{.name =
                                                               "IncidentLogVehicleSpeedDecrease",
                                                           .entry = Entry,
                                                           .offset = 106,
                                                           .kind = Kind::Word,
                                                           .isSigned = true,
                                                           .scale = 412,
                                                           .unit = Unit::Speed,
                                                           .firstStep = 16};
// A rate of change of road speed, which is why the unit differs from the speed words even though
// the scale of 412 is the same: a trigger of 5 is stored as 2060. It is unsigned, as is
// TractionLossThreshold.
inline constexpr Parameter IncidentLogAccelerationTrigger{.name = "IncidentLogAccelerationTrigger",
                                                          .entry = Entry,
                                                          .offset = 108,
                                                          .kind = Kind::Word,
                                                          .scale = 412,
                                                          .unit = Unit::SpeedRate,
                                                          .firstStep = 16};
// The signed counterpart of the acceleration trigger, in the same form as HardBrakingThreshold. A
// trigger of -7 is -2884, stored as 0xF4BC. A harder stop is a smaller number, so -9 lies beyond a
// trigger of -7, and a comparison copied from the acceleration side has to be turned round.
inline constexpr Parameter IncidentLogDecelerationTrigger{.name = "IncidentLogDecelerationTrigger",
                                                          .entry = Entry,
                                                          .offset = 110,
                                                          .kind = Kind::Word,
                                                          .isSigned = true,
                                                          .scale = 412,
                                                          .unit = Unit::SpeedRate,
                                                          .firstStep = 16};
// Units of 100 ms.
inline constexpr Parameter IncidentLogRecordingRate{.name = "IncidentLogRecordingRate",
                                                    .entry = Entry,
                                                    .offset = 112,
                                                    .kind = Kind::Byte,
                                                    .firstStep = 16};
// One byte, directly after IncidentLogRecordingRate, so neither can be accessed as a word without
// involving the other. The highest raw value is 255. The table describes nothing at 114, and the
// summary items start at 116.
inline constexpr Parameter IncidentLogTriggerSampleTime{.name = "IncidentLogTriggerSampleTime",
                                                        .entry = Entry,
                                                        .offset = 113,
                                                        .kind = Kind::Byte,
                                                        .firstStep = 16};
// The ten items of the driver event summary, item ids.
inline constexpr Parameter DriverEventSummaryItem1{.name = "DriverEventSummaryItem1",
                                                   .entry = Entry,
                                                   .offset = 116,
                                                   .kind = Kind::Word,
                                                   .firstStep = 16};
// Item n is the word at 116 + 2 x (n - 1), so this one is at 118. The value identifies what the
// summary shows and is not a measurement, hence no scale or unit.
inline constexpr Parameter DriverEventSummaryItem2{.name = "DriverEventSummaryItem2",
                                                   .entry = Entry,
                                                   .offset = 118,
                                                   .kind = Kind::Word,
                                                   .firstStep = 16};
inline constexpr Parameter DriverEventSummaryItem3{.name = "DriverEventSummaryItem3",
                                                   .entry = Entry,
                                                   .offset = 120,
                                                   .kind = Kind::Word,
                                                   .firstStep = 16};
// The ten items are independent words, and nothing in their description stops the same id from
// appearing twice; a screen that wants distinct items has to check that itself.
inline constexpr Parameter DriverEventSummaryItem4{.name = "DriverEventSummaryItem4",
                                                   .entry = Entry,
                                                   .offset = 122,
                                                   .kind = Kind::Word,
                                                   .firstStep = 16};
inline constexpr Parameter DriverEventSummaryItem5{.name = "DriverEventSummaryItem5",
                                                   .entry = Entry,
                                                   .offset = 124,
                                                   .kind = Kind::Word,
                                                   .firstStep = 16};
inline constexpr Parameter DriverEventSummaryItem6{.name = "DriverEventSummaryItem6",
                                                   .entry = Entry,
                                                   .offset = 126,
                                                   .kind = Kind::Word,
                                                   .firstStep = 16};
// Item 7 lies at 116 + 2 x 6 = 128. The ids are full words, so an id above 255 needs both bytes:
// 300 is stored as 2C 01.
inline constexpr Parameter DriverEventSummaryItem7{.name = "DriverEventSummaryItem7",
                                                   .entry = Entry,
                                                   .offset = 128,
                                                   .kind = Kind::Word,
                                                   .firstStep = 16};
inline constexpr Parameter DriverEventSummaryItem8{.name = "DriverEventSummaryItem8",
                                                   .entry = Entry,
                                                   .offset = 130,
                                                   .kind = Kind::Word,
                                                   .firstStep = 16};
inline constexpr Parameter DriverEventSummaryItem9{.name = "DriverEventSummaryItem9",
                                                   .entry = Entry,
                                                   .offset = 132,
                                                   .kind = Kind::Word,
                                                   .firstStep = 16};
// The last item, in bytes 134 and 135; the next described parameter is at 150. In a list sorted by
// name, item 10 would come between items 1 and 2, so rely on the offset or on the order of the
// array below when the sequence matters.
inline constexpr Parameter DriverEventSummaryItem10{.name = "DriverEventSummaryItem10",
                                                    .entry = Entry,
                                                    .offset = 134,
                                                    .kind = Kind::Word,
                                                    .firstStep = 16};
// Enabled when 0.
inline constexpr Parameter SweetSpotIndicator{.name = "SweetSpotIndicator",
                                              .entry = Entry,
                                              .offset = 150,
                                              .kind = Kind::Byte,
                                              .firstStep = 28};
// Starts at step 36, although SweetSpotIndicator in the byte before it starts at 28. From step 28
// to 35 byte 150 is therefore described and byte 151 is not, so the two have to be checked and
// accessed separately.
inline constexpr Parameter PocResetViaSwitch{.name = "PocResetViaSwitch",
                                             .entry = Entry,
                                             .offset = 151,
                                             .kind = Kind::Flag,
                                             .firstStep = 36};
// Described as a flag, in contrast to SweetSpotIndicator, which is a plain byte that means enabled
// when it is 0. Code that handles the two alike would show one of them the wrong way round.
inline constexpr Parameter SentrixEnabled{
    .name = "SentrixEnabled", .entry = Entry, .offset = 152, .kind = Kind::Flag, .firstStep = 36};
// Whole percent like the power limits near the start of the table, but in one byte where those use
// a word. A word write at 154 would also change 155, which this table doesn't describe.
// SentrixEnabled is a separate parameter at 152, so the threshold can be read without regard to
// whether the feature is on.
inline constexpr Parameter SentrixLowFuelThreshold{.name = "SentrixLowFuelThreshold",
                                                   .entry = Entry,
                                                   .offset = 154,
                                                   .kind = Kind::Byte,
                                                   .unit = Unit::Percent,
                                                   .firstStep = 36};
// Fuel economy in mpg x 100 from here on.
inline constexpr Parameter FleetFuelEconomyTargetFrom69{.name = "FleetFuelEconomyTargetFrom69",
                                                        .entry = Entry,
                                                        .offset = 160,
                                                        .kind = Kind::Word,
                                                        .scale = 100,
                                                        .unit = Unit::Economy,
                                                        .decimals = 2,
                                                        .firstStep = 69};
// Two decimals match the scale of 100, so every raw count can be shown and entered exactly: 25 is
// 0.25 mpg. With one decimal that value would be rounded, and saving the screen unchanged could
// then alter it. Unlike the fuel economy target, it has no counterpart for steps below 69.
inline constexpr Parameter IncentiveHysteresis{.name = "IncentiveHysteresis",
                                               .entry = Entry,
                                               .offset = 162,
                                               .kind = Kind::Word,
                                               .scale = 100,
                                               .unit = Unit::Economy,
                                               .decimals = 2,
                                               .firstStep = 69};
// Same format as the target at 160: 6.50 mpg is 650, or 0x028A, stored as 8A 02. The penalty pair
// follows the incentive pair, so the threshold at 164 has its hysteresis at 166, just as the
// target at 160 has its own at 162.
inline constexpr Parameter PenaltyThreshold{.name = "PenaltyThreshold",
                                            .entry = Entry,
                                            .offset = 164,
                                            .kind = Kind::Word,
                                            .scale = 100,
                                            .unit = Unit::Economy,
                                            .decimals = 2,
                                            .firstStep = 69};
// The last of four consecutive fuel economy words. The word after it, IncentiveSampleSize, also
// has a scale of 100 but holds a distance, so the equal scale is no reason to format it the same
// way; the unit field is what tells them apart.
inline constexpr Parameter PenaltyHysteresis{.name = "PenaltyHysteresis",
                                             .entry = Entry,
                                             .offset = 166,
                                             .kind = Kind::Word,
                                             .scale = 100,
                                             .unit = Unit::Economy,
                                             .decimals = 2,
                                             .firstStep = 69};
// Hundredths of a kilometre.
inline constexpr Parameter IncentiveSampleSize{.name = "IncentiveSampleSize",
                                               .entry = Entry,
                                               .offset = 168,
                                               .kind = Kind::Word,
                                               .scale = 100,
                                               .firstStep = 69};
// Driver incentive mode 0-3. Combined bit by bit with OptionData's DriverIncentive byte: a
// common bit enables the cruise driver incentive (from step 69).
inline constexpr Parameter DriverIncentive{
    .name = "FleetDriverIncentive", .entry = Entry, .offset = 206, .firstStep = 69};
// Written by no screen; the driver incentive report prints it as the fleet target.
inline constexpr Parameter FleetFuelEconomy260{.name = "FleetFuelEconomy260",
                                               .entry = Entry,
                                               .offset = 260,
                                               .kind = Kind::Word,
                                               .scale = 100,
                                               .unit = Unit::Economy,
                                               .decimals = 2,
                                               .firstStep = 69};

// Holds pointers, so an element and the named constant are the same object and their addresses can
// be compared. A new constant must be added here as well: leaving it out still compiles, but code
// that walks the array won't see it. The walker has to check firstStep itself. That check alone
// doesn't separate the two fuel economy targets, because the one at offset 2 has no last step;
// from 69 the caller has to choose the one at 160. The name text can differ from the identifier:
// DriverIncentive carries "FleetDriverIncentive", so look it up by that.
inline constexpr const Parameter* Parameters[] = {
    &FleetFuelEconomyTarget,
    &TheftDemandIdToRun,
    &TheftDemandIdToOperate,
    &DriverIdRecordLength,
    &TheftShutdownDistance,
    &TheftShutdownTime,
    &MechanicRoadSpeedLimit,
    &TheftLampDistance,
    &NoIdPowerLimit,
    &MechanicPowerLimit,
    &DriverIdAttempts,
    &PreShutdownPowerLimit,
    &MaintenanceBroadcastSlots,
    &BlackoutStartHour,
    &BlackoutStopHour,
    &BlackoutEnabled,
    &TripInfoOnOxd,
    &EngineOverspeedCompanyLimit,
    &EngineOverspeedSevere,
    &VehicleOverspeedWithFuel,
    &VehicleOverspeedAllConditions,
    &IdleLoggingDelay,
    &CustomerParameter1,
    &CustomerParameter2,
    &HardBrakingThreshold,
    &TractionLossThreshold,
    &VehicleDisplayType,
    &ResetDriverTripViaOxd,
    &AdvanceTripViaDisplay,
    &ResetQuenbarViaOxd,
    &DataSaveMode,
    &DriverNameLength,
    &IdleDataType,
    &EngineOverspeedWithFuel,
    &DriverEventReportTriggers,
    &DriverEventSummaryHour,
    &DriverEventExceptionTriggers,
    &RequestDriverNameAtStartup,
    &DriverNameSource,
    &TripCodeLength,
    &ResetMaintenanceViaOxd,
    &IncidentLogSwitch1,
    &IncidentLogSwitch2,
    &IncidentLogSwitch3,
    &IncidentLogSwitch4,
    &IncidentLogSwitch5,
    &IncidentLogSwitch6,
    &IncidentLogSwitch7,
    &IncidentLogSwitch8,
    &IncidentLogVehicleSpeedFilter,
    &IncidentLogEngineSpeedFilter,
    &IncidentLogEngineSpeedIncrease,
    &IncidentLogVehicleSpeedIncrease,
    &IncidentLogEngineSpeedDecrease,
    &IncidentLogVehicleSpeedDecrease,
    &IncidentLogAccelerationTrigger,
    &IncidentLogDecelerationTrigger,
    &IncidentLogRecordingRate,
    &IncidentLogTriggerSampleTime,
    &DriverEventSummaryItem1,
    &DriverEventSummaryItem2,
    &DriverEventSummaryItem3,
    &DriverEventSummaryItem4,
    &DriverEventSummaryItem5,
    &DriverEventSummaryItem6,
    &DriverEventSummaryItem7,
    &DriverEventSummaryItem8,
    &DriverEventSummaryItem9,
    &DriverEventSummaryItem10,
    &SweetSpotIndicator,
    &PocResetViaSwitch,
    &SentrixEnabled,
    &SentrixLowFuelThreshold,
    &FleetFuelEconomyTargetFrom69,
    &IncentiveHysteresis,
    &PenaltyThreshold,
    &PenaltyHysteresis,
    &IncentiveSampleSize,
    &DriverIncentive,
    &FleetFuelEconomy260,
};

} // namespace tables::FleetData

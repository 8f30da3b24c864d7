#pragma once

// IdentificationData (vehicle controller, directory entry 220): the truck's identity, read by
// every programming screen's header and never written. Text of one byte per character; a zero
// byte stands for an empty position.

#include "tables/parameter.h"

namespace tables::IdentificationData {

inline constexpr int Entry = 220;

inline constexpr Parameter VehicleId{
    .name = "VehicleId", .entry = Entry, .offset = 2, .length = 17, .kind = Kind::Text};
inline constexpr Parameter VehicleSerial{
    .name = "VehicleSerial", .entry = Entry, .offset = 19, .length = 6, .kind = Kind::Text};
inline constexpr Parameter EngineSerial{
    .name = "EngineSerial", .entry = Entry, .offset = 25, .length = 6, .kind = Kind::Text};
inline constexpr Parameter ControllerSerial{
    .name = "ControllerSerial", .entry = Entry, .offset = 31, .length = 10, .kind = Kind::Text};
inline constexpr Parameter DatafilePart{
    .name = "DatafilePart", .entry = Entry, .offset = 41, .length = 10, .kind = Kind::Text};
inline constexpr Parameter TransmissionModel{.name = "TransmissionModel",
                                             .entry = Entry,
                                             .offset = 54,
                                             .length = 20,
                                             .kind = Kind::Text,
                                             .firstStep = 28};

// The programming screens' header reads offsets 2 to 50 in one read.
inline constexpr int HeaderOffset = VehicleId.offset;
inline constexpr int HeaderLength = DatafilePart.offset + DatafilePart.length - HeaderOffset;

inline constexpr const Parameter* Parameters[] = {
    &VehicleId, &VehicleSerial, &EngineSerial, &ControllerSerial, &DatafilePart, &TransmissionModel,
};

} // namespace tables::IdentificationData

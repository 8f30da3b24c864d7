#pragma once

// FeatureControlData (vehicle controller, directory entry 240): the speed control features.
// The parameters the vocational features screen reads and writes; the hand throttle and cruise
// control screens add theirs.

#include "tables/parameter.h"

#include <cstdint>

namespace tables::FeatureControlData {

inline constexpr int Entry = 240;

// The set/resume option byte (offset 2); bits 0x10 to 0x80 belong to no screen.
inline constexpr CodeText SwitchStates[] = {{0, "Set/Decel Resume/Accel"},
                                            {1, "Set/Accel Resume/Decel"}};
inline constexpr Parameter SetResumeSwitchState{.name = "SetResumeSwitchState",
                                                .entry = Entry,
                                                .offset = 2,
                                                .kind = Kind::Bit,
                                                .mask = 0x01,
                                                .codes = SwitchStates};
// The bit is set when cruise is NOT inhibited with a PTO on.
inline constexpr Parameter InhibitCruiseWithPto{.name = "InhibitCruiseWithPto",
                                                .entry = Entry,
                                                .offset = 2,
                                                .kind = Kind::Bit,
                                                .mask = 0x02,
                                                .inverted = true};
inline constexpr Parameter InitialSetByResume{.name = "InitialSetByResume",
                                              .entry = Entry,
                                              .offset = 2,
                                              .kind = Kind::Bit,
                                              .mask = 0x04,
                                              .firstStep = 16};
inline constexpr Parameter SinglePressResume{
    .name = "SinglePressResume", .entry = Entry, .offset = 2, .kind = Kind::Bit, .mask = 0x08};

// PTO 2's words of the switch requirement matrix (mask and state set: the input must be on;
// mask alone: off; mask clear: ignored).
inline constexpr Parameter Pto2InitialMask{
    .name = "Pto2InitialMask", .entry = Entry, .offset = 22, .kind = Kind::Word};
inline constexpr Parameter Pto2InitialState{
    .name = "Pto2InitialState", .entry = Entry, .offset = 38, .kind = Kind::Word};
inline constexpr Parameter Pto2DropoutMask{
    .name = "Pto2DropoutMask", .entry = Entry, .offset = 54, .kind = Kind::Word};
inline constexpr Parameter Pto2DropoutState{
    .name = "Pto2DropoutState", .entry = Entry, .offset = 70, .kind = Kind::Word};
// The inputs' bits in the matrix words.
namespace MatrixInput {
inline constexpr std::uint16_t ServiceBrake = 0x02;
inline constexpr std::uint16_t ParkBrake = 0x04;
inline constexpr std::uint16_t Clutch = 0x08;
inline constexpr std::uint16_t Pto2 = 0x20;
} // namespace MatrixInput

// The input assignment word (offsets 164-165): one nibble per switch function, naming the
// input wire that serves it (0: the factory setting).
inline constexpr CodeText InputWires[] = {
    {1, "Engine Brake Low (Wire VJ1-12)"}, {2, "Spare (Wire VJ1-16)"},
    {4, "Auxiliary (Wire VJ1-14)"},        {8, "Fan Clutch Override (Wire VJ1-15)"},
    {0, "Factory Setting (Default)"},
};
inline constexpr Parameter Pto3Input{.name = "Pto3Input",
                                     .entry = Entry,
                                     .offset = 164,
                                     .kind = Kind::BitGroup,
                                     .mask = 0x0F,
                                     .codes = InputWires};
inline constexpr Parameter Pto4Input{.name = "Pto4Input",
                                     .entry = Entry,
                                     .offset = 164,
                                     .kind = Kind::BitGroup,
                                     .mask = 0xF0,
                                     .codes = InputWires};
inline constexpr Parameter Control1Input{.name = "Control1Input",
                                         .entry = Entry,
                                         .offset = 165,
                                         .kind = Kind::BitGroup,
                                         .mask = 0x0F,
                                         .codes = InputWires};
inline constexpr Parameter Control2Input{.name = "Control2Input",
                                         .entry = Entry,
                                         .offset = 165,
                                         .kind = Kind::BitGroup,
                                         .mask = 0xF0,
                                         .codes = InputWires};

inline constexpr const Parameter* Parameters[] = {
    &SetResumeSwitchState,
    &InhibitCruiseWithPto,
    &InitialSetByResume,
    &SinglePressResume,
    &Pto2InitialMask,
    &Pto2InitialState,
    &Pto2DropoutMask,
    &Pto2DropoutState,
    &Pto3Input,
    &Pto4Input,
    &Control1Input,
    &Control2Input,
};

} // namespace tables::FeatureControlData

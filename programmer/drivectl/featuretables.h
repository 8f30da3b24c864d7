#pragma once

// The speed control features' tables as the screens code them: FeatureControlData (240),
// FeatureSpeedData (242) and VehicleLimitData (226), whose layout by slot is in shared/tables.
// Word conversions, step gates, the switch requirement coding and its conflict rule, the
// cruise mode coding, the standard words and the input assignment nibbles. No widgets: the
// hand throttle, cruise, PTO and vocational screens and the report share it.

#include "tables/parameter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace drivectl {

// ---- Slots -------------------------------------------------------------------------------

// The features' slots in every row of both tables.
enum class Feature { Pto1 = 0, Pto2 = 1, Pto3 = 2, Pto4 = 3, HandThrottle = 5, Cruise = 7 };

// Rows of FeatureControlData (offset of slot 0).
namespace ControlRow {
inline constexpr int Option = 4;
inline constexpr int InitialMask = 20;
inline constexpr int InitialState = 36;
inline constexpr int DropoutMask = 52;
inline constexpr int DropoutState = 68;
inline constexpr int TempDropoutMask = 84;
inline constexpr int TempDropoutState = 100;
inline constexpr int MinSetSpeed = 116;
inline constexpr int MaxSetSpeed = 132;
inline constexpr int PresetSpeed = 148;
} // namespace ControlRow

// Rows of FeatureSpeedData (offset of slot 0).
namespace SpeedRow {
inline constexpr int AccelRamp = 2;
inline constexpr int AccelBump = 18;
inline constexpr int DecelRamp = 34;
inline constexpr int DecelBump = 50;
inline constexpr int HoldToNearest = 66;
inline constexpr int DropoutSpeed = 82;
inline constexpr int EngineSpeedLimit = 98;
inline constexpr int RoadSpeedLimit = 114;
} // namespace SpeedRow

// A feature's word in a row.
constexpr int slotOffset(int row, Feature feature) {
    return row + 2 * static_cast<int>(feature);
}

// The catalogue parameter at a table offset (240 or 242); null when the catalogue has none.
const tables::Parameter* parameterAt(int entry, int offset);

// ---- Option word bits (row 0) ------------------------------------------------------------

namespace OptionBit {
inline constexpr std::uint16_t DropoutAboveMax = 0x0001;
inline constexpr std::uint16_t HoldMinimumOff = 0x0002; // set: hold minimum speed off
inline constexpr std::uint16_t SingleSpeedControl = 0x0004;
inline constexpr std::uint16_t Autoset = 0x0010;
inline constexpr std::uint16_t Fixed0040 = 0x0040; // set by the PTO and hand throttle saves
inline constexpr std::uint16_t JumpToMinimum = 0x0100;
inline constexpr std::uint16_t Custom = 0x8000;
} // namespace OptionBit

// ---- Switch requirements (rows 1-6) ------------------------------------------------------

// The inputs' bits in the requirement words.
namespace Input {
inline constexpr std::uint16_t ServiceBrake = 0x0002;
inline constexpr std::uint16_t ParkBrake = 0x0004;
inline constexpr std::uint16_t Clutch = 0x0008;
inline constexpr std::uint16_t Pto1 = 0x0010;
inline constexpr std::uint16_t Pto2 = 0x0020;
inline constexpr std::uint16_t Pto3 = 0x0040;
inline constexpr std::uint16_t Pto4 = 0x0080;
inline constexpr std::uint16_t Control1 = 0x0100;
inline constexpr std::uint16_t Control2 = 0x0200;
inline constexpr std::uint16_t Ptos = Pto1 | Pto2 | Pto3 | Pto4;
} // namespace Input
// Only in the cruise DropoutMask: cruise control disabled.
inline constexpr std::uint16_t CruiseDisabledBit = 0x0400;

enum class Group { Engagement, Dropout, TempDropout };

// A requirement's list position, the same on every editor.
enum class Requirement { Ignore = 0, On = 1, Off = 2 };

struct RequirementWords {
    std::uint16_t mask = 0;
    std::uint16_t state = 0;
    bool operator==(const RequirementWords&) const = default;
};

// Off when the mask has the input and the state lacks it, On when both have it, else Ignore
// (a state bit without its mask bit shows as Ignore).
Requirement decodeRequirement(RequirementWords words, std::uint16_t input);
// Position 0 clears both bits, 1 sets both, any other sets the mask bit and clears the state
// bit; every other bit is kept.
RequirementWords encodeRequirement(RequirementWords words, std::uint16_t input, int position);

// The texts of the three positions on the hand throttle and cruise screens.
std::array<std::string_view, 3> requirementItems(std::uint16_t input);
// The same on the custom PTO screens.
std::array<std::string_view, 3> ptoRequirementItems(std::uint16_t input);
// What the report prints for an input of a pair, decoded as the editors decode it (a state bit
// without its mask bit is ignored by the controller and prints "Ignore"); the clutch's words
// differ in the hand throttle block.
std::string_view reportRequirementText(RequirementWords words, std::uint16_t input,
                                       bool handThrottleBlock);

// A feature's option word and six requirement words, in table order.
struct ControlWords {
    std::uint16_t option = 0;
    RequirementWords engagement;
    RequirementWords dropout;
    RequirementWords tempDropout;
    RequirementWords& group(Group g);
    const RequirementWords& group(Group g) const;
    bool operator==(const ControlWords&) const = default;
};

// The rows 0-6 of a feature, in table order (the save order of the seven words).
inline constexpr std::array<int, 7> ControlWordRows{
    ControlRow::Option,          ControlRow::InitialMask,  ControlRow::InitialState,
    ControlRow::DropoutMask,     ControlRow::DropoutState, ControlRow::TempDropoutMask,
    ControlRow::TempDropoutState};
std::array<std::uint16_t, 7> toArray(const ControlWords& words);
ControlWords fromArray(const std::array<std::uint16_t, 7>& words);

// ---- The conflict rule -------------------------------------------------------------------

// The positions of one input's combos in the three groups.
struct RequirementRow {
    int engagement = 0;
    int dropout = 0;
    int tempDropout = 0;
    int& at(Group g);
    int at(Group g) const;
    bool operator==(const RequirementRow&) const = default;
};

// One combo reset to Ignore by the rule, with the message shown before it.
struct RequirementReset {
    Group group;
    std::uint16_t input;
    std::string message; // UTF-8, the two parts joined
    bool operator==(const RequirementReset&) const = default;
};

inline constexpr std::string_view SwitchSettingsTitle = "Switch Settings";

// ResolveRequirementConflict as a pure rule: the combo of group `picked` and input `input` now
// shows row.at(picked); the resets of the same input's other combos, in the order the rule
// makes them (the message first, then the reset). Ignore or nothing selected (negative):
// none. The caller applies each reset; a reset raises no further rule (its value is 0).
std::vector<RequirementReset> ResolveRequirementConflict(Group picked, std::uint16_t input,
                                                         const RequirementRow& row);

// Whether a row holds a contradiction: engagement equal to the dropout or the temporary
// dropout (not Ignore), or both dropouts set.
bool contradicts(const RequirementRow& row);

// One requirement combo by group and input.
struct ComboRef {
    Group group;
    std::uint16_t input;
};

// The order in which Save/Exit runs the rule over every combo, per editor.
// Hand throttle: Combo1 .. Combo15 in numeric order.
std::span<const ComboRef> handThrottleSaveOrder();
// Cruise: the 18 combos in index order (engagement, dropout, temporary; PTO 1-4, Control 1-2).
std::span<const ComboRef> cruiseSaveOrder();

// The rule run over an editor's combos in `order`, each as its Click would run it, the resets
// applied to `rows` (by input); the resets made, in order.
std::vector<RequirementReset>
resolveInOrder(std::span<const ComboRef> order,
               std::vector<std::pair<std::uint16_t, RequirementRow>>& rows);

// ---- Cruise mode -------------------------------------------------------------------------

enum class CruiseMode { Standard, Custom, Disabled };

// Disabled when the DropoutMask has 0x0400, otherwise Custom when the option word has 0x8000.
CruiseMode decodeCruiseMode(std::uint16_t option, std::uint16_t dropoutMask);
struct CruiseModeWords {
    std::uint16_t option;
    std::uint16_t dropoutMask;
    bool operator==(const CruiseModeWords&) const = default;
};
// Disabled: option 0x8000 cleared, DropoutMask 0x0400 set, every other bit kept.
CruiseModeWords cruiseDisabledWords(CruiseModeWords read);
// Custom: option 0x8002, DropoutMask 0x0400 cleared.
CruiseModeWords cruiseCustomWords(CruiseModeWords read);

// ---- Standard words ----------------------------------------------------------------------

inline constexpr ControlWords HandThrottleStandardWords{
    0x0042, {0x0002, 0x0000}, {0x000A, 0x000A}, {0x0000, 0x0000}};
inline constexpr ControlWords CruiseStandardWords{
    0x0002, {0x000E, 0x0000}, {0x0006, 0x0006}, {0x0008, 0x0008}};
// Hand throttle standard speed words: bumps 0, hold to nearest 1 rpm.
inline constexpr std::uint16_t HandThrottleStandardBump = 0;
inline constexpr std::uint16_t HandThrottleStandardHold = 8;
// Cruise standard hold to nearest: 0.25 mph.
inline constexpr std::uint16_t CruiseStandardHold = 103;

// ---- Input assignment word (bytes 164, 165) ----------------------------------------------

struct InputAssignment {
    std::uint8_t pto3 = 0; // the nibbles, shifted down
    std::uint8_t pto4 = 0;
    std::uint8_t control1 = 0;
    std::uint8_t control2 = 0;
    bool pto3Assigned() const { return pto3 != 0; }
    bool pto4Assigned() const { return pto4 != 0; }
    bool control1Assigned() const { return control1 != 0; }
    bool control2Assigned() const { return control2 != 0; }
};
InputAssignment decodeInputAssignment(std::uint8_t byte164, std::uint8_t byte165);
// The wire a nibble names: the first of the bits 1, 2, 4, 8 set; 0 when none is.
std::uint8_t assignedWire(std::uint8_t nibble);

// ---- Conversions -------------------------------------------------------------------------

// Road speed counts per mph (256 x 1.60934, rounded), in every screen.
inline constexpr double RoadSpeedCountsPerMph = 412;

// A number rounded to the nearest whole number, halves to the even neighbour.
double roundHalfEven(double x);
// A stored value: the count rounded half to even, when it fits an unsigned 16-bit word.
std::optional<std::uint16_t> toWord(double counts);

double rpmShown(std::uint16_t word);                          // word / 8
std::optional<std::uint16_t> rpmStored(double rpm);           // rpm x 8
double rampShown(std::uint16_t word);                         // word x 25 / 8 (rpm/s)
std::optional<std::uint16_t> rampStored(double rpmPerSecond); // x 8 / 25
// A road speed in the user's unit: word x distance / 412, distance being the unit factors'
// Distance (1 mph, 1.60934 km/h).
double roadSpeedShown(std::uint16_t word, double distance);
std::optional<std::uint16_t> roadSpeedStored(double shown, double distance);

// ---- What the vocational screen writes ---------------------------------------------------

// Without the driveshaft PTO 2 option, PTO dropout road speeds above 20 mph are lowered to it.
inline constexpr double PtoDropoutSpeedLimitMph = 20;
std::span<const tables::Parameter* const> ptoDropoutSpeeds();

// The driveshaft PTO 2 pattern: in PTO 2's engagement and dropout words the driveshaft inputs
// get these bits; the other inputs' bits are kept.
inline constexpr std::uint16_t DriveshaftInputs =
    Input::ServiceBrake | Input::ParkBrake | Input::Clutch | Input::Pto2;
struct PatternWord {
    const tables::Parameter* parameter;
    std::uint16_t inputs;
};
std::span<const PatternWord> driveshaftPto2Pattern();

// ---- Step gates --------------------------------------------------------------------------

// The PTO road speed limits (242:114-120).
bool hasPtoRoadSpeedLimits(int step);
// The cruise driver incentive words (240:182, 184): from step 69 when the option and fleet
// bytes share a bit.
bool driverIncentiveEnabled(int step, std::uint8_t optionByte84, std::uint8_t fleetByte206);
// Bit 0x04 of the set/resume option byte.
bool hasInitialSetByResume(int step);

} // namespace drivectl

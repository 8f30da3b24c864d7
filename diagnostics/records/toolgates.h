#pragma once

// What the diagnostic tools menu and its tools decide from session data alone, without
// widgets or a controller.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tvx3::records {

// The session data the menu's buttons follow.
struct MenuFacts {
    int step = 0;
    bool otherMakeEngine = false;
    bool pedalCalAvailable = false;
};

struct ButtonGate {
    bool visible = true;
    bool enabled = true;
};

// The gate of a menu button by its objectName (a button the menu lacks: visible, enabled).
ButtonGate toolsMenuGate(std::string_view button, const MenuFacts& facts);

// The adaptive cruise tool's answer to what it read.
enum class CruiseAction {
    NoFault,            // status other than 2
    NormalCruiseNotice, // status 2, adaptive cruise not detected
    Nothing,            // status 2 and a flag that is neither 0 nor 1, or no flag table
    AskToEnable,        // status 2, adaptive cruise detected
};
// status: the active cruise control status; detected: the active cruise detected flag (0 when
// its read failed), nothing when the table that holds it is not known.
CruiseAction adaptiveCruiseAction(int status, std::optional<int> detected);
// The engine counts as running above this speed.
inline constexpr int CruiseEngineSpeedLimit = 10;

// Which pedal sequence the calibration runs.
enum class PedalChoice { Single, Dual, OptionUnread };
// dualOption: the dual throttle option byte, nothing when it could not be read; read only
// when needed (neither other make nor step 76).
PedalChoice pedalChoice(const MenuFacts& facts, std::optional<int> dualOption);
// The request byte's offset in table 8 of the single sequence.
int singlePedalOffset(bool otherMakeEngine);

// The pedal the dual sequence calibrates, from the switch status data (empty: none held).
struct PedalSide {
    const char* name;
    int offset;
};
PedalSide dualPedalSide(std::span<const std::uint8_t> switchData);

} // namespace tvx3::records

/*
 * Settles choices of the diagnostic tools menu from values passed in: button gates, the adaptive
 * cruise action, and the pedal and its table offset. A value that could not be read arrives as an
 * empty optional.
 */
#include "diagnostics/records/toolgates.h"

#include "diagnostics/livedata/switchdata.h"

#include "tables/pedalcalibrationdata.h"

namespace tvx3::records {

ButtonGate toolsMenuGate(std::string_view button, const MenuFacts& f) {
    const bool ownEngine = !f.otherMakeEngine;
    if (button == "VehicleDataLogDisplay" || button == "maintenance")
        return {ownEngine, f.step != 7};
    if (button == "SwitchStatusDisplay")
        return {ownEngine, true};
    if (button == "cmdAdaptCruiseCtlSts")
        return {ownEngine, f.step >= 28};
    // Below step 36 both values are false; from 36 on the first still needs f.otherMakeEngine to
    // be false.
    if (button == "cmdConfigFltRpt")
        return {ownEngine && f.step >= 36, f.step >= 36};
    if (button == "cmdCalPedal")
        return {f.otherMakeEngine || f.pedalCalAvailable, true};
    return {};
}

CruiseAction adaptiveCruiseAction(int status, std::optional<int> detected) {
    // Only status 2 looks at detected: 0 gives the notice, 1 the question, and another value or
    // none gives Nothing.
    if (status != 2)
        return CruiseAction::NoFault;
    if (!detected)
        return CruiseAction::Nothing;
    if (*detected == 0)
        return CruiseAction::NormalCruiseNotice;
    return *detected == 1 ? CruiseAction::AskToEnable : CruiseAction::Nothing;
}

PedalChoice pedalChoice(const MenuFacts& f, std::optional<int> dualOption) {
    // Decided before the option is looked at, so an unread option does not matter in these cases.
    if (f.otherMakeEngine || f.step == 76)
        return PedalChoice::Single;
    if (!dualOption)
        return PedalChoice::OptionUnread;
    return *dualOption != 0 ? PedalChoice::Dual : PedalChoice::Single;
}

int singlePedalOffset(bool otherMakeEngine) {
    namespace Pedal = tables::PedalCalibrationData;
    return otherMakeEngine ? Pedal::OtherMakePedal : Pedal::LeftPedal;
}

PedalSide dualPedalSide(std::span<const std::uint8_t> switchData) {
    // The right/left master switch: bit 0x20 of the first switch byte, set for Left.
    constexpr std::uint64_t LeftMaster = 0x20;
    const auto words = ::livedata::decodeSwitchData(switchData);
    // Data that does not decode counts as Right. A physical word of 0x21 gives Left, 0x01 gives
    // Right.
    if (words && (words->physical & LeftMaster) != 0)
        return {"Left", tables::PedalCalibrationData::LeftPedal};
    return {"Right", tables::PedalCalibrationData::RightPedal};
}

} // namespace tvx3::records

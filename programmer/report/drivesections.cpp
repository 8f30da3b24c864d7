#include "drivesections.h"

#include "featuretexts.h"
#include "reporttext.h"

#include "ptocustom/ptopair.h"
#include "tables/featurespeeddata.h"
#include "tables/fleetdata.h"
#include "tables/optiondata.h"

#include <array>
#include <string>

namespace qwl3::report {

namespace {

namespace dc = ::drivectl;
namespace FC = tables::FeatureControlData;
namespace FS = tables::FeatureSpeedData;
using dc::Group;
namespace Input = dc::Input;

constexpr int DriverIncentiveOptionOffset = 84;
constexpr int DriverIncentiveFleetOffset = 206;
constexpr int IncentiveIncreaseOffset = 182;
constexpr int PenaltyDecreaseOffset = 184;

void valueLine(ReportOutputTarget& out, std::string_view label, const std::string& value) {
    outputLine(out, label, ValueColumn, value, 16);
}

std::string requirementText(const std::optional<dc::RequirementWords>& words, std::uint16_t input,
                            bool handThrottleBlock) {
    if (!words)
        return std::string(Unread);
    return std::string(dc::reportRequirementText(*words, input, handThrottleBlock));
}

struct LabelledInput {
    std::string_view label;
    std::uint16_t bit;
};

// ---- Cruise control ----------------------------------------------------------------------

constexpr std::array<LabelledInput, 6> CruiseInputs{{{"PTO 1:", Input::Pto1},
                                                     {"PTO 2:", Input::Pto2},
                                                     {"PTO 3:", Input::Pto3},
                                                     {"PTO 4:", Input::Pto4},
                                                     {"Control 1:", Input::Control1},
                                                     {"Control 2:", Input::Control2}}};

enum class CruiseLayout { Unknown, Disabled, Standard, Custom };

// The custom bit wins over the disable bit; nothing is decided from a word not read.
CruiseLayout cruiseLayout(const ReadControlWords& words) {
    const std::optional<std::uint16_t> option = words.option();
    if (!option)
        return CruiseLayout::Unknown;
    if (*option & dc::OptionBit::Custom)
        return CruiseLayout::Custom;
    const std::optional<std::uint16_t> dropoutMask = words.words[3];
    if (!dropoutMask)
        return CruiseLayout::Unknown;
    return *dropoutMask & dc::CruiseDisabledBit ? CruiseLayout::Disabled : CruiseLayout::Standard;
}

// Autoresume with the clutch: the clutch clear in both dropout words, set in both temporary
// dropout words.
std::optional<bool> autoresume(const ReadControlWords& words) {
    const auto dropout = words.group(Group::Dropout);
    const auto temporary = words.group(Group::TempDropout);
    if (!dropout || !temporary)
        return std::nullopt;
    const auto has = [](std::uint16_t w) { return (w & Input::Clutch) != 0; };
    return !has(dropout->mask) && !has(dropout->state) && has(temporary->mask) &&
           has(temporary->state);
}

// Whether the incentive lines print: unknown when a gate byte could not be read.
std::optional<bool> incentiveShown(SectionSource& source) {
    if (source.step() < 69)
        return false;
    const auto option = source.byte(tables::OptionData::Entry, DriverIncentiveOptionOffset);
    const auto fleet = source.byte(tables::FleetData::Entry, DriverIncentiveFleetOffset);
    if (!option || !fleet)
        return std::nullopt;
    return dc::driverIncentiveEnabled(source.step(), *option, *fleet);
}

// ---- Hand throttle -----------------------------------------------------------------------

constexpr std::array<LabelledInput, 5> ThrottleInputs{{{"Park Brake:", Input::ParkBrake},
                                                       {"Clutch:", Input::Clutch},
                                                       {"Control 1:", Input::Control1},
                                                       {"Control 2:", Input::Control2},
                                                       {"Ravoror Brake:", Input::ServiceBrake}}};

constexpr std::uint16_t HoldExcluding =
    dc::OptionBit::Autoset | dc::OptionBit::JumpToMinimum | dc::OptionBit::SingleSpeedControl;

} // namespace

void DisplayCDCruise(ReportOutputTarget& ReportContent, SectionSource& source) {
    const ReadControlWords words = readControlWords(source, dc::Feature::Cruise);
    const auto slot = dc::Feature::Cruise;
    const SectionUnits& units = source.units();
    const auto speed = [&](int table, int offset, SpeedRounding rounding) {
        return roadSpeedText(source.word(table, offset), units, rounding);
    };

    outputSubTitle(ReportContent, "Cruise Control Settings:");
    const CruiseLayout layout = cruiseLayout(words);
    if (layout == CruiseLayout::Disabled) {
        valueLine(ReportContent, "Cruise control:", "DISABLED");
        return;
    }
    valueLine(ReportContent, "Custom cruise control:",
              layout == CruiseLayout::Unknown ? std::string(Unread)
                                              : flagText(layout == CruiseLayout::Custom));
    valueLine(
        ReportContent, "Cruise min road speed:",
        speed(FC::Entry, dc::slotOffset(dc::ControlRow::MinSetSpeed, slot), SpeedRounding::Whole));
    valueLine(
        ReportContent, "Cruise max road speed:",
        speed(FC::Entry, dc::slotOffset(dc::ControlRow::MaxSetSpeed, slot), SpeedRounding::Whole));
    valueLine(ReportContent, "Accel bump speed:",
              speed(FS::Entry, dc::slotOffset(dc::SpeedRow::AccelBump, slot),
                    SpeedRounding::TwoDecimals));
    valueLine(ReportContent, "Decel bump speed:",
              speed(FS::Entry, dc::slotOffset(dc::SpeedRow::DecelBump, slot),
                    SpeedRounding::TwoDecimals));
    // Gate bytes that could not be read: the lines print with what can be read.
    if (incentiveShown(source).value_or(true)) {
        valueLine(ReportContent, "Incentive Increase in Cruise Max speed:",
                  speed(FC::Entry, IncentiveIncreaseOffset, SpeedRounding::TwoDecimals));
        valueLine(ReportContent, "Penalty Decrease in Cruise Max speed:",
                  speed(FC::Entry, PenaltyDecreaseOffset, SpeedRounding::TwoDecimals));
    }
    if (layout != CruiseLayout::Custom)
        return;

    valueLine(ReportContent, "Hold to nearest:",
              speed(FS::Entry, dc::slotOffset(dc::SpeedRow::HoldToNearest, slot),
                    SpeedRounding::TwoDecimals));
    valueLine(ReportContent, "Autoresume with clutch:", flagText(autoresume(words)));

    const auto engagement = words.group(Group::Engagement);
    const auto dropout = words.group(Group::Dropout);
    const auto temporary = words.group(Group::TempDropout);
    ReportContent.FontBold(true);
    ReportContent.Output("Cruise Engagement Requirements:");
    ReportContent.OutputTab(40);
    ReportContent.Output("Cruise Dropout Requirements:");
    ReportContent.OutputLF();
    ReportContent.FontBold(false);
    for (const LabelledInput& input : CruiseInputs) {
        ReportContent.Output(input.label);
        ReportContent.OutputTab(15);
        ReportContent.Output(rightAligned(requirementText(engagement, input.bit, false), 15));
        ReportContent.OutputTab(40);
        ReportContent.Output(input.label);
        ReportContent.OutputTab(55);
        ReportContent.Output(rightAligned(requirementText(dropout, input.bit, false), 15));
        ReportContent.OutputLF();
    }
    ReportContent.FontBold(true);
    ReportContent.Output("Cruise Temporary Dropout Requirements:");
    ReportContent.OutputLF();
    ReportContent.FontBold(false);
    for (const LabelledInput& input : CruiseInputs) {
        ReportContent.Output(input.label);
        ReportContent.OutputTab(15);
        ReportContent.Output(rightAligned(requirementText(temporary, input.bit, false), 15));
        ReportContent.OutputLF();
    }
}

void DisplayCDThrottle(ReportOutputTarget& ReportContent, SectionSource& source) {
    const ReadControlWords words = readControlWords(source, dc::Feature::HandThrottle);
    const auto slot = dc::Feature::HandThrottle;
    const SectionUnits& units = source.units();
    const auto control = [&](int row) { return source.word(FC::Entry, dc::slotOffset(row, slot)); };
    const auto speed = [&](int row) { return source.word(FS::Entry, dc::slotOffset(row, slot)); };
    const std::optional<std::uint16_t> option = words.option();

    outputSubTitle(ReportContent, "Electronic Hand Throttle Settings:");
    const bool custom = option && (*option & dc::OptionBit::Custom);
    valueLine(ReportContent,
              "Custom electronic hand throttle:", option ? flagText(custom) : std::string(Unread));
    valueLine(ReportContent,
              "Hand throttle min set speed:", rpmText(control(dc::ControlRow::MinSetSpeed)));
    valueLine(ReportContent,
              "Hand throttle max set speed:", rpmText(control(dc::ControlRow::MaxSetSpeed)));
    valueLine(ReportContent,
              "Hand throttle engine speed limit:", rpmText(speed(dc::SpeedRow::EngineSpeedLimit)));
    if (!custom) {
        valueLine(ReportContent, "Hand throttle max road speed:",
                  roadSpeedText(speed(dc::SpeedRow::DropoutSpeed), units, SpeedRounding::None));
        valueLine(ReportContent,
                  "Throttle ramp rate:", wholeRampText(speed(dc::SpeedRow::AccelRamp)));
        return;
    }
    valueLine(ReportContent, "Hand throttle max road speed:",
              roadSpeedText(speed(dc::SpeedRow::DropoutSpeed), units, SpeedRounding::Whole));
    valueLine(ReportContent, "Autoset:", bitText(option, dc::OptionBit::Autoset));
    valueLine(ReportContent,
              "Jump to minimum speed:", bitText(option, dc::OptionBit::JumpToMinimum));
    valueLine(ReportContent,
              "Single speed control:", bitText(option, dc::OptionBit::SingleSpeedControl));
    valueLine(ReportContent, "Throttle SSC rpm:", rpmText(control(dc::ControlRow::PresetSpeed)));
    if (!(*option & HoldExcluding)) {
        ptocustom::OptionBoxes boxes;
        ptocustom::fillOptions(boxes, *option);
        valueLine(ReportContent, "Hold minimum speed:",
                  flagText(boxes.isChecked(ptocustom::OptionBox::HoldMinimum)));
    }
    valueLine(ReportContent,
              "Dropout above max speed:", bitText(option, dc::OptionBit::DropoutAboveMax));
    valueLine(ReportContent, "Accel bump speed:", rpmText(speed(dc::SpeedRow::AccelBump)));
    valueLine(ReportContent, "Decel bump speed:", rpmText(speed(dc::SpeedRow::DecelBump)));
    valueLine(ReportContent, "Hold to nearest:", rpmText(speed(dc::SpeedRow::HoldToNearest)));
    valueLine(ReportContent, "Accel ramp rate:", wholeRampText(speed(dc::SpeedRow::AccelRamp)));
    valueLine(ReportContent, "Decel ramp rate:", wholeRampText(speed(dc::SpeedRow::DecelRamp)));

    const std::array<std::pair<Group, std::string_view>, 3> blocks{{
        {Group::Engagement, "Throttle Engagement Requirements:"},
        {Group::Dropout, "Throttle Dropout Requirements:"},
        {Group::TempDropout, "Throttle Temporary Dropout Requirements:"},
    }};
    for (const auto& [group, title] : blocks) {
        const auto pair = words.group(group);
        ReportContent.Output(title);
        ReportContent.OutputLF();
        for (const LabelledInput& input : ThrottleInputs)
            outputLine(ReportContent, input.label, 30, requirementText(pair, input.bit, true), 22);
    }
}

} // namespace qwl3::report

#include "ptosections.h"

#include "featuretexts.h"
#include "ptoswitches.h"
#include "reporttext.h"

#include "ptocustom/ptopair.h"
#include "ptostd/ptorules.h"
#include "tables/featurespeeddata.h"

#include <array>
#include <string>

namespace qwl3::report {

namespace {

namespace dc = ::drivectl;
namespace FC = tables::FeatureControlData;
namespace FS = tables::FeatureSpeedData;
using dc::OptionBit::Autoset;
using dc::OptionBit::Custom;
using dc::OptionBit::DropoutAboveMax;
using dc::OptionBit::JumpToMinimum;

constexpr int InstallationOffset = 164;

// The columns of a PTO's settings lines.
struct Columns {
    int width; // values of lines 1-7
    int roadLimitTab;
    int holdTab;
};
Columns columnsOf(int pto) {
    return pto == 1 ? Columns{15, 20, 59} : Columns{16, 21, 60};
}

void pairLine(ReportOutputTarget& out, int width, std::string_view leftLabel,
              const std::string& leftValue, std::string_view rightLabel,
              const std::function<std::string()>& rightValue) {
    out.Output(leftLabel);
    out.OutputTab(20);
    out.Output(rightAligned(leftValue, width));
    out.OutputTab(40);
    out.Output(rightLabel);
    out.OutputTab(60);
    out.Output(rightAligned(rightValue(), width));
    out.OutputLF();
}

// One PTO's block from its seven words as read.
void displayPto(int pto, const ReadControlWords& words, ReportOutputTarget& out,
                SectionSource& source) {
    const auto slot = static_cast<dc::Feature>(pto - 1);
    const Columns c = columnsOf(pto);
    const std::optional<std::uint16_t> option = words.option();
    const auto speed = [&](int row) { return source.word(FS::Entry, dc::slotOffset(row, slot)); };
    const auto control = [&](int row) { return source.word(FC::Entry, dc::slotOffset(row, slot)); };
    const SectionUnits& units = source.units();

    outputSubTitle(out, "PTO " + std::to_string(pto) + " Settings:");
    pairLine(out, c.width, "Custom PTO " + std::to_string(pto) + ":", bitText(option, Custom),
             "Autoset:", [&] { return bitText(option, Autoset); });
    pairLine(out, c.width, "Jump to min speed:", bitText(option, JumpToMinimum),
             "Dropout above max:", [&] { return bitText(option, DropoutAboveMax); });
    pairLine(out, c.width, "Accel bump speed:", rpmText(speed(dc::SpeedRow::AccelBump)),
             "Decel bump speed:", [&] { return rpmText(speed(dc::SpeedRow::DecelBump)); });
    pairLine(out, c.width, "Hold to nearest:", rpmText(speed(dc::SpeedRow::HoldToNearest)),
             "Accel ramp rate:", [&] { return rampText(speed(dc::SpeedRow::AccelRamp)); });
    pairLine(out, c.width, "Decel ramp rate:", rampText(speed(dc::SpeedRow::DecelRamp)),
             "Minimum set speed:", [&] { return rpmText(control(dc::ControlRow::MinSetSpeed)); });
    pairLine(out, c.width, "Maximum set speed:", rpmText(control(dc::ControlRow::MaxSetSpeed)),
             "Maximum road speed:", [&] {
                 return roadSpeedText(speed(dc::SpeedRow::DropoutSpeed), units,
                                      SpeedRounding::Whole);
             });
    pairLine(out, c.width, "Engine speed limit:", rpmText(speed(dc::SpeedRow::EngineSpeedLimit)),
             "Preset speed:", [&] { return rpmText(control(dc::ControlRow::PresetSpeed)); });

    if (dc::hasPtoRoadSpeedLimits(source.step())) {
        out.Output("Road Speed Limit:");
        out.OutputTab(c.roadLimitTab);
        out.Output(rightAligned(
            roadSpeedText(speed(dc::SpeedRow::RoadSpeedLimit), units, SpeedRounding::Whole), 15));
    }
    out.OutputTab(40);
    out.Output("Hold minimum speed:");
    out.OutputTab(c.holdTab);
    const std::optional<bool> holds =
        option ? std::optional<bool>(ptoHoldsMinimum(*option)) : std::nullopt;
    out.Output(rightAligned(flagText(holds), 16));
    out.OutputLF();

    DisplayPTOStandard(words, out);
    DisplayPTOSwitches(pto, words, out);
}

// The seven words of both PTOs of a pair, one four-byte read a row.
std::array<ReadControlWords, 2> readPair(SectionSource& source, int firstPto) {
    std::array<ReadControlWords, 2> pair;
    const auto slot = static_cast<dc::Feature>(firstPto - 1);
    for (std::size_t i = 0; i < dc::ControlWordRows.size(); ++i) {
        const std::optional<std::string> row =
            source.bytes(FC::Entry, dc::slotOffset(dc::ControlWordRows[i], slot), 4);
        if (!row)
            continue;
        pair[0].words[i] = wordOf(*row, 0);
        pair[1].words[i] = wordOf(*row, 2);
    }
    return pair;
}

void notInstalled(ReportOutputTarget& out, int pto) {
    out.FontSize("9");
    out.FontBold(true);
    out.Output("PTO " + std::to_string(pto) + " Not Installed!");
    out.OutputLF();
    out.FontSize("8");
    out.FontBold(false);
}

} // namespace

bool ptoHoldsMinimum(std::uint16_t option) {
    ptocustom::OptionBoxes boxes;
    ptocustom::fillOptions(boxes, option);
    return boxes.isChecked(ptocustom::OptionBox::HoldMinimum);
}

void DisplayPTO12(ReportOutputTarget& ReportContent, SectionSource& source) {
    const std::array<ReadControlWords, 2> pair = readPair(source, 1);
    displayPto(1, pair[0], ReportContent, source);
    displayPto(2, pair[1], ReportContent, source);
}

void DisplayPTO34(ReportOutputTarget& ReportContent, SectionSource& source) {
    const std::array<ReadControlWords, 2> pair = readPair(source, 3);
    // An assignment that could not be read decides nothing: both PTOs are printed.
    const std::optional<std::uint8_t> assignment = source.byte(FC::Entry, InstallationOffset);
    std::optional<dc::InputAssignment> inputs;
    if (assignment)
        inputs = dc::decodeInputAssignment(*assignment, 0);
    for (int pto : {3, 4}) {
        const bool installed =
            !inputs || (pto == 3 ? inputs->pto3Assigned() : inputs->pto4Assigned());
        if (installed)
            displayPto(pto, pair[static_cast<std::size_t>(pto - 3)], ReportContent, source);
        else
            notInstalled(ReportContent, pto);
    }
}

void DisplayPTOStandard(const ReadControlWords& words, ReportOutputTarget& ReportContent) {
    const auto line = [&](std::string_view label, const std::string& value) {
        ReportContent.Output(label);
        ReportContent.OutputTab(32);
        ReportContent.Output(rightAligned(value, 3));
        ReportContent.OutputLF();
    };
    const std::optional<std::uint16_t> option = words.option();
    line("Single speed control:",
         flagText(option ? std::optional<bool>(ptostd::singleSpeedShown(*option)) : std::nullopt));

    std::string parkBrake(Unread);
    const auto engagement = words.group(dc::Group::Engagement);
    const auto dropout = words.group(dc::Group::Dropout);
    if (engagement && dropout) {
        switch (ptostd::parkBrakePattern(
            {engagement->mask, engagement->state, dropout->mask, dropout->state})) {
        case ptostd::ParkBrake::Checked:
            parkBrake = YesText;
            break;
        case ptostd::ParkBrake::Unchecked:
            parkBrake = NoText;
            break;
        case ptostd::ParkBrake::Custom:
            break;
        }
    }
    line("Park brake check for PTO:", parkBrake);
}

} // namespace qwl3::report

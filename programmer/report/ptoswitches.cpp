#include "ptoswitches.h"

#include "reporttext.h"

#include <array>
#include <string>

namespace qwl3::report {

namespace {

namespace dc = ::drivectl;

struct SwitchInput {
    std::string_view label;
    std::uint16_t bit;
};

constexpr std::array<SwitchInput, 4> PtoInputs{{{"PTO 1:", dc::Input::Pto1},
                                                {"PTO 2:", dc::Input::Pto2},
                                                {"PTO 3:", dc::Input::Pto3},
                                                {"PTO 4:", dc::Input::Pto4}}};

// What differs between the four printers.
struct SwitchPrinter {
    std::array<int, 3> others; // the other PTOs, ascending
    std::string_view tempTitle;
    bool spaced; // blank lines around and between the blocks
};
constexpr std::array<SwitchPrinter, 4> Printers{{
    {{2, 3, 4}, "Temporary Dropout Requirements:", true},
    {{1, 3, 4}, "Temporary Dropout Requirements", false},
    {{1, 2, 4}, "Temporary Dropout Requirements:", false},
    {{1, 2, 3}, "Temporary Dropout Requirements:", false},
}};

constexpr int ValueWidth = 16;

std::string valueText(const std::optional<dc::RequirementWords>& words, std::uint16_t bit) {
    if (!words)
        return std::string(Unread);
    return std::string(dc::reportRequirementText(*words, bit, false));
}

} // namespace

void DisplayPTOSwitches(int pto, const ReadControlWords& words, ReportOutputTarget& ReportContent) {
    const SwitchPrinter& printer = Printers.at(static_cast<std::size_t>(pto - 1));
    const auto other = [&](int i) {
        return PtoInputs[static_cast<std::size_t>(printer.others[static_cast<std::size_t>(i)] - 1)];
    };
    const std::array<std::pair<SwitchInput, SwitchInput>, 4> lines{{
        {{"Park Brake:", dc::Input::ParkBrake}, {"Ravoror Brake:", dc::Input::ServiceBrake}},
        {{"Clutch:", dc::Input::Clutch}, other(0)},
        {other(1), other(2)},
        {{"Control 1:", dc::Input::Control1}, {"Control 2:", dc::Input::Control2}},
    }};
    const std::array<std::pair<dc::Group, std::string_view>, 3> blocks{{
        {dc::Group::Engagement, "Engagement Requirements:"},
        {dc::Group::Dropout, "Dropout Requirements:"},
        {dc::Group::TempDropout, printer.tempTitle},
    }};

    if (printer.spaced)
        ReportContent.OutputLF();
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const auto& [group, title] = blocks[b];
        if (printer.spaced && b > 0)
            ReportContent.OutputLF();
        ReportContent.Output(title);
        ReportContent.OutputLF();
        if (printer.spaced)
            ReportContent.OutputLF();
        const std::optional<dc::RequirementWords> pair = words.group(group);
        for (const auto& [left, right] : lines) {
            ReportContent.Output(left.label);
            ReportContent.OutputTab(15);
            ReportContent.Output(rightAligned(valueText(pair, left.bit), ValueWidth));
            ReportContent.OutputTab(40);
            ReportContent.Output(right.label);
            ReportContent.OutputTab(55);
            ReportContent.Output(rightAligned(valueText(pair, right.bit), ValueWidth));
            ReportContent.OutputLF();
        }
    }
    if (printer.spaced)
        ReportContent.OutputLF();
}

} // namespace qwl3::report

/*
 * Prints two report sections as label and value lines, from bytes and words that a SectionSource
 * hands out by data entry and offset. Each read gives an optional, and an empty one prints Unread
 * in its row, so a failed read does not end the section. The source's step decides which rows
 * appear. The general section also settles the Top 2 flag before its first row and leaves it in
 * the caller's variable; the vocational section neither reads nor changes that flag.
 */
#include "generalsections.h"

#include "featuretexts.h"
#include "reporttext.h"

#include "session/sessionstate.h"
#include "tables/customerdata.h"
#include "tables/optiondata.h"

#include <string>

namespace qwl3::report {

namespace {

namespace dc = ::drivectl;
namespace FC = tables::FeatureControlData;
namespace CD = tables::CustomerData;

constexpr int Top2Offset = 15;
constexpr int GeneralBitsOffset = 2;
constexpr int OverspeedOffset = 20;
constexpr int HoldPowerOffset = 22;
constexpr int EconomyTypeOffset = 24;
constexpr int SleepAlertOffset = 31;
constexpr int ServiceBrakeThresholdOffset = 34;
constexpr int Top2CruiseSwitchOffset = 36;
constexpr int AirInterlockOffset = 65;
constexpr int AirPolarityOffset = 66;
constexpr int AirAlertOffset = 67;
constexpr int AirSpeedLimitOffset = 68;
// This offset and AssignmentOffset count within FeatureControlData, Top2Offset within OptionData
// and the others within CustomerData. SetResumeOffset and GeneralBitsOffset are therefore
// different bytes although both are 2.
constexpr int SetResumeOffset = 2;
constexpr int AssignmentOffset = 164;

// This step is compared with <= and SleepAlertStep with >=, so step 16 itself forces the flag to
// false and still prints the sleep alert and brake threshold rows.
constexpr int Top2Step = 16;       // at and below: no Top 2
constexpr int SleepAlertStep = 16; // and the service brake threshold
constexpr int AirSuspensionStep = 69;

constexpr int GeneralWidth = 12;
constexpr int VocationWidth = 30;

// "YES" when the value is not 0.
std::string nonZeroText(std::optional<std::uint16_t> value) {
    return value ? flagText(*value != 0) : std::string(Unread);
}
std::string nonZeroText(std::optional<std::uint8_t> value) {
    return value ? flagText(*value != 0) : std::string(Unread);
}
std::optional<std::uint16_t> firstByte(const std::optional<std::string>& bytes) {
    if (!bytes)
        return std::nullopt;
    // Going through unsigned char keeps a high byte positive: 0xA0 becomes 160, where a signed
    // char would widen to 0xFFA0.
    return static_cast<unsigned char>((*bytes)[0]);
}

} // namespace

std::string_view switchSettingText(std::uint8_t nibble) {
    // The cases test the result of assignedWire, not the nibble itself. A result other than 1, 2,
    // 4 or 8 gives the factory text. The views point at literals, so they stay valid for the
    // caller.
    switch (dc::assignedWire(nibble)) {
    case 1:
        return "Engine Brake Low (VJ1-12)";
    case 2:
        return "Spare (VJ1-16)";
    case 4:
        return "Auxiliary (VJ1-14)";
    case 8:
        return "Fan Clutch Override (VJ1-15)";
    default:
        return "Factory Setting (Default)";
    }
}

void DisplayCDGen(ReportOutputTarget& ReportContent, SectionSource& source, bool& Top2Installed) {
    const int step = source.step();
    // At these steps OptionData is not read at all, so this row choice cannot depend on a failed
    // read.
    if (step <= Top2Step) {
        Top2Installed = false;
    } else if (const auto top2 = source.byte(tables::OptionData::Entry, Top2Offset)) {
        Top2Installed = *top2 != 0;
    }
    // The flag changes three rows: when set, the lower gear row is left out, the hold power row
    // prints NA and the cruise switch row is added.
    const bool top2 = Top2Installed;
    const SectionUnits& units = source.units();
    const auto line = [&](std::string_view label, const std::string& value, int column = 50) {
        outputLine(ReportContent, label, column, value, GeneralWidth);
    };
    const auto customerByte = [&](int offset) { return source.byte(CD::Entry, offset); };
    const auto customerWord = [&](int offset) { return source.word(CD::Entry, offset); };

    outputSubTitle(ReportContent, "General Features:");
    // One read serves the three rows that test b2, so if it fails they all print Unread.
    const std::optional<std::uint16_t> b2 =
        firstByte(source.bytes(CD::Entry, GeneralBitsOffset, 2));
    if (!top2)
        line("Lower gear road speed limit option:", bitText(b2, 0x20));
    line("Delay engine brake application in cruise:", bitText(b2, 0x02));
    line("Low idle adjust with switches:", bitText(b2, 0x01));
    // With the flag set the word is not even requested. NA means the row does not apply, while
    // Unread stands for a failed read.
    line("Hold electrical power on until vehicle stopped:",
         top2 ? std::string("NA") : nonZeroText(customerWord(HoldPowerOffset)));
    if (top2)
        line("Cruise ON/OFF Switch Disables Super 10 Top 2:",
             nonZeroText(customerByte(Top2CruiseSwitchOffset)));
    if (step >= SleepAlertStep) {
        // The sense is inverted: a stored 0 prints as enabled.
        const auto alert = customerByte(SleepAlertOffset);
        line("Enable sleep mode alert:", alert ? flagText(*alert == 0) : std::string(Unread));
    }
    const std::string& economy = units.economy;
    const auto economyType = customerByte(EconomyTypeOffset);
    // The unit name goes into both label and value, so with "mpg" a stored 0 prints "Total mpg"
    // and any other value "Driving mpg".
    line("Display " + economy + " type:",
         economyType ? (*economyType == 0 ? "Total " : "Driving ") + economy : std::string(Unread));
    line("Engine overspeed fault threshold:", rpmText(customerWord(OverspeedOffset)));
    if (step >= SleepAlertStep)
        line("Ravoror brake fault threshold with engine:",
             roadSpeedText(customerWord(ServiceBrakeThresholdOffset), units, SpeedRounding::Whole));
    // The rows below exist from step 69 on. A row meant for earlier steps too has to go above this
    // return.
    if (step < AirSuspensionStep)
        return;
    line("Enable Air Suspension Speed Interlock:", nonZeroText(customerByte(AirInterlockOffset)));
    line("Air Suspension Polarity:", nonZeroText(customerByte(AirPolarityOffset)));
    line("Air Suspension Active Dashboard Alert:", nonZeroText(customerByte(AirAlertOffset)));
    line("Road Speed Limit when Air Suspension Active:",
         roadSpeedText(customerWord(AirSpeedLimitOffset), units, SpeedRounding::OneDecimal), 55);
}

void DisplayCDGen(ReportOutputTarget& ReportContent, SectionSource& source) {
    // The session's own flag is passed by reference, so printing this section updates it for the
    // rest of the program.
    DisplayCDGen(ReportContent, source, session::sessionState().InstalledComponents.Top2Installed);
}

void DisplayCDVocation(ReportOutputTarget& ReportContent, SectionSource& source) {
    const int step = source.step();
    const std::optional<std::uint8_t> optionByte = source.byte(FC::Entry, SetResumeOffset);
    // The byte is widened so that v and b2 reach bitText as the same type.
    const std::optional<std::uint16_t> v =
        optionByte ? std::optional<std::uint16_t>(*optionByte) : std::nullopt;
    const std::optional<std::uint16_t> b2 =
        firstByte(source.bytes(CD::Entry, GeneralBitsOffset, 2));
    const std::optional<std::string> assignment = source.bytes(FC::Entry, AssignmentOffset, 2);
    const auto line = [&](std::string_view label, const std::string& value) {
        outputLine(ReportContent, label, ValueColumn, value, VocationWidth);
    };
    // Takes one of the two switch settings packed in a byte: shift 0 gives the low nibble, shift 4
    // the high one. If the first byte is 0x84, PTO 3 gets 4 and PTO 4 gets 8.
    const auto nibbleText = [&](std::size_t byte, int shift) {
        if (!assignment)
            return std::string(Unread);
        const auto value = static_cast<unsigned char>((*assignment)[byte]);
        return std::string(switchSettingText(static_cast<std::uint8_t>((value >> shift) & 0x0F)));
    };

    // Size and weight stay in force on a target that keeps them, so they are set back to 8 and
    // plain before the rows. The second line end leaves a blank line under the heading.
    ReportContent.FontSize("9");
    ReportContent.FontBold(true);
    ReportContent.Output("Vocational Features:");
    ReportContent.OutputLF();
    ReportContent.OutputLF();
    ReportContent.FontSize("8");
    ReportContent.FontBold(false);
    line("Set/Resume switch state:",
         v ? std::string(*v & 0x01 ? "Set/Accel Resume/Decel" : "Set/Decel Resume/Accel")
           : std::string(Unread));
    // Inverted like the sleep alert: the inhibit is reported as on when bit 0x02 is clear.
    line("Inhibit cruise with PTO on:", v ? flagText(!(*v & 0x02)) : std::string(Unread));
    line("Single press of resume to accel:", bitText(v, 0x08));
    if (dc::hasInitialSetByResume(step))
        line("Initial set using resume switch:", bitText(v, 0x04));
    line("Driveshaft PTO2 option:", bitText(b2, 0x04));
    line("Set/Resume fault diagnostic:", bitText(b2, 0x08));
    line("PTO 3 switch setting:", nibbleText(0, 0));
    line("PTO 4 switch setting:", nibbleText(0, 4));
    line("Control 1 switch setting:", nibbleText(1, 0));
    line("Control 2 switch setting:", nibbleText(1, 4));
}

} // namespace qwl3::report

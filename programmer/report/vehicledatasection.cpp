#include "vehicledatasection.h"

#include "reporttext.h"

#include "session/dalform.h"
#include "session/dalformdlldeclarations.h"
#include "session/sessionstate.h"

#include "codec/cp1252.h"
#include "tables/fleetdata.h"
#include "tables/identificationdata.h"
#include "tables/optiondata.h"
#include "tables/vehicledata.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace qwl3::report {

namespace {

namespace VD = tables::VehicleData;

constexpr double StoredPerMph = 412;
constexpr double CountsPerVolt = 55.5556;
constexpr int TransmissionModelOffset = 54;
constexpr int TransmissionModelLength = 20;
constexpr int VehicleDataTop2Step = 16; // at this step and below no Top 2 is read
constexpr int TorqueStep = 28;          // transmission model and torque limiting
constexpr int BrakeStep = 69;           // engine brake and driver incentive blocks
constexpr int GearRatioEntry = 592;     // RAM monitor: the gear ratio fault is offered

std::optional<std::string> readBytes(int entry, int offset, int length) {
    return readVehicleBytes(entry, offset, length);
}

std::optional<unsigned> readNumber(const tables::Parameter& p) {
    return readVehicleNumber(p.entry, p.offset, tables::width(p));
}

template <class F> std::optional<std::string> readAs(const tables::Parameter& p, F text) {
    const auto value = readNumber(p);
    if (!value)
        return std::nullopt;
    return text(*value);
}

// The section's lines on one target; a value that could not be read prints "N/A".
class VehicleDataLines {
public:
    VehicleDataLines(ReportOutputTarget& target, UnreadValues& unread)
        : target_(target), unread_(unread) {}

    void value(std::string_view label, const std::optional<std::string>& text, int width = 16,
               bool indented = false, int column = ValueColumn) {
        if (!text)
            unread_.note();
        outputLine(target_, label, column, text ? *text : std::string(Unread), width, indented);
    }
    void text(std::string_view line) {
        target_.Output(line);
        target_.OutputLF();
    }
    void unread() { unread_.note(); }

private:
    ReportOutputTarget& target_;
    UnreadValues& unread_;
};

std::optional<std::string> onOff(const tables::Parameter& p) {
    return readAs(p, [](unsigned v) { return yesNo(v != 0); });
}

std::optional<std::string> percent(const tables::Parameter& p) {
    return readAs(p, [](unsigned v) { return Str(v) + " %"; });
}

std::optional<std::string> volts(const tables::Parameter& p) {
    return readAs(p, [](unsigned v) { return voltsText(v); });
}

std::optional<std::string> carrierRatio() {
    return readAs(VD::CarrierRatio, [](unsigned v) { return ratioText(v); });
}

std::optional<std::string> tireSize(const VehicleUnits& units) {
    return readAs(VD::TireRevsPerMile, [&](unsigned v) { return tireSizeText(v, units); });
}

void printVoltages(VehicleDataLines& lines) {
    lines.value("Battery low voltage threshold:", volts(VD::BatteryLowVoltage));
    lines.value("Alternator low voltage fault threshold:", volts(VD::AlternatorLowVoltage));
    lines.value("Alternator high voltage fault threshold:", volts(VD::AlternatorHighVoltage));
}

// Top 2 from the option byte when the step has it; the program-wide flag keeps its value when
// the byte cannot be read.
void refreshTop2(VehicleDataLines& lines, int step) {
    bool& top2 = session::sessionState().InstalledComponents.Top2Installed;
    if (step <= VehicleDataTop2Step) {
        top2 = false;
        return;
    }
    const auto byte = readNumber(tables::OptionData::Top2);
    if (byte)
        top2 = *byte != 0;
    else
        lines.unread();
}

// Both driver incentive bytes read and their AND not 0; a byte that cannot be read is noted.
bool incentiveBlockDue(VehicleDataLines& lines) {
    const auto option = readNumber(tables::OptionData::DriverIncentive);
    const auto fleet = option ? readNumber(tables::FleetData::DriverIncentive) : std::nullopt;
    if (!option || !fleet) {
        lines.unread();
        return false;
    }
    return (*option & *fleet) != 0;
}

std::optional<std::string> gearRatioFault() {
    if (!session::Get_From_Table255(GearRatioEntry, 1, 2))
        return std::nullopt;
    if (session::TakeWordLE() == 0)
        return "NA";
    return onOff(VD::IncorrectGearRatioFault);
}

} // namespace

std::optional<std::string> readVehicleBytes(int entry, int offset, int length) {
    const session::TableText read = session::Get_From_Table(entry, offset, length);
    if (!read || read.text.size() != static_cast<std::size_t>(length))
        return std::nullopt;
    return read.text;
}

std::optional<unsigned> readVehicleNumber(int entry, int offset, int width) {
    const auto bytes = readVehicleBytes(entry, offset, width);
    if (!bytes)
        return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = bytes->size(); i > 0; --i)
        value = value << 8 | static_cast<unsigned char>((*bytes)[i - 1]);
    return value;
}

VehicleUnits currentVehicleUnits() {
    const session::SessionState& s = session::sessionState();
    VehicleUnits u;
    u.distance = s.UnitNames.Distance;
    u.speed = s.UnitNames.Speed;
    u.acceleration =
        s.UnitNames.Acceleration.empty() ? s.UnitNames.Speed + "/sec" : s.UnitNames.Acceleration;
    u.torque = s.UnitNames.Torque;
    u.distanceFactor = s.UnitFactors.Distance;
    u.torqueFactor = s.UnitFactors.Torque;
    return u;
}

std::string controllerText(std::string_view bytes) {
    std::string text(bytes);
    std::replace_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }, ' ');
    return text;
}

double storedSpeed(unsigned stored, const VehicleUnits& units) {
    return stored / StoredPerMph * static_cast<float>(units.distanceFactor);
}

std::string speedLimitText(unsigned stored, const VehicleUnits& units, const QLocale& locale) {
    std::string number =
        regionalNumber(session::RoundToDecimals(storedSpeed(stored, units), 1), 1, locale);
    if (number.size() > 1 && number[0] == '0')
        number.erase(0, 1);
    return number + " " + units.speed;
}

std::string wholeSpeedText(unsigned stored, const VehicleUnits& units) {
    return Str(session::RoundToInteger(storedSpeed(stored, units))) + " " + units.speed;
}

std::string tenthSpeedText(unsigned stored, const VehicleUnits& units, std::string_view unit) {
    return Str(session::RoundToDecimals(storedSpeed(stored, units), 1)) + " " + std::string(unit);
}

std::string tireSizeText(unsigned revsPerMile, const VehicleUnits& units) {
    return Str(session::RoundToInteger(revsPerMile / static_cast<float>(units.distanceFactor))) +
           " revs/" + units.distance;
}

std::string voltsText(unsigned stored) {
    return Str(session::RoundToDecimals(stored / CountsPerVolt, 1)) + " volts";
}

std::string ratioText(unsigned stored, const QLocale& locale) {
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = plain.toString(stored / 100.0, 'g', 15);
    text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
    return platform::utf8ToCp1252(text.toStdString());
}

std::string torqueText(unsigned stored, const VehicleUnits& units) {
    return Str(session::RoundToInteger(stored * static_cast<float>(units.torqueFactor))) + " " +
           units.torque;
}

std::string gearRatioText(unsigned stored) {
    return Str(static_cast<float>(stored) / 100.0f, true);
}

std::string rampText(unsigned stored) {
    return Str(static_cast<float>(stored) / 12.0f, true) + " sec";
}

void DisplayVehicleData(ReportOutputTarget& target, UnreadValues& unread) {
    outputSubTitle(target, "Vehicle Data Settings:");
    session::SessionState& s = session::sessionState();
    const VehicleUnits units = currentVehicleUnits();
    const int step = s.KDOR_Step_Number;
    VehicleDataLines lines(target, unread);
    if (s.InstalledComponents.OtherMakeEngine) {
        lines.value("Carrier Ratio:", carrierRatio());
        lines.value("Tire Size:", tireSize(units));
        printVoltages(lines);
        lines.text("Cummins Engine Installed");
        return;
    }
    refreshTop2(lines, step);
    const bool top2 = s.InstalledComponents.Top2Installed;

    const auto unitId = readBytes(VD::Entry, VD::UnitId.offset, VD::UnitId.length);
    lines.value("Unit ID Number:",
                unitId ? std::optional(trimmed(controllerText(*unitId))) : std::nullopt);
    if (top2)
        lines.text("Super 10 Top 2 Transmission Installed");
    else if (s.InstalledComponents.AllisonInstalled)
        lines.text("Allison Transmission Installed");
    else
        lines.text("Manual Transmission Installed");
    if (step >= TorqueStep) {
        const auto model = readBytes(tables::IdentificationData::Entry, TransmissionModelOffset,
                                     TransmissionModelLength);
        lines.value("Transmission Model:",
                    model ? std::optional(controllerText(*model)) : std::nullopt, 20, false, 46);
    }
    lines.value("Transmission Top Gear Ratio:",
                readAs(VD::TopGearRatio, [](unsigned v) { return ratioText(v); }));
    lines.value("Carrier Ratio:", carrierRatio());
    lines.value("Tire Size:", tireSize(units));
    lines.value("Road Speed Pickup Teeth:", readAs(VD::RoadSpeedPickupTeeth, [](unsigned v) {
                    return Str(v) + " pulses/rev";
                }));
    lines.value("Road Speed Limit:",
                readAs(VD::RoadSpeedLimit, [&](unsigned v) { return speedLimitText(v, units); }));
    if (!top2)
        lines.value("Low Gear RSL:", readAs(VD::LowGearRoadSpeedLimit,
                                            [&](unsigned v) { return wholeSpeedText(v, units); }));
    lines.value("Engine Load Threshold for no " + units.speed + " signal:",
                percent(VD::NoSpeedSignalLoadThreshold));
    lines.value("Failed " + units.speed + " sensor engine power limit:",
                percent(VD::FailedSensorPowerLimit));
    printVoltages(lines);
    lines.value("Cruise Button Bonus enabled:", onOff(VD::CruiseButtonBonus));
    lines.value("Detect loss of signal from " + units.speed + " sensor:",
                onOff(VD::DetectSpeedSignalLoss));
    lines.value("Limit power if no signal from " + units.speed + " sensor:",
                onOff(VD::LimitPowerOnNoSpeedSignal));
    lines.value("Limit power if electrical fault from " + units.speed + " sensor:",
                onOff(VD::LimitPowerOnSensorFault));

    if (step >= TorqueStep) {
        lines.text("Electronic Torque Limiting Parameters:");
        lines.value(
            "Customer Torque Limit:",
            readAs(VD::CustomerTorqueLimit, [&](unsigned v) { return torqueText(v, units); }), 16,
            true);
        lines.value("Customer Torque Limit Gear Ratio:",
                    readAs(VD::TorqueLimitGearRatio, [](unsigned v) { return gearRatioText(v); }),
                    16, true);
        lines.value("Torque Limit Ramp Up Time:",
                    readAs(VD::TorqueLimitRampUp, [](unsigned v) { return rampText(v); }), 16,
                    true);
        lines.value("Torque Limit with PTO:",
                    readAs(VD::TorqueLimitWithPto, [](unsigned v) { return yesNo(v == 0); }), 16,
                    true);
        lines.value("Enable Fault if Incorrect Gear Ratio:", gearRatioFault(), 16, true);
    }
    if (step < BrakeStep)
        return;
    const auto tenth = [&](const tables::Parameter& p, const std::string& unit) {
        return readAs(p, [&](unsigned v) { return tenthSpeedText(v, units, unit); });
    };
    lines.text("Engine Brake Parameters:");
    lines.value("Engine Brake Engagement Delay in Cruise:",
                tenth(VD::EngineBrakeEngageDelay, units.speed), 16, true);
    lines.value("Engine Brake Disengagement Delay in Cruise:",
                tenth(VD::EngineBrakeDisengageDelay, units.speed), 15, true);
    if (!incentiveBlockDue(lines))
        return;
    lines.text("Driver Incentive Parameters:");
    lines.value("Incentive Increase in Road Speed Limit:",
                tenth(VD::IncentiveSpeedIncrease, units.speed), 16, true);
    lines.value("Penalty Decrease in Road Speed Limit:",
                tenth(VD::PenaltySpeedDecrease, units.speed), 16, true);
    lines.value("Speed Limit Adjustment Rate:", tenth(VD::SpeedLimitAdjustRate, units.acceleration),
                16, true);
}

} // namespace qwl3::report

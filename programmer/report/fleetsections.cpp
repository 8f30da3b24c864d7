/*
 * Prints the fleet sections of the report: theft deterrence, display and trip settings, incident
 * log triggers and the driver incentive summary. A Reader fetches one parameter at a time and
 * notes a failure; map() applies the formatting to a value that was read, and line() prints the
 * text or "N/A". The unit names and factors are taken from the session at the start of each
 * section. In the theft and trip sections the session's step number decides which rows appear, and
 * some rows depend on the value of an earlier one.
 */
#include "fleetsections.h"

#include "reporttext.h"

#include "drivectl/featuretables.h"
#include "fleet/fleetvocabulary.h"

#include "session/dalform.h"
#include "session/dalformdlldeclarations.h"
#include "session/sessionstate.h"

#include "tables/featurecontroldata.h"
#include "tables/fleetdata.h"
#include "tables/optiondata.h"
#include "tables/oxdprogrammingoptions.h"
#include "tables/vehicledata.h"

namespace qwl3::report {

namespace {

namespace FD = tables::FleetData;
namespace OD = tables::OptionData;
namespace OXD = tables::OxdProgrammingOptions;
using fleet::CodedText;
using Text = std::optional<std::string>;

constexpr double SpeedCountsPerMph = drivectl::RoadSpeedCountsPerMph;
constexpr int PredictiveOilChangeEntry = 731; // RAM monitor: 1 when enabled
// VehicleData's road speed limit as the controller has adjusted it (read only).
constexpr tables::Parameter AdjustedRoadSpeedLimit{.name = "AdjustedRoadSpeedLimit",
                                                   .entry = tables::VehicleData::Entry,
                                                   .offset = 64,
                                                   .kind = tables::Kind::Word,
                                                   .scale = SpeedCountsPerMph,
                                                   .unit = tables::Unit::Speed};

// The step numbers from which groups of rows are printed. The comparisons are "at least", so a
// higher step keeps the rows of the lower ones: step 36 also prints the rows for 16 and 28.
constexpr int TripOxdStep = 16;
constexpr int SweetSpotStep = 28;
constexpr int OptionRowsStep = 36;
constexpr int IncentiveStep = 69;

// Reads one value at a time and notes the section when a read fails.
class Reader {
public:
    explicit Reader(UnreadValues& unread) : unread_(unread) {}

    // The parameter's bytes, nullopt when they could not be read.
    std::optional<std::string> bytes(const tables::Parameter& p) {
        // The width comes from the parameter's description, so a change of its kind also changes
        // how much is read.
        const int n = tables::width(p);
        const session::TableText read = session::Get_From_Table(p.entry, p.offset, n);
        // The size must match exactly; a short or long reply is treated as unread, so rawValue
        // gets the number of bytes it expects.
        if (!read || read.text.size() != static_cast<std::size_t>(n)) {
            unread_.note();
            return std::nullopt;
        }
        return read.text;
    }
    // The raw value (signed where the parameter is).
    std::optional<std::int64_t> raw(const tables::Parameter& p) {
        const auto b = bytes(p);
        if (!b)
            return std::nullopt;
        return tables::rawValue(p, *b);
    }
    // A byte at a table offset (a parameter that owns only some of its bits reads whole).
    std::optional<std::int64_t> byte(int entry, int offset) {
        return raw(tables::Parameter{.name = "", .entry = entry, .offset = offset});
    }
    // A one-byte RAM-monitor value.
    std::optional<std::int64_t> ramByte(int index) {
        // RAM-monitor values come by index and not by table offset, so this read notes its own
        // failure and does not pass through bytes().
        const auto value = session::RamMonitorNumber(index, 3);
        if (!value)
            unread_.note();
        return value;
    }

private:
    UnreadValues& unread_;
};

// The formatter is not called for a missing value, so the text functions below need no case for
// one.
template <class T, class F> Text map(const std::optional<T>& value, F f) {
    if (!value)
        return std::nullopt;
    return f(*value);
}

// Prints "N/A" without noting it, because the Reader already noted the failed read. A caller that
// passes nullopt for a value it did not try to read depends on the earlier failure having been
// noted.
void line(ReportOutputTarget& target, std::string_view label, const Text& value,
          int column = ValueColumn, int width = 24) {
    outputLine(target, label, column, value ? std::string_view(*value) : Unread, width);
}

std::string percentText(std::int64_t value) {
    return Str(static_cast<double>(value)) + " %";
}
std::string numberText(std::int64_t value) {
    return Str(static_cast<double>(value));
}
std::string msecsText(std::int64_t value) {
    return Str(static_cast<double>(value)) + " msecs";
}
std::string coded(std::span<const CodedText> texts, std::int64_t code) {
    return fleet::textOrUnknown(texts, code);
}
// True when at least one bit of the mask is set; the other bits of the shared byte do not matter.
std::string bit(std::int64_t byte, unsigned mask) {
    return yesNo((byte & mask) != 0);
}

} // namespace

// The values are matched by position, so their order has to follow the members of ReportUnits.
// Several of them have the same type, and a swap would go unnoticed by the compiler.
ReportUnits currentUnits() {
    const session::SessionState& s = session::sessionState();
    return {s.UnitNames.Distance,         s.UnitNames.Speed,
            s.UnitNames.Economy,          s.UnitFactors.Distance,
            s.UnitFactors.DistanceFromKm, s.UnitFactors.Economy};
}

// The raw value is in tenths: 125 is 12.5 before the unit factor, and the product is rounded to
// one decimal.
std::string theftDistanceText(std::uint16_t raw, const ReportUnits& u) {
    return Str(session::RoundToDecimals(raw / 10.0 * u.distanceFactor, 1)) + " " + u.distance;
}

// The raw value is in tenths of a second: 3000 / 10 / 60 prints as 5 minutes. Delay values use
// whole seconds and go through delayMinutesText instead.
std::string theftTimeText(std::uint16_t raw) {
    return Str(raw / 10.0 / 60.0, true) + " mins";
}

// The raw value is in whole seconds, so 90 prints as 1.5 minutes.
std::string delayMinutesText(std::uint16_t raw) {
    return Str(raw / 60.0, true) + " mins";
}

// Rounds to a whole number after the conversion to the unit shown. The trigger section uses
// exactSpeedText, which keeps the fraction.
std::string speedText(double raw, const ReportUnits& u) {
    return Str(session::RoundToInteger(raw / SpeedCountsPerMph * u.distanceFactor)) + " " + u.speed;
}

std::string exactSpeedText(double raw, const ReportUnits& u) {
    // Single precision, as the value is printed: counts to mph, then to the unit shown.
    const float mph = static_cast<float>(raw) / static_cast<float>(SpeedCountsPerMph);
    return Str(mph * static_cast<float>(u.distanceFactor), true) + " " + u.speed;
}

// Eight counts make one rpm: 16804 prints as 2100.5 rpm.
std::string rpmText(double raw) {
    return Str(raw / 8.0, true) + " rpm";
}

// The raw value is in hundredths: 650 is 6.5 before the economy factor. Rounding to two decimals
// follows the conversion.
std::string economyText(std::uint16_t raw, const ReportUnits& u) {
    return Str(session::RoundToDecimals(raw / 100.0 * u.economyFactor, 2)) + " " + u.economy;
}

// The raw value is in hundredths of a kilometre, hence the factor from km and not the distance
// factor used by the other texts.
std::string sampleSizeText(std::uint16_t raw, const ReportUnits& u) {
    return Str(session::RoundToDecimals(raw / 100.0 * u.distanceFromKm, 2)) + " " + u.distance;
}

// A group counts just when all of its bits are set. The owner group also needs the maintenance
// reset to be on; if that is unknown the answer is unknown, and if it is off the word is still
// tested for the fleet group. Without the owner bits the reset value plays no part, so a failed
// read of it does no harm there.
std::optional<std::string> oxdGroupText(std::uint16_t w, std::optional<bool> resetMaintenance) {
    const bool ownerMask = (w & OXD::OwnerOperatorGroup) == OXD::OwnerOperatorGroup;
    if (ownerMask) {
        if (!resetMaintenance)
            return std::nullopt;
        if (*resetMaintenance)
            return "Owner/Operator Programming Group";
    }
    if ((w & OXD::FleetGroup) == OXD::FleetGroup)
        return "Fleet Programming Group";
    return "NO OPTIONS";
}

void DisplayFleetTheft(ReportOutputTarget& ReportContent, UnreadValues& unread) {
    ReportOutputTarget& out = ReportContent;
    Reader read(unread);
    const ReportUnits u = currentUnits();
    const int step = session::sessionState().KDOR_Step_Number;

    outputSubTitle(out, "Theft Deterrence Features:");
    // Both driver ID lines come from this one byte, so a failure is noted once while both lines
    // print "N/A".
    const auto flags = read.byte(FD::Entry, FD::TheftDemandIdToOperate.offset);
    line(out, "Demand driver ID to operate:", map(flags, [](std::int64_t b) {
             return bit(b, FD::TheftDemandIdToOperate.mask);
         }));
    line(out, "Demand driver ID to continue running beyond 30 secs.:",
         map(flags, [](std::int64_t b) { return bit(b, FD::TheftDemandIdToRun.mask); }));
    // The stored record length is one more than the ID length: a raw 7 prints as 6.
    line(out, "Driver ID length:", map(read.raw(FD::DriverIdRecordLength), [](std::int64_t b) {
             return numberText(b - 1);
         }));
    line(out, "Number of ID attempts allowed:", map(read.raw(FD::DriverIdAttempts), numberText));
    // The Reader returns a signed 64-bit value; the text function takes the 16-bit word, hence the
    // cast.
    const auto distance = [&u](std::int64_t w) {
        return theftDistanceText(static_cast<std::uint16_t>(w), u);
    };
    line(out,
         "Theft distance before shutdown:", map(read.raw(FD::TheftShutdownDistance), distance));
    line(out, "Theft distance remaining after shutdown lamp on:",
         map(read.raw(FD::TheftLampDistance), distance));
    line(out, "Theft time before shutdown:", map(read.raw(FD::TheftShutdownTime), [](auto w) {
             return theftTimeText(static_cast<std::uint16_t>(w));
         }));
    line(out, "Mechanic % of power limit:", map(read.raw(FD::MechanicPowerLimit), percentText));
    if (step >= TripOxdStep)
        line(out, "Mechanic road speed limit:",
             map(read.raw(FD::MechanicRoadSpeedLimit),
                 [&u](std::int64_t w) { return speedText(static_cast<double>(w), u); }));
    line(out,
         "% power limit before shutdown:", map(read.raw(FD::PreShutdownPowerLimit), percentText));
    line(out, "% power limit if no ID:", map(read.raw(FD::NoIdPowerLimit), percentText));
}

namespace {

// Rows 10 to 12 of the trip section: the Predictive Oil Change reset and Sentrix, behind the
// option bytes and the RAM-monitor entry.
void optionRows(ReportOutputTarget& out, Reader& read) {
    // Both conditions are read before either is judged, because one known to be off settles the
    // matter even if the other could not be read.
    const auto poc = read.byte(OD::Entry, OD::PredictiveOilChange.offset);
    const auto pocRam = read.ramByte(PredictiveOilChangeEntry);
    // Off means read and not 1. An unread value does not count as off, so the row then stays
    // visible as "N/A".
    const bool pocOff = (poc && *poc != 1) || (pocRam && *pocRam != 1);
    if (!pocOff) {
        // Neither condition is known to be off, but at least one is unread, so whether the row
        // applies cannot be told and it prints "N/A".
        if (!poc || !pocRam) {
            line(out, "Reset Predictive Oil Change via Override Switch:", std::nullopt);
        } else {
            // A third condition behind the first two: 1 prints the setting, another value drops
            // the row, and a failed read prints "N/A".
            const auto second = read.byte(OD::Entry, OD::MaintenanceOption.offset);
            if (!second)
                line(out, "Reset Predictive Oil Change via Override Switch:", std::nullopt);
            else if (*second == 1)
                line(out, "Reset Predictive Oil Change via Override Switch:",
                     map(read.raw(FD::PocResetViaSwitch),
                         [](std::int64_t b) { return yesNo(b == 1); }));
        }
    }

    // A known value other than 1 drops both Sentrix rows. An unread one lets them print.
    const auto sentrix = read.byte(OD::Entry, OD::Sentrix.offset);
    if (sentrix && *sentrix != 1)
        return;
    // With the option byte unread the setting itself is not asked for; the empty value goes
    // straight to "N/A".
    const auto enabled = sentrix ? read.raw(FD::SentrixEnabled) : std::nullopt;
    line(out, "Sentrix Enabled:", map(enabled, [](std::int64_t b) { return yesNo(b == 1); }));
    // When the feature is read as off, the threshold row is left out. When the setting is unread,
    // the threshold row appears as "N/A" without a further read.
    if (enabled && *enabled != 1)
        return;
    const auto threshold = enabled ? read.raw(FD::SentrixLowFuelThreshold) : std::nullopt;
    line(out, "Sentrix Low Fuel Level Warning Threshold:", map(threshold, percentText));
}

} // namespace

// Prints the display and trip rows in a fixed order. The caller passes tripInfoWasOn because that
// setting cannot be read back from the controller while the screen is shown.
void DisplayFleetTrip(ReportOutputTarget& ReportContent, UnreadValues& unread, bool tripInfoWasOn) {
    ReportOutputTarget& out = ReportContent;
    Reader read(unread);
    const ReportUnits u = currentUnits();
    const int step = session::sessionState().KDOR_Step_Number;
    const auto economy = [&u](std::int64_t w) {
        return economyText(static_cast<std::uint16_t>(w), u);
    };
    const auto yesWhenOne = [](std::int64_t b) { return yesNo(b == 1); };

    outputSubTitle(out, "Display and Trip Parameters:");
    line(out, "Vehicle display type:", map(read.raw(FD::VehicleDisplayType), [](std::int64_t c) {
             return coded(fleet::DisplayTypeTexts, c);
         }));
    // This byte also answers the two O.X.D. reset rows below, so it is read once and each row
    // tests its own mask.
    const auto resets = read.byte(FD::Entry, FD::AdvanceTripViaDisplay.offset);
    line(out, "Advance to next trip via display:", map(resets, [](std::int64_t b) {
             return bit(b, FD::AdvanceTripViaDisplay.mask);
         }));
    // Kept outside the block because the programming options row needs it later. That row starts
    // at step 28, so the read at step 16 and up has been tried by then.
    std::optional<std::int64_t> resetMaintenance;
    if (step >= TripOxdStep) {
        line(out, "Reset Quenbar via O.X.D.:", map(resets, [](std::int64_t b) {
                 return bit(b, FD::ResetQuenbarViaOxd.mask);
             }));
        line(out, "Reset driver trip via O.X.D.:", map(resets, [](std::int64_t b) {
                 return bit(b, FD::ResetDriverTripViaOxd.mask);
             }));
        resetMaintenance = read.raw(FD::ResetMaintenanceViaOxd);
        line(out, "Reset maintenance via O.X.D.:", map(resetMaintenance, yesWhenOne));
        // While the screen is shown the controller holds 0 in place of a byte that was on.
        line(out, "Display trip information on the O.X.D.:",
             tripInfoWasOn ? Text("YES") : map(read.raw(FD::TripInfoOnOxd), yesWhenOne));
    }
    if (step >= SweetSpotStep) {
        // The stored value is inverted: 0 means enabled and prints "YES".
        line(out, "Enable Sweet Spot Indicator on the O.X.D.:",
             map(read.raw(FD::SweetSpotIndicator), [](std::int64_t b) { return yesNo(b == 0); }));
        const auto mask = read.raw(OXD::OxdProgrammingMask);
        // Stays empty when the reset setting was not read, so that oxdGroupText can tell unknown
        // from off.
        std::optional<bool> resetOn;
        if (resetMaintenance)
            resetOn = *resetMaintenance == 1;
        // Column 42 and width 32 make room for "Owner/Operator Programming Group", which is 32
        // characters long.
        line(out, "OXD Programming Options:",
             mask ? oxdGroupText(static_cast<std::uint16_t>(*mask), resetOn) : std::nullopt, 42,
             32);
    }
    if (step >= OptionRowsStep)
        optionRows(out, read);
    if (step >= TripOxdStep)
        line(out, "Request driver name at every startup:",
             map(read.raw(FD::RequestDriverNameAtStartup), yesWhenOne));
    const auto blackout = read.raw(FD::BlackoutEnabled);
    line(out, "Blackout enabled:", map(blackout, yesWhenOne));
    // The hours are printed when the blackout is on or unknown. When it is unknown, the helper
    // returns nullopt without reading them; when it is off, both rows are left out.
    if (!blackout || *blackout == 1) {
        const auto hour = [&](const tables::Parameter& p) -> Text {
            if (!blackout)
                return std::nullopt;
            return map(read.raw(p), [](std::int64_t h) { return fleet::HourLabel(int(h)); });
        };
        line(out, "Alert blackout start time: (GMT)", hour(FD::BlackoutStartHour));
        line(out, "Alert blackout stop time: (GMT)", hour(FD::BlackoutStopHour));
    }
    // The label contains the economy unit, so the row is put together by hand; the column and the
    // width of 24 repeat the defaults of line() to keep the values aligned.
    out.Output("Fleet ");
    out.Output(u.economy);
    out.Output(" target:");
    out.OutputTab(ValueColumn);
    // From step 69 on the target comes from a different parameter, so the step decides which one
    // is read.
    const auto target = read.raw(step >= IncentiveStep ? FD::FleetFuelEconomyTargetFrom69
                                                       : FD::FleetFuelEconomyTarget);
    out.Output(rightAligned(target ? economy(*target) : std::string(Unread), 24));
    out.OutputLF();
    line(out, "Data save mode:", map(read.raw(FD::DataSaveMode), [](std::int64_t c) {
             return coded(fleet::DataSaveModeTexts, c);
         }));
    if (step >= IncentiveStep) {
        line(out, "Driver Incentive:", map(read.raw(FD::DriverIncentive), [](std::int64_t c) {
                 // The mode text may be missing for a code; the fallback then prints a text for
                 // the unknown code and not "N/A", because the value was read.
                 const auto text = fleet::driverIncentiveModeText(c);
                 return text ? std::string(*text) : fleet::unknownCodeText(c);
             }));
        line(out, "Incentive-To-Base Hysteresis:", map(read.raw(FD::IncentiveHysteresis), economy));
        line(out,
             "Fleet Fuel Economy Penalty Threshold:", map(read.raw(FD::PenaltyThreshold), economy));
        line(out, "Penalty-To-Base Hysteresis:", map(read.raw(FD::PenaltyHysteresis), economy));
        line(out, "Incentive/Penalty Fuel Economy Sample Size:",
             map(read.raw(FD::IncentiveSampleSize), [&u](std::int64_t w) {
                 return sampleSizeText(static_cast<std::uint16_t>(w), u);
             }));
    }
    // The heading has a line to itself, and the times follow below it with empty labels, one per
    // line.
    out.Output("Maintenance reminder broadcast schedule: (GMT)");
    out.OutputLF();
    const auto broadcast = read.byte(FD::Entry, FD::MaintenanceBroadcastSlots.offset);
    if (!broadcast) {
        line(out, "", std::nullopt);
    } else {
        const auto texts = fleet::broadcastSlots(static_cast<std::uint8_t>(*broadcast));
        // A byte that was read but selects no slot gets its own sentence, which keeps it apart
        // from a failed read.
        if (texts.empty())
            line(out, "", Text("No times selected."));
        for (std::string_view t : texts)
            line(out, "", Text(std::string(t)));
    }
    line(out, "Idle data type:", map(read.raw(FD::IdleDataType), [](std::int64_t c) {
             return coded(fleet::IdleDataTypeTexts, c);
         }));
    if (step >= TripOxdStep) {
        const auto source = read.raw(FD::DriverNameSource);
        // The trip code length matters just when the driver enters the name. For another known
        // source the length is neither read nor printed; for an unread source its row prints "N/A"
        // without a read.
        const bool entered = source && *source == fleet::DriverEnteredCode;
        const auto length = entered ? read.raw(FD::TripCodeLength) : std::nullopt;
        line(out, "Source of driver name for trip:", map(source, [](std::int64_t c) {
                 return coded(fleet::DriverNameSourceTexts, c);
             }));
        if (!source || entered)
            line(out, "Length of driver entered trip code:", map(length, numberText));
        line(out,
             "Name length in list of drivers:", map(read.raw(FD::DriverNameLength), numberText));
    }
    const auto rpm = [](std::int64_t w) { return rpmText(static_cast<double>(w)); };
    line(out,
         "Engine overspeed company limit:", map(read.raw(FD::EngineOverspeedCompanyLimit), rpm));
    line(out, "Engine overspeed logging (severe):", map(read.raw(FD::EngineOverspeedSevere), rpm));
    if (step >= TripOxdStep)
        line(out, "Engine overspeed logging with fuel:",
             map(read.raw(FD::EngineOverspeedWithFuel), rpm));
    const auto speed = [&u](std::int64_t w) { return speedText(static_cast<double>(w), u); };
    // Rates use the same counts as speeds, taken per second, so the speed text gets "/sec" added
    // to the unit.
    const auto rate = [&u](std::int64_t w) {
        return speedText(static_cast<double>(w), u) + "/sec";
    };
    line(out, "Vehicle overspeed logging with fuel:",
         map(read.raw(FD::VehicleOverspeedWithFuel), speed));
    line(out, "Vehicle overspeed all conditions:",
         map(read.raw(FD::VehicleOverspeedAllConditions), speed));
    line(out, "Idle logging delay:", map(read.raw(FD::IdleLoggingDelay), [](std::int64_t w) {
             return delayMinutesText(static_cast<std::uint16_t>(w));
         }));
    line(out, "Hard braking threshold:", map(read.raw(FD::HardBrakingThreshold), rate));
    line(out, "Traction loss threshold:", map(read.raw(FD::TractionLossThreshold), rate));
}

// Prints the trigger thresholds and then the eight switch assignments. Speeds and rates keep their
// fractions here, unlike the rounded ones of the trip section.
void DisplayFleetTrigger(ReportOutputTarget& ReportContent, UnreadValues& unread) {
    ReportOutputTarget& out = ReportContent;
    Reader read(unread);
    const ReportUnits u = currentUnits();
    const auto rpm = [](std::int64_t w) { return rpmText(static_cast<double>(w)); };
    const auto speed = [&u](std::int64_t w) { return exactSpeedText(static_cast<double>(w), u); };
    const auto rate = [&u](std::int64_t w) {
        return exactSpeedText(static_cast<double>(w), u) + "/sec";
    };
    // The raw byte is in tenths of a second: 5 prints as 500 msecs. The two filter values below
    // are already in milliseconds and go to msecsText unscaled.
    const auto tenths = [](std::int64_t b) { return msecsText(b * 100); };

    outputSubTitle(out, "Incident Log Filter and Trigger Settings:");
    line(out, "Engine speed increase trigger threshold:",
         map(read.raw(FD::IncidentLogEngineSpeedIncrease), rpm));
    line(out, "Engine speed decrease trigger threshold:",
         map(read.raw(FD::IncidentLogEngineSpeedDecrease), rpm));
    line(out, "Vehicle speed increase trigger threshold:",
         map(read.raw(FD::IncidentLogVehicleSpeedIncrease), speed));
    line(out, "Vehicle speed decrease trigger threshold:",
         map(read.raw(FD::IncidentLogVehicleSpeedDecrease), speed));
    line(out,
         "Vehicle acceleration trigger:", map(read.raw(FD::IncidentLogAccelerationTrigger), rate));
    line(out,
         "Vehicle deceleration trigger:", map(read.raw(FD::IncidentLogDecelerationTrigger), rate));
    line(out, "Trigger sample time:", map(read.raw(FD::IncidentLogTriggerSampleTime), tenths));
    line(out, "Recording rate:", map(read.raw(FD::IncidentLogRecordingRate), tenths));
    line(out, "Engine speed filter:", map(read.raw(FD::IncidentLogEngineSpeedFilter), msecsText));
    line(out, "Vehicle speed filter:", map(read.raw(FD::IncidentLogVehicleSpeedFilter), msecsText));
    out.OutputLF();
    out.OutputLF();
    outputSubTitle(out, "Incident Log Switches:");
    // The order of this list is the order on the report. A switch that cannot be read prints "N/A"
    // in its place, so later ones keep their position.
    for (const tables::Parameter* p :
         {&FD::IncidentLogSwitch1, &FD::IncidentLogSwitch2, &FD::IncidentLogSwitch3,
          &FD::IncidentLogSwitch4, &FD::IncidentLogSwitch5, &FD::IncidentLogSwitch6,
          &FD::IncidentLogSwitch7, &FD::IncidentLogSwitch8}) {
        const auto code = read.raw(*p);
        out.OutputTab(10);
        out.Output(code ? fleet::switchName(static_cast<std::uint16_t>(*code))
                        : std::string(Unread));
        out.OutputLF();
    }
}

// Prints a compact summary in its own columns, with speeds in pairs and economy values singly. It
// uses no step test, so its rows are the same at every step.
void DisplayDriverIncentive(ReportOutputTarget& ReportContent, UnreadValues& unread) {
    ReportOutputTarget& out = ReportContent;
    Reader read(unread);
    const ReportUnits u = currentUnits();
    // Right-aligns in a field of 8, narrower than the 24 of line(), so that two values fit side by
    // side.
    const auto value = [&out](const Text& text) {
        out.Output(rightAligned(text ? std::string_view(*text) : Unread, 8));
    };
    const auto speed = [&u](std::int64_t w) {
        return Str(session::RoundToInteger(
                   drivectl::roadSpeedShown(static_cast<std::uint16_t>(w), u.distanceFactor))) +
               " " + u.speed;
    };
    const auto economy = [&u](std::int64_t w) {
        return economyText(static_cast<std::uint16_t>(w), u);
    };
    // Reads and prints the left value before the right one. A failure on one side leaves the other
    // intact, because each read stands by itself.
    const auto pair = [&](std::string_view left, const tables::Parameter& first,
                          std::string_view right, const tables::Parameter& second) {
        out.Output(left);
        out.OutputTab(25);
        value(map(read.raw(first), speed));
        out.OutputTab(35);
        out.Output(right);
        out.OutputTab(65);
        value(map(read.raw(second), speed));
        out.OutputLF();
    };
    const auto single = [&](std::string_view label, const tables::Parameter& p) {
        out.OutputTab(10);
        out.Output(label);
        out.OutputTab(45);
        value(map(read.raw(p), economy));
        out.OutputLF();
    };

    // There is no subtitle here, and the section sets its own font so as not to depend on what was
    // printed before it.
    out.FontSize("8");
    out.FontBold(false);
    pair("Road Speed Limit:", tables::VehicleData::RoadSpeedLimit,
         "  Adj. Road Speed Limit:", AdjustedRoadSpeedLimit);
    // The cruise maximum is found by its row and feature in the feature tables, so it follows the
    // layout kept there instead of repeating an offset here.
    const tables::Parameter* cruiseMax = drivectl::parameterAt(
        tables::FeatureControlData::Entry,
        drivectl::slotOffset(drivectl::ControlRow::MaxSetSpeed, drivectl::Feature::Cruise));
    pair("Cruise Max Road Speed:", *cruiseMax,
         "  Adj. Cruise Max Road Speed:", tables::FeatureControlData::AdjustedCruiseMaxRoadSpeed);
    single("Fleet Fuel Economy Target:", FD::FleetFuelEconomy260);
    // The trip section prints this same parameter as the fleet target from step 69 on; here the
    // fleet target row above uses a separate parameter.
    single("Incentive Fuel Economy Target:", FD::FleetFuelEconomyTargetFrom69);
    single("Penalty Fuel Economy Threshold:", FD::PenaltyThreshold);
}

} // namespace qwl3::report

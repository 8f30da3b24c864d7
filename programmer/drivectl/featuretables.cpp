#include "drivectl/featuretables.h"

#include "tables/featurecontroldata.h"
#include "tables/featurespeeddata.h"

#include <cmath>

namespace drivectl {

namespace FC = tables::FeatureControlData;
namespace FS = tables::FeatureSpeedData;

const tables::Parameter* parameterAt(int entry, int offset) {
    const auto find = [offset](std::span<const tables::Parameter* const> list) {
        for (const tables::Parameter* p : list) {
            if (p->offset == offset && p->kind == tables::Kind::Word)
                return p;
        }
        return static_cast<const tables::Parameter*>(nullptr);
    };
    if (entry == FC::Entry)
        return find(FC::Parameters);
    if (entry == FS::Entry)
        return find(FS::Parameters);
    return nullptr;
}

// ---- Switch requirements -----------------------------------------------------------------

Requirement decodeRequirement(RequirementWords words, std::uint16_t input) {
    if (!(words.mask & input))
        return Requirement::Ignore;
    return (words.state & input) ? Requirement::On : Requirement::Off;
}

RequirementWords encodeRequirement(RequirementWords words, std::uint16_t input, int position) {
    const auto keep = static_cast<std::uint16_t>(~input);
    words.mask &= keep;
    words.state &= keep;
    if (position == 0)
        return words;
    words.mask |= input;
    if (position == 1)
        words.state |= input;
    return words;
}

std::array<std::string_view, 3> requirementItems(std::uint16_t input) {
    if (input == Input::Clutch)
        return {"Ignore", "Pedal pushed", "Pedal NOT pushed"};
    return {"Ignore", "ON required", "OFF required"};
}

std::array<std::string_view, 3> ptoRequirementItems(std::uint16_t input) {
    if (input == Input::Clutch)
        return {"Ignore", "Pedal Pushed", "Pedal NOT Pushed"};
    return {"Ignore", "ON Required", "OFF Required"};
}

std::string_view reportRequirementText(RequirementWords words, std::uint16_t input,
                                       bool handThrottleBlock) {
    const Requirement shown = decodeRequirement(words, input);
    if (shown == Requirement::Ignore)
        return "Ignore";
    const bool on = shown == Requirement::On;
    if (input != Input::Clutch)
        return on ? "ON Required" : "OFF Required";
    if (handThrottleBlock)
        return on ? "Pedal PUSHED Required" : "Pedal NOT PUSHED Required";
    return on ? "Pedal Pushed" : "Pedal NOT Pushed";
}

RequirementWords& ControlWords::group(Group g) {
    switch (g) {
    case Group::Engagement:
        return engagement;
    case Group::Dropout:
        return dropout;
    case Group::TempDropout:
        break;
    }
    return tempDropout;
}

const RequirementWords& ControlWords::group(Group g) const {
    return const_cast<ControlWords*>(this)->group(g);
}

std::array<std::uint16_t, 7> toArray(const ControlWords& w) {
    return {w.option,        w.engagement.mask,  w.engagement.state, w.dropout.mask,
            w.dropout.state, w.tempDropout.mask, w.tempDropout.state};
}

ControlWords fromArray(const std::array<std::uint16_t, 7>& w) {
    return {w[0], {w[1], w[2]}, {w[3], w[4]}, {w[5], w[6]}};
}

// ---- The conflict rule -------------------------------------------------------------------

int& RequirementRow::at(Group g) {
    switch (g) {
    case Group::Engagement:
        return engagement;
    case Group::Dropout:
        return dropout;
    case Group::TempDropout:
        break;
    }
    return tempDropout;
}

int RequirementRow::at(Group g) const {
    return const_cast<RequirementRow*>(this)->at(g);
}

namespace {

constexpr std::string_view ChangesDropout =
    "To correct this problem, the Dropout switch setting will be changed.";
constexpr std::string_view ChangesTemporary =
    "To correct this problem, the Temporary Dropout switch setting will be changed.";
constexpr std::string_view ChangesEngagement =
    "To correct this problem, the Engagement switch setting will be changed.";
constexpr std::string_view BothSet =
    "Setting both Temporary Dropout and Dropout Requirements is not allowed.  ";

std::string joined(std::string_view first, std::string_view second) {
    return std::string(first) + std::string(second);
}

} // namespace

std::vector<RequirementReset> ResolveRequirementConflict(Group picked, std::uint16_t input,
                                                         const RequirementRow& row) {
    std::vector<RequirementReset> resets;
    const int v = row.at(picked);
    if (v <= 0)
        return resets;
    RequirementRow now = row;
    const auto reset = [&](Group g, std::string message) {
        resets.push_back({g, input, std::move(message)});
        now.at(g) = 0;
    };
    switch (picked) {
    case Group::Engagement:
        if (now.dropout == v)
            reset(Group::Dropout,
                  joined("Engagement Requirement cannot be the same as Dropout Requirement.  ",
                         ChangesDropout));
        if (now.tempDropout == v)
            reset(Group::TempDropout,
                  joined("Engagement Requirement cannot be the same as Temporary Dropout "
                         "Requirement.  ",
                         ChangesTemporary));
        break;
    case Group::Dropout:
        if (now.engagement == v)
            reset(Group::Engagement,
                  joined("Dropout Requirement cannot be the same as Engagement Requirement.  ",
                         ChangesEngagement));
        if (now.tempDropout != 0)
            reset(Group::TempDropout, joined(BothSet, ChangesTemporary));
        break;
    case Group::TempDropout:
        if (now.engagement == v)
            reset(Group::Engagement,
                  joined("Temporary Dropout Requirement cannot be the same as Engagement "
                         "Requirement.  ",
                         ChangesEngagement));
        if (now.dropout != 0)
            reset(Group::Dropout, joined(BothSet, ChangesDropout));
        break;
    }
    return resets;
}

bool contradicts(const RequirementRow& row) {
    const bool sameAsDropout = row.engagement != 0 && row.engagement == row.dropout;
    const bool sameAsTemporary = row.engagement != 0 && row.engagement == row.tempDropout;
    return sameAsDropout || sameAsTemporary || (row.dropout != 0 && row.tempDropout != 0);
}

namespace {

using enum Group;
constexpr ComboRef HandThrottleOrder[] = {
    {Engagement, Input::ParkBrake},     // Combo1
    {Engagement, Input::Clutch},        // Combo2
    {Engagement, Input::Control1},      // Combo3
    {Engagement, Input::Control2},      // Combo4
    {Dropout, Input::Control2},         // Combo5
    {Dropout, Input::Control1},         // Combo6
    {Dropout, Input::Clutch},           // Combo7
    {Dropout, Input::ParkBrake},        // Combo8
    {TempDropout, Input::Control2},     // Combo9
    {TempDropout, Input::Control1},     // Combo10
    {TempDropout, Input::ParkBrake},    // Combo11
    {TempDropout, Input::Clutch},       // Combo12
    {Dropout, Input::ServiceBrake},     // Combo13
    {TempDropout, Input::ServiceBrake}, // Combo14
    {Engagement, Input::ServiceBrake},  // Combo15
};

constexpr std::uint16_t CruiseInputs[] = {Input::Pto1, Input::Pto2,     Input::Pto3,
                                          Input::Pto4, Input::Control1, Input::Control2};

constexpr std::array<ComboRef, 18> cruiseOrder() {
    std::array<ComboRef, 18> order{};
    std::size_t i = 0;
    for (const Group g : {Engagement, Dropout, TempDropout}) {
        for (const std::uint16_t input : CruiseInputs)
            order[i++] = {g, input};
    }
    return order;
}
constexpr std::array<ComboRef, 18> CruiseOrder = cruiseOrder();

} // namespace

std::span<const ComboRef> handThrottleSaveOrder() {
    return HandThrottleOrder;
}

std::span<const ComboRef> cruiseSaveOrder() {
    return CruiseOrder;
}

std::vector<RequirementReset>
resolveInOrder(std::span<const ComboRef> order,
               std::vector<std::pair<std::uint16_t, RequirementRow>>& rows) {
    std::vector<RequirementReset> all;
    for (const ComboRef& combo : order) {
        for (auto& [input, row] : rows) {
            if (input != combo.input)
                continue;
            for (RequirementReset& r : ResolveRequirementConflict(combo.group, input, row)) {
                row.at(r.group) = 0;
                all.push_back(std::move(r));
            }
        }
    }
    return all;
}

// ---- Cruise mode -------------------------------------------------------------------------

CruiseMode decodeCruiseMode(std::uint16_t option, std::uint16_t dropoutMask) {
    if (dropoutMask & CruiseDisabledBit)
        return CruiseMode::Disabled;
    return (option & OptionBit::Custom) ? CruiseMode::Custom : CruiseMode::Standard;
}

CruiseModeWords cruiseDisabledWords(CruiseModeWords read) {
    return {static_cast<std::uint16_t>(read.option & ~OptionBit::Custom),
            static_cast<std::uint16_t>(read.dropoutMask | CruiseDisabledBit)};
}

CruiseModeWords cruiseCustomWords(CruiseModeWords read) {
    return {0x8002, static_cast<std::uint16_t>(read.dropoutMask & ~CruiseDisabledBit)};
}

// ---- Input assignment --------------------------------------------------------------------

InputAssignment decodeInputAssignment(std::uint8_t byte164, std::uint8_t byte165) {
    return {static_cast<std::uint8_t>(byte164 & 0x0F), static_cast<std::uint8_t>(byte164 >> 4),
            static_cast<std::uint8_t>(byte165 & 0x0F), static_cast<std::uint8_t>(byte165 >> 4)};
}

std::uint8_t assignedWire(std::uint8_t nibble) {
    for (const std::uint8_t bit : {1, 2, 4, 8}) {
        if (nibble & bit)
            return bit;
    }
    return 0;
}

// ---- Conversions -------------------------------------------------------------------------

double roundHalfEven(double x) {
    return std::nearbyint(x); // the default rounding mode: to nearest, ties to even
}

std::optional<std::uint16_t> toWord(double counts) {
    const double whole = roundHalfEven(counts);
    if (!std::isfinite(whole) || whole < 0 || whole > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(whole);
}

double rpmShown(std::uint16_t word) {
    return word / 8.0;
}

std::optional<std::uint16_t> rpmStored(double rpm) {
    return toWord(rpm * 8);
}

double rampShown(std::uint16_t word) {
    return word * 25.0 / 8.0;
}

std::optional<std::uint16_t> rampStored(double rpmPerSecond) {
    return toWord(rpmPerSecond * 8 / 25);
}

double roadSpeedShown(std::uint16_t word, double distance) {
    return word * distance / RoadSpeedCountsPerMph;
}

std::optional<std::uint16_t> roadSpeedStored(double shown, double distance) {
    return toWord(shown * RoadSpeedCountsPerMph / distance);
}

// ---- What the vocational screen writes ---------------------------------------------------

std::span<const tables::Parameter* const> ptoDropoutSpeeds() {
    static constexpr const tables::Parameter* Speeds[] = {
        &FS::Pto1DropoutSpeed, &FS::Pto2DropoutSpeed, &FS::Pto3DropoutSpeed, &FS::Pto4DropoutSpeed};
    return Speeds;
}

std::span<const PatternWord> driveshaftPto2Pattern() {
    static constexpr PatternWord Pattern[] = {
        {&FC::Pto2InitialMask, Input::ServiceBrake | Input::ParkBrake | Input::Pto2},
        {&FC::Pto2InitialState, Input::ParkBrake | Input::Pto2},
        {&FC::Pto2DropoutMask, DriveshaftInputs},
        {&FC::Pto2DropoutState, Input::ServiceBrake | Input::Clutch},
    };
    return Pattern;
}

// ---- Step gates --------------------------------------------------------------------------

bool hasPtoRoadSpeedLimits(int step) {
    return step >= 28;
}

bool driverIncentiveEnabled(int step, std::uint8_t optionByte84, std::uint8_t fleetByte206) {
    return step >= 69 && (optionByte84 & fleetByte206) != 0;
}

bool hasInitialSetByResume(int step) {
    return step >= 16;
}

} // namespace drivectl

#include "drivectl/cruisefields.h"

#include "drivectl/featuretables.h"
#include "drivectl/throttlefields.h"

#include "session/dalformdlldeclarations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace drivectl {

namespace {

// N x distance as the rules compare it (single precision).
float times(double n, double distance) {
    return static_cast<float>(n) * static_cast<float>(distance);
}

// Rounded halves away from zero, as a field shows a bound.
std::string rounded(float value) {
    return cruiseNumberText(std::round(static_cast<double>(value)));
}

bool blank(const std::string& text) {
    return text.empty() || text == ".";
}

} // namespace

std::string cruiseNumberText(double value) {
    std::string text = session::FixedDecimalsText(value, 4);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text == "-0" || text.empty() ? "0" : text;
}

void leaveBump(CruiseFields& f) {
    if (blank(f.bump)) {
        f.bump = "0";
        return;
    }
    const double v = fieldNumber(f.bump);
    if (v > 2)
        f.bump = "2";
    else if (v > 1 && v < 2)
        f.bump = "1";
    else if (v > 0.5 && v < 1)
        f.bump = "0.5";
    else if (v < 0.5)
        f.bump = "0";
}

void alignBump(std::string& bump, const std::string& hold) {
    if (blank(bump)) {
        bump = "0";
        return;
    }
    // A pasted negative bump becomes 0.
    if (bump.find('-') != std::string::npos) {
        bump = "0";
        return;
    }
    const double v = fieldNumber(bump);
    if (v > 2) {
        bump = hold;
        return;
    }
    const double h = fieldNumber(hold);
    if (h <= 0) {
        bump = "0";
        return;
    }
    const auto b = static_cast<long long>(roundHalfEven(v * 100));
    const auto step = static_cast<long long>(roundHalfEven(h * 100));
    if (step > 0 && b % step != 0)
        bump = cruiseNumberText(h * static_cast<double>(b / step));
}

void leaveHold(CruiseFields& f) {
    if (blank(f.hold)) {
        f.hold = "0";
    } else {
        const double v = fieldNumber(f.hold);
        if (v > 1)
            f.hold = "1";
        else if (v > 0.5 && v < 1)
            f.hold = "0.5";
        else if (v > 0.25 && v < 0.5)
            f.hold = "0.25";
        else if (v < 0.25)
            f.hold = "0";
    }
    alignBump(f.accelBump, f.hold);
    alignBump(f.decelBump, f.hold);
}

void leaveMinRoadSpeed(CruiseFields& f) {
    if (f.minRoadSpeed.empty())
        f.minRoadSpeed = "0";
    const float upper = times(35, f.distance);
    if (static_cast<float>(fieldNumber(f.minRoadSpeed)) > upper)
        f.minRoadSpeed = rounded(upper);
    const float lower = times(15, f.distance);
    const double v = fieldNumber(f.minRoadSpeed);
    if (lower >= static_cast<float>(f.handThrottleMaxRoadSpeed)) {
        if (static_cast<float>(v) < lower)
            f.minRoadSpeed = rounded(lower);
    } else if (v < f.handThrottleMaxRoadSpeed) {
        f.minRoadSpeed = cruiseNumberText(f.handThrottleMaxRoadSpeed);
    }
}

void leaveMaxRoadSpeed(CruiseFields& f) {
    if (f.maxRoadSpeed.empty())
        f.maxRoadSpeed = "40";
    const float lower = times(40, f.distance);
    if (static_cast<float>(fieldNumber(f.maxRoadSpeed)) < lower)
        f.maxRoadSpeed = rounded(lower);
    const double v = fieldNumber(f.maxRoadSpeed);
    if (f.cruiseButtonBonus) {
        const float upper = times(100, f.distance);
        if (static_cast<float>(v) > upper)
            f.maxRoadSpeed = rounded(upper);
    } else if (v > f.roadSpeedLimit) {
        f.maxRoadSpeed = cruiseNumberText(f.roadSpeedLimit);
    }
}

int incentiveBound(const CruiseFields& f) {
    // In double precision: no text the field can hold takes the room out of range.
    double room = f.incentiveSpeedLimit - fieldNumber(f.maxRoadSpeed);
    if (f.cruiseButtonBonus)
        room += fieldNumber(f.incentive);
    const double whole = roundHalfEven(room);
    if (!(whole >= 0))
        return 0;
    return whole >= 20 ? 20 : static_cast<int>(whole);
}

void leaveIncentive(CruiseFields& f) {
    const int bound = incentiveBound(f); // from the texts as they stand
    if (blank(f.incentive))
        f.incentive = "5";
    const bool negative = f.incentive.find('-') != std::string::npos;
    const double v = negative ? -1 : fieldNumber(f.incentive);
    if (v < 0)
        f.incentive = "0";
    else if (v > bound)
        f.incentive = cruiseNumberText(bound);
}

void leavePenalty(CruiseFields& f) {
    if (blank(f.penalty))
        f.penalty = "5";
    const bool negative = f.penalty.find('-') != std::string::npos;
    const double v = negative ? -1 : fieldNumber(f.penalty);
    if (v < 0)
        f.penalty = "0";
    else if (v > 20)
        f.penalty = "20";
}

int incentiveSpeedLimit(std::uint16_t word, double distance) {
    const double tenths = std::round(word / RoadSpeedCountsPerMph * distance * 10) / 10;
    return static_cast<int>(roundHalfEven(tenths));
}

std::optional<std::string> cruiseFieldHint(const CruiseFields& f, CruiseField field,
                                           const std::string& unit) {
    const std::string range = "The valid range for this parameter is ";
    switch (field) {
    case CruiseField::Bump:
        return "The valid values for this field are 0, 0.5, 1, or 2 " + unit + ".";
    case CruiseField::AccelBump:
    case CruiseField::DecelBump: {
        const double h = fieldNumber(f.hold);
        if (h == 0)
            return "The valid value for this field is 0 " + unit + ".";
        if (h == 0.25)
            return "The valid values for this field are 0, .25, .5, .75, 1, 1.25, 1.5, 1.75, "
                   "or 2 " +
                   unit + ".";
        if (h == 0.5)
            return "The valid values for this field are 0, .5, 1, 1.5, or 2 " + unit + ".";
        if (h == 1)
            return "The valid values for this field are 1 or 2 " + unit + ".";
        return std::nullopt;
    }
    case CruiseField::Hold:
        return "The valid values for this field are 0, .25, .5, or 1 " + unit + ".";
    case CruiseField::MinRoadSpeed: {
        const float lower = times(15, f.distance);
        const std::string low = lower >= static_cast<float>(f.handThrottleMaxRoadSpeed)
                                    ? rounded(lower)
                                    : cruiseNumberText(f.handThrottleMaxRoadSpeed);
        return range + low + " to " + rounded(times(35, f.distance)) + " " + unit + ".";
    }
    case CruiseField::MaxRoadSpeed:
        if (f.cruiseButtonBonus)
            return "The valid range for this parameter when\"Enable Custom Cruise Control\" is "
                   "selected is " +
                   rounded(times(40, f.distance)) + " to " + rounded(times(100, f.distance)) + " " +
                   unit + ".";
        return range + rounded(times(40, f.distance)) + " to " +
               cruiseNumberText(f.roadSpeedLimit) + " " + unit + ".";
    case CruiseField::Incentive:
        return range + "0 to " + std::to_string(incentiveBound(f)) + " " + unit + ".";
    case CruiseField::Penalty:
        return range + "0 to 20 " + unit + ".";
    }
    return std::nullopt;
}

} // namespace drivectl

#include "drivectl/throttlefields.h"

#include "session/dalformdlldeclarations.h"
#include "tables/units.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace drivectl {

namespace {

constexpr double MaxEngineSpeed = 2100;
constexpr double MaxRate = 2000;
// A hold from 1 to 4 rpm becomes 0 (a fraction outside that, read from the truck, stays).
constexpr double LowestHoldZeroed = 1;
constexpr double HighestHoldZeroed = 4;

std::string text(double value) {
    return tables::numberText(value);
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The number with halves to the even neighbour, as a whole number.
long long evenWhole(double x) {
    return static_cast<long long>(std::nearbyint(x));
}

} // namespace

double fieldNumber(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    std::size_t end = i;
    bool point = false;
    while (end < s.size() &&
           (std::isdigit(static_cast<unsigned char>(s[end])) || (s[end] == '.' && !point))) {
        point = point || s[end] == '.';
        ++end;
    }
    const std::string number = s.substr(i, end - i);
    if (number.empty() || number == ".")
        return 0;
    return session::PointNumber(number);
}

FieldBounds ownBounds(const ThrottleFields& f, int n) {
    switch (n) {
    case 1:
        return {"475", 475, MaxEngineSpeed};
    case 2:
    case 3:
    case 4:
        return {"0", 0, MaxRate};
    case 5:
    case 6:
    case 11:
        return {"50", 50, MaxRate};
    case 7:
        return {"475", 475, MaxEngineSpeed};
    case 8:
    case 9:
        return {"750", 750, MaxEngineSpeed};
    case 10:
        return {"0", 0, static_cast<double>(f.roadSpeedBound)};
    default:
        break;
    }
    return {"0", 0, 0};
}

void clampField(ThrottleFields& f, int n) {
    const FieldBounds b = ownBounds(f, n);
    if (f[n].empty())
        f[n] = b.empty;
    const double v = fieldNumber(f[n]);
    if (v > b.upper)
        f[n] = text(b.upper);
    else if (v < b.lower)
        f[n] = text(b.lower);
}

void alignBump(ThrottleFields& f, int n) {
    const double h = fieldNumber(f[4]);
    if (h <= 1) {
        f[n] = "0";
        return;
    }
    const long long hold = evenWhole(h);
    const long long bump = evenWhole(fieldNumber(f[n]));
    if (bump % hold == 0)
        return;
    f[n] = text(h * static_cast<double>(bump / hold));
}

void leaveField(ThrottleFields& f, int n) {
    clampField(f, n);
    switch (n) {
    case 1:
        // With single speed control the engine speed limit is the upper end.
        if (f.singleSpeedControl && fieldNumber(f[1]) > fieldNumber(f[9]))
            f[1] = text(fieldNumber(f[9]));
        break;
    case 2:
    case 3:
        alignBump(f, n);
        break;
    case 4: {
        const double h = fieldNumber(f[4]);
        if (h >= LowestHoldZeroed && h <= HighestHoldZeroed)
            f[4] = "0";
        alignBump(f, 2);
        alignBump(f, 3);
        break;
    }
    case 7:
    case 8:
        if (fieldNumber(f[8]) <= fieldNumber(f[7]))
            f[7] = f[8];
        break;
    case 9:
        if (fieldNumber(f[9]) < fieldNumber(f[1]))
            f[1] = f[9];
        break;
    default:
        break;
    }
}

void setRoadSpeedBound(ThrottleFields& f, int cruiseMinRoadSpeed, double distance) {
    const double twenty = 20 * distance;
    f.boundIsCruiseMin = twenty > cruiseMinRoadSpeed;
    f.roadSpeedBound =
        f.boundIsCruiseMin ? cruiseMinRoadSpeed : static_cast<int>(std::lround(twenty));
}

std::string fieldHint(const ThrottleFields& f, int n, bool focus, const std::string& speedUnit) {
    const std::string range = "The valid range for this parameter is ";
    switch (n) {
    case 1:
        return range + "475 to " + trimmed(f[9]) + " RPM.";
    case 2:
    case 3:
        if (fieldNumber(f[4]) > 0)
            return range + f[4] + " to 2000 RPM.";
        return range + "0 RPM.";
    case 4:
        return range + "0 or 5 to 2000 RPM.";
    case 5:
    case 6:
    case 11:
        return range + "50 to 2000 RPM/sec.";
    case 7:
        return range + "475 to " + f[8] + " RPM.";
    case 8:
    case 9:
        return range + "750 to 2100 RPM.";
    case 10: {
        const bool cruiseBound = focus && f.boundIsCruiseMin;
        return range + "0 to " + std::to_string(f.roadSpeedBound) + " " + speedUnit +
               (cruiseBound ? " (current Cruise Min Road Speed)." : ".");
    }
    default:
        break;
    }
    return {};
}

} // namespace drivectl

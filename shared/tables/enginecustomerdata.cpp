#include "tables/enginecustomerdata.h"

#include "session/dalformdlldeclarations.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace tables::EngineCustomerData {

namespace {

constexpr int FirstEdc7Type = 100;

} // namespace

Family familyOf(int engineSoftwareType) {
    return engineSoftwareType >= FirstEdc7Type ? Family::Edc7 : Family::Earlier;
}

const Layout& layoutOf(Family family) {
    return family == Family::Edc7 ? Edc7Layout : EarlierLayout;
}

double engineTemperatureF(unsigned code) {
    return (code + 284.4444) * 460.6875 / 4096;
}

std::string_view engineBrakeText(const Brakes& b) {
    switch (b.kind) {
    case Brakes::Kind::None:
        return "NO";
    case Brakes::Kind::EngineOnly:
    case Brakes::Kind::EngineAndExhaust:
        return "YES";
    case Brakes::Kind::Unknown:
        break;
    }
    return "Unknown";
}

std::string_view exhaustBrakeText(const Brakes& b) {
    switch (b.kind) {
    case Brakes::Kind::None:
        return "NA";
    case Brakes::Kind::EngineOnly:
        return "NO";
    case Brakes::Kind::EngineAndExhaust:
        return "YES";
    case Brakes::Kind::Unknown:
        break;
    }
    return "Unknown";
}

std::optional<Brakes> DecodeEngineBrakes(const std::array<int, 4>& offsets,
                                         const ByteReader& read) {
    // The counters are 16-bit signed, as the decoding's own.
    std::int16_t sum = 0;
    std::int16_t count = 0;
    struct Group {
        unsigned a0, a1, a2;
    };
    const auto group = [&](int offset) -> std::optional<Group> {
        Group g{};
        for (auto [field, at] : {std::pair{&g.a0, 0}, std::pair{&g.a1, 1}, std::pair{&g.a2, 2}}) {
            const auto byte = read(offset + at);
            if (!byte)
                return std::nullopt;
            *field = *byte;
        }
        sum = static_cast<std::int16_t>(sum + g.a0 + g.a1 + g.a2);
        return g;
    };
    const auto decided = [&]() -> Brakes {
        Brakes b;
        b.anySet = sum != 0;
        if (sum == 0)
            b.kind = Brakes::Kind::None;
        else if (count == 1)
            b.kind = Brakes::Kind::EngineOnly;
        else if (count == 4)
            b.kind = Brakes::Kind::EngineAndExhaust;
        else
            b.kind = Brakes::Kind::Unknown;
        return b;
    };
    if (!group(offsets[0]))
        return std::nullopt;
    if (sum != 0)
        return decided();
    count = 1;
    auto g = group(offsets[1]);
    if (!g)
        return std::nullopt;
    if (!(g->a1 == 1 && g->a2 == 1))
        return decided();
    for (std::size_t i = 2; i < offsets.size(); ++i) {
        count = static_cast<std::int16_t>(count + g->a0);
        g = group(offsets[i]);
        if (!g)
            return std::nullopt;
        if (!(g->a1 == 1 && g->a2 == 0))
            return decided();
    }
    count = static_cast<std::int16_t>(count + g->a0);
    return decided();
}

std::optional<Brakes> DecodeEngineBrakes(Family family, std::string_view image) {
    return DecodeEngineBrakes(
        layoutOf(family).brakeGroups, [image](int offset) -> std::optional<unsigned> {
            if (offset < 0 || static_cast<std::size_t>(offset) >= image.size())
                return std::nullopt;
            return static_cast<unsigned char>(image[offset]);
        });
}

int imageLength(int engineSoftwareType) {
    if (engineSoftwareType >= 103)
        return 72;
    if (engineSoftwareType >= FirstEdc7Type)
        return 61;
    if (engineSoftwareType <= 4)
        return 56;
    if (engineSoftwareType == 5)
        return 62;
    return 67;
}

bool inImage(int engineSoftwareType, int offset, int width) {
    return offset >= 0 && offset + width <= imageLength(engineSoftwareType);
}

double numberOf(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        if (c != ' ')
            kept += c;
    }
    // The longest prefix that reads as a decimal number.
    std::size_t end = 0;
    std::size_t i = 0;
    if (i < kept.size() && (kept[i] == '-' || kept[i] == '+'))
        ++i;
    bool digits = false;
    while (i < kept.size() && std::isdigit(static_cast<unsigned char>(kept[i]))) {
        ++i;
        digits = true;
        end = i;
    }
    if (i < kept.size() && kept[i] == '.') {
        ++i;
        while (i < kept.size() && std::isdigit(static_cast<unsigned char>(kept[i]))) {
            ++i;
            digits = true;
            end = i;
        }
    }
    if (!digits)
        return 0;
    return session::PointNumber(kept.substr(0, end));
}

std::int16_t roundEven(double x) {
    const double r = std::nearbyint(x); // the default rounding: halves to even
    return static_cast<std::int16_t>(std::clamp(r, -32768.0, 32767.0));
}

double toFahrenheit(double shown, bool celsius) {
    const auto x = static_cast<float>(shown);
    return celsius ? static_cast<float>(static_cast<double>(x) * 1.8 + 32.0) : x;
}

double fromFahrenheit(double fahrenheit, bool celsius) {
    double v = static_cast<float>(fahrenheit);
    if (celsius)
        v = (v - 32.0) / 1.8;
    return static_cast<float>(std::nearbyint(v));
}

namespace {

constexpr double DegreesPerCount = 460.6875 / 4096;
constexpr double CodeOffset = 284.4444;

} // namespace

std::uint16_t temperatureCode(double shown, bool celsius) {
    const double f = toFahrenheit(shown, celsius);
    return static_cast<std::uint16_t>(
        roundEven(session::RoundToInteger(f / DegreesPerCount) - CodeOffset));
}

double temperatureShown(unsigned code, bool celsius) {
    return fromFahrenheit(session::RoundToInteger((code + CodeOffset) * DegreesPerCount), celsius);
}

std::uint16_t timeCode(double seconds) {
    return static_cast<std::uint16_t>(roundEven(seconds / 0.05));
}

double timeShown(unsigned code) {
    return session::RoundToDecimals(code * 0.05, 2);
}

std::uint16_t rateCode(Family family, double rpmPerSecond) {
    return static_cast<std::uint16_t>(roundEven(rpmPerSecond / layoutOf(family).ptoRpmPerCount));
}

std::string rateText(Family family, unsigned code) {
    const double rate = session::RoundToInteger(code * layoutOf(family).ptoRpmPerCount);
    return " " + std::to_string(static_cast<long long>(std::trunc(rate)));
}

std::string wordBytes(Family family, unsigned value) {
    const char low = static_cast<char>(value & 0xFF);
    const char high = static_cast<char>((value >> 8) & 0xFF);
    return family == Family::Edc7 ? std::string{high, low} : std::string{low, high};
}

unsigned wordAt(Family family, std::string_view image, int offset) {
    const auto at = [&](int i) { return static_cast<unsigned char>(image.at(offset + i)); };
    return family == Family::Edc7 ? at(0) * 256U + at(1) : at(1) * 256U + at(0);
}

void putBytes(std::string& image, int offset, std::string_view bytes) {
    image.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
}

void writeBrakes(Family family, std::string& image, bool engineBrake, bool exhaustBrake) {
    if (family == Family::Edc7) {
        putBytes(image, 2, std::string(20, '\0'));
        if (engineBrake) {
            for (const int at : {8, 13, 18, 19})
                image[at] = 1;
        }
        return;
    }
    const char e = exhaustBrake ? 1 : 0;
    const std::string none(3, '\0');
    const bool on = engineBrake;
    putBytes(image, 32, none);
    putBytes(image, 36, on ? std::string{e, 1, 0} : none);
    putBytes(image, 40, on ? std::string{e, 1, 0} : none);
    putBytes(image, 44, on ? std::string{e, 1, 1} : none);
}

} // namespace tables::EngineCustomerData

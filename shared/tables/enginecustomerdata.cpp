#include "tables/enginecustomerdata.h"

#include <cstdint>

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

} // namespace tables::EngineCustomerData

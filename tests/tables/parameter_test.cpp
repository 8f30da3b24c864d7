// The catalogue's parameters as tables of cases: decoding and encoding of every kind (masks,
// inversion, scale and bias, signed words, codes, text), the bytes a parameter does not own
// kept as read, step gates, and checks over every declared parameter.
#include "tables/catalogue.h"
#include "tables/customerdata.h"
#include "tables/engineoptiondata.h"
#include "tables/featurecontroldata.h"
#include "tables/featurespeeddata.h"
#include "tables/identificationdata.h"
#include "tables/optiondata.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <random>
#include <set>
#include <string>

namespace {

using namespace tables;
namespace CD = CustomerData;
namespace FC = FeatureControlData;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

std::vector<const Parameter*> allParameters() {
    std::vector<const Parameter*> all;
    for (const Table& t : catalogue())
        all.insert(all.end(), t.parameters.begin(), t.parameters.end());
    return all;
}

// Byte patterns of a parameter's width: zeros, ones, alternating bits and some random ones.
std::vector<std::string> patterns(int n) {
    std::vector<std::string> out{std::string(static_cast<std::size_t>(n), '\0'),
                                 std::string(static_cast<std::size_t>(n), '\xFF'),
                                 std::string(static_cast<std::size_t>(n), '\x5A'),
                                 std::string(static_cast<std::size_t>(n), '\xA5')};
    std::mt19937 random(1234);
    for (int k = 0; k < 16; ++k) {
        std::string b;
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<char>(random() & 0xFF));
        out.push_back(b);
    }
    return out;
}

TEST(Parameters, EveryParameterRoundTripsEveryPattern) {
    for (const Parameter* p : allParameters()) {
        SCOPED_TRACE(std::string(p->name));
        for (const std::string& read : patterns(width(*p))) {
            EXPECT_EQ(encode(*p, decode(*p, read), read), read);
        }
    }
}

TEST(Parameters, EncodingChangesOnlyTheOwnedBits) {
    // Each parameter given the value of another pattern: the bits it does not own stay.
    for (const Parameter* p : allParameters()) {
        if (p->kind == Kind::Text)
            continue;
        SCOPED_TRACE(std::string(p->name));
        const std::uint32_t owned = ownedBits(*p);
        const auto all = patterns(width(*p));
        for (std::size_t i = 0; i + 1 < all.size(); ++i) {
            const std::string& read = all[i];
            const std::string written = encode(*p, decode(*p, all[i + 1]), read);
            ASSERT_EQ(written.size(), read.size());
            for (std::size_t b = 0; b < read.size(); ++b) {
                const auto keep = static_cast<std::uint8_t>(~(owned >> (8 * b)));
                EXPECT_EQ(static_cast<std::uint8_t>(written[b]) & keep,
                          static_cast<std::uint8_t>(read[b]) & keep)
                    << "byte " << b;
            }
        }
    }
}

TEST(Parameters, DecodeAndEncodeEachKind) {
    struct Case {
        const char* what;
        const Parameter& p;
        std::string read;
        Value shown;       // the value decoded from read
        Value entered;     // a value encoded into read
        std::string wrote; // what that gives
    };
    const Case cases[] = {
        // Bits of a shared byte: only the parameter's bit changes.
        {"bit set", CD::FanWithPto2, bytes({0x93}), true, false, bytes({0x91})},
        {"bit clear", CD::FanWithPto3, bytes({0x91}), false, true, bytes({0x95})},
        {"bit of a word", CD::IdleCooldown, bytes({0x00, 0x00}), false, true, bytes({0x80, 0x00})},
        {"bit in the high byte", CD::IdleAmbientOption, bytes({0x7F, 0x01}), true, false,
         bytes({0x7F, 0x00})},
        // Inverted bits: on when clear.
        {"inverted bit clear", CD::IdleShutdownIfPto, bytes({0xFD, 0xFF}), true, false,
         bytes({0xFF, 0xFF})},
        {"inverted bit set", FC::InhibitCruiseWithPto, bytes({0x02}), false, true, bytes({0x00})},
        // Switches: any value but 0 is on; written 1 or 0.
        {"switch of another value", CD::FanOverrideParked, bytes({0x07}), true, false,
         bytes({0x00})},
        {"switch on", CD::FanOverrideMoving, bytes({0x00}), false, true, bytes({0x01})},
        {"switch left on keeps its value", CD::FanWithEngineBrake, bytes({0x07}), true, true,
         bytes({0x07})},
        {"switch word off", CD::HoldPowerUntilStopped, bytes({0x00, 0x02}), true, false,
         bytes({0x00, 0x00})},
        {"switch word on", CD::HoldPowerUntilStopped, bytes({0x00, 0x00}), false, true,
         bytes({0x01, 0x00})},
        // Inverted switch: 0 is on, written 0 when on and 1 when off.
        {"inverted switch 0", CD::SleepModeAlert, bytes({0x00}), true, false, bytes({0x01})},
        {"inverted switch 2", CD::SleepModeAlert, bytes({0x02}), false, true, bytes({0x00})},
        // Scaled words: the engineering value unrounded; entries rounded, halves away from 0.
        {"time with decimals", CD::FanOverrideTime, bytes({0xE9, 0x03}), 40.04, 12.5,
         bytes({0x39, 0x01})},
        {"time above the word", CD::FanOverrideTime, bytes({0x50, 0xC3}), 2000.0, 3000.0,
         bytes({0xFF, 0xFF})},
        {"negative entry", CD::IdleLoadThreshold, bytes({0x32, 0x00}), 50.0, -3.0,
         bytes({0x00, 0x00})},
        {"rpm x 8", CD::OverspeedThreshold, bytes({0x9C, 0x3A}), 1875.5, 2000.0,
         bytes({0x80, 0x3E})},
        {"minutes", CD::IdleShutdownTimer, bytes({0x5A, 0x00}), 1.5, 999.0, bytes({0x24, 0xEA})},
        // Scale and bias: degrees Fahrenheit + 40 times 0.5556, halves to even.
        {"scale and bias", CD::IdleWarmupTemp, bytes({0x3C, 0x00}), 60 / 0.5556 - 40, 68.0,
         bytes({0x3C, 0x00})},
        // Signed words in quarter degrees.
        {"signed negative", CD::IdleAmbientMin, bytes({0xF0, 0xFF}), -4.0, -20.5,
         bytes({0xAE, 0xFF})},
        {"signed clamp", CD::IdleAmbientMax, bytes({0x00, 0x00}), 0.0, 9000.0, bytes({0xFF, 0x7F})},
        {"signed clamp low", CD::IdleAmbientMax, bytes({0xFF, 0x7F}), 8191.75, -9000.0,
         bytes({0x00, 0x80})},
        // Codes: an unknown code decodes as itself and is written as it is.
        {"known code", CD::FuelEconomyType, bytes({0x01}), std::int64_t{1}, std::int64_t{0},
         bytes({0x00})},
        {"unknown code kept", CD::FuelEconomyType, bytes({0x07}), std::int64_t{7}, std::int64_t{7},
         bytes({0x07})},
        // Bit groups: a nibble of a shared byte.
        {"low nibble", FC::Pto3Input, bytes({0x83}), std::int64_t{3}, std::int64_t{8},
         bytes({0x88})},
        {"high nibble", FC::Pto4Input, bytes({0x83}), std::int64_t{8}, std::int64_t{0},
         bytes({0x03})},
        {"nibble clamped", FC::Control2Input, bytes({0x0F}), std::int64_t{0}, std::int64_t{99},
         bytes({0xFF})},
        // Text: as stored, cut or padded with zero bytes.
        {"text", IdentificationData::VehicleSerial, "SN4242", std::string("SN4242"),
         std::string("AB"), bytes({'A', 'B', 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Value shown = decode(c.p, c.read);
        if (std::holds_alternative<double>(c.shown)) {
            ASSERT_TRUE(std::holds_alternative<double>(shown));
            EXPECT_DOUBLE_EQ(std::get<double>(shown), std::get<double>(c.shown));
        } else {
            EXPECT_EQ(shown, c.shown);
        }
        EXPECT_EQ(encode(c.p, c.entered, c.read), c.wrote);
    }
}

TEST(Parameters, ParametersOfOneReadSliceAndSplice) {
    // The general features screen's block of offsets 20 to 24.
    std::string block = bytes({0x9C, 0x3A, 0x02, 0x00, 0x07});
    EXPECT_DOUBLE_EQ(engineering(CD::OverspeedThreshold, slice(CD::OverspeedThreshold, block, 20)),
                     1875.5);
    EXPECT_TRUE(isOn(CD::HoldPowerUntilStopped, slice(CD::HoldPowerUntilStopped, block, 20)));
    EXPECT_EQ(rawValue(CD::FuelEconomyType, slice(CD::FuelEconomyType, block, 20)), 7);
    splice(CD::HoldPowerUntilStopped, block, 20,
           encodeOn(CD::HoldPowerUntilStopped, false, slice(CD::HoldPowerUntilStopped, block, 20)));
    EXPECT_EQ(block, bytes({0x9C, 0x3A, 0x00, 0x00, 0x07}));
    // A read that ended early holds only part of a parameter; one that ended before it, none.
    EXPECT_EQ(slice(CD::FuelEconomyType, block.substr(0, 4), 20), "");
    EXPECT_EQ(slice(CD::HoldPowerUntilStopped, block.substr(0, 3), 20).size(), 1u);
    // Missing bytes count as 0; a splice grows the block.
    EXPECT_EQ(rawValue(CD::OverspeedThreshold, bytes({0x10})), 0x10);
    std::string shortBlock;
    splice(CD::FuelEconomyType, shortBlock, 20, bytes({0x01}));
    EXPECT_EQ(shortBlock, bytes({0, 0, 0, 0, 0x01}));
}

TEST(Parameters, StepGates) {
    struct Case {
        const Parameter& p;
        int lastMissing; // the step below the first one; -1: at every step
    };
    const Case cases[] = {
        {CD::SleepModeAlert, 15},
        {CD::ServiceBrakeThreshold, 15},
        {CD::IdleShutdownInSleeper, 15},
        {CD::IdleCooldown, 19},
        {CD::IdleAmbientMin, 27},
        {CD::AirSuspSpeedLimit, 68},
        {OptionData::Top2, 16},
        {OptionData::RestrictedInput, 35},
        {OptionData::AirSuspensionInput, 68},
        {OptionData::Liberant, 75},
        {FC::InitialSetByResume, 15},
        {CD::FanOverrideTime, -1},
        {OptionData::Allison, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.p.name));
        EXPECT_TRUE(existsAt(c.p, AnyStep));
        EXPECT_TRUE(existsAt(c.p, c.lastMissing + 1));
        if (c.lastMissing >= 0) {
            EXPECT_FALSE(existsAt(c.p, c.lastMissing));
        }
    }
}

TEST(Parameters, EngineAmbientOptionByEngineType) {
    namespace EO = EngineOptionData;
    struct Case {
        int type;
        EO::AmbientOption option;
        int offset; // of the byte read; -1: none
    };
    const Case cases[] = {
        {5, EO::AmbientOption::Read, 616},
        {7, EO::AmbientOption::Read, 196},
        {8, EO::AmbientOption::Read, 355},
        {9, EO::AmbientOption::Read, 355},
        {100, EO::AmbientOption::OfferedWithoutRead, -1},
        {104, EO::AmbientOption::OfferedWithoutRead, -1},
        {4, EO::AmbientOption::NotOffered, -1},
        {10, EO::AmbientOption::NotOffered, -1},
        {0, EO::AmbientOption::NotOffered, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(EO::ambientOptionOf(c.type), c.option);
        const Parameter* p = EO::ambientOption(c.type);
        EXPECT_EQ(p ? p->offset : -1, c.offset);
        if (p) {
            EXPECT_EQ(p->source, Source::EngineTable);
            EXPECT_EQ(p->entry, EO::TableNumber);
        }
    }
}

TEST(Catalogue, EveryParameterIsWellFormed) {
    std::set<std::string_view> names;
    for (const Table& t : catalogue()) {
        SCOPED_TRACE(std::string(t.name));
        EXPECT_EQ(findTable(t.source, t.entry), &t);
        for (const Parameter* p : t.parameters) {
            SCOPED_TRACE(std::string(p->name));
            EXPECT_TRUE(names.insert(p->name).second) << "a second parameter of that name";
            EXPECT_EQ(findParameter(p->name), p);
            EXPECT_EQ(p->entry, t.entry);
            EXPECT_EQ(p->source, t.source);
            const int n = width(*p);
            switch (p->kind) {
            case Kind::Word:
                EXPECT_EQ(n, 2);
                break;
            case Kind::Dword:
                EXPECT_EQ(n, 4);
                break;
            case Kind::Byte:
                EXPECT_EQ(n, 1);
                break;
            case Kind::Text:
                EXPECT_GT(n, 0);
                EXPECT_EQ(p->mask, 0u);
                break;
            case Kind::Bit:
                EXPECT_EQ(std::popcount(p->mask), 1) << "one bit";
                break;
            case Kind::BitGroup:
                EXPECT_NE(p->mask, 0u);
                break;
            case Kind::Code:
                EXPECT_FALSE(p->codes.empty());
                break;
            case Kind::Flag:
                break;
            }
            if (p->kind != Kind::Text && n <= 4 && p->mask != 0) {
                const std::uint64_t fits = (std::uint64_t{1} << (8 * n)) - 1;
                EXPECT_EQ(p->mask & ~fits, 0u) << "mask beyond the field";
            }
            EXPECT_GT(p->scale, 0);
            std::set<std::int64_t> codes;
            for (const CodeText& c : p->codes)
                EXPECT_TRUE(codes.insert(c.code).second) << "code " << c.code << " twice";
        }
    }
    EXPECT_EQ(findParameter("NoSuchParameter"), nullptr);
    EXPECT_EQ(findTable(Source::VehicleDirectory, 5), nullptr);
}

TEST(Catalogue, ParametersSharingBytesShareTheFieldWithDisjointBits) {
    for (const Table& t : catalogue()) {
        for (std::size_t i = 0; i < t.parameters.size(); ++i) {
            for (std::size_t j = i + 1; j < t.parameters.size(); ++j) {
                const Parameter& a = *t.parameters[i];
                const Parameter& b = *t.parameters[j];
                const bool overlap =
                    a.offset < b.offset + width(b) && b.offset < a.offset + width(a);
                if (!overlap)
                    continue;
                SCOPED_TRACE(std::string(a.name) + " and " + std::string(b.name));
                EXPECT_EQ(a.offset, b.offset);
                EXPECT_EQ(width(a), width(b));
                EXPECT_EQ(ownedBits(a) & ownedBits(b), 0u);
            }
        }
    }
}

TEST(Catalogue, IdentityHeaderSpan) {
    namespace ID = IdentificationData;
    EXPECT_EQ(ID::HeaderOffset, 2);
    EXPECT_EQ(ID::HeaderLength, 49);
    const std::string header = "1KDOR3SIM00000042"
                               "SN4242"
                               "EN0042"
                               "K304123456"
                               "DF7QZ34101";
    EXPECT_EQ(text(ID::VehicleId, slice(ID::VehicleId, header, 2)), "1KDOR3SIM00000042");
    EXPECT_EQ(text(ID::EngineSerial, slice(ID::EngineSerial, header, 2)), "EN0042");
    EXPECT_EQ(text(ID::DatafilePart, slice(ID::DatafilePart, header, 2)), "DF7QZ34101");
}

} // namespace

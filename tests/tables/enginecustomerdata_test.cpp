// Engine table 3 as the engine customer data screen writes it: the value codings in both
// directions, the image lengths and field offsets per engine type, the byte orders and the
// brake patterns written and read back.
#include "tables/enginecustomerdata.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace EC = tables::EngineCustomerData;
using EC::Family;

struct TemperatureCase {
    double shown;
    bool celsius;
    unsigned code;
    double readBack;
};

TEST(EngineTemperatureCode, StoresAndShowsEveryBound) {
    const TemperatureCase cases[] = {
        {32, false, 1, 32},      {130, false, 872, 130},  {175, false, 1272, 175},
        {203, false, 1521, 203}, {210, false, 1583, 210}, {193, false, 1432, 193},
        {95, true, 1521, 95},    {99, true, 1585, 99},    {89, true, 1425, 89},
        {54, true, 865, 54},     {79, true, 1265, 79},    {0, true, 1, 0},
    };
    for (const TemperatureCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.shown) + (c.celsius ? " C" : " F"));
        EXPECT_EQ(EC::temperatureCode(c.shown, c.celsius), c.code);
        EXPECT_EQ(EC::temperatureShown(c.code, c.celsius), c.readBack);
    }
}

TEST(EngineTimeAndRateCodes, RoundTrip) {
    EXPECT_EQ(EC::timeCode(300), 6000);
    EXPECT_EQ(EC::timeShown(6000), 300);
    EXPECT_EQ(EC::timeCode(12.35), 247);
    EXPECT_DOUBLE_EQ(EC::timeShown(247), 12.35);
    EXPECT_EQ(EC::timeCode(0), 0);

    EXPECT_EQ(EC::rateCode(Family::Earlier, 1000), 262);
    EXPECT_EQ(EC::rateText(Family::Earlier, 262), " 1000");
    EXPECT_EQ(EC::rateCode(Family::Edc7, 1000), 500);
    EXPECT_EQ(EC::rateText(Family::Edc7, 500), " 1000");
    EXPECT_EQ(EC::rateCode(Family::Earlier, 2000), 524);
    EXPECT_EQ(EC::rateText(Family::Earlier, 524), " 1999");
}

TEST(EngineNumbers, LeadingNumberAndEvenRounding) {
    EXPECT_EQ(EC::numberOf(" 1000"), 1000);
    EXPECT_EQ(EC::numberOf("12.35"), 12.35);
    EXPECT_EQ(EC::numberOf("2 00"), 200);
    EXPECT_EQ(EC::numberOf("95x"), 95);
    EXPECT_EQ(EC::numberOf(""), 0);
    EXPECT_EQ(EC::numberOf("abc"), 0);
    EXPECT_EQ(EC::roundEven(2.5), 2);
    EXPECT_EQ(EC::roundEven(3.5), 4);
    EXPECT_EQ(EC::roundEven(-1.5), -2);
    EXPECT_EQ(EC::roundEven(1e6), 32767);
}

TEST(EngineCustomerImage, LengthPerType) {
    const std::pair<int, int> cases[] = {{4, 56},  {5, 62},   {7, 67},   {8, 67},   {9, 67},
                                         {10, 67}, {100, 61}, {102, 61}, {103, 72}, {104, 72}};
    for (const auto& [type, length] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(EC::imageLength(type), length);
    }
    // Type 4's image has neither the fuel word nor the rate word; type 5's has both.
    EXPECT_FALSE(EC::inImage(4, EC::EarlierLayout.fuelCalibration, 2));
    EXPECT_FALSE(EC::inImage(4, EC::EarlierLayout.ptoThreshold, 2));
    EXPECT_TRUE(EC::inImage(5, EC::EarlierLayout.fuelCalibration, 2));
    EXPECT_TRUE(EC::inImage(5, EC::EarlierLayout.ptoThreshold, 2));
    EXPECT_TRUE(EC::inImage(100, EC::Edc7Layout.fuelCalibration, 2));
    EXPECT_FALSE(EC::inImage(100, EC::Edc7Layout.veltrig, 1));
    EXPECT_TRUE(EC::inImage(103, EC::Edc7Layout.veltrig, 1));
}

TEST(EngineCustomerImage, WrittenOffsetsOfBothFamilies) {
    EXPECT_EQ(EC::EarlierLayout.airFanOff, 10);
    EXPECT_EQ(EC::EarlierLayout.savedFlag, 22);
    EXPECT_EQ(EC::EarlierLayout.fuelCalibration, 56);
    EXPECT_EQ(EC::Edc7Layout.airFanOff, 31);
    EXPECT_EQ(EC::Edc7Layout.savedFlag, 57);
    EXPECT_EQ(EC::Edc7Layout.fuelCalibration, 55);
}

TEST(EngineCustomerImage, WordsInEachFamilysByteOrder) {
    EXPECT_EQ(EC::wordBytes(Family::Earlier, 0x0802), std::string("\x02\x08", 2));
    EXPECT_EQ(EC::wordBytes(Family::Edc7, 0x0802), std::string("\x08\x02", 2));
    std::string image(8, '\0');
    EC::putBytes(image, 3, EC::wordBytes(Family::Earlier, 2253));
    EXPECT_EQ(EC::wordAt(Family::Earlier, image, 3), 2253U);
    EC::putBytes(image, 5, EC::wordBytes(Family::Edc7, 2253));
    EXPECT_EQ(EC::wordAt(Family::Edc7, image, 5), 2253U);
    EXPECT_EQ(image.size(), 8U);
}

struct BrakeCase {
    Family family;
    bool engine;
    bool exhaust;
    EC::Brakes::Kind decoded;
};

TEST(EngineBrakes, SavedPatternsDecodeToWhatWasSaved) {
    const BrakeCase cases[] = {
        {Family::Earlier, false, false, EC::Brakes::Kind::None},
        {Family::Earlier, true, false, EC::Brakes::Kind::EngineOnly},
        {Family::Earlier, true, true, EC::Brakes::Kind::EngineAndExhaust},
        {Family::Edc7, false, false, EC::Brakes::Kind::None},
        {Family::Edc7, true, false, EC::Brakes::Kind::EngineOnly},
        // The EDC7 family has no exhaust flag.
        {Family::Edc7, true, true, EC::Brakes::Kind::EngineOnly},
    };
    for (const BrakeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.engine) + std::to_string(c.exhaust));
        std::string image(72, '\x55');
        EC::writeBrakes(c.family, image, c.engine, c.exhaust);
        const auto brakes = EC::DecodeEngineBrakes(c.family, image);
        ASSERT_TRUE(brakes);
        EXPECT_EQ(brakes->kind, c.decoded);
    }
}

TEST(EngineBrakes, EarlierPatternBytes) {
    std::string image(67, '\x55');
    EC::writeBrakes(Family::Earlier, image, true, true);
    EXPECT_EQ(image.substr(32, 15),
              std::string("\0\0\0\x55\x01\x01\0\x55\x01\x01\0\x55\x01\x01\x01", 15));
    EC::writeBrakes(Family::Earlier, image, true, false);
    EXPECT_EQ(image.substr(32, 15),
              std::string("\0\0\0\x55\0\x01\0\x55\0\x01\0\x55\0\x01\x01", 15));
    EC::writeBrakes(Family::Earlier, image, false, true);
    EXPECT_EQ(image.substr(32, 15), std::string("\0\0\0\x55\0\0\0\x55\0\0\0\x55\0\0\0", 15));
    EXPECT_EQ(image[31], '\x55');
    EXPECT_EQ(image[47], '\x55');
}

TEST(EngineBrakes, Edc7PatternBytes) {
    std::string image(72, '\x55');
    EC::writeBrakes(Family::Edc7, image, true, false);
    std::string expected(20, '\0');
    for (const int at : {8, 13, 18, 19})
        expected[static_cast<std::size_t>(at - 2)] = 1;
    EXPECT_EQ(image.substr(2, 20), expected);
    EXPECT_EQ(image[1], '\x55');
    EXPECT_EQ(image[22], '\x55');
    EC::writeBrakes(Family::Edc7, image, false, false);
    EXPECT_EQ(image.substr(2, 20), std::string(20, '\0'));
}

TEST(EngineBrakes, DecodeOfReadPatterns) {
    struct Case {
        std::string groups; // the earlier family's 15 bytes from 32
        EC::Brakes::Kind kind;
    };
    const Case cases[] = {
        {std::string(15, '\0'), EC::Brakes::Kind::None},
        {std::string("\0\0\0\0\x01\x01\0\0\x01\x01\0\0\x01\x01\x01", 15),
         EC::Brakes::Kind::EngineAndExhaust},
        {std::string("\0\0\0\0\0\x01\0\0\0\x01\0\0\0\x01\x01", 15), EC::Brakes::Kind::EngineOnly},
        {std::string("\x01\0\0\0\0\x01\0\0\0\x01\0\0\0\x01\x01", 15), EC::Brakes::Kind::Unknown},
        {std::string("\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0", 15), EC::Brakes::Kind::EngineOnly},
    };
    for (const Case& c : cases) {
        std::string image(67, '\0');
        image.replace(32, 15, c.groups);
        const auto brakes = EC::DecodeEngineBrakes(Family::Earlier, image);
        ASSERT_TRUE(brakes);
        EXPECT_EQ(brakes->kind, c.kind);
    }
    EXPECT_FALSE(EC::DecodeEngineBrakes(Family::Earlier, std::string(40, '\0')));
}

} // namespace

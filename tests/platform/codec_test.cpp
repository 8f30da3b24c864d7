#include "codec/cp1252.h"

#include <gtest/gtest.h>

using platform::cp1252ToUtf8;
using platform::utf8ToCp1252;

TEST(Cp1252, DecodesEveryRangeAsWindowsDoes) {
    struct Case {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"ABC 123", "ABC 123"},
        {"\x80", "\xE2\x82\xAC"}, // euro sign
        {"\x92", "\xE2\x80\x99"}, // right single quote
        {"\x9F", "\xC5\xB8"},     // Y with diaeresis
        {"\x81", "\xC2\x81"},     // undefined: kept as C1 control
        {"\xB0", "\xC2\xB0"},     // degree sign
        {"\xE9", "\xC3\xA9"},     // e acute
        {std::string("\x00", 1), std::string("\x00", 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp1252ToUtf8(c.bytes), c.utf8) << "byte " << int(uint8_t(c.bytes[0]));
}

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
}

TEST(Cp1252, UnmappableAndMalformedInputBecomesReplacement) {
    EXPECT_EQ(utf8ToCp1252("\xE2\x86\x92"), "?");     // arrow: not in the code page
    EXPECT_EQ(utf8ToCp1252("a\xC3"), "a?");           // truncated sequence
    EXPECT_EQ(utf8ToCp1252("\xC3(x"), "?(x");         // bad continuation byte
    EXPECT_EQ(utf8ToCp1252("\xFF", '_'), "_");        // invalid lead byte
    EXPECT_EQ(utf8ToCp1252("\xF0\x9F\x98\x80"), "?"); // outside the BMP
}

TEST(Cp1252, PrintableTextAndFieldsWithZeroBytes) {
    using namespace std::string_literals;
    EXPECT_TRUE(platform::isPrintableCp1252(' '));
    EXPECT_TRUE(platform::isPrintableCp1252(0x80));
    for (const unsigned char b : {0x00, 0x09, 0x1F, 0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_FALSE(platform::isPrintableCp1252(b)) << int(b);
    // Controls and characters outside the code page dropped, then the first n kept.
    EXPECT_EQ(platform::printableCp1252Text("a\tb\xE2\x86\x92"
                                            "c\xE2\x82\xAC"
                                            "de",
                                            4),
              "abc\xE2\x82\xAC");
    EXPECT_EQ(platform::cp1252FieldToUtf8("\0\0A\0\xE9\0"s), "A\xC3\xA9");
    EXPECT_EQ(platform::cp1252FieldToUtf8("\0\0\0\0"s), "");
}

/*
 * Checks the fault dictionary's core functions against a small dictionary built in memory:
 * expanding word sequences to text, decoding six-byte fault keys, finding a record by key, and
 * splitting a count of seconds into UTC fields. The fixture joins a generated word table, five
 * records and one remapped MID into a dictionary that the expansion and lookup tests share. Key
 * decoding and time need no dictionary and run as plain tests.
 */
#include "dictionary.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// A word table of 300 entries: a few named words, the rest "wN" by index, so that escaped
// indices (256 and above) can be checked.
class FixtureWords {
public:
    FixtureWords() {
        // Indices 0 and 1 are placeholders: in a sequence 0 ends the text and 1 is the escape, so
        // real words start at 2.
        texts_ = {"", "", "Left", " s", "Wheel", "Sensor"};
        for (std::size_t i = texts_.size(); i < 300; ++i)
            texts_.push_back("w" + std::to_string(i));
        // Pointers are taken only once texts_ is complete; a later push_back could move the
        // strings and leave them dangling. Copying the object would likewise leave the copy
        // pointing into the source's strings.
        for (const std::string& t : texts_)
            pointers_.push_back(t.c_str());
    }
    std::span<const char* const> span() const { return pointers_; }

private:
    std::vector<std::string> texts_;
    std::vector<const char*> pointers_;
};

constexpr std::uint8_t LeftSeq[] = {2, 0};
constexpr std::uint8_t WheelSeq[] = {4, 0};

class FaultDictCore : public ::testing::Test {
protected:
    FaultDictCore() {
        // The order matters, as the lookup cases expect these indices. The last two records agree
        // in MID, number, FMI and bit 7 of the flag byte, so only their position decides which is
        // found.
        records_ = {
            {136, 1, 1, 0x82, 255, 255, WheelSeq, LeftSeq},
            {128, 300, 3, 0x02, 255, 0x23, WheelSeq, LeftSeq},
            {128, 600, 4, 0x82, 255, 0x24, WheelSeq, LeftSeq},
            {142, 12, 3, 0x85, 255, 0x35, WheelSeq, LeftSeq},
            {142, 12, 3, 0x83, 255, 0x36, WheelSeq, LeftSeq},
        };
        dict_ = {records_, remap_, {}, words_.span(), {}};
    }

    std::string expand(std::vector<std::uint8_t> seq, std::size_t cap = 1000) {
        return expandSized(seq, seq.size(), cap);
    }
    std::string expandSized(const std::vector<std::uint8_t>& seq, std::size_t size,
                            std::size_t cap = 1000) {
        // The 16 spare bytes and the 0xAA fill reveal any write past the returned length, even one
        // beyond cap.
        std::vector<std::uint8_t> out(cap + 16, 0xAA);
        const std::size_t n = fdict::expand(dict_, seq.data(), size, out.data(), cap);
        for (std::size_t i = n; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xAA) << "written past the text at " << i;
        return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
    }

    // dict_ holds a span into words_, so words_ is declared first and destroyed last.
    FixtureWords words_;
    std::vector<fdict::FaultRecord> records_;
    std::array<fdict::MidRemap, 1> remap_{{{137, 136}}};
    fdict::Dictionary dict_;
};

struct ExpandCase {
    const char* what;
    std::vector<std::uint8_t> seq;
    std::string text;
};

TEST_F(FaultDictCore, ExpandsSequences) {
    // Code 1 adds 255 to the byte after it: 1, 44 gives index 299, the last word, while 1, 45
    // gives 300 and ends the text. Two leading zeros switch to literal bytes up to the next zero.
    const ExpandCase cases[] = {
        {"words joined by one blank", {4, 5, 2, 0}, "Wheel Sensor Left"},
        {"a word with a leading blank attaches", {4, 3, 0}, "Wheels"},
        {"attached word in the middle", {4, 3, 5, 0}, "Wheels Sensor"},
        {"leading blank of the first word kept", {3, 4, 0}, " s Wheel"},
        {"literal text", {0, 0, 'a', ' ', ' ', 'b', 0, 4, 0}, "a  b"},
        {"empty literal", {0, 0, 0}, ""},
        {"zero first without literal marker", {0, 4, 0}, ""},
        {"escape gives 255 + n", {1, 1, 1, 44, 0}, "w256 w299"},
        {"byte 255 is index 255", {255, 0}, "w255"},
        {"escape at the end ends the text", {2, 1, 0, 4, 0}, "Left"},
        {"escape index past the table ends the text", {2, 1, 200, 4, 0}, "Left"},
        {"escape to the last index", {1, 44, 0}, "w299"},
        {"escape one past the last index", {2, 1, 45, 0}, "Left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand(c.seq), c.text) << c.what;
}

TEST_F(FaultDictCore, ReadsNoFurtherThanTheSequenceSize) {
    // No terminator inside the given size: the bytes past it are never read.
    std::vector<std::uint8_t> seq = {4, 2, 5, 5};
    EXPECT_EQ(expandSized(seq, 2), "Wheel Left");
    // Reading the 7 beyond the size would add "w262".
    seq = {2, 1, 7};
    EXPECT_EQ(expandSized(seq, 2), "Left") << "escape as the last byte in bounds";
    seq = {0, 0, 'x', 'y', 'z'};
    EXPECT_EQ(expandSized(seq, 4), "xy");
    seq = {0, 0};
    EXPECT_EQ(expandSized(seq, 1), "");
}

TEST_F(FaultDictCore, OutputStopsAtTheCap) {
    // The joining blank counts towards the cap, and a word may be cut in the middle.
    EXPECT_EQ(expand({4, 2, 0}, 7), "Wheel L");
    EXPECT_EQ(expand({0, 0, 'a', 'b', 'c', 0}, 2), "ab");
    EXPECT_EQ(expand({4, 0}, 0), "");
}

TEST(FaultDictKey, DecodesEscapedNumbers) {
    struct Case {
        std::array<std::uint8_t, 6> key;
        std::int32_t number;
    };
    // A number byte of 255 means 256 plus the fifth byte; if that is 255 too, 512 plus the sixth.
    // So 255, 44 gives 300 and 255, 255, 88 gives 600.
    const Case cases[] = {
        {{128, 110, 0, 0, 9, 9}, 110}, // escape bytes ignored below 255
        {{128, 254, 0, 0, 0, 0}, 254},     {{128, 255, 0, 0, 0, 0}, 256},
        {{128, 255, 0, 0, 44, 0}, 300},    {{128, 255, 0, 0, 254, 7}, 510},
        {{128, 255, 0, 0, 255, 0}, 512},   {{128, 255, 0, 0, 255, 88}, 600},
        {{128, 255, 0, 0, 255, 255}, 767}, // no byte past the sixth
    };
    for (const auto& c : cases)
        EXPECT_EQ(fdict::decodeKey(c.key.data()).number, c.number) << int(c.key[4]);
    const std::array<std::uint8_t, 6> sidKey{1, 2, 3, 0xFF, 0, 0};
    const auto k = fdict::decodeKey(sidKey.data());
    EXPECT_TRUE(k.sid);
    EXPECT_EQ(k.mid, 1);
    EXPECT_EQ(k.fmi, 3);
}

TEST_F(FaultDictCore, FindsTheFirstMatchingRecord) {
    struct Case {
        const char* what;
        std::array<std::uint8_t, 6> key;
        std::optional<std::size_t> index;
    };
    // Key bytes are MID, number, FMI, flags and two escape bytes; of the flags only bit 7, the SID
    // mark, takes part in the match.
    const Case cases[] = {
        {"plain SID", {136, 1, 1, 0x80, 0, 0}, 0},
        {"remapped MID", {137, 1, 1, 0x80, 0, 0}, 0},
        {"other SID bit", {136, 1, 1, 0x00, 0, 0}, std::nullopt},
        {"flag bits other than 7 ignored", {136, 1, 1, 0xFF, 0, 0}, 0},
        {"other FMI", {136, 1, 2, 0x80, 0, 0}, std::nullopt},
        {"number 300", {128, 255, 3, 0, 44, 0}, 1},
        {"number 600", {128, 255, 4, 0x80, 255, 88}, 2},
        {"one escape byte of 88 is 344", {128, 255, 4, 0x80, 88, 0}, std::nullopt},
        {"first of a pair", {142, 12, 3, 0x80, 0, 0}, 3},
        {"unmapped MID", {138, 1, 1, 0x80, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fdict::findRecord(dict_, c.key.data()), c.index) << c.what;
}

TEST(FaultDictTime, CoversTheWholeUnsignedRange) {
    using Fields = std::array<std::int32_t, 9>;
    // Fields follow the order of struct tm: seconds, minutes, hours, day, month from 0, years
    // since 1900, weekday from Sunday, day of year from 0, daylight saving. The later cases cover
    // a leap day, the first value past a signed 32-bit count and the largest unsigned one.
    EXPECT_EQ(fdict::brokenDownUtc(0), (Fields{0, 0, 0, 1, 0, 70, 4, 0, 0}));
    EXPECT_EQ(fdict::brokenDownUtc(951782400u), (Fields{0, 0, 0, 29, 1, 100, 2, 59, 0}));
    EXPECT_EQ(fdict::brokenDownUtc(1703980799u), (Fields{59, 59, 23, 30, 11, 123, 6, 363, 0}));
    EXPECT_EQ(fdict::brokenDownUtc(2147483648u), (Fields{8, 14, 3, 19, 0, 138, 2, 18, 0}));
    EXPECT_EQ(fdict::brokenDownUtc(4294967295u), (Fields{15, 28, 6, 7, 1, 206, 0, 37, 0}));
}

} // namespace

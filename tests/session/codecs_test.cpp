#include "session/dalformdlldeclarations.h"
#include "session/sessionstate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace session;

namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

ReplyBuffer fixedWith(std::string_view data) {
    ReplyBuffer b(ReplyBufferMode::Fixed);
    b.assign(data);
    return b;
}

ReplyBuffer variableWith(std::string_view data) {
    ReplyBuffer b(ReplyBufferMode::Variable);
    b.assign(data);
    return b;
}

} // namespace

TEST(Writers, ProduceTheBytesOfEachRange) {
    struct Case {
        const char* what;
        std::string got;
        std::string want;
    } cases[] = {
        {"ByteToChar 65", ByteToChar(65), "A"},
        {"ByteToChar 0x1FF keeps the low byte", ByteToChar(0x1FF), bytes({0xFF})},
        {"IntToBytesBE -1", IntToBytesBE(-1), bytes({0xFF, 0xFF})},
        {"IntToBytesBE 258", IntToBytesBE(258), bytes({0x01, 0x02})},
        {"IntToBytesLE 258", IntToBytesLE(258), bytes({0x02, 0x01})},
        {"IntToBytesLE -32768", IntToBytesLE(-32768), bytes({0x00, 0x80})},
        {"LongToBytesLE -5", LongToBytesLE(-5), bytes({0x00, 0x00})},
        {"LongToBytesLE 65535", LongToBytesLE(65535), bytes({0xFF, 0xFF})},
        {"LongToBytesBE 4660", LongToBytesBE(4660), bytes({0x12, 0x34})},
        {"LongToBytesLE above 16 bits stops at 65535", LongToBytesLE(70000), bytes({0xFF, 0xFF})},
        {"DwordToBytesBE 2^32", DwordToBytesBE(4294967296.0), bytes({0, 0, 0, 0})},
        {"DwordToBytesLE 1", DwordToBytesLE(1), bytes({1, 0, 0, 0})},
        {"DwordToBytesBE 0x12345678", DwordToBytesBE(305419896.0), bytes({0x12, 0x34, 0x56, 0x78})},
        {"DwordToBytesLE 2^32-1", DwordToBytesLE(4294967295.0), bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"DwordToBytesLE negative", DwordToBytesLE(-7), bytes({0, 0, 0, 0})},
        {"DwordToBytesLE 2^32+258", DwordToBytesLE(4294967554.0), bytes({2, 1, 0, 0})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Readers, FixedBufferReadsBlanksPastTheData) {
    ReplyBuffer b = fixedWith(bytes({0x34, 0x12}));
    EXPECT_EQ(b.size(), ReplyBuffer::FixedSize);
    EXPECT_EQ(TakeWordLE(b), 4660.0f);
    EXPECT_EQ(TakeWordLE(b), 8224.0f);
    EXPECT_EQ(TakeByte(b), 32);
    EXPECT_EQ(TakeDwordLE(b), 538976288.0);
    EXPECT_EQ(b.size(), ReplyBuffer::FixedSize);
}

TEST(Readers, FixedBufferKeepsTheFirstThousandBytesOfALongRead) {
    std::string data(1200, 'x');
    data[999] = 'y';
    ReplyBuffer b = fixedWith(data);
    EXPECT_EQ(b.size(), ReplyBuffer::FixedSize);
    EXPECT_EQ(b.text()[999], 'y');
}

TEST(Readers, FixedBufferBlanksWhatAnEarlierReadLeft) {
    ReplyBuffer b = fixedWith(bytes({1, 2, 3, 4}));
    b.assign(bytes({9}));
    EXPECT_EQ(TakeByte(b), 9);
    EXPECT_EQ(TakeByte(b), 32);
}

TEST(Readers, DecodeEachByteOrderAndSign) {
    struct Case {
        const char* what;
        std::string data;
        double (*read)(ReplyBuffer&);
        double want;
    } cases[] = {
        {"TakeByte", bytes({0xFE}), [](ReplyBuffer& b) { return double(TakeByte(b)); }, 254},
        {"TakeWordLE FE FF", bytes({0xFE, 0xFF}),
         [](ReplyBuffer& b) { return double(TakeWordLE(b)); }, 65534},
        {"TakeSignedWordLE FE FF", bytes({0xFE, 0xFF}),
         [](ReplyBuffer& b) { return double(TakeSignedWordLE(b)); }, -2},
        {"TakeSignedWordLE FF 7F", bytes({0xFF, 0x7F}),
         [](ReplyBuffer& b) { return double(TakeSignedWordLE(b)); }, 32767},
        {"TakeWordBE 12 34", bytes({0x12, 0x34}),
         [](ReplyBuffer& b) { return double(TakeWordBE(b)); }, 4660},
        {"TakeDwordLE 78 56 34 12", bytes({0x78, 0x56, 0x34, 0x12}), TakeDwordLE, 305419896},
        {"TakeDwordBE 12 34 56 78", bytes({0x12, 0x34, 0x56, 0x78}), TakeDwordBE, 305419896},
        {"TakeDwordLE FF FF FF FF", bytes({0xFF, 0xFF, 0xFF, 0xFF}), TakeDwordLE, 4294967295.0},
        {"TakeDwordBE FF FF FF FE", bytes({0xFF, 0xFF, 0xFF, 0xFE}), TakeDwordBE, 4294967294.0},
    };
    for (const auto& c : cases) {
        ReplyBuffer fixed = fixedWith(c.data);
        ReplyBuffer variable = variableWith(c.data);
        EXPECT_EQ(c.read(fixed), c.want) << c.what << " (fixed)";
        EXPECT_EQ(c.read(variable), c.want) << c.what << " (variable)";
        EXPECT_EQ(variable.size(), 0u) << c.what;
    }
}

TEST(Readers, VariableBufferRunsEmpty) {
    ReplyBuffer three = variableWith(bytes({0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(TakeDwordLE(three), 0.0);
    EXPECT_EQ(three.size(), 0u);

    ReplyBuffer one = variableWith(bytes({7}));
    EXPECT_EQ(TakeWordLE(one), 0.0f);
    EXPECT_EQ(one.size(), 0u);

    ReplyBuffer empty = variableWith("");
    EXPECT_EQ(TakeByte(empty), 0);
    EXPECT_EQ(TakeSignedWordLE(empty), 0.0f);

    ReplyBuffer shrinking = variableWith(bytes({1, 2, 3}));
    EXPECT_EQ(TakeByte(shrinking), 1);
    EXPECT_EQ(shrinking.text(), bytes({2, 3}));
}

TEST(Readers, ReadTheKernelBufferOfTheSelectedProgram) {
    selectProfile(qwl3Profile());
    sessionState().replyBuffer.assign(bytes({0x34, 0x12}));
    EXPECT_EQ(TakeWordLE(), 4660.0f);
    EXPECT_EQ(TakeWordLE(), 8224.0f);

    selectProfile(tvx3Profile());
    EXPECT_EQ(sessionState().replyBuffer.size(), 0u);
    sessionState().replyBuffer.assign(bytes({0x34, 0x12}));
    EXPECT_EQ(TakeWordLE(), 4660.0f);
    EXPECT_EQ(TakeWordLE(), 0.0f);
    selectProfile(qwl3Profile());
}

TEST(Rounding, FollowsTheFourDecimalStep) {
    struct Case {
        const char* what;
        double got;
        double want;
    } cases[] = {
        {"RoundToInteger 2.5", RoundToInteger(2.5), 3},
        {"RoundToInteger -2.5", RoundToInteger(-2.5), -3},
        {"RoundToInteger -2.4", RoundToInteger(-2.4), -2},
        {"RoundToInteger 2.49995 (the step absorbs it)", RoundToInteger(2.49995), 3},
        {"RoundToInteger 2.49994", RoundToInteger(2.49994), 2},
        {"RoundToIntegerSingle -2.4", RoundToIntegerSingle(-2.4f), -2},
        {"RoundToIntegerSingle 7.5", RoundToIntegerSingle(7.5f), 8},
        {"RoundToDecimals 1.005, 2", RoundToDecimals(1.005, 2), 1.01},
        {"RoundToDecimals -10.3, 1", RoundToDecimals(-10.3, 1), -10.3},
        {"RoundToDecimals -1.25, 1", RoundToDecimals(-1.25, 1), -1.3},
        {"RoundToDecimals 0, 3", RoundToDecimals(0, 3), 0},
        {"RoundToDecimals 2.71828, 4", RoundToDecimals(2.71828, 4), 2.7183},
        {"RoundToDecimals 12.5, 0", RoundToDecimals(12.5, 0), 13},
        {"RoundToDecimals past 4 decimals uses 4", RoundToDecimals(1.234567, 9), 1.2346},
        {"TruncateNumber -2.7", TruncateNumber(-2.7), -2},
        {"TruncateNumber 2.99996", TruncateNumber(2.99996), 3},
        {"TruncateNumber 2.99994", TruncateNumber(2.99994), 2},
        {"TruncateNumber beyond the fixed-point range", TruncateNumber(1e19 + 0.0), 1e19},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.got, c.want) << c.what;
}

// Masks below 256 act on the low byte, larger ones on the high byte with the mask's high
// byte; odd masks other than 1 are refused and leave the word alone.
TEST(WordBits, MasksActOnOneByteAndOddOnesAreRefused) {
    enum class Op { Set, Clear };
    struct Case {
        Op op;
        std::uint16_t word;
        std::uint16_t mask;
        bool result;
        std::uint16_t after;
    };
    const Case cases[] = {
        {Op::Set, 0, 1, true, 0x0001},
        {Op::Set, 256, 1, true, 257},
        {Op::Clear, 0x0003, 1, true, 0x0002},
        {Op::Set, 0, 2, true, 0x0002},
        {Op::Set, 0x0100, 0x80, true, 0x0180},
        {Op::Clear, 0xFFFF, 0x80, true, 0xFF7F},
        {Op::Set, 0, 3, false, 0},
        {Op::Set, 0x00F0, 3, false, 0x00F0},
        {Op::Clear, 0x00FF, 3, false, 0x00FF},
        {Op::Set, 0, 0x41, false, 0},
        {Op::Clear, 0xFFFF, 0xFF, false, 0xFFFF},
        {Op::Set, 0, 256, true, 256},
        {Op::Clear, 0x0101, 0x0100, true, 0x0001},
        {Op::Set, 0x0001, 0x0102, true, 0x0101},   // the mask's low byte ignored
        {Op::Clear, 0xFFFF, 0x0302, true, 0xFCFF}, // the low byte kept
        {Op::Set, 0x0012, 0x8000, true, 0x8012},
        {Op::Clear, 0xFFFF, 0x8000, true, 0x7FFF},
        {Op::Set, 0, 0x8001, false, 0},
        {Op::Clear, 0xFFFF, 0x0101, false, 0xFFFF},
        {Op::Set, 0x1234, 0, true, 0x1234},
    };
    for (const Case& c : cases) {
        std::uint16_t w = c.word;
        const bool result = c.op == Op::Set ? SetWordBits(w, c.mask) : ClearWordBits(w, c.mask);
        SCOPED_TRACE(std::string(c.op == Op::Set ? "set " : "clear ") + std::to_string(c.word) +
                     " mask " + std::to_string(c.mask));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(w, c.after);
    }
}

TEST(WordBits, TestComparesTheMaskBits) {
    EXPECT_TRUE(TestWordBits(288, 32));
    EXPECT_TRUE(TestWordBits(288, 256));
    EXPECT_FALSE(TestWordBits(288, 64));
    EXPECT_FALSE(TestWordBits(288, 512));
    // A mask of 256 or more tests the high byte only; its low byte is ignored.
    EXPECT_TRUE(TestWordBits(0x0303, 0x0101));
    EXPECT_TRUE(TestWordBits(0x0100, 0x0101));
    EXPECT_FALSE(TestWordBits(0x0001, 0x0101));
    EXPECT_FALSE(TestWordBits(0x00FF, 0x01FF));
}

TEST(ArrayReaders, ReadAtAnIndexInEitherOrder) {
    const std::vector<std::uint8_t> data{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00};
    EXPECT_EQ(ArrayDwordLE(data, 1), 4294967295u);
    EXPECT_EQ(ArrayDwordBE(data, 0), 0x00FFFFFFu);
    EXPECT_EQ(ArrayDwordLE(data, 3), 0x0080FFFFu);
    EXPECT_EQ(ArraySignedWordLE(data, 5), 128);
    EXPECT_EQ(ArraySignedWordBE(data, 5), -32768);
    EXPECT_EQ(ArraySignedWordLE(data, 0), -256);
    EXPECT_EQ(ArraySignedWordBE(bytes({0x12, 0x34}), 0), 0x1234);
    EXPECT_EQ(ArrayDwordLE(bytes({1, 0, 0, 0}), 0), 1u);
}

TEST(ArrayReaders, RefuseReadsPastTheEnd) {
    const std::vector<std::uint8_t> data{1, 2, 3, 4};
    EXPECT_THROW(ArrayDwordLE(data, 1), std::out_of_range);
    EXPECT_THROW(ArrayDwordBE(data, 5), std::out_of_range);
    EXPECT_THROW(ArraySignedWordLE(data, 3), std::out_of_range);
    EXPECT_THROW(ArraySignedWordBE(std::vector<std::uint8_t>{}, 0), std::out_of_range);
    EXPECT_NO_THROW(ArraySignedWordBE(data, 2));
}

TEST(ArrayReaders, BytesToNumberFoldsTheWholeArray) {
    EXPECT_EQ(BytesToNumberBE(std::vector<std::uint8_t>{}), 0u);
    EXPECT_EQ(BytesToNumberBE(bytes({0x01, 0x02})), 258u);
    EXPECT_EQ(BytesToNumberBE(bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})), 281474976710655u);
    EXPECT_EQ(BytesToNumberBE(bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})),
              18446744073709551615u);
    EXPECT_THROW(BytesToNumberBE(std::string(9, '\x01')), std::length_error);
}

// The library's exported functions over the built-in tables.

#include "fdict32.h"

#include "dictionary.h"

#include <cstddef>
#include <cstring>
#include <limits>

namespace {

constexpr std::size_t Unbounded = std::numeric_limits<std::size_t>::max();
constexpr std::size_t MaxFaultText = 255; // a length byte of the type 0 output
constexpr std::size_t InPlaceText = 127;
constexpr std::size_t InPlaceFlags = 9;
constexpr std::size_t InPlaceText1 = 12;
constexpr std::size_t InPlaceText2 = 140;

int32_t faultTexts(const std::uint8_t* key, std::uint8_t* out) {
    const fdict::Dictionary& dict = fdict::builtIn();
    const auto index = fdict::findRecord(dict, key);
    if (!index)
        return FDICT32_NOT_FOUND;
    const fdict::FaultRecord& r = dict.records[*index];
    out[2] = r.flags;
    out[3] = r.codeA;
    out[4] = r.codeB;
    const std::size_t length1 = fdict::expand(dict, r.text1, out + 5, MaxFaultText);
    const std::size_t length2 = fdict::expand(dict, r.text2, out + 5 + length1, MaxFaultText);
    out[0] = static_cast<std::uint8_t>(length1);
    out[1] = static_cast<std::uint8_t>(length2);
    return 0;
}

int32_t deviceName(std::uint8_t mid, std::uint8_t* out) {
    const fdict::Dictionary& dict = fdict::builtIn();
    const fdict::MidName* name = fdict::findMidName(dict, mid);
    if (name == nullptr)
        return FDICT32_NOT_FOUND;
    std::memset(out, 0, FDICT32_DEVICE_NAME_SIZE);
    return static_cast<int32_t>(fdict::expand(dict, name->name, out, FDICT32_DEVICE_NAME_SIZE));
}

int32_t actionText(std::uint8_t index, std::uint8_t* out) {
    const auto texts = fdict::builtIn().actionTexts;
    if (index < texts.size()) {
        const char* text = texts[index];
        std::uint8_t word[4] = {};
        std::memcpy(word, text, std::min(std::strlen(text), sizeof word));
        std::memcpy(out, word, sizeof word);
    }
    return FDICT32_NOT_FOUND;
}

int32_t recordKey(const std::uint8_t* in, std::uint8_t* out) {
    const auto records = fdict::builtIn().records;
    const std::size_t index = in[0] | (in[1] << 8);
    if (index >= records.size())
        return FDICT32_NOT_FOUND;
    const fdict::FaultRecord& r = records[index];
    out[0] = r.mid;
    if (r.number < 255) {
        out[1] = static_cast<std::uint8_t>(r.number);
    } else {
        out[1] = 255;
        out[4] = static_cast<std::uint8_t>(r.number & 0xFF);
    }
    out[2] = r.fmi;
    out[3] = r.flags;
    return 0;
}

} // namespace

extern "C" {

int32_t AccessDictionary(uint8_t type, const uint8_t* in, uint8_t* out) {
    if (in == nullptr || out == nullptr)
        return type == FDICT32_EXPAND ? 0 : FDICT32_NOT_FOUND;
    switch (type) {
    case FDICT32_FAULT_TEXTS:
        return faultTexts(in, out);
    case FDICT32_EXPAND:
        return GetFaultMessage(0, in, out);
    case FDICT32_DEVICE_NAME:
        return deviceName(in[0], out);
    case FDICT32_ACTION_TEXT:
        return actionText(in[0], out);
    case FDICT32_RECORD_KEY:
        return recordKey(in, out);
    default:
        return FDICT32_NOT_FOUND;
    }
}

int32_t GetFaultIndex(const uint8_t* key) {
    if (key == nullptr)
        return FDICT32_NO_INDEX;
    const auto index = fdict::findRecord(fdict::builtIn(), key);
    return index ? static_cast<int32_t>(*index) : FDICT32_NO_INDEX;
}

int32_t GetFaultMessage(int32_t, const uint8_t* sequence, uint8_t* out) {
    if (sequence == nullptr || out == nullptr)
        return 0;
    return static_cast<int32_t>(
        fdict::expand(fdict::builtIn(), sequence, Unbounded, out, Unbounded));
}

int32_t GetFaultMsgFromDictionary(uint8_t* buffer) {
    if (buffer == nullptr)
        return FDICT32_NO_INDEX;
    const fdict::Dictionary& dict = fdict::builtIn();
    const auto index = fdict::findRecord(dict, buffer);
    if (!index)
        return FDICT32_NO_INDEX;
    const fdict::FaultRecord& r = dict.records[*index];
    buffer[InPlaceFlags] = r.flags;
    buffer[InPlaceFlags + 1] = r.codeA;
    buffer[InPlaceFlags + 2] = r.codeB;
    const std::size_t length1 = fdict::expand(dict, r.text1, buffer + InPlaceText1, InPlaceText);
    buffer[InPlaceText1 + length1] = 0;
    const std::size_t length2 = fdict::expand(dict, r.text2, buffer + InPlaceText2, InPlaceText);
    buffer[InPlaceText2 + length2] = 0;
    return 0;
}

int32_t TimeConvert(const uint8_t* time, int32_t* out) {
    if (time == nullptr || out == nullptr)
        return 0;
    const std::uint32_t seconds =
        static_cast<std::uint32_t>(time[0]) | static_cast<std::uint32_t>(time[1]) << 8 |
        static_cast<std::uint32_t>(time[2]) << 16 | static_cast<std::uint32_t>(time[3]) << 24;
    const auto fields = fdict::brokenDownUtc(seconds);
    std::memcpy(out, fields.data(), sizeof fields);
    return 0;
}

} // extern "C"

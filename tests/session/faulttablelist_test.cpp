// The stored fault table's list: keys, texts, blink codes, code lines and the two refusals,
// with a scripted dictionary and with the built fdict32.so.
#include "session/faulttablelist.h"

#include "faultdict/fdict32.h"
#include "temp_home.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace session;

namespace {

using Key = std::array<std::uint8_t, 6>;

// A dictionary that knows the device names and fault records it is given.
struct FakeDictionary {
    struct Texts {
        std::string text1;
        std::string text2;
        std::uint8_t flags = 0;
        std::uint8_t codeB = 0;
    };
    std::map<std::uint8_t, std::string> names;
    std::map<Key, Texts> faults;
    std::vector<Key> asked;

    AccessDictionaryFunction function() {
        return
            [this](std::uint8_t type, const std::uint8_t* in, std::uint8_t* out) -> std::int32_t {
                if (type == FDICT32_DEVICE_NAME) {
                    std::memset(out, 0, FDICT32_DEVICE_NAME_SIZE);
                    const auto it = names.find(in[0]);
                    if (it == names.end())
                        return FDICT32_NOT_FOUND;
                    std::memcpy(out, it->second.data(), it->second.size());
                    return static_cast<std::int32_t>(it->second.size());
                }
                Key key{};
                std::memcpy(key.data(), in, 4);
                // The escape bytes count only where the key says so.
                if (in[1] == 255) {
                    key[4] = in[4];
                    if (in[4] == 255)
                        key[5] = in[5];
                }
                asked.push_back(key);
                const auto it = faults.find(key);
                if (it == faults.end())
                    return FDICT32_NOT_FOUND;
                const Texts& t = it->second;
                out[0] = static_cast<std::uint8_t>(t.text1.size());
                out[1] = static_cast<std::uint8_t>(t.text2.size());
                out[2] = t.flags;
                out[3] = 255;
                out[4] = t.codeB;
                std::memcpy(out + 5, t.text1.data(), t.text1.size());
                std::memcpy(out + 5 + t.text1.size(), t.text2.data(), t.text2.size());
                return 0;
            };
    }
};

DiagnosticCodeEntry pid(std::uint16_t n, std::uint8_t fmi, std::uint8_t count, bool active) {
    return {n, 0, fmi, count, static_cast<std::uint8_t>(active), 1};
}
DiagnosticCodeEntry sid(std::uint16_t n, std::uint8_t fmi, std::uint8_t count, bool active) {
    return {0, n, fmi, count, static_cast<std::uint8_t>(active), 1};
}

FaultTableSource sourceOf(std::vector<DiagnosticCodeEntry>& codes, AccessDictionaryFunction dict,
                          int length = -2) {
    FaultTableSource s;
    s.listLength = [&codes, length](std::uint8_t) {
        return static_cast<std::int16_t>(length == -2 ? static_cast<int>(codes.size()) : length);
    };
    s.list = [&codes](std::uint8_t, DiagnosticCodeEntry* items, std::int16_t max) {
        const auto n = std::min<std::size_t>(codes.size(), static_cast<std::size_t>(max));
        std::copy_n(codes.begin(), n, items);
        return static_cast<std::int16_t>(n);
    };
    s.dictionary = std::move(dict);
    return s;
}

} // namespace

TEST(FaultTableList, KeysOfPidsSidsAndExpansionNumbers) {
    struct Case {
        const char* name;
        DiagnosticCodeEntry code;
        Key key;
    } cases[] = {
        {"PID", pid(84, 2, 1, true), {142, 84, 2, 0, 0, 0}},
        {"SID", sid(251, 4, 1, true), {142, 251, 4, 128, 0, 0}},
        {"FMI's high bits dropped", pid(84, 0xF2, 1, true), {142, 84, 2, 0, 0, 0}},
        {"PID 256-511", pid(256 + 183, 3, 1, true), {142, 255, 3, 0, 183, 0}},
        {"SID 256-511", sid(300, 1, 1, true), {142, 255, 1, 128, 44, 0}},
        {"512 and above", pid(512 + 7, 1, 1, true), {142, 255, 1, 0, 255, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FaultKeyOf(142, c.code), c.key);
    }
}

TEST(FaultTableList, SeverityAndBlinkCodes) {
    const std::map<int, std::string> severities{
        {0, "No Severity Code"},
        {1, "MUST BE SERVICED NOW"},
        {4, "Ravoror Required = ENGINE IN LIMP MODE"},
        {5, "Ravoror at Next Maintenance Check:"},
        {7, "Data Valid but Above Limit. SLOW DOWN"},
        {8, "Ravoror Requred, Engine Power May Be Reduced"},
        {9, "No Severity Code"},
    };
    for (const auto& [category, text] : severities)
        EXPECT_EQ(FaultSeverityText(category), text) << category;
    EXPECT_EQ(BlinkCodeText(0x23), "2-3");
    EXPECT_EQ(BlinkCodeText(1), "0-1");
    EXPECT_EQ(BlinkCodeText(254), "15-14");
    EXPECT_EQ(BlinkCodeText(0), "N/A");
    EXPECT_EQ(BlinkCodeText(255), "N/A");
}

TEST(FaultTableList, DeviceNameThenOneBlockPerCode) {
    FakeDictionary dict;
    dict.names[142] = "Vehicle Unit";
    dict.faults[{142, 84, 2, 0, 0, 0}] = {"Road Speed", "Data erratic", 3, 0x23};
    dict.faults[{142, 251, 4, 128, 0, 0}] = {"Power Supply", "Voltage low", 0x81, 255};
    std::vector<DiagnosticCodeEntry> codes{pid(84, 0x12, 3, false), sid(251, 4, 1, true),
                                           pid(99, 1, 0, false)};
    const FaultTableList list = BuildFaultTableList(142, sourceOf(codes, dict.function()));
    EXPECT_FALSE(list.message);
    EXPECT_EQ(list.text,
              "Vehicle Unit\r\n"
              "Road Speed: Data erratic\r\nRavoror at Completion of Trip\r\n"
              "Blink Code: 2-3   MID: 142   PID: 84   FMI: 2   Occurrences: 3   Inactive\r\n\r\n"
              "Power Supply: Voltage low\r\nMUST BE SERVICED NOW\r\n"
              "Blink Code: N/A   MID: 142   SID: 251   FMI: 4   Occurrences: 1   Active\r\n\r\n"
              "Fault description not found in predefined list\r\n"
              "Blink Code: N/A   MID: 142   PID: 99   FMI: 1   Occurrences: 0   Inactive\r\n\r\n");
}

TEST(FaultTableList, TwentyOneCodesListedTwentyTwoRefused) {
    FakeDictionary dict;
    dict.names[128] = "Engine";
    std::vector<DiagnosticCodeEntry> codes;
    for (int i = 0; i < 21; ++i)
        codes.push_back(pid(static_cast<std::uint16_t>(100 + i), 1, 1, true));
    FaultTableList list = BuildFaultTableList(128, sourceOf(codes, dict.function()));
    EXPECT_FALSE(list.message);
    EXPECT_EQ(dict.asked.size(), 21u);

    codes.push_back(pid(121, 1, 1, true));
    list = BuildFaultTableList(128, sourceOf(codes, dict.function()));
    ASSERT_TRUE(list.message);
    EXPECT_EQ(list.message->text, "Number of faults exceeds 21");
    EXPECT_EQ(list.message->title, "") << "the program's name";
    EXPECT_EQ(list.text, "");
}

TEST(FaultTableList, UnknownDeviceNoStoreAndAListThatShrank) {
    FakeDictionary dict;
    std::vector<DiagnosticCodeEntry> codes{pid(84, 1, 1, true)};
    FaultTableList list = BuildFaultTableList(77, sourceOf(codes, dict.function()));
    ASSERT_TRUE(list.message);
    EXPECT_EQ(list.message->text, "Error accessing dictionary for MID 77");
    EXPECT_EQ(list.message->title, "Fault Display");
    EXPECT_EQ(list.text, "");

    dict.names[77] = "Some Unit";
    list = BuildFaultTableList(77, sourceOf(codes, dict.function(), -1));
    EXPECT_EQ(list.text, "Some Unit\r\n") << "no store: only the device name";

    // The list lost codes between the count and the copy: only what was copied is shown.
    FaultTableSource shrinking = sourceOf(codes, dict.function(), 3);
    list = BuildFaultTableList(77, shrinking);
    EXPECT_EQ(std::count(list.text.begin(), list.text.end(), '\n'), 1 + 3);
}

TEST(FaultTableList, TextsOfTheBuiltDictionary) {
    const auto path = testsupport::buildDir() / "shared" / "fdict32.so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const auto access =
        reinterpret_cast<decltype(&::AccessDictionary)>(dlsym(handle, "AccessDictionary"));
    ASSERT_NE(access, nullptr);

    // An expansion PID whose first text is exactly 32 characters long.
    std::vector<DiagnosticCodeEntry> codes{pid(256 + 183, 3, 1, false)};
    const FaultTableList list = BuildFaultTableList(128, sourceOf(codes, access));
    EXPECT_FALSE(list.message);
    EXPECT_NE(list.text.find("\r\nExtended Range Boost Pressure #1: "), std::string::npos)
        << list.text;
    EXPECT_NE(list.text.find("Blink Code: 3-4   MID: 128   PID: 439   FMI: 3   Occurrences: 1   "
                             "Inactive\r\n\r\n"),
              std::string::npos)
        << list.text;
    dlclose(handle);
}

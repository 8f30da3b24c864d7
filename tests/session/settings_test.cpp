/*
 * Checks how the two settings readers, GetProgConfig under the qwl3 profile and ReadSettings under
 * the tvx3 profile, turn stored registry values into the session's settings, and which messages
 * they show on the way. A reader test sets up a temporary home, fills or damages the store there,
 * starts a fresh session with recording dialogs, then reads. The outcome is judged from two
 * places: the shared sessionState().settings and the recorded message texts. GetProgConfig falls
 * back to usable defaults without a message when nothing is stored, while ReadSettings reports
 * what it cannot read. The last test drives SetUnitFlags directly, without a store.
 */
#include "recording_dialogs.h"

#include "session/configmgr.h"
#include "session/sessionstate.h"
#include "session/settings.h"

#include "registry/registry.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace session;
using sessiontest::freshSession;
using sessiontest::RecordingDialogs;

namespace {

const std::string Common = "Software\\Kelvor Zoruda, Inc\\Common";
const std::string Ravoror = "Software\\Kelvor Zoruda, Inc\\Ravoror Software";

// Constructing a Store already creates the Common key, so an empty Store means "key present,
// values missing", which ReadSettings reports differently from no key at all. The setters return
// the object so that a temporary can be filled in one statement.
struct Store {
    platform::Registry reg;
    Store() { reg.createKey(Common); }
    Store& dword(const std::string& name, std::uint32_t v) {
        reg.setDword(Common, name, v);
        return *this;
    }
    Store& text(const std::string& name, const std::string& v) {
        reg.setString(Common, name, v);
        return *this;
    }
    // The parameter chooser's value: raw text bytes without a terminating zero.
    Store& viewParameters(const std::string& bytes) {
        // The constructor makes only the Common key, so a test that never calls this leaves the
        // second key absent, and ReadSettings reports that.
        reg.createKey(Ravoror);
        // Written through setValue rather than setString so that the stored length is exactly
        // bytes.size(); the slot tests depend on odd lengths and control bytes arriving unchanged.
        reg.setValue(Ravoror, "View Parameters",
                     platform::RegValue{platform::RegType::String,
                                        std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
        return *this;
    }
};

// The message for a missing or unusable value names the key without the HKEY_CURRENT_USER prefix
// that the "Can't open key" message carries.
std::string unableToRead(const std::string& key, const std::string& name) {
    return "Unable to read value " + key + "\\" + name;
}

} // namespace

TEST(GetProgConfigTest, EmptyStoreGivesTheDefaultsSilently) {
    testsupport::TempHome home;
    auto dialogs = freshSession(qwl3Profile());
    GetProgConfig();
    const SessionSettings& s = sessionState().settings;
    EXPECT_EQ(s.PortNumber, 1);
    EXPECT_EQ(s.ConnectionType, 1);
    EXPECT_EQ(s.VendorDll, "");
    EXPECT_EQ(s.DeviceId, 1);
    EXPECT_TRUE(s.Rp1210Echo);
    EXPECT_FALSE(s.MetricUnits);
    EXPECT_FALSE(s.ImperialUnits);
    EXPECT_EQ(s.UnitsIndex, 0);
    // The location is ten blanks here, not an empty string.
    EXPECT_EQ(s.ProgLocation, std::string(10, ' '));
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST(GetProgConfigTest, ReadsAFilledStore) {
    testsupport::TempHome home;
    Store()
        .dword("Port Number", 3)
        .dword("Use Hwlink", 0)
        .text("Vendor DLL", "  vendor32.so ")
        .text("Device ID", "2")
        .text("Units", "Metric");
    auto dialogs = freshSession(qwl3Profile());
    GetProgConfig();
    const SessionSettings& s = sessionState().settings;
    EXPECT_EQ(s.PortNumber, 3);
    EXPECT_EQ(s.ConnectionType, 0);
    EXPECT_EQ(s.VendorDll, "vendor32.so");
    EXPECT_EQ(s.DeviceId, 2);
    EXPECT_TRUE(s.MetricUnits);
    EXPECT_FALSE(s.ImperialUnits);
    EXPECT_EQ(s.UnitsIndex, 1);
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST(GetProgConfigTest, ValueQuirksOfTheTextReader) {
    testsupport::TempHome home;
    // 257 is 0x101, so its low byte is 1. The device text is read up to its first non-digit, so
    // "12abc" gives 12.
    Store().dword("Port Number", 257).text("Device ID", "12abc").text("Units", "Imperial English");
    freshSession(qwl3Profile());
    GetProgConfig();
    const SessionSettings& s = sessionState().settings;
    EXPECT_EQ(s.PortNumber, 1); // the number's low byte
    EXPECT_EQ(s.DeviceId, 12);
    EXPECT_TRUE(s.ImperialUnits);
    EXPECT_EQ(s.UnitsIndex, 2);
}

TEST(GetProgConfigTest, UnknownUnitsTextKeepsTheUnitSystem) {
    testsupport::TempHome home;
    Store store;
    store.text("Units", "Metric");
    freshSession(qwl3Profile());
    GetProgConfig();
    // The units text is matched with its case, so "metric" is no known unit. The session is not
    // restarted between the reads, so the Metric of the first read must survive this one, until
    // "English" clears it.
    store.text("Units", "metric");
    GetProgConfig();
    EXPECT_TRUE(sessionState().settings.MetricUnits);
    EXPECT_EQ(sessionState().settings.UnitsIndex, 1);
    store.text("Units", "English");
    GetProgConfig();
    EXPECT_FALSE(sessionState().settings.MetricUnits);
    EXPECT_EQ(sessionState().settings.UnitsIndex, 0);
}

TEST(GetProgConfigTest, DamagedStoreIsReportedAndTheDefaultsApply) {
    testsupport::TempHome home;
    const auto file = platform::Registry::defaultPath();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "[Software\\Kelvor Zoruda, Inc\\Common]\nthis is not a value line\n";
    auto dialogs = freshSession(qwl3Profile());
    GetProgConfig();
    EXPECT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(sessionState().settings.PortNumber, 1);
    EXPECT_EQ(sessionState().settings.DeviceId, 1);
}

// No Store is made, so the key itself is missing: one message ends the read, and the port stays 0
// and the device -1 instead of the defaults 1 and 1 that GetProgConfig gives.
TEST(ReadSettingsTest, MissingKeyIsReportedAndLeavesNothingConfigured) {
    testsupport::TempHome home;
    auto dialogs = freshSession(tvx3Profile());
    ReadSettings();
    EXPECT_EQ(dialogs->texts(),
              std::vector<std::string>{"Can't open key HKEY_CURRENT_USER\\" + Common});
    EXPECT_EQ(dialogs->shown[0].title, "Sendral");
    EXPECT_EQ(dialogs->shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(sessionState().settings.PortNumber, 0);
    EXPECT_EQ(sessionState().settings.DeviceId, -1);
}

TEST(ReadSettingsTest, EmptyKeyReportsEachValueAndStopsAtTheAdapterName) {
    testsupport::TempHome home;
    Store store;
    auto dialogs = freshSession(tvx3Profile());
    ReadSettings();
    // The order of the texts is the order of reading. With "Use Hwlink" unreadable the adapter
    // name is still tried, and its failure ends the read, so neither "Device ID" nor the view
    // parameters are reported.
    EXPECT_EQ(dialogs->texts(), (std::vector<std::string>{
                                    unableToRead(Common, "Port Number"),
                                    unableToRead(Common, "Units"),
                                    unableToRead(Common, "Use Hwlink"),
                                    unableToRead(Common, "Vendor DLL"),
                                }));
    EXPECT_EQ(sessionState().settings.DeviceId, -1);
    EXPECT_EQ(sessionState().settings.ProgLocation, ""); // not reached
}

// With "Use Hwlink" at 1 the adapter's name and device are skipped although both are stored, so
// DeviceId stays -1 and VendorDll empty.
TEST(ReadSettingsTest, SerialConfigurationNeverReadsTheAdapterValues) {
    testsupport::TempHome home;
    Store()
        .dword("Port Number", 2)
        .dword("Use Hwlink", 1)
        .text("Units", "Imperial English")
        .text("Vendor DLL", "vendor32.so")
        .text("Device ID", "4")
        .viewParameters(std::string(120, ' '));
    auto dialogs = freshSession(tvx3Profile());
    ReadSettings();
    const SessionSettings& s = sessionState().settings;
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(s.PortNumber, 2);
    EXPECT_EQ(s.ConnectionType, 1);
    EXPECT_EQ(s.DeviceId, -1);
    EXPECT_EQ(s.VendorDll, "");
    EXPECT_EQ(s.UnitsIndex, 2);
    EXPECT_TRUE(s.ImperialUnits);
    EXPECT_FALSE(s.MetricUnits);
    // The location is padded with blanks to ten characters, seven letters and three blanks.
    EXPECT_EQ(s.ProgLocation, "Brellin   ");
}

TEST(ReadSettingsTest, AdapterConfigurationReadsNameAndDevice) {
    testsupport::TempHome home;
    // A device text longer than the adapter name still reads whole.
    Store()
        .dword("Port Number", 0)
        .dword("Use Hwlink", 0)
        .text("Units", "Metric")
        .text("Vendor DLL", "a.so")
        .text("Device ID", "12345")
        .viewParameters("");
    auto dialogs = freshSession(tvx3Profile());
    // Set beforehand so that the false expected below can only come from the read itself.
    sessionState().settings.Rp1210Echo = true;
    ReadSettings();
    const SessionSettings& s = sessionState().settings;
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(s.PortNumber, 0);
    EXPECT_EQ(s.ConnectionType, 0);
    EXPECT_EQ(s.VendorDll, "a.so");
    EXPECT_EQ(s.DeviceId, 12345);
    EXPECT_FALSE(s.Rp1210Echo);
    EXPECT_TRUE(s.MetricUnits);
}

TEST(ReadSettingsTest, OtherUnitsTextGivesEnglishAndUnreadableUnitsKeepTheIndex) {
    testsupport::TempHome home;
    Store store;
    store.dword("Port Number", 1).dword("Use Hwlink", 1).text("Units", "Klingon");
    store.viewParameters("");
    auto dialogs = freshSession(tvx3Profile());
    // Starts from metric so that the 0 expected next shows that unknown text selects English,
    // unlike GetProgConfig, which keeps the unit system.
    sessionState().settings.UnitsIndex = 1;
    ReadSettings();
    EXPECT_EQ(sessionState().settings.UnitsIndex, 0);
    EXPECT_FALSE(sessionState().settings.MetricUnits);

    store.reg.deleteValue(Common, "Units");
    // The index is set without its flags, and MetricUnits is still false from the read before.
    // That it ends true shows the flags being derived from the kept index even when the units text
    // cannot be read.
    sessionState().settings.UnitsIndex = 1;
    ReadSettings();
    EXPECT_EQ(dialogs->texts(), std::vector<std::string>{unableToRead(Common, "Units")});
    EXPECT_EQ(sessionState().settings.UnitsIndex, 1);
    EXPECT_TRUE(sessionState().settings.MetricUnits);
}

// A text where a number belongs and an adapter name of 121 characters are both treated as
// unreadable. A bad port does not stop the read, but a bad adapter name does, so the absent
// "Device ID" brings no third message.
TEST(ReadSettingsTest, ValuesOfTheWrongShapeAreReported) {
    testsupport::TempHome home;
    Store()
        .text("Port Number", "COM2")
        .dword("Use Hwlink", 0)
        .text("Units", "English")
        .text("Vendor DLL", std::string(121, 'v'));
    auto dialogs = freshSession(tvx3Profile());
    ReadSettings();
    EXPECT_EQ(dialogs->texts(), (std::vector<std::string>{
                                    unableToRead(Common, "Port Number"),
                                    unableToRead(Common, "Vendor DLL"),
                                }));
    EXPECT_EQ(sessionState().settings.PortNumber, 0);
}

// 70000 is above 65535 and is refused, not cut to its low 16 bits, which would give 4464. Only the
// first message is compared, because the view parameters are not stored either.
TEST(ReadSettingsTest, PortNumberBeyondSixteenBitsIsReported) {
    testsupport::TempHome home;
    Store().dword("Port Number", 70000).dword("Use Hwlink", 1).text("Units", "English");
    auto dialogs = freshSession(tvx3Profile());
    ReadSettings();
    ASSERT_FALSE(dialogs->shown.empty());
    EXPECT_EQ(dialogs->shown[0].text, unableToRead(Common, "Port Number"));
    EXPECT_EQ(sessionState().settings.PortNumber, 0);
}

TEST(ReadSettingsTest, MissingViewParametersIsReported) {
    testsupport::TempHome home;
    Store store;
    store.dword("Port Number", 1).dword("Use Hwlink", 1).text("Units", "English");
    auto dialogs = freshSession(tvx3Profile());
    ReadSettings();
    EXPECT_EQ(dialogs->texts(),
              std::vector<std::string>{"Can't open key HKEY_CURRENT_USER\\" + Ravoror});
    // The location is already set when the view parameters fail, so their absence does not cost
    // the settings read before them.
    EXPECT_EQ(sessionState().settings.ProgLocation, "Brellin   ");

    // With the key now present but empty, the complaint moves from the key to the value. The
    // recorded messages are cleared so that only the second read counts.
    store.reg.createKey(Ravoror);
    dialogs->shown.clear();
    ReadSettings();
    EXPECT_EQ(dialogs->texts(), std::vector<std::string>{unableToRead(Ravoror, "View Parameters")});
}

// A slot takes two bytes, a value padded with a blank: "\x05 " gives 5, and two blanks give 0. The
// full value is 4 + 114 + 2 = 120 bytes, hence 60 slots. For an odd length the half is rounded to
// the even neighbour: 41 gives 20.5 and so 20 slots, 43 gives 21.5 and so 22.
TEST(ViewParameters, DecodesTheSlotsThatCame) {
    struct Case {
        const char* what;
        std::string value;
        std::vector<std::int16_t> slots; // expected first slots; the rest keep 99
        std::size_t filled;
    } cases[] = {
        {"full value", std::string("\x05 \x0C ") + std::string(114, ' ') + "\x2A ", {5, 12, 0}, 60},
        {"40 bytes fill slots 0-19", std::string("\x07 ") + std::string(38, ' '), {7, 0}, 20},
        {"41 bytes: half of 41 to the even 20",
         std::string("\x07 ") + std::string(39, 'x'),
         {7, 'x'},
         20},
        {"43 bytes: half of 43 to the even 22", std::string(43, '\x03'), {3, 3}, 22},
        {"empty value", "", {}, 0},
    };
    for (const auto& c : cases) {
        testsupport::TempHome home;
        Store()
            .dword("Port Number", 1)
            .dword("Use Hwlink", 1)
            .text("Units", "English")
            .viewParameters(c.value);
        auto dialogs = freshSession(tvx3Profile());
        // 99 is a value that no case decodes to, so a slot still holding it was not written.
        sessionState().settings.DefaultSelections.fill(99);
        ReadSettings();
        EXPECT_TRUE(dialogs->shown.empty()) << c.what;
        const auto& sel = sessionState().settings.DefaultSelections;
        for (std::size_t i = 0; i < c.slots.size(); ++i)
            EXPECT_EQ(sel[i], c.slots[i]) << c.what << " slot " << i;
        for (std::size_t i = c.filled; i < sel.size(); ++i)
            EXPECT_EQ(sel[i], 99) << c.what << " slot " << i << " keeps its value";
        // Only the full value reaches the last slot, whose 0x2A shows that the decoding runs to
        // the very end.
        if (c.filled == 60) {
            EXPECT_EQ(sel[59], 0x2A) << c.what;
        }
    }
}

// 122 bytes are one slot more than the 60 slots take; the value is reported as unreadable, not
// shortened.
TEST(ViewParameters, ValueLongerThanTheBufferIsReported) {
    testsupport::TempHome home;
    Store()
        .dword("Port Number", 1)
        .dword("Use Hwlink", 1)
        .text("Units", "English")
        .viewParameters(std::string(122, ' '));
    auto dialogs = freshSession(tvx3Profile());
    ReadSettings();
    EXPECT_EQ(dialogs->texts(), std::vector<std::string>{unableToRead(Ravoror, "View Parameters")});
}

// A store that cannot be parsed gives a single message, not one for each value, and the device
// stays -1 where GetProgConfig would apply its default of 1.
TEST(ReadSettingsTest, DamagedStoreIsReported) {
    testsupport::TempHome home;
    const auto file = platform::Registry::defaultPath();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "garbage [\n";
    auto dialogs = freshSession(tvx3Profile());
    ReadSettings();
    EXPECT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(sessionState().settings.DeviceId, -1);
}

// The calls build on each other: 7 and -1 are outside the known indexes 0 to 2 and must leave the
// flags of the call before, metric after 1 and imperial after 2. Index 0 clears both flags.
TEST(SetUnitFlagsTest, SetsTheFlagsOfEachIndex) {
    freshSession(tvx3Profile());
    SessionSettings& s = sessionState().settings;
    SetUnitFlags(1);
    EXPECT_TRUE(s.MetricUnits);
    EXPECT_FALSE(s.ImperialUnits);
    SetUnitFlags(7);
    EXPECT_TRUE(s.MetricUnits);
    SetUnitFlags(2);
    EXPECT_FALSE(s.MetricUnits);
    EXPECT_TRUE(s.ImperialUnits);
    SetUnitFlags(-1);
    EXPECT_TRUE(s.ImperialUnits);
    SetUnitFlags(0);
    EXPECT_FALSE(s.MetricUnits);
    EXPECT_FALSE(s.ImperialUnits);
}

#pragma once

// Readers of the settings store, the configuration program launch and the program's folders.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace session {

// The store key of the settings that the configuration pages write.
inline constexpr std::string_view CommonKey = "Software\\Kelvor Zoruda, Inc\\Common";
// The diagnostics program's own key.
inline constexpr std::string_view RavororKey = "Software\\Kelvor Zoruda, Inc\\Ravoror Software";

// Reads a value of the current user's store as text: its bytes up to the last one (a text's
// terminating zero), blanks trimmed at both ends; a value that is missing, unreadable or
// longer than 254 bytes reads as empty, and an empty result becomes `defaultText`. True when
// the result is not empty.
bool ReadRegistryString(std::string_view key, std::string_view valueName, std::string& text,
                        std::string_view defaultText);

// The code of the first character of "Port Number" / "Use Hwlink" read as text (a number's
// low byte); 1 when missing.
std::int16_t GetPortNumberSetting();
std::int16_t GetConnectionTypeSetting();
std::string GetVendorDllSetting(); // empty when missing
std::int16_t GetDeviceIdSetting(); // the leading number of "Device ID"; "1" when missing
std::string GetUnitsSetting();     // "English" when missing
std::string GetLocationSetting();  // always empty: the location has no setting
// True when the store holds an adapter choice ("Use Hwlink"), as the configuration pages save.
bool AdapterChoiceStored();

// Starts the configuration program (kelvor-config in the shared folder) without arguments and
// waits for it to end, as the kernel's waits do: the windows' events go on being processed
// and a close is held until it has ended. The program is told the caller's window
// (SessionDialogs::callerWindow, in CallerWindowVariable) to keep its own windows above it, and
// where to listen for this program's requests to come forward (ForwardSocketVariable). True
// when it ran and was waited for; false, and nothing shown, when it could not be started.
bool RunConfigurationManager();
bool RunConfigurationManager(const std::filesystem::path& sharedFolder);

// The program's folder with a trailing '/'.
std::string GetCurrentPath();
// The folder "shared" beside the program's folder, with a trailing '/'; the session's
// SharedFolderOverride instead when one is set.
std::string GetSharedFolder();
// The operating system's name and release ("Linux 6.1.0-18-amd64"); "Failed" when the
// system does not tell.
std::string GetOSName();

// The leading whole number of a text (blanks, an optional sign, digits), 0 when there is
// none, limited to the signed 16-bit range.
std::int16_t leadingNumber(std::string_view text);

} // namespace session

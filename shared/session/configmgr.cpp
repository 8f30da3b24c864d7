/*
 * Reads single settings from the store as trimmed text and turns them into codes, numbers or
 * strings, with a default for each value that is missing. The readers share ReadRegistryString,
 * which hides store errors, so callers see a default and not an exception. RunConfigurationManager
 * starts the separate program that edits these settings and keeps the caller waiting, with events
 * processed, until it has ended. The folder functions derive the shared folder from the running
 * executable unless the session overrides it.
 */
#include "session/configmgr.h"

#include "session/sessionstate.h"
#include "session/utility.h"

#include "process/process.h"
#include "registry/registry.h"

#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <system_error>

namespace session {

namespace {

// The query buffer of the original reader: longer values do not fit.
constexpr std::size_t QueryBufferSize = 255;

// How often a wait for the configuration program looks whether it has ended.
constexpr int ProgramPollMs = 10;

std::string trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// The default of one character with code 1 keeps the text from being empty, so front() is valid.
// The result is a character code, not a parsed number: the text "2" gives 50, while a stored byte
// 2 gives 2.
std::int16_t firstCharacterCode(std::string_view key, std::string_view name) {
    std::string text;
    ReadRegistryString(key, name, text, "\x01");
    return static_cast<std::int16_t>(static_cast<unsigned char>(text.front()));
}

} // namespace

bool ReadRegistryString(std::string_view key, std::string_view valueName, std::string& text,
                        std::string_view defaultText) {
    std::string result;
    try {
        const auto value = platform::Registry().queryValue(key, valueName);
        // The size counts the last byte that is dropped below, so 255 stored bytes give at most
        // 254 characters. The test for empty data also keeps end() - 1 valid.
        if (value && !value->data.empty() && value->data.size() <= QueryBufferSize) {
            const std::string raw(value->data.begin(), value->data.end() - 1);
            result = trimBlanks(raw);
        }
    } catch (const platform::RegistryError&) {
        // A damaged store reads like a missing value; GetProgConfig reports it.
    }
    // The caller's text is replaced on every path, also after an error. With a default that is not
    // empty the result is true even for a missing value, so it does not tell whether the value is
    // stored.
    text = result.empty() ? std::string(defaultText) : result;
    return !text.empty();
}

std::int16_t GetPortNumberSetting() {
    return firstCharacterCode(CommonKey, "Port Number");
}

std::int16_t GetConnectionTypeSetting() {
    return firstCharacterCode(CommonKey, "Use Hwlink");
}

std::string GetVendorDllSetting() {
    std::string text;
    ReadRegistryString(CommonKey, "Vendor DLL", text, "");
    return text;
}

std::int16_t GetDeviceIdSetting() {
    std::string text;
    ReadRegistryString(CommonKey, "Device ID", text, "1");
    return leadingNumber(text);
}

std::string GetUnitsSetting() {
    std::string text;
    ReadRegistryString(CommonKey, "Units", text, "English");
    return text;
}

std::string GetLocationSetting() {
    return {};
}

bool AdapterChoiceStored() {
    try {
        // Looks only at whether the value exists, since GetConnectionTypeSetting gives 1 for a
        // missing value and cannot tell the two apart.
        return platform::Registry().queryValue(CommonKey, "Use Hwlink").has_value();
    } catch (const platform::RegistryError&) {
        return false;
    }
}

bool RunConfigurationManager() {
    return RunConfigurationManager(GetSharedFolder());
}

bool RunConfigurationManager(const std::filesystem::path& sharedFolder) {
    const std::filesystem::path program = sharedFolder / "kelvor-config";
    // The caller's window, above which the program keeps its own; none named when none shows.
    std::optional<std::string> caller;
    if (const std::uint64_t window = sessionState().dialogs().callerWindow(); window != 0) {
        std::array<char, 24> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), window).ptr;
        caller = std::string(digits.data(), end);
    }
    platform::ChildProcess child(
        program, {},
        {{platform::CallerWindowVariable, caller},
         {platform::ForwardSocketVariable, platform::childForwardSocket()}});
    if (!child.started())
        return false;
    // The lambda refers to the local child, which outlives the wait. The program's exit status is
    // not looked at.
    WaitWithEventsUntil([&child] { return child.ended(); }, ProgramPollMs);
    return true;
}

std::string GetCurrentPath() {
    std::error_code ec;
    // When the link cannot be read the path is empty, and the folder becomes "/".
    std::string dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::string GetSharedFolder() {
    const std::filesystem::path& override = sessionState().SharedFolderOverride;
    if (!override.empty()) {
        std::string dir = override.string();
        if (dir.back() != '/')
            dir += '/';
        return dir;
    }
    // From "/opt/app/bin/" the slash is dropped, the last folder is cut off and the result is
    // "/opt/app/shared/". A bare "/" is kept and gives "/shared/".
    std::string dir = GetCurrentPath();
    if (dir.size() > 1)
        dir.pop_back(); // the program folder without its trailing '/'
    return dir.substr(0, dir.find_last_of('/') + 1) + "shared/";
}

std::string GetOSName() {
    utsname info{};
    if (uname(&info) != 0)
        return "Failed";
    return std::string(info.sysname) + " " + info.release;
}

std::int16_t leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long value = 0;
    // The cap at 100000 on every digit keeps a long run of digits from overflowing, yet stays
    // outside the 16-bit range so that the clamp below still works: "70000" gives 32767 and
    // "-70000" gives -32768.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(value * 10 + (text[i] - '0'), 100000L);
    if (negative)
        value = -value;
    return static_cast<std::int16_t>(std::clamp(value, -32768L, 32767L));
}

} // namespace session

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kdx {

// The application key under which every product keeps its section.
inline constexpr std::string_view kAppKey = "Software\\Kelvor Zoruda, Inc";

// Profile access to the per-user store. Keys are opened, never created; every failure
// (missing key or value, unreadable store) is silent and shows only in the result.
bool appKeyExists();
// The section's key path, or an empty text when the application key or the section is
// missing (an empty or null section name counts as missing).
std::string sectionKey(const char* section);
// 1 on success, 0 when the section key can't be opened or the write fails.
int writeProfileInt(const char* section, const char* name, std::int32_t value);
// A null name deletes the section key, a null text deletes the value.
int writeProfileString(const char* section, const char* name, const char* text);
// 0 with the stored value, or -1 with the default (also for a value longer than 4 bytes).
int getProfileInt(const char* section, const char* name, std::int32_t def, std::int32_t* out);
// 0 with the stored text (up to its first NUL), or -1 with the default.
int getProfileString(const char* section, const char* name, const char* def, std::string& out);

// Fixed-width text field: holds at most Width - 1 characters; longer texts are cut.
template <std::size_t Width> class TextField {
public:
    TextField() = default;
    explicit TextField(std::string_view text) { set(text); }
    void set(std::string_view text) { text_.assign(text.substr(0, Width - 1)); }
    const std::string& get() const { return text_; }

private:
    std::string text_;
};

// The settings every record of a process shares.
struct Settings {
    TextField<128> logFileName;
    std::int32_t logOn = 0;
    std::int32_t logLevel = 0;
    TextField<128> pspInFilesPath;
    TextField<128> pspOutFilesPath;
    std::int32_t portNumber = 0;
    std::int32_t portBaudRate = 0;
    std::int32_t eolInstall = 0;
    std::int32_t fieldInstall = 0;
    TextField<128> eolFilesPath;
    TextField<128> eolInstallPath;
    std::int32_t eolLocation = 0;
    std::int32_t printerInstalled = 0;
    TextField<128> vehProgFilesPath;
    TextField<128> engProgFilesPath;
    TextField<128> vehVerificationPath;
    TextField<128> engVerificationPath;
    TextField<128> vehCustSavePath;
    TextField<128> engCustSavePath;
    TextField<128> ftpTakFile;
    TextField<8> ftpTimeOfDay;
    TextField<32> ftpUserId;
    TextField<128> vendorDll;
    std::int32_t useHwlink = 0;
    TextField<8> deviceId;
    // Memory only.
    TextField<32> timeZone;
    std::int32_t daylightSavings = 0;
    std::int32_t imperialGallons = 0;
    std::int32_t metricUnits = 0;
    TextField<128> ftpHostName;
};

// Reads every stored setting into the record, with the defaults for whatever is missing.
// The memory-only settings are left alone.
void loadConfig(Settings& settings);

// "Slow (9600)" -> 9600: the number behind the first "(", or the whole text without one,
// converted as strtol does (0 when no digits).
std::int32_t baudRateFromText(const std::string& text);

} // namespace kdx

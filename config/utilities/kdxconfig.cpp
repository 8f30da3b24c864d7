/*
 * Reads and writes named values in sections below one application key of the registry store, and
 * fills a Settings record from them. The profile readers and writers first resolve their section
 * through sectionKey, and an empty result stops them before they touch the value. Store calls run
 * inside guarded, so a thrown std::exception gives the same result as a missing key. loadConfig
 * sits on top and goes through readText and readInt, which drop the status and keep the value, so
 * an unreadable store yields a record of defaults.
 */
#include "kdxconfig.h"

#include "registry/registry.h"

#include <cstdlib>
#include <optional>

namespace kdx {

namespace {

constexpr const char* kDealer = "K-DOR Dealer Programming";
constexpr const char* kEol = "EOL";
constexpr const char* kCommon = "Common";

std::string appKey() {
    return std::string(kAppKey);
}

// Runs a store operation; an unreadable store counts as a failed operation.
template <class F> auto guarded(F&& f, decltype(f()) failed) -> decltype(f()) {
    try {
        return f();
    } catch (const std::exception&) {
        return failed;
    }
}

std::int32_t readInt(const char* section, const char* name, std::int32_t def) {
    std::int32_t value = def;
    // The status can be ignored because getProfileInt fills value either way, with the stored
    // number or with def.
    getProfileInt(section, name, def, &value);
    return value;
}

std::string readText(const char* section, const char* name, const char* def) {
    std::string value;
    getProfileString(section, name, def, value);
    return value;
}

} // namespace

bool appKeyExists() {
    return guarded([] { return platform::Registry().keyExists(kAppKey); }, false);
}

std::string sectionKey(const char* section) {
    if (section == nullptr || *section == '\0') {
        return {};
    }
    return guarded(
        [section] {
            platform::Registry reg;
            std::string key = appKey() + "\\" + section;
            // The section is looked up only when its parent key exists. A failed test gives the
            // empty text that the profile functions check with key.empty().
            if (!reg.keyExists(kAppKey) || !reg.keyExists(key)) {
                return std::string();
            }
            return key;
        },
        std::string());
}

int writeProfileInt(const char* section, const char* name, std::int32_t value) {
    std::string key = sectionKey(section);
    if (key.empty()) {
        return 0;
    }
    return guarded(
        [&] {
            // The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF, and getProfileInt casts
            // it back to -1. A null name becomes the empty value name.
            return platform::Registry().setDword(key, name ? name : "",
                                                 static_cast<std::uint32_t>(value))
                       ? 1
                       : 0;
        },
        0);
}

int writeProfileString(const char* section, const char* name, const char* text) {
    std::string key = sectionKey(section);
    if (key.empty()) {
        return 0;
    }
    return guarded(
        [&] {
            platform::Registry reg;
            bool ok = false;
            // The name is tested before the text, so a null name removes the section key even when
            // a text is passed.
            if (name == nullptr) {
                ok = reg.deleteKey(key);
            } else if (text == nullptr) {
                ok = reg.deleteValue(key, name);
            } else {
                ok = reg.setString(key, name, text);
            }
            return ok ? 1 : 0;
        },
        0);
}

int getProfileInt(const char* section, const char* name, std::int32_t def, std::int32_t* out) {
    std::string key = sectionKey(section);
    std::optional<platform::RegValue> value;
    if (!key.empty()) {
        value = guarded([&] { return platform::Registry().queryValue(key, name ? name : ""); },
                        std::optional<platform::RegValue>());
    }
    // One test covers a missing section, a missing value, a failed store and an oversized value.
    // The size limit also protects the loop below, where a fifth byte would shift a 32-bit number
    // by 32, which is undefined.
    if (!value || value->data.size() > 4) {
        if (out != nullptr) {
            *out = def;
        }
        return -1;
    }
    // Little-endian, as many bytes as are stored.
    std::uint32_t number = 0;
    // Byte i fills the bits from 8 * i up: the stored bytes 0x10, 0x27 give 0x10 + 0x2700 = 10000.
    // A value with no bytes skips the loop and reads as 0 with success.
    for (std::size_t i = 0; i < value->data.size(); ++i) {
        number |= static_cast<std::uint32_t>(value->data[i]) << (8 * i);
    }
    if (out != nullptr) {
        *out = static_cast<std::int32_t>(number);
    }
    return 0;
}

int getProfileString(const char* section, const char* name, const char* def, std::string& out) {
    std::string key = sectionKey(section);
    std::optional<std::string> value;
    if (!key.empty()) {
        value = guarded([&] { return platform::Registry().queryString(key, name ? name : ""); },
                        std::optional<std::string>());
    }
    if (!value) {
        // A null default has to become the empty text, because a std::string can't be assigned
        // from a null pointer.
        out = def ? def : "";
        return -1;
    }
    out = *value;
    return 0;
}

std::int32_t baudRateFromText(const std::string& text) {
    std::size_t open = text.find('(');
    // In "Slow (9600)" the bracket is at index 5, so the slice is "9600)" and strtol stops at the
    // closing bracket.
    std::string number = open == std::string::npos ? text : text.substr(open + 1);
    long value = std::strtol(number.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(value);
}

void loadConfig(Settings& s) {
    s.logFileName.set(readText(kDealer, "Log File Name", "kdxlog.log"));
    s.logOn = readInt(kDealer, "Enable Logging", 1);
    s.logLevel = readInt(kDealer, "Log Level", 3);
    // Both PSP paths come from the same stored value, as do the veh and eng pairs further down, so
    // the two halves of a pair are equal after a load.
    s.pspInFilesPath.set(readText(kDealer, "Software Files", "A:\\"));
    s.pspOutFilesPath.set(readText(kDealer, "Software Files", "A:\\"));
    s.portNumber = readInt(kCommon, "Port Number", 1);
    // With no stored rate, the empty default converts to 0.
    s.portBaudRate = baudRateFromText(readText(kDealer, "Baud Rate", ""));
    s.eolInstall = readInt(kEol, "Installed", 0);
    s.fieldInstall = readInt(kDealer, "Installed", 0);
    s.eolFilesPath.set(readText(kEol, "EOL File Location", "C:\\"));
    s.eolInstallPath.set(readText(kEol, "Install Path", "C:\\program files\\kelvor trucks, inc\\"));
    s.eolLocation = readInt(kEol, "Plant Location", 1);
    s.printerInstalled = readInt(kEol, "Printer Installed", 1);
    s.vehProgFilesPath.set(readText(kDealer, "Reprogramming Files", "A:\\"));
    s.engProgFilesPath.set(readText(kDealer, "Reprogramming Files", "A:\\"));
    s.vehVerificationPath.set(readText(kDealer, "Verification Files", "A:\\"));
    s.engVerificationPath.set(readText(kDealer, "Verification Files", "A:\\"));
    s.vehCustSavePath.set(readText(kDealer, "Saved Customer Data", "A:\\"));
    s.engCustSavePath.set(readText(kDealer, "Saved Customer Data", "A:\\"));
    s.ftpTakFile.set(readText(kEol, "EOL FTP Takfile", "ftp_torvix.tak"));
    // This field keeps 7 characters, so "05:30" fits, while a longer stored text loses its end.
    s.ftpTimeOfDay.set(readText(kEol, "EOL FTP Time Of Day", "05:30"));
    s.ftpUserId.set(readText(kEol, "EOL FTP User ID", "HQD73"));
    s.vendorDll.set(readText(kCommon, "Vendor DLL", "C:\\Windows\\nsirp32.dll"));
    s.useHwlink = readInt(kCommon, "Use Hwlink", 0);
    s.deviceId.set(readText(kCommon, "Device ID", "1"));
}

} // namespace kdx

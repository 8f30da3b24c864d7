// The library's exports over its one process-wide state: the settings record, the current
// status code and the logger, made when the library is loaded.

#include "kelvorutilities.h"

#include "kdxconfig.h"
#include "kdxerror.h"
#include "kdxlog.h"
#include "msgboxbridge.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// One slot per text setting: what the getters hand out.
struct Slots {
    // The names must equal those of the Settings members, because the text macros below use one
    // `member` for both structs. A new text setting needs its slot here as well.
    std::string logFileName, pspInFilesPath, pspOutFilesPath, eolFilesPath, eolInstallPath,
        vehProgFilesPath, engProgFilesPath, vehVerificationPath, engVerificationPath,
        vehCustSavePath, engCustSavePath, ftpTakFile, ftpTimeOfDay, ftpUserId, vendorDll, deviceId,
        timeZone, ftpHostName;
};

// Returns a filled record, so that the settings can be loaded in a member initializer, before the
// log is built from them.
kdx::Settings loadedSettings() {
    kdx::Settings settings;
    kdx::loadConfig(settings);
    return settings;
}

// Hands the two message box functions to the log as hooks, so the log gets them at construction.
kdx::LogHooks logHooks() {
    kdx::LogHooks hooks;
    hooks.messageBox = kdx::showMessageBox;
    hooks.errorBox = kdx::showErrorBox;
    return hooks;
}

// Members are built in the order they are declared. `settings` has to stay above `log`, whose
// constructor receives it; moved below, the log would be given a record that isn't built yet.
struct Library {
    kdx::Settings settings = loadedSettings();
    Slots slots;
    kdx::CKdxError error;
    std::int32_t status = 0;
    kdx::CKdxLog log{settings, logHooks()};
    std::string appKey;
    std::string sectionKey;
    std::string errorText;
};

// Built during static initialization, so the settings are loaded before any export is called in
// the normal way. Static objects in other source files can't count on it being ready in their own
// constructors.
Library gLibrary;

} // namespace

// Makes a getter and setter pair over one number of the settings record. The setter is a plain
// assignment: it checks no range and writes nothing to the registry.
#define KDX_INT_SETTING(getter, setter, member)                                                    \
    std::int32_t getter() {                                                                        \
        return gLibrary.settings.member;                                                           \
    }                                                                                              \
    void setter(std::int32_t value) {                                                              \
        gLibrary.settings.member = value;                                                          \
    }

// Copies the setting into its slot on every call and returns a reference to the slot. The
// reference stays usable while the library is loaded, but its text follows later gets and sets of
// the same setting, so a caller who needs the old text must copy it.
#define KDX_TEXT_GETTER(getter, member)                                                            \
    const std::string& getter() {                                                                  \
        gLibrary.slots.member = gLibrary.settings.member.get();                                    \
        return gLibrary.slots.member;                                                              \
    }

// Null is stored as an empty text. The slot is filled first and then passed to the setting, so
// references handed out earlier by the getter show the new text at once.
#define KDX_TEXT_SETTER(setter, member)                                                            \
    void setter(const char* text) {                                                                \
        gLibrary.slots.member = text != nullptr ? text : "";                                       \
        gLibrary.settings.member.set(gLibrary.slots.member);                                       \
    }

const char* KDXConfig_GetAppRegistryKey() {
    if (!kdx::appKeyExists()) {
        return nullptr;
    }
    // The returned pointer belongs to gLibrary, and the caller must not free it. Null means that
    // the key doesn't exist, which CRegistrySection::Open reports as -1.
    gLibrary.appKey = kdx::kAppKey;
    return gLibrary.appKey.c_str();
}

const char* KDXConfig_GetSectionKey(const char* section) {
    std::string key = kdx::sectionKey(section);
    if (key.empty()) {
        return nullptr;
    }
    // One buffer serves all sections. Asking for "EOL" and then "Common" replaces the first text,
    // so the earlier pointer must not be used after the second call. A section without a key
    // returns null above and leaves the buffer alone.
    gLibrary.sectionKey = key;
    return gLibrary.sectionKey.c_str();
}

// The four profile calls work by section and name and don't touch gLibrary.settings. A number
// written here therefore doesn't change what the getters return until the settings are loaded
// again.
int KDXConfig_KDXWriteProfileInt(const char* section, const char* name, std::int32_t value) {
    return kdx::writeProfileInt(section, name, value);
}

int KDXConfig_KDXWriteProfileString(const char* section, const char* name, const char* text) {
    return kdx::writeProfileString(section, name, text);
}

int KDXConfig_KDXGetProfileInt(const char* section, const char* name, std::int32_t def,
                               std::int32_t* out) {
    return kdx::getProfileInt(section, name, def, out);
}

int KDXConfig_KDXGetProfileString(const char* section, const char* name, const char* def,
                                  std::string& out) {
    return kdx::getProfileString(section, name, def, out);
}

int KDXConfig_LoadConfigFromRegistry() {
    // Loads into the record already in use, so the getters return the reloaded values from their
    // next call on.
    kdx::loadConfig(gLibrary.settings);
    return 0;
}

int KDXConfig_WriteConfigToRegistry() {
    return 0;
}

// Each line below defines exported functions, with the last argument naming the Settings member
// they share. A wrong member that has the same type would still compile and tie the function to
// another setting.
KDX_INT_SETTING(KDXConfig_GetEOLInstall, KDXConfig_SetEOLInstall, eolInstall)
KDX_INT_SETTING(KDXConfig_GetFieldInstall, KDXConfig_SetFieldInstall, fieldInstall)
KDX_INT_SETTING(KDXConfig_GetPortNumber, KDXConfig_SetPortNumber, portNumber)
KDX_INT_SETTING(KDXConfig_GetPortBaudRate, KDXConfig_SetPortBaudRate, portBaudRate)
KDX_INT_SETTING(KDXConfig_IsMetricUnits, KDXConfig_SetMetricUnits, metricUnits)
KDX_INT_SETTING(KDXConfig_IsImperialGallons, KDXConfig_SetImperialGallons, imperialGallons)
KDX_INT_SETTING(KDXConfig_IsDaylightSavings, KDXConfig_SetDaylightSavings, daylightSavings)
KDX_INT_SETTING(KDXConfig_IsLogOn, KDXConfig_SetLogOn, logOn)
KDX_INT_SETTING(KDXConfig_GetAppLogLevel, KDXConfig_SetAppLogLevel, logLevel)
KDX_INT_SETTING(KDXConfig_GetEOLLocation, KDXConfig_SetEOLLocation, eolLocation)
KDX_INT_SETTING(KDXConfig_GetPrinterInstalledFlag, KDXConfig_SetPrinterInstalledFlag,
                printerInstalled)

KDX_TEXT_GETTER(KDXConfig_GetTimeZone, timeZone)
KDX_TEXT_SETTER(KDXConfig_SetTimeZone, timeZone)
KDX_TEXT_GETTER(KDXConfig_GetLogFileName, logFileName)
KDX_TEXT_SETTER(KDXConfig_SetLogFileName, logFileName)
KDX_TEXT_GETTER(KDXConfig_GetPSPInFilesPath, pspInFilesPath)
KDX_TEXT_SETTER(KDXConfig_SetPSPInFilesPath, pspInFilesPath)
KDX_TEXT_GETTER(KDXConfig_GetPSPOutFilesPath, pspOutFilesPath)
KDX_TEXT_SETTER(KDXConfig_SetPSPOutFilesPath, pspOutFilesPath)
KDX_TEXT_GETTER(KDXConfig_GetEOLFilesPath, eolFilesPath)
KDX_TEXT_SETTER(KDXConfig_SetEOLFilesPath, eolFilesPath)
KDX_TEXT_GETTER(KDXConfig_GetEOLInstallPath, eolInstallPath)
KDX_TEXT_SETTER(KDXConfig_SetEOLInarLLPath, eolInstallPath)
KDX_TEXT_GETTER(KDXConfig_GetFTPTakFile, ftpTakFile)
KDX_TEXT_SETTER(KDXConfig_SetFTPTakFile, ftpTakFile)
KDX_TEXT_GETTER(KDXConfig_GetFTPTimeOfDay, ftpTimeOfDay)
KDX_TEXT_SETTER(KDXConfig_SetFTPTimeOfDay, ftpTimeOfDay)
KDX_TEXT_GETTER(KDXConfig_GetFTPUserID, ftpUserId)
KDX_TEXT_SETTER(KDXConfig_SetFTPUserID, ftpUserId)
KDX_TEXT_GETTER(KDXConfig_GetFTPHostName, ftpHostName)
KDX_TEXT_SETTER(KDXConfig_SetFTPHostName, ftpHostName)
KDX_TEXT_GETTER(KDXConfig_GetKDPVehProgFilesPath, vehProgFilesPath)
KDX_TEXT_SETTER(KDXConfig_SetKDPVehProgFilesPath, vehProgFilesPath)
KDX_TEXT_GETTER(KDXConfig_GetKDPEngProgFilesPath, engProgFilesPath)
KDX_TEXT_SETTER(KDXConfig_SetKDPEngProgFilesPath, engProgFilesPath)
KDX_TEXT_GETTER(KDXConfig_GetKDPVehVerificationPath, vehVerificationPath)
KDX_TEXT_SETTER(KDXConfig_SetKDPVehVerificationPath, vehVerificationPath)
KDX_TEXT_GETTER(KDXConfig_GetKDPEngVerificationPath, engVerificationPath)
KDX_TEXT_SETTER(KDXConfig_SetKDPEngVerificationPath, engVerificationPath)
KDX_TEXT_GETTER(KDXConfig_GetKDPVehCustSavePath, vehCustSavePath)
KDX_TEXT_SETTER(KDXConfig_SetKDPVehCustSavePath, vehCustSavePath)
KDX_TEXT_GETTER(KDXConfig_GetKDPEngCustSavePath, engCustSavePath)
KDX_TEXT_SETTER(KDXConfig_SetKDPEngCustSavePath, engCustSavePath)

std::int32_t KDXConfig_GetUseHwlink() {
    // This flag, the vendor DLL and the device ID have getters but no setters among these exports.
    return gLibrary.settings.useHwlink;
}
KDX_TEXT_GETTER(KDXConfig_GetVendorDLL, vendorDll)
KDX_TEXT_GETTER(KDXConfig_GetDeviceID, deviceId)

void KDXError_SetError(std::int32_t code) {
    // One code is kept for the whole process, so a later error replaces an earlier one, whichever
    // caller set it.
    gLibrary.status = code;
}

std::int32_t KDXError_GetError() {
    return gLibrary.status;
}

const std::string& KDXError_GetErrorString(std::int32_t code) {
    // The buffer is shared by all codes: a reference obtained for code 1 shows the text of code 2
    // once that has been asked for.
    gLibrary.errorText = gLibrary.error.text(code);
    return gLibrary.errorText;
}

void KDXError_ClearError() {
    gLibrary.status = kdx::kNoStatus;
}

void KDXLog_UpdateAppLogLevel() {
    gLibrary.log.updateAppLogLevel();
}

void KDXLog_TraceF(std::int32_t level, const char* format, ...) {
    // Checked before the arguments are touched, since vsnprintf needs a valid format; nothing is
    // logged in this case.
    if (format == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    va_list sizing;
    // The text is formatted twice, first to measure and then to fill. A va_list can't be reused
    // after vsnprintf has read it, so the measuring pass gets its own copy.
    va_copy(sizing, args);
    int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    std::string text;
    // A length of 0 or a negative error result skips the second pass, and the line is then logged
    // with an empty text.
    if (length > 0) {
        // vsnprintf doesn't count the closing null but does write it. Format "%d ms" with 250
        // measures 6, so the buffer takes 7 characters and the assign below copies 6.
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    // The level is first passed on here, so the formatting work is done whatever the level.
    gLibrary.log.writeLogLine(level, text);
}

void KDXLog_Trace(std::int32_t level, std::int32_t code, const char* text) {
    // A std::string can't be made from a null pointer, so null becomes an empty text before the
    // call.
    gLibrary.log.trace(level, code, text != nullptr ? text : "");
}

void KDXLog_SetArchiveOnCleanup(std::int32_t flag) {
    gLibrary.log.setArchiveOnCleanup(flag);
}

int KDXLog_KDXMessageBox(const char* text, const char* caption, std::uint32_t type,
                         std::int32_t /*unused*/) {
    // Null text and caption are replaced by empty ones, and the fourth argument has no effect.
    return gLibrary.log.kdxMessageBox(text != nullptr ? text : "",
                                      caption != nullptr ? caption : "", type);
}

int KDXLog_CleanUpLog() {
    return gLibrary.log.cleanUpLog();
}

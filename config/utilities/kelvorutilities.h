#pragma once

// Kelvor Utilities: profile access to the per-user store, the process-wide settings record,
// status texts and the utilities log.
//
// Text results: a text getter returns a reference to a slot that the library owns; the next
// call of the same getter, or of that setting's setter, overwrites it. The same holds for
// KDXError_GetErrorString. Text arguments are NUL-terminated; a null text setter argument is
// taken as the empty text.
//
// Key handles: the store has no open keys to close. KDXConfig_GetAppRegistryKey and
// KDXConfig_GetSectionKey return the key's path in the store (a library-owned text, valid
// until the next call of the same function), or null when the key is missing.

#include <cstdint>
#include <string>

#define KDX_EXPORT extern "C" __attribute__((visibility("default")))

// Profile access.
KDX_EXPORT const char* KDXConfig_GetAppRegistryKey();
KDX_EXPORT const char* KDXConfig_GetSectionKey(const char* section);
KDX_EXPORT int KDXConfig_KDXWriteProfileInt(const char* section, const char* name,
                                            std::int32_t value);
KDX_EXPORT int KDXConfig_KDXWriteProfileString(const char* section, const char* name,
                                               const char* text);
KDX_EXPORT int KDXConfig_KDXGetProfileInt(const char* section, const char* name, std::int32_t def,
                                          std::int32_t* out);
KDX_EXPORT int KDXConfig_KDXGetProfileString(const char* section, const char* name, const char* def,
                                             std::string& out);

// The text getters hand C++ callers a library-owned std::string under an unmangled name, which
// their callers look up by that name; clang warns of any C++ return type under C linkage.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

// Settings record.
KDX_EXPORT int KDXConfig_LoadConfigFromRegistry();
KDX_EXPORT int KDXConfig_WriteConfigToRegistry();

KDX_EXPORT std::int32_t KDXConfig_GetEOLInstall();
KDX_EXPORT void KDXConfig_SetEOLInstall(std::int32_t value);
KDX_EXPORT std::int32_t KDXConfig_GetFieldInstall();
KDX_EXPORT void KDXConfig_SetFieldInstall(std::int32_t value);
KDX_EXPORT std::int32_t KDXConfig_GetPortNumber();
KDX_EXPORT void KDXConfig_SetPortNumber(std::int32_t value);
KDX_EXPORT std::int32_t KDXConfig_GetPortBaudRate();
KDX_EXPORT void KDXConfig_SetPortBaudRate(std::int32_t value);
KDX_EXPORT std::int32_t KDXConfig_IsMetricUnits();
KDX_EXPORT void KDXConfig_SetMetricUnits(std::int32_t value);
KDX_EXPORT std::int32_t KDXConfig_IsImperialGallons();
KDX_EXPORT void KDXConfig_SetImperialGallons(std::int32_t value);
KDX_EXPORT std::int32_t KDXConfig_IsDaylightSavings();
KDX_EXPORT void KDXConfig_SetDaylightSavings(std::int32_t value);
KDX_EXPORT const std::string& KDXConfig_GetTimeZone();
KDX_EXPORT void KDXConfig_SetTimeZone(const char* text);
KDX_EXPORT std::int32_t KDXConfig_IsLogOn();
KDX_EXPORT void KDXConfig_SetLogOn(std::int32_t value);
KDX_EXPORT const std::string& KDXConfig_GetLogFileName();
KDX_EXPORT void KDXConfig_SetLogFileName(const char* text);
KDX_EXPORT std::int32_t KDXConfig_GetAppLogLevel();
KDX_EXPORT void KDXConfig_SetAppLogLevel(std::int32_t value);
KDX_EXPORT const std::string& KDXConfig_GetPSPInFilesPath();
KDX_EXPORT void KDXConfig_SetPSPInFilesPath(const char* text);
KDX_EXPORT const std::string& KDXConfig_GetPSPOutFilesPath();
KDX_EXPORT void KDXConfig_SetPSPOutFilesPath(const char* text);
KDX_EXPORT const std::string& KDXConfig_GetEOLFilesPath();
KDX_EXPORT void KDXConfig_SetEOLFilesPath(const char* text);
KDX_EXPORT const std::string& KDXConfig_GetEOLInstallPath();
KDX_EXPORT void KDXConfig_SetEOLInarLLPath(const char* text);
KDX_EXPORT std::int32_t KDXConfig_GetEOLLocation();
KDX_EXPORT void KDXConfig_SetEOLLocation(std::int32_t value);
KDX_EXPORT const std::string& KDXConfig_GetFTPTakFile();
KDX_EXPORT void KDXConfig_SetFTPTakFile(const char* text);
KDX_EXPORT const std::string& KDXConfig_GetFTPTimeOfDay();
KDX_EXPORT void KDXConfig_SetFTPTimeOfDay(const char* text);
KDX_EXPORT const std::string& KDXConfig_GetFTPUserID();
KDX_EXPORT void KDXConfig_SetFTPUserID(const char* text);
KDX_EXPORT const std::string& KDXConfig_GetFTPHostName();
KDX_EXPORT void KDXConfig_SetFTPHostName(const char* text);
KDX_EXPORT std::int32_t KDXConfig_GetPrinterInstalledFlag();
KDX_EXPORT void KDXConfig_SetPrinterInstalledFlag(std::int32_t value);
KDX_EXPORT const std::string& KDXConfig_GetKDPVehProgFilesPath();
KDX_EXPORT void KDXConfig_SetKDPVehProgFilesPath(const char* text);
KDX_EXPORT const std::string& KDXConfig_GetKDPEngProgFilesPath();
KDX_EXPORT void KDXConfig_SetKDPEngProgFilesPath(const char* text);
KDX_EXPORT const std::string& KDXConfig_GetKDPVehVerificationPath();
KDX_EXPORT void KDXConfig_SetKDPVehVerificationPath(const char* text);
KDX_EXPORT const std::string& KDXConfig_GetKDPEngVerificationPath();
KDX_EXPORT void KDXConfig_SetKDPEngVerificationPath(const char* text);
KDX_EXPORT const std::string& KDXConfig_GetKDPVehCustSavePath();
KDX_EXPORT void KDXConfig_SetKDPVehCustSavePath(const char* text);
KDX_EXPORT const std::string& KDXConfig_GetKDPEngCustSavePath();
KDX_EXPORT void KDXConfig_SetKDPEngCustSavePath(const char* text);
KDX_EXPORT std::int32_t KDXConfig_GetUseHwlink();
KDX_EXPORT const std::string& KDXConfig_GetVendorDLL();
KDX_EXPORT const std::string& KDXConfig_GetDeviceID();

// Status codes and texts.
KDX_EXPORT void KDXError_SetError(std::int32_t code);
KDX_EXPORT std::int32_t KDXError_GetError();
KDX_EXPORT const std::string& KDXError_GetErrorString(std::int32_t code);
KDX_EXPORT void KDXError_ClearError();

#ifdef __clang__
#pragma clang diagnostic pop
#endif

// Log.
KDX_EXPORT void KDXLog_UpdateAppLogLevel();
KDX_EXPORT void KDXLog_TraceF(std::int32_t level, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
KDX_EXPORT void KDXLog_Trace(std::int32_t level, std::int32_t code, const char* text);
KDX_EXPORT void KDXLog_SetArchiveOnCleanup(std::int32_t flag);
KDX_EXPORT int KDXLog_KDXMessageBox(const char* text, const char* caption, std::uint32_t type,
                                    std::int32_t unused);
KDX_EXPORT int KDXLog_CleanUpLog();

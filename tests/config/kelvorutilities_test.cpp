/*
 * Checks the configuration library from two sides: it loads the built shared object and looks its
 * functions up by name, then calls them directly through the header. The direct calls show how the
 * values held in memory, the registry store and the caller relate: setters change memory, a load
 * copies stored values over it, and the profile calls go to a named section. Status code and
 * settings live in the library for the whole process, so values set by one test are still there
 * for the next. The tests that touch the registry first create a temporary home and then the keys
 * they need.
 */
#include "kelvorutilities.h"

#include "registry/registry.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// Application key without a trailing separator; tests append "\\Common" or "\\EOL" to it.
// KeyHandles also expects the library to report exactly this text.
const std::string kApp = "Software\\Kelvor Zoruda, Inc";

// Works by name through the dynamic loader, so an export that is renamed, mangled or hidden shows
// up here even though the direct calls in the other tests still build. The odd spellings are part
// of the exported interface and have to stay as they are.
TEST(KelvorUtilitiesExports, EveryNameIsExported) {
    const char* names[] = {"KDXConfig_KDXWriteProfileInt",
                           "KDXConfig_KDXWriteProfileString",
                           "KDXConfig_KDXGetProfileInt",
                           "KDXConfig_KDXGetProfileString",
                           "KDXConfig_LoadConfigFromRegistry",
                           "KDXConfig_WriteConfigToRegistry",
                           "KDXConfig_GetEOLInstall",
                           "KDXConfig_SetEOLInstall",
                           "KDXConfig_GetFieldInstall",
                           "KDXConfig_SetFieldInstall",
                           "KDXConfig_GetPortNumber",
                           "KDXConfig_SetPortNumber",
                           "KDXConfig_GetPortBaudRate",
                           "KDXConfig_SetPortBaudRate",
                           "KDXConfig_IsMetricUnits",
                           "KDXConfig_SetMetricUnits",
                           "KDXConfig_IsImperialGallons",
                           "KDXConfig_SetImperialGallons",
                           "KDXConfig_IsDaylightSavings",
                           "KDXConfig_SetDaylightSavings",
                           "KDXConfig_GetTimeZone",
                           "KDXConfig_SetTimeZone",
                           "KDXConfig_IsLogOn",
                           "KDXConfig_SetLogOn",
                           "KDXConfig_GetLogFileName",
                           "KDXConfig_SetLogFileName",
                           "KDXConfig_GetAppLogLevel",
                           "KDXConfig_SetAppLogLevel",
                           "KDXConfig_GetPSPInFilesPath",
                           "KDXConfig_SetPSPInFilesPath",
                           "KDXConfig_GetPSPOutFilesPath",
                           "KDXConfig_SetPSPOutFilesPath",
                           "KDXConfig_GetEOLFilesPath",
                           "KDXConfig_SetEOLFilesPath",
                           "KDXConfig_GetEOLInstallPath",
                           "KDXConfig_SetEOLInarLLPath",
                           "KDXConfig_GetEOLLocation",
                           "KDXConfig_SetEOLLocation",
                           "KDXConfig_GetFTPTakFile",
                           "KDXConfig_SetFTPTakFile",
                           "KDXConfig_GetFTPTimeOfDay",
                           "KDXConfig_SetFTPTimeOfDay",
                           "KDXConfig_GetFTPUserID",
                           "KDXConfig_SetFTPUserID",
                           "KDXConfig_GetFTPHostName",
                           "KDXConfig_SetFTPHostName",
                           "KDXConfig_GetPrinterInstalledFlag",
                           "KDXConfig_SetPrinterInstalledFlag",
                           "KDXConfig_GetKDPVehProgFilesPath",
                           "KDXConfig_SetKDPVehProgFilesPath",
                           "KDXConfig_GetKDPEngProgFilesPath",
                           "KDXConfig_SetKDPEngProgFilesPath",
                           "KDXConfig_GetKDPVehVerificationPath",
                           "KDXConfig_SetKDPVehVerificationPath",
                           "KDXConfig_GetKDPEngVerificationPath",
                           "KDXConfig_SetKDPEngVerificationPath",
                           "KDXConfig_GetKDPVehCustSavePath",
                           "KDXConfig_SetKDPVehCustSavePath",
                           "KDXConfig_GetKDPEngCustSavePath",
                           "KDXConfig_SetKDPEngCustSavePath",
                           "KDXConfig_GetUseHwlink",
                           "KDXConfig_GetVendorDLL",
                           "KDXConfig_GetDeviceID",
                           "KDXError_SetError",
                           "KDXError_GetError",
                           "KDXError_GetErrorString",
                           "KDXError_ClearError",
                           "KDXLog_UpdateAppLogLevel",
                           "KDXLog_TraceF",
                           "KDXLog_Trace",
                           "KDXLog_SetArchiveOnCleanup",
                           "KDXLog_KDXMessageBox",
                           "KDXLog_CleanUpLog",
                           "KDXConfig_GetAppRegistryKey",
                           "KDXConfig_GetSectionKey"};
    // Update the number together with the list. A lost comma would silently join two neighbouring
    // literals into one name, and the count catches that.
    ASSERT_EQ(std::size(names), 75u);
    std::filesystem::path path = KELVORUTILITIES_SO;
    // RTLD_NOW resolves the undefined functions at load time, so a missing dependency fails here
    // and not at some later call. RTLD_LOCAL keeps the symbols out of the global scope.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Has to stop the test: on Linux a null handle equals RTLD_DEFAULT, and the lookups below
    // would then search the whole process instead of this library.
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : names) {
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    }
    // Nothing of the layers linked into it leaks out.
    EXPECT_EQ(dlsym(lib, "_ZN8platform8Registry11defaultPathEv"), nullptr);
    dlclose(lib);
}

// The first expectation needs a process in which nothing has set a status yet. Clearing does not
// return to that 0 but sets 9999, which has a text of its own.
TEST(KelvorUtilitiesExports, StatusCode) {
    EXPECT_EQ(KDXError_GetError(), 0); // as loaded
    KDXError_SetError(-48);
    EXPECT_EQ(KDXError_GetError(), -48);
    // The text shows the code without its sign: -48 is looked up as "(48)".
    EXPECT_EQ(KDXError_GetErrorString(KDXError_GetError()), "(48) Transmission Failure");
    KDXError_ClearError();
    EXPECT_EQ(KDXError_GetError(), 9999);
    EXPECT_EQ(KDXError_GetErrorString(9999), "No status code defined.");
}

// The reference taken from the first call reads "GXP32" after the second one, although it was
// never reassigned. A caller that needs the earlier text must therefore copy it before calling the
// getter again.
TEST(KelvorUtilitiesExports, TextGetterHandsOutOneLibrarySlot) {
    KDXConfig_SetFTPUserID("GXP31");
    const std::string& first = KDXConfig_GetFTPUserID();
    EXPECT_EQ(first, "GXP31");
    KDXConfig_SetFTPUserID("GXP32");
    KDXConfig_GetFTPUserID();
    EXPECT_EQ(first, "GXP32");
    // A null pointer is accepted and stored as empty text.
    KDXConfig_SetTimeZone(nullptr);
    EXPECT_EQ(KDXConfig_GetTimeZone(), "");
    // The time is cut to seven characters: "06:40:00:00" comes back as "06:40:0".
    KDXConfig_SetFTPTimeOfDay("06:40:00:00");
    EXPECT_EQ(KDXConfig_GetFTPTimeOfDay(), "06:40:0");
}

TEST(KelvorUtilitiesExports, SettersChangeMemoryOnlyAndLoadBringsTheStoreBack) {
    // Declared before the registry object, so it exists first and is destroyed last.
    testsupport::TempHome home;
    platform::Registry reg;
    reg.createKey(kApp + "\\Common");
    reg.setDword(kApp + "\\Common", "Port Number", 2);
    // Replaces whatever port number earlier calls left in memory with the stored 2.
    KDXConfig_LoadConfigFromRegistry();
    EXPECT_EQ(KDXConfig_GetPortNumber(), 2);
    KDXConfig_SetMetricUnits(1);
    KDXConfig_SetPortNumber(5);
    EXPECT_EQ(KDXConfig_GetPortNumber(), 5);
    // Returns 0, yet the store still holds 2 afterwards while memory holds 5. The next load
    // therefore brings 2 back.
    EXPECT_EQ(KDXConfig_WriteConfigToRegistry(), 0);
    EXPECT_EQ(reg.queryDword(kApp + "\\Common", "Port Number"), 2u);
    KDXConfig_LoadConfigFromRegistry();
    EXPECT_EQ(KDXConfig_GetPortNumber(), 2);
    EXPECT_EQ(KDXConfig_IsMetricUnits(), 1); // memory only: left alone by a load
    // This test stores nothing but "Port Number", so both texts come back without a stored value
    // behind them.
    EXPECT_EQ(KDXConfig_GetDeviceID(), "1");
    EXPECT_EQ(KDXConfig_GetVendorDLL(), "C:\\Windows\\nsirp32.dll");
}

// The key getters return null until the key exists, and a section is found whatever its letter
// case: "eol" finds "EOL".
TEST(KelvorUtilitiesExports, KeyHandles) {
    testsupport::TempHome home;
    EXPECT_EQ(KDXConfig_GetAppRegistryKey(), nullptr);
    EXPECT_EQ(KDXConfig_GetSectionKey("EOL"), nullptr);
    // Creating the section also creates the application key above it, which is why both getters
    // succeed from here on.
    platform::Registry().createKey(kApp + "\\EOL");
    // Must be an ASSERT, because building a std::string from a null pointer in the next check is
    // undefined.
    ASSERT_NE(KDXConfig_GetAppRegistryKey(), nullptr);
    EXPECT_EQ(std::string(KDXConfig_GetAppRegistryKey()), kApp);
    ASSERT_NE(KDXConfig_GetSectionKey("eol"), nullptr);
    EXPECT_EQ(KDXConfig_GetSectionKey("Common"), nullptr);
    std::string out;
    // A missing value gives -1 and still fills the output with the default. Success differs
    // between the two calls: the write returns 1, the read 0.
    EXPECT_EQ(KDXConfig_KDXGetProfileString("EOL", "Version", "none", out), -1);
    EXPECT_EQ(out, "none");
    EXPECT_EQ(KDXConfig_KDXWriteProfileString("EOL", "Version", "2.1"), 1);
    EXPECT_EQ(KDXConfig_KDXGetProfileString("EOL", "Version", "none", out), 0);
    EXPECT_EQ(out, "2.1");
}

} // namespace

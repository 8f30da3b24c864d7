// The built dalcore.so exports the whole table by name, as the programs bind it, and nothing
// else. The four names that the table gives in their decorated form (_destroyMID@4,
// _clear196Data@4, _get196Data@12, _get196Length@4) cannot be made on this platform: the
// linker reads '@' in a symbol name as a version. They are exported under their plain names.
#include "temp_home.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

const std::set<std::string> exportTable = {
    // Port and link
    "openPort", "openRP1210", "openRP1210A", "closePort", "setbaud", "connectionExist", "getStats",
    "PowerEnable",
    // Messages and rings
    "sendKMessage", "readKMessage", "numMessages", "numNewMessages", "flushNewMessages", "rxbyte",
    "convertMessage", "sendTRAXOString",
    // Gateway control
    "makeNewConnection", "EnablePowerToKDOR", "setWirelessTimer",
    // Controller stores and J1587 values
    "initMID", "checkMID", "destroyMID", "readMIDMessage", "requestData", "readPID", "getClock",
    "getDate", "getSoftwareID", "getSoftwareIDLen", "clearSoftwareID", "getComponentID",
    "getComponentIDLen", "clearComponentID", "getUnitNumber", "getVINLen", "getTotalEHours",
    "getTotalERevs", "getTotalFuelUsed", "getTotalIdleFuel", "getTotalIdleHours",
    "getTotalPTOHours", "getTotalTripDist", "getTotalVDist", "getTotalVHours", "getLatitude",
    "getLongitude", "getMediaID",
    // Diagnostic code lists
    "readTable", "clearTable", "getListLength", "getList", "destroyList",
    // Replies to proprietary requests
    "get66status", "read66Buffer", "clear66status", "get79", "clear79", "get86", "clear86",
    "read83Buffer", "clear83Buffer", "get96response", "clear96response", "read100Buffer",
    "clear100Buffer", "get95status", "getCheckSum", "getStartAddress", "getEndAddress",
    "get110status", "getCRCData", "get68length", "get68response", "clear68status", "get196Data",
    "get196Length", "clear196Data",
    // Proprietary requests
    "tableAccess", "tableSave", "ramMonitorTableAccess", "blockRAMRead", "bigBlockRAMRead",
    "blockRAMWrite", "accessRequest", "CalculateCRC",
    // Diagnostic tests and periodic data requests
    "startdiagtest", "startGet4", "stopGet4", "get4Active", "get4data", "startGet14", "stopGet14",
    "get14Active", "get14data"};

// Exports this library adds to the table; no program of the table's time binds them.
const std::set<std::string> addedExports = {
    "getOpenError",     // why the last open failed
    "get68statusCount", // tells a new test status reply from the one held
};

std::filesystem::path dalcorePath() {
    auto path = testsupport::buildDir() / "shared" / "dalcore.so";
    if (!std::filesystem::exists(path))
        path = DALCORE_BUILT_PATH;
    return path;
}

// The functions that a 64-bit ELF shared object defines in its dynamic symbol table with
// global binding and default visibility.
std::set<std::string> definedFunctions(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(in)), {});
    std::set<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shoff + std::size_t{header.e_shnum} * sizeof(Elf64_Shdr) > image.size())
        return names;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), image.data() + header.e_shoff,
                sections.size() * sizeof(Elf64_Shdr));
    for (const auto& s : sections) {
        if (s.sh_type != SHT_DYNSYM || s.sh_link >= sections.size())
            continue;
        const auto& strings = sections[s.sh_link];
        if (s.sh_offset + s.sh_size > image.size() ||
            strings.sh_offset + strings.sh_size > image.size())
            return names;
        for (std::size_t at = 0; at + sizeof(Elf64_Sym) <= s.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, image.data() + s.sh_offset + at, sizeof symbol);
            if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(symbol.st_info) != STT_FUNC ||
                ELF64_ST_BIND(symbol.st_info) != STB_GLOBAL ||
                ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT ||
                symbol.st_name >= strings.sh_size)
                continue;
            const char* name = image.data() + strings.sh_offset + symbol.st_name;
            names.insert(std::string(name, strnlen(name, strings.sh_size - symbol.st_name)));
        }
    }
    return names;
}

class ExportTable : public ::testing::Test {
protected:
    void SetUp() override {
        handle = dlopen(dalcorePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    void TearDown() override {
        if (handle)
            dlclose(handle);
    }
    void* handle = nullptr;
};

TEST_F(ExportTable, EveryExportBindsByName) {
    EXPECT_EQ(exportTable.size(), 94u);
    for (const auto& name : exportTable)
        EXPECT_NE(dlsym(handle, name.c_str()), nullptr) << name;
    for (const auto& name : addedExports)
        EXPECT_NE(dlsym(handle, name.c_str()), nullptr) << name;
}

TEST_F(ExportTable, NamesTheProgramsDeclareButTheLibraryLacks) {
    for (const char* name : {"getPIDEvent", "getUnitNumberPresent"})
        EXPECT_EQ(dlsym(handle, name), nullptr) << name;
}

TEST_F(ExportTable, NothingElseIsExported) {
    const auto exported = definedFunctions(dalcorePath());
    ASSERT_FALSE(exported.empty()) << "the dynamic symbol table was not read";
    std::set<std::string> allowed = exportTable;
    allowed.insert(addedExports.begin(), addedExports.end());
    std::vector<std::string> extra;
    std::set_difference(exported.begin(), exported.end(), allowed.begin(), allowed.end(),
                        std::back_inserter(extra));
    EXPECT_TRUE(extra.empty()) << "first extra export: " << extra.front();
    std::vector<std::string> missing;
    std::set_difference(exportTable.begin(), exportTable.end(), exported.begin(), exported.end(),
                        std::back_inserter(missing));
    EXPECT_TRUE(missing.empty()) << "first missing export: " << missing.front();
}

} // namespace

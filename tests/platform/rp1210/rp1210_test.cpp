/*
 * Checks how adapter vendors are listed from INI files and how an adapter's library is then loaded
 * by its listed name. Each test fills an rp1210 folder in its own temporary home with a vendor
 * list, vendor INI files and, for loading, copies of a fake library, and then calls listVendors or
 * AdapterLibrary::load on that folder. What is left out or refused is checked through the problems
 * list or the error text as well as through the result. The vendor list is the gate: a library or
 * vendor INI that merely lies in the folder counts for nothing.
 */
#include "rp1210/rp1210.h"

#include "rp1210/ini.h"

#include "sanitizers.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, because a stream does not, and replaces a file that is already
// there. Binary mode keeps the line ends as the text has them, and the stream closes on return, so
// the code under test reads the whole text.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// Windows line ends, odd spacing, comments and mixed-case names, as such files come.
const char* const kVendorList = "; adapters on this PC\r\n"
                                "[rp1210support]\r\n"
                                "  apiimplementations =  FAKEAD , Other.dll,,MISSING, ../evil,"
                                "fakead.DLL \r\n"
                                "\r\n";

// The section number and DeviceID differ on purpose: section 2 holds device 7, and protocols refer
// to devices by ID. Of the entries "1, 2 ,x,3" two devices remain, since x is no number and 3 has
// no section; protocol 4 has no section either.
const char* const kFakeVendor = "[VendorInformation]\r\n"
                                "Name = Fake Adapters Inc\r\n"
                                "Devices=1, 2 ,x,3\r\n"
                                "Protocols=1,2,4\r\n"
                                "; device 3 has no section\r\n"
                                "[DeviceInformation1]\r\n"
                                "DeviceID=1\r\n"
                                "DeviceDescription=USB link, first port\r\n"
                                "DeviceName=Link 1\r\n"
                                "DeviceParams=\r\n"
                                "[DEVICEINFORMATION2]\r\n"
                                "deviceid=7\r\n"
                                "devicename=Link 2\r\n"
                                "[ProtocolInformation1]\r\n"
                                "ProtocolString=J1708\r\n"
                                "ProtocolDescription=SAE J1708 Link Layer\r\n"
                                "ProtocolSpeed=9600\r\n"
                                "ProtocolParams=\r\n"
                                "Devices=1,7\r\n"
                                "[ProtocolInformation2]\r\n"
                                "ProtocolString=J1939\r\n"
                                "Devices=7\r\n";

// LF line ends, a vendor with no devices or protocols.
const char* const kOtherVendor = "[VendorInformation]\nName=Other\n";

class Rp1210Test : public ::testing::Test {
protected:
    // Only names the path. The folder does not exist until writeFile creates it, which the tests
    // for a missing folder depend on.
    fs::path folder() const { return home_.configDir() / "rp1210"; }

    // Writes an INI for FAKEAD and Other only. The listed names MISSING and ../evil get none, and
    // no library is put in place.
    void writeVendors() {
        writeFile(folder() / "RP121032.INI", kVendorList);
        writeFile(folder() / "FAKEAD.INI", kFakeVendor);
        writeFile(folder() / "other.ini", kOtherVendor);
    }

    // The folder must exist already, as copy_file does not create it, so writeVendors comes first.
    void install(const fs::path& library, const std::string& name) {
        fs::copy_file(library, folder() / name, fs::copy_options::overwrite_existing);
    }

    testsupport::TempHome home_;
};

TEST_F(Rp1210Test, VendorListReadsTheListedVendorIniFiles) {
    writeVendors();
    const auto vendors = platform::listVendors(folder());
    ASSERT_EQ(vendors.size(), 2u) << "MISSING has no INI, ../evil is no name, FAKEAD is twice";

    const auto& fake = vendors[0];
    EXPECT_EQ(fake.implementation, "FAKEAD");
    EXPECT_EQ(fake.name, "Fake Adapters Inc");
    ASSERT_EQ(fake.devices.size(), 2u);
    EXPECT_EQ(fake.devices[0].id, 1);
    EXPECT_EQ(fake.devices[0].name, "Link 1");
    EXPECT_EQ(fake.devices[0].description, "USB link, first port");
    EXPECT_EQ(fake.devices[0].params, "");
    // The ID is the section's DeviceID, not its number 2. This section's heading and keys are also
    // written in another case than those of device 1.
    EXPECT_EQ(fake.devices[1].id, 7);
    EXPECT_EQ(fake.devices[1].name, "Link 2");
    EXPECT_EQ(fake.devices[1].description, "");
    ASSERT_EQ(fake.protocols.size(), 2u);
    EXPECT_EQ(fake.protocols[0].name, "J1708");
    EXPECT_EQ(fake.protocols[0].description, "SAE J1708 Link Layer");
    EXPECT_EQ(fake.protocols[0].speed, "9600");
    // Both numbers are device IDs: 7 is the device described in section 2.
    EXPECT_EQ(fake.protocols[0].devices, (std::vector<int>{1, 7}));
    EXPECT_EQ(fake.protocols[1].name, "J1939");
    EXPECT_EQ(fake.protocols[1].devices, (std::vector<int>{7}));
    // No library file exists yet, so the path is the implementation name as listed with ".so"
    // added.
    EXPECT_EQ(fake.library, folder() / "FAKEAD.so");

    const auto& other = vendors[1];
    EXPECT_EQ(other.implementation, "Other");
    EXPECT_EQ(other.name, "Other");
    EXPECT_TRUE(other.devices.empty());
    EXPECT_TRUE(other.protocols.empty());
    EXPECT_EQ(other.library, folder() / "Other.so");
}

TEST_F(Rp1210Test, LibraryFileIsFoundWhateverItsCase) {
    writeVendors();
    // An empty file is enough, since listing only looks for the name. The path then carries the
    // spelling found on disk instead of the default "Other.so".
    writeFile(folder() / "other.SO", "");
    const auto vendors = platform::listVendors(folder());
    ASSERT_EQ(vendors.size(), 2u);
    EXPECT_EQ(vendors[1].library, folder() / "other.SO");
}

TEST_F(Rp1210Test, NoVendorListMeansNoVendors) {
    // Has to come before the first writeFile, which creates the folder. Each later step adds one
    // more piece and still leaves the list unusable.
    EXPECT_TRUE(platform::listVendors(folder()).empty()) << "folder missing";
    writeFile(folder() / "FAKEAD.INI", kFakeVendor);
    EXPECT_TRUE(platform::listVendors(folder()).empty()) << "vendor INI without the list";
    writeFile(folder() / "RP121032.INI", "[RP1210Support]\n");
    EXPECT_TRUE(platform::listVendors(folder()).empty()) << "list without implementations";
    writeFile(folder() / "RP121032.INI", "APIImplementations=FAKEAD\n");
    EXPECT_TRUE(platform::listVendors(folder()).empty()) << "key outside its section";
}

TEST_F(Rp1210Test, ALongListIsCutAndSaysSo) {
    // 40,000 names, most without an INI file, the listed vendors among the first.
    std::string list = "[RP1210Support]\nAPIImplementations=FAKEAD,Other";
    // The names add 428,890 bytes, well below the file size limit of 1048576, so it is the number
    // of entries that cuts the list and not its size.
    for (int i = 0; i < 40000; ++i) {
        list += ",NOINI" + std::to_string(i);
    }
    // Late stands behind 40,002 other names and has an INI of its own, so only the cut can explain
    // its absence.
    list += ",Late\n";
    writeVendors();
    // Replaces the list that writeVendors has just written, so the order of these two calls
    // matters.
    writeFile(folder() / "RP121032.INI", list);
    writeFile(folder() / "LATE.ini", kOtherVendor);
    std::vector<std::string> problems;
    const auto vendors = platform::listVendors(folder(), &problems);
    ASSERT_EQ(vendors.size(), 2u);
    EXPECT_EQ(vendors[0].implementation, "FAKEAD");
    EXPECT_EQ(vendors[1].implementation, "Other");
    // One message in all: 254 of the first 256 names have no INI file, and that alone is not
    // reported.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("only the first 256 are used"), std::string::npos) << problems[0];

    // Asked for by name, an adapter the cut left out is refused with the reason.
    std::string error;
    EXPECT_FALSE(platform::AdapterLibrary::load("Late", folder(), &error));
    EXPECT_NE(error.find("adapter \"Late\" is not listed"), std::string::npos) << error;
    EXPECT_NE(error.find("only the first 256 are used"), std::string::npos) << error;
}

TEST_F(Rp1210Test, OversizedIniFilesAreNotReadAndSaySo) {
    writeVendors();
    // A run of semicolons reads as a comment, so the padding changes the file's size and nothing
    // else. Appended to a text, it puts the file over the limit by the length of that text.
    const std::string padding(platform::IniFile::kMaxFileSize, ';');
    writeFile(folder() / "FAKEAD.INI", std::string(kFakeVendor) + padding);
    std::vector<std::string> problems;
    const auto vendors = platform::listVendors(folder(), &problems);
    ASSERT_EQ(vendors.size(), 1u) << "the other vendor stays";
    EXPECT_EQ(vendors[0].implementation, "Other");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("FAKEAD.INI is larger than 1048576 bytes"), std::string::npos)
        << problems[0];
    std::string error;
    // The adapter is in the list, but its INI was not read; the caller gets that reason.
    EXPECT_FALSE(platform::AdapterLibrary::load("FAKEAD", folder(), &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;

    // A vendor INI of exactly the limit is read.
    writeFile(folder() / "FAKEAD.INI",
              std::string(kFakeVendor) +
                  std::string(platform::IniFile::kMaxFileSize - std::strlen(kFakeVendor), ';'));
    // The limit itself is still allowed: text and padding together make exactly kMaxFileSize
    // bytes, and FAKEAD is back beside Other.
    EXPECT_EQ(platform::listVendors(folder()).size(), 2u);

    // Now the list itself is too large. Without it there are no vendors, although both vendor INI
    // files are readable.
    writeFile(folder() / "RP121032.INI", std::string(kVendorList) + padding);
    // Drops the message of the earlier call, so the count below is that of the next call alone.
    problems.clear();
    EXPECT_TRUE(platform::listVendors(folder(), &problems).empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("RP121032.INI is larger than"), std::string::npos) << problems[0];
}

// A number listed twice counts once: in Devices=, in Protocols= and in a protocol's device list,
// however it is written ("1", "01", " 1 ").
TEST_F(Rp1210Test, ANumberListedTwiceCountsOnce) {
    writeVendors();
    writeFile(folder() / "FAKEAD.INI", "[VendorInformation]\n"
                                       "Devices=1,01, 2 ,1,x,2,1\n"
                                       "Protocols=2,1,2,02,1\n"
                                       "[DeviceInformation1]\nDeviceID=1\nDeviceName=Link 1\n"
                                       "[DeviceInformation2]\nDeviceID=7\nDeviceName=Link 2\n"
                                       "[ProtocolInformation1]\nProtocolString=J1708\n"
                                       "Devices=7,1,7,07,1\n"
                                       "[ProtocolInformation2]\nProtocolString=J1939\n"
                                       "Devices=7\n");
    const auto vendors = platform::listVendors(folder());
    ASSERT_EQ(vendors.size(), 2u);
    const auto& fake = vendors[0];
    ASSERT_EQ(fake.devices.size(), 2u);
    EXPECT_EQ(fake.devices[0].name, "Link 1");
    EXPECT_EQ(fake.devices[1].name, "Link 2");
    ASSERT_EQ(fake.protocols.size(), 2u);
    // The order is that of first appearance in Protocols=2,1,2,02,1, so section 2 comes before
    // section 1.
    EXPECT_EQ(fake.protocols[0].name, "J1939");
    EXPECT_EQ(fake.protocols[1].name, "J1708");
    // From 7,1,7,07,1 the first 7 and the first 1 stay, in that order and not sorted.
    EXPECT_EQ(fake.protocols[1].devices, (std::vector<int>{7, 1}));
}

// A vendor INI within the size limit that lists one large section over and over gives that
// section once, whatever the list's length.
TEST_F(Rp1210Test, ALongListOfOneSectionGivesItOnce) {
    writeVendors();
    // One copy per repeat would take 100,000 times 600,000 bytes, about 60 GB, so a reader that
    // does not drop repeats early cannot pass unnoticed.
    const std::string large(600'000, 'p');
    std::string repeats;
    for (int i = 0; i < 100'000; ++i)
        repeats += i == 0 ? "1" : ",1";
    struct Case {
        const char* what;
        std::string ini;
    };
    const Case cases[] = {
        {"devices", "[VendorInformation]\nDevices=" + repeats +
                        "\n[DeviceInformation1]\nDeviceID=1\nDeviceParams=" + large + "\n"},
        {"protocols", "[VendorInformation]\nProtocols=" + repeats +
                          "\n[ProtocolInformation1]\nProtocolString=J1708\nProtocolDescription=" +
                          large + "\nDevices=" + repeats + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file over the limit would be skipped and the repeats never read. The protocol case
        // comes closest: 600,000 bytes plus twice 199,999 for the lists is 999,998, and the
        // headings and keys add little to that.
        ASSERT_LE(c.ini.size(), platform::IniFile::kMaxFileSize);
        writeFile(folder() / "FAKEAD.INI", c.ini);
        const auto vendors = platform::listVendors(folder());
        ASSERT_EQ(vendors.size(), 2u);
        const auto& fake = vendors[0];
        // Each case describes either a device or a protocol, so the sum is 1 in both, and only one
        // of the loops below has something to check.
        EXPECT_EQ(fake.devices.size() + fake.protocols.size(), 1u);
        for (const auto& d : fake.devices)
            EXPECT_EQ(d.params, large);
        for (const auto& p : fake.protocols) {
            EXPECT_EQ(p.description, large);
            EXPECT_EQ(p.devices, (std::vector<int>{1}));
        }
    }
}

// Memory that runs out while the adapter list is read ends in the loader's reason, not in an
// abort. Run in a child whose address space is limited to a little more than it uses; the
// sanitizers reserve far more address space than any limit leaves.
TEST_F(Rp1210Test, MemoryRunningOutWhileReadingTheListIsAReason) {
#if defined(KDOR_ADDRESS_SANITIZER) || defined(KDOR_THREAD_SANITIZER)
    GTEST_SKIP() << "the sanitizers' address space is not limited";
#else
    // 32 vendors of about 1 MB each, more than the heap holds free.
    std::string list = "[RP1210Support]\nAPIImplementations=FAKEAD";
    // The large DeviceParams value makes each vendor costly to hold. FAKEAD is small and stands
    // first in the list, yet loading it has to fail, because the list is read as a whole before a
    // library is chosen.
    const std::string vendor = "[VendorInformation]\nDevices=1\n[DeviceInformation1]\nDeviceID=1\n"
                               "DeviceParams=" +
                               std::string(1'000'000, 'p') + "\n";
    for (int i = 0; i < 32; ++i) {
        list += ",V" + std::to_string(i);
        writeFile(folder() / ("V" + std::to_string(i) + ".INI"), vendor);
    }
    writeFile(folder() / "RP121032.INI", list + "\n");
    writeFile(folder() / "FAKEAD.INI", kFakeVendor);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The limit cannot be tried in the test process itself, where it would starve the tests that
    // follow. The child hands its error text back through the pipe.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        long pages = 0;
        // The first field of statm is the total size of the address space in pages, the same
        // quantity that RLIMIT_AS limits; resident memory would be too small a figure.
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t used =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        // Leaves 4 MiB of room, while the 32 vendor files hold about 32 MB.
        const rlimit limit{used + (4 << 20), used + (4 << 20)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(2);
        std::string error;
        // An allocation failure that escaped from here would end the child by a signal, which the
        // parent tells apart from an exit.
        const bool loaded = platform::AdapterLibrary::load("FAKEAD", folder(), &error) != nullptr;
        // Sends the text without a terminator; its end is the end of the pipe. The child leaves by
        // _exit, so it runs neither the parent's exit handlers nor the rest of the test program.
        const auto written = ::write(pipeEnds[1], error.data(), error.size());
        ::_exit(loaded || written != static_cast<ssize_t>(error.size()) ? 1 : 0);
    }
    ::close(pipeEnds[1]);
    std::string reason;
    char buffer[256];
    // Read returns 0 only when no write end is open any more, which is why the parent closes its
    // own copy first; otherwise this loop would never end.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        reason.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    // 0 means that the load was refused and its reason written in full, 1 that the adapter loaded
    // or the write fell short, 2 that the limit could not be set.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(reason,
              "the adapter list in " + folder().string() + " could not be read: not enough memory");
#endif
}

TEST_F(Rp1210Test, SystemFolderOnlyWhenTheUserFolderHasNoList) {
    const fs::path system = home_.root() / "etc-rp1210";
    EXPECT_EQ(platform::rp1210Folder(folder(), system), system) << "no user folder";
    writeFile(folder() / "FAKEAD.INI", kFakeVendor);
    EXPECT_EQ(platform::rp1210Folder(folder(), system), system) << "user folder without list";
    // The list file's name is lower case here and counts all the same.
    writeFile(folder() / "rp121032.ini", kVendorList);
    EXPECT_EQ(platform::rp1210Folder(folder(), system), folder());

    // The default user folder is $XDG_CONFIG_HOME/rp1210.
    EXPECT_EQ(platform::rp1210Folder(), folder());
    // The list names FAKEAD and Other, but only FAKEAD has an INI in this test.
    EXPECT_EQ(platform::listVendors().size(), 1u);
}

TEST_F(Rp1210Test, LoadsAListedAdapterByItsNameAndBindsAllEightEntryPoints) {
    writeVendors();
    install(FAKE_ADAPTER, "FAKEAD.so");
    // A caller may give the name in another case and with a .dll or .so ending; each form leads to
    // the one listed adapter.
    for (const char* name : {"FAKEAD", "fakead", "FAKEAD.DLL", "FakeAd.dll", "FAKEAD.so"}) {
        SCOPED_TRACE(name);
        std::string error;
        const auto adapter = platform::AdapterLibrary::load(name, folder(), &error);
        ASSERT_TRUE(adapter) << error;
        EXPECT_EQ(adapter->vendor().name, "Fake Adapters Inc");

        char protocol[] = "J1708";
        // The fake adds a different amount in each function that takes a number: 1 + 10 here, 2 +
        // 20 for the disconnect, 3 + 30 for sending, 16 + 50 for the hardware status. An entry
        // point bound to the wrong symbol would give another value.
        EXPECT_EQ(adapter->clientConnect(nullptr, 1, protocol, 0, 0, 0), 11);
        EXPECT_EQ(adapter->clientDisconnect(2), 22);
        char buffer[160] = {};
        EXPECT_EQ(adapter->readMessage(0, buffer, sizeof buffer, 1), 6);
        // Where char is signed the byte reads as -128, so it is compared as unsigned.
        EXPECT_EQ(static_cast<unsigned char>(buffer[4]), 0x80);
        EXPECT_EQ(adapter->sendMessage(0, buffer, 3, 0, 0), 33);
        EXPECT_EQ(adapter->sendCommand(RP1210_Set_J1708_Mode, 0, buffer, 1), 55);
        char versions[4] = {};
        adapter->readVersion(&versions[0], &versions[1], &versions[2], &versions[3]);
        // The four characters have no terminator, so the length is given.
        EXPECT_EQ(std::string(versions, 4), "1020");
        char text[80] = {};
        EXPECT_EQ(adapter->getErrorMsg(RP1210_ERROR_CODE_MIN, text), 0);
        EXPECT_STREQ(text, "fake");
        EXPECT_EQ(adapter->getHardwareStatus(0, buffer, 16, 0), 66);
    }
}

TEST_F(Rp1210Test, DefaultFolderIsUsedForLoading) {
    writeVendors();
    install(FAKE_ADAPTER, "FAKEAD.so");
    std::string error;
    // Uses the overload without a folder, which has to arrive at the same place as folder().
    EXPECT_TRUE(platform::AdapterLibrary::load("FAKEAD", &error)) << error;
}

TEST_F(Rp1210Test, OnlyListedNamesAreLoaded) {
    writeVendors();
    install(FAKE_ADAPTER, "FAKEAD.so");
    // A working library, so its refusal below can only come from its name not being in the list.
    install(FAKE_ADAPTER, "UNLISTED.so");
    // This path and "../rp1210/FAKEAD" both lead to the library of a listed adapter. They are
    // refused because a name has to match a list entry and is not taken as a path.
    const std::string absolute = (folder() / "FAKEAD.so").string();
    for (const std::string& name :
         {std::string("UNLISTED"), std::string("MISSING"), absolute,
          std::string("../rp1210/FAKEAD"), std::string("./FAKEAD"), std::string("sub/FAKEAD"),
          std::string("..\\FAKEAD"), std::string(".."), std::string("")}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(platform::AdapterLibrary::load(name, folder(), &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(Rp1210Test, ListedAdapterWithoutItsLibraryIsRefused) {
    writeVendors();
    std::string error;
    EXPECT_FALSE(platform::AdapterLibrary::load("Other", folder(), &error));
    EXPECT_NE(error.find("Other.so"), std::string::npos) << error;

    // The second way to fail: the file is there now, but the system cannot load it. The error has
    // to name the file in both cases.
    writeFile(folder() / "Other.so", "not a library");
    // Without this the check below could pass on the first call's text.
    error.clear();
    EXPECT_FALSE(platform::AdapterLibrary::load("Other", folder(), &error));
    EXPECT_NE(error.find("Other.so"), std::string::npos) << error;
}

TEST_F(Rp1210Test, LibraryMissingAnEntryPointIsRefused) {
    writeVendors();
    // Takes the listed adapter's own file name, so list, INI and path are all in order and only
    // the absent function is left to fail. One missing entry point refuses the whole library, and
    // the error names it.
    install(FAKE_ADAPTER_PARTIAL, "FAKEAD.so");
    std::string error;
    EXPECT_FALSE(platform::AdapterLibrary::load("FAKEAD", folder(), &error));
    EXPECT_NE(error.find("RP1210_GetHardwareStatus"), std::string::npos) << error;
}

} // namespace

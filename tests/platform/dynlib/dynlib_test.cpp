/*
 * Checks loading a shared library at run time, calling into it, and releasing it. Each test opens
 * the sample library through DynamicLibrary::open, which gives an owner or nullptr, and looks up
 * symbols through that owner. The mapping is state of the whole process, so the unload test asks
 * the system loader whether the sample is still mapped.
 */
#include "dynlib/dynlib.h"

#include "temp_home.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fstream>

namespace fs = std::filesystem;
using platform::DynamicLibrary;

namespace {

// True while the sample library is mapped into the process.
bool sampleLoaded() {
    // RTLD_NOLOAD gives a handle only if the library is already mapped. That handle counts as one
    // more reference, so it must be closed again or the probe itself would keep the library
    // loaded.
    void* h = dlopen(DYNLIB_SAMPLE, RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

} // namespace

TEST(DynamicLibrary, LoadsBindsAndCalls) {
    std::string error = "untouched";
    auto lib = DynamicLibrary::open(DYNLIB_SAMPLE, &error);
    ASSERT_TRUE(lib) << error;
    EXPECT_EQ(error, "untouched");

    auto* add = lib->function<int(int, int)>("kdorSampleAdd");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);
    auto* counter = static_cast<int*>(lib->symbol("kdorSampleCounter"));
    ASSERT_NE(counter, nullptr);
    // The call raises the counter from 41 to 42. The comparison reads the counter through a
    // reference after the call, so both sides are 42.
    EXPECT_EQ(lib->function<int()>("kdorSampleNext")(), *counter);

    // Its symbols stay local to it.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "kdorSampleAdd"), nullptr);
}

TEST(DynamicLibrary, MissingSymbolGivesNull) {
    auto lib = DynamicLibrary::open(DYNLIB_SAMPLE);
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->symbol("kdorNoSuchExport"), nullptr);
    EXPECT_EQ(lib->function<int()>("kdorNoSuchExport"), nullptr);
}

TEST(DynamicLibrary, FailuresGiveTheLoaderMessage) {
    testsupport::TempHome home;
    const fs::path notALibrary = home.root() / "fdict32.so";
    std::ofstream(notALibrary) << "not an ELF file";
    // Three ways to fail: no such file, a file that is no library, and a directory.
    const fs::path cases[] = {home.root() / "missing.so", notALibrary, home.root()};
    for (const auto& file : cases) {
        std::string error;
        EXPECT_EQ(DynamicLibrary::open(file, &error), nullptr) << file;
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    }
    // Without an error slot the failure is still just nullptr.
    EXPECT_EQ(DynamicLibrary::open(home.root() / "missing.so"), nullptr);
}

TEST(DynamicLibrary, UnloadsWhenTheLastOwnerGoes) {
    ASSERT_FALSE(sampleLoaded());
    {
        auto lib = DynamicLibrary::open(DYNLIB_SAMPLE);
        ASSERT_TRUE(lib);
        EXPECT_TRUE(sampleLoaded());

        DynamicLibrary moved = std::move(*lib);
        EXPECT_EQ(lib->symbol("kdorSampleAdd"), nullptr);
        lib.reset(); // the moved-from object holds nothing
        EXPECT_TRUE(sampleLoaded());
        ASSERT_NE(moved.symbol("kdorSampleAdd"), nullptr);

        // A second owner of the same mapping. The move assignment below must drop this reference
        // and take over the other, or the library would stay mapped after the block.
        auto other = DynamicLibrary::open(DYNLIB_SAMPLE);
        ASSERT_TRUE(other);
        *other = std::move(moved);
        EXPECT_TRUE(sampleLoaded());
        EXPECT_NE(other->symbol("kdorSampleAdd"), nullptr);
    }
    EXPECT_FALSE(sampleLoaded());
}

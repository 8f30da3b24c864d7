// Feeds arbitrary files to the snapshot reader of the utilities menu: every line read back
// ends in CR LF, and the reader gives the same lines from the file as from its bytes.

#include "diagnostics/livedata/snapshot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

std::filesystem::path snapshotFuzzFile() {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("snapshot_fuzz_" + std::to_string(::getpid()) + ".prm");
    return file;
}

std::size_t lineCount(std::string_view bytes) {
    std::size_t n = 0;
    for (const char c : bytes)
        n += c == '\n';
    return n + (!bytes.empty() && bytes.back() != '\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = snapshotFuzzFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const livedata::SnapshotLines read = livedata::readSnapshotLines(file);
    std::filesystem::remove(file);
    if (!read.text || *read.text != livedata::snapshotLines(bytes))
        std::abort();
    const std::string& text = *read.text;
    std::size_t ends = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n')
            continue;
        if (i == 0 || text[i - 1] != '\r')
            std::abort(); // a line end other than CR LF
        ++ends;
    }
    if (ends != lineCount(bytes) || (!text.empty() && !text.ends_with("\r\n")))
        std::abort();
    return 0;
}

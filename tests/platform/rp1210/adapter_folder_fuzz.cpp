// The adapter folder as a broken installation could leave it: RP121032.INI and up to three
// vendor INI files written from the input, then the adapter list read and a listed adapter
// looked up. No crash; the list takes no more text than the files hold, and a number listed
// twice counts once.
//
// Input: the files' texts separated by lines of "%%": RP121032.INI, then V0.INI, V1.INI and
// V2.INI. No library file is ever written, so nothing is loaded.
#include "rp1210/rp1210.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void require(bool condition) {
    if (!condition)
        std::abort();
}

// A folder of this process's own, made at the first input and removed at its end.
class Folder {
public:
    Folder() {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path_ = base / ("kdor-adapter-folder-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& folder() {
    static const Folder made;
    return made.path();
}

std::vector<std::string_view> files(std::string_view text) {
    std::vector<std::string_view> out;
    constexpr std::string_view separator = "\n%%\n";
    while (out.size() < 4) {
        const auto at = text.find(separator);
        out.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + separator.size());
    }
    return out;
}

void write(const fs::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& dir = folder();
    for (const char* name : {"RP121032.INI", "V0.INI", "V1.INI", "V2.INI"})
        fs::remove(dir / name);
    const auto texts = files({reinterpret_cast<const char*>(data), size});
    static constexpr const char* names[] = {"RP121032.INI", "V0.INI", "V1.INI", "V2.INI"};
    for (std::size_t i = 0; i < texts.size(); ++i)
        write(dir / names[i], texts[i]);

    std::vector<std::string> problems;
    const auto vendors = platform::listVendors(dir, &problems);
    std::size_t text = 0;
    std::size_t numbers = 0;
    std::set<std::string> implementations;
    for (const platform::Rp1210Vendor& v : vendors) {
        require(implementations.insert(v.implementation).second);
        text += v.name.size();
        for (const platform::Rp1210Device& d : v.devices)
            text += d.name.size() + d.description.size() + d.params.size();
        for (const platform::Rp1210Protocol& p : v.protocols) {
            text += p.name.size() + p.description.size() + p.speed.size();
            numbers += p.devices.size();
            const std::set<int> once(p.devices.begin(), p.devices.end());
            require(once.size() == p.devices.size());
        }
    }
    // Each value is the text of one key of one section, each taken once: never more text than
    // the files hold, whatever the lists repeat (a vendor file may be listed under two names'
    // spellings only once).
    require(text <= size);
    require(numbers <= size);

    std::string error;
    for (const char* name : {"V0", "v1.dll", "V2.so", "../V0", "RP121032"}) {
        const auto adapter = platform::AdapterLibrary::load(name, dir, &error);
        require(adapter == nullptr && !error.empty());
    }
    return 0;
}

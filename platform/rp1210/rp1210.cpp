/*
 * Finds the RP1210 adapters listed in a configuration folder and loads the library of one of them.
 * The folder's list file names the implementations; each one's own INI file is read into a vendor
 * record with its devices, protocols and library path. Loading goes through that same listing, so
 * a name that the list does not yield is refused before the dynamic loader sees it. A loaded
 * adapter owns its library handle and holds the entry points looked up in it. Listing reports
 * trouble as a list of texts and goes on where it can, while loading returns null with one error
 * text.
 */
#include "rp1210/rp1210.h"

#include "rp1210/ini.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <new>
#include <optional>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <dlfcn.h>

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kVendorListFile = "RP121032.INI";
constexpr const char* kSystemFolder = "/etc/rp1210";

// A variable counts only when it holds an absolute path; a relative or empty XDG_CONFIG_HOME falls
// through to HOME. The result is empty when neither is usable, and callers must check for that.
fs::path userConfigHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return fs::path(home) / ".config";
    }
    return {};
}

// The files of one folder, found by name, matched without regard to case when no exact
// match exists (the files often come from Windows with any spelling). The folder is read
// once, at the first name that has no exact match.
class FolderFiles {
public:
    explicit FolderFiles(fs::path folder) : folder_(std::move(folder)) {}

    // The exact spelling is tried on disk at every call and wins over other spellings. The name
    // must be a bare file name, since an absolute one would replace the folder when the paths are
    // joined.
    std::optional<fs::path> find(std::string_view name) {
        std::error_code ec;
        const fs::path exact = folder_ / name;
        if (fs::is_regular_file(exact, ec)) {
            return exact;
        }
        if (!scanned_) {
            scan();
        }
        const auto it = byLowerName_.find(asciiLower(name));
        // The scan records every entry, folders included, and may be older than the disk by now,
        // so the hit is checked again.
        if (it == byLowerName_.end() || !fs::is_regular_file(it->second, ec)) {
            return std::nullopt;
        }
        return it->second;
    }

private:
    void scan() {
        // Set before the walk, so a folder that cannot be opened is not tried again; its map just
        // stays empty.
        scanned_ = true;
        std::error_code ec;
        for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
            // Of names that differ only in case the first one met is kept, and the order of a
            // directory walk is unspecified.
            byLowerName_.try_emplace(asciiLower(it->path().filename().string()), it->path());
        }
    }

    fs::path folder_;
    bool scanned_ = false;
    std::unordered_map<std::string, fs::path> byLowerName_;
};

std::optional<fs::path> findFile(const fs::path& folder, std::string_view name) {
    return FolderFiles(folder).find(name);
}

// Only the text is lowered, so the suffix must already be in lower case.
bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           asciiLower(text.substr(text.size() - suffix.size())) == suffix;
}

// A library base name: no folder parts, no parent references, nothing empty.
bool isPlainName(std::string_view name) {
    // Both kinds of slash are refused because the names come from Windows-style files. Two dots
    // are refused anywhere, so "a..b" fails as well.
    return !name.empty() && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

// "SIMRP.dll", "simrp.SO" and "SIMRP" all give "SIMRP".
std::string baseName(std::string_view name) {
    name = trimBlanks(name);
    // At most one extension is removed: "x.so.dll" gives "x.so".
    for (std::string_view ext : {".dll", ".so"}) {
        if (endsWithNoCase(name, ext)) {
            name.remove_suffix(ext.size());
            break;
        }
    }
    return std::string(name);
}

// Empty items vanish and repeated ones stay: "A, ,B,A" gives A, B, A.
std::vector<std::string> splitList(std::string_view text) {
    std::vector<std::string> items;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto item = trimBlanks(text.substr(0, comma));
        if (!item.empty()) {
            items.emplace_back(item);
        }
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return items;
}

// The whole text must be one decimal int after trimming: "-3" is taken, while "12x", "+5", an
// empty text and a number too large for int give nothing.
std::optional<int> parseInt(std::string_view text) {
    text = trimBlanks(text);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// The numbers of a comma-separated list, each once, in the order of their first appearance;
// items that are no number are left out.
std::vector<int> parseIntList(std::string_view text) {
    // "2,1,x,2" gives 2, 1. The set makes the check for repeats cheap on long lists, and the
    // vector keeps the order.
    std::vector<int> values;
    std::unordered_set<int> seen;
    while (!text.empty()) {
        const auto comma = text.find(',');
        if (auto v = parseInt(text.substr(0, comma)); v && seen.insert(*v).second) {
            values.push_back(*v);
        }
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return values;
}

// Builds the record from an INI file already read. The numbers in the Devices and Protocols lists
// only choose section names: with "Devices=7" the section DeviceInformation7 is read, and the id
// stored is its DeviceID, which may differ from 7. Entries that lack the needed data are left out
// rather than failing the vendor.
Rp1210Vendor readVendor(FolderFiles& files, const fs::path& folder,
                        const std::string& implementation, const IniFile& ini) {
    Rp1210Vendor vendor;
    vendor.implementation = implementation;
    vendor.name = ini.value("VendorInformation", "Name");
    for (int n : parseIntList(ini.value("VendorInformation", "Devices"))) {
        const std::string section = "DeviceInformation" + std::to_string(n);
        const auto id = parseInt(ini.value(section, "DeviceID"));
        if (!ini.hasSection(section) || !id) {
            continue;
        }
        vendor.devices.push_back({*id, ini.value(section, "DeviceName"),
                                  ini.value(section, "DeviceDescription"),
                                  ini.value(section, "DeviceParams")});
    }
    for (int n : parseIntList(ini.value("VendorInformation", "Protocols"))) {
        const std::string section = "ProtocolInformation" + std::to_string(n);
        std::string name = ini.value(section, "ProtocolString");
        // A missing section and a missing or empty ProtocolString all give an empty text here, so
        // one test covers them.
        if (name.empty()) {
            continue;
        }
        vendor.protocols.push_back({std::move(name), ini.value(section, "ProtocolDescription"),
                                    ini.value(section, "ProtocolSpeed"),
                                    parseIntList(ini.value(section, "Devices"))});
    }
    const std::string libraryFile = implementation + ".so";
    // When no such file exists the expected path is stored anyway. The vendor is still listed, and
    // load can name the missing file in its error.
    vendor.library = files.find(libraryFile).value_or(folder / libraryFile);
    return vendor;
}

void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

} // namespace

// The two folders are never merged: a list file in the user folder hides the system folder
// entirely. The system folder is returned without a look at its contents.
fs::path rp1210Folder(const fs::path& userFolder, const fs::path& systemFolder) {
    if (!userFolder.empty() && findFile(userFolder, kVendorListFile)) {
        return userFolder;
    }
    return systemFolder;
}

fs::path rp1210Folder() {
    const fs::path config = userConfigHome();
    // An empty configuration path must stay empty, because joining "rp1210" to it would give a
    // path relative to the working directory.
    return rp1210Folder(config.empty() ? fs::path() : config / "rp1210", kSystemFolder);
}

std::vector<Rp1210Vendor> listVendors(std::vector<std::string>* problems) {
    return listVendors(rp1210Folder(), problems);
}

// A folder without a list file gives an empty result and no problem text, as having no adapters is
// a normal state. A list file that cannot be read is noted.
std::vector<Rp1210Vendor> listVendors(const fs::path& folder, std::vector<std::string>* problems) {
    std::vector<Rp1210Vendor> vendors;
    auto note = [&](std::string text) {
        if (problems != nullptr) {
            problems->push_back(std::move(text));
        }
    };
    FolderFiles files(folder);
    const auto listFile = files.find(kVendorListFile);
    if (!listFile) {
        return vendors;
    }
    std::string error;
    const auto list = IniFile::read(*listFile, &error);
    if (!list) {
        note(error);
        return vendors;
    }
    const auto items = splitList(list->value("RP1210Support", "APIImplementations"));
    std::unordered_set<std::string> seen;
    for (const auto& item : items) {
        const std::string implementation = baseName(item);
        // The name becomes part of file paths below, so it must be plain. Repeats are found in
        // lower case: "SIMRP.dll" and "simrp" count as one, and the first spelling is kept.
        if (!isPlainName(implementation) || !seen.insert(asciiLower(implementation)).second) {
            continue;
        }
        // The set counts distinct plain names, also those whose INI file turns out to be missing.
        // The first name past the limit is already in the set when this test stops the loop, so
        // exactly the limit's number of names has been handled.
        if (seen.size() > kMaxListedVendors) {
            note(listFile->string() + " lists more than " + std::to_string(kMaxListedVendors) +
                 " adapter implementations; only the first " + std::to_string(kMaxListedVendors) +
                 " are used");
            break;
        }
        const auto iniFile = files.find(implementation + ".INI");
        // A listed name without an INI file is skipped silently; only a file that exists but
        // cannot be read is noted.
        if (!iniFile) {
            continue;
        }
        if (const auto ini = IniFile::read(*iniFile, &error)) {
            vendors.push_back(readVendor(files, folder, implementation, *ini));
        } else {
            note(error);
        }
    }
    return vendors;
}

std::unique_ptr<AdapterLibrary> AdapterLibrary::load(std::string_view libraryName,
                                                     std::string* error) {
    return load(libraryName, rp1210Folder(), error);
}

std::unique_ptr<AdapterLibrary> AdapterLibrary::load(std::string_view libraryName,
                                                     const fs::path& folder, std::string* error) {
    // Extensions are dropped but folder parts are not, so a name given with a path fails the next
    // test instead of being shortened to its last part.
    const std::string wanted = baseName(libraryName);
    if (!isPlainName(wanted)) {
        setError(error, "\"" + std::string(libraryName) +
                            "\" is not an adapter library name; only listed adapters are loaded");
        return nullptr;
    }
    const std::string key = asciiLower(wanted);
    std::optional<Rp1210Vendor> found;
    std::vector<std::string> problems;
    try {
        for (auto& vendor : listVendors(folder, &problems)) {
            if (asciiLower(vendor.implementation) == key ||
                asciiLower(baseName(vendor.library.filename().string())) == key) {
                // The vendor is moved out of the temporary list, which lives until the loop ends;
                // the loop is left at once.
                found = std::move(vendor);
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        setError(error, "the adapter list in " + folder.string() +
                            " could not be read: not enough memory");
        return nullptr;
    }
    if (!found) {
        std::string text =
            "adapter \"" + wanted + "\" is not listed in " + (folder / kVendorListFile).string();
        // The problems met while listing are added because one of them may be why the adapter was
        // not found, such as an INI file over the size limit. When the adapter is found they are
        // dropped.
        for (const auto& problem : problems) {
            text += "; " + problem;
        }
        setError(error, std::move(text));
        return nullptr;
    }
    std::error_code ec;
    // dlopen searches the system's library folders for a name without a slash. An absolute path
    // always has one, so exactly this file is opened.
    const fs::path library = fs::absolute(found->library, ec);
    if (ec || !fs::is_regular_file(library, ec)) {
        setError(error, "adapter library " + found->library.string() + " is missing");
        return nullptr;
    }
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call. RTLD_LOCAL keeps the
    // library's symbols from resolving those of libraries loaded later, which matters as adapters
    // export the same function names.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        setError(error, "cannot load adapter library " + library.string() + ": " +
                            (why != nullptr ? why : "unknown error"));
        return nullptr;
    }
    // From here the adapter owns the handle, so the early return for a missing entry point also
    // closes the library. The plain handle stays usable for the lookups below.
    std::unique_ptr<AdapterLibrary> adapter(new AdapterLibrary(handle, std::move(*found)));

    std::string missing;
    // Casts the symbol to the pointer type of the member passed in. Every entry is looked up, but
    // only the first missing name is kept for the error text.
    auto bind = [&](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(::dlsym(handle, name));
        if (entry == nullptr && missing.empty()) {
            missing = name;
        }
    };
    bind(adapter->clientConnect, RP1210_CLIENT_CONNECT_NAME);
    bind(adapter->clientDisconnect, RP1210_CLIENT_DISCONNECT_NAME);
    bind(adapter->readMessage, RP1210_READ_MESSAGE_NAME);
    bind(adapter->sendMessage, RP1210_SEND_MESSAGE_NAME);
    bind(adapter->sendCommand, RP1210_SEND_COMMAND_NAME);
    bind(adapter->readVersion, RP1210_READ_VERSION_NAME);
    bind(adapter->getErrorMsg, RP1210_GET_ERROR_MSG_NAME);
    bind(adapter->getHardwareStatus, RP1210_GET_HARDWARE_STATUS_NAME);
    // An adapter is handed out only with all eight entry points set, so callers need no null
    // checks on them.
    if (!missing.empty()) {
        setError(error,
                 "adapter library " + library.string() + " lacks the entry point " + missing);
        return nullptr;
    }
    return adapter;
}

AdapterLibrary::AdapterLibrary(void* handle, Rp1210Vendor vendor)
    : handle_(handle), vendor_(std::move(vendor)) {}

// Entry points copied out of the adapter must not be called after this, since the library may be
// unmapped.
AdapterLibrary::~AdapterLibrary() {
    ::dlclose(handle_);
}

} // namespace platform

#pragma once

#include "rp1210/rp1210a_api.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Rp1210Device {
    int id = 0;
    std::string name;
    std::string description;
    std::string params;
};

struct Rp1210Protocol {
    std::string name; // the protocol string passed to ClientConnect, e.g. "J1708"
    std::string description;
    std::string speed;
    std::vector<int> devices; // device ids that offer it
};

struct Rp1210Vendor {
    std::string implementation; // the INI and library base name, e.g. "SIMRP"
    std::string name;
    std::vector<Rp1210Device> devices;
    std::vector<Rp1210Protocol> protocols;
    std::filesystem::path library; // <implementation>.so in the vendor folder
};

// The folder that holds RP121032.INI, the vendor INI files and the vendor libraries:
// $XDG_CONFIG_HOME/rp1210 (default ~/.config/rp1210) when it has RP121032.INI, else
// /etc/rp1210.
std::filesystem::path rp1210Folder();
// The same choice between a user folder and a system folder.
std::filesystem::path rp1210Folder(const std::filesystem::path& userFolder,
                                   const std::filesystem::path& systemFolder);

// The most implementations read from RP121032.INI; the rest of a longer list is left out.
inline constexpr std::size_t kMaxListedVendors = 256;

// The vendors that RP121032.INI lists and that have their own INI file, in list order.
// Linear in the list's length. A number listed twice in a vendor's Devices= or Protocols=, or in
// a protocol's Devices=, counts once. `problems` (may be null) receives a line for each file that
// was too large to read and for a list cut at kMaxListedVendors.
std::vector<Rp1210Vendor> listVendors(std::vector<std::string>* problems = nullptr);
std::vector<Rp1210Vendor> listVendors(const std::filesystem::path& folder,
                                      std::vector<std::string>* problems = nullptr);

// A loaded adapter library with its eight entry points. Unloads the library when it goes.
class AdapterLibrary {
public:
    // Loads a listed vendor's library by its implementation or library name (any case,
    // with or without ".dll" or ".so"). Names with a path in them are refused, and so is
    // any name the vendor list does not hold. nullptr and an error text on failure.
    static std::unique_ptr<AdapterLibrary> load(std::string_view libraryName, std::string* error);
    static std::unique_ptr<AdapterLibrary>
    load(std::string_view libraryName, const std::filesystem::path& folder, std::string* error);

    ~AdapterLibrary();
    AdapterLibrary(const AdapterLibrary&) = delete;
    AdapterLibrary& operator=(const AdapterLibrary&) = delete;

    const Rp1210Vendor& vendor() const { return vendor_; }

    RP1210_ClientConnect_Fn clientConnect = nullptr;
    RP1210_ClientDisconnect_Fn clientDisconnect = nullptr;
    RP1210_ReadMessage_Fn readMessage = nullptr;
    RP1210_SendMessage_Fn sendMessage = nullptr;
    RP1210_SendCommand_Fn sendCommand = nullptr;
    RP1210_ReadVersion_Fn readVersion = nullptr;
    RP1210_GetErrorMsg_Fn getErrorMsg = nullptr;
    RP1210_GetHardwareStatus_Fn getHardwareStatus = nullptr;

private:
    AdapterLibrary(void* handle, Rp1210Vendor vendor);

    void* handle_;
    Rp1210Vendor vendor_;
};

} // namespace platform

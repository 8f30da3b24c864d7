#pragma once

// The datalink library as the kernel binds it: loaded from the shared folder, its exports
// bound by name. Calls go through the bound table only, so nothing can call the library
// once it has been released.

#include "datalink/dalcore.h"

#include <filesystem>
#include <memory>
#include <string>

namespace platform {
class DynamicLibrary;
}

namespace session {

// The exports the kernel uses.
struct DalcoreApi {
    decltype(&::openPort) openPort;
    decltype(&::openRP1210) openRP1210;
    decltype(&::closePort) closePort;
    decltype(&::initMID) initMID;
    decltype(&::flushNewMessages) flushNewMessages;
    decltype(&::sendKMessage) sendKMessage;
    decltype(&::requestData) requestData;
    decltype(&::getSoftwareIDLen) getSoftwareIDLen;
    decltype(&::getSoftwareID) getSoftwareID;
    decltype(&::clearSoftwareID) clearSoftwareID;
    decltype(&::get66status) get66status;
    decltype(&::read66Buffer) read66Buffer;
    decltype(&::clear66status) clear66status;
    decltype(&::get79) get79;
    decltype(&::clear79) clear79;
    decltype(&::get86) get86;
    decltype(&::clear86) clear86;
    decltype(&::read83Buffer) read83Buffer;
    decltype(&::clear83Buffer) clear83Buffer;
    decltype(&::tableAccess) tableAccess;
    decltype(&::tableSave) tableSave;
    decltype(&::ramMonitorTableAccess) ramMonitorTableAccess;
};

class DalcoreLibrary {
public:
    // Loads the library and binds every export above; nothing, with the loader's message or
    // the missing export's name in `error`, when that fails.
    static std::unique_ptr<DalcoreLibrary> load(const std::filesystem::path& file,
                                                std::string* error = nullptr);

    // Releases the library; a port still open is closed by the library itself as it goes.
    // Nothing is called here: at the program's end the library's own state may already be
    // gone.
    ~DalcoreLibrary();
    DalcoreLibrary(const DalcoreLibrary&) = delete;
    DalcoreLibrary& operator=(const DalcoreLibrary&) = delete;

    const DalcoreApi& api() const { return api_; }
    const std::filesystem::path& file() const { return file_; }
    // An export that is not bound above, or nullptr.
    void* symbol(const char* name) const;

private:
    DalcoreLibrary(std::unique_ptr<platform::DynamicLibrary> library, const DalcoreApi& api,
                   std::filesystem::path file);

    std::unique_ptr<platform::DynamicLibrary> library_;
    DalcoreApi api_;
    std::filesystem::path file_;
};

} // namespace session

// The exports called through the library the kernel holds (sessionState().dalcore). Each is
// looked up at the moment of the call; without a library nothing is called and the result
// is the value the library gives for a MID without a store (-1 for the opens and requests,
// 0 for the counts).
namespace session::dal {

std::int16_t openPort(std::int16_t port);
std::int16_t openRP1210(const char* library, const char* protocol, std::int16_t deviceId,
                        std::int16_t rawMode, std::int16_t echo);
std::int16_t closePort(std::int16_t value);
// getOpenError: why the last open failed; empty without a library or a reason, and with a
// library that lacks the export.
std::string openError();
void initMID(std::uint8_t mid);
void flushNewMessages();
std::int16_t sendKMessage(const KMessage& message);
std::int16_t requestData(std::uint8_t destMid, std::uint8_t ownMid, std::uint32_t pid);
std::int16_t getSoftwareIDLen(std::uint8_t mid);
std::int16_t getSoftwareID(std::uint8_t mid, std::int16_t max, std::uint8_t* out);
void clearSoftwareID(std::uint8_t mid);
std::int16_t get66status(std::uint8_t mid);
std::int32_t read66Buffer(std::uint8_t mid, std::uint16_t max, std::uint8_t* out);
void clear66status(std::uint8_t mid);
std::int16_t get79(std::uint8_t mid);
std::int16_t get86(std::uint8_t mid);
// The reply words start as 0 in a store the library makes when a controller is first heard
// from; the clears make the controller's store first, so that a word reads -1 until the
// controller answers.
void clear79(std::uint8_t mid);
void clear86(std::uint8_t mid);
std::int32_t read83Buffer(std::uint8_t mid, std::uint16_t max, std::uint8_t* out);
void clear83Buffer(std::uint8_t mid);
std::int16_t tableAccess(std::uint8_t destMid, std::uint8_t ownMid, bool read, std::uint8_t table,
                         std::uint16_t offset, std::uint16_t length, const std::uint8_t* data);
std::int16_t tableSave(std::uint8_t destMid, std::uint8_t ownMid, std::uint8_t table);
std::int16_t ramMonitorTableAccess(std::uint8_t destMid, std::uint8_t ownMid, std::uint16_t index,
                                   std::uint16_t entries, std::uint16_t bytes);

} // namespace session::dal

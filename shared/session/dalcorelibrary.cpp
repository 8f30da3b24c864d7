/*
 * Loads the datalink library, binds a fixed set of its exports into a table and offers wrappers
 * that call through that table. Loading is all or nothing: a DalcoreLibrary exists only when every
 * listed export was found, so the wrappers test for the library but not for single pointers. Each
 * wrapper asks the session state for the current library, and without one returns a fallback value
 * or does nothing. The library object owns the handle, so the table's pointers are valid only as
 * long as it lives.
 */
#include "session/dalcorelibrary.h"

#include "session/sessionstate.h"

#include "dynlib/dynlib.h"

#include <algorithm>
#include <utility>

namespace session {

namespace {

// Stores the address, or null, in the slot and reports whether it was found. Only the first name
// that fails is kept in missing, because later failures find it already filled.
template <class F>
bool bind(const platform::DynamicLibrary& library, const char* name, F& slot,
          std::string* missing) {
    slot = reinterpret_cast<F>(library.symbol(name));
    if (!slot && missing && missing->empty())
        *missing = name;
    return slot != nullptr;
}

} // namespace

std::unique_ptr<DalcoreLibrary> DalcoreLibrary::load(const std::filesystem::path& file,
                                                     std::string* error) {
    auto library = platform::DynamicLibrary::open(file, error);
    if (!library)
        return nullptr;
    DalcoreApi api{};
    std::string missing;
    const platform::DynamicLibrary& l = *library;
    bool ok = true;
// The bind call stands before "&& ok" so that it runs even after an earlier failure. In the other
// order the first missing export would leave the rest of the table unbound. The name serves as
// both the lookup text and the member, so a new export needs a member in DalcoreApi and a line
// here.
#define KDOR_BIND(name) ok = bind(l, #name, api.name, &missing) && ok
    KDOR_BIND(openPort);
    KDOR_BIND(openRP1210);
    KDOR_BIND(closePort);
    KDOR_BIND(initMID);
    KDOR_BIND(flushNewMessages);
    KDOR_BIND(sendKMessage);
    KDOR_BIND(requestData);
    KDOR_BIND(getSoftwareIDLen);
    KDOR_BIND(getSoftwareID);
    KDOR_BIND(clearSoftwareID);
    KDOR_BIND(get66status);
    KDOR_BIND(read66Buffer);
    KDOR_BIND(clear66status);
    KDOR_BIND(get79);
    KDOR_BIND(clear79);
    KDOR_BIND(get86);
    KDOR_BIND(clear86);
    KDOR_BIND(read83Buffer);
    KDOR_BIND(clear83Buffer);
    KDOR_BIND(tableAccess);
    KDOR_BIND(tableSave);
    KDOR_BIND(ramMonitorTableAccess);
#undef KDOR_BIND
    if (!ok) {
        if (error)
            *error = file.string() + ": no export " + missing;
        // The local library handle is destroyed on this return, which gives up the handle again.
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<DalcoreLibrary>(new DalcoreLibrary(std::move(library), api, file));
}

DalcoreLibrary::DalcoreLibrary(std::unique_ptr<platform::DynamicLibrary> library,
                               const DalcoreApi& api, std::filesystem::path file)
    : library_(std::move(library)), api_(api), file_(std::move(file)) {}

// Defined here and not in the header, because the header only declares DynamicLibrary and
// unique_ptr needs the complete type to delete it.
DalcoreLibrary::~DalcoreLibrary() = default;

void* DalcoreLibrary::symbol(const char* name) const {
    return library_->symbol(name);
}

} // namespace session

namespace session::dal {

namespace {

// The bound exports, or nothing when no library is loaded.
const DalcoreApi* bound() {
    // The pointer leads into the library object the session holds, so it must not be kept beyond
    // the call: once that library is released it dangles.
    const auto& library = sessionState().dalcore;
    return library ? &library->api() : nullptr;
}

} // namespace

std::int16_t openPort(std::int16_t port) {
    const DalcoreApi* d = bound();
    return d ? d->openPort(port) : -1;
}

std::int16_t openRP1210(const char* library, const char* protocol, std::int16_t deviceId,
                        std::int16_t rawMode, std::int16_t echo) {
    const DalcoreApi* d = bound();
    return d ? d->openRP1210(library, protocol, deviceId, rawMode, echo) : -1;
}

std::int16_t closePort(std::int16_t value) {
    const DalcoreApi* d = bound();
    return d ? d->closePort(value) : 0;
}

// Looks the export up at the call and not through the table, so a library without it can still be
// loaded and only gives an empty reason.
std::string openError() {
    const auto& library = sessionState().dalcore;
    const auto get =
        library ? reinterpret_cast<decltype(&::getOpenError)>(library->symbol("getOpenError"))
                : nullptr;
    if (!get)
        return {};
    std::string text(512, '\0');
    const auto length = get(text.data(), static_cast<std::int16_t>(text.size()));
    // The reported length is limited to 0 through 511, one less than the buffer: -1 gives an empty
    // text and 600 gives 511 characters.
    text.resize(
        std::min(text.size() - 1, static_cast<std::size_t>(std::max<std::int16_t>(length, 0))));
    return text;
}

void initMID(std::uint8_t mid) {
    if (const DalcoreApi* d = bound())
        d->initMID(mid);
}

void flushNewMessages() {
    if (const DalcoreApi* d = bound())
        d->flushNewMessages();
}

// Taking a reference and passing its address means the library gets a valid pointer and not null.
std::int16_t sendKMessage(const KMessage& message) {
    const DalcoreApi* d = bound();
    return d ? d->sendKMessage(&message) : -1;
}

std::int16_t requestData(std::uint8_t destMid, std::uint8_t ownMid, std::uint32_t pid) {
    const DalcoreApi* d = bound();
    return d ? d->requestData(destMid, ownMid, pid) : -1;
}

std::int16_t getSoftwareIDLen(std::uint8_t mid) {
    const DalcoreApi* d = bound();
    return d ? d->getSoftwareIDLen(mid) : 0;
}

std::int16_t getSoftwareID(std::uint8_t mid, std::int16_t max, std::uint8_t* out) {
    const DalcoreApi* d = bound();
    return d ? d->getSoftwareID(mid, max, out) : -1;
}

void clearSoftwareID(std::uint8_t mid) {
    if (const DalcoreApi* d = bound())
        d->clearSoftwareID(mid);
}

std::int16_t get66status(std::uint8_t mid) {
    const DalcoreApi* d = bound();
    return d ? d->get66status(mid) : -1;
}

// The callers in dalform.cpp take only 0 as success, so the -1 without a library counts as a
// failed read.
std::int32_t read66Buffer(std::uint8_t mid, std::uint16_t max, std::uint8_t* out) {
    const DalcoreApi* d = bound();
    return d ? d->read66Buffer(mid, max, out) : -1;
}

void clear66status(std::uint8_t mid) {
    if (const DalcoreApi* d = bound())
        d->clear66status(mid);
}

std::int16_t get79(std::uint8_t mid) {
    const DalcoreApi* d = bound();
    return d ? d->get79(mid) : -1;
}

void clear79(std::uint8_t mid) {
    if (const DalcoreApi* d = bound()) {
        d->initMID(mid);
        d->clear79(mid);
    }
}

std::int16_t get86(std::uint8_t mid) {
    const DalcoreApi* d = bound();
    return d ? d->get86(mid) : -1;
}

void clear86(std::uint8_t mid) {
    if (const DalcoreApi* d = bound()) {
        d->initMID(mid);
        d->clear86(mid);
    }
}

// Reset_Trip takes a negative result as no answer, which is also what it gets without a library.
std::int32_t read83Buffer(std::uint8_t mid, std::uint16_t max, std::uint8_t* out) {
    const DalcoreApi* d = bound();
    return d ? d->read83Buffer(mid, max, out) : -1;
}

void clear83Buffer(std::uint8_t mid) {
    if (const DalcoreApi* d = bound())
        d->clear83Buffer(mid);
}

std::int16_t tableAccess(std::uint8_t destMid, std::uint8_t ownMid, bool read, std::uint8_t table,
                         std::uint16_t offset, std::uint16_t length, const std::uint8_t* data) {
    const DalcoreApi* d = bound();
    // The library takes the direction as a number: 1 reads and 0 writes.
    return d ? d->tableAccess(destMid, ownMid, read ? 1 : 0, table, offset, length, data) : -1;
}

std::int16_t tableSave(std::uint8_t destMid, std::uint8_t ownMid, std::uint8_t table) {
    const DalcoreApi* d = bound();
    return d ? d->tableSave(destMid, ownMid, table) : -1;
}

std::int16_t ramMonitorTableAccess(std::uint8_t destMid, std::uint8_t ownMid, std::uint16_t index,
                                   std::uint16_t entries, std::uint16_t bytes) {
    const DalcoreApi* d = bound();
    return d ? d->ramMonitorTableAccess(destMid, ownMid, index, entries, bytes, 0) : -1;
}

} // namespace session::dal

#pragma once

// Exports of the datalink library that the password access, the programming histories and
// the fault table use, beyond those bound when the library is loaded (dalcorelibrary.h). Each
// is looked up in the library the kernel holds at the moment of the call; without a library
// nothing is called and the result is the library's value for a MID without a store.

#include "datalink/dalcore.h"

#include <cstdint>

namespace session::dal {

std::int16_t readTable(std::uint8_t mid, std::uint8_t ownMid);
void clearTable(std::uint8_t mid, std::uint8_t ownMid);
std::int16_t getListLength(std::uint8_t mid, std::int16_t activeOnly); // -1 without a library
std::int16_t getList(std::uint8_t mid, DiagnosticCodeEntry* items, std::int16_t activeOnly,
                     std::int16_t max);
std::int16_t get96response(std::uint8_t mid, std::int16_t max, std::uint8_t* out);
void clear96response(std::uint8_t mid);
// Bytes 4-7 of out: the volume serial number; 1 on success, 0 without one or a library.
std::int32_t getMediaID(std::uint8_t* out);
std::uint32_t getTotalEHours(std::uint8_t mid); // 0 without a library

} // namespace session::dal

namespace session {

// An export of the library the kernel holds that the kernel does not bind itself, looked up at
// the moment of the call; nullptr without a library or without that export.
void* dalcoreSymbol(const char* name);
template <class F> F* dalcoreExport(const char* name) {
    return reinterpret_cast<F*>(dalcoreSymbol(name));
}

// fdict32's AccessDictionary through the library the kernel holds; 255 (not found) without it.
std::int32_t AccessFaultDictionary(std::uint8_t type, const std::uint8_t* in, std::uint8_t* out);

} // namespace session

/*
 * Forwards calls to exports that are looked up by name at each call, in the datalink library or
 * the fault dictionary that the session state holds. The datalink wrappers go through
 * dalcoreExport to dalcoreSymbol and, when that gives null, return a fixed value or do nothing.
 * Because no pointer is kept between calls, a library that is replaced or released leaves no stale
 * address here.
 */
#include "session/dalcoreextras.h"

#include "session/dalcorelibrary.h"
#include "session/sessionstate.h"

#include "dynlib/dynlib.h"
#include "faultdict/fdict32.h"

namespace session {

void* dalcoreSymbol(const char* name) {
    const auto& library = sessionState().dalcore;
    return library ? library->symbol(name) : nullptr;
}

std::int32_t AccessFaultDictionary(std::uint8_t type, const std::uint8_t* in, std::uint8_t* out) {
    const auto& library = sessionState().faultDictionary;
    const auto f =
        library ? library->function<decltype(::AccessDictionary)>("AccessDictionary") : nullptr;
    // A missing library and a library without the export give the same result as a code that is
    // not found, and out is then left untouched.
    return f ? f(type, in, out) : FDICT32_NOT_FOUND;
}

} // namespace session

namespace session::dal {

// One name gives both the pointer type, from the declaration, and the text that is looked up, so
// the two cannot differ.
#define KDOR_EXPORT(name) dalcoreExport<decltype(::name)>(#name)

std::int16_t readTable(std::uint8_t mid, std::uint8_t ownMid) {
    const auto f = KDOR_EXPORT(readTable);
    return f ? f(mid, ownMid) : -1;
}

void clearTable(std::uint8_t mid, std::uint8_t ownMid) {
    if (const auto f = KDOR_EXPORT(clearTable))
        f(mid, ownMid);
}

std::int16_t getListLength(std::uint8_t mid, std::int16_t activeOnly) {
    const auto f = KDOR_EXPORT(getListLength);
    return f ? f(mid, activeOnly) : -1;
}

std::int16_t getList(std::uint8_t mid, DiagnosticCodeEntry* items, std::int16_t activeOnly,
                     std::int16_t max) {
    const auto f = KDOR_EXPORT(getList);
    return f ? f(mid, items, activeOnly, max) : -1;
}

std::int16_t get96response(std::uint8_t mid, std::int16_t max, std::uint8_t* out) {
    const auto f = KDOR_EXPORT(get96response);
    return f ? f(mid, max, out) : -1;
}

void clear96response(std::uint8_t mid) {
    if (const auto f = KDOR_EXPORT(clear96response))
        f(mid);
}

std::int32_t getMediaID(std::uint8_t* out) {
    const auto f = KDOR_EXPORT(getMediaID);
    return f ? f(out, 0) : 0;
}

std::uint32_t getTotalEHours(std::uint8_t mid) {
    const auto f = KDOR_EXPORT(getTotalEHours);
    return f ? f(mid) : 0;
}

#undef KDOR_EXPORT

} // namespace session::dal

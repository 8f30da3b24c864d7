#pragma once

#include "midstore.h"

#include <cstdint>
#include <optional>
#include <span>

namespace dalcore {

// Stores the codes of one PID 194 parameter (the data after its count byte) in the list.
void storeDiagnosticTable(MidStore& store, std::span<const std::uint8_t> data);

// The slot in use holding number as a PID (sid false) or a SID.
std::optional<std::size_t> findDiagnosticCode(const MidStore& store, std::uint16_t number,
                                              bool sid);
// That slot, else the first free slot, else none.
std::optional<std::size_t> findDiagnosticSlot(const MidStore& store, std::uint16_t number,
                                              bool sid);
// Fills the slot with the code; the count is replaced only when the code carries one.
void addDiagnosticCode(MidStore& store, std::size_t slot, std::uint16_t number, bool sid,
                       std::uint8_t fmi, bool active, std::optional<std::uint8_t> count);

std::int16_t diagnosticListLength(const MidStore& store, bool activeOnly);
// Copies bytes 0-6 of each slot in use (and active, with activeOnly) among the first max
// slots to items; returns the number copied.
std::int16_t copyDiagnosticList(const MidStore& store, DiagnosticCodeEntry* items, bool activeOnly,
                                std::int16_t max);
void emptyDiagnosticList(MidStore& store);

// The J1587 PID 195 request that clears the counts of all codes of mid.
KMessage makeClearCodesRequest(std::uint8_t mid, std::uint8_t ownMid);

} // namespace dalcore

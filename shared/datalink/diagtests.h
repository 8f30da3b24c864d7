#pragma once

#include "library_state.h"
#include "midstore.h"

#include <cstdint>
#include <span>
#include <vector>

namespace dalcore {

// Diagnostic tests run by a controller on the tool's request, and the repeated data of
// messages 67 and 77.

// startdiagtest: the test number when the test is not idle (nothing sent); -1 when mid has
// no store and -2 without a test number (nothing sent); else the sendKMessage result.
std::int16_t startDiagnosticTest(LibraryState& state, std::uint8_t mid, std::uint8_t ownMid,
                                 std::span<const std::uint8_t> bytes);

// A reply 68 (the data after its count: test, sub-id, reply bytes) in the sender's store.
void storeTestReply(MidStore& store, std::span<const std::uint8_t> data);

// get68length: the stored reply length; 255 when none is held.
std::uint8_t testReplyLength(const MidStore& store, std::uint8_t test);
// get68response: copies min(max, length) reply bytes; -1 when none is held.
std::int16_t copyTestReply(const MidStore& store, std::uint8_t test, std::int32_t max,
                           std::uint8_t* out);
// clear68status: a held reply is released and the test becomes idle.
void clearTestReply(MidStore& store, std::uint8_t test);
// get68statusCount: the status replies stored for the test so far (wrapping at 65536).
std::uint16_t testStatusCount(const MidStore& store, std::uint8_t test);

// Sets a test slot's state, keeping the store's count of polled tests.
void setTestState(MidStore& store, std::uint8_t test, std::uint8_t state);

// The polls of the store's running tests (mid the store's controller).
void pollDiagnosticTests(const MidStore& store, std::uint8_t mid, std::vector<KMessage>& out);
// True while a test of the store is polled.
bool testsNeedPolls(const MidStore& store);

// startGet4 / startGet14 with the ids (only their low 16 bits are sent) and the stops; 0
// when mid has no store (nothing sent).
std::int16_t startGet4(LibraryState& state, std::uint8_t mid, std::uint8_t ownMid,
                       std::span<const std::int32_t, 4> ids);
std::int16_t stopGet4(LibraryState& state, std::uint8_t mid, std::uint8_t ownMid);
std::int16_t startGet14(LibraryState& state, std::uint8_t mid, std::uint8_t ownMid,
                        std::span<const std::int32_t, 14> ids);
std::int16_t stopGet14(LibraryState& state, std::uint8_t mid, std::uint8_t ownMid);

} // namespace dalcore

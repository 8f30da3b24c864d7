#pragma once

// A library state without a link: requests stay in the transmit ring for the test to take,
// replies are handed in as if received, and transmit passes are run by hand.
#include "j1587_parser.h"
#include "library_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace proprietary_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const KMessage& r) {
    return Bytes(r.bytes, r.bytes + r.length);
}

// Bytes a, then b (for building messages around generated data).
inline Bytes join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 1, 2, 3, ... n.
inline Bytes counting(std::size_t n, std::uint8_t first = 1) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

class ProprietaryTest : public ::testing::Test {
protected:
    static constexpr std::uint8_t tool = 172;
    static constexpr std::uint8_t vecu = 142;
    static constexpr std::uint8_t eecu = 128;

    void SetUp() override { state.stores.initMID(tool); }

    void receive(const Bytes& message) { state.advanceReceiveRing(dalcore::makeRecord(message)); }

    // Everything queued since the last call, oldest first.
    std::vector<Bytes> queued() {
        std::vector<Bytes> out;
        KMessage r;
        while (state.transmitRing.pop(r)) {
            EXPECT_EQ(r.priority, 8);
            out.push_back(bytesOf(r));
        }
        return out;
    }

    // Runs one transmit pass and returns what it queued.
    std::vector<Bytes> pass(bool pollDue = false) {
        state.transmitSteps(pollDue);
        return queued();
    }

    // f(MidStore&) on the MID's store; the store must exist.
    template <class F> auto inStore(std::uint8_t mid, F&& f) {
        return state.stores.locked([&](dalcore::MidStoreTable::Entries& e) {
            dalcore::MidStore* s = e.find(mid);
            if (!s) {
                ADD_FAILURE() << "no store for MID " << int(mid);
                static dalcore::MidStore none;
                return f(none);
            }
            return f(*s);
        });
    }

    dalcore::LibraryState state;
};

} // namespace proprietary_test

/*
 * Pins down the selection rules of the live data parameter list: the wording of the two limits,
 * the check run when a box is ticked, and the conversion of a stored default selection into list
 * rows. The functions under test take plain values and return plain values, so the cases share no
 * state and can run in any order.
 */
#include "diagnostics/livedata/paramselection.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Slots = std::array<std::int16_t, 60>;

TEST(ParamSelection, Texts) {
    EXPECT_EQ(livedata::limitHint(false), "You may select a maximum of 30 items.");
    EXPECT_EQ(livedata::limitHint(true), "You may select a maximum of 7 items.");
    EXPECT_EQ(livedata::standardLimitMessage(),
              "Only  30 parameters can be selected.  Unselect a parameter.");
    EXPECT_EQ(livedata::advancedLimitMessage(),
              "Only  7 parameters can be selected for the advanced display.");
}

TEST(ParamSelection, LimitsOfANewCheck) {
    // The two limits are independent. With 31 boxes in advanced mode both flags are set, since 31
    // exceeds 30 and 7 alike, while 30 and 7 themselves still pass.
    struct Case {
        int checked; // counted with the new box
        bool advanced;
        livedata::CheckOutcome outcome;
    } const cases[] = {
        {1, false, {}},
        {30, false, {}},
        {31, false, {.overStandard = true}},
        {7, true, {}},
        {8, true, {.overAdvanced = true}},
        {31, true, {.overStandard = true, .overAdvanced = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.checked << (c.advanced ? " advanced" : ""));
        const auto outcome = livedata::checkLimits(c.checked, c.advanced);
        EXPECT_EQ(outcome, c.outcome);
        // keep() must hold exactly when no flag is set, so a new flag in CheckOutcome has to be
        // reflected there too.
        EXPECT_EQ(outcome.keep(), c.outcome == livedata::CheckOutcome{});
    }
}

// A slot holds a one-based parameter number and yields row number minus one. With 50 parameters,
// {0, 51, 2, -1, 50, 255} leaves 2 and 50, hence rows 1 and 49 in slot order.
TEST(ParamSelection, RowsOfADefaultSelection) {
    // Slots not given stay 0, which counts as empty. The list must not exceed 60 values, as the
    // copy has no bound of its own.
    auto slots = [](std::vector<std::int16_t> values) {
        Slots s{};
        std::copy(values.begin(), values.end(), s.begin());
        return s;
    };
    Slots late{};
    late[19] = 3; // beyond the slots a 19-row catalogue examines
    late[18] = 19;
    // Holds 1 to 60, so a catalogue of 50 must yield rows 0 to 49 and nothing for the last ten
    // slots.
    Slots full{};
    for (int k = 0; k < 60; ++k)
        full[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k + 1);
    struct Case {
        const char* name;
        Slots slots;
        int paramCount;
        std::vector<int> rows;
    } const cases[] = {
        {"in slot order", slots({12, 1, 5}), 50, {11, 0, 4}},
        {"empty and out-of-range slots skipped", slots({0, 51, 2, -1, 50, 255}), 50, {1, 49}},
        {"row beyond a smaller catalogue", slots({20, 19, 1}), 19, {18, 0}},
        {"only the first paramCount slots", late, 19, {18}},
        {"a full store on a full catalogue", full, 50,
         [] {
             std::vector<int> r;
             for (int i = 0; i < 50; ++i)
                 r.push_back(i);
             return r;
         }()},
        {"no catalogue", slots({1, 2}), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(livedata::defaultRows(c.slots, c.paramCount), c.rows);
    }
}

} // namespace

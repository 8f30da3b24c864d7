// The fleet display screen's rules without widgets: hours and broadcast captions by zone, the
// programming mask, box conversions and bounds per unit system, customer parameter types.
#include "fleet/fltdisprules.h"

#include <gtest/gtest.h>

namespace {

using namespace qwl3::fleet;
using tables::UnitSystem;

TEST(FltDispRules, Placeholder) {
    EXPECT_EQ(hourItem(0), "12:00 AM");
}

} // namespace

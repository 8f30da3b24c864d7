#include "session/framescroll.h"

#include <gtest/gtest.h>

#include <optional>

using namespace session;

TEST(FrameScroll, MaximumIsTheHiddenPartOfTheContent) {
    EXPECT_EQ(scrollMaximum(9000, 4000), 5000);
    EXPECT_EQ(scrollMaximum(4000, 4000), 0);
    // A panel shorter than the viewport does not scroll (no negative maximum).
    EXPECT_EQ(scrollMaximum(3000, 4000), 0);
}

TEST(FrameScroll, ScrollValueForAFocusedControl) {
    // Viewport 4000 twips high over a 9000-twip panel.
    const int frame = 4000;
    const int maximum = 5000;
    struct Case {
        const char* what;
        int contentTop, top, height;
        std::optional<int> value;
    } cases[] = {
        {"fully visible: left alone", 0, 1000, 300, std::nullopt},
        {"just inside the bottom edge", 0, 3700, 300, std::nullopt},
        {"above the viewport near the top: 0, not -50", -3000, 150, 300, 0},
        {"above the viewport: its top less the margin", -3000, 1500, 300, 1300},
        {"below the viewport: bottom plus the margin", 0, 4500, 300, 1000},
        {"last control: the maximum", 0, 8700, 300, 5000},
        {"bottom at the panel's end exactly", -1000, 8800, 200, 5000},
        {"partly below", -500, 4400, 300, 900},
        {"control in a frame at 2400 (its own top 300)", 0, 2400 + 300 + 1500, 300, 700},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scrollValueFor(c.top, c.height, {c.contentTop, frame, maximum}), c.value)
            << c.what;
    }
}

TEST(FrameScroll, ControlTallerThanTheViewportEndsAtItsBottom) {
    // Higher than the viewport: step one brings its top into view, step two then sees the
    // moved panel and scrolls on to its bottom, as the original did.
    EXPECT_EQ(scrollValueFor(1000, 5000, {-3000, 4000, 8000}), 2200);
    // With no room to scroll, nothing moves past the ends.
    EXPECT_EQ(scrollValueFor(100, 300, {0, 4000, 0}), std::nullopt);
    EXPECT_EQ(scrollValueFor(4500, 300, {0, 4000, 0}), 0);
}

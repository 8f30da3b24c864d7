/*
 * Checks the conversion between twips and pixels at fifteen twips a pixel, both as plain numbers
 * and through a widget's geometry.
 */
#include "forms/twips.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

TEST(Twips, FifteenTwipsAPixelRoundedToTheNearest) {
    struct Case {
        int twips;
        int pixels;
    } cases[] = {
        {0, 0},  {15, 1}, {9540, 636}, {7200, 480}, {9525, 635}, {6735, 449}, {7, 0},  {8, 1},
        {22, 1}, {23, 2}, {-7, 0},     {-8, -1},    {-200, -13}, {1, 0},      {14, 1},
    };
    // Halfway lies between 7 and 8 twips, and rounding mirrors around zero: 22 gives 1, 23 gives
    // 2, -8 gives -1.
    for (const auto& c : cases)
        EXPECT_EQ(twipsToPixels(c.twips), c.pixels) << c.twips << " twips";
    // Compiles only while both conversions stay constexpr.
    static_assert(twipsToPixels(9540) == 636);
    static_assert(pixelsToTwips(636) == 9540);
    EXPECT_EQ(pixelsToTwips(-3), -45);
    for (int px = -50; px <= 50; ++px)
        EXPECT_EQ(twipsToPixels(pixelsToTwips(px)), px);
}

TEST(Twips, GeometryFromTwips) {
    QWidget parent;
    QWidget child(&parent);
    setGeometryTwips(&child, 480, 5880, 8415, 495);
    EXPECT_EQ(child.geometry(), QRect(32, 392, 561, 33));
}

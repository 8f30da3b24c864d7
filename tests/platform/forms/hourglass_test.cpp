/*
 * Checks that the wait pointer is set while at least one Hourglass lives, nested or held in an
 * optional, and that no override is left afterwards.
 */
#include "forms/hourglass.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <optional>

using platform::Hourglass;

namespace {

// Qt returns null when no override is set, so that is tested before the shape.
bool showsWaitCursor() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

} // namespace

TEST(Hourglass, ShowsTheWaitPointerAndRestoresItWhenTheLastOneGoes) {
    // An override left by an earlier test would spoil the final check.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        Hourglass outer;
        EXPECT_TRUE(showsWaitCursor());
        {
            Hourglass inner;
            EXPECT_TRUE(showsWaitCursor());
        }
        EXPECT_TRUE(showsWaitCursor());
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Hourglass, HeldAcrossCallsInAnOptional) {
    std::optional<Hourglass> busy;
    busy.emplace();
    EXPECT_TRUE(showsWaitCursor());
    busy.reset();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A child process's end is seen however it was delivered: before the wait (while the case ran
// the event loop, where QProcess::waitForFinished says false), during it, or never.
#include "process_ends.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(ProcessEnds, AnEndDeliveredBeforeTheWaitCounts) {
    QProcess process;
    QSignalSpy ended(&process, &QProcess::finished);
    process.start("true", {});
    ASSERT_TRUE(ended.wait(10000));
    ASSERT_FALSE(process.waitForFinished(0)); // the answer the wait must not take for "still runs"
    EXPECT_TRUE(testsupport::processEnds(process, 0));
    EXPECT_TRUE(testsupport::processEnds(process, 1000, [] { QCoreApplication::processEvents(); }));
}

TEST(ProcessEnds, AnEndDuringTheWaitCountsWhileEventsRunBetween) {
    QProcess process;
    process.start("sleep", {"0.3"});
    int rounds = 0;
    EXPECT_TRUE(testsupport::processEnds(process, 30000, [&rounds] {
        QCoreApplication::processEvents();
        ++rounds;
    }));
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
}

TEST(ProcessEnds, NoEndForAProcessThatNeverStartedOrStillRuns) {
    QProcess never;
    never.start("/nonexistent/kdor-tool", {});
    EXPECT_FALSE(testsupport::processEnds(never, 1000));

    QProcess running;
    running.start("sleep", {"30"});
    ASSERT_TRUE(running.waitForStarted(10000));
    EXPECT_FALSE(testsupport::processEnds(running, 50));
    EXPECT_FALSE(testsupport::processEnds(running, 50, [] { QCoreApplication::processEvents(); }));
    running.kill();
    running.waitForFinished(10000);
}

} // namespace

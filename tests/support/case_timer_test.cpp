// A watch that a case leaves waiting for a dialog that never opens ends with that case. The
// cases run one by one and, as one more test, together in one process in this order: there
// the second case's dialog must meet its own watch only.
#include "on_dialog.h"

#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace {

constexpr char ProbeName[] = "CaseTimerProbe";

TEST(CaseTimers, AWatchLeftWaiting) {
    testsupport::onDialog(ProbeName, [](QDialog* d) {
        d->setProperty("answeredBy", "an earlier case");
        d->reject();
    });
}

TEST(CaseTimers, ALaterCaseMeetsOnlyItsOwnWatch) {
    QDialog probe;
    probe.setObjectName(ProbeName);
    probe.show();
    bool answered = false;
    testsupport::onDialog(ProbeName, [&answered](QDialog* d) {
        answered = true;
        if (!d->property("answeredBy").isValid())
            d->setProperty("answeredBy", "this case");
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answered && std::chrono::steady_clock::now() < limit)
        QTest::qWait(10);
    EXPECT_TRUE(answered) << "its own watch never saw the dialog";
    EXPECT_EQ(probe.property("answeredBy").toString().toStdString(), "this case");
    EXPECT_TRUE(probe.isVisible());
}

} // namespace

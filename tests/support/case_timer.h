#pragma once

// Polling timers that belong to the running test case. A watch that a case starts for a window
// that never opens would otherwise outlive the case and act in a later one, on that case's
// window and with the earlier case's fixture gone; the window test programs' application
// (qt_app.cpp) ends every such timer when a case ends.

#include <QCoreApplication>
#include <QTimer>

namespace testsupport {

inline constexpr char CaseTimerName[] = "kdor_case_timer";

// A timer owned by the application until the running case ends.
inline QTimer* caseTimer() {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setObjectName(CaseTimerName);
    return timer;
}

// Ends the timers that the ended case left running.
inline void endCaseTimers() {
    if (QCoreApplication* app = QCoreApplication::instance())
        for (QTimer* timer : app->findChildren<QTimer*>(CaseTimerName, Qt::FindDirectChildrenOnly))
            delete timer;
}

} // namespace testsupport

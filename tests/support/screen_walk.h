#pragma once

// For the tests that open every screen of a program against a truck as a technician would:
// waiting out a screen's reads, watching for modal windows, and telling error boxes apart.

#include "forms/msgbox.h"
#include "forms/titlefit.h"

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A box that says something could not be read or done (questions and warnings before a
// step are part of a screen's working).
inline bool isErrorBox(const platform::ShownMsgBox& box) {
    const QString text = box.text + " " + box.title;
    for (const char* word : {"fail", "error", "could not", "cannot", "unable", "not active",
                             "no response", "not respond", "lost"})
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// Runs events until the number of messages the tool has sent (sentCount) has not changed for
// 2 s (the screen's reads are over) or, for a screen that keeps polling, for 10 s.
inline void settle(const std::function<std::size_t()>& sentCount) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::size_t sent = sentCount();
    auto quietSince = Clock::now();
    while (Clock::now() - quietSince < 2s && Clock::now() - start < 10s) {
        QTest::qWait(20);
        const std::size_t now = sentCount();
        if (now != sent)
            quietSince = Clock::now();
        sent = now;
    }
}

// Once started, looks at the active modal window every 100 ms while events run, until it is
// destroyed: expected(dialog) deals with a window the walk expects and returns true; any
// other window is recorded (name and title) and rejected.
class ModalWatch {
public:
    void start(std::function<bool(QDialog*)> expected) {
        QObject::connect(
            &timer_, &QTimer::timeout, &timer_, [this, expected = std::move(expected)] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                if (titled_.insert(dialog->objectName().toStdString()).second)
                    for (std::string& f : platform::titleFaults(dialog))
                        titleFaults_.push_back(std::move(f));
                if (expected(dialog))
                    return;
                unexpected_.push_back(dialog->objectName().toStdString() + " \"" +
                                      dialog->windowTitle().toStdString() + "\"");
                dialog->reject();
            });
        timer_.start(100);
    }

    const std::vector<std::string>& unexpected() const { return unexpected_; }
    // The title faults of the dialogs seen, each dialog checked once.
    const std::vector<std::string>& titleFaults() const { return titleFaults_; }

private:
    QTimer timer_;
    std::vector<std::string> unexpected_;
    std::set<std::string> titled_;
    std::vector<std::string> titleFaults_;
};

// A failure for each error box among shown and each window the watch did not expect, named
// after the route that opened them.
inline void expectNoErrorBoxOrWindow(const std::string& route,
                                     const std::vector<platform::ShownMsgBox>& shown,
                                     const ModalWatch& watch) {
    for (const platform::ShownMsgBox& box : shown)
        EXPECT_FALSE(isErrorBox(box))
            << route << " showed \"" << box.title.toStdString() << "\": " << box.text.toStdString();
    for (const std::string& window : watch.unexpected())
        ADD_FAILURE() << route << " opened the window " << window;
    for (const std::string& fault : watch.titleFaults())
        ADD_FAILURE() << route << ": " << fault;
}

} // namespace testsupport

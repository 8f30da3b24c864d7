#pragma once

// QWL3's shell against the simulated truck: the kernel fixture with scripted access dialogs,
// an option table on the vehicle controller, scripted message boxes, and helpers that
// answer the modal windows the shell opens.
#include "access_fixture.h"
#include "case_timer.h"
#include "fixture_watch.h"
#include "wait_rounds.h"

#include "session/msgboxdialogs.h"
#include "session/sessionstate.h"

#include "clock/clock.h"
#include "forms/help.h"
#include "forms/msgbox.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace shelltest {

using kerneltest::Bytes;
using namespace std::chrono_literals;
using accesstest::cancelled;
using accesstest::typed;

// The kernel's dialogs, also recording the connection notice. The mouse pointer is the
// program's own (its MsgBoxDialogs), and each round of the kernel's waits shows the busy one.
class ShellScript : public accesstest::AccessScript {
public:
    void notice(const std::string& caution) override;
    // A round of the kernel's waits: where the program's own dialogs process the window
    // events, these count a round of the event loop (`loopRound`).
    void pumpEvents() override;
    void setHourglass(bool on) override;
    void waitBegins(session::WaitEvents events) override;
    void waitEnds() override;
    void dialogBegins() override;
    void dialogEnds() override;
    // The kernel's dialogs that wait for the technician: each shows the normal pointer as it
    // would open.
    session::MsgAnswer message(const std::string& text, const std::string& title,
                               session::MsgButtons buttons, session::MsgIcon icon) override;
    std::optional<session::PasswordAnswer>
    passwordDialog(const session::PasswordPrompt& prompt) override;
    std::optional<session::PasswordText> newPasswordDialog(const std::string& caption,
                                                           const std::string& label) override;
    bool faultTable(std::uint8_t mid) override;
    std::vector<std::string> notices;
    std::function<void()> loopRound;
    // The waits here process no window events: the pointer is what they show.
    testsupport::WaitRounds waitRounds{testsupport::WaitRounds::Check::Pointer};

private:
    session::MsgBoxDialogs pointer_;
};

class ShellTruck : public accesstest::AccessTruck {
public:
    ShellTruck();
    ~ShellTruck() override;

protected:
    static constexpr std::uint8_t OptionTableNumber = 15;

    void SetUp() override;
    void TearDown() override;

    // The option table (directory entry 224) with these bytes set, all others 0.
    void setOptionBytes(const std::map<int, std::uint8_t>& bytes);

    // The kernel started for QWL3 with the shell's scripted dialogs, not yet connected.
    void startShell();

    // ... and connected, with the fault dictionary loaded.
    void connectedShell();

    // The truck's clock this many seconds from now, running.
    void truckClockFromNow(std::int64_t seconds);

    // Runs action on the next modal dialog of class T that opens (polled while events run);
    // the watch ends with the test case.
    template <class T> void onNextModal(std::function<void(T*)> action) {
        QTimer* timer = testsupport::caseTimer();
        QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                action(dialog);
            }
        });
        timer->start(20);
    }

    // Message box texts shown through MsgBox.
    std::vector<QString> boxTexts() const;

    std::shared_ptr<ShellScript> shell;
    std::unique_ptr<platform::MsgBoxScript> msgBoxes;
    // Watches the window thread's event loop from the end of the set-up to the tear-down.
    testsupport::FixtureWatch watch;
};

// Processes events until the condition holds or the limit has passed.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace shelltest

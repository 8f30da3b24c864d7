// The kernel's dialogs in the programs: the connect-error dialog, the connection-type notice,
// and the hooks the kernel uses while it waits.
#include "session/dalform.h"
#include "session/frmconnecterror.h"
#include "session/msgboxdialogs.h"
#include "session/notice.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "forms/captionfit.h"
#include "forms/msgbox.h"
#include "prefs_standin.h"
#include "temp_home.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace session;

namespace {

// Runs `act` on the modal dialog as soon as it shows.
void whenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start(5);
}

void click(QWidget* dialog, const char* button) {
    auto* b = dialog->findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
}

QString labelText(const QWidget& dialog, const char* name) {
    const auto* label = dialog.findChild<QLabel*>(name);
    return label ? label->text() : QString("<missing %1>").arg(name);
}

class KernelDialogs : public ::testing::Test {
protected:
    void SetUp() override { selectProfile(qwl3Profile()); }
    void TearDown() override {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        selectProfile(qwl3Profile());
    }
};

TEST_F(KernelDialogs, ConnectErrorTextsAndCaptionOfBothPrograms) {
    struct Case {
        const Profile& profile;
        const char* caption;
        const char* intro;
    };
    const Case cases[] = {
        {qwl3Profile(), "Ombrell  v2.9.4",
         "Ombrell could not connect to K-DOR.  This is probably due to one of the following "
         "reasons:"},
        {tvx3Profile(), "Sendral  V3.1.7",
         "Sendral could not connect to K-DOR.  This is probably due to one of the following "
         "reasons:"},
    };
    for (const Case& c : cases) {
        selectProfile(c.profile);
        sessionState().Version =
            &c.profile == &qwl3Profile() ? VersionNumber{2, 9, 4} : VersionNumber{3, 1, 7};
        frmConnectError dialog;
        EXPECT_EQ(dialog.objectName(), "frmConnectError");
        EXPECT_EQ(dialog.windowTitle(), c.caption);
        EXPECT_EQ(labelText(dialog, "lblIntro"), c.intro);
        EXPECT_EQ(labelText(dialog, "lblReason1"),
                  "1. The PC is not properly connected to the vehicle.");
        EXPECT_EQ(labelText(dialog, "lblAction1"), "Check the connection and click \"Retry.\"");
        EXPECT_EQ(labelText(dialog, "lblReason2"), "2. The key is not turned on.");
        EXPECT_EQ(labelText(dialog, "lblAction2"), "Turn the key on and click \"Retry.\"");
        EXPECT_EQ(labelText(dialog, "lblReason3"),
                  "3. The communication link is not configured properly.");
        EXPECT_EQ(labelText(dialog, "lblAction3"),
                  "Click \"Preferences\" to configure the communication link.");
        const auto buttons = dialog.findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 3);
        dialog.show();
        QStringList leftToRight;
        for (const char* name : {"cmdRetry", "cmdPreferences", "cmdQuit"})
            leftToRight << dialog.findChild<QPushButton*>(name)->text();
        EXPECT_EQ(leftToRight, (QStringList{"Retry", "Preferences", "Quit"}));
        EXPECT_LT(dialog.findChild<QPushButton*>("cmdRetry")->x(),
                  dialog.findChild<QPushButton*>("cmdPreferences")->x());
        EXPECT_LT(dialog.findChild<QPushButton*>("cmdPreferences")->x(),
                  dialog.findChild<QPushButton*>("cmdQuit")->x());
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    }
}

TEST_F(KernelDialogs, ConnectErrorShowsWhatTheDatalinkSaidBelowTheReasons) {
    {
        frmConnectError dialog;
        EXPECT_EQ(dialog.findChild<QLabel*>("lblDetail"), nullptr) << "nothing said, no line";
    }
    sessionState().ConnectErrorDetail =
        "Adapter \"NOTLISTED\" is not listed in /etc/rp1210/RP121032.INI";
    frmConnectError dialog;
    EXPECT_EQ(labelText(dialog, "lblDetail"),
              "Adapter \"NOTLISTED\" is not listed in /etc/rp1210/RP121032.INI");
    EXPECT_EQ(labelText(dialog, "lblAction3"),
              "Click \"Preferences\" to configure the communication link.");
    dialog.show();
    EXPECT_GT(dialog.findChild<QLabel*>("lblDetail")->y(),
              dialog.findChild<QLabel*>("lblAction3")->y());
}

TEST_F(KernelDialogs, EachButtonClosesTheDialogWithItsChoiceUnderTheArrowPointer) {
    struct Case {
        const char* button;
        ConnectErrorChoice choice;
    };
    for (const Case& c : {Case{"cmdRetry", ConnectErrorChoice::Retry},
                          Case{"cmdPreferences", ConnectErrorChoice::Preferences},
                          Case{"cmdQuit", ConnectErrorChoice::Quit}}) {
        SCOPED_TRACE(c.button);
        MsgBoxDialogs dialogs;
        dialogs.setHourglass(true);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        Qt::CursorShape whileShown = Qt::BlankCursor;
        whenModal([&](QWidget* modal) {
            EXPECT_EQ(modal->objectName(), "frmConnectError");
            whileShown = QGuiApplication::overrideCursor()->shape();
            click(modal, c.button);
        });
        int preferencesRuns = 0;
        EXPECT_EQ(dialogs.connectError([&preferencesRuns] { ++preferencesRuns; }), c.choice);
        EXPECT_EQ(preferencesRuns, c.choice == ConnectErrorChoice::Preferences ? 1 : 0);
        EXPECT_EQ(whileShown, Qt::ArrowCursor);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor) << "restored";
        dialogs.setHourglass(false);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// What was seen of the connect-error dialog while its Preferences ran the configuration
// program (the stand-in, held open for five probes), in each program.
struct PreferencesRun {
    std::vector<std::string> faults; // each once, in the order first seen
    int probes = 0;
    bool shownAtTheEnd = false;
    std::vector<std::string> callers; // the windows the program was started over
    std::string dialogWindow;
};

// Shows the connect-error dialog through the kernel, clicks its Preferences and probes the
// dialog every 10 ms while the program runs: it is shown, greyed, keeps its place through a
// key and a close, and shows the arrow; atProbe(dialog) is called at each probe besides.
PreferencesRun runPreferencesProbing(const std::function<void(QWidget*)>& atProbe) {
    PreferencesRun run;
    testsupport::TempHome home;
    const std::filesystem::path shared = home.root() / "shared";
    std::filesystem::create_directories(shared);
    std::filesystem::create_symlink(testsupport::buildDir() / "tests" / "session_prefs_standin",
                                    shared / "kelvor-config");
    sessionState().SharedFolderOverride = shared;
    const std::filesystem::path marker = home.root() / "prefs-runs";
    testsupport::pointPrefsStandIn(marker);
    testsupport::PrefsStandInHold hold(home.root() / "prefs-hold");
    sessionState().setDialogs(std::make_shared<MsgBoxDialogs>());
    const platform::MsgBoxScript boxes; // the settings' complaints (none are stored here)

    QPointer<QWidget> dialog;
    whenModal([&](QWidget* modal) {
        dialog = modal;
        run.dialogWindow = std::to_string(modal->winId());
        click(modal, "cmdPreferences");
    });
    auto fault = [&run](const std::string& what) {
        if (std::find(run.faults.begin(), run.faults.end(), what) == run.faults.end())
            run.faults.push_back(what);
    };
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!dialog && run.probes == 0)
            return; // not yet shown
        if (testsupport::prefsStandInRuns(marker) != 0)
            return;
        if (!dialog || !dialog->isVisible()) {
            fault("the dialog is gone while the program runs");
        } else {
            for (const char* name : {"cmdRetry", "cmdPreferences", "cmdQuit"})
                if (dialog->findChild<QPushButton*>(name)->isEnabled())
                    fault(std::string(name) + " enabled while the program runs");
            QTest::keyClick(dialog, Qt::Key_Escape);
            dialog->close();
            const QCursor* pointer = QGuiApplication::overrideCursor();
            if (pointer && pointer->shape() != Qt::ArrowCursor)
                fault("pointer shape " + std::to_string(pointer->shape()) +
                      " over the dialog while the program runs");
            atProbe(dialog);
        }
        if (++run.probes == 5)
            hold.let();
    });
    probe.start(10);
    EXPECT_TRUE(ShowConnectError());
    probe.stop();
    run.callers = testsupport::prefsStandInCallers(marker);
    run.shownAtTheEnd = dialog && dialog->isVisible();
    testsupport::releasePrefsStandIn();
    sessionState().setDialogs(nullptr);
    sessionState().SharedFolderOverride.clear();
    return run;
}

// Preferences in the connect-error dialog: the dialog stays on the screen while the
// configuration program runs, greyed, taking no key or close, under the arrow as all the time
// it is shown, the program started over it; it goes once the program has ended.
TEST_F(KernelDialogs, ConnectErrorStaysGreyedWhileItsPreferencesRunTheConfigurationProgram) {
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        selectProfile(*profile);
        const PreferencesRun run = runPreferencesProbing([](QWidget*) {});
        EXPECT_EQ(run.callers, std::vector<std::string>{run.dialogWindow})
            << "started over the dialog";
        EXPECT_GE(run.probes, 5);
        EXPECT_EQ(run.faults, std::vector<std::string>{});
        EXPECT_FALSE(run.shownAtTheEnd) << "the dialog goes at the program's end";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the pointer as it was";
    }
}

// A click of Preferences that reaches the dialog while the configuration program it started
// runs changes nothing: the dialog stays until the program has ended, which runs once.
TEST_F(KernelDialogs, PreferencesClickedAgainWhileTheConfigurationProgramRunsDoesNothing) {
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        selectProfile(*profile);
        int clicks = 0;
        const PreferencesRun run = runPreferencesProbing([&clicks](QWidget* dialog) {
            if (clicks++ == 0)
                QMetaObject::invokeMethod(dialog, "cmdPreferences_Click");
        });
        EXPECT_GE(clicks, 1);
        EXPECT_EQ(run.callers.size(), 1U) << "one run of the program";
        EXPECT_EQ(run.faults, std::vector<std::string>{});
        EXPECT_FALSE(run.shownAtTheEnd) << "the dialog goes at the program's end";
    }
}

// A program's dialogs leave the session with their scope, which a program's main ends before
// its application: the pointer they show goes with them.
TEST_F(KernelDialogs, TheProgramsDialogsGoWithTheirScopeAndTakeTheirPointer) {
    auto dialogs = std::make_shared<MsgBoxDialogs>();
    const std::weak_ptr<MsgBoxDialogs> held = dialogs;
    {
        const SessionDialogsScope scope(std::move(dialogs));
        SetHourglass(true);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(KernelDialogs, NoticeShowsTheCallersCautionUntilOk) {
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        selectProfile(*profile);
        sessionState().Version = {2, 9, 4};
        MsgBoxDialogs dialogs;
        QString caption, caution;
        bool bold = false, isDefault = false;
        int points = 0;
        whenModal([&](QWidget* modal) {
            caption = modal->windowTitle();
            const auto* label = modal->findChild<QLabel*>("lblCaution");
            caution = label->text();
            bold = label->font().bold();
            points = label->font().pointSize();
            EXPECT_TRUE(label->alignment() & Qt::AlignLeft);
            EXPECT_FALSE(modal->findChild<QLabel*>("pbTruck")->pixmap().isNull());
            isDefault = modal->findChild<QPushButton*>("cmdOK")->isDefault();
            click(modal, "cmdOK");
        });
        dialogs.notice("Using RP1210A connection");
        EXPECT_EQ(caption, profile == &qwl3Profile() ? "Ombrell  v2.9" : "Sendral  V2.9");
        EXPECT_EQ(caution, "Using RP1210A connection");
        EXPECT_TRUE(bold);
        EXPECT_EQ(points, 12);
        if (profile == &qwl3Profile()) {
            EXPECT_TRUE(isDefault);
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(KernelDialogs, StatusLineAndQuitGoToTheProgramsHandlers) {
    MsgBoxDialogs dialogs;
    QStringList lines;
    int quits = 0;
    dialogs.setmessage("before a handler"); // nowhere to go: ignored
    dialogs.setStatusLine([&](const QString& t) { lines << t; });
    dialogs.setQuitHandler([&] { ++quits; });
    dialogs.setmessage("No data reading version tag");
    dialogs.requestQuit();
    EXPECT_EQ(lines, QStringList{"No data reading version tag"});
    EXPECT_EQ(quits, 1);

    // Pumping runs what is pending.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    dialogs.pumpEvents();
    EXPECT_TRUE(ran);
}

} // namespace

// Every caption of the connect-error dialog and of the notice, with each caution the programs
// give it, fits its control in both programs.
TEST_F(KernelDialogs, CaptionsFitInBothPrograms) {
    const auto faultsOf = [](QWidget& dialog) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        std::string faults;
        for (const std::string& f : platform::captionFaults(&dialog))
            faults += f + "\n";
        return faults;
    };
    for (const Profile* profile : {&qwl3Profile(), &tvx3Profile()}) {
        SCOPED_TRACE(profile->programName);
        selectProfile(*profile);
        sessionState().Version = VersionNumber{12, 34, 56};
        frmConnectError dialog;
        dialog.show();
        EXPECT_EQ(faultsOf(dialog), "");
        for (const char* caution : {"Using serial connection", "Using RP1210A connection"}) {
            Notice notice;
            notice.lblCaution()->setText(caution);
            notice.show();
            EXPECT_EQ(faultsOf(notice), "") << caution;
        }
    }
}

#include "mdiform1.h"

#include "form15.h"
#include "mainmenu.h"
#include "parameterscreenframe.h"
#include "truckclock.h"

#include "session/closehold.h"
#include "session/configmgr.h"
#include "session/dalcorelibrary.h"
#include "session/dalform.h"
#include "session/int_dll.h"
#include "session/sessionstate.h"
#include "session/utility.h"
#include "session/windowhelpers.h"

#include "clock/clock.h"
#include "forms/busystate.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace qwl3 {

QString MainCaption() {
    const auto& v = session::sessionState().Version;
    return QStringLiteral("Ombrell  v%1.%2").arg(v.major).arg(v.minor);
}

MDIForm1::MDIForm1()
    : mainMenu_(new MainMenu(this)),
      heldClose_(new session::HeldClose(this, [this] { return screenWaits(); })) {
    setObjectName("MDIForm1");
    mainMenu_->hide();
}

MDIForm1::~MDIForm1() = default;

ScreenRegistry& MDIForm1::screenRegistry() {
    return mainMenu_->screenRegistry();
}

bool MDIForm1::BeginQWL() {
    if (!session::LoadFaultDictionary()) {
        platform::MsgBox("Could not open fdict32.so", "Error");
        return false;
    }
    connectedAtStart_ = session::connect_kdor();
    return !session::sessionState().QuitRequested;
}

bool MDIForm1::Form_Load() {
    setWindowTitle(MainCaption());
    helpFile_ = QString::fromStdString(session::GetCurrentPath()) + "Ravoror.hlp";
    const std::string osName = session::GetOSName();
    if (!BeginQWL())
        return false;
    const int w = platform::twipsToPixels(9540);
    const int h = platform::twipsToPixels(7200);
    resize(w, h);
    session::LockWindowSize(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->geometry();
        move(r.x() + r.width() / 2 - w / 2, r.y() + r.height() / 2 - h / 2);
    }
    MasterSerialKnown = false;
    auto& s = session::sessionState();
    if (s.PortOpen) {
        if (osName != "Windows 95")
            s.dialogs().notice(s.settings.ConnectionType == 1 ? "Using serial connection"
                                                              : "Using RP1210A connection");
        ClockCheck();
    }
    mainMenu_->Form_Load();
    hide();
    mainMenu_->show();
    show();
    return !s.QuitRequested;
}

void MDIForm1::ClockCheck() {
    session::dal::requestData(session::VecuMid, session::ToolMid, DatePid);
    platform::sleepMs(200);
    session::dal::requestData(session::VecuMid, session::ToolMid, ClockPid);
    platform::sleepMs(200);
    // Only a clock and date the truck sent are compared; no answer raises no alarm.
    const auto bytes = StoredTruckClock();
    if (!bytes)
        return;
    const auto truckUtc = TruckUtcSeconds(*bytes, true);
    if (!truckUtc || !MoreThanADayApart(*truckUtc, platform::utcNowSeconds()))
        return;
    const auto answer =
        platform::MsgBox("Truck Date/Time is NOT in acceptable range with PC Date/Time.\r\n"
                         "The Maintenance Monitor will be disabled unless the Date/Time is "
                         "changed.\r\nDo you want change the Date/Time?",
                         "Date/Time Check", platform::MsgBoxButtons::OKCancel);
    if (answer == platform::MsgBoxResult::Ok) {
        if (connectedAtStart_) {
            Form15 clock(this);
            clock.exec();
        } else {
            platform::MsgBox("Cannot verify time - no connection", "Error");
        }
    } else {
        QPushButton* monitor = mainMenu_->button("CmdMMonitor");
        monitor->setEnabled(false);
        monitor->setProperty("Tag", "False");
    }
}

void MDIForm1::Get_Serial_Number() {
    CurrentSerialNumber = std::string(6, ' ');
    if (!session::sessionState().PortOpen)
        return;
    if (!session::Get_From_Table255(345, 6, 6))
        platform::MsgBox("Failed to get serial number");
    else
        CurrentSerialNumber = session::sessionState().replyBuffer.text().substr(0, 6);
    if (!MasterSerialKnown) {
        MasterSerialNumber = CurrentSerialNumber;
        MasterSerialKnown = true;
    }
    if (CurrentSerialNumber != MasterSerialNumber) {
        platform::MsgBox("Another ECU has been detected. Norvane must be reloaded...",
                         "Error: ECU has changed!");
        session::RequestQuit();
    }
}

bool MDIForm1::screenWaits() const {
    for (const auto* screen : findChildren<ParameterScreenFrame*>(Qt::FindDirectChildrenOnly))
        if (screen->isVisible() && screen->closeMustWait())
            return true;
    return false;
}

void MDIForm1::closeEvent(QCloseEvent* event) {
    // A close inside the kernel's wait, or while a screen loads or saves, waits for its
    // sequence to end.
    if (heldClose_->holds(event))
        return;
    // From here on the program takes no click or key, as in every wait (its boxes do).
    const platform::BusyState closing(this);
    // The open screen leaves first, its restores included; then the port closes.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == mainMenu_ || child->isWindow() || !child->isVisible())
            continue;
        if (!child->close()) {
            event->ignore();
            return;
        }
    }
    session::Close_Port();
    QWidget::closeEvent(event);
}

} // namespace qwl3

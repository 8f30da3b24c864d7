#include "diagnostics/shell/mdimain.h"

#include "diagnostics/shell/actfaults.h"
#include "diagnostics/shell/defaultcontroller.h"
#include "diagnostics/shell/fltmenu.h"
#include "diagnostics/shell/frmfltrpt.h"
#include "diagnostics/shell/mainmenu.h"
#include "diagnostics/shell/programdata.h"

#include "session/closehold.h"
#include "session/configmgr.h"
#include "session/dalform.h"
#include "session/dalformpassword.h"
#include "session/int_dll.h"
#include "session/msgboxdialogs.h"
#include "session/sessionstate.h"
#include "session/windowhelpers.h"

#include "forms/busystate.h"
#include "forms/help.h"
#include "forms/msgbox.h"
#include "forms/singleinstance.h"
#include "forms/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace tvx3 {

namespace {

const QString AppTitle = "Sendral";

} // namespace

MDIMain::MDIMain(std::shared_ptr<Tvx3Dialogs> dialogs)
    : dialogs_(std::move(dialogs)), area_(new QStackedWidget), promptBox_(new QLineEdit),
      heldClose_(new session::HeldClose(this, [this] { return current_ && current_->waiting(); })) {
    setObjectName("MDIMain");
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(area_, 1);
    // The status line: a disabled one-line box across a panel at the bottom edge, dark-shadow
    // text on the light 3-D colour.
    auto* panel = new QWidget;
    panel->setObjectName("StatusPanel");
    panel->setFixedHeight(platform::twipsToPixels(375));
    auto* panelLayout = new QVBoxLayout(panel);
    const int inset = platform::twipsToPixels(375 - 315) / 2;
    panelLayout->setContentsMargins(0, inset, 0, inset);
    promptBox_->setObjectName("PromptBox");
    promptBox_->setEnabled(false);
    promptBox_->setFixedHeight(platform::twipsToPixels(315));
    QFont bold = promptBox_->font();
    bold.setBold(true);
    promptBox_->setFont(bold);
    QPalette colours = promptBox_->palette();
    const QColor light = colours.color(QPalette::Active, QPalette::Light);
    const QColor darkShadow = colours.color(QPalette::Active, QPalette::Shadow);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, light);
        colours.setColor(group, QPalette::Text, darkShadow);
    }
    promptBox_->setPalette(colours);
    panelLayout->addWidget(promptBox_);
    layout->addWidget(panel);
    setCentralWidget(central);

    dialogs_->setStatusLine([this](const QString& text) { setmessage(text); });
    dialogs_->activeFaults = [this] { showActFaults(); };
    dialogs_->setQuitHandler([this] {
        quitRequested_ = true;
        MDIForm_Unload();
        QCoreApplication::quit();
    });
}

MDIMain::~MDIMain() {
    MDIForm_Unload();
}

void MDIMain::setmessage(const QString& text) {
    promptBox_->setText(text);
}

bool MDIMain::claimSingleInstance() {
    instance_ = std::make_unique<platform::SingleInstance>("tvx3");
    if (instance_->acquire()) {
        instance_->onRaise = [this](const std::function<void()>& done) {
            platform::bringForward(this, done);
        };
        return true;
    }
    // Another instance runs: restore its window, say so and end.
    QCoreApplication::setApplicationName("...duplicate instance.");
    platform::setMsgBoxProgramTitle("...duplicate instance.");
    // The box shows once the running one has come forward (or did not answer in time).
    instance_->raiseRunning();
    {
        const platform::AboveEverything inSight;
        platform::MsgBox("There is already an active instance of this application. If this "
                         "active instance is accessible, close it, and try again. Otherwise, "
                         "please re-boot your computer to avoid any further corruption.",
                         "...duplicate instance.");
    }
    instance_.reset();
    return false;
}

void MDIMain::placeDalform(QPoint topLeft) {
    dialogs_->formPosition = topLeft;
}

void MDIMain::Dalform_Initialize() {
    helpFile_ = QString::fromStdString(session::GetCurrentPath()) + "Ravoror.hlp";
}

bool MDIMain::BeginDiagnostics() {
    // The connect is the session form's first use.
    Dalform_Initialize();
    programData().ConnectedAtStart = session::connect_kdor();
    if (session::sessionState().QuitRequested)
        return false;
    if (!session::LoadFaultDictionary()) {
        platform::MsgBox("Could not open " +
                             QString::fromStdString(session::sessionState().SharedFolder) +
                             "/fdict32.so",
                         "Error");
        MDIForm_Unload();
        return false;
    }
    return true;
}

void MDIMain::placeWindow() {
    // The locked size gives way to the placement and then holds the placed size.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    session::PlaceFormPixels(this, 0, 0, 9720, 7600);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (platform::pixelsToTwips(screen.width()) == 9720) {
        showMaximized();
        return;
    }
    const int w = platform::twipsToPixels(9720);
    const int h = platform::twipsToPixels(7600);
    setGeometry(screen.width() / 2 - w / 2, screen.height() / 2 - h / 2, w, h);
    setFixedSize(w, h);
}

bool MDIMain::Form_Load() {
    const auto& version = session::sessionState().Version;
    setWindowTitle(QString("%1  V%2.%3").arg(AppTitle).arg(version.major).arg(version.minor));
    helpFile_ = QString::fromStdString(session::GetCurrentPath()) + "service.hlp";
    if (!claimSingleInstance())
        return false;
    if (!BeginDiagnostics())
        return false;
    programData().PidScales = ::livedata::buildPidScaleTable();
    programData().ErmonScales =
        ::livedata::buildErmonScaleTable(session::sessionState().EecuSoftwarePart);
    session::LockWindowSize(this);
    session::sessionState().dialogs().notice(session::sessionState().settings.UseRP1210A
                                                 ? "Using RP1210A connection"
                                                 : "Using serial connection");
    placeWindow();
    show();
    showMainMenu();
    session::sessionState().LoggedFaults = false;
    return true;
}

void MDIMain::showScreen(Screen* screen) {
    // What the old screen's unload put on the status line (a restore that failed) stays there
    // past the next screen's activation.
    QString leftByUnload;
    if (current_) {
        const QString before = promptBox_->text();
        current_->Form_Unload();
        if (promptBox_->text() != before)
            leftByUnload = promptBox_->text();
        area_->removeWidget(current_);
        current_->hide();
        current_->deleteLater();
    }
    current_ = screen;
    area_->addWidget(screen);
    area_->setCurrentWidget(screen);
    // F1 with no focus in the screen (none given yet, or its control greyed) opens its topic.
    platform::setHelpScreen(this, screen);
    screen->show();
    {
        // The screen's load takes no click or key; the screen sets its own pointer.
        const Screen::Wait loading(*screen, true);
        screen->Form_Activate();
    }
    if (!leftByUnload.isEmpty())
        setmessage(leftByUnload);
}

void MDIMain::showScreen(const std::function<Screen*()>& make) {
    Screen* next = nullptr;
    {
        std::optional<Screen::Wait> leaving;
        if (current_)
            leaving.emplace(*current_, true);
        next = make();
    }
    showScreen(next);
}

bool MDIMain::open(std::string_view command) {
    const ScreenFactory* factory = screens_.find(command);
    if (!factory)
        return false;
    showScreen([this, factory] { return (*factory)(*this); });
    return true;
}

void MDIMain::showMainMenu() {
    showScreen([this] { return new MainMenu(*this); });
}

void MDIMain::showFltMenu() {
    showScreen([this] { return new FltMenu(*this); });
}

void MDIMain::showActFaults() {
    showScreen([this] { return new ActFaults(*this); });
}

void MDIMain::showDefaultController() {
    showScreen([this] { return new DefaultController(*this); });
}

void MDIMain::showFltRpt() {
    showScreen([this] { return new frmFltRpt(*this); });
}

void MDIMain::MDIForm_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    // The screen's restores are exchanges: a close that comes meanwhile changes nothing, and
    // the program takes no click or key, as in every wait.
    const platform::BusyState unloading(this);
    unloading_ = true;
    if (current_)
        current_->Form_Unload();
    session::Close_Port();
    unloading_ = false;
}

void MDIMain::closeEvent(QCloseEvent* event) {
    // A close inside a wait (the kernel's or the screen's) waits for its sequence to end.
    if (unloading_ || (!unloaded_ && heldClose_->holds(event))) {
        event->ignore();
        return;
    }
    // A close held through a wait may come once the sequence has opened a dialog that waits
    // for the technician: that dialog goes first, so the program does not end under it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        modal->close();
    MDIForm_Unload();
    event->accept();
    QCoreApplication::quit();
}

void MDIMain::resumeHeldClose() {
    heldClose_->retrySoon();
}

} // namespace tvx3

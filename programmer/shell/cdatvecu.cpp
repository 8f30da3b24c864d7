/*
 * Builds the menu of vehicle-controller customer-data screens from one constant table and opens
 * the screen behind a clicked button. The table feeds a hub widget, which calls back with the
 * clicked row and with the row whose help text belongs on the bottom line. A click goes through a
 * fixed order of gates: connect, step-number check for the fan screen, programming histories,
 * password access. After the last gate the menu hides itself and the registry's factory builds the
 * screen, with this menu passed along. The menu's buttons stay disabled while the gates run.
 */
#include "cdatvecu.h"

#include "session/dalform.h"
#include "session/passwordaccess.h"
#include "session/proghistory.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace qwl3 {

namespace {

using screens::HubKey;
using screens::HubRow;

// Feature buttons share one size, so a row gives only its corner in twips. The left column ends at
// 1320 + 3255 = 4575, short of the right column at 5040, and rows 480 apart leave 105 between
// buttons 375 high.
constexpr screens::TwipsRect at(int left, int top) {
    return {left, top, 3255, 375};
}

// The name finds a button or row, and the command is the key into the screen registry.
// featureClick compares two of these names literally, so renaming cmdFanOverride or cmdGenFeatures
// here must be matched there. The Cancel row has no command, so no screen can be registered for
// it.
constexpr HubRow Rows[] = {
    {.name = "cmdGenFeatures",
     .caption = "General Features",
     .place = at(1320, 1800),
     .help = "Program General Features",
     .command = "CDatGenF",
     .font = HubButtonFont,
     .key = HubKey::Default},
    {.name = "cmdShutdown",
     .caption = "Shutdown Options",
     .place = at(1320, 2280),
     .help = "Program Shutdown Options",
     .command = "Shutdown",
     .font = HubButtonFont},
    {.name = "cmdVocational",
     .caption = "Vocational Features",
     .place = at(1320, 2760),
     .help = "Program Vocational Features",
     .command = "Vocation",
     .font = HubButtonFont},
    {.name = "cmdFanOverride",
     .caption = "Cab Fan Control Options",
     .place = at(1320, 3240),
     .help = "Cab Fan Control Options is only available for K-DOR III 7QZ316 and above.",
     .command = "FanOver",
     .font = HubButtonFont},
    {.name = "cmdCruiseControl",
     .caption = "Program Cruise Control",
     .place = at(1320, 3720),
     .help = "Program Cruise Control",
     .command = "Cruise",
     .font = HubButtonFont},
    {.name = "cmdThrottleSet",
     .caption = "Electronic Hand Throttle Settings",
     .place = at(5040, 1800),
     .help = "Program Electronic Hand Throttle Settings",
     .command = "Throttle",
     .font = HubButtonFont},
    {.name = "cmdPTOSet2",
     .caption = "PTO Speed Control Settings",
     .place = at(5040, 2280),
     .help = "Program PTO Standard Control Settings",
     .command = "PTOStd",
     .font = HubButtonFont},
    {.name = "cmdPTOSet",
     .caption = "PTO 1 - 2 Custom Control Settings",
     .place = at(5040, 2760),
     .help = "Program PTO 1 - 2 Custom Control Settings",
     .command = "PTOCust1",
     .font = HubButtonFont},
    {.name = "cmdPTOSet3",
     .caption = "PTO 3 - 4 Custom Control Settings",
     .place = at(5040, 3240),
     .help = "Program PTO 3 - 4 Custom Control Settings",
     .command = "PTOCust2",
     .font = HubButtonFont},
    {.name = "cmdMainMenu",
     .caption = "Return to main menu",
     .place = {7200, 5520, 2055, 375},
     .help = "Return to main menu",
     .font = HubButtonFont,
     .key = HubKey::Cancel},
};

} // namespace

std::span<const HubRow> CDatVECU::rows() {
    return Rows;
}

// The registry is moved into its member before the body runs, so the hub's lookup callback already
// sees the caller's screens.
CDatVECU::CDatVECU(QWidget* mainWindow, QWidget* mainMenu, ScreenRegistry screens)
    : QWidget(mainWindow), mainWindow_(mainWindow), mainMenu_(mainMenu),
      screens_(std::move(screens)) {
    setObjectName("CDatVECU");
    setWindowTitle("Customer Data/VECU");
    platform::setGeometryTwips(this, 0, 0, 9525, 6735);

    QLabel* frame = hubBanner(this, "Label3", hubTitle(), 1935, 735, 4935);
    frame->installEventFilter(this);
    hubHeading(this, "Label4", "Customer Data/Vehicle ECU:", 7095, 255);

    hub_ = new screens::Hub(
        this, Rows, [this](std::string_view command) { return screens_.has(command); },
        screens::Hub::HelpOn::PointerAndFocus);
    hub_->onCommand = [this](const HubRow& row) { featureClick(row); };
    hub_->onHelp = [this](const HubRow& row) { sspanel1_->setText(row.help); };
    connect(hub_->cancelButton(), &QPushButton::clicked, this, &CDatVECU::cmdMainMenu_Click);

    sspanel1_ = hubHelpLine(this, 120, 6120, 9255, 495);
    hubKeys(
        this, hub_->cancelButton(), [this] { cmdMainMenu_Click(); }, hub_->defaultButton());
}

QPushButton* CDatVECU::button(const QString& name) const {
    return hub_->button(name.toStdString());
}

// An unknown name, or a row without a command such as cmdMainMenu, is ignored without a message.
void CDatVECU::setScreen(const QString& name, ScreenFactory factory) {
    const HubRow* row = hub_->row(name.toStdString());
    if (!row || !row->command)
        return;
    screens_.add(row->command, std::move(factory));
    hub_->setEnabled(row->name, true);
}

void CDatVECU::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Form_Activate();
}

void CDatVECU::Form_Activate() {
    move(0, 0);
    // At step 12 the fan button is hidden; at 13 to 15 it stays visible, but featureClick answers
    // with a message instead of the screen.
    if (session::sessionState().KDOR_Step_Number == 12)
        button("cmdFanOverride")->hide();
    // Enabling comes before setFocus because a disabled button cannot take the focus.
    SetVehicleMenuEnabled(1);
    hub_->defaultButton()->setFocus();
}

void CDatVECU::SetVehicleMenuEnabled(int flag) {
    hub_->setAllEnabled(flag != 0);
}

void CDatVECU::featureClick(const HubRow& row) {
    const std::string_view name = row.name;
    // Connecting and the message boxes take time, so the buttons are off meanwhile to keep a
    // second click from starting another pass.
    SetVehicleMenuEnabled(0);
    if (!session::connect_kdor()) {
        // Without a connection this menu is given up for the main menu; it is already due for
        // deletion, so the buttons are not enabled again.
        cmdMainMenu_Click();
        return;
    }
    if (name == "cmdFanOverride" && session::sessionState().KDOR_Step_Number < 16) {
        platform::MsgBox("This screen is only available for K-DOR III 7QZ316 and above.",
                         "Wrong K-DOR Version");
    } else {
        session::PreGrabHistories();
        if (session::KDOR_Password_Access(session::VecuMid, session::CustomerData)) {
            hide();
            if (const ScreenFactory* factory = screens_.find(row.command)) {
                if (QWidget* screen = (*factory)(mainWindow_, this))
                    screen->show();
            }
        } else if (name == "cmdGenFeatures") {
            platform::MsgBox("Failed to get access", "Password Error");
        }
    }
    // Reached after success as well as refusal, so a menu hidden behind a feature screen has
    // working buttons when it is shown again.
    SetVehicleMenuEnabled(1);
}

void CDatVECU::cmdMainMenu_Click() {
    if (mainMenu_)
        mainMenu_->show();
    hide();
    // Deletion is deferred because this slot runs inside a click of one of the menu's own buttons,
    // or inside featureClick, and both still use the object after it returns.
    deleteLater();
}

bool CDatVECU::eventFilter(QObject* watched, QEvent* event) {
    const bool hover = event->type() == QEvent::Enter || event->type() == QEvent::FocusIn;
    if (hover && watched->objectName() == "Label2")
        sspanel1_->clear();
    return QWidget::eventFilter(watched, event);
}

} // namespace qwl3

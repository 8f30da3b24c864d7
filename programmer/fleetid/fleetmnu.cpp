/*
 * Shows the fleet hub and decides whether the screen behind a button may open. A static row table
 * describes the buttons, and a row's command is the key looked up in the screen registry. A click
 * connects to the controller, checks the button's gate, prepares the histories and requests
 * password access; only then is the menu hidden and the new screen created with this menu as its
 * hub. Leaving by button, key or window close ends in one function, which shows the main menu and
 * deletes this one.
 */
#include "fleetid/fleetmnu.h"

#include "tables/fleetdata.h"

#include "session/dalform.h"
#include "session/passwordaccess.h"
#include "session/proghistory.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

namespace qwl3 {

namespace {

using screens::HubKey;
using screens::HubRow;

// Hub buttons share one size, and only their position varies; the rows below step down by 480.
constexpr screens::TwipsRect at(int left, int top) {
    return {left, top, 3495, 375};
}

// The names are matched as text by fleetGate, gateFailure and MenuButtons, so renaming a row means
// changing them too.
constexpr HubRow Rows[] = {
    {.name = "cmdFleetTheft",
     .caption = "Fleet Theft Deterrence Settings",
     .place = at(1080, 2160),
     .help = "Fleet Theft Deterence Settings",
     .command = "FltTheft",
     .font = HubButtonFont,
     .key = HubKey::Default},
    {.name = "cmdFleetDisplay",
     .caption = "Fleet Display and Trip Settings",
     .place = at(1080, 2640),
     .help = "Fleet Display and Trip Settings",
     .command = "FltDisp",
     .font = HubButtonFont},
    {.name = "cmdFleetEvents",
     .caption = "Fleet Driver Event Settings",
     .place = at(1080, 3120),
     .help = "Fleet Driver Event Settings",
     .command = "FltEvent",
     .font = HubButtonFont},
    {.name = "cmdFleetTriggers",
     .caption = "Incident Log Filter and Trigger Settings",
     .place = at(1080, 3600),
     .help = "Fleet Log Filter and Trigger Settings",
     .command = "FltTrig",
     .font = HubButtonFont},
    {.name = "cmdCustomerDefined",
     .caption = "Maintenance Customer Defined Labels",
     .place = at(4920, 2160),
     .help = "Program alternative customer defined labels",
     .command = "CdLabels",
     .font = HubButtonFont},
    {.name = "cmdDriverID",
     .caption = "Program Driver ID Settings",
     .place = at(4920, 2640),
     .help = "Program Driver ID settings",
     .command = "FltProg",
     .font = HubButtonFont},
    {.name = "OXDCustom",
     .caption = "Program OXD Custom Page",
     .place = at(4920, 3120),
     .command = "frmOXDRMON",
     .font = HubButtonFont},
    {.name = "cmdMainMenu",
     .caption = "Return to main menu",
     .place = {7200, 5400, 2055, 375},
     .help = "Return to Main Menu",
     .key = HubKey::Cancel},
};

// The buttons EnableFleetMenuButtons switches.
constexpr std::array<const char*, 7> MenuButtons{
    "cmdFleetTheft",      "cmdFleetDisplay", "cmdFleetEvents", "cmdFleetTriggers",
    "cmdCustomerDefined", "cmdDriverID",     "cmdMainMenu"};

constexpr const char* DashDisplayText =
    "A Dashvue or O.X.D. dash display is required for this feature to function.";
constexpr const char* WrongVersionText =
    "This screen is only available for K-DOR III 7QZ316 and above.";

// The lowest controller step at which the driver event and incident log screens open.
constexpr int EventScreensStep = 16;

} // namespace

// A button not named here has no gate, so a new row that depends on a display or a step needs its
// own case.
FleetGate fleetGate(std::string_view button) {
    if (button == "cmdFleetTheft" || button == "cmdDriverID")
        return FleetGate::DashDisplay;
    if (button == "cmdFleetEvents" || button == "cmdFleetTriggers")
        return FleetGate::Step16;
    return FleetGate::None;
}

// Works on plain values, without a controller or widgets. An empty result lets the screen open.
// For a display gate a missing type or 0 fails and 1 passes; for the step gate 15 fails and 16
// passes.
std::optional<GateMessage> gateFailure(std::string_view button, std::optional<int> displayType,
                                       int step) {
    switch (fleetGate(button)) {
    case FleetGate::DashDisplay:
        if (displayType && *displayType > 0)
            return std::nullopt;
        return GateMessage{DashDisplayText, button == "cmdFleetTheft"
                                                ? "Theft Deterrence Not Available"
                                                : "Driver ID Settings Not Available"};
    case FleetGate::Step16:
        if (step >= EventScreensStep)
            return std::nullopt;
        return GateMessage{WrongVersionText, "Wrong K-DOR Version"};
    case FleetGate::None:
        break;
    }
    return std::nullopt;
}

std::span<const HubRow> FleetMnu::rows() {
    return Rows;
}

FleetMnu::FleetMnu(QWidget* mainWindow, QWidget* mainMenu, ScreenRegistry screens)
    : QWidget(mainWindow), mainWindow_(mainWindow), mainMenu_(mainMenu),
      screens_(std::move(screens)) {
    setObjectName("FleetMnu");
    setWindowTitle("Program Fleet Data");
    platform::setGeometryTwips(this, 0, 0, 9525, 6735);

    QLabel* frame =
        hubBanner(this, "Label4", hubTitle() + "\nFleet Data Programming", 1155, 750, 4815);
    hubHeading(this, "Label3", "Program Fleet Data:", 9015, 375);

    hub_ = new screens::Hub(
        this, Rows, [this](std::string_view command) { return screens_.has(command); },
        screens::Hub::HelpOn::PointerAndFocus);
    hub_->onCommand = [this](const HubRow& row) { openScreen(row); };
    // Reads sspanel1_ when it is called, so it can be set before the help line below is created,
    // but it must not run until then.
    hub_->onHelp = [this](const HubRow& row) { sspanel1_->setText(row.help); };
    // The return button leads straight to leaving, with no connection, gate or password check.
    connect(hub_->cancelButton(), &QPushButton::clicked, this, &FleetMnu::cmdMainMenu_Click);
    // Never shown nor enabled in this build.
    QPushButton* custom = hub_->button("OXDCustom");
    custom->setEnabled(false);
    custom->hide();

    sspanel1_ = hubHelpLine(this, 120, 6120, 9255, 495);
    frame->installEventFilter(this);
    sspanel1_->installEventFilter(this);
    hubKeys(
        this, hub_->cancelButton(), [this] { cmdMainMenu_Click(); }, hub_->defaultButton());
}

QPushButton* FleetMnu::button(const QString& name) const {
    return hub_->button(name.toStdString());
}

// OXDCustom is not in MenuButtons, so enabling the menu again does not bring that button back.
void FleetMnu::EnableFleetMenuButtons(bool flag) {
    for (const char* name : MenuButtons)
        hub_->setEnabled(name, flag);
}

// Runs at every show, so the default button also gets the focus when the menu is shown again after
// a screen.
void FleetMnu::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    move(0, 0);
    hub_->defaultButton()->setFocus();
}

void FleetMnu::openScreen(const HubRow& row) {
    // Refuses a second start while one is under way. Past this test every branch reaches the end
    // of the function, where the flag is cleared and the buttons are enabled again.
    if (busy_)
        return;
    busy_ = true;
    EnableFleetMenuButtons(false);
    bool ready = session::connect_kdor();
    if (!ready) {
        platform::MsgBox("Cannot connect to K-DOR.", "Error");
    } else {
        std::optional<int> displayType;
        // Only the two buttons that depend on a dash display cost this table read.
        if (fleetGate(row.name) == FleetGate::DashDisplay) {
            // A display type that cannot be read counts as none.
            namespace FD = tables::FleetData;
            const session::TableText t = session::Get_From_Table(FD::VehicleDisplayType.entry,
                                                                 FD::VehicleDisplayType.offset, 1);
            // The cast to an unsigned byte keeps 0xFF at 255; as a signed char it could become -1
            // and fail the gate's test for a type above 0.
            if (t.ok && !t.text.empty())
                displayType = static_cast<std::uint8_t>(t.text[0]);
        }
        if (const auto failure =
                gateFailure(row.name, displayType, session::sessionState().KDOR_Step_Number)) {
            platform::MsgBox(failure->text, failure->title);
            ready = false;
        }
    }
    // Password access is requested only after the connection and the gate have passed, and its
    // result decides whether the screen opens.
    if (ready) {
        session::PreGrabHistories();
        ready = session::KDOR_Password_Access(session::VecuMid, session::FleetData);
    }
    if (ready) {
        // A command without a registered factory leaves the menu visible and opens nothing.
        if (const ScreenFactory* factory = screens_.find(row.command)) {
            hide();
            if (QWidget* screen = (*factory)(mainWindow_, this))
                screen->show();
        }
    }
    busy_ = false;
    // Done even when the menu is now hidden, so that its buttons work when it is shown again.
    EnableFleetMenuButtons(true);
}

void FleetMnu::cmdMainMenu_Click() {
    // The button, the cancel key and the window's close can each lead here; the flag lets only the
    // first show the main menu and schedule the deletion.
    if (returned_)
        return;
    returned_ = true;
    if (mainMenu_)
        mainMenu_->show();
    hide();
    // Deletion waits for the event loop, because this can run inside a click signal from one of
    // the menu's own buttons or inside closeEvent.
    deleteLater();
}

// Closing the window counts as returning to the main menu, so the user is not left without a
// screen.
void FleetMnu::closeEvent(QCloseEvent* event) {
    cmdMainMenu_Click();
    event->accept();
}

bool FleetMnu::eventFilter(QObject* watched, QEvent* event) {
    const bool over = event->type() == QEvent::Enter || event->type() == QEvent::MouseMove;
    if (over && (watched->objectName() == "Label2" || watched == sspanel1_))
        sspanel1_->clear();
    // Clearing the help line is only a side effect; the event is passed on, so the watched widget
    // still receives it.
    return QWidget::eventFilter(watched, event);
}

} // namespace qwl3

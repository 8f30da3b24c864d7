/*
 * Builds the program's main menu from a constant table of buttons and takes a click to its screen.
 * The hub hands a row with a command to prepareAndShow, which looks up what must come first (link,
 * histories, password), does it with the menu disabled and lets showScreen build the screen from
 * its registered factory. The remaining buttons have click handlers of their own. Form_Load reads
 * the configuration and, over an open port, the installed components; without a port it leaves
 * three buttons usable. utilitiesOnly_ remembers that reduced state, so that a failed reconnect
 * can bring it back.
 */
#include "mainmenu.h"
#include "session/dalcorelibrary.h"

#include "cdatvecu.h"
#include "form15.h"
#include "optiontables.h"

#include "session/configmgr.h"
#include "session/dalcoreextras.h"
#include "session/dalform.h"
#include "session/int_dll.h"
#include "session/passwordaccess.h"
#include "session/proghistory.h"
#include "session/sessionstate.h"
#include "session/settings.h"
#include "session/utility.h"

#include "forms/busystate.h"
#include "forms/delaywithevents.h"
#include "forms/help.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace qwl3 {

namespace {

using screens::HubKey;
using screens::HubRow;

constexpr int MenuContextId = 201;
constexpr int ButtonWidth = 3975;
constexpr int ButtonHeight = 375;

// Places a button of the common size by its top left corner, in twips; the rows of a column lie
// 600 apart, which leaves 225 between two buttons.
constexpr screens::TwipsRect menuAt(int left, int top) {
    return {left, top, ButtonWidth, ButtonHeight};
}

// A row with a command reaches its screen through the factory registered under that command. The
// five rows without one (CmdVehicleECU, CmdSetTime, CmdUtilities, CmdQuit, Command1) depend on the
// click handlers the constructor connects by name, so a renamed row must be renamed there too.
constexpr HubRow MainMenuRows[] = {
    {.name = "CmdViewPrint",
     .caption = " View/Print Current Parameters",
     .place = menuAt(480, 1440),
     .help = "View/Print Current Parameters",
     .topic = 190,
     .command = "Report",
     .font = HubButtonFont,
     .key = HubKey::Default},
    {.name = "CmdProgVehicle",
     .caption = "Program Vehicle Component Parameters",
     .place = menuAt(480, 2040),
     .help = "Program Vehicle Component Parameters",
     .topic = 191,
     .command = "ProgVCP",
     .font = HubButtonFont},
    {.name = "CmdVehicleECU",
     .caption = "Customer Data/Vehicle ECU",
     .place = menuAt(480, 2640),
     .help = "Program Customer Data/Vehicle ECU",
     .topic = 192,
     .font = HubButtonFont},
    {.name = "CmdEngineECU",
     .caption = "Customer Data/Engine ECU",
     .place = menuAt(480, 3240),
     .help = "Program Customer Data/Engine ECU",
     .topic = 193,
     .command = "CDEECU",
     .font = HubButtonFont},
    {.name = "CmdProgFleet",
     .caption = "Program Fleet Data",
     .place = menuAt(480, 3840),
     .help = "Program Fleet Data",
     .topic = 194,
     .command = "FleetMnu",
     .font = HubButtonFont},
    {.name = "CmdEditOwner",
     .caption = "Edit Owner Storage",
     .place = menuAt(480, 4440),
     .help = "Edit Owner Storage",
     .topic = 195,
     .command = "EditOwnerStg",
     .font = HubButtonFont},
    {.name = "CmdMMonitor",
     .caption = "Maintenance Monitor",
     .place = menuAt(5040, 1440),
     .help = "Program Maintenance Monitor",
     .topic = 200,
     .command = "MMonitor",
     .font = HubButtonFont},
    {.name = "CmdUnitPump",
     .caption = "Program Unit Pump Calibration",
     .place = menuAt(5040, 2040),
     .help = "Program Unit Pump Calibration",
     .topic = 196,
     .command = "UPCal",
     .font = HubButtonFont},
    {.name = "CmdSetTime",
     .caption = "Set Time and Date",
     .place = menuAt(5040, 2640),
     .help = "Set Time and Date",
     .topic = 197,
     .font = HubButtonFont},
    {.name = "CmdUtilities",
     .caption = "Preferences",
     .place = menuAt(5040, 3240),
     .help = "Preferences",
     .topic = 198,
     .font = HubButtonFont},
    {.name = "CmdQuit",
     .caption = "Quit",
     .place = menuAt(5040, 4440),
     .help = "Quit",
     .topic = 199,
     .font = HubButtonFont,
     .key = HubKey::Cancel},
    {.name = "Command1", .caption = "About...", .place = {480, 5040, 735, 375}, .font = {8.25}},
};

// What a command's button does before its screen is shown.
struct Preparation {
    const char* command;
    // When false, the screen is shown at once and the fields below are not looked at.
    bool holdsMenu;   // the menu is disabled while the button prepares
    bool connect;     // connect_kdor first
    bool histories;   // PreGrabHistories
    int passwordType; // KDOR_Password_Access(142, type); 0 for none
};

// Matched by command against the menu's rows. A command without an entry here is shown with no
// preparation, just like FleetMnu.
constexpr Preparation Preparations[] = {
    {"Report", true, true, false, 0},
    {"ProgVCP", true, true, true, session::VehicleData},
    {"CDEECU", true, false, false, 0},
    {"FleetMnu", false, false, false, 0},
    {"EditOwnerStg", true, true, true, session::VehicleData},
    {"MMonitor", true, true, false, session::FleetData},
    {"UPCal", true, true, true, 0},
};

// Another make's engine: these buttons in one column, the others hidden.
constexpr std::array<const char*, 6> ReducedColumn{"CmdViewPrint", "CmdProgVehicle", "CmdEditOwner",
                                                   "CmdSetTime",   "CmdUtilities",   "CmdQuit"};
// Together with ReducedColumn this names each button of the menu but Command1, which keeps its
// place in both arrangements. A new row belongs in one of the two lists, or it stays where the
// full menu puts it.
constexpr std::array<const char*, 5> ReducedHidden{"CmdVehicleECU", "CmdUnitPump", "CmdEngineECU",
                                                   "CmdProgFleet", "CmdMMonitor"};

// The command a row of a table registers for, or none.
const char* commandOf(std::span<const HubRow> rows, const QString& button) {
    // The result is also null for a row that is found but has no command; the callers treat both
    // alike and register nothing.
    for (const HubRow& row : rows)
        if (button == row.name)
            return row.command;
    return nullptr;
}

} // namespace

std::span<const HubRow> MainMenu::rows() {
    return MainMenuRows;
}

MainMenu::MainMenu(QWidget* mainWindow) : QWidget(mainWindow), mainWindow_(mainWindow) {
    setObjectName("MainMenu");
    platform::setGeometryTwips(this, 0, 0, 9525, 6735);
    QLabel* frame = hubBanner(this, "Label3", {}, 1935, 735, 5535);
    frame->installEventFilter(this);

    // The hub asks the registry through this callback whether a command has a screen, so it needs
    // no knowledge of the factories themselves.
    hub_ = new screens::Hub(
        this, MainMenuRows, [this](std::string_view command) { return screens_.has(command); },
        screens::Hub::HelpOn::PointerAndFocus);
    hub_->onCommand = [this](const HubRow& row) { prepareAndShow(row); };
    hub_->onHelp = [this](const HubRow& row) { setHelp(row.help, row.topic); };
    connect(button("CmdVehicleECU"), &QPushButton::clicked, this, &MainMenu::CmdVehicleECU_Click);
    connect(button("CmdSetTime"), &QPushButton::clicked, this, &MainMenu::CmdSetTime_Click);
    connect(button("CmdUtilities"), &QPushButton::clicked, this, &MainMenu::CmdUtilities_Click);
    connect(button("CmdQuit"), &QPushButton::clicked, this, &MainMenu::CmdQuit_Click);
    connect(button("Command1"), &QPushButton::clicked, this, &MainMenu::Command1_Click);

    label7_ = new QLabel(this);
    label7_->setObjectName("Label7");
    platform::setGeometryTwips(label7_, 4680, 5040, 4215, 255);
    label6_ = new QLabel(this);
    label6_->setObjectName("Label6");
    platform::setGeometryTwips(label6_, 4680, 5400, 4215, 255);
    auto* label4 = new QLabel("Programming Tool ID:", this);
    label4->setObjectName("Label4");
    QFont bf = label4->font();
    bf.setBold(true);
    label4->setFont(bf);
    platform::setGeometryTwips(label4, 480, 5520, 1815, 255);
    label5_ = new QLabel(this);
    label5_->setObjectName("Label5");
    platform::setGeometryTwips(label5_, 2400, 5520, 2055, 255);
    sspanel1_ = hubHelpLine(this, 480, 5880, 8415, 495);
    hubKeys(
        this, hub_->cancelButton(), [this] { CmdQuit_Click(); }, hub_->defaultButton());
    setMouseTracking(true);
    // The default way out is to close the main window; without one, quitting does nothing further
    // here.
    quit_ = [this] {
        if (mainWindow_)
            mainWindow_->close();
    };
}

QPushButton* MainMenu::button(const QString& name) const {
    return hub_->button(name.toStdString());
}

void MainMenu::setScreen(const QString& name, ScreenFactory factory) {
    if (const char* command = commandOf(MainMenuRows, name))
        screens_.add(command, std::move(factory));
}

// Takes a button name of the vehicle menu, not of this one, but stores the factory in the same
// registry. CmdVehicleECU_Click passes that registry to the vehicle menu.
void MainMenu::setVehicleScreen(const QString& name, ScreenFactory factory) {
    if (const char* command = commandOf(CDatVECU::rows(), name))
        screens_.add(command, std::move(factory));
}

QString MainMenu::ProgrammingToolId() {
    std::array<std::uint8_t, 28> buffer{};
    if (session::dal::getMediaID(buffer.data()) == 0)
        return "No serial number";
    std::uint32_t serial = 0;
    // The serial number is the four bytes at offsets 4 to 7, taken in the machine's own byte
    // order. Copying them avoids reading a byte buffer through an integer pointer.
    std::memcpy(&serial, buffer.data() + 4, sizeof serial);
    return QString::fromStdString(session::ToolIdText(serial));
}

// Must run after the constructor, as it fills the labels made there. The configuration and global
// values are loaded first; what the menu then offers depends on whether the port is open.
void MainMenu::Form_Load() {
    session::SetHourglass(true);
    sspanel1_->setText("Loading...");
    session::GetProgConfig();
    session::SetGlobalVars();
    move(0, 0);
    findChild<QLabel*>("Label3")->setText(hubTitle());
    label5_->setText(ProgrammingToolId());
    sspanel1_->clear();
    session::SetHourglass(false);
    auto& s = session::sessionState();
    if (s.PortOpen) {
        static_cast<void>(session::connect_kdor()); // the port is open: the link-on messages only
        readInstalledComponents();
        SetMainMenuEnabled(1);
    } else {
        label6_->hide();
        label7_->hide();
        ShowOnlyUtilitiesButton();
    }
}

// Runs at loading and again after each successful reconnect from CmdUtilities_Click, so it has to
// set both arrangements of the buttons and cannot assume the table's places. A component with an
// empty text has its label hidden.
void MainMenu::readInstalledComponents() {
    auto& s = session::sessionState();
    const InstalledComponents c = ReadInstalledComponents(s.KDOR_Step_Number);
    s.InstalledComponents = c.flags;
    label7_->setText(QString::fromStdString(c.transmissionLine));
    label6_->setText(QString::fromStdString(c.engineLine));
    label7_->setVisible(!c.transmissionLine.empty());
    label6_->setVisible(!c.engineLine.empty());
    if (c.flags.OtherMakeEngine) {
        // The column starts at 1680 and steps by 600: CmdViewPrint at 1680, CmdProgVehicle at
        // 2280, and so on down to CmdQuit at 4680.
        int top = 1680;
        for (const char* name : ReducedColumn) {
            QPushButton* b = button(name);
            platform::setGeometryTwips(b, 2760, top, ButtonWidth, ButtonHeight);
            b->show();
            top += 600;
        }
        for (const char* name : ReducedHidden)
            button(name)->hide();
    } else {
        // An earlier read may have found the other engine and moved the buttons.
        hub_->restorePlaces();
    }
}

// 0 disables the menu and shows the hourglass, any other value undoes both. Either way
// utilitiesOnly_ is cleared, so a caller that wants to return to the reduced menu must save it
// beforehand.
void MainMenu::SetMainMenuEnabled(int flag) {
    utilitiesOnly_ = false;
    session::SetHourglass(flag == 0);
    hub_->setAllEnabled(flag != 0);
    QPushButton* monitor = button("CmdMMonitor");
    // Enabling all buttons would also enable this one, so a Tag of "False" is applied afterwards
    // and wins.
    if (monitor->property("Tag").toString() == "False")
        monitor->setEnabled(false);
}

void MainMenu::ShowOnlyUtilitiesButton() {
    utilitiesOnly_ = true;
    // Everything is disabled first, then the three buttons that stay usable without a link are
    // enabled again.
    hub_->setAllEnabled(false);
    for (const char* name : {"CmdUtilities", "Command1", "CmdQuit"})
        hub_->setEnabled(name, true);
}

void MainMenu::applyEnabled() {
    if (utilitiesOnly_)
        ShowOnlyUtilitiesButton();
    else
        SetMainMenuEnabled(1);
}

void MainMenu::showScreen(const char* command) {
    const ScreenFactory* factory = screens_.find(command);
    // Tested before the menu is hidden: a command without a factory leaves the menu on the screen.
    if (!factory)
        return;
    hide();
    if (QWidget* screen = (*factory)(mainWindow_, this))
        screen->show();
}

// Each step runs only if the one before it succeeded. For "ProgVCP" the menu is disabled, the link
// opened, the histories fetched and the password asked for, and then the screen is shown; a failed
// connection skips the rest and gives the menu back.
void MainMenu::prepareAndShow(const HubRow& row) {
    const auto* p = std::find_if(
        std::begin(Preparations), std::end(Preparations),
        [&row](const Preparation& q) { return std::string_view(q.command) == row.command; });
    if (p == std::end(Preparations) || !p->holdsMenu) {
        showScreen(row.command);
        return;
    }
    SetMainMenuEnabled(0);
    bool ready = true;
    if (p->connect)
        ready = session::connect_kdor();
    if (ready && p->histories)
        session::PreGrabHistories();
    if (ready && p->passwordType != 0)
        ready = session::KDOR_Password_Access(session::VecuMid, p->passwordType);
    if (ready)
        showScreen(row.command);
    // Also needed after success: the menu is hidden by then, but its buttons must work when the
    // screen shows it again. After a quit request it stays disabled.
    if (!session::sessionState().QuitRequested)
        SetMainMenuEnabled(1);
}

void MainMenu::CmdVehicleECU_Click() {
    // Created at the first click and kept, so later clicks show the same window.
    if (!vehicleMenu_)
        vehicleMenu_ = new CDatVECU(mainWindow_, this, screens_);
    hide();
    vehicleMenu_->show();
}

void MainMenu::CmdSetTime_Click() {
    SetMainMenuEnabled(0);
    const bool connected = session::connect_kdor();
    // Enabled again before the result is tested, so that a failed connection does not leave a dead
    // menu.
    SetMainMenuEnabled(1);
    if (!connected)
        return;
    Form15 clock(this);
    clock.exec();
}

void MainMenu::CmdUtilities_Click() {
    // Saved first, because SetMainMenuEnabled clears it.
    const bool wasUtilitiesOnly = utilitiesOnly_;
    SetMainMenuEnabled(0);
    // The configuration program's wait and the reconnect take no click or key, with the
    // hourglass from their start.
    std::optional<platform::BusyState> reconnecting(std::in_place, this);
    if (mainWindow_)
        mainWindow_->hide();
    // The port is released before the configuration program runs and opened again by connect_kdor
    // below.
    session::Close_Port();
    if (!session::RunConfigurationManager())
        platform::MsgBox("Could not execute the Kelvor Configuration Manager.");
    // The window comes back drawn, with the hourglass, before the link opens again: the open
    // blocks without drawing. A close meanwhile is held as in the kernel's waits.
    if (mainWindow_) {
        const session::EventScope drawing;
        platform::ShowPainted(mainWindow_);
    }
    if (session::connect_kdor()) {
        readInstalledComponents();
        session::Close_Port();
        // The busy state ends before the buttons are enabled and the focus is set, not at the end
        // of the method.
        reconnecting.reset();
        SetMainMenuEnabled(1);
        button("CmdViewPrint")->setFocus();
    } else if (!session::sessionState().QuitRequested) {
        // Without a link the menu returns to what it offered before the click: three buttons if it
        // was reduced, otherwise all. After a quit request neither branch runs and the menu stays
        // disabled.
        utilitiesOnly_ = wasUtilitiesOnly;
        applyEnabled();
    }
}

void MainMenu::CmdQuit_Click() {
    // Inside a wait the Quit is the main window's close, held until the wait's end.
    if (!session::InsideWait()) {
        // From the Quit on the program takes no click or key, as in every wait.
        SetMainMenuEnabled(0);
        // Lives only to the end of this block, so the busy state is over when quit_ runs.
        const platform::BusyState quitting(mainWindow_ ? mainWindow_ : this);
        session::Reset_KDOR();
        session::Close_Port();
    }
    if (quit_)
        quit_();
}

void MainMenu::Command1_Click() {
    const auto& v = session::sessionState().Version;
    platform::MsgBox(
        QStringLiteral("Ombrell  v%1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision));
}

// Changes the help line and the F1 topic together; an empty text clears the line but still sets
// the topic.
void MainMenu::setHelp(const QString& text, int contextId) {
    sspanel1_->setText(text);
    platform::setHelpContextId(this, contextId);
}

bool MainMenu::eventFilter(QObject* watched, QEvent* event) {
    const bool hover = event->type() == QEvent::Enter || event->type() == QEvent::FocusIn;
    if (hover && watched->objectName() == "Label2")
        setHelp(QString(), MenuContextId);
    return QWidget::eventFilter(watched, event);
}

} // namespace qwl3

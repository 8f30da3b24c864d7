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

#include "forms/help.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <cstring>

namespace qwl3 {

namespace {

constexpr int MenuContextId = 201;

} // namespace

const std::vector<MainMenu::Row>& MainMenu::rows() {
    static const std::vector<Row> r{
        {"CmdViewPrint", " View/Print Current Parameters", 480, 1440,
         "View/Print Current Parameters", 190, true, false, 0, true},
        {"CmdProgVehicle", "Program Vehicle Component Parameters", 480, 2040,
         "Program Vehicle Component Parameters", 191, true, true, session::VehicleData, true},
        {"CmdVehicleECU", "Customer Data/Vehicle ECU", 480, 2640,
         "Program Customer Data/Vehicle ECU", 192, false, false, 0, false},
        {"CmdEngineECU", "Customer Data/Engine ECU", 480, 3240, "Program Customer Data/Engine ECU",
         193, false, false, 0, true},
        {"CmdProgFleet", "Program Fleet Data", 480, 3840, "Program Fleet Data", 194, false, false,
         0, false},
        {"CmdEditOwner", "Edit Owner Storage", 480, 4440, "Edit Owner Storage", 195, true, true,
         session::VehicleData, true},
        {"CmdMMonitor", "Maintenance Monitor", 5040, 1440, "Program Maintenance Monitor", 200, true,
         false, session::FleetData, true},
        {"CmdUnitPump", "Program Unit Pump Calibration", 5040, 2040,
         "Program Unit Pump Calibration", 196, true, true, 0, true},
        {"CmdSetTime", "Set Time and Date", 5040, 2640, "Set Time and Date", 197, false, false, 0,
         false},
        {"CmdUtilities", "Preferences", 5040, 3240, "Preferences", 198, false, false, 0, false},
        {"CmdQuit", "Quit", 5040, 4440, "Quit", 199, false, false, 0, false},
    };
    return r;
}

MainMenu::MainMenu(QWidget* mainWindow) : QWidget(mainWindow), mainWindow_(mainWindow) {
    setObjectName("MainMenu");
    platform::setGeometryTwips(this, 0, 0, 9525, 6735);
    boxLabel(this, "Label1", 120, 0, 9255, 975);
    auto* title = new QLabel(this);
    title->setObjectName("Label3");
    QFont tf = title->font();
    tf.setPointSize(12);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    platform::setGeometryTwips(title, 480, 240, 6375, 615);
    auto* picture = new QLabel(this);
    picture->setObjectName("Picture1");
    platform::setGeometryTwips(picture, 7320, 120, 1935, 735);
    auto* frame = boxLabel(this, "Label2", 120, 1080, 9255, 5535);
    frame->installEventFilter(this);

    for (const Row& row : rows()) {
        QPushButton* b = hubButton(this, row.name, row.caption, row.left, row.top, 3975, 375);
        b->installEventFilter(this);
        buttons_[row.name] = b;
        const Row* r = &row;
        const QString name = row.name;
        if (name == "CmdVehicleECU")
            connect(b, &QPushButton::clicked, this, &MainMenu::CmdVehicleECU_Click);
        else if (name == "CmdSetTime")
            connect(b, &QPushButton::clicked, this, &MainMenu::CmdSetTime_Click);
        else if (name == "CmdUtilities")
            connect(b, &QPushButton::clicked, this, &MainMenu::CmdUtilities_Click);
        else if (name == "CmdQuit")
            connect(b, &QPushButton::clicked, this, &MainMenu::CmdQuit_Click);
        else
            connect(b, &QPushButton::clicked, this, [this, r] { prepareAndShow(*r); });
    }
    auto* about = new QPushButton("About...", this);
    about->setObjectName("Command1");
    QFont af = about->font();
    af.setPointSizeF(8.25);
    about->setFont(af);
    platform::setGeometryTwips(about, 480, 5040, 735, 375);
    connect(about, &QPushButton::clicked, this, &MainMenu::Command1_Click);
    buttons_["Command1"] = about;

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
        this, buttons_.at("CmdQuit"), [this] { CmdQuit_Click(); }, buttons_.at("CmdViewPrint"));
    setMouseTracking(true);
    quit_ = [this] {
        if (mainWindow_)
            mainWindow_->close();
    };
}

QPushButton* MainMenu::button(const QString& name) const {
    const auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : it->second;
}

void MainMenu::setScreen(const QString& name, ScreenFactory factory) {
    screens_[name] = std::move(factory);
}

void MainMenu::setVehicleScreen(const QString& name, ScreenFactory factory) {
    vehicleScreens_[name] = std::move(factory);
}

bool MainMenu::hasScreen(const QString& name) const {
    if (name == "CmdVehicleECU" || name == "CmdSetTime" || name == "CmdUtilities" ||
        name == "CmdQuit" || name == "Command1")
        return true;
    return screens_.contains(name);
}

QString MainMenu::ProgrammingToolId() {
    std::array<std::uint8_t, 28> buffer{};
    if (session::dal::getMediaID(buffer.data()) == 0)
        return "No serial number";
    std::uint32_t serial = 0;
    std::memcpy(&serial, buffer.data() + 4, sizeof serial);
    return QString::fromStdString(session::ToolIdText(serial));
}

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

void MainMenu::readInstalledComponents() {
    auto& s = session::sessionState();
    const InstalledComponents c = ReadInstalledComponents(s.KDOR_Step_Number);
    s.InstalledComponents = c.flags;
    label7_->setText(QString::fromStdString(c.transmissionLine));
    label6_->setText(QString::fromStdString(c.engineLine));
    label7_->setVisible(!c.transmissionLine.empty());
    label6_->setVisible(!c.engineLine.empty());
    const std::array<const char*, 6> kept{"CmdViewPrint", "CmdProgVehicle", "CmdEditOwner",
                                          "CmdSetTime",   "CmdUtilities",   "CmdQuit"};
    const std::array<const char*, 5> hidden{"CmdVehicleECU", "CmdUnitPump", "CmdEngineECU",
                                            "CmdProgFleet", "CmdMMonitor"};
    if (c.flags.OtherMakeEngine) {
        int top = 1680;
        for (const char* name : kept) {
            QPushButton* b = buttons_.at(name);
            platform::setGeometryTwips(b, 2760, top, 3975, 375);
            b->show();
            top += 600;
        }
        for (const char* name : hidden)
            buttons_.at(name)->hide();
    } else {
        for (const Row& row : rows()) {
            QPushButton* b = buttons_.at(row.name);
            platform::setGeometryTwips(b, row.left, row.top, 3975, 375);
            b->show();
        }
    }
}

void MainMenu::SetMainMenuEnabled(int flag) {
    utilitiesOnly_ = false;
    session::SetHourglass(flag == 0);
    for (auto& [name, b] : buttons_)
        b->setEnabled(flag != 0 && hasScreen(name));
    QPushButton* monitor = buttons_.at("CmdMMonitor");
    if (monitor->property("Tag").toString() == "False")
        monitor->setEnabled(false);
}

void MainMenu::ShowOnlyUtilitiesButton() {
    utilitiesOnly_ = true;
    for (auto& [name, b] : buttons_)
        b->setEnabled(name == "CmdUtilities" || name == "Command1" || name == "CmdQuit");
}

void MainMenu::applyEnabled() {
    if (utilitiesOnly_)
        ShowOnlyUtilitiesButton();
    else
        SetMainMenuEnabled(1);
}

void MainMenu::showScreen(const QString& name) {
    const auto it = screens_.find(name);
    if (it == screens_.end())
        return;
    hide();
    if (QWidget* screen = it->second(mainWindow_, this))
        screen->show();
}

void MainMenu::prepareAndShow(const Row& row) {
    if (!row.holdsMenu) {
        showScreen(row.name);
        return;
    }
    SetMainMenuEnabled(0);
    bool ready = true;
    if (row.connect)
        ready = session::connect_kdor();
    if (ready && row.histories)
        session::PreGrabHistories();
    if (ready && row.passwordType != 0)
        ready = session::KDOR_Password_Access(session::VecuMid, row.passwordType);
    if (ready)
        showScreen(row.name);
    if (!session::sessionState().QuitRequested)
        SetMainMenuEnabled(1);
}

void MainMenu::CmdVehicleECU_Click() {
    if (!vehicleMenu_) {
        vehicleMenu_ = new CDatVECU(mainWindow_, this);
        for (const auto& [name, factory] : vehicleScreens_)
            vehicleMenu_->setScreen(name, factory);
    }
    hide();
    vehicleMenu_->show();
}

void MainMenu::CmdSetTime_Click() {
    SetMainMenuEnabled(0);
    const bool connected = session::connect_kdor();
    SetMainMenuEnabled(1);
    if (!connected)
        return;
    Form15 clock(this);
    clock.exec();
}

void MainMenu::CmdUtilities_Click() {
    const bool wasUtilitiesOnly = utilitiesOnly_;
    SetMainMenuEnabled(0);
    if (mainWindow_)
        mainWindow_->hide();
    session::Close_Port();
    if (!session::RunConfigurationManager())
        platform::MsgBox("Could not execute the Kelvor Configuration Manager.");
    if (mainWindow_)
        mainWindow_->show();
    if (session::connect_kdor()) {
        readInstalledComponents();
        session::Close_Port();
        SetMainMenuEnabled(1);
        buttons_.at("CmdViewPrint")->setFocus();
    } else if (!session::sessionState().QuitRequested) {
        utilitiesOnly_ = wasUtilitiesOnly;
        applyEnabled();
    }
}

void MainMenu::CmdQuit_Click() {
    session::Reset_KDOR();
    session::Close_Port();
    if (quit_)
        quit_();
}

void MainMenu::Command1_Click() {
    const auto& v = session::sessionState().Version;
    platform::MsgBox(
        QStringLiteral("Ombrell  v%1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision));
}

void MainMenu::setHelp(const QString& text, int contextId) {
    sspanel1_->setText(text);
    platform::setHelpContextId(this, contextId);
}

bool MainMenu::eventFilter(QObject* watched, QEvent* event) {
    const bool hover = event->type() == QEvent::Enter || event->type() == QEvent::FocusIn;
    if (hover) {
        if (watched->objectName() == "Label2") {
            setHelp(QString(), MenuContextId);
        } else {
            for (const Row& row : rows()) {
                if (watched->objectName() == row.name) {
                    setHelp(row.help, row.contextId);
                    break;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qwl3

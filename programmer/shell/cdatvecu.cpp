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

const std::vector<CDatVECU::Row>& CDatVECU::rows() {
    static const std::vector<Row> r{
        {"cmdGenFeatures", "General Features", 1320, 1800, "Program General Features"},
        {"cmdShutdown", "Shutdown Options", 1320, 2280, "Program Shutdown Options"},
        {"cmdVocational", "Vocational Features", 1320, 2760, "Program Vocational Features"},
        {"cmdFanOverride", "Cab Fan Control Options", 1320, 3240,
         "Cab Fan Control Options is only available for K-DOR III 7QZ316 and above."},
        {"cmdCruiseControl", "Program Cruise Control", 1320, 3720, "Program Cruise Control"},
        {"cmdThrottleSet", "Electronic Hand Throttle Settings", 5040, 1800,
         "Program Electronic Hand Throttle Settings"},
        {"cmdPTOSet2", "PTO Speed Control Settings", 5040, 2280,
         "Program PTO Standard Control Settings"},
        {"cmdPTOSet", "PTO 1 - 2 Custom Control Settings", 5040, 2760,
         "Program PTO 1 - 2 Custom Control Settings"},
        {"cmdPTOSet3", "PTO 3 - 4 Custom Control Settings", 5040, 3240,
         "Program PTO 3 - 4 Custom Control Settings"},
    };
    return r;
}

CDatVECU::CDatVECU(QWidget* mainWindow, QWidget* mainMenu)
    : QWidget(mainWindow), mainWindow_(mainWindow), mainMenu_(mainMenu) {
    setObjectName("CDatVECU");
    setWindowTitle("Customer Data/VECU");
    platform::setGeometryTwips(this, 0, 0, 9525, 6735);

    auto* label1 = new QLabel(this);
    label1->setObjectName("Label1");
    label1->setFrameShape(QFrame::Box);
    platform::setGeometryTwips(label1, 120, 0, 9255, 975);
    auto* title = new QLabel(hubTitle(), this);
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
    auto* frame = new QLabel(this);
    frame->setObjectName("Label2");
    frame->setFrameShape(QFrame::Box);
    platform::setGeometryTwips(frame, 120, 1080, 9255, 4935);
    frame->installEventFilter(this);
    auto* heading = new QLabel("Customer Data/Vehicle ECU:", this);
    heading->setObjectName("Label4");
    QFont hf = heading->font();
    hf.setPointSizeF(9.75);
    hf.setBold(true);
    heading->setFont(hf);
    platform::setGeometryTwips(heading, 240, 1200, 7095, 255);
    auto* line = new QFrame(this);
    line->setObjectName("Line1");
    line->setFrameShape(QFrame::HLine);
    platform::setGeometryTwips(line, 240, 1440, 9000, 15);

    for (const Row& row : rows()) {
        QPushButton* b = hubButton(this, row.name, row.caption, row.left, row.top, 3255, 375);
        b->installEventFilter(this);
        b->setEnabled(false);
        buttons_[row.name] = b;
        const QString name = row.name;
        connect(b, &QPushButton::clicked, this, [this, name] { featureClick(name); });
    }
    QPushButton* back =
        hubButton(this, "cmdMainMenu", "Return to main menu", 7200, 5520, 2055, 375);
    back->installEventFilter(this);
    buttons_["cmdMainMenu"] = back;
    connect(back, &QPushButton::clicked, this, &CDatVECU::cmdMainMenu_Click);

    sspanel1_ = hubHelpLine(this, 120, 6120, 9255, 495);
    hubKeys(
        this, back, [this] { cmdMainMenu_Click(); }, buttons_.at("cmdGenFeatures"));
}

QPushButton* CDatVECU::button(const QString& name) const {
    const auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : it->second;
}

void CDatVECU::setScreen(const QString& name, ScreenFactory factory) {
    screens_[name] = std::move(factory);
    if (QPushButton* b = button(name))
        b->setEnabled(true);
}

void CDatVECU::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Form_Activate();
}

void CDatVECU::Form_Activate() {
    move(0, 0);
    if (session::sessionState().KDOR_Step_Number == 12)
        buttons_.at("cmdFanOverride")->hide();
    SetVehicleMenuEnabled(1);
    buttons_.at("cmdGenFeatures")->setFocus();
}

void CDatVECU::SetVehicleMenuEnabled(int flag) {
    for (auto& [name, b] : buttons_)
        b->setEnabled(flag != 0 && (name == "cmdMainMenu" || screens_.contains(name)));
}

void CDatVECU::featureClick(const QString& name) {
    SetVehicleMenuEnabled(0);
    if (!session::connect_kdor()) {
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
            const auto it = screens_.find(name);
            if (it != screens_.end()) {
                if (QWidget* screen = it->second(mainWindow_, this))
                    screen->show();
            }
        } else if (name == "cmdGenFeatures") {
            platform::MsgBox("Failed to get access", "Password Error");
        }
    }
    SetVehicleMenuEnabled(1);
}

void CDatVECU::cmdMainMenu_Click() {
    if (mainMenu_)
        mainMenu_->show();
    hide();
    deleteLater();
}

bool CDatVECU::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::FocusIn) {
        const QString name = watched->objectName();
        if (name == "Label2") {
            sspanel1_->clear();
        } else if (name == "cmdMainMenu") {
            sspanel1_->setText("Return to main menu");
        } else {
            for (const Row& row : rows()) {
                if (name == row.name) {
                    sspanel1_->setText(row.help);
                    break;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qwl3

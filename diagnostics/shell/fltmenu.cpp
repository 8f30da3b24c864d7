#include "diagnostics/shell/fltmenu.h"

#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "session/dalcoreextras.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "forms/twips.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tvx3 {

namespace {

struct ControllerOption {
    const char* name;
    const char* caption;
    std::uint8_t mid;
};

constexpr ControllerOption Options[] = {
    {"optVeh", "Vehicle", 142},
    {"optEng", "Engine", 128},
    {"optTrans", "Transmission", 130},
    {"optBrakes", "Brakes, Power Unit", 136},
    {"optTrailer1", "Brakes, Trailer 1", 137},
    {"optTrailer2", "Brakes, Trailer 2", 138},
    {"optTrailer3", "Brakes, Trailer 3", 139},
    {"optCollisionWarning", "Collision Warning System", 219},
};

QPushButton* menuButton(const char* name, const QString& caption) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setFixedSize(platform::twipsToPixels(2295), platform::twipsToPixels(495));
    return b;
}

} // namespace

FltMenu::FltMenu(MDIMain& main) : Screen(main) {
    setObjectName("FltMenu");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QWidget;
    left->setObjectName("LeftFrame");
    layout->addWidget(left, 1);
    auto* buttons = new QWidget;
    buttons->setObjectName("ButtonFrame");
    buttons->setFixedWidth(platform::twipsToPixels(2895));
    auto* bl = new QVBoxLayout(buttons);
    ActiveFaults_ = menuButton("ActiveFaults", "All Active Faults");
    FaultTable_ = menuButton("FaultTable", "Controller Fault Table");
    Back_ = menuButton("Back", "Back");
    Frame1_ = new QGroupBox("Choose Controller:");
    Frame1_->setObjectName("Frame1");
    auto* fl = new QVBoxLayout(Frame1_);
    for (const ControllerOption& o : Options) {
        auto* r = new QRadioButton(o.caption);
        r->setObjectName(o.name);
        const std::uint8_t mid = o.mid;
        connect(r, &QRadioButton::clicked, this, [mid] { programData().ChosenMid = mid; });
        fl->addWidget(r);
        if (mid == 142)
            r->setChecked(true);
    }
    bl->addWidget(ActiveFaults_);
    bl->addWidget(FaultTable_);
    bl->addWidget(Frame1_);
    bl->addStretch(1);
    bl->addWidget(Back_);
    layout->addWidget(buttons);
    setHint(ActiveFaults_, "Active Faults");
    setHint(FaultTable_, "Fault Table");
    setHint(Back_, "Back");
    setPromptArea(buttons);
    connect(ActiveFaults_, &QPushButton::clicked, this, &FltMenu::ActiveFaults_Click);
    connect(FaultTable_, &QPushButton::clicked, this, &FltMenu::FaultTable_Click);
    connect(Back_, &QPushButton::clicked, this, &FltMenu::Back_Click);

    main.setmessage("");
    ProgramData& d = programData();
    d.PromptText = "Select your choice";
    d.ChosenMid = 142;
    auto& s = session::sessionState();
    s.FaultTableMid = d.ChosenMid;
    session::dal::readTable(static_cast<std::uint8_t>(s.FaultTableMid), session::ToolMid);
}

void FltMenu::setControlsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{ActiveFaults_, FaultTable_, Back_, Frame1_})
        w->setEnabled(on);
    for (QRadioButton* r : Frame1_->findChildren<QRadioButton*>())
        r->setEnabled(on);
}

void FltMenu::Form_Activate() {
    main().setmessage("Select your choice");
    setControlsEnabled(true);
    session::SetHourglass(false);
}

void FltMenu::Form_Unload() {
    main().setmessage("");
}

void FltMenu::ActiveFaults_Click() {
    setControlsEnabled(false);
    session::SetHourglass(true);
    main().setmessage("");
    session::sessionState().FaultTableMid = programData().ChosenMid;
    main().showActFaults();
}

void FltMenu::FaultTable_Click() {
    main().setmessage("");
    session::sessionState().FaultTableMid = programData().ChosenMid;
    main().showDefaultController();
}

void FltMenu::Back_Click() {
    main().setmessage("");
    // The parameter monitor (caller 1) is not part of this program yet.
    if (programData().FltMenuCaller == 0)
        main().showMainMenu();
}

} // namespace tvx3

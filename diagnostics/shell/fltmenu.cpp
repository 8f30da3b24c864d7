/*
 * Builds the menu from which a controller's active faults or fault table are opened. The radio
 * buttons write the choice to the program data's ChosenMid, and the two fault buttons copy it to
 * the session's FaultTableMid just before they open their screen. The constructor puts the vehicle
 * controller in both places and requests its table once; choosing another controller later changes
 * only ChosenMid. Activation enables the controls again after the active faults button has
 * disabled them.
 */
#include "diagnostics/shell/fltmenu.h"

#include "diagnostics/livedata/commands.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"
#include "diagnostics/shell/registerscreens.h"

#include "session/dalcoreextras.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "forms/twips.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace tvx3 {

namespace {

using screens::HubRow;

struct ControllerOption {
    const char* name;
    const char* caption;
    std::uint8_t mid;
};

// The order here is the order on the screen and in the tab sequence, because the constructor
// places and chains the buttons in one pass.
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

constexpr screens::TwipsRect column(int top) {
    return {300, top, 2295, 495};
}

constexpr HubRow Rows[] = {
    {.name = "ActiveFaults",
     .caption = "All Active Faults",
     .place = column(240),
     .help = "Active Faults",
     .command = shell::ActiveFaults,
     .parent = "ButtonFrame"},
    {.name = "FaultTable",
     .caption = "Controller Fault Table",
     .place = column(840),
     .help = "Fault Table",
     .command = shell::FaultTable,
     .parent = "ButtonFrame"},
    {.name = "Back",
     .caption = "Back",
     .place = column(5040),
     .help = "Back",
     .parent = "ButtonFrame"},
};

// The controller options in the frame between the buttons, one below the other.
// 45 twips wider than the form gives it: the longest caption clear of the frame's border.
constexpr screens::TwipsRect Frame1Place{300, 1440, 2340, 3360};
// Eight options fit: the last begins at 360 + 7 * 360 = 2880 and ends 300 lower at 3180, inside
// the frame's height of 3360.
constexpr int OptionTop = 360;
constexpr int OptionPitch = 360;

} // namespace

// The span refers to an array with static storage, so it stays valid after the call.
std::span<const HubRow> FltMenu::rows() {
    return Rows;
}

FltMenu::FltMenu(MDIMain& main) : Screen(main) {
    setObjectName("FltMenu");
    placed<QWidget>(this, "LeftFrame", {0, 0, 6360, 5775});
    auto* buttons = placed<QWidget>(this, "ButtonFrame", {6360, 0, 2895, 5775});
    hub_ = new screens::Hub(this, Rows,
                            [&main](std::string_view command) { return main.hasScreen(command); });
    setHints(*hub_);
    setPromptArea(buttons);
    connect(hub_->button("ActiveFaults"), &QPushButton::clicked, this,
            &FltMenu::ActiveFaults_Click);
    connect(hub_->button("FaultTable"), &QPushButton::clicked, this, &FltMenu::FaultTable_Click);
    connect(hub_->button("Back"), &QPushButton::clicked, this, &FltMenu::Back_Click);

    Frame1_ = placed<QGroupBox>(buttons, "Frame1", Frame1Place);
    Frame1_->setTitle("Choose Controller:");
    // In the tab order the options come between the fault buttons and Back, as on the screen.
    QWidget* previous = hub_->button("FaultTable");
    int top = OptionTop;
    for (const ControllerOption& o : Options) {
        // To the frame's right edge: room for the longest caption.
        auto* r = placed<QRadioButton>(Frame1_, o.name, {120, top, 2175, 300});
        r->setText(o.caption);
        top += OptionPitch;
        const std::uint8_t mid = o.mid;
        // Only a user's click sends clicked; the setChecked below does not. ChosenMid is therefore
        // set separately at the end of the constructor and must name the same controller as the
        // button checked here.
        connect(r, &QRadioButton::clicked, this, [mid] { programData().ChosenMid = mid; });
        if (mid == 142)
            r->setChecked(true);
        setTabOrder(previous, r);
        previous = r;
    }
    setTabOrder(previous, hub_->button("Back"));

    main.setmessage("");
    ProgramData& d = programData();
    d.PromptText = "Select your choice";
    d.ChosenMid = 142;
    auto& s = session::sessionState();
    s.FaultTableMid = d.ChosenMid;
    session::dal::readTable(static_cast<std::uint8_t>(s.FaultTableMid), session::ToolMid);
}

void FltMenu::setControlsEnabled(bool on) {
    hub_->setAllEnabled(on);
    Frame1_->setEnabled(on);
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

// The controls go off and the hourglass on before the screen opens; Form_Activate is what reverses
// both.
void FltMenu::ActiveFaults_Click() {
    setControlsEnabled(false);
    session::SetHourglass(true);
    main().setmessage("");
    session::sessionState().FaultTableMid = programData().ChosenMid;
    main().open(shell::ActiveFaults);
}

void FltMenu::FaultTable_Click() {
    main().setmessage("");
    session::sessionState().FaultTableMid = programData().ChosenMid;
    main().open(shell::FaultTable);
}

void FltMenu::Back_Click() {
    main().setmessage("");
    // The parameter monitor is tried only for caller 1; when open() returns false, the main menu
    // is shown instead.
    if (programData().FltMenuCaller != 1 || !main().open(livedata::ParamMonitorCommand))
        main().showMainMenu();
}

} // namespace tvx3

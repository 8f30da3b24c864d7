/*
 * Builds the main menu screen and, each time it is activated, brings the shared program data up to
 * date. Activation picks the button state from the vehicle controller's software id. On the first
 * activation after a connection it also reads the serial number, the VIN and the equipment flags
 * over the link. The flags and the engine part number then decide which rows enter the parameter
 * catalogue, so they must be settled before it is built. The buttons open other screens by command
 * name, while Quit closes the port and ends the program.
 */
#include "diagnostics/shell/mainmenu.h"

#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/registerscreens.h"

#include "session/int_dll.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "forms/busystate.h"
#include "forms/fonts.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace tvx3 {

namespace {

// Bits of a mask, tested with &: Neither is NotOtherMake | NotNaturalGas, so a row marked with it
// is dropped when either condition holds.
enum Needs { Always = 0, NotOtherMake = 1, NotNaturalGas = 2, Neither = 3 };

// The pid is no unique key: the four PTO speed limit rows share 0, and -1 marks the row whose
// caption and PID are chosen at build time.
struct CatalogueEntry {
    const char* caption;
    int pid;
    int needs;
};

// Row 37 (boost pressure) is marked by PID -1 and filled by engine family.
constexpr CatalogueEntry Catalogue[] = {
    {"Maximum Road Speed Limit", 74, NotOtherMake},
    {"Road Speed", 84, Always},
    {"Cruise Control High Set Limit Speed", 87, NotOtherMake},
    {"Cruise Control Low Set Limit Speed", 88, NotOtherMake},
    {"Total Idle Hours", 235, NotOtherMake},
    {"Total Vehicle Hours", 246, NotOtherMake},
    {"Total PTO Hours", 248, NotOtherMake},
    {"Total Engine Hours", 247, Always},
    {"Percent Engine Load (Pwr/Torq)", 92, Always},
    {"Coolant Level", 111, NotOtherMake},
    {"Percent Accelerator Pedal Position", 91, Always},
    {"Engine Oil Level", 98, NotOtherMake},
    {"Fuel Level", 96, NotOtherMake},
    {"Idle Engine Speed", 188, NotNaturalGas},
    {"Rated Engine Speed", 189, NotNaturalGas},
    {"Engine Speed", 190, Always},
    {"Trip Fuel", 182, Neither},
    {"Total Idle Fuel Used", 236, Neither},
    {"Total Fuel Used", 250, Neither},
    {"Engine Module Battery Voltage", 158, NotOtherMake},
    {"Voltage (at K-DOR module)", 168, Always},
    {"Inlet Manifold Air Temperature", 105, Always},
    {"Engine Coolant Temperature", 110, Always},
    {"Fuel Temperature", 174, NotOtherMake},
    {"Engine Oil Temperature", 175, Always},
    {"Front Rear Axle Temperature", 77, NotOtherMake},
    {"Rear Rear Axle Temperature", 78, NotOtherMake},
    {"Cab Interior Temperature", 170, Neither},
    {"Ambient Air Temperature", 171, NotOtherMake},
    {"Exhaust Gas Temperature", 173, NotOtherMake},
    {"Transmission Oil Temperature", 177, NotOtherMake},
    {"Instantaneous Fuel Economy", 184, NotOtherMake},
    {"Fuel Economy", 185, Neither},
    {"Trip Distance", 244, NotOtherMake},
    {"Total Vehicle Distance", 245, Always},
    {"Engine Oil Pressure", 100, Always},
    {"", -1, Always},
    {"Rated Engine Power", 166, NotOtherMake},
    {"Fuel Rate", 183, NotNaturalGas},
    {"Ravoror Brake Status", 65, NotOtherMake},
    {"Engine Retarder Status", 121, NotNaturalGas},
    {"Parking Brake Status", 70, Always},
    {"Road Speed Limit Status", 83, NotOtherMake},
    {"Total Engine Revs (x1000)", 249, NotOtherMake},
    {"Clock", 251, Always},
    {"Date", 252, Always},
    {"PTO 1 Road Speed Limit", 0, NotOtherMake},
    {"PTO 2 Road Speed Limit", 0, NotOtherMake},
    {"PTO 3 Road Speed Limit", 0, NotOtherMake},
    {"PTO 4 Road Speed Limit", 0, NotOtherMake},
};

// Searched for as substrings of an upper-cased part number, so entries must be in upper case. An
// entry also covers longer numbers that contain it, as 7QZ334 does 7QZ334A.
constexpr std::array<const char*, 9> AdvancedParts = {
    "7QZ334A", "7QZ334", "7QZ368", "7QZ368A", "7QZ383", "7QZ386", "7QZ387", "7QZ378", "7QZ378A"};

using screens::HubKey;
using screens::HubRow;

constexpr int ButtonFrameWidth = 3495;
// In twips. Serves both as Frame1's place and as the size of the title label that fills it.
constexpr screens::TwipsRect MainFrame1Place{0, 120, 4815, 735};
const QString TitleText = QStringLiteral("K-DOR    III Sendral");

// Commands of screens that later subsystems register.
constexpr const char* ParameterChooser = "ParamMenu";
constexpr const char* SpecialDiagnostics = "SpecialDiags";

// Tops in the table step by 600 twips; with a height of 450 that leaves a gap of 150 between
// buttons.
constexpr screens::TwipsRect mainColumn(int top) {
    return {360, top, 2772, 450};
}

// The names are the keys by which the constructor and SetMenuButtons look the buttons up, so a
// renamed row must be renamed there too. Quit and Command1 carry no command because their click
// handlers open no screen.
constexpr HubRow MainMenuRows[] = {
    {.name = "MonitorParams",
     .caption = "Monitor Parameters",
     .place = mainColumn(240),
     .help = "Monitor Parameters",
     .topic = 167,
     .command = ParameterChooser,
     .key = HubKey::Default,
     .parent = "ButtonFrame"},
    {.name = "FaultCodes",
     .caption = "Fault Codes",
     .place = mainColumn(840),
     .help = "Fault Codes",
     .topic = 172,
     .command = shell::FaultCodesMenu,
     .parent = "ButtonFrame"},
    {.name = "Diagnostics",
     .caption = "Diagnostics",
     .place = mainColumn(1440),
     .help = "Diagnostics",
     .topic = 174,
     .command = shell::DiagnosticTools,
     .parent = "ButtonFrame"},
    {.name = "SpecialDiagnostic",
     .caption = "Special Diagnostic Modes",
     .place = mainColumn(2040),
     .help = "Special Diagnostic Modes",
     .topic = 161,
     .command = SpecialDiagnostics,
     .parent = "ButtonFrame"},
    {.name = "Utilities",
     .caption = "Utilities",
     .place = mainColumn(2640),
     .help = "Utilities",
     .topic = 0,
     .command = shell::Utilities,
     .parent = "ButtonFrame"},
    {.name = "Quit",
     .caption = "Quit",
     .place = mainColumn(3240),
     .help = "Quit",
     .key = HubKey::Cancel,
     .parent = "ButtonFrame"},
    {.name = "Command1",
     .caption = "About...",
     .place = {360, 3840, 1095, 375},
     .parent = "ButtonFrame"},
};

// The lambda takes unsigned char because toupper is undefined for negative values, which a plain
// char above 127 can have.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

} // namespace

// Packs the rows that apply to the front of the array, in table order, and returns their number.
// Rows past that count keep their former content, so readers must stop at the count. With both
// make and fuel flags false all 50 rows are written, which the array must be able to hold; natural
// gas alone leaves 41, another make alone 19.
int BuildParamCatalogue(std::array<ParamCatalogueRow, ParamCatalogueRows>& catalogue,
                        bool otherMakeEngine, bool naturalGasEngine, bool advancedEngine) {
    int count = 0;
    for (const CatalogueEntry& e : Catalogue) {
        if ((e.needs & NotOtherMake) && otherMakeEngine)
            continue;
        if ((e.needs & NotNaturalGas) && naturalGasEngine)
            continue;
        // The count grows only for a row that is kept, so skipped entries leave no holes.
        ParamCatalogueRow& row = catalogue[static_cast<std::size_t>(count++)];
        if (e.pid < 0) {
            row.caption = advancedEngine ? "Boost Pressure (439)" : "Boost Pressure (102)";
            row.PID = advancedEngine ? 439 : 102;
        } else {
            row.caption = e.caption;
            row.PID = e.pid;
        }
    }
    return count;
}

// Ignores case and accepts a match anywhere in the text: "7qz386-01" becomes "7QZ386-01" and
// matches. An empty part number gives false.
bool IsAdvancedEnginePart(const std::string& part) {
    const std::string p = upper(part);
    return std::any_of(AdvancedParts.begin(), AdvancedParts.end(),
                       [&](const char* a) { return p.find(a) != std::string::npos; });
}

std::span<const HubRow> MainMenu::rows() {
    return MainMenuRows;
}

// The frames come before the hub because its rows name ButtonFrame as their parent.
MainMenu::MainMenu(MDIMain& main) : Screen(main) {
    setObjectName("MainMenu");
    leftFrame_ = placed<QWidget>(this, "LeftFrame", {});
    // Created before Frame1, so that Frame1, a later sibling, is stacked above it and the title
    // stays visible. Disabled, it takes no clicks.
    grimbo_ = new QPushButton(leftFrame_);
    grimbo_->setObjectName("Grimbo");
    grimbo_->setEnabled(false);
    frame1_ = placed<QWidget>(leftFrame_, "Frame1", MainFrame1Place);
    buildTitle(frame1_);
    auto* buttons = placed<QWidget>(this, "ButtonFrame", {0, 0, ButtonFrameWidth, 0});
    setColumns(leftFrame_, buttons);

    // The callback holds a reference to the main window, which must therefore outlive the hub.
    hub_ = new screens::Hub(this, MainMenuRows,
                            [&main](std::string_view command) { return main.hasScreen(command); });
    hub_->defaultButton()->setDefault(true);
    for (const HubRow& row : MainMenuRows)
        if (row.help)
            hub_->button(row.name)->setToolTip(row.caption);
    setHints(*hub_);
    // These two buttons get focus behaviour of their own. The texts and topic numbers repeat those
    // in the row table and must be kept in step with it.
    setHint(hub_->button("MonitorParams"), "Monitor Parameters", 167, OnFocus::Help);
    setHint(hub_->button("SpecialDiagnostic"), "Special Diagnostic Modes", 161,
            OnFocus::HintAndHelp);
    setHubKeys(*hub_);
    setPromptArea(buttons);
    connect(hub_->button("MonitorParams"), &QPushButton::clicked, this,
            &MainMenu::MonitorParams_Click);
    connect(hub_->button("FaultCodes"), &QPushButton::clicked, this, &MainMenu::FaultCodes_Click);
    connect(hub_->button("Diagnostics"), &QPushButton::clicked, this, &MainMenu::Diagnostics_Click);
    connect(hub_->button("SpecialDiagnostic"), &QPushButton::clicked, this,
            &MainMenu::SpecialDiagnostic_Click);
    connect(hub_->button("Quit"), &QPushButton::clicked, this, &MainMenu::Quit_Click);
    connect(hub_->button("Utilities"), &QPushButton::clicked, this, &MainMenu::Utilities_Click);
    connect(hub_->button("Command1"), &QPushButton::clicked, this, &MainMenu::Command1_Click);
    main.setmessage("");
}

void MainMenu::buildTitle(QWidget* frame) {
    // The title with a gap after "K-DOR", where a label of its own draws the registered sign.
    auto* title = new QLabel(TitleText, frame);
    title->setObjectName("lblTitle");
    QFont font("Arial", 12);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    screens::place(title, {0, 0, MainFrame1Place.width, MainFrame1Place.height});
    auto* sign = new QLabel(platform::symbolFaceText("\xD2"), frame); // the registered sign
    sign->setObjectName("lblRegistered");
    QFont symbol("Symbol", 12);
    symbol.setBold(true);
    sign->setFont(symbol);
    // The label must have its final size here, since its width is used below to centre it in the
    // gap.
    sign->adjustSize();
    const QFontMetrics metrics(font);
    // Repeats the centring the label does itself, to find where the text starts. With a label 300
    // pixels wide, text of 200, "K-DOR" of 60, a gap of 20 and a sign of 12, the text starts at
    // 50, the gap at 110 and the sign at 114.
    const int textLeft = (title->width() - metrics.horizontalAdvance(TitleText)) / 2;
    const int gapLeft = textLeft + metrics.horizontalAdvance(QStringLiteral("K-DOR"));
    // The number of spaces must equal that in TitleText, or the sign is centred on the wrong
    // width.
    const int gapWidth = metrics.horizontalAdvance(QStringLiteral("    "));
    const int top = (title->height() - metrics.height()) / 2;
    // A sign wider than the gap starts at the gap's left edge instead of running back over
    // "K-DOR".
    sign->move(gapLeft + std::max(0, (gapWidth - sign->width()) / 2), top);
}

void MainMenu::resizeEvent(QResizeEvent* event) {
    // RResize1: Frame1 centred across the left area, Grimbo over all of it from 100 twips
    // beyond its top left corner.
    Screen::resizeEvent(event);
    // GrimboPlace works in twips, so the pixel size is converted first; the move of Frame1 below
    // stays in pixels.
    const int leftWidth = platform::pixelsToTwips(leftFrame_->width());
    const int leftHeight = platform::pixelsToTwips(leftFrame_->height());
    screens::place(grimbo_, GrimboPlace(leftWidth, leftHeight));
    frame1_->move((leftFrame_->width() - frame1_->width()) / 2, frame1_->y());
}

// The extra 100 in width makes up for the left offset, so the right edge meets the frame's. The
// height reaches 400 beyond the bottom: 4815 by 6000 gives a bottom edge at 6400.
screens::TwipsRect MainMenu::GrimboPlace(int leftFrameWidth, int leftFrameHeight) {
    return {-100, -100, leftFrameWidth + 100, leftFrameHeight + 500};
}

// A state outside 1 to 3 changes neither the buttons nor the kept state. The message line is
// cleared in every case, so a caller that wants to show a message must set it after this call.
void MainMenu::SetMenuButtons(int state) {
    // State 1 enables every function, 2 none, 3 only Utilities and Quit; a function whose
    // screen is not registered stays disabled. The main window keeps the state for the
    // menu's next showing.
    if (state >= 1 && state <= 3) {
        for (const char* name : {"MonitorParams", "FaultCodes", "Diagnostics", "SpecialDiagnostic"})
            hub_->setEnabled(name, state == 1);
        for (const char* name : {"Utilities", "Quit"})
            hub_->setEnabled(name, state != 2);
        // The cast relies on the MenuButtons values being numbered like the states 1 to 3.
        main().setMenuButtons(static_cast<MenuButtons>(state));
    }
    main().setmessage("");
}

// Must run before Diag_Init, which passes the flag on to choose between boost pressure PID 439 and
// 102.
void MainMenu::SetAdvancedEngineFlag() {
    programData().AdvancedEngine = IsAdvancedEnginePart(session::sessionState().EecuSoftwarePart);
}

void MainMenu::Diag_Init() {
    // Quit_Click tests this flag, so its warning appears only if the flag has been set again since
    // the last activation.
    session::sessionState().LoggedFaults = false;
    // The offset is counted from the outer corner of the main window, frame included, and is kept
    // in twips.
    const QPoint mainTopLeft = main().frameGeometry().topLeft();
    main().placeDalform(mainTopLeft + QPoint(platform::twipsToPixels(DalformOffset.left),
                                             platform::twipsToPixels(DalformOffset.top)));
    ProgramData& d = programData();
    // Rebuilt on every activation, so the catalogue follows the current flags. The natural gas
    // case needs an exact match of the part field, unlike the substring search for advanced
    // engines.
    d.ParamCount =
        BuildParamCatalogue(d.ParamCatalogue, d.OtherMakeEngine,
                            session::sessionState().EecuPartField3 == "7QZ5134", d.AdvancedEngine);
}

// Without a software id only Utilities and Quit work. With one, the first pass after a connection
// reads the vehicle data, and later passes restore the kept button state. Each path then goes on
// to the engine flag and the catalogue.
void MainMenu::Form_Activate() {
    auto& s = session::sessionState();
    ProgramData& d = programData();
    main().setmessage("");
    session::SetHourglass(true);
    // Named, so that it lives until the method returns; an unnamed temporary would be destroyed at
    // the end of this statement, before the reads.
    const session::LinkOn linkOn{session::EecuMid, session::VecuMid};
    // ConnectedAtStart is left untouched here, so the vehicle data is still read by a later
    // activation that finds a software id.
    if (s.VecuSoftwareId.empty()) {
        SetMenuButtons(3);
    } else if (d.ConnectedAtStart) {
        // Buttons stay disabled during the reads, and the message is set afterwards because
        // SetMenuButtons clears it.
        SetMenuButtons(2);
        // Cleared before the reads, so a failed read is not repeated at the next activation.
        d.ConnectedAtStart = false;
        main().setmessage("Loading ECU Data..");
        // A return of 0 means success. On failure the serial number keeps its former value.
        std::vector<std::uint8_t> serial(6, 0);
        if (session::ReadRamMonitorRange(345, 6, 6, serial) == 0)
            d.ChassisSerialNumber.assign(serial.begin(), serial.end());
        else
            main().setmessage("Failed to read vehicle serial number");
        // The VIN takes two reads: the first yields the number of the table that holds it, the
        // second fetches its 17 characters. If the first fails, the second is not tried.
        std::vector<std::uint8_t> table(1, 0);
        if (session::ReadRamMonitor(220, 1, table) != 0) {
            main().setmessage("Failed to read table number of identification data");
        } else {
            std::vector<std::uint8_t> vin(17, 0);
            if (session::ReadVecuTable(table[0], 2, 17, vin) == 0)
                d.VehicleVIN.assign(vin.begin(), vin.end());
            else
                main().setmessage("Failed to read Vehicle Identification Number");
        }
        // A failed read counts as false, the same as a zero byte.
        auto flag = [](int entry) {
            std::vector<std::uint8_t> b(1, 0);
            return session::ReadRamMonitor(entry, 1, b) == 0 && b[0] != 0;
        };
        // At step 16 or below the entries are not read, and both flags are set to false so that no
        // earlier value remains.
        if (s.KDOR_Step_Number > 16) {
            d.OtherMakeEngine = flag(540);
            d.Super10Trans = flag(541);
        } else {
            d.OtherMakeEngine = false;
            d.Super10Trans = false;
        }
        // The step test comes first, so lower steps cause no read: at step 40 entries 540 and 541
        // are read, but 798 and 797 are not.
        d.TransClearByPid195 = s.KDOR_Step_Number >= 76 && flag(798);
        d.PedalCalAvailable = s.KDOR_Step_Number >= 76 && flag(797);
        SetMenuButtons(1);
    } else if (main().menuButtons() != MenuButtons::Unset) {
        // The buttons keep their states: as the menu's last showing left them.
        SetMenuButtons(static_cast<int>(main().menuButtons()));
    }
    main().setmessage("");
    // Hidden, not disabled, because SetMenuButtons may enable the button again.
    if (d.OtherMakeEngine)
        hub_->button("SpecialDiagnostic")->hide();
    // This order matters: Diag_Init builds the catalogue from the advanced engine flag set here
    // and the make flag read above.
    SetAdvancedEngineFlag();
    Diag_Init();
    session::SetHourglass(false);
}

void MainMenu::MonitorParams_Click() {
    // While an override cursor is set the click is dropped, so no screen opens during such a time.
    if (QGuiApplication::overrideCursor())
        return;
    main().setmessage("");
    main().open(ParameterChooser);
}

void MainMenu::FaultCodes_Click() {
    // Set before the screen is opened, so the value is already in place when that screen starts.
    programData().FltMenuCaller = 0;
    main().setmessage("");
    main().open(shell::FaultCodesMenu);
}

void MainMenu::Diagnostics_Click() {
    main().setmessage("");
    main().open(shell::DiagnosticTools);
}

void MainMenu::SpecialDiagnostic_Click() {
    if (QGuiApplication::overrideCursor())
        return;
    main().setmessage("");
    main().open(SpecialDiagnostics);
}

void MainMenu::Utilities_Click() {
    if (QGuiApplication::overrideCursor())
        return;
    main().setmessage("");
    main().open(shell::Utilities);
}

void MainMenu::Command1_Click() {
    platform::MsgBox(main().windowTitle());
}

// Cancel at the warning returns before anything is disabled or closed, so the menu remains usable.
// Without logged faults there is no question.
void MainMenu::Quit_Click() {
    // Inside a wait the Quit is a close of the main window, held until the wait's end.
    if (session::InsideWait()) {
        main().close();
        return;
    }
    if (session::sessionState().LoggedFaults &&
        platform::MsgBox("The default controller has logged faults. You may want to clear the "
                         "faults before exiting.",
                         "Verify Clear Faults",
                         platform::MsgBoxButtons::OKCancel) != platform::MsgBoxResult::Ok)
        return;
    // From here on the program takes no click or key, as in every wait: neither the menu nor
    // the main window around it.
    hub_->setAllEnabled(false);
    // Both guards are named locals and hold until the method returns, so they cover the closing of
    // the port and the quit request.
    const Wait quitting(*this);
    const platform::BusyState leaving(&main(), platform::BusyState::Pointer::AsItIs);
    session::Close_Port();
    session::RequestQuit();
}

} // namespace tvx3

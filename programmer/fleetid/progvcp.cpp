/*
 * Builds a scrolling parameter screen from a table of control rows, fills it from one block of the
 * vehicle table and some optional words, and writes edited values back laid over the bytes read.
 * readFields decides by software step, option flags and engine make which parts are read;
 * applyRules then hides, moves or enables controls to match. Exit rules adjust linked boxes during
 * editing, and checkBeforeSave runs them again before writeFields sends the block first and the
 * words after it. An empty brakeRead_ or incentiveRead_ means that its part is neither shown nor
 * written.
 */
#include "fleetid/progvcp.h"

#include "fleetid/vcpfields.h"

#include "codec/cp1252.h"
#include "forms/msgbox.h"
#include "forms/textvalidator.h"
#include "forms/twips.h"
#include "session/dalform.h"
#include "session/dalformdlldeclarations.h"
#include "session/sessionstate.h"
#include "tables/featurecontroldata.h"
#include "tables/fleetdata.h"
#include "tables/optiondata.h"
#include "tables/vehicledata.h"
#include "tables/vehiclelimitdata.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace qwl3::fleetid {

namespace {

namespace VD = tables::VehicleData;
using enum ControlKind;

constexpr int GearRatioGateEntry = 592; // RAM monitor: not 0 offers the gear ratio fault
// From this step on the module's option byte decides the Top 2 flag; below it the flag is cleared
// without a read.
constexpr int Top2Step = 17;
// Two words of two bytes each: engagement at 60, disengagement at 62.
constexpr int BrakeOffset = 60;
// Three words of two bytes each: increase at 66, decrease at 68, adjustment rate at 70.
constexpr int IncentiveOffset = 66;
// Replaces the layout's content height of 9855 when the engine brake row is absent. The threshold
// frame ends at 4440 + 3480 = 7920, so it still fits.
constexpr int ShortPanel = 7950;                // twips
constexpr int UnitIdLength = VD::UnitId.length; // characters, one byte each

// A box's rule as the table gives it (English units; the screen sets the units shown).
std::optional<NumberRule> ruleOf(const char* name) {
    // A name that vcpBox does not find gives a row without a rule.
    if (const VcpBox* b = vcpBox(name))
        return numberRule(*b, tables::unitsFor(tables::UnitSystem::English));
    return std::nullopt;
}

ControlSpec label(const char* name, const char* caption, const char* parent, Twips rect,
                  HelpSpec help = {}, unsigned flags = WordWrap) {
    return {.kind = Label,
            .name = name,
            .caption = caption,
            .parent = parent,
            .rect = rect,
            .help = help,
            .flags = flags};
}

// The caption is left out because the text can depend on the units: setUnitCaptions fills it,
// except on Label28 and Label2, which it does not touch.
ControlSpec unitLabel(const char* name, const char* parent, Twips rect) {
    return {.kind = Label, .name = name, .parent = parent, .rect = rect};
}

ControlSpec numberBox(const char* name, const char* parent, Twips rect, HelpSpec help = {}) {
    return {.kind = NumberBox,
            .name = name,
            .parent = parent,
            .rect = rect,
            .help = help,
            .number = ruleOf(name)};
}

ControlSpec checkBox(const char* name, const char* caption, const char* parent, Twips rect,
                     HelpSpec help) {
    return {.kind = CheckBox,
            .name = name,
            .caption = caption,
            .parent = parent,
            .rect = rect,
            .help = help};
}

// Names of the group boxes. A row with one of these as its parent gives its position relative to
// that frame: Text10 has top 1680 in Frame3, which stands at 4440, so it lies 6120 twips down the
// panel.
constexpr const char* General = "Frame2";
constexpr const char* Threshold = "Frame3";
constexpr const char* Brake = "fraEB";
constexpr const char* Sensor = "Frame1";
constexpr const char* Incentive = "fraDrvIncent";
constexpr const char* Torque = "fraElecTorq";

// Rows of the threshold and engine brake frames: label, box, unit label.
constexpr int WideLabel = 2295;

// The constructor builds the controls from these rows and also registers each number box and check
// box among them for edit tracking. A new row is therefore created and tracked without further
// code, but it is loaded and saved only when its name is also handled in showBlock and in
// blockToWrite or writeFields.
const ControlSpec VcpControls[] = {
    {.kind = Frame,
     .name = General,
     .caption = "General options:",
     .rect = {120, 480, 4680, 3840},
     .flags = ClearsHelp},
    {.kind = Frame,
     .name = Threshold,
     .caption = "Threshold options:",
     .rect = {120, 4440, 4680, 3480},
     .flags = ClearsHelp},
    {.kind = Frame, .name = Brake, .caption = "Engine Brake:", .rect = {120, 8040, 4680, 1680}},
    checkBox("Check3", "Enable cruise button bonus:", nullptr, {4920, 360, 3855, 315},
             {"Enable cruise button bonus allows Cruise Maximum Road Speed to be set higher than "
              "Road Speed Limit.",
              44}),
    {.kind = Frame,
     .name = Sensor,
     .caption = "Sensor options:",
     .rect = {4920, 840, 3855, 1755},
     .flags = ClearsHelp},
    {.kind = Frame,
     .name = Incentive,
     .caption = "Driver Incentive:",
     .rect = {4920, 2640, 3855, 2160}},
    {.kind = Frame,
     .name = Torque,
     .caption = "Electronic Torque Limiting:",
     .rect = {4920, 4920, 3855, 3120},
     .flags = Hidden},

    // General options.
    label("Label26", "Unit ID number:", General, {120, 360, 1935, 315},
          {"Vehicle Unit ID number", 150, OnMouse}),
    {.kind = NumberBox,
     .name = "Text1",
     .parent = General,
     .rect = {2160, 360, 1575, 315},
     .help = {"Unit ID number can have a maximum length of 16 characters", 150}},
    label("Label29", "Transmission top gear ratio:", General, {120, 780, 1935, 435},
          {"The ratio of the highest (fastest vehicle speed) gear.", 149, OnMouse}),
    numberBox("Text2", General, {2160, 840, 855, 315},
              {"The valid range for the Transmission Top Gear ratio is 0.00 to 2.55.", 149}),
    unitLabel("Label28", General, {3120, 840, 1455, 315}),
    label("Label39", "Carrier Ratio:", General, {120, 1320, 1935, 315},
          {"K-DOR III uses the Carrier Ratio to provide accurate road speed information.", 13,
           OnMouse}),
    numberBox("Text11", General, {2160, 1320, 855, 315},
              {"The valid range for the Carrier Ratio is between 2.00 and 18.00.", 13}),
    unitLabel("Label2", General, {3120, 1320, 1455, 315}),
    label("Label41", "Tire Size:", General, {120, 1800, 1935, 315},
          {"If tires are changed to a different size, it will be necessary to change this "
           "parameter to show correct vehicle speed.",
           146, OnMouse}),
    numberBox("Text12", General, {2160, 1800, 855, 315}),
    unitLabel("Label57", General, {3120, 1800, 1455, 315}),
    label("Label43", "Road Speed Pickup Teeth:", General, {120, 2220, 1935, 435},
          {"Affects the accuracy of the speedometer display.", 134, OnMouse}),
    numberBox("Text5", General, {2160, 2280, 855, 315},
              {"This field has a valid range of 4 to 100 pulses/rev.", 134}),
    unitLabel("Label58", General, {3120, 2280, 1455, 315}),
    label("Label52", "Road Speed Limit:", General, {120, 2760, 1935, 315},
          {"Controls the maximum vehicle road speed when the accelerator pedal is used.", 133,
           OnMouse}),
    numberBox("Text6", General, {2160, 2760, 855, 315}),
    unitLabel("Label46", General, {3120, 2760, 1455, 315}),
    label("Label35", "Lower Gear Road Speed Limit:", General, {120, 3180, 1935, 435},
          {"The highest road speed allowed when the vehicle is operated in any gear below the "
           "transmission's highest gear.",
           102, OnMouse}),
    numberBox("Text9", General, {2160, 3240, 855, 315}),
    unitLabel("Label51", General, {3120, 3240, 1455, 315}),

    // Threshold options.
    label("Label48", nullptr, Threshold, {120, 360, WideLabel, 555},
          {"Engine Load Limit when no road speed sensor signal is detected.", 49, OnMouse}),
    numberBox("Text8", Threshold, {2520, 480, 735, 315},
              {"The valid range for the Engine Load Fault Threshold for NO road speed signal is "
               "20 to 100 %.",
               49}),
    unitLabel("Label49", Threshold, {3360, 480, 1215, 315}),
    label("Label50", nullptr, Threshold, {120, 960, WideLabel, 555},
          {"If a road speed sensor fails, engine load must exceed this number before the "
           "inactive vehicle speed fault is detected.",
           58, OnMouse}),
    numberBox("Text7", Threshold, {2520, 1080, 735, 315},
              {"The valid range for the Failed road speed Engine Power Limit is 10 to 100 %.", 58}),
    unitLabel("Label47", Threshold, {3360, 1080, 1215, 315}),
    label("Label37", "Battery low voltage fault threshold:", Threshold, {120, 1560, WideLabel, 555},
          {"If the engine is not running and the battery voltage drops below this threshold "
           "then a fault will be logged.",
           11, OnMouse}),
    numberBox(
        "Text10", Threshold, {2520, 1680, 735, 315},
        {"The valid range for the Battery Low Voltage Fault Threshold is 10 to 12 volts.", 11}),
    unitLabel("Label54", Threshold, {3360, 1680, 1215, 315}),
    label("Label30", "Alternator low voltage fault threshold:", Threshold,
          {120, 2160, WideLabel, 555},
          {"If the engine is running and the system voltage drops below this threshold then a "
           "fault will be logged.",
           9, OnMouse}),
    numberBox("Text3", Threshold, {2520, 2280, 735, 315},
              {"The valid range for the Alternator Low Voltage Fault Threshold is 10 to 12 "
               "volts.",
               9}),
    unitLabel("Label27", Threshold, {3360, 2280, 1215, 315}),
    label("Label32", "Alternator high voltage fault threshold:", Threshold,
          {120, 2820, WideLabel, 555},
          {"If the engine is running and the system voltage rises above this threshold then a "
           "fault will be logged.",
           8, OnMouse}),
    numberBox("Text4", Threshold, {2520, 2880, 735, 315},
              {"The valid range for the Alternator High Voltage Fault Threshold is 12 to 17 "
               "volts.",
               8}),
    unitLabel("Label31", Threshold, {3360, 2880, 1215, 315}),

    // Engine brake.
    label("lblEBEngage", "Engine Brake Engagement Delay in Cruise:", Brake,
          {120, 360, WideLabel, 555},
          {"Delta speed above cruise for engaging engine brake.", 236, OnMouse}),
    numberBox("txtEBEngage", Brake, {2520, 480, 735, 315}),
    unitLabel("lblEBEngageUnit", Brake, {3360, 480, 1215, 315}),
    label("lblEBDisengage", "Engine Brake Disengagement in Cruise:", Brake,
          {120, 960, WideLabel, 555},
          {"Delta speed above cruise for disengaging engine brake.", 237, OnMouse}),
    numberBox("txtEBDisengage", Brake, {2520, 1080, 735, 315}),
    unitLabel("lblEBDisengageUnit", Brake, {3360, 1080, 1215, 315}),

    // Sensor options.
    checkBox(
        "Check4", nullptr, Sensor, {120, 360, 3615, 315},
        {"This option activates or deactivates detection of road speed sensor signal loss.", 30}),
    checkBox("Check1", nullptr, Sensor, {120, 840, 3615, 315},
             {"Limit engine power to the preset power limit if no signal is received from the "
              "road speed sensor.",
              100}),
    checkBox("Check2", nullptr, Sensor, {120, 1320, 3615, 315},
             {"Limit engine power to preset fuel count number if there is an electrical fault in "
              "the circuit.",
              99}),

    // Driver incentive.
    label("lblDIIncrease", "Incentive Increase in Road Speed Limit:", Incentive,
          {120, 360, 1935, 555}),
    numberBox("txtDIIncrease", Incentive, {2160, 480, 735, 315}),
    unitLabel("lblDIIncreaseUnit", Incentive, {2940, 480, 855, 315}),
    label("lblDIDecrease", "Penalty Decrease in Road Speed Limit:", Incentive,
          {120, 960, 1935, 555}),
    numberBox("txtDIDecrease", Incentive, {2160, 1080, 735, 315}),
    unitLabel("lblDIDecreaseUnit", Incentive, {2940, 1080, 855, 315}),
    label("lblDIAdjust", "Speed Limit Adjustment Rate:", Incentive, {120, 1560, 1935, 555}),
    numberBox("txtDIAdjust", Incentive, {2160, 1680, 735, 315}),
    unitLabel("lblDIAdjustUnit", Incentive, {2940, 1680, 855, 315}),

    // Electronic torque limiting.
    label("Label6", "Customer Torque Limit:", Torque, {240, 420, 1815, 435},
          {"The valid range for the Customer Torque Limit is 500 to 2200 lb-ft (Default is "
           "2000).",
           208, OnMouse}),
    numberBox("txtCustTorqLimit", Torque, {2160, 480, 735, 315}),
    {.kind = Label,
     .name = "Label7",
     .parent = Torque,
     .rect = {2940, 480, 855, 315},
     .help = {"Data Programming History", KeepTopic, OnMouse}},
    label("Label8", "Customer Torque Limit Gear Ratio:", Torque, {240, 1020, 1815, 435},
          {"The valid range for the Customer Gear Ratio is 1 to 65 (Default is 1.00).", 209,
           OnMouse}),
    numberBox("txtCustGearRatio", Torque, {2160, 1080, 735, 315},
              {"The valid range for the Customer Gear Ratio is 1.00 to 65.00.", 215}),
    label("Label9", "Torque Limit Ramp-Up Time:", Torque, {240, 1620, 1815, 435},
          {"The valid range for the Torque RampUp Time is 1 to 10 sec (Default is 1 sec).", 210,
           OnMouse}),
    numberBox("txtTorqRampUpTime", Torque, {2160, 1680, 735, 315},
              {"The valid range for the Torque RampUp Time is 1 to 10 sec.", 216}),
    {.kind = Label,
     .name = "Label11",
     .caption = "sec",
     .parent = Torque,
     .rect = {2940, 1680, 855, 315}},
    checkBox("chkTorqLimitWithPTO", "Enable Torque Limit with PTO:", Torque, {240, 2280, 3495, 315},
             {"Check to enable torque limit with PTO .", 217}),
    checkBox("chkFltEnable", "Enable Fault if Incorrect Gear Ratio:", Torque,
             {240, 2640, 3495, 315},
             {"If enabled, fault will occur if the gear ratio is incorrect.", 218}),
};

// The boxes of the component block, in table order.
constexpr const char* BlockBoxes[] = {"Text11", "Text12", "Text5",  "Text6", "Text8", "Text9",
                                      "Text2",  "Text7",  "Text10", "Text3", "Text4"};
// Kept apart from BlockBoxes because only the full block is read with these values; they may be
// touched only from FullBlockStep on.
constexpr const char* TorqueBoxes[] = {"txtCustTorqLimit", "txtCustGearRatio", "txtTorqRampUpTime"};

// The check boxes of the block's 0/1 bytes (and the bonus word).
struct CheckField {
    const char* name;
    const tables::Parameter* parameter;
};
// The two torque check boxes are not listed, since the common path does not suit them:
// chkTorqLimitWithPTO is written as 0 when checked, and chkFltEnable depends on gearFaultGate_.
constexpr CheckField BlockChecks[] = {{"Check4", &VD::DetectSpeedSignalLoss},
                                      {"Check2", &VD::LimitPowerOnSensorFault},
                                      {"Check1", &VD::LimitPowerOnNoSpeedSignal},
                                      {"Check3", &VD::CruiseButtonBonus}};

// Parameter offsets count from the start of the table while block begins at BlockOffset, so the
// slice needs that base. The result is a copy and does not change when block is spliced later.
std::string bytesOf(const tables::Parameter& p, const std::string& block) {
    return std::string(tables::slice(p, block, VD::BlockOffset));
}

} // namespace

FrameLayout ProgVCP::frameLayout() {
    FrameLayout layout;
    layout.caption = "Program Vehicle Component Parameters";
    layout.heading = "Program Vehicle Component Parameters:";
    layout.headingName = "Label1";
    layout.saveTitle = "Vehicle Component Parameters";
    layout.dataType = 1;
    layout.cancelHelp = "Return to Main Menu";
    layout.buttonsTop = 5760;
    FramePanel panel;
    panel.left = 0;
    panel.top = 2400;
    panel.width = 9090;
    panel.height = 3255;
    // The content size follows from the control rows: the right column ends at 4920 + 3855 = 8775,
    // leaving 120 to the edge, and the engine brake frame ends at 8040 + 1680 = 9720, leaving 135.
    // The panel shows 3255 of that height at a time, so a frame added below needs a larger
    // contentHeight.
    panel.contentWidth = 8895;
    panel.contentHeight = 9855;
    panel.barLeft = 9120;
    panel.pageDownByControl = {{"cmdSaveExit", 4250, 5600},
                               {"cmdCancel", 4250, 5250},
                               {"PictureContent", 4250, 5250},
                               {"VScroll1", 4600, 6000}};
    layout.panel = panel;
    // Esc on a control moves the focus to Cancel; on Cancel it leaves.
    layout.escape = EscapeRule::FocusesCancel;
    // The notices stand over the working area: the whole panel is hidden while they show, so
    // the frames the loading hides stay hidden.
    return layout;
}

std::span<const ControlSpec> ProgVCP::controlTable() {
    return VcpControls;
}

ProgVCP::ProgVCP(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()) {
    setObjectName("ProgVCP");
    // Has to come first: everything below looks up by name the controls built here.
    buildControls(VcpControls);
    // The stored field has one byte for each character, so the limit is in characters that
    // Windows-1252 can hold. The box is the validator's parent and deletes it.
    box("Text1")->setValidator(new platform::Cp1252TextValidator(UnitIdLength, box("Text1")));
    // The control table carries English limits; they are replaced here by those of the units
    // shown. The free function needs its namespace, because the member numberRule hides it.
    const tables::Units shown = units();
    for (const VcpBox& b : vcpBoxes())
        numberRule(box(b.name)) = fleetid::numberRule(b, shown);
    setUnitCaptions();
    // Every editing control, so that the save tells which ones the technician changed; the
    // screen reads and writes its table itself.
    TableField edited;
    edited.table = VD::Entry;
    edited.offset = VD::BlockOffset;
    edited.length = VD::BlockLength;
    for (const ControlSpec& row : VcpControls) {
        if (row.kind == NumberBox || row.kind == CheckBox)
            edited.controls.push_back(control<QWidget>(row.name));
    }
    addField(std::move(edited));
    // The clicked signal comes from the technician only, not from setChecked. showBlock can
    // therefore set both boxes while loading without clearing Check1 or raising the cruise bonus
    // note.
    connect(check("Check4"), &QCheckBox::clicked, this, &ProgVCP::Check4_Click);
    connect(check("Check3"), &QCheckBox::clicked, this, &ProgVCP::Check3_Click);
    // Text6 and Text9 are linked, so leaving either one can rewrite Text9; the incentive increase
    // depends on a limit read from the module.
    setExitRule(box("Text6"), [this] { roadSpeedExit(); });
    setExitRule(box("Text9"), [this] { lowerGearExit(); });
    setExitRule(box("txtDIIncrease"), [this] { incentiveExit(); });
}

QLineEdit* ProgVCP::box(const QString& name) const {
    return control<QLineEdit>(name);
}

QCheckBox* ProgVCP::check(const QString& name) const {
    return control<QCheckBox>(name);
}

QGroupBox* ProgVCP::frame(const QString& name) const {
    return control<QGroupBox>(name);
}

QLabel* ProgVCP::label(const QString& name) const {
    return control<QLabel>(name);
}

bool ProgVCP::otherMake() const {
    return session::sessionState().InstalledComponents.OtherMakeEngine;
}

void ProgVCP::setUnitCaptions() {
    const tables::Units shown = units();
    const QString speed = QString::fromStdString(shown.names.Speed);
    const QString accel = QString::fromStdString(shown.names.Acceleration);
    const QString torque = QString::fromStdString(shown.names.Torque);
    label("Label57")->setText(QString::fromStdString(shown.names.RevsPerDistance));
    for (const char* name : {"Label46", "Label51", "lblEBEngageUnit", "lblEBDisengageUnit",
                             "lblDIIncreaseUnit", "lblDIDecreaseUnit"})
        label(name)->setText(speed);
    label("lblDIAdjustUnit")->setText(accel);
    label("Label47")->setText("%");
    label("Label49")->setText("%");
    for (const char* name : {"Label54", "Label27", "Label31"})
        label(name)->setText("volts");
    label("Label58")->setText("pulses/rev");
    label("Label7")->setText(torque);
    check("Check4")->setText("Detect loss of signal from " + speed + " sensor:");
    check("Check1")->setText("Limit power if no signal from " + speed + " sensor:");
    check("Check2")->setText("Limit power if elec. fault in " + speed + " sensor:");
    label("Label48")->setText("Engine load threshold for no " + speed + " signal:");
    label("Label50")->setText("Failed " + speed + " sensor engine power limit:");

    // Help lines whose ranges follow the units shown.
    const auto whole = [](double x) { return QString::number(session::RoundToInteger(x)); };
    // Speeds are multiplied by the distance factor, but tire size counts revolutions per distance
    // and is divided by it. With a factor of 1.609 the road speed range 40 to 100 becomes 64 to
    // 161, and the tire range 300 to 600 becomes 186 to 373.
    const double d = shown.factors.Distance;
    const double t = shown.factors.Torque;
    setHelp(
        box("Text12"),
        QString("The valid range for Tire Size is %1 to %2.").arg(whole(300 / d), whole(600 / d)),
        146);
    setHelp(box("Text6"),
            QString("The valid range for the Road Speed Limit is %1 to %2 %3.")
                .arg(whole(40 * d), whole(100 * d), speed),
            133);
    const QString unit = helpSpeedUnit(shown);
    // One decimal is kept even when it is 0, so 1 appears as "1.0"; with a factor of 1.609 the
    // upper limit 9 becomes 14.481 and appears as "14.5".
    const auto tenth = [](double x) {
        return QString::number(session::RoundToDecimals(x, 1), 'f', 1);
    };
    setHelp(box("txtEBEngage"),
            QString("The valid range for Engine Brake Engagement Delay in Cruise is %1 to %2 %3.")
                .arg(tenth(1 * d), tenth(10 * d), unit),
            236);
    setHelp(
        box("txtEBDisengage"),
        QString("The valid range for Engine Brake Disengagement Delay in Cruise is %1 to %2 %3.")
            .arg(tenth(0.5 * d), tenth(9 * d), unit),
        237);
    // Only the mouse line gets this general range. The focus line is set in applyRules, once the
    // limit read from the module is known.
    setHelp(box("txtDIIncrease"),
            QString("The valid range for Driver Incentive Increase in RSL is 0.0 to %1 %2.")
                .arg(tenth(20 * d), unit),
            238, OnMouse);
    setHelp(box("txtDIDecrease"),
            QString("The valid range for Driver Incentive Decrease in RSL is 0.0 to %1 %2.")
                .arg(tenth(20 * d), unit),
            239);
    setHelp(
        box("txtDIAdjust"),
        QString("The valid range for Driver Incentive Adjust in RSL is 0.0 to %1 %2 Per Second.")
            .arg(tenth(20 * d), unit),
        240);
    setHelp(box("txtCustTorqLimit"),
            QString("The valid range for the Customer Torque Limit is%1 to %2 %3.")
                .arg(whole(500 * t), whole(2200 * t), torque),
            214, OnFocus);
    setHelp(box("txtCustTorqLimit"),
            QString("The valid range for the Customer Torque Limit is %1 to %2 %3.")
                .arg(whole(500 * t), whole(2200 * t), torque),
            214, OnMouse);
    updateLowerGearHelp();
}

// The upper end of this range depends on the text now in Text6, so the line has to be set again
// whenever that text changes: after loading and when the road speed rule runs.
void ProgVCP::updateLowerGearHelp() {
    const tables::Units shown = units();
    const double d = shown.factors.Distance;
    setHelp(box("Text9"),
            QString("The valid range for the Lower Gear Road Speed Limit is %1 to %2 %3.")
                .arg(QString::number(session::RoundToInteger(40 * d)))
                .arg(lowerGearMaximum(boxValue(box("Text6")->text()), shown))
                .arg(QString::fromStdString(shown.names.Speed)),
            102);
}

// ---- Loading -----------------------------------------------------------------------------

bool ProgVCP::readFields() {
    // The Top 2 flag is the program's: an unreadable option byte leaves it as it is.
    auto& flags = session::sessionState().InstalledComponents;
    // The flag belongs to the session, not to this screen, and applyRules reads it to hide the
    // lower gear row. It is set before the block is read, so it holds even when the rest of the
    // loading fails.
    if (!fromStep(Top2Step)) {
        flags.Top2Installed = false;
    } else if (const auto top2 = readNow(tables::OptionData::Top2)) {
        flags.Top2Installed = tables::isOn(tables::OptionData::Top2, *top2);
    }

    // The step fixes the size of block_, and showBlock and blockToWrite repeat the same step test
    // before they use the torque values. All three tests have to agree, or a slice would reach
    // past the end of a short block.
    const int blockLength = fromStep(VD::FullBlockStep) ? VD::BlockLength : VD::ShortBlockLength;
    const session::TableText block =
        session::Get_From_Table(VD::Entry, VD::BlockOffset, blockLength);
    // A short reply counts as a failure, because the parameters are later cut out of block_ by
    // fixed offsets.
    if (!block || block.text.size() < static_cast<std::size_t>(blockLength))
        return false;
    block_ = block.text.substr(0, static_cast<std::size_t>(blockLength));

    // Empty means "not read in this loading". Without the reset, values of an earlier loading
    // would still be shown and written back.
    brakeRead_.reset();
    incentiveRead_.reset();
    incentiveLimit_.reset();
    if (fromStep(VD::WordsStep)) {
        const session::TableText brake = session::Get_From_Table(VD::Entry, BrakeOffset, 4);
        if (!brake || brake.text.size() < 4)
            return false;
        brakeRead_ = brake.text.substr(0, 4);
        const auto option = readNow(tables::OptionData::DriverIncentive);
        const auto fleet = readNow(tables::FleetData::DriverIncentive);
        if (!option || !fleet)
            return false;
        // The module's option and the fleet setting both have to be on: raw values 1 and 1 give 1,
        // while 1 and 0 give 0, and then the incentive words are neither read, shown nor written.
        const std::int64_t enabled =
            tables::rawValue(tables::OptionData::DriverIncentive, *option) &
            tables::rawValue(tables::FleetData::DriverIncentive, *fleet);
        if (enabled != 0) {
            const session::TableText words = session::Get_From_Table(VD::Entry, IncentiveOffset, 6);
            // The increase's limit, read once here.
            const auto vehicleLimit = readNow(tables::VehicleLimitData::RoadSpeedLimit);
            const auto cruiseMax = readNow(tables::FeatureControlData::CruiseMaxRoadSpeed);
            // With the incentive on, one missing value fails the whole loading, so the boxes are
            // not offered without their limit.
            if (!words || words.text.size() < 6 || !vehicleLimit || !cruiseMax)
                return false;
            incentiveRead_ = words.text.substr(0, 6);
            // The two stored speeds are passed as unsigned 16-bit counts. The result is in the
            // units shown, since applyRules prints it with the speed unit and incentiveExit
            // applies it to the text of the box.
            incentiveLimit_ = fleetid::incentiveLimit(
                static_cast<std::uint16_t>(
                    tables::rawValue(tables::VehicleLimitData::RoadSpeedLimit, *vehicleLimit)),
                static_cast<std::uint16_t>(
                    tables::rawValue(tables::FeatureControlData::CruiseMaxRoadSpeed, *cruiseMax)),
                units());
        }
    }

    gearFaultGate_.reset();
    // gearFaultGate_ has three states: empty when the entry was not read (a short block, another
    // make's engine or a failed read), false when it holds 0, and true otherwise. A failed read
    // here does not fail the loading.
    if (fromStep(VD::FullBlockStep) && !otherMake()) {
        // TakeWordLE takes its word from the reply to this read, so no other table read may come
        // between the two.
        if (session::Get_From_Table255(GearRatioGateEntry, 1, 2))
            gearFaultGate_ = session::TakeWordLE() != 0;
    }
    // The boxes are filled only after all required reads succeeded, so a failed loading changes
    // none of them.
    showBlock();
    return true;
}

void ProgVCP::showBlock() {
    const tables::Units shown = units();
    std::string id = platform::cp1252FieldToUtf8(bytesOf(VD::UnitId, block_));
    // Only blanks at the end go: "TRUCK 7" padded with blanks is shown as "TRUCK 7", its inner
    // blank kept.
    while (!id.empty() && id.back() == ' ')
        id.pop_back();
    box("Text1")->setText(QString::fromStdString(id));
    for (const char* name : BlockBoxes) {
        // The pointer is used without a test, so every name in BlockBoxes, and likewise in
        // TorqueBoxes, has to be one that vcpBox finds.
        const VcpBox& b = *vcpBox(name);
        box(name)->setText(shownText(b, bytesOf(*b.parameter, block_), shown));
    }
    for (const CheckField& c : BlockChecks)
        check(c.name)->setChecked(tables::isOn(*c.parameter, bytesOf(*c.parameter, block_)));
    if (fromStep(VD::FullBlockStep)) {
        for (const char* name : TorqueBoxes) {
            const VcpBox& b = *vcpBox(name);
            box(name)->setText(shownText(b, bytesOf(*b.parameter, block_), shown));
        }
        check("chkTorqLimitWithPTO")
            ->setChecked(
                tables::isOn(VD::TorqueLimitWithPto, bytesOf(VD::TorqueLimitWithPto, block_)));
        const std::string fault = bytesOf(VD::IncorrectGearRatioFault, block_);
        // An empty optional compares unequal to false, so with the entry not read the stored byte
        // is shown as it is. Only a gate read as 0 clears the box whatever the byte holds;
        // otherwise a byte of 1 checks it.
        check("chkFltEnable")
            ->setChecked(gearFaultGate_ != false && !fault.empty() && fault[0] == 1);
    }
    if (brakeRead_) {
        // brakeRead_ holds both words in table order: bytes 0 and 1 are the engagement, bytes 2
        // and 3 the disengagement.
        box("txtEBEngage")
            ->setText(shownText(*vcpBox("txtEBEngage"), brakeRead_->substr(0, 2), shown));
        box("txtEBDisengage")
            ->setText(shownText(*vcpBox("txtEBDisengage"), brakeRead_->substr(2, 2), shown));
    }
    if (incentiveRead_) {
        // The order has to match the words in the table, since the index gives the position:
        // txtDIAdjust, at index 2, takes bytes 4 and 5.
        const char* names[] = {"txtDIIncrease", "txtDIDecrease", "txtDIAdjust"};
        for (std::size_t i = 0; i < 3; ++i)
            box(names[i])->setText(
                shownText(*vcpBox(names[i]), incentiveRead_->substr(2 * i, 2), shown));
    }
}

void ProgVCP::applyRules() {
    const bool other = otherMake();
    // Carrier ratio, tire size and the three voltage boxes stay for another make's engine. The
    // hidden boxes keep the text loaded, so blockToWrite leaves their bytes as read unless a rule
    // changes them.
    if (other) {
        for (const char* name : {"Label46", "Label47", "Label49", "Label28", "Label51", "Label54",
                                 "Label27", "Label31", "Label58", "Label48", "Label50", "Label43",
                                 "Label26", "Label29", "Label35", "Label52"})
            label(name)->hide();
        for (const char* name : {"Check4", "Check1", "Check2", "Check3"})
            check(name)->hide();
        frame(Sensor)->hide();
        for (const char* name : {"Text1", "Text2", "Text5", "Text6", "Text7", "Text8", "Text9"})
            box(name)->hide();
        // The voltage rows move to the top of the threshold frame.
        const int tops[] = {360, 960, 1560};
        const char* labels[] = {"Label37", "Label30", "Label32"};
        const char* unitsShown[] = {"Label54", "Label27", "Label31"};
        const char* boxes[] = {"Text10", "Text3", "Text4"};
        for (std::size_t i = 0; i < 3; ++i) {
            platform::setGeometryTwips(label(labels[i]), 120, tops[i], WideLabel, 555);
            platform::setGeometryTwips(label(unitsShown[i]), 3360, tops[i], 1215, 315);
            platform::setGeometryTwips(box(boxes[i]), 2520, tops[i], 735, 315);
        }
    }
    const bool words = fromStep(VD::WordsStep);
    // Not final: the frame is hidden again below when the torque frame is not shown.
    frame(Brake)->setVisible(words);
    if (!words) // without the engine brake and incentive rows the panel ends sooner
        PictureContent()->resize(PictureContent()->width(), platform::twipsToPixels(ShortPanel));
    frame(Incentive)->setVisible(incentiveRead_.has_value());
    // Needs the block to be shown already, because the state comes from the box and not from
    // block_.
    const bool detect = check("Check4")->isChecked();
    check("Check1")->setEnabled(detect);
    check("Check2")->setEnabled(detect);
    if (session::sessionState().InstalledComponents.Top2Installed) {
        box("Text9")->hide();
        label("Label35")->hide();
        label("Label51")->hide();
    }
    const bool torque = fromStep(VD::FullBlockStep) && !other;
    frame(Torque)->setVisible(torque);
    // The engine brake therefore needs WordsStep, FullBlockStep and the maker's own engine.
    // checkBeforeSave and writeFields ask this frame whether it is hidden, so its visibility also
    // decides whether the brake boxes are checked and whether their edits are written.
    if (!torque)
        frame(Brake)->hide();
    // An empty gate does not equal true, so the box can be changed only when the entry was read
    // and is not 0.
    check("chkFltEnable")->setEnabled(gearFaultGate_ == true);
    updateLowerGearHelp();
    // Replaces only the focus line, with the limit worked out in readFields; the mouse line keeps
    // the general range from setUnitCaptions.
    if (incentiveLimit_) {
        setHelp(box("txtDIIncrease"),
                QString("The valid range for Driver Incentive Increase in RSL is 0.0 to %1 %2.")
                    .arg(numberText(*incentiveLimit_), helpSpeedUnit(units())),
                238, OnFocus);
    }
}

// ---- Rules -------------------------------------------------------------------------------

void ProgVCP::roadSpeedExit() {
    // The lower gear limit depends on the road speed limit, so its text is worked out again from
    // both boxes. The help line comes second because its upper end follows the new road speed.
    QLineEdit* lower = box("Text9");
    lower->setText(lowerGearAfterRoadSpeed(lower->text(), boxValue(box("Text6")->text())));
    updateLowerGearHelp();
}

void ProgVCP::lowerGearExit() {
    // The free function does the work and needs its namespace, because this method has the same
    // name and would be found first.
    QLineEdit* lower = box("Text9");
    lower->setText(fleetid::lowerGearExit(lower->text(), boxValue(box("Text6")->text()), units()));
}

void ProgVCP::incentiveExit() {
    // Without a limit the incentive frame is hidden and there is nothing to apply.
    if (incentiveLimit_) {
        QLineEdit* increase = box("txtDIIncrease");
        increase->setText(incentiveIncreaseExit(increase->text(), *incentiveLimit_));
    }
}

void ProgVCP::Check4_Click() {
    // Clearing Check4 also clears Check1, so a save stores both as off; checking Check4 again
    // makes Check1 available but does not bring its old state back.
    if (!check("Check4")->isChecked()) {
        check("Check1")->setChecked(false);
        check("Check1")->setEnabled(false);
    } else {
        check("Check1")->setEnabled(true);
    }
    check("Check2")->setEnabled(true);
}

void ProgVCP::Check3_Click() {
    // The note concerns switching the bonus off only. It informs and does not change the cruise
    // speed or the check box.
    if (check("Check3")->isChecked())
        return;
    platform::MsgBox("NOTE: It is possible that the current Cruise Max Road Speed is above the "
                     "Road Speed Limit.  To verify, select Program Cruise Control to set the "
                     "Cruise Max Road Speed to the value you require.",
                     "Cruise Button Bonus", platform::MsgBoxButtons::OK,
                     platform::MsgBoxIcon::Information);
}

bool ProgVCP::checkBeforeSave() {
    // The frame has run the own rule of every box the technician edited; the rules between
    // boxes follow, for the boxes they read that were edited.
    const bool roadSpeedEdited = edited(box("Text6"));
    // The road speed rule goes first because it can rewrite Text9, which lowerGearExit then has to
    // check against the new limit. For the same reason an edit of Text6 alone is enough to run
    // both.
    if (roadSpeedEdited)
        roadSpeedExit();
    if (roadSpeedEdited || edited(box("Text9")))
        lowerGearExit();
    if (edited(box("txtDIIncrease")))
        incentiveExit();
    // The pair is compared only when one of its boxes was edited, so stored values that would fail
    // the comparison do not block saving other changes on this screen.
    const bool brakeEdited = edited(box("txtEBEngage")) || edited(box("txtEBDisengage"));
    if (brakeRead_ && brakeEdited && !frame(Brake)->isHidden() &&
        !engineBrakeDelaysValid(box("txtEBEngage")->text(), box("txtEBDisengage")->text())) {
        platform::MsgBox("The value of Engine Brake Disengagement Delay in Cruise must be less "
                         "than the value of Engine Brake Engagement Delay in Cruise.",
                         "EB Disengagement Delay in Cruise", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Exclamation);
        box("txtEBDisengage")->setFocus();
        return false;
    }
    return true;
}

// ---- Saving ------------------------------------------------------------------------------

std::string ProgVCP::blockToWrite() const {
    const tables::Units shown = units();
    // Starting from a copy of the bytes read means that an unchanged field goes back byte for
    // byte, as do bytes that no control stands for, apart from the fillers set below.
    std::string block = block_;
    QLineEdit* id = box("Text1");
    if (changedSinceOpening(id)) {
        std::string bytes = platform::utf8ToCp1252(id->text().toStdString());
        // Makes the text exactly as long as the field: a 7-character ID in the 16-byte field gets
        // 9 pad bytes.
        bytes.resize(UnitIdLength, VD::UnitIdPad);
        tables::splice(VD::UnitId, block, VD::BlockOffset, bytes);
    }
    const auto put = [&](const char* name) {
        const VcpBox& b = *vcpBox(name);
        QLineEdit* edit = box(name);
        // An unchanged box is not converted back, because a value rounded for display could come
        // out as a different count than the one read.
        if (!changedSinceOpening(edit))
            return;
        const std::string read = bytesOf(*b.parameter, block);
        tables::splice(
            *b.parameter, block, VD::BlockOffset,
            tables::encodeRaw(*b.parameter, storedCounts(b, boxValue(edit->text()), shown), read));
    };
    for (const char* name : BlockBoxes)
        put(name);
    for (const CheckField& c : BlockChecks) {
        if (changedSinceOpening(check(c.name))) {
            tables::splice(*c.parameter, block, VD::BlockOffset,
                           tables::encodeRaw(*c.parameter, check(c.name)->isChecked() ? 1 : 0,
                                             bytesOf(*c.parameter, block)));
        }
    }
    // Done on every save, even when no control was changed. Filler offsets count from the start of
    // the table, so the offset BlockOffset itself is index 0 of the block.
    for (const int offset : VD::FillerOffsets)
        block[static_cast<std::size_t>(offset - VD::BlockOffset)] = VD::Filler;
    // Another make's engine: the torque limiting bytes stay as read.
    if (fromStep(VD::FullBlockStep) && !otherMake()) {
        for (const char* name : TorqueBoxes)
            put(name);
        // The stored byte is the reverse of the box: checked writes 0 and unchecked writes 1. The
        // fault box below works the other way, with 1 for checked.
        QCheckBox* withPto = check("chkTorqLimitWithPTO");
        if (changedSinceOpening(withPto)) {
            tables::splice(VD::TorqueLimitWithPto, block, VD::BlockOffset,
                           std::string(1, withPto->isChecked() ? '\0' : '\1'));
        }
        QCheckBox* fault = check("chkFltEnable");
        // A gate read as 0 forces the fault byte to 0 even if the box was not touched. With a gate
        // that is not 0 the byte follows the box, but only after a change. An empty gate matches
        // neither test, so the byte stays as read.
        if (gearFaultGate_ == false) {
            tables::splice(VD::IncorrectGearRatioFault, block, VD::BlockOffset,
                           std::string(1, '\0'));
        } else if (gearFaultGate_ == true && changedSinceOpening(fault)) {
            tables::splice(VD::IncorrectGearRatioFault, block, VD::BlockOffset,
                           std::string(1, fault->isChecked() ? '\1' : '\0'));
        }
    }
    return block;
}

std::string ProgVCP::wordToWrite(const char* name, const std::string& read) const {
    QLineEdit* edit = box(name);
    // Returning the word as read avoids a conversion to the units shown and back; the caller
    // writes the word in either case.
    if (!changedSinceOpening(edit))
        return read;
    const VcpBox& b = *vcpBox(name);
    return tables::encodeRaw(*b.parameter, storedCounts(b, boxValue(edit->text()), units()), read);
}

bool ProgVCP::writeFields() {
    std::string block = blockToWrite();
    // The writes stop at the first failure and the method returns false. What was sent before it
    // is not undone here, so a failed engine brake write leaves the new block in the table.
    if (!session::Write_To_Table(VD::Entry, VD::BlockOffset, static_cast<int>(block.size()), block))
        return false;
    // Without the engine brake words the step is below WordsStep, and readFields then reads no
    // incentive words either, so nothing is left to write.
    if (!brakeRead_)
        return true;
    // Hidden engine brake boxes (another make's engine) keep what was read.
    const bool brakeShown = !frame(Brake)->isHidden();
    std::string engage = brakeShown ? wordToWrite("txtEBEngage", brakeRead_->substr(0, 2))
                                    : brakeRead_->substr(0, 2);
    std::string disengage = brakeShown ? wordToWrite("txtEBDisengage", brakeRead_->substr(2, 2))
                                       : brakeRead_->substr(2, 2);
    if (!session::Write_To_Table(VD::Entry, BrakeOffset, 2, engage) ||
        !session::Write_To_Table(VD::Entry, BrakeOffset + 2, 2, disengage))
        return false;
    // The incentive words only when they were read.
    if (!incentiveRead_)
        return true;
    const char* names[] = {"txtDIIncrease", "txtDIDecrease", "txtDIAdjust"};
    for (std::size_t i = 0; i < 3; ++i) {
        std::string word = wordToWrite(names[i], incentiveRead_->substr(2 * i, 2));
        // Each word has its own write, at 66, 68 and 70 for i = 0, 1 and 2, the order in which
        // readFields received them.
        if (!session::Write_To_Table(VD::Entry, IncentiveOffset + 2 * static_cast<int>(i), 2, word))
            return false;
    }
    return true;
}

} // namespace qwl3::fleetid

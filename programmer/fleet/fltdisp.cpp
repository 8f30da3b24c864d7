#include "fleet/fltdisp.h"

#include "fleet/fleetvocabulary.h"
#include "fleet/fltdisprules.h"

#include "tables/fleetdata.h"
#include "tables/optiondata.h"
#include "tables/oxdprogrammingoptions.h"
#include "tables/unprotecteddata.h"

#include "session/dalform.h"
#include "session/sessionstate.h"

#include "clock/clock.h"
#include "forms/help.h"
#include "forms/keyfilters.h"
#include "forms/msgbox.h"
#include "forms/tabchain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

namespace qwl3 {

namespace {

namespace FD = tables::FleetData;
namespace OX = tables::OxdProgrammingOptions;
namespace OD = tables::OptionData;
namespace UD = tables::UnprotectedData;
using enum ControlKind;
using fleet::Box;

constexpr int PocActiveRamEntry = 731;
// The controls whose values the fuel economy gap message is about.
constexpr const char* GapControls[] = {"cboDrvInc", "Text1", "txtIncHys", "txtPenFE", "txtPenThld"};

// ---- The control table -------------------------------------------------------------------

ControlSpec frame(const char* name, const char* text, Twips rect, unsigned flags = 0) {
    return {.kind = Frame, .name = name, .caption = text, .rect = rect, .flags = flags};
}
ControlSpec check(const char* name, const char* text, const char* parent, Twips rect,
                  const char* help = nullptr, int topic = NoTopic) {
    return {.kind = CheckBox,
            .name = name,
            .caption = text,
            .parent = parent,
            .rect = rect,
            .help = {help, topic}};
}
ControlSpec label(const char* name, const char* text, const char* parent, Twips rect) {
    return {.kind = Label, .name = name, .caption = text, .parent = parent, .rect = rect};
}
ControlSpec list(const char* name, const char* parent, Twips rect) {
    return {.kind = ComboBox, .name = name, .parent = parent, .rect = rect};
}
ControlSpec box(const char* name, const char* parent, Twips rect) {
    return {.kind = NumberBox, .name = name, .parent = parent, .rect = rect};
}

constexpr int row(int i) {
    return 300 + 360 * i;
}
constexpr Twips wide(int i) {
    return {120, row(i), 4000, 315};
}
// A column of captions with a box and a unit to their right.
struct Column {
    int left;
    int captionWidth;
    int unitWidth = 800;
};
constexpr Column TripColumn{120, 3400, 700};
constexpr Column OverspeedLeft{120, 2700};
constexpr Column OverspeedRight{4560, 2500};
// The trip lists, each below its caption.
constexpr int ListLeft = 5400;

constexpr Twips captionAt(Column c, int i) {
    return {c.left, row(i), c.captionWidth, 315};
}
constexpr Twips boxAt(Column c, int i) {
    return {c.left + c.captionWidth + 50, row(i), 735, 315};
}
constexpr Twips unitAt(Column c, int i) {
    return {c.left + c.captionWidth + 830, row(i), c.unitWidth, 315};
}
constexpr Twips listCaptionAt(int i) {
    return {ListLeft, row(2 * i), 3300, 315};
}
constexpr Twips listAt(int i) {
    return {ListLeft, row(2 * i + 1), 2700, 315};
}

const ControlSpec Controls[] = {
    {.kind = Label,
     .name = "Label10",
     .caption = "Fleet Display and Trip Parameters:",
     .rect = {120, 0, 4000, 255}}, // above the frame's line at 240
    frame("Frame1", "Display Options:", {120, 360, 4335, 3015}),
    label("Label1", "Vehicle display type:", "Frame1", {120, row(0), 1870, 315}),
    list("Combo1", "Frame1", {2040, row(0), 2175, 315}),
    check("Check1", "Advance to next trip via display:", "Frame1", wide(1),
          "Permits the driver to advance to the next trip via the Driver Information Display.", 1),
    check("Check2", "Reset Quenbar via O.X.D.:", "Frame1", wide(2),
          "Permits the driver to reset the Quenbar trip information via the Driver Information "
          "Display.",
          130),
    check("Check3", "Reset maintenance via O.X.D.:", "Frame1", wide(3),
          "Permits the driver to reset maintenance via the O.X.D.", 132),
    check("Check4", "Reset driver trip via O.X.D.:", "Frame1", wide(4),
          "Permits the driver to reset the trip information via the Driver Information Display.",
          130),
    check("Check5", "Display trip information on the O.X.D.:", "Frame1", wide(5),
          "When selected, trip information will be displayed on the O.X.D.", 31),
    check("chkEnableSwSpotOXD", "Enable Sweet Spot Indicator on O.X.D.", "Frame1", wide(6)),

    frame("frmOXDProgramming", "Parameters Programmed via O.X.D.", {4560, 360, 4335, 1335}),
    label("lblOXDOptions", "Programming Options:", "frmOXDProgramming", {120, row(0), 1650, 315}),
    list("cboOXDOptions", "frmOXDProgramming", {1800, row(0), 2400, 315}),
    {.kind = Label,
     .name = "lblUndefined",
     .caption = "Currently UNDEFINED",
     .parent = "frmOXDProgramming",
     .rect = {1800, row(1), 2400, 315},
     .flags = Hidden},

    frame("fraMaintenance", "Sentrix Parameters:", {4560, 1800, 4335, 1575}, Hidden),
    check("chkResetviaSwitch", "Reset Predictive Oil Change via Override Switch", "fraMaintenance",
          wide(0), "Allows reset of Predictive Oil Change using Override Switch.", 227),
    check("chkSentrix", " Sentrix Enabled", "fraMaintenance", wide(1),
          "Enable/disable Sentrix maintenance function.", 228),
    label("lblSentrixThld", " Sentrix Low Fuel Level  Warning Threshold", "fraMaintenance",
          {120, row(2), 3200, 315}),
    {.kind = NumberBox,
     .name = "txtSentrixThld",
     .parent = "fraMaintenance",
     .rect = {3360, row(2), 500, 315},
     .help = {"The valid range for this field is 1 to 50%.", 229}},
    label("lblThld", "%", "fraMaintenance", {3900, row(2), 300, 315}),
    check("Check7", "Request driver name at every start-up?", nullptr, {4680, 3480, 4000, 315},
          "If checked, the O.X.D. will prompt the driver to enter his name or ID every time the "
          "vehicle is started.",
          129),

    frame("Frame3", nullptr, {120, 3900, 8775, 3300}),
    label("Label4", "Fleet MPG target:", "Frame3", captionAt(TripColumn, 0)),
    box("Text1", "Frame3", boxAt(TripColumn, 0)),
    label("Label5", nullptr, "Frame3", unitAt(TripColumn, 0)),
    label("lblDrvInc", "Driver Incentive:", "Frame3", captionAt(TripColumn, 1)),
    list("cboDrvInc", "Frame3",
         {TripColumn.left + TripColumn.captionWidth + 50, row(1), 1780, 315}),
    label("lblIncHys", "Incentive-to-Base Hysteresis:", "Frame3", captionAt(TripColumn, 2)),
    box("txtIncHys", "Frame3", boxAt(TripColumn, 2)),
    label("lblIncHysUnits", nullptr, "Frame3", unitAt(TripColumn, 2)),
    label("lblPenFE", "Fleet Fuel Economy Penalty Threshold:", "Frame3", captionAt(TripColumn, 3)),
    box("txtPenFE", "Frame3", boxAt(TripColumn, 3)),
    label("lblPenFEUnits", nullptr, "Frame3", unitAt(TripColumn, 3)),
    label("lblPenThld", "Penalty-to-Base Hysteresis:", "Frame3", captionAt(TripColumn, 4)),
    box("txtPenThld", "Frame3", boxAt(TripColumn, 4)),
    label("lblPenThldUnits", nullptr, "Frame3", unitAt(TripColumn, 4)),
    label("lblSample", "Incentive/Penalty Fuel Economy Sample Size:", "Frame3",
          captionAt(TripColumn, 5)),
    box("txtSample", "Frame3", boxAt(TripColumn, 5)),
    label("lblSampleUnits", nullptr, "Frame3", unitAt(TripColumn, 5)),
    label("Label6", "Data save mode:", "Frame3", listCaptionAt(0)),
    list("Combo4", "Frame3", listAt(0)),
    label("Label8", "Idle data type on O.X.D.:", "Frame3", listCaptionAt(1)),
    list("Combo6", "Frame3", listAt(1)),
    label("Label9", "Source of driver name for the trip:", "Frame3", listCaptionAt(2)),
    list("Combo7", "Frame3", listAt(2)),
    label("Label12", "Length of driver entered trip code:", "Frame3", listCaptionAt(3)),
    list("Combo10", "Frame3", listAt(3)),

    frame("Frame5", "Maintenance Reminder Broadcast Schedule:", {120, 7320, 4695, 2535}),
    check("Check8", nullptr, "Frame5", wide(0)),
    check("Check9", nullptr, "Frame5", wide(1)),
    check("Check10", nullptr, "Frame5", wide(2)),
    check("Check11", nullptr, "Frame5", wide(3)),
    check("Check12", nullptr, "Frame5", wide(4)),
    check("Check13", nullptr, "Frame5", wide(5)),
    check("Check6", "Blackout enabled:", nullptr, {5040, 7320, 3000, 315},
          "Enables the Blackout Start and Stop Times.", 12),
    frame("Frame2", "Blackout Options:", {5040, 7760, 3855, 1755}),
    label("Label2", "Alert blackout start time:  (local time)", "Frame2", {120, row(0), 3600, 315}),
    list("Combo2", "Frame2", {120, row(1), 1800, 315}),
    label("Label3", "Alert blackout stop time:  (local time)", "Frame2", {120, row(2), 3600, 315}),
    list("Combo3", "Frame2", {120, row(3), 1800, 315}),

    frame("Frame4", "Overspeed Options:", {120, 9980, 8775, 1800}),
    label("Label23", "Engine overspeed company limit:", "Frame4", captionAt(OverspeedLeft, 0)),
    box("Text2", "Frame4", boxAt(OverspeedLeft, 0)),
    label("Label26", "rpm", "Frame4", unitAt(OverspeedLeft, 0)),
    label("Label27", "Engine overspeed logging (severe):", "Frame4", captionAt(OverspeedLeft, 1)),
    box("Text3", "Frame4", boxAt(OverspeedLeft, 1)),
    label("Label28", "rpm", "Frame4", unitAt(OverspeedLeft, 1)),
    label("Label29", "Engine overspeed logging with fuel:", "Frame4", captionAt(OverspeedLeft, 2)),
    box("Text4", "Frame4", boxAt(OverspeedLeft, 2)),
    label("Label30", "rpm", "Frame4", unitAt(OverspeedLeft, 2)),
    label("Label31", "Vehicle overspeed logging with fuel:", "Frame4", captionAt(OverspeedLeft, 3)),
    box("Text5", "Frame4", boxAt(OverspeedLeft, 3)),
    label("Label32", nullptr, "Frame4", unitAt(OverspeedLeft, 3)),
    label("Label33", "Vehicle overspeed all conditions:", "Frame4", captionAt(OverspeedRight, 0)),
    box("Text6", "Frame4", boxAt(OverspeedRight, 0)),
    label("Label34", nullptr, "Frame4", unitAt(OverspeedRight, 0)),
    label("Label35", "Idle logging delay:", "Frame4", captionAt(OverspeedRight, 1)),
    box("Text7", "Frame4", boxAt(OverspeedRight, 1)),
    label("Label36", "mins", "Frame4", unitAt(OverspeedRight, 1)),
    label("Label37", "Hard braking threshold:", "Frame4", captionAt(OverspeedRight, 2)),
    box("Text8", "Frame4", boxAt(OverspeedRight, 2)),
    label("Label38", nullptr, "Frame4", unitAt(OverspeedRight, 2)),
    label("Label39", "Traction loss threshold:", "Frame4", captionAt(OverspeedRight, 3)),
    box("Text9", "Frame4", boxAt(OverspeedRight, 3)),
    label("Label40", nullptr, "Frame4", unitAt(OverspeedRight, 3)),

    frame("Frame6", "Customer Parameters:", {120, 11900, 8775, 1455}),
    label("lblDataType", "Data Type", "Frame6", {2040, 300, 1800, 255}),
    label("lblValue", "Data Value", "Frame6", {4000, 300, 1500, 255}),
    label("lblECUValue", "Scaled Value in K-DOR", "Frame6", {5700, 300, 2500, 255}),
    label("Label7", "Customer Parameter 1:", "Frame6", {120, 600, 1850, 315}),
    list("cboParam1", "Frame6", {2040, 600, 1800, 315}),
    box("Text10", "Frame6", {4000, 600, 1500, 315}),
    label("lblParam1", nullptr, "Frame6", {5700, 600, 1500, 315}),
    label("Label20", "Customer Parameter 2:", "Frame6", {120, 1000, 1850, 315}),
    list("cboParam2", "Frame6", {2040, 1000, 1800, 315}),
    box("Text11", "Frame6", {4000, 1000, 1500, 315}),
    label("lblParam2", nullptr, "Frame6", {5700, 1000, 1500, 315}),
};

// The boxes with a conversion, with the field each edits.
struct BoxRule {
    const char* name;
    Box box;
};
constexpr BoxRule BoxRules[] = {
    {"Text1", Box::Economy},        {"Text2", Box::EngineSpeed},
    {"Text3", Box::EngineSpeed},    {"Text4", Box::FuelledEngineSpeed},
    {"Text5", Box::RoadSpeed},      {"Text6", Box::RoadSpeed},
    {"Text7", Box::IdleDelay},      {"Text8", Box::HardBraking},
    {"Text9", Box::TractionLoss},   {"txtIncHys", Box::Hysteresis},
    {"txtPenFE", Box::Economy},     {"txtPenThld", Box::Hysteresis},
    {"txtSample", Box::SampleSize},
};

// The keys each box takes.
struct BoxKeyRule {
    const char* name;
    fleet::BoxKeys keys;
};
constexpr BoxKeyRule KeyRules[] = {
    {"Text1", {fleet::Keys::Decimal, 5}},     {"txtIncHys", {fleet::Keys::Decimal, 5}},
    {"txtPenFE", {fleet::Keys::Decimal, 5}},  {"txtPenThld", {fleet::Keys::Decimal, 5}},
    {"txtSample", {fleet::Keys::Decimal, 5}}, {"Text2", {fleet::Keys::Digits, 4}},
    {"Text3", {fleet::Keys::Digits, 4}},      {"Text4", {fleet::Keys::Digits, 4}},
    {"Text5", {fleet::Keys::Digits, 3}},      {"Text6", {fleet::Keys::Digits, 3}},
    {"Text7", {fleet::Keys::Digits, 4}},      {"Text8", {fleet::Keys::SignedDigits, 3}},
    {"Text9", {fleet::Keys::Digits, 2}},      {"Text10", {fleet::Keys::Digits, 7}},
    {"Text11", {fleet::Keys::Digits, 7}},     {"txtSentrixThld", {fleet::Keys::Digits, 3}},
};

std::optional<fleet::BoxKeys> keysOf(const QObject* o) {
    for (const BoxKeyRule& r : KeyRules)
        if (o->objectName() == QLatin1String(r.name))
            return r.keys;
    return std::nullopt;
}

std::optional<Box> boxRuleOf(const QObject* o) {
    for (const BoxRule& r : BoxRules)
        if (o->objectName() == QLatin1String(r.name))
            return r.box;
    return std::nullopt;
}

TableField tableField(int table, int offset, int length) {
    TableField f;
    f.table = table;
    f.offset = offset;
    f.length = length;
    return f;
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

std::string word(std::int64_t value) {
    const auto w = static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, -32768, 65535));
    return {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
}

int wordOf(const std::string& b, std::size_t at = 0) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
}

// Sets a list to a stored code's entry; a code without one gets an "Unknown (n)" entry at the
// end, so that the value is shown and, left alone, written back as read.
void selectCode(QComboBox* combo, int index, int count, int code) {
    while (combo->count() > count)
        combo->removeItem(combo->count() - 1);
    if (index >= 0 && index < count) {
        combo->setCurrentIndex(index);
    } else {
        combo->addItem(qs(fleet::unknownCodeText(code)));
        combo->setCurrentIndex(count);
    }
}

// Hints shown only while the pointer is over the control.
struct MouseHint {
    const char* name;
    const char* text;
    int topic;
};
constexpr MouseHint MouseHints[] = {
    {"Label1", "Tells K-DOR if there is a driver display and, if so, the type of display.", 151},
    {"Label2", "The driver will be NOT be alerted of events after this time.", 4},
    {"Label3",
     "The driver will be alerted of events after this time.  (Alerts ocurring during blackout "
     "period appear as well.)",
     5},
    {"Frame5", "Determines when maintenance alert reminders will be broadcast.", 104},
    {"chkEnableSwSpotOXD",
     "When selected, the Sweet Spot information will be displayed on the O.X.D.", 31},
    {"Label23",
     "The engine speed above which both time and event occurrences will be logged.  (Tracks "
     "driver performance.)",
     53},
    {"Label27",
     "The engine speed above which both time and event occurrences will be logged.  (Tracks "
     "excessive overspeeds.)",
     51},
    {"Label29",
     "The engine speed (with driver requesting fuel) above which both time and event "
     "occurrences will be logged.",
     52},
    {"Label31",
     "The vehicle speed (with driver requesting fuel) above which both time and event "
     "occurrences will be logged.",
     153},
    {"Label33",
     "The vehicle speed (regardless of driver fuel demands) above which both time and event "
     "occurrences will be logged.",
     152},
    {"Label35", "This is the delay used to log Qualified Idle Time and Fuel to TRIP SUMMARY", 83},
    {"Label37", "If the vehicle deceleration exceeds this value than the event will be recorded.",
     79},
    {"Label39", "If the vehicle acceleration exceeds this value then the event will be recorded.",
     147},
    {"Frame6", "For fleets to set thresholds for Custom Defined Statements", 25},
    {"Label4", "Fleet fuel economy target.", 59},
    {"Label6", "Specifies how trip and trip segment data are handled after the last trip.", 26},
    {"Label8", "Specifies how Total Idle Time and Fuel are displayed on the J1587 line.", 82},
    {"Label9", "Specify way in which a driver can be identified.", 140},
    {"Label12",
     "If the driver code is to be entered for a trip you must enter the maximum number of "
     "characters in any possible code.",
     KeepTopic},
    {"lblDrvInc", "Customer Driver Incentive type.", 245},
    {"lblIncHys", "Incentive-to-Base Hysteresis.", 246},
    {"lblPenFE", "Fleet Fuel Economy Penalty Threshold.", 247},
    {"lblPenThld", "Penalty-to-Base Hysteresis.", 248},
    {"lblSample", "Incentive/Penalty Fuel Economy Sample Size.", 249},
};

// The incentive boxes: a focus hint and a mouse hint, in English units whatever the system.
struct IncentiveHint {
    const char* name;
    const char* range;
    int topic;
};
constexpr IncentiveHint IncentiveHints[] = {
    {"txtIncHys", "0.05 to 0.5 MPG.", 246},
    {"txtPenFE", "0 to 25 MPG.", 247},
    {"txtPenThld", "0.05 to 0.5 MPG.", 248},
    {"txtSample", "20 to 250 miles.", 249},
};

} // namespace

FrameLayout FltDisp::frameLayout() {
    FrameLayout layout;
    layout.caption = QStringLiteral("Fleet Display and Trip Parameters");
    layout.saveTitle = QStringLiteral("Fleet Display and Trip Parameters");
    layout.dataType = 3;
    layout.cancelHelp = QStringLiteral("Return to the Fleet Menu");
    layout.panel = FramePanel{.top = 2400,
                              .width = 9015,
                              .height = 3135,
                              .contentWidth = 9000,
                              .contentHeight = 13500,
                              .barLeft = 9160};
    return layout;
}

std::span<const ControlSpec> FltDisp::controlTable() {
    return Controls;
}

QCheckBox* FltDisp::check(const QString& name) const {
    return control<QCheckBox>(name);
}
QComboBox* FltDisp::combo(const QString& name) const {
    return control<QComboBox>(name);
}
QLineEdit* FltDisp::box(const QString& name) const {
    return control<QLineEdit>(name);
}
QLabel* FltDisp::label(const QString& name) const {
    return control<QLabel>(name);
}

FltDisp::FltDisp(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()) {
    setObjectName("FltDisp");
    buildControls(Controls);
    step_ = step();
    zone_ = fleet::zoneHours(-platform::utcOffsetSeconds(platform::utcNowSeconds()));
    const tables::Units u = units();

    // Unit captions and the lists, as the screen loads.
    label("Label4")->setText("Fleet fuel economy target:");
    for (const char* n : {"Label5", "lblIncHysUnits", "lblPenFEUnits", "lblPenThldUnits"})
        label(n)->setText(qs(u.names.Economy));
    label("lblSampleUnits")->setText(qs(u.names.Distance));
    for (const char* n : {"Label32", "Label34"})
        label(n)->setText(qs(u.names.Speed));
    for (const char* n : {"Label38", "Label40"})
        label(n)->setText(qs(u.names.Speed + "/sec"));
    for (int bit = 0; bit < 6; ++bit)
        check(QString("Check%1").arg(8 + bit))->setText(qs(fleet::broadcastCaption(bit, zone_)));

    combo("Combo1")->addItems({"NONE", "Dashvue"});
    if (step_ >= 16)
        combo("Combo1")->addItem("O.X.D.");
    for (const char* n : {"Combo2", "Combo3"})
        for (int h = 0; h < 24; ++h)
            combo(n)->addItem(qs(fleet::hourItem(h)));
    combo("Combo4")->addItems({"Wrap Around", "Stop After Last Trip", "Leave Last Trip Open"});
    combo("Combo6")->addItems({"Total Idle", step_ >= 69 ? "" : "True Idle", "Qualified Idle"});
    combo("Combo7")->addItems({"Do Not Attach a Name to a Trip", "Use Theft Deterrence ID",
                               "Use the List of Names", "Use a Driver Entered Code"});
    for (int i = 1; i <= 10; ++i)
        combo("Combo10")->addItem(QString::number(i));
    for (const std::string_view m : fleet::DriverIncentiveModeTexts)
        combo("cboDrvInc")
            ->addItem(QString::fromLatin1(m.data(), static_cast<qsizetype>(m.size())));
    for (const char* item : fleet::OxdOptionItems)
        combo("cboOXDOptions")->addItem(item);
    for (const char* n : {"cboParam1", "cboParam2"}) {
        for (const char* item : fleet::DataTypeItems)
            combo(n)->addItem(item);
        combo(n)->setCurrentIndex(-1);
    }
    box("Text10")->setEnabled(false);
    box("Text11")->setEnabled(false);

    // Tab order: the trip lists follow the fuel economy target; the overspeed boxes and the
    // customer parameters run in rows, lists before boxes; the incentive controls come last.
    const auto chain = [this](std::initializer_list<const char*> names) {
        std::vector<QWidget*> order;
        for (const char* n : names)
            order.push_back(control<QWidget>(n));
        platform::setTabChain(order);
    };
    chain({"Text1", "Combo4", "Combo6", "Combo7", "Combo10"});
    chain({"Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8", "Text9", "cboParam1",
           "cboParam2", "Text10", "Text11", "cboDrvInc", "txtIncHys", "txtPenFE", "txtPenThld",
           "txtSample"});

    if (step_ < 69) {
        for (const char* n : {"lblDrvInc", "cboDrvInc", "lblIncHys", "txtIncHys", "lblIncHysUnits",
                              "lblPenFE", "txtPenFE", "lblPenFEUnits", "lblPenThld", "txtPenThld",
                              "lblPenThldUnits", "lblSample", "txtSample", "lblSampleUnits"})
            control<QWidget>(n)->hide();
    }
    if (step_ < 28) {
        check("chkEnableSwSpotOXD")->hide();
        combo("cboOXDOptions")->setEnabled(false);
        control<QWidget>("frmOXDProgramming")->hide();
    }
    if (step_ >= 36)
        control<QWidget>("fraMaintenance")->show();

    onPick(combo("Combo1"), [this](int) { displayType_Click(); });
    connect(check("Check6"), &QCheckBox::toggled, this, &FltDisp::blackout_Click);
    connect(check("chkSentrix"), &QCheckBox::toggled, this, &FltDisp::sentrix_Click);
    connect(check("chkEnableSwSpotOXD"), &QCheckBox::toggled, this, [this] {
        SSPanel1()->setText(
            "When selected, the Sweet Spot information will be displayed on the O.X.D.");
        platform::setHelpContextId(this, 223);
    });
    connect(combo("Combo7"), &QComboBox::currentIndexChanged, this, &FltDisp::nameSource_Click);
    onPick(combo("cboDrvInc"), [this](int) { mode_Click(); });
    onPick(combo("cboOXDOptions"), [this](int index) {
        label("lblUndefined")->setVisible(index < 0);
        if (index == 2)
            check("Check3")->setChecked(true);
    });
    connect(check("Check3"), &QCheckBox::toggled, this, [this](bool on) {
        if (!on && !loading_ && combo("cboOXDOptions")->currentIndex() == 2 &&
            combo("Combo1")->currentIndex() == 2) {
            platform::MsgBox("Maintenance Reset via O.X.D. is included with the O.X.D. "
                             "Owner/Operator Programming Group.",
                             "Maintenance Reset via O.X.D.");
            check("Check3")->setChecked(true);
        }
    });
    onPick(combo("cboParam1"), [this](int) { dataType_Click(1); });
    onPick(combo("cboParam2"), [this](int) { dataType_Click(2); });
    // A box left after typing gets its check, whatever text it holds.
    const auto exitRule = [this](QLineEdit* b) {
        b->installEventFilter(this);
        setExitRule(b, [this, b] { leaveBox(b); });
    };
    for (const BoxRule& r : BoxRules)
        exitRule(box(r.name));
    for (const char* n : {"txtSentrixThld", "Text10", "Text11"})
        exitRule(box(n));
    addFields();
    addHints();
}

void FltDisp::onPick(QComboBox* list, std::function<void(int)> rule) {
    connect(list, &QComboBox::activated, this, [this, list, rule = std::move(rule)](int index) {
        const auto it = picked_.find(list);
        if (it != picked_.end() && it->second == index)
            return;
        picked_[list] = index;
        rule(index);
    });
}

int FltDisp::byteField(int offset, QWidget* control, std::function<bool()> when,
                       std::function<void(std::uint8_t)> decode,
                       std::function<std::uint8_t(std::uint8_t)> encode) {
    TableField f;
    f.table = FD::Entry;
    f.offset = offset;
    f.length = 1;
    f.when = std::move(when);
    f.decode = [decode](const std::string& b) { decode(static_cast<std::uint8_t>(b[0])); };
    f.encode = [encode](const std::string& read) {
        const std::uint8_t was = read.empty() ? 0 : static_cast<std::uint8_t>(read[0]);
        return std::string(1, static_cast<char>(encode(was)));
    };
    if (control)
        f.controls = {control};
    return addField(std::move(f));
}

int FltDisp::wordField(int offset, QLineEdit* b, int kind, std::function<bool()> when) {
    const auto rule = static_cast<Box>(kind);
    TableField f;
    f.table = FD::Entry;
    f.offset = offset;
    f.length = 2;
    f.when = std::move(when);
    const bool isSigned = rule == Box::HardBraking;
    f.decode = [this, b, rule, isSigned](const std::string& bytes) {
        int raw = wordOf(bytes);
        if (isSigned && raw > 32767)
            raw -= 65536;
        b->setText(qs(fleet::shortText(fleet::shown(rule, raw, units()))));
    };
    f.encode = [this, b, rule](const std::string&) {
        return word(fleet::stored(rule, fleet::leadingNumber(b->text().toStdString()), units()));
    };
    f.controls = {b};
    return addField(std::move(f));
}

void FltDisp::addFields() {
    const auto from = [this](int first) { return [this, first] { return step_ >= first; }; };
    const auto always = std::function<bool()>{};
    auto& order = writeOrder_;
    const auto bit = [](std::uint8_t byte, int n, bool on) {
        return static_cast<std::uint8_t>(on ? byte | (1u << n) : byte & ~(1u << n));
    };
    const auto checkByte = [this](const char* name) {
        return [this, name](std::uint8_t) -> std::uint8_t { return check(name)->isChecked(); };
    };

    // The incentive mode, read first as the screen opens.
    const int mode = byteField(
        FD::DriverIncentive.offset, combo("cboDrvInc"), from(69),
        [this](std::uint8_t v) { selectCode(combo("cboDrvInc"), v, 4, v); },
        [this](std::uint8_t) {
            return static_cast<std::uint8_t>(combo("cboDrvInc")->currentIndex());
        });
    const int display = byteField(
        FD::VehicleDisplayType.offset, combo("Combo1"), always,
        [this](std::uint8_t v) { selectCode(combo("Combo1"), v, step_ >= 16 ? 3 : 2, v); },
        [this](std::uint8_t) {
            return static_cast<std::uint8_t>(combo("Combo1")->currentIndex());
        });
    const int saveMode = byteField(
        FD::DataSaveMode.offset, combo("Combo4"), always,
        [this](std::uint8_t v) {
            if (v == 0)
                combo("Combo4")->setCurrentIndex(-1);
            else
                selectCode(combo("Combo4"), v - 1, 3, v);
        },
        [this](std::uint8_t) {
            return static_cast<std::uint8_t>(combo("Combo4")->currentIndex() + 1);
        });
    // Display reset options: bit 1 always, bits 0 and 2 from step 16; the others kept.
    TableField resets;
    resets.table = FD::Entry;
    resets.offset = FD::AdvanceTripViaDisplay.offset;
    resets.length = 1;
    resets.decode = [this](const std::string& b) {
        const auto v = static_cast<std::uint8_t>(b[0]);
        check("Check1")->setChecked(v & 0x02);
        check("Check2")->setChecked(step_ >= 16 && (v & 0x04));
        check("Check4")->setChecked(step_ >= 16 && (v & 0x01));
    };
    resets.encode = [this, bit](const std::string& read) {
        auto v = static_cast<std::uint8_t>(read.empty() ? 0 : read[0]);
        v = bit(v, 1, check("Check1")->isChecked());
        if (step_ >= 16) {
            v = bit(v, 2, check("Check2")->isChecked());
            v = bit(v, 0, check("Check4")->isChecked());
        }
        return std::string(1, static_cast<char>(v));
    };
    resets.controls = {check("Check1"), check("Check2"), check("Check4")};
    const int resetField = addField(std::move(resets));
    const int maint = byteField(
        FD::ResetMaintenanceViaOxd.offset, check("Check3"), from(16),
        [this](std::uint8_t v) { check("Check3")->setChecked(v); }, checkByte("Check3"));
    const int tripInfo = byteField(
        FD::TripInfoOnOxd.offset, check("Check5"), from(16),
        [this](std::uint8_t v) { check("Check5")->setChecked(v); }, checkByte("Check5"));
    const int sweet = byteField(
        FD::SweetSpotIndicator.offset, check("chkEnableSwSpotOXD"), from(28),
        [this](std::uint8_t v) { check("chkEnableSwSpotOXD")->setChecked(v != 1); },
        [this](std::uint8_t) -> std::uint8_t {
            return check("chkEnableSwSpotOXD")->isChecked() ? 0 : 1;
        });
    TableField oxd;
    oxd.table = OX::Entry;
    oxd.offset = OX::OxdProgrammingMask.offset;
    oxd.length = 2;
    oxd.when = from(28);
    oxd.decode = [this](const std::string& b) {
        const auto index = fleet::oxdOptionIndex(static_cast<std::uint16_t>(wordOf(b)));
        combo("cboOXDOptions")->setCurrentIndex(index.value_or(-1));
        label("lblUndefined")->setVisible(!index);
    };
    oxd.encode = [this](const std::string&) {
        return word(fleet::oxdMask(combo("cboOXDOptions")->currentIndex()));
    };
    oxd.controls = {combo("cboOXDOptions")};
    oxdField_ = addField(std::move(oxd));

    // The Sentrix and Predictive Oil Change gates (read only), then their fields.
    TableField option72 = tableField(OD::Entry, OD::PredictiveOilChange.offset, 1);
    option72.when = from(36);
    option72.decode = [this](const std::string& b) { option72_ = static_cast<std::uint8_t>(b[0]); };
    addField(std::move(option72));
    TableField fleetPoc = tableField(UD::Entry, UD::FleetPredictiveOilChange.offset, 1);
    fleetPoc.when = [this] { return step_ >= 36 && option72_ == 1 && ram731_ == 1; };
    fleetPoc.decode = [this](const std::string& b) { fleetPoc_ = static_cast<std::uint8_t>(b[0]); };
    ramBeforeField_ = addField(std::move(fleetPoc));
    const int poc = byteField(
        FD::PocResetViaSwitch.offset, check("chkResetviaSwitch"),
        [this] { return step_ >= 36 && option72_ == 1 && ram731_ == 1 && fleetPoc_ == 1; },
        [this](std::uint8_t v) {
            check("chkResetviaSwitch")->setChecked(v);
            pocLoaded_ = true;
        },
        checkByte("chkResetviaSwitch"));
    TableField option75 = tableField(OD::Entry, OD::Sentrix.offset, 1);
    option75.when = from(36);
    option75.decode = [this](const std::string& b) { option75_ = static_cast<std::uint8_t>(b[0]); };
    addField(std::move(option75));
    const auto sentrixOn = [this] { return step_ >= 36 && option75_ == 1; };
    const int sentrix = byteField(
        FD::SentrixEnabled.offset, check("chkSentrix"), sentrixOn,
        [this](std::uint8_t v) { check("chkSentrix")->setChecked(v); }, checkByte("chkSentrix"));
    TableField threshold = tableField(FD::Entry, FD::SentrixLowFuelThreshold.offset, 1);
    threshold.when = [this] {
        return step_ >= 36 && option75_ == 1 &&
               (loading_ ? check("chkSentrix")->isChecked() : true);
    };
    threshold.decode = [this](const std::string& b) {
        box("txtSentrixThld")->setText(QString::number(static_cast<std::uint8_t>(b[0])));
        thresholdRead_ = true;
    };
    // A threshold not read (Sentrix off at the opening) is written only once the technician
    // changed Sentrix or the box: until then the stored byte stays.
    threshold.writeWhen = [this] {
        return step_ >= 36 && option75_ == 1 &&
               (thresholdRead_ || changed(check("chkSentrix")) || changed(box("txtSentrixThld")));
    };
    threshold.encode = [this](const std::string&) {
        // A box never loaded is written as its check leaves it.
        const double v = fleet::leadingNumber(box("txtSentrixThld")->text().toStdString());
        return std::string(1, static_cast<char>(std::clamp(v, 1.0, 50.0)));
    };
    threshold.controls = {box("txtSentrixThld")};
    const int thresholdField = addField(std::move(threshold));

    const int blackout = byteField(
        FD::BlackoutEnabled.offset, check("Check6"), always,
        [this](std::uint8_t v) { check("Check6")->setChecked(v); }, checkByte("Check6"));
    const int name = byteField(
        FD::RequestDriverNameAtStartup.offset, check("Check7"), from(16),
        [this](std::uint8_t v) { check("Check7")->setChecked(v); }, checkByte("Check7"));
    const auto hourField = [this](int offset, const char* list) {
        return byteField(
            offset, combo(list), {},
            [this, list](std::uint8_t v) {
                const auto local = fleet::localHour(v, zone_);
                combo(list)->setCurrentIndex(local.value_or(-1));
            },
            [this, list](std::uint8_t) {
                return static_cast<std::uint8_t>(
                    fleet::gmtHour(combo(list)->currentIndex(), zone_));
            });
    };
    const int start = hourField(FD::BlackoutStartHour.offset, "Combo2");
    const int stop = hourField(FD::BlackoutStopHour.offset, "Combo3");

    const int target = wordField(step_ >= 69 ? FD::FleetFuelEconomyTargetFrom69.offset
                                             : FD::FleetFuelEconomyTarget.offset,
                                 box("Text1"), int(Box::Economy), always);
    const int incHys =
        wordField(FD::IncentiveHysteresis.offset, box("txtIncHys"), int(Box::Hysteresis), from(69));
    const int penFe =
        wordField(FD::PenaltyThreshold.offset, box("txtPenFE"), int(Box::Economy), from(69));
    const int penHys =
        wordField(FD::PenaltyHysteresis.offset, box("txtPenThld"), int(Box::Hysteresis), from(69));
    sampleField_ =
        wordField(FD::IncentiveSampleSize.offset, box("txtSample"), int(Box::SampleSize), from(69));

    TableField broadcastSlots = tableField(FD::Entry, FD::MaintenanceBroadcastSlots.offset, 2);
    broadcastSlots.writeLength = 1;
    broadcastSlots.decode = [this](const std::string& b) {
        for (int n = 0; n < 6; ++n)
            check(QString("Check%1").arg(8 + n))->setChecked(b[0] & (1 << n));
    };
    broadcastSlots.encode = [this, bit](const std::string& read) {
        auto v = static_cast<std::uint8_t>(read.empty() ? 0 : read[0]);
        for (int n = 0; n < 6; ++n)
            v = bit(v, n, check(QString("Check%1").arg(8 + n))->isChecked());
        return std::string(1, static_cast<char>(v));
    };
    for (int n = 8; n <= 13; ++n)
        broadcastSlots.controls.push_back(check(QString("Check%1").arg(n)));
    const int slotField = addField(std::move(broadcastSlots));

    const int idle = byteField(
        FD::IdleDataType.offset, combo("Combo6"), always,
        // From step 69 the list has no entry for 1: a stored 1 shows as a code without one.
        [this](std::uint8_t v) {
            selectCode(combo("Combo6"), step_ >= 69 && v == 1 ? -1 : v, 3, v);
        },
        [this](std::uint8_t was) {
            const int i = combo("Combo6")->currentIndex();
            if (i < 0 || i > 2)
                return was;
            return static_cast<std::uint8_t>(step_ >= 69 && i == 1 ? 0 : i);
        });
    const int source = byteField(
        FD::DriverNameSource.offset, combo("Combo7"), from(16),
        [this](std::uint8_t v) { selectCode(combo("Combo7"), v, 4, v); },
        [this](std::uint8_t) {
            return static_cast<std::uint8_t>(combo("Combo7")->currentIndex());
        });
    TableField code = tableField(FD::Entry, FD::TripCodeLength.offset, 1);
    code.when = [this] { return step_ >= 16 && combo("Combo7")->currentIndex() == 3; };
    code.decode = [this](const std::string& b) {
        const auto v = static_cast<std::uint8_t>(b[0]);
        if (v == 0)
            combo("Combo10")->setCurrentIndex(-1);
        else
            selectCode(combo("Combo10"), v - 1, 10, v);
        tripCodeRead_ = true;
    };
    code.encode = [this](const std::string&) {
        return std::string(1, static_cast<char>(combo("Combo10")->currentIndex() + 1));
    };
    code.controls = {combo("Combo10"), combo("Combo7")};
    const int codeField = addField(std::move(code));

    const int company = wordField(FD::EngineOverspeedCompanyLimit.offset, box("Text2"),
                                  int(Box::EngineSpeed), always);
    const int severe =
        wordField(FD::EngineOverspeedSevere.offset, box("Text3"), int(Box::EngineSpeed), always);
    const int fuelled = wordField(FD::EngineOverspeedWithFuel.offset, box("Text4"),
                                  int(Box::FuelledEngineSpeed), from(16));
    const int withFuel =
        wordField(FD::VehicleOverspeedWithFuel.offset, box("Text5"), int(Box::RoadSpeed), always);
    const int all = wordField(FD::VehicleOverspeedAllConditions.offset, box("Text6"),
                              int(Box::RoadSpeed), always);
    const int idleDelay =
        wordField(FD::IdleLoggingDelay.offset, box("Text7"), int(Box::IdleDelay), always);
    const int braking =
        wordField(FD::HardBrakingThreshold.offset, box("Text8"), int(Box::HardBraking), always);
    const int traction =
        wordField(FD::TractionLossThreshold.offset, box("Text9"), int(Box::TractionLoss), always);

    // The customer parameters: one read of both words; each written on its own, from the
    // scaled value, and as read while its data type and entry stay as the opening left them.
    TableField customers = tableField(FD::Entry, FD::CustomerParameter1.offset, 4);
    customers.decode = [this](const std::string& b) {
        for (int r = 1; r <= 2; ++r) {
            const std::string text = std::to_string(wordOf(b, static_cast<std::size_t>(2 * r - 2)));
            label(QString("lblParam%1").arg(r))->setText(qs(text));
        }
    };
    const int bothCustomers = addField(std::move(customers));
    int customer[3] = {};
    for (int r = 1; r <= 2; ++r) {
        TableField f = tableField(
            FD::Entry, (r == 1 ? FD::CustomerParameter1 : FD::CustomerParameter2).offset, 2);
        f.encode = [this, r, bothCustomers](const std::string&) {
            const std::string read = readBytes(bothCustomers);
            if (read.size() == 4 && !changed(combo(QString("cboParam%1").arg(r))) &&
                !changed(box(r == 1 ? "Text10" : "Text11")))
                return read.substr(static_cast<std::size_t>(2 * r - 2), 2);
            const std::string text = label(QString("lblParam%1").arg(r))->text().toStdString();
            return word(
                std::clamp<std::int64_t>(fleet::nearestEven(fleet::leadingNumber(text)), 0, 65535));
        };
        customer[r] = addField(std::move(f));
    }

    order = {display,   sweet,     oxdField_, poc,      sentrix,     thresholdField, resetField,
             slotField, maint,     tripInfo,  blackout, name,        start,          stop,
             target,    mode,      incHys,    penFe,    penHys,      sampleField_,   saveMode,
             idle,      source,    codeField, company,  severe,      fuelled,        withFuel,
             all,       idleDelay, braking,   traction, customer[1], customer[2]};
}

bool FltDisp::readFields() {
    loading_ = true;
    const auto& fs = fields();
    for (std::size_t i = 0; i < fs.size(); ++i) {
        if (static_cast<int>(i) == ramBeforeField_ && step_ >= 36 && option72_ == 1) {
            const session::TableText ram =
                session::Get_Parameter_From_Table255(PocActiveRamEntry, 1, 3);
            if (!ram.ok)
                return false;
            ram731_ = static_cast<int>(fleet::leadingNumber(ram.text));
        }
        const TableField& f = fs[i];
        if (!f.decode || (f.when && !f.when()))
            continue;
        if (!readField(static_cast<int>(i)))
            return false;
        if (static_cast<int>(i) == sampleField_)
            sampleRaw_ = wordOf(readBytes(sampleField_));
    }
    return true;
}

void FltDisp::applyRules() {
    const int type = combo("Combo1")->currentIndex();
    const fleet::DisplayEnables e = fleet::displayEnables(type);
    check("Check1")->setEnabled(e.advanceTrip);
    for (const char* n : {"Check2", "Check3", "Check4", "Check5", "chkEnableSwSpotOXD"})
        check(n)->setEnabled(e.oxdOptions && step_ >= 16);
    for (const char* n : {"Combo4", "Label6", "Combo6", "Label8", "Combo7", "Label9"})
        control<QWidget>(n)->setEnabled(e.tripLists && (step_ >= 16 || n[0] != 'C' || n[5] != '7'));
    if (step_ < 16) {
        combo("Combo7")->setEnabled(false);
        label("Label9")->setEnabled(false);
        if (!tripCodeRead_)
            combo("Combo10")->setCurrentIndex(1);
    }
    if (step_ >= 69) {
        combo("Combo6")->setEnabled(true);
        label("Label8")->setEnabled(true);
    }
    check("Check7")->setEnabled(e.driverName && step_ >= 16);
    check("Check6")->setEnabled(e.blackout);
    for (int n = 8; n <= 13; ++n)
        check(QString("Check%1").arg(n))->setEnabled(e.broadcast);
    control<QWidget>("Frame5")->setEnabled(e.broadcast);
    control<QWidget>("frmOXDProgramming")->setEnabled(e.oxdOptions);
    combo("cboOXDOptions")->setEnabled(e.oxdOptions && step_ >= 28);
    blackout_Click();
    nameSource_Click();
    if (step_ >= 36) {
        check("chkResetviaSwitch")->setEnabled(pocLoaded_);
        check("chkSentrix")->setEnabled(option75_ == 1);
        sentrix_Click();
    }
    if (step_ >= 69) {
        const bool on = combo("cboDrvInc")->currentIndex() != 0;
        for (const char* n : {"lblIncHys", "txtIncHys", "lblIncHysUnits", "lblPenFE", "txtPenFE",
                              "lblPenFEUnits", "lblPenThld", "txtPenThld", "lblPenThldUnits",
                              "lblSample", "txtSample", "lblSampleUnits"})
            control<QWidget>(n)->setEnabled(on);
    }
    for (const char* n : {"Combo1", "cboDrvInc", "cboOXDOptions", "cboParam1", "cboParam2"})
        picked_[combo(n)] = combo(n)->currentIndex();
    loading_ = false;
}

void FltDisp::displayType_Click() {
    if (loading_)
        return;
    const int type = combo("Combo1")->currentIndex();
    if (type < 0 || type > 2)
        return;
    const fleet::DisplayEnables e = fleet::displayEnables(type);
    const auto set = [](QCheckBox* c, bool enabled, std::optional<bool> value) {
        if (value)
            c->setChecked(*value);
        c->setEnabled(enabled);
    };
    set(check("Check1"), e.advanceTrip, e.advanceTrip ? std::nullopt : std::optional(false));
    for (const char* n : {"Check2", "Check3", "Check4", "Check5"})
        set(check(n), e.oxdOptions, e.oxdOptions ? std::nullopt : std::optional(false));
    set(check("chkEnableSwSpotOXD"), e.oxdOptions,
        e.oxdOptions ? std::nullopt : std::optional(true));
    set(check("Check7"), e.driverName && step_ >= 16,
        e.driverName ? std::nullopt : std::optional(false));
    set(check("Check6"), e.blackout, e.blackout ? std::nullopt : std::optional(false));
    for (int n = 8; n <= 13; ++n)
        set(check(QString("Check%1").arg(n)), e.broadcast,
            e.broadcast ? std::nullopt : std::optional(false));
    control<QWidget>("Frame5")->setEnabled(e.broadcast);
    if (!e.tripLists) {
        combo("Combo4")->setCurrentIndex(0);
        combo("Combo7")->setCurrentIndex(0);
    }
    for (const char* n : {"Combo4", "Label6", "Combo6", "Label8", "Combo7", "Label9"})
        control<QWidget>(n)->setEnabled(e.tripLists);
    if (step_ >= 69) {
        combo("Combo6")->setEnabled(true);
        label("Label8")->setEnabled(true);
    }
    if (step_ >= 28) {
        control<QWidget>("frmOXDProgramming")->setEnabled(e.oxdOptions);
        combo("cboOXDOptions")->setEnabled(e.oxdOptions);
        if (!e.oxdOptions) {
            combo("cboOXDOptions")->setCurrentIndex(0);
            picked_[combo("cboOXDOptions")] = 0;
        } else if (combo("cboOXDOptions")->currentIndex() == 2)
            check("Check3")->setChecked(true);
        label("lblUndefined")->setVisible(combo("cboOXDOptions")->currentIndex() < 0);
    }
}

void FltDisp::blackout_Click() {
    const bool on = check("Check6")->isChecked();
    for (const char* n : {"Label2", "Label3", "Combo2", "Combo3", "Frame2"})
        control<QWidget>(n)->setEnabled(on);
}

void FltDisp::sentrix_Click() {
    const bool on = check("chkSentrix")->isChecked() && option75_ == 1;
    for (const char* n : {"lblSentrixThld", "txtSentrixThld", "lblThld"})
        control<QWidget>(n)->setEnabled(on);
}

void FltDisp::nameSource_Click() {
    // The list's own state counts, not the panel's, which is disabled while the screen loads.
    QComboBox* source = combo("Combo7");
    const bool code =
        step_ >= 16 && source->currentIndex() == 3 && source->isEnabledTo(source->parentWidget());
    combo("Combo10")->setEnabled(code);
    label("Label12")->setEnabled(code);
}

void FltDisp::mode_Click() {
    const bool on = combo("cboDrvInc")->currentIndex() != 0;
    if (on) {
        platform::MsgBox("After enabling Driver Incentive, you must set the related incentive "
                         "Road Speed Limit\r\n(Program Vehicle Component Parameters) and Cruise "
                         "(Customer Data/Vehicle ECU,\r\nProgram Cruise Control) parameters.",
                         "Driver Incentive");
    }
    for (const char* n : {"lblIncHys", "txtIncHys", "lblIncHysUnits", "lblPenFE", "txtPenFE",
                          "lblPenFEUnits", "lblPenThld", "txtPenThld", "lblPenThldUnits",
                          "lblSample", "txtSample", "lblSampleUnits"})
        control<QWidget>(n)->setEnabled(on);
}

void FltDisp::dataType_Click(int row) {
    const int type = combo(QString("cboParam%1").arg(row))->currentIndex();
    QLabel* scaled = label(QString("lblParam%1").arg(row));
    int& previous = prevType_[static_cast<std::size_t>(row)];
    const fleet::RowValue v = fleet::chooseDataType(
        type, previous, fleet::leadingNumber(scaled->text().toStdString()), units());
    previous = type;
    setHelp(box(QString("Text%1").arg(9 + row)), qs(fleet::dataTypeHint(type, units())), KeepTopic);
    box(QString("Text%1").arg(9 + row))->setEnabled(true);
    box(QString("Text%1").arg(9 + row))->setText(qs(fleet::shortText(v.entry)));
    choiceEntry_[static_cast<std::size_t>(row)] = box(QString("Text%1").arg(9 + row))->text();
    scaled->setText(qs(fleet::shortText(v.scaled)));
}

void FltDisp::addHints() {
    const tables::Units u = units();
    const double d = u.factors.Distance;
    const auto n = [](double v) { return fleet::shortText(v); };
    const auto whole = [&n](double v) { return n(fleet::roundToInteger(v)); };
    const std::string speed = u.names.Speed;
    const std::string range = " has a valid range of ";
    const struct {
        const char* name;
        std::string text;
        int topic;
    } boxes[] = {
        {"Text1",
         "The valid range for this field is 0 to " +
             n(fleet::roundToDecimals(25 * static_cast<double>(u.factors.Economy), 2)) + " " +
             u.names.Economy + ".",
         59},
        {"Text2", "The Engine Overspeed Company Limit" + range + "1500 to 2500 RPM.", 53},
        {"Text3", "The Engine Overspeed Logging (severe) Limit" + range + "1500 to 2500 RPM.", 51},
        {"Text4", "The Engine Overspeed Logging with Fuel Limit" + range + "1500 to 2150 RPM.", 52},
        {"Text5",
         "The Vehicle Overspeed Logging with Fuel Limit" + range + whole(40 * d) + " to " +
             whole(100 * d) + " " + speed + ".",
         153},
        {"Text6",
         "The Vehicle Overspeed All Conditions Limit" + range + whole(40 * d) + " to " +
             whole(100 * d) + " " + speed + ".",
         152},
        {"Text7", "The Idle Logging Delay" + range + "0 to 1092 mins.", 83},
        {"Text8",
         "The Hard Braking Threshold" + range + n(-fleet::roundToInteger(12 * d)) + " to " +
             n(-fleet::roundToInteger(d)) + " " + speed + "/sec.",
         79},
        {"Text9",
         "The Traction Loss Threshold" + range + whole(d) + " to " + whole(12 * d) + " " + speed +
             "/sec.",
         147},
    };
    for (const auto& b : boxes)
        setHelp(box(b.name), qs(b.text), b.topic);
    for (const IncentiveHint& h : IncentiveHints) {
        setHelp(box(h.name), QString("The valid range for this parameter is %1").arg(h.range),
                h.topic, OnFocus);
        setHelp(box(h.name), QString("The valid range for this field is %1").arg(h.range), h.topic,
                OnMouse);
    }
    for (const MouseHint& h : MouseHints)
        setHelp(control<QWidget>(h.name), h.text, h.topic, OnMouse);
    for (const char* f : {"Frame1", "Frame2", "Frame3", "Frame4"})
        clearsHelp(control<QWidget>(f));
}

bool FltDisp::edited(const QWidget* control) const {
    return typedAndLeft(control) || changed(control);
}

void FltDisp::leaveBox(QLineEdit* b) {
    if (!b || !edited(b))
        return; // a value as loaded stays as it is
    const std::string text = b->text().toStdString();
    if (const auto rule = boxRuleOf(b)) {
        b->setText(qs(fleet::shortText(fleet::clamped(*rule, text, units()))));
        return;
    }
    if (b == box("txtSentrixThld")) {
        const double v = text.empty() ? 1 : std::clamp(fleet::leadingNumber(text), 1.0, 50.0);
        b->setText(QString::number(static_cast<int>(v)));
        return;
    }
    const int row = b == box("Text10") ? 1 : 2;
    const int type = combo(QString("cboParam%1").arg(row))->currentIndex();
    // The entry a data type choice showed stands for the value as it is: only an entry the
    // technician typed after the choice is converted back.
    if (type < 0 || b->text() == choiceEntry_[static_cast<std::size_t>(row)])
        return;
    double entry = fleet::leadingNumber(text);
    const double largest = fleet::largestEntry(type, units());
    if (entry > largest)
        entry = largest;
    else if (entry < 0)
        entry = 0;
    b->setText(qs(fleet::shortText(entry)));
    label(QString("lblParam%1").arg(row))
        ->setText(qs(fleet::shortText(fleet::scaledFromEntry(type, entry, units()))));
}

bool FltDisp::eventFilter(QObject* watched, QEvent* event) {
    // The programming options keep the help line and only set the topic.
    if ((watched == combo("cboOXDOptions") && event->type() == QEvent::FocusIn) ||
        (watched == label("lblOXDOptions") && event->type() == QEvent::Enter))
        platform::setHelpContextId(this, 226);
    auto* b = qobject_cast<QLineEdit*>(watched);
    if (b && event->type() == QEvent::FocusIn) {
        // The braking box keeps its leading minus out of the selection.
        const auto select = [b] {
            if (b->objectName() == QLatin1String("Text8") && b->text().size() > 1)
                b->setSelection(1, static_cast<int>(b->text().size()) - 1);
            else
                b->selectAll();
        };
        select();
        QTimer::singleShot(0, b, select);
    }
    if (b && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        const auto keys = keysOf(b);
        if (keys && typed.size() == 1 && (typed[0].isPrint() || typed[0] == u'\b') &&
            typed[0].unicode() < 128) {
            const char key = static_cast<char>(typed[0].unicode());
            if (!fleet::keyTaken(*keys, b->text().toStdString(), b->selectionStart(),
                                 static_cast<int>(b->selectedText().size()), key)) {
                platform::beep();
                return true;
            }
        } else if (keys && keys->keys != fleet::Keys::Decimal && typed.size() == 1 &&
                   typed[0].isPrint()) {
            platform::beep(); // a character outside the box's keys
            return true;
        }
    }
    return ParameterScreenFrame::eventFilter(watched, event);
}

bool FltDisp::takesPoint(const QLineEdit* b) const {
    const auto keys = keysOf(b);
    return keys && keys->keys == fleet::Keys::Decimal;
}

bool FltDisp::checkBeforeSave() {
    for (const BoxRule& r : BoxRules)
        leaveBox(box(r.name));
    for (const char* n : {"txtSentrixThld", "Text10", "Text11"})
        leaveBox(box(n));
    // The gap message is about values the technician changed: an untouched save has none.
    const bool gapEdited =
        std::any_of(std::begin(GapControls), std::end(GapControls),
                    [this](const char* n) { return edited(control<QWidget>(n)); });
    if (step_ >= 69 && combo("cboDrvInc")->currentIndex() > 0 && gapEdited) {
        const auto value = [this](const char* n) {
            return fleet::leadingNumber(box(n)->text().toStdString());
        };
        const double gap =
            value("Text1") - value("txtIncHys") - (value("txtPenThld") + value("txtPenFE"));
        if (gap < 0.1 - 1e-9) {
            platform::MsgBox("The incentive and penalty thresholds and their hysteresis values "
                             "are too close\r\ntogether.  Either increase the difference in the "
                             "thresholds or decrease the\r\nhysteresis values.",
                             "Fuel Economy values");
        }
    }
    return true;
}

bool FltDisp::writeFields() {
    const auto& fs = fields();
    for (const int i : writeOrder_) {
        const TableField& f = fs.at(static_cast<std::size_t>(i));
        const auto& condition = f.writeWhen ? f.writeWhen : f.when;
        if (condition && !condition())
            continue;
        if (i == oxdField_) {
            // Written only when the technician chose another group; bounded by entry 440.
            if (!changed(combo("cboOXDOptions")))
                continue;
            std::string bytes = f.encode(readBytes(i));
            if (!session::Write_To_Table(OX::Entry, OX::OxdProgrammingMask.offset, 2, bytes, false,
                                         OX::LengthEntry))
                return false;
            continue;
        }
        if (!writeField(i))
            return false;
        if (i == sampleField_) {
            const std::int64_t now = fleet::stored(
                Box::SampleSize, fleet::leadingNumber(box("txtSample")->text().toStdString()),
                units());
            if (changed(box("txtSample")) && now != sampleRaw_) {
                std::string reset(1, '\0');
                if (!session::Write_To_Table(UD::Entry, UD::FuelEconomySampleReset.offset, 1, reset,
                                             true))
                    return false;
            }
        }
    }
    // The dash display table is committed at every step. Below step 28 nothing was written to
    // it, so a commit that fails there loses nothing and does not stop the save.
    const bool committed = session::Save_Table_To_EEProm(OX::Entry);
    return committed || step_ < 28;
}

} // namespace qwl3

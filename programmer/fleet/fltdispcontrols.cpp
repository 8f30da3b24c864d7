// The fleet display's control table, the boxes' conversions and keys, and the help hints.
#include "fleet/fltdisp.h"
#include "fleet/fltdispparts.h"

#include "fleet/fleetvocabulary.h"
#include "fleet/fltdisprules.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace qwl3 {

namespace {

using enum ControlKind;
using fleet::Box;

// ---- The control table -------------------------------------------------------------------

ControlSpec frame(const char* name, const char* text, Twips rect, unsigned flags = 0) {
    // The builders below shorten the control table. Members they don't name keep the defaults of
    // ControlSpec, so a frame has no parent and carries no hint.
    return {.kind = Frame, .name = name, .caption = text, .rect = rect, .flags = flags};
}
// Help is optional: the broadcast boxes and the Sweet Spot box are listed without any, and the
// latter gets its hint from MouseHints instead.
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
// A list is created empty; the FltDisp constructor adds its entries, as some of them depend on the
// step.
ControlSpec list(const char* name, const char* parent, Twips rect) {
    return {.kind = ComboBox, .name = name, .parent = parent, .rect = rect};
}
// Carries only name and place. The conversion, the accepted keys and the hint are attached later
// by looking up the same name in the tables below, so renaming a box means changing it there too.
ControlSpec box(const char* name, const char* parent, Twips rect) {
    return {.kind = NumberBox, .name = name, .parent = parent, .rect = rect};
}

// Rows are 360 apart and start at 300, leaving room for the frame's caption. Row 2 is at 1020, and
// a control 315 high leaves a gap of 45 before the next row.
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
// The widths are chosen so that neighbours don't meet. The units of the trip column end at 120 +
// 3400 + 830 + 700 = 5050, before the lists at 5400; those of the left overspeed column end at
// 4450, before the right column at 4560. Widening a caption moves its box and unit to the right by
// the same amount.
constexpr Column TripColumn{120, 3400, 700};
constexpr Column OverspeedLeft{120, 2700};
// The right column ends at 4560 + 2500 + 830 + 800 = 8690, just inside the 8775 width of Frame4.
constexpr Column OverspeedRight{4560, 2500};
// The trip lists, each below its caption.
constexpr int ListLeft = 5400;

// captionAt, boxAt and unitAt given the same column and row form one line. For TripColumn and row
// 2, the caption starts at 120, the box at 3570 and the unit at 4350, each at height 1020.
constexpr Twips captionAt(Column c, int i) {
    return {c.left, row(i), c.captionWidth, 315};
}
constexpr Twips boxAt(Column c, int i) {
    return {c.left + c.captionWidth + 50, row(i), 735, 315};
}
// The box takes up 50 to 785 past the caption, so an offset of 830 leaves 45 between box and unit.
constexpr Twips unitAt(Column c, int i) {
    return {c.left + c.captionWidth + 830, row(i), c.unitWidth, 315};
}
// Each trip list uses two rows, the caption on the even one and the list on the odd one below it.
// List 3 has its caption in row 6 at 2460 and its entries in row 7 at 2820, ending at 3135 within
// the 3300 of Frame3.
constexpr Twips listCaptionAt(int i) {
    return {ListLeft, row(2 * i), 3300, 315};
}
constexpr Twips listAt(int i) {
    return {ListLeft, row(2 * i + 1), 2700, 315};
}

// Positions are relative to the parent, or to the panel's content when no parent is named; each
// frame is listed ahead of the controls inside it. Names must be unique, because the rest of the
// screen finds its controls by them. Unit labels and the broadcast boxes have no caption here, as
// the constructor fills them in, and it also replaces the text of Label4. A frame that reaches
// below 13500 needs a larger contentHeight in frameLayout.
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
constexpr fltdispparts::BoxRule BoxRules[] = {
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
    // Must equal the object name of a box in the control table; keysOf compares the two as text,
    // so a misspelt name simply leaves the box without a key rule.
    const char* name;
    fleet::BoxKeys keys;
};
// Covers the sixteen number boxes of the control table, including Text10, Text11 and
// txtSentrixThld, which have no entry in BoxRules. The five Decimal entries are also the boxes for
// which FltDisp::takesPoint returns true.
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

// Hints shown only while the pointer is over the control.
struct MouseHint {
    // Names any kind of control, often the caption rather than the box beside it, so that the box
    // can keep a range hint of its own.
    const char* name;
    const char* text;
    int topic;
};
// These texts are the same in either unit system and can stay constant. Hints that quote converted
// limits are put together in addHints.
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
    // The end of a sentence, full stop included: addHints puts one of two openings before it.
    const char* range;
    int topic;
};
// Each topic matches that of the caption beside the box in MouseHints, such as 246 for both
// txtIncHys and lblIncHys, so the two should be changed together.
constexpr IncentiveHint IncentiveHints[] = {
    {"txtIncHys", "0.05 to 0.5 MPG.", 246},
    {"txtPenFE", "0 to 25 MPG.", 247},
    {"txtPenThld", "0.05 to 0.5 MPG.", 248},
    {"txtSample", "20 to 250 miles.", 249},
};

} // namespace

namespace fltdispparts {

// Lets fltdisp.cpp go through the table, which is private to this file, to connect the exit rules
// and to check the boxes before a save. The array is static, so the span stays valid for as long
// as the program runs.
std::span<const BoxRule> boxRules() {
    return BoxRules;
}

// Finds the rule by object name. An empty result means the box has no restriction: eventFilter
// then lets its keys through and takesPoint answers false. The object must not be null, as its
// name is read at once.
std::optional<fleet::BoxKeys> keysOf(const QObject* o) {
    for (const BoxKeyRule& r : KeyRules)
        if (o->objectName() == QLatin1String(r.name))
            return r.keys;
    return std::nullopt;
}

// An empty result sends leaveBox on to its own handling of the Sentrix threshold and the customer
// parameters.
std::optional<Box> boxRuleOf(const QObject* o) {
    for (const BoxRule& r : BoxRules)
        if (o->objectName() == QLatin1String(r.name))
            return r.box;
    return std::nullopt;
}

// Sets the place of the field and nothing more. The caller adds the decoder, the encoder and any
// condition; without a decoder readFields passes the field over, and without a condition it is
// read at each step.
TableField tableField(int table, int offset, int length) {
    TableField f;
    f.table = table;
    f.offset = offset;
    f.length = length;
    return f;
}

// Packs a value into two bytes, low byte first. The limits admit the signed and the unsigned range
// alike, so -10 becomes FFF6 and is stored as F6 FF, while 300 becomes 2C 01. A value beyond them
// is held at the limit instead of wrapping: 70000 is stored as 65535.
std::string word(std::int64_t value) {
    const auto w = static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, -32768, 65535));
    return {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
}

// The reverse of word(), except that the result is never negative: F6 FF gives 65526, and a caller
// expecting a signed value must take off 65536 itself. Without the casts a byte above 7F could
// count as negative where char is signed and spoil the other half. The string must hold at least
// two bytes from the position given.
int wordOf(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
}

// Shows a stored code in a list that has count regular entries. A code without an entry gets an
// extra one at the end, so it is displayed as unknown rather than as some valid choice. With three
// entries and an index of 7, the extra entry is added at index 3 and selected. The list must
// already hold its regular entries, or index count would not be the added one.
void selectCode(QComboBox* combo, int index, int count, int code) {
    // Takes away the extra entry left by an earlier call, so that reading the screen again does
    // not pile them up and a valid code leaves no unknown entry behind.
    while (combo->count() > count)
        combo->removeItem(combo->count() - 1);
    if (index >= 0 && index < count) {
        combo->setCurrentIndex(index);
    } else {
        // The index decides which entry is chosen; the code itself serves just for this text.
        combo->addItem(qs(fleet::unknownCodeText(code)));
        combo->setCurrentIndex(count);
    }
}

} // namespace fltdispparts

// Defined here because the table is private to this file. It is static and returns a view of the
// constant array, so nothing is copied.
std::span<const ControlSpec> FltDisp::controlTable() {
    return Controls;
}

// Runs at the end of the constructor, when the controls it names exist. The ranges are put into
// the units in use at that moment and are not updated afterwards.
void FltDisp::addHints() {
    using namespace fltdispparts;
    const tables::Units u = units();
    // The limits are written in miles and multiplied by this factor. With a factor of 1.609, 40 to
    // 100 becomes 64 to 161, and the 1 to 12 of the braking and traction thresholds becomes 2 to
    // 19.
    const double d = u.factors.Distance;
    const auto n = [](double v) { return fleet::shortText(v); };
    // Rounds to a whole number because the road speed and traction boxes take digits without a
    // decimal point. For the braking range the rounding comes before the minus sign, so its limits
    // mirror the traction ones exactly: -19 to -2 beside 2 to 19.
    const auto whole = [&n](double v) { return n(fleet::roundToInteger(v)); };
    const std::string speed = u.names.Speed;
    const std::string range = " has a valid range of ";
    // The text is a std::string, unlike in the constant tables above, because most of these ranges
    // are assembled from converted numbers and unit names.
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
    // Each incentive box gets two hints, one for focus and one for the pointer, which differ in a
    // single word: "parameter" against "field". Both calls are needed, as each covers just the
    // occasion it names.
    for (const IncentiveHint& h : IncentiveHints) {
        setHelp(box(h.name), QString("The valid range for this parameter is %1").arg(h.range),
                h.topic, OnFocus);
        setHelp(box(h.name), QString("The valid range for this field is %1").arg(h.range), h.topic,
                OnMouse);
    }
    // Looked up as plain widgets, since the table mixes labels, frames and a check box.
    for (const MouseHint& h : MouseHints)
        setHelp(control<QWidget>(h.name), h.text, h.topic, OnMouse);
    // Frame5 and Frame6 are not in this list because MouseHints gives them a text of their own,
    // which clearing would remove.
    for (const char* f : {"Frame1", "Frame2", "Frame3", "Frame4"})
        clearsHelp(control<QWidget>(f));
}

} // namespace qwl3

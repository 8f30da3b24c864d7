#include "ptostd/ptostd.h"

#include "drivectl/featuretables.h"

#include "tables/customerdata.h"
#include "tables/featurecontroldata.h"
#include "tables/featurespeeddata.h"

#include "forms/help.h"
#include "forms/msgbox.h"
#include "forms/tabchain.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace qwl3 {

namespace {

namespace FC = tables::FeatureControlData;
namespace FS = tables::FeatureSpeedData;
namespace CD = tables::CustomerData;
using ::ptostd::Box;
using enum ControlKind;

constexpr int BoxCount = ::ptostd::BoxCount;

// ---- The control table -------------------------------------------------------------------

// The objectNames of one PTO's controls (the numbers follow no PTO order).
struct PtoNames {
    const char* frame;
    const char* frameCaption;
    const char* singleSpeed;
    const char* parkBrake;
    const char* notice;
    const char* custom;
    std::array<const char*, BoxCount> boxes;
    std::array<const char*, BoxCount> captions;
    std::array<const char*, BoxCount> units;
    Twips frameRect;
    int captionLeft; // the rows' caption, box and unit columns
    int boxLeft;
    int unitLeft;
    int firstRow;
    int roadRow;
    int customTop;
};

constexpr PtoNames Names[] = {
    {"Frame1",
     "PTO 1 Standard Options:",
     "Check1",
     "Check2",
     "lblPTO1Mode",
     "CustomLabel1",
     {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "txtPTO1RoadSpdLimit"},
     {"Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "lblPTO1RoadSpdLimit"},
     {"Label9", "Label10", "Label11", "Label12", "Label13", "Label14", "Label64"},
     {240, 600, 3975, 5175},
     240,
     2040,
     2880,
     1680,
     4680,
     1080},
    {"Frame2",
     "PTO 2 Standard Options:",
     "Check4",
     "Check3",
     "lblPTO2Mode",
     "CustomLabel2",
     {"Text12", "Text11", "Text10", "Text9", "Text8", "Text7", "txtPTO2RoadSpdLimit"},
     {"Label28", "Label27", "Label26", "Label23", "Label22", "Label21", "lblPTO2RoadSpdLimit"},
     {"Label20", "Label19", "Label18", "Label17", "Label16", "Label15", "Label65"},
     {4680, 600, 3975, 5175},
     240,
     2040,
     2880,
     1680,
     4680,
     1200},
    {"Frame3",
     "PTO 3 Standard Options:",
     "Check6",
     "Check5",
     "lblPTO3Mode",
     "CustomLabel3",
     {"Text18", "Text17", "Text16", "Text15", "Text14", "Text13", "txtPTO3RoadSpdLimit"},
     {"Label40", "Label39", "Label38", "Label37", "Label36", "Label35", "lblPTO3RoadSpdLimit"},
     {"Label34", "Label33", "Label32", "Label31", "Label30", "Label29", "Label62"},
     {240, 6000, 3975, 4935},
     120,
     1920,
     2760,
     1560,
     4440,
     1200},
    {"Frame4",
     "PTO 4 Standard Options:",
     "Check8",
     "Check7",
     "lblPTO4Mode",
     "CustomLabel4",
     {"Text24", "Text23", "Text22", "Text21", "Text20", "Text19", "txtPTO4RoadSpdLimit"},
     {"Label52", "Label51", "Label50", "Label49", "Label48", "Label47", "lblPTO4RoadSpdLimit"},
     {"Label46", "Label45", "Label44", "Label43", "Label42", "Label41", "Label63"},
     {4680, 6000, 3975, 4935},
     240,
     2040,
     2880,
     1560,
     4440,
     1200},
};

constexpr const char* Captions[] = {
    "Min set speed:", "Max set speed:", "Max road speed: (Dropout)", "Engine speed limit:",
    "Preset speed:",  "Ramp rate:",     "Road Speed Limit:"};
constexpr const char* CaptionHints[] = {
    "PTO %1 min set speed.",
    "PTO %1 max set speed.",
    "PTO %1 max road speed (Dropout).",
    "PTO %1 engine speed limit.",
    "PTO %1 preset speed.",
    "PTO %1 ramp rate.",
    ("Sets the maximum fueled vehicle speed allowed when PTO %1 "
     "is engaged.")};
constexpr int CaptionTopics[] = {125, 124, 123, 119, 126, 127, 216};
constexpr int BoxTopics[] = {125, 124, 123, 119, 126, 127, 216};

NumberRule boxRule(Box box) {
    switch (box) {
    case Box::MinSet:
        return {KeyRule::Digits, 4, 475, 2100, "475", {}};
    case Box::MaxSet:
    case Box::EngineLimit:
        return {KeyRule::Digits, 4, 750, 2100, "750", {}};
    case Box::Dropout:
        return {KeyRule::Digits, 2, 0, 20, "0", {}};
    case Box::Preset:
        return {KeyRule::Digits, 4, 475, 2100, "475", {}};
    case Box::Ramp:
        return {KeyRule::Digits, 4, 50, 2000, "50", {}};
    case Box::RoadLimit:
        return {KeyRule::Digits, 4, 0, 100, "100", {}};
    }
    return {};
}

// The table with the texts it points to, built once.
struct Table {
    std::deque<std::string> texts;
    std::vector<ControlSpec> specs;

    const char* keep(std::string text) { return texts.emplace_back(std::move(text)).c_str(); }

    Table() {
        for (int k = 0; k < 4; ++k) {
            const PtoNames& n = Names[k];
            const std::string number = std::to_string(k + 1);
            const auto numbered = [&](const char* pattern) {
                return keep(QString::fromUtf8(pattern).arg(k + 1).toStdString());
            };
            specs.push_back({.kind = Frame,
                             .name = n.frame,
                             .caption = n.frameCaption,
                             .rect = n.frameRect,
                             .flags = ClearsHelp});
            specs.push_back({.kind = Label,
                             .name = n.notice,
                             .caption = "Custom Mode is currently enabled",
                             .parent = n.frame,
                             .rect = {240, 300, 3495, 255},
                             .font = {"Arial", 8.25, true},
                             .flags = Hidden});
            specs.push_back(
                {.kind = CheckBox,
                 .name = n.singleSpeed,
                 .caption = "Single speed control:",
                 .parent = n.frame,
                 .rect = {120, 600, 2895, 375},
                 .help = {numbered("Enable/Disable PTO %1 single speed control."), 128}});
            specs.push_back(
                {.kind = CheckBox,
                 .name = n.parkBrake,
                 .caption = keep("Park brake check to enable PTO " + number + ":"),
                 .parent = n.frame,
                 .rect = {120, 1080, 2895, 375},
                 .help = {numbered("Enable/Disable park brake check for PTO %1."), 111}});
            specs.push_back({.kind = Label,
                             .name = n.custom,
                             .caption = "CUSTOM",
                             .parent = n.frame,
                             .rect = {3120, n.customTop, 735, 255},
                             .flags = Hidden});
            for (int b = 0; b < BoxCount; ++b) {
                const Box box = static_cast<Box>(b);
                const int top = box == Box::RoadLimit ? n.roadRow : n.firstRow + 480 * b;
                const bool twoLines = box == Box::Dropout;
                const char* caption = Captions[b];
                if (box == Box::RoadLimit && k == 2)
                    caption = "Road Speed Limit";
                specs.push_back({.kind = Label,
                                 .name = n.captions[static_cast<std::size_t>(b)],
                                 .caption = caption,
                                 .parent = n.frame,
                                 .rect = {n.captionLeft, top, n.boxLeft - n.captionLeft - 60,
                                          twoLines ? 495 : 315},
                                 .help = {numbered(CaptionHints[b]), CaptionTopics[b], OnMouse},
                                 .flags = twoLines ? unsigned{WordWrap} : 0u});
                const int topic = box == Box::Dropout && k == 1 ? 117 : BoxTopics[b];
                specs.push_back({.kind = NumberBox,
                                 .name = n.boxes[static_cast<std::size_t>(b)],
                                 .parent = n.frame,
                                 .rect = {n.boxLeft, top, 735, 315},
                                 .help = {"", topic},
                                 .number = boxRule(box),
                                 .flags = NoF9});
                const bool speed = box == Box::Dropout || box == Box::RoadLimit;
                specs.push_back(
                    {.kind = Label,
                     .name = n.units[static_cast<std::size_t>(b)],
                     .caption = speed ? nullptr : (box == Box::Ramp ? "rpm/sec" : "rpm"),
                     .parent = n.frame,
                     .rect = {n.unitLeft, top, 855, 315},
                     .unitOf = speed ? &FS::Pto1DropoutSpeed : nullptr});
            }
        }
    }
};

const Table& table() {
    static const Table t;
    return t;
}

// The catalogue's words of each PTO, by box (the ramp is the acceleration ramp).
const tables::Parameter* const BoxParameters[4][BoxCount] = {
    {&FC::Pto1MinSetSpeed, &FC::Pto1MaxSetSpeed, &FS::Pto1DropoutSpeed, &FS::Pto1EngineSpeedLimit,
     &FC::Pto1PresetSpeed, &FS::Pto1AccelRamp, &FS::Pto1RoadSpeedLimit},
    {&FC::Pto2MinSetSpeed, &FC::Pto2MaxSetSpeed, &FS::Pto2DropoutSpeed, &FS::Pto2EngineSpeedLimit,
     &FC::Pto2PresetSpeed, &FS::Pto2AccelRamp, &FS::Pto2RoadSpeedLimit},
    {&FC::Pto3MinSetSpeed, &FC::Pto3MaxSetSpeed, &FS::Pto3DropoutSpeed, &FS::Pto3EngineSpeedLimit,
     &FC::Pto3PresetSpeed, &FS::Pto3AccelRamp, &FS::Pto3RoadSpeedLimit},
    {&FC::Pto4MinSetSpeed, &FC::Pto4MaxSetSpeed, &FS::Pto4DropoutSpeed, &FS::Pto4EngineSpeedLimit,
     &FC::Pto4PresetSpeed, &FS::Pto4AccelRamp, &FS::Pto4RoadSpeedLimit},
};
const tables::Parameter* const DecelRamps[] = {&FS::Pto1DecelRamp, &FS::Pto2DecelRamp,
                                               &FS::Pto3DecelRamp, &FS::Pto4DecelRamp};

// The five rows the screen rewrites, PTO 1 to 4 each.
const tables::Parameter* const Rows[5][4] = {
    {&FC::Pto1Option, &FC::Pto2Option, &FC::Pto3Option, &FC::Pto4Option},
    {&FC::Pto1InitialMask, &FC::Pto2InitialMask, &FC::Pto3InitialMask, &FC::Pto4InitialMask},
    {&FC::Pto1InitialState, &FC::Pto2InitialState, &FC::Pto3InitialState, &FC::Pto4InitialState},
    {&FC::Pto1DropoutMask, &FC::Pto2DropoutMask, &FC::Pto3DropoutMask, &FC::Pto4DropoutMask},
    {&FC::Pto1DropoutState, &FC::Pto2DropoutState, &FC::Pto3DropoutState, &FC::Pto4DropoutState},
};

// The boxes in the order Save/Exit runs their validators: Text1 .. Text24, then the road
// speed limits.
struct BoxRef {
    int pto; // 1-4
    Box box;
};
std::vector<BoxRef> validatorOrder() {
    std::vector<std::pair<int, BoxRef>> numbered;
    for (int k = 0; k < 4; ++k) {
        for (int b = 0; b < BoxCount - 1; ++b) {
            const int n = QString(Names[k].boxes[static_cast<std::size_t>(b)]).mid(4).toInt();
            numbered.push_back({n, {k + 1, static_cast<Box>(b)}});
        }
    }
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<BoxRef> out;
    for (const auto& [n, ref] : numbered)
        out.push_back(ref);
    for (int pto = 1; pto <= 4; ++pto)
        out.push_back({pto, Box::RoadLimit});
    return out;
}

} // namespace

FrameLayout PTOStd::frameLayout() {
    FrameLayout layout;
    layout.caption = "PTO Speed Control Settings";
    layout.heading = "Program PTO Control (These parameters apply to both Standard and Custom PTO "
                     "modes):";
    layout.headingName = "Label1";
    layout.saveTitle = "Standard PTO Control";
    layout.dataType = 2;
    layout.buttonsTop = 5400;
    FramePanel panel;
    panel.left = 120;
    panel.top = 2520;
    panel.width = 9012;
    panel.height = 2772;
    panel.contentWidth = 9015;
    panel.contentHeight = 11175;
    panel.barLeft = 9150;
    panel.barWidth = 216;
    layout.panel = panel;
    return layout;
}

std::span<const ControlSpec> PTOStd::controlTable() {
    return table().specs;
}

PTOStd::PTOStd(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()) {
    setObjectName("PTOStd");
    buildControls(table().specs);
    for (int k = 0; k < 4; ++k) {
        const PtoNames& n = Names[k];
        Pto& p = ptos_[static_cast<std::size_t>(k)];
        p.frame = control<QGroupBox>(n.frame);
        p.singleSpeed = control<QCheckBox>(n.singleSpeed);
        p.parkBrake = control<QCheckBox>(n.parkBrake);
        p.notice = control<QLabel>(n.notice);
        p.custom = control<QLabel>(n.custom);
        for (std::size_t b = 0; b < BoxCount; ++b) {
            p.boxes[b] = control<QLineEdit>(n.boxes[b]);
            p.captions[b] = control<QLabel>(n.captions[b]);
            p.units[b] = control<QLabel>(n.units[b]);
        }
        // F1 in a road speed limit box opens its own topic.
        platform::setHelpContextId(p.boxes[static_cast<std::size_t>(Box::RoadLimit)], 223);
    }
    // Tab goes down the left column (PTO 1, PTO 3), then the right one (PTO 2, PTO 4), then
    // to the buttons.
    std::vector<QWidget*> order;
    for (int pto : {1, 3, 2, 4}) {
        const Pto& p = ptos_[static_cast<std::size_t>(pto - 1)];
        order.push_back(p.singleSpeed);
        order.push_back(p.parkBrake);
        order.insert(order.end(), p.boxes.begin(), p.boxes.end());
    }
    order.push_back(cmdSaveExit());
    order.push_back(cmdCancel());
    platform::setTabChain(order);
    bindFields();
}

QLineEdit* PTOStd::valueBox(int pto, Box box) const {
    return ptos_.at(static_cast<std::size_t>(pto - 1)).boxes.at(static_cast<std::size_t>(box));
}
QCheckBox* PTOStd::singleSpeedBox(int pto) const {
    return ptos_.at(static_cast<std::size_t>(pto - 1)).singleSpeed;
}
QCheckBox* PTOStd::parkBrakeBox(int pto) const {
    return ptos_.at(static_cast<std::size_t>(pto - 1)).parkBrake;
}
QLabel* PTOStd::modeNotice(int pto) const {
    return ptos_.at(static_cast<std::size_t>(pto - 1)).notice;
}
QLabel* PTOStd::customLabel(int pto) const {
    return ptos_.at(static_cast<std::size_t>(pto - 1)).custom;
}

bool PTOStd::ptoShown(int pto) const {
    if (pto == 3)
        return readRaw(FC::Pto3Input) != 0;
    if (pto == 4)
        return readRaw(FC::Pto4Input) != 0;
    return true;
}

bool PTOStd::customRead(int pto) const {
    return ::ptostd::customMode(optionRead(pto));
}

std::uint16_t PTOStd::optionRead(int pto) const {
    return static_cast<std::uint16_t>(readRaw(*Rows[0][pto - 1]));
}

::ptostd::RowWords PTOStd::rowWordsRead(int pto) const {
    const auto word = [&](int row) {
        return static_cast<std::uint16_t>(readRaw(*Rows[row][pto - 1]));
    };
    return {word(1), word(2), word(3), word(4)};
}

void PTOStd::bindFields() {
    std::vector<int> writeOrder;
    // The five rows: one read and one write each, all four PTOs' words.
    std::array<int, 5> rowFields{};
    for (std::size_t r = 0; r < 5; ++r) {
        std::vector<Binding> words;
        for (const tables::Parameter* p : Rows[r])
            words.emplace_back(*p);
        // The option row follows the single speed boxes, the others the park brake boxes.
        std::vector<QWidget*> from;
        for (const Pto& p : ptos_)
            from.push_back(r == 0 ? static_cast<QWidget*>(p.singleSpeed)
                                  : static_cast<QWidget*>(p.parkBrake));
        rowFields[r] = bind(
            std::move(words),
            {.rule =
                 [this, r](FieldBytes& field) {
                     for (int pto = 1; pto <= 4; ++pto) {
                         // An unassigned PTO keeps its words.
                         if (!ptoShown(pto))
                             continue;
                         const Pto& p = ptos_[std::size_t(pto - 1)];
                         const tables::Parameter& word = *Rows[r][pto - 1];
                         if (r == 0) {
                             if (changedSinceOpening(p.singleSpeed))
                                 field.setRaw(
                                     word, ::ptostd::singleSpeedSaved(optionRead(pto),
                                                                      p.singleSpeed->isChecked()));
                             continue;
                         }
                         if (!p.standardSwitches || !changedSinceOpening(p.parkBrake))
                             continue;
                         const ::ptostd::RowWords saved =
                             ::ptostd::parkBrakeSaved(rowWordsRead(pto), p.parkBrake->isChecked());
                         const std::uint16_t values[] = {saved.initialMask, saved.initialState,
                                                         saved.dropoutMask, saved.dropoutState};
                         field.setRaw(word, values[r - 1]);
                     }
                 },
             .from = std::move(from)});
    }
    bind({{FC::Pto3Input}, {FC::Pto4Input}}, {.length = 2});
    readParameter(FC::CruiseMinRoadSpeed);
    readParameter(CD::DriveshaftPto2, {.length = 2});

    for (int pto = 1; pto <= 4; ++pto) {
        const auto shown = [this, pto] { return ptoShown(pto); };
        int rampField = 0;
        for (int b = 0; b < BoxCount; ++b) {
            const Box box = static_cast<Box>(b);
            const tables::Parameter& p = *BoxParameters[pto - 1][b];
            QLineEdit* edit = valueBox(pto, box);
            FieldOptions options{.when = shown};
            if (box == Box::Ramp)
                options.writeWhen = [this, pto] { return !customRead(pto); };
            options.rule = [this, &p, edit, box](FieldBytes& field) {
                // A box the technician did not touch writes the word read.
                std::uint16_t word = 0;
                if (changedSinceOpening(edit) &&
                    ::ptostd::boxWord(box, edit->text().toStdString(), limits_.distance, word))
                    field.setRaw(p, word);
            };
            options.from = {edit};
            const int index = bind(p, nullptr, std::move(options));
            // The box's validator, when the technician leaves it after typing.
            setExitRule(edit, [this, pto, box] { leave(pto, box); });
            writeOrder.push_back(index);
            if (box == Box::Ramp)
                rampField = index;
        }
        // The deceleration ramp takes the ramp box's word; it is not read, so a ramp left as
        // read is not written there.
        QLineEdit* ramp = valueBox(pto, Box::Ramp);
        TableField decel;
        decel.table = FS::Entry;
        decel.offset = DecelRamps[pto - 1]->offset;
        decel.length = 2;
        decel.when = shown;
        decel.writeWhen = [this, pto, ramp] {
            return ptoShown(pto) && !customRead(pto) && changedSinceOpening(ramp);
        };
        decel.encode = [this, ramp](const std::string&) {
            std::uint16_t word = 0;
            ::ptostd::boxWord(Box::Ramp, ramp->text().toStdString(), limits_.distance, word);
            return std::string{static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
        };
        const int decelField = addField(std::move(decel));
        // Write order: min, max, dropout, engine limit, preset, both ramps, road speed limit.
        const auto at = std::find(writeOrder.begin(), writeOrder.end(), rampField);
        writeOrder.insert(at + 1, decelField);
    }
    for (const int row : rowFields)
        writeOrder.push_back(row);
    setWriteOrder(writeOrder);
}

bool PTOStd::readFields() {
    if (!ParameterScreenFrame::readFields())
        return false;
    limits_.distance = units().factors.Distance;
    limits_.driveshaftPto2 = readOn(CD::DriveshaftPto2);
    limits_.cruiseMinSpeed = ::ptostd::roadSpeedShown(
        static_cast<std::uint16_t>(readRaw(FC::CruiseMinRoadSpeed)), limits_.distance);
    for (int pto = 1; pto <= 4; ++pto) {
        if (ptoShown(pto))
            fillPto(pto);
    }
    return true;
}

void PTOStd::fillPto(int pto) {
    Pto& p = ptos_[static_cast<std::size_t>(pto - 1)];
    const std::uint16_t option = optionRead(pto);
    p.notice->setVisible(::ptostd::customMode(option));
    for (int b = 0; b < BoxCount; ++b) {
        const Box box = static_cast<Box>(b);
        const tables::Parameter& param = *BoxParameters[pto - 1][b];
        if (!bytesRead(param))
            continue;
        const auto word = static_cast<std::uint16_t>(readRaw(param));
        std::string text;
        switch (box) {
        case Box::Dropout:
        case Box::RoadLimit:
            text = ::ptostd::roadSpeedText(word, limits_.distance);
            break;
        case Box::Ramp:
            text = ::ptostd::rampText(word);
            break;
        default:
            text = ::ptostd::rpmText(word);
            break;
        }
        p.boxes[static_cast<std::size_t>(b)]->setText(QString::fromStdString(text));
    }
    p.singleSpeed->setChecked(::ptostd::singleSpeedShown(option));
    const ::ptostd::ParkBrake pattern = ::ptostd::parkBrakePattern(rowWordsRead(pto));
    p.standardSwitches = pattern != ::ptostd::ParkBrake::Custom;
    p.parkBrake->setChecked(pattern == ::ptostd::ParkBrake::Checked);
}

void PTOStd::applyRules() {
    const int dropoutBound = ::ptostd::dropoutBound(limits_);
    const bool roadLimits = fromStep(28);
    for (int pto = 1; pto <= 4; ++pto) {
        Pto& p = ptos_[static_cast<std::size_t>(pto - 1)];
        const bool shown = ptoShown(pto);
        p.frame->setEnabled(shown);
        p.parkBrake->setEnabled(shown && p.standardSwitches);
        p.custom->setVisible(shown && !p.standardSwitches);
        const auto rampIndex = static_cast<std::size_t>(Box::Ramp);
        const bool ramp = !(shown && customRead(pto));
        for (QWidget* w : {static_cast<QWidget*>(p.boxes[rampIndex]),
                           static_cast<QWidget*>(p.captions[rampIndex]),
                           static_cast<QWidget*>(p.units[rampIndex])})
            w->setEnabled(ramp);
        const auto roadIndex = static_cast<std::size_t>(Box::RoadLimit);
        for (QWidget* w : {static_cast<QWidget*>(p.boxes[roadIndex]),
                           static_cast<QWidget*>(p.captions[roadIndex]),
                           static_cast<QWidget*>(p.units[roadIndex])})
            w->setEnabled(roadLimits);
        NumberRule& dropout = numberRule(valueBox(pto, Box::Dropout));
        dropout.maximum = dropoutBound;
        dropout.maxLength = ::ptostd::dropoutDigits(limits_);
        numberRule(valueBox(pto, Box::RoadLimit)).maximum =
            ::ptostd::roadLimitBound(limits_.distance);
    }
}

::ptostd::PtoTexts PTOStd::texts(int pto) const {
    const Pto& p = ptos_[static_cast<std::size_t>(pto - 1)];
    ::ptostd::PtoTexts t;
    for (std::size_t b = 0; b < BoxCount; ++b)
        t.text[b] = p.boxes[b]->text().toStdString();
    t.singleSpeed = p.singleSpeed->isChecked();
    return t;
}

void PTOStd::setTexts(int pto, const ::ptostd::PtoTexts& t) {
    const Pto& p = ptos_[static_cast<std::size_t>(pto - 1)];
    for (std::size_t b = 0; b < BoxCount; ++b) {
        const QString text = QString::fromStdString(t.text[b]);
        if (p.boxes[b]->text() != text)
            p.boxes[b]->setText(text);
    }
}

void PTOStd::leave(int pto, Box box) {
    ::ptostd::PtoTexts t = texts(pto);
    const bool warn = ::ptostd::leaveBox(t, box, limits_);
    if (!warn) {
        setTexts(pto, t);
        return;
    }
    platform::MsgBox(QString::fromUtf8(::ptostd::SetSpeedGapWarning.data(),
                                       static_cast<qsizetype>(::ptostd::SetSpeedGapWarning.size())),
                     "Warning", platform::MsgBoxButtons::OK, platform::MsgBoxIcon::None);
    setTexts(pto, t);
    if (state() == State::Editing)
        valueBox(pto, Box::MinSet)->setFocus();
}

bool PTOStd::findBox(const QObject* object, int& pto, Box& box) const {
    for (int k = 0; k < 4; ++k) {
        for (int b = 0; b < BoxCount; ++b) {
            if (ptos_[static_cast<std::size_t>(k)].boxes[static_cast<std::size_t>(b)] == object) {
                pto = k + 1;
                box = static_cast<Box>(b);
                return true;
            }
        }
    }
    return false;
}

bool PTOStd::eventFilter(QObject* watched, QEvent* event) {
    int pto = 0;
    Box box = Box::MinSet;
    if (!findBox(watched, pto, box) || state() != State::Editing)
        return ParameterScreenFrame::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F9) {
        // F9 in a value box only moves the focus to Save/Exit (its validator runs on leaving).
        cmdSaveExit()->setFocus();
        return true;
    }
    const bool handled = ParameterScreenFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::Enter:
    case QEvent::MouseMove: {
        const std::string unit = tables::unitText(tables::Unit::Speed, units());
        SSPanel1()->setText(
            QString::fromStdString(::ptostd::boxHint(texts(pto), box, limits_, unit)));
        break;
    }
    default:
        break;
    }
    return handled;
}

bool PTOStd::checkBeforeSave() {
    for (const BoxRef& ref : validatorOrder()) {
        if (ref.box == Box::RoadLimit && !fromStep(28))
            continue;
        // A value the technician did not touch goes back as read, inside its bounds or not.
        if (!changedSinceOpening(valueBox(ref.pto, ref.box)))
            continue;
        leave(ref.pto, ref.box);
    }
    return true;
}

} // namespace qwl3

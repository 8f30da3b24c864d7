#include "ptocustom/ptocustomscreen.h"

#include "tables/customerdata.h"
#include "tables/featurecontroldata.h"

#include "forms/msgbox.h"
#include "forms/tabchain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace qwl3 {

namespace {

namespace pc = ::ptocustom;
namespace dc = ::drivectl;
namespace FC = tables::FeatureControlData;
using enum ControlKind;
using dc::Group;
using pc::OptionBox;
using pc::ValueRow;

constexpr int SwitchTopic = 118;
constexpr std::array<Group, 3> Groups{Group::Engagement, Group::Dropout, Group::TempDropout};

constexpr std::size_t at(OptionBox b) {
    return static_cast<std::size_t>(b);
}
constexpr std::size_t at(ValueRow r) {
    return static_cast<std::size_t>(r);
}
constexpr std::size_t at(Group g) {
    return static_cast<std::size_t>(g);
}

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// ---- The control table, built from the pair --------------------------------------------

struct OptionText {
    const char* caption;
    const char* hint; // %1: the PTO number
    int topic;
};
constexpr std::array<OptionText, pc::OptionBoxCount> OptionTexts{{
    {"Autoset:", "Enable/Disable autoset for PTO %1.", 114},
    {"Jump to minimum speed:", "Enable/Disable jump to minimum speed for PTO %1.", 122},
    {"Hold minimum speed:", "Enable/Disable hold minimum speed for PTO %1.", 120},
    {"Dropout above max speed:", "Enable/Disable dropout above max speed for PTO %1.", 117},
}};
// The second PTO of a pair keeps its own wording of the dropout hint.
constexpr const char* SecondDropoutHint = "Enable/Disable dropout about max speed for PTO %1.";

struct ValueText {
    const char* caption;
    const char* label; // caption label hint, %1: the PTO number
    const char* hint;  // null: the bump hint, set when shown
    const char* unit;
    int topic;
};
constexpr std::array<ValueText, pc::ValueRowCount> ValueTexts{{
    {"Accel bump speed:", "PTO %1 accel bump speed.", nullptr, "rpm", 112},
    {"Decel bump speed:", "PTO %1 decel bump speed.", nullptr, "rpm", 115},
    {"Hold to nearest:", "PTO %1 hold to nearest.",
     "The valid range for this field is 0, or 5 to 2000 rpm.", "rpm", 121},
    {"Accel ramp rate:", "PTO %1 accel ramp rate.",
     "The valid range for this field is 50 to 2000 rpm/sec.", "rpm/sec", 113},
    {"Decel ramp rate:", "PTO %1 decel ramp rate.",
     "The valid range for this field is 50 to 2000 rpm/sec.", "rpm/sec", 116},
}};
// Value rows in screen order.
constexpr std::array<ValueRow, pc::ValueRowCount> ValueScreenOrder{
    ValueRow::AccelBump, ValueRow::DecelBump, ValueRow::Hold, ValueRow::AccelRamp,
    ValueRow::DecelRamp};

constexpr std::array<const char*, 3> GroupHeadings{
    "Engagement Requirements:", "Dropout Requirements:", "Temporary Dropout Requirements:"};
constexpr std::array<const char*, 3> GroupEndings{"engagement. ", "dropout.", "temporary dropout."};
constexpr std::array<int, 3> GroupTops{360, 3720, 7080};

struct Table {
    std::deque<std::string> texts;
    std::vector<ControlSpec> specs;
    const char* keep(std::string s) { return texts.emplace_back(std::move(s)).c_str(); }
};

NumberRule valueRule(ValueRow row) {
    const bool ramp = row == ValueRow::AccelRamp || row == ValueRow::DecelRamp;
    // The screen's own corrections bound the values; the frame only filters keys.
    return NumberRule{KeyRule::Digits, 4, -1e12, 1e12, ramp ? "50" : "0", {}};
}

std::unique_ptr<Table> makeTable(const pc::PtoPair& pair) {
    auto t = std::make_unique<Table>();
    auto& s = t->specs;
    s.push_back({.kind = Frame,
                 .name = "Frame1",
                 .caption = "Custom PTO selection:",
                 .rect = {240, 600, 5535, 615},
                 .flags = ClearsHelp});
    for (const pc::PtoSide& side : pair.ptos) {
        const char* hint =
            t->keep("Enable/Disable custom PTO " + std::to_string(side.number) + ".");
        s.push_back({.kind = CheckBox,
                     .name = side.enableBox,
                     .caption = side.enableCaption,
                     .parent = "Frame1",
                     .rect = {side.enableLeft, 300, 2415, 255},
                     .help = {hint, KeepTopic},
                     .flags = pair.enableBoxF9 ? 0u : unsigned{NoF9}});
    }
    for (std::size_t p = 0; p < pair.ptos.size(); ++p) {
        const pc::PtoSide& side = pair.ptos[p];
        const QString n = QString::number(side.number);
        s.push_back({.kind = Frame,
                     .name = side.settingsFrame,
                     .caption = t->keep("PTO " + std::to_string(side.number) + " Custom Settings:"),
                     .rect = {side.left, 1680, 4095, 4335},
                     .flags = ClearsHelp});
        for (int b = 0; b < pc::OptionBoxCount; ++b) {
            const OptionText& o = OptionTexts[static_cast<std::size_t>(b)];
            const char* hintFormat = (p == 1 && b == static_cast<int>(OptionBox::DropoutAboveMax))
                                         ? SecondDropoutHint
                                         : o.hint;
            s.push_back(
                {.kind = CheckBox,
                 .name = t->keep("Cstmcheck" +
                                 std::to_string(side.optionBoxes[static_cast<std::size_t>(b)])),
                 .caption = o.caption,
                 .parent = side.settingsFrame,
                 .rect = {120, 360 + 360 * b, 2415, 375},
                 .help = {t->keep(QString::fromUtf8(hintFormat).arg(n).toStdString()), o.topic},
                 .flags = NoF9});
        }
        for (std::size_t i = 0; i < ValueScreenOrder.size(); ++i) {
            const ValueRow row = ValueScreenOrder[i];
            const ValueText& v = ValueTexts[at(row)];
            const int top = 1920 + 480 * static_cast<int>(i);
            s.push_back({.kind = Label,
                         .name = t->keep("CstmLabel" + std::to_string(side.captionLabels[at(row)])),
                         .caption = v.caption,
                         .parent = side.settingsFrame,
                         .rect = {120, top, 2100, 315},
                         .help = {t->keep(QString::fromUtf8(v.label).arg(n).toStdString()), v.topic,
                                  OnMouse}});
            s.push_back({.kind = NumberBox,
                         .name = t->keep("CstmText" + std::to_string(side.valueBoxes[at(row)])),
                         .parent = side.settingsFrame,
                         .rect = {2280, top, 735, 315},
                         .help = {v.hint ? v.hint : "", v.topic},
                         .number = valueRule(row),
                         // Moving the focus to Save/Exit is the screen's own key.
                         .flags = pair.valueBoxF9 == pc::ValueBoxF9::Saves ? 0u : unsigned{NoF9}});
            s.push_back({.kind = Label,
                         .name = t->keep("CstmLabel" + std::to_string(side.unitLabels[at(row)])),
                         .caption = v.unit,
                         .parent = side.settingsFrame,
                         .rect = {3120, top, 855, 315}});
        }
        // Its switch frame follows, so the tab order runs through one PTO before the other.
        s.push_back(
            {.kind = Frame,
             .name = side.switchFrame,
             .caption = t->keep("PTO " + std::to_string(side.number) + " Custom Switch Settings:"),
             .rect = {side.left, 6360, 4095, 10455},
             .flags = ClearsHelp});
        for (const Group g : Groups) {
            s.push_back(
                {.kind = Label,
                 .name = t->keep(std::string(side.switchFrame) + "Group" + std::to_string(at(g))),
                 .caption = GroupHeadings[at(g)],
                 .parent = side.switchFrame,
                 .rect = {120, GroupTops[at(g)], 3855, 255}});
            for (std::size_t r = 0; r < side.rows.size(); ++r) {
                const pc::InputRow& row = side.rows[r];
                const int index = row.combos[at(g)];
                const int top = GroupTops[at(g)] + 360 + 360 * static_cast<int>(r);
                const std::string hint = std::string("Require ") + row.signal +
                                         " condition for PTO " + std::to_string(side.number) + " " +
                                         GroupEndings[at(g)];
                s.push_back({.kind = Label,
                             .name = t->keep("SwitchLab" + std::to_string(index)),
                             .caption = g == Group::TempDropout ? row.tempCaption : row.caption,
                             .parent = side.switchFrame,
                             .rect = {120, top, 1815, 315},
                             .help = {t->keep(hint), SwitchTopic, OnMouse}});
                s.push_back({.kind = ComboBox,
                             .name = t->keep("SwitchCom" + std::to_string(index)),
                             .parent = side.switchFrame,
                             .rect = {2040, top, 1815, 315},
                             .flags = NoF9});
            }
        }
    }
    return t;
}

} // namespace

FrameLayout PtoCustomScreen::frameLayout(const pc::PtoPair& pair) {
    FrameLayout layout;
    layout.caption = QString::fromUtf8(pair.caption);
    layout.heading = QString::fromUtf8(pair.heading);
    layout.headingName = "Label1";
    layout.saveTitle = QString::fromUtf8(pair.saveTitle);
    layout.dataType = 2;
    layout.cancelHelp = QString::fromUtf8(pair.cancelHelp);
    FramePanel panel;
    panel.left = 120;
    panel.top = 2400;
    panel.width = 9015;
    panel.height = 3135;
    panel.contentWidth = 9015;
    panel.contentHeight = 17100;
    panel.barLeft = 9160;
    layout.panel = panel;
    // Esc on a control moves the focus to Cancel; on Cancel it leaves.
    layout.escape = EscapeRule::FocusesCancel;
    return layout;
}

std::span<const ControlSpec> PtoCustomScreen::controlTable(const pc::PtoPair& pair) {
    // Built once per pair; the strings the specs point at live with them.
    static std::map<const pc::PtoPair*, std::unique_ptr<Table>> tables;
    auto& t = tables[&pair];
    if (!t)
        t = makeTable(pair);
    return t->specs;
}

PtoCustomScreen::PtoCustomScreen(QWidget* mainWindow, QWidget* menu, const pc::PtoPair& pair)
    : ParameterScreenFrame(mainWindow, menu, frameLayout(pair)), pair_(pair) {
    setObjectName(QString::fromUtf8(pair.screenName));
    buildControls(controlTable(pair));
    // Tab runs through the controls as the table lists them (the enable boxes, then one PTO
    // after the other), then Save/Exit, Cancel and the scroll bar.
    std::vector<QWidget*> order;
    for (const ControlSpec& spec : controlTable(pair)) {
        if (spec.kind == CheckBox || spec.kind == NumberBox || spec.kind == ComboBox)
            order.push_back(control<QWidget>(spec.name));
    }
    order.insert(order.end(), {cmdSaveExit(), cmdCancel(), VScroll1()});
    platform::setTabChain(order);

    // The lists are filled as the screen loads, on Ignore or with nothing selected as the pair
    // has it; the rule is muted meanwhile.
    loading_ = true;
    for (const int index : pair_.conflictOrder) {
        const auto place = pc::comboPlace(pair_, index);
        const std::uint16_t input = pair_.ptos[static_cast<std::size_t>(place->pto)]
                                        .rows[static_cast<std::size_t>(place->row)]
                                        .input;
        QComboBox* combo = SwitchCom(index);
        for (const std::string_view item : dc::ptoRequirementItems(input))
            combo->addItem(qs(item));
        combo->setCurrentIndex(pair_.combosStartIgnore ? 0 : -1);
        // A pick of the entry the list already holds is no edit: the rule runs on a change.
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, index] { combo_Click(index); });
    }
    loading_ = false;

    for (int p = 0; p < 2; ++p) {
        connect(enableBox(p), &QCheckBox::toggled, this, [this, p] { enableBox_Click(p); });
        for (int b = 0; b < pc::OptionBoxCount; ++b) {
            const auto box = static_cast<OptionBox>(b);
            connect(Cstmcheck(pair_.ptos[static_cast<std::size_t>(p)].optionBoxes[at(box)]),
                    &QCheckBox::toggled, this, [this, p, box] { option_Click(p, box); });
        }
        // Each value box corrects itself when the technician leaves it after typing.
        for (int r = 0; r < pc::ValueRowCount; ++r) {
            const auto row = static_cast<ValueRow>(r);
            setExitRule(valueBox(p, row), [this, p, row] {
                pc::PairValues v = values();
                pc::leaveValue(pair_, v, p, row);
                showCorrected(v);
            });
        }
    }
    bindFields();
}

QCheckBox* PtoCustomScreen::enableBox(int pto) const {
    return control<QCheckBox>(
        QString::fromUtf8(pair_.ptos.at(static_cast<std::size_t>(pto)).enableBox));
}
QCheckBox* PtoCustomScreen::Cstmcheck(int index) const {
    return control<QCheckBox>(QString("Cstmcheck%1").arg(index));
}
QLineEdit* PtoCustomScreen::CstmText(int index) const {
    return control<QLineEdit>(QString("CstmText%1").arg(index));
}
QLabel* PtoCustomScreen::CstmLabel(int index) const {
    return control<QLabel>(QString("CstmLabel%1").arg(index));
}
QComboBox* PtoCustomScreen::SwitchCom(int index) const {
    return control<QComboBox>(QString("SwitchCom%1").arg(index));
}
QLabel* PtoCustomScreen::SwitchLab(int index) const {
    return control<QLabel>(QString("SwitchLab%1").arg(index));
}

QLineEdit* PtoCustomScreen::valueBox(int pto, ValueRow row) const {
    return CstmText(pair_.ptos.at(static_cast<std::size_t>(pto)).valueBoxes[at(row)]);
}

// ---- Fields ------------------------------------------------------------------------------

void PtoCustomScreen::bindFields() {
    for (int p = 0; p < 2; ++p) {
        const auto slot = pair_.ptos[static_cast<std::size_t>(p)].slot;
        for (std::size_t k = 0; k < pair_.pairRows.size(); ++k)
            controlParameters_[static_cast<std::size_t>(p)][k] =
                dc::parameterAt(240, dc::slotOffset(pair_.pairRows[k], slot));
        const std::array<int, pc::ValueRowCount> rows{
            dc::SpeedRow::AccelBump, dc::SpeedRow::DecelBump, dc::SpeedRow::HoldToNearest,
            dc::SpeedRow::AccelRamp, dc::SpeedRow::DecelRamp};
        for (std::size_t r = 0; r < rows.size(); ++r)
            speedParameters_[static_cast<std::size_t>(p)][r] =
                dc::parameterAt(242, dc::slotOffset(rows[r], slot));
    }
    // The pair rows: the first PTO's word, then the second's, in one read and one write.
    for (std::size_t k = 0; k < pair_.pairRows.size(); ++k) {
        const tables::Parameter& first = *controlParameters_[0][k];
        const tables::Parameter& second = *controlParameters_[1][k];
        FieldOptions options;
        options.rule = [this, k, &first, &second](FieldBytes& field) {
            field.setRaw(first, controlWordToWrite(0, static_cast<int>(k)));
            field.setRaw(second, controlWordToWrite(1, static_cast<int>(k)));
        };
        pairFields_[k] = bind({{first}, {second}}, std::move(options));
    }
    bind({{FC::Pto3Input}, {FC::Pto4Input}, {FC::Control1Input}, {FC::Control2Input}});
    if (pc::usesDriveshaft(pair_))
        readParameter(tables::CustomerData::DriveshaftPto2, {.length = 2});
    // Table 242, one word at a time, in screen order per PTO; a PTO without its input has none.
    for (int p = 0; p < 2; ++p) {
        for (const ValueRow row : ValueScreenOrder) {
            const tables::Parameter* parameter =
                speedParameters_[static_cast<std::size_t>(p)][at(row)];
            FieldOptions options;
            options.when = [this, p] { return present(p); };
            options.rule = [this, p, row, parameter](FieldBytes& field) {
                if (const auto word = speedWordToWrite(p, row))
                    field.setRaw(*parameter, *word);
            };
            speedFields_[static_cast<std::size_t>(p)][at(row)] =
                bind(*parameter, nullptr, std::move(options));
        }
    }
}

std::uint16_t PtoCustomScreen::loadedOption(int pto) const {
    return static_cast<std::uint16_t>(
        readRaw(*controlParameters_.at(static_cast<std::size_t>(pto))[0]));
}

dc::ControlWords PtoCustomScreen::loadedWords(int pto) const {
    std::array<std::uint16_t, 7> words{};
    for (std::size_t k = 0; k < words.size(); ++k)
        words[k] = static_cast<std::uint16_t>(
            readRaw(*controlParameters_.at(static_cast<std::size_t>(pto))[k]));
    return dc::fromArray(words);
}

pc::Presence PtoCustomScreen::readPresence() const {
    return pc::presenceFrom(
        static_cast<std::uint8_t>(readRaw(FC::Pto3Input) | readRaw(FC::Pto4Input) << 4),
        static_cast<std::uint8_t>(readRaw(FC::Control1Input) | readRaw(FC::Control2Input) << 4),
        pc::usesDriveshaft(pair_) && readOn(tables::CustomerData::DriveshaftPto2));
}

bool PtoCustomScreen::present(int pto) const {
    return readPresence().holds(pair_.ptos.at(static_cast<std::size_t>(pto)).present);
}

bool PtoCustomScreen::saveAllowed() const {
    return present(0) || present(1);
}

bool PtoCustomScreen::singleSpeed(int pto) const {
    return loadedOption(pto) & dc::OptionBit::SingleSpeedControl;
}

bool PtoCustomScreen::readFields() {
    loading_ = true;
    const bool ok = ParameterScreenFrame::readFields();
    if (ok)
        fillControls();
    loading_ = false;
    return ok;
}

void PtoCustomScreen::fillControls() {
    presence_ = readPresence();
    // A PTO without its input shows standard and cannot be switched, whatever it stores.
    for (int p = 0; p < 2; ++p) {
        enableBox(p)->setChecked(present(p) && (loadedOption(p) & dc::OptionBit::Custom));
        enableBox(p)->setEnabled(present(p));
    }
    for (int p = 0; p < 2; ++p)
        setCustomEnabled(p, enableBox(p)->isChecked());
    // Only present PTOs were read: an absent one's options, values and combos stay as they are.
    pc::PairValues v = values();
    for (int p = 0; p < 2; ++p) {
        if (!present(p))
            continue;
        pc::OptionBoxes& boxes = options_[static_cast<std::size_t>(p)];
        for (bool& on : boxes.enabled)
            on = enableBox(p)->isChecked();
        pc::fillOptions(boxes, loadedOption(p));
        showOptions(p);
        for (const ValueRow row : ValueScreenOrder) {
            const auto word = static_cast<std::uint16_t>(
                readRaw(*speedParameters_[static_cast<std::size_t>(p)][at(row)]));
            const bool ramp = row == ValueRow::AccelRamp || row == ValueRow::DecelRamp;
            v[static_cast<std::size_t>(p)][at(row)] =
                numberText(ramp ? dc::rampShown(word) : dc::rpmShown(word)).toStdString();
        }
    }
    showValues(v);
    pc::Selections s;
    for (int p = 0; p < 2; ++p) {
        if (present(p))
            pc::decodeSwitches(pair_, p, loadedWords(p), s);
    }
    showSelections(s);
}

// ---- Enable boxes ------------------------------------------------------------------------

void PtoCustomScreen::setCustomEnabled(int pto, bool custom) {
    const pc::PtoSide& side = pair_.ptos.at(static_cast<std::size_t>(pto));
    for (const char* frame : {side.settingsFrame, side.switchFrame}) {
        auto* f = control<QWidget>(QString::fromUtf8(frame));
        f->setEnabled(custom);
        for (QWidget* child : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setEnabled(custom);
    }
    for (const pc::InputRow& row : side.rows) {
        for (const Group g : Groups) {
            const int index = row.combos[at(g)];
            const bool on = custom && pc::comboGateOpen(pair_, index, presence_);
            SwitchCom(index)->setEnabled(on);
            SwitchLab(index)->setEnabled(on);
        }
    }
    pc::OptionBoxes& boxes = options_[static_cast<std::size_t>(pto)];
    for (int b = 0; b < pc::OptionBoxCount; ++b)
        boxes.enabled[static_cast<std::size_t>(b)] = custom;
    if (custom)
        boxes.enabled[at(OptionBox::HoldMinimum)] = pc::holdMinimumUsable(boxes, singleSpeed(pto));
    showOptions(pto);
}

void PtoCustomScreen::enableBox_Click(int pto) {
    if (loading_ || state() != State::Editing)
        return;
    if (enableBox(pto)->isChecked()) {
        setCustomEnabled(pto, true);
        return;
    }
    const int number = pair_.ptos.at(static_cast<std::size_t>(pto)).number;
    const auto answer =
        platform::MsgBox(qs(pc::standardQuestion(number)), qs(pc::SettingsChangeTitle),
                         platform::MsgBoxButtons::YesNo, platform::MsgBoxIcon::Question);
    if (answer == platform::MsgBoxResult::Yes)
        setCustomEnabled(pto, false);
    else
        enableBox(pto)->setChecked(true); // runs the custom branch
}

// ---- Option boxes ------------------------------------------------------------------------

void PtoCustomScreen::showOptions(int pto) {
    const pc::PtoSide& side = pair_.ptos.at(static_cast<std::size_t>(pto));
    const pc::OptionBoxes& boxes = options_[static_cast<std::size_t>(pto)];
    syncing_ = true;
    for (int b = 0; b < pc::OptionBoxCount; ++b) {
        QCheckBox* box = Cstmcheck(side.optionBoxes[static_cast<std::size_t>(b)]);
        const QSignalBlocker block(box);
        box->setChecked(boxes.checked[static_cast<std::size_t>(b)]);
        box->setEnabled(boxes.enabled[static_cast<std::size_t>(b)]);
    }
    syncing_ = false;
}

void PtoCustomScreen::option_Click(int pto, OptionBox box) {
    if (syncing_)
        return;
    const pc::PtoSide& side = pair_.ptos.at(static_cast<std::size_t>(pto));
    pc::OptionBoxes& boxes = options_[static_cast<std::size_t>(pto)];
    boxes.checked[at(box)] = Cstmcheck(side.optionBoxes[at(box)])->isChecked();
    pc::runOptionRule(boxes, box, singleSpeed(pto));
    showOptions(pto);
}

// ---- Values ------------------------------------------------------------------------------

pc::PairValues PtoCustomScreen::values() const {
    pc::PairValues v;
    for (int p = 0; p < 2; ++p) {
        for (int r = 0; r < pc::ValueRowCount; ++r)
            v[static_cast<std::size_t>(p)][static_cast<std::size_t>(r)] =
                valueBox(p, static_cast<ValueRow>(r))->text().toStdString();
    }
    return v;
}

void PtoCustomScreen::showValues(const pc::PairValues& v) {
    for (int p = 0; p < 2; ++p) {
        for (int r = 0; r < pc::ValueRowCount; ++r) {
            QLineEdit* box = valueBox(p, static_cast<ValueRow>(r));
            const QString text =
                QString::fromStdString(v[static_cast<std::size_t>(p)][static_cast<std::size_t>(r)]);
            if (box->text() != text)
                box->setText(text);
        }
    }
}

bool PtoCustomScreen::correctionApplies(int pto, ValueRow row) const {
    const bool bump = row == ValueRow::AccelBump || row == ValueRow::DecelBump;
    return edited(valueBox(pto, row)) || (bump && edited(valueBox(pto, ValueRow::Hold)));
}

void PtoCustomScreen::showCorrected(pc::PairValues corrected) {
    // A value as loaded stays as read: a box's rules apply to what the technician entered, and
    // a bump's also when its PTO's hold was changed.
    const pc::PairValues shown = values();
    for (int p = 0; p < 2; ++p) {
        for (int r = 0; r < pc::ValueRowCount; ++r) {
            if (!correctionApplies(p, static_cast<ValueRow>(r)))
                corrected[static_cast<std::size_t>(p)][static_cast<std::size_t>(r)] =
                    shown[static_cast<std::size_t>(p)][static_cast<std::size_t>(r)];
        }
    }
    showValues(corrected);
}

bool PtoCustomScreen::eventFilter(QObject* watched, QEvent* event) {
    const bool handled = ParameterScreenFrame::eventFilter(watched, event);
    if (state() != State::Editing)
        return handled;
    for (int p = 0; p < 2; ++p) {
        for (int r = 0; r < pc::ValueRowCount; ++r) {
            const auto row = static_cast<ValueRow>(r);
            QLineEdit* box = valueBox(p, row);
            if (box != watched)
                continue;
            switch (event->type()) {
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F9 &&
                    pair_.valueBoxF9 == pc::ValueBoxF9::FocusesSave)
                    cmdSaveExit()->setFocus(); // the box corrects itself as it loses the focus
                break;
            case QEvent::FocusIn:
                box->selectAll();
                [[fallthrough]];
            case QEvent::Enter:
            case QEvent::MouseMove:
                if (row == ValueRow::AccelBump || row == ValueRow::DecelBump)
                    SSPanel1()->setText(QString::fromStdString(
                        pc::bumpHint(valueBox(p, ValueRow::Hold)->text().toStdString())));
                break;
            default:
                break;
            }
            return handled;
        }
    }
    return handled;
}

// ---- Requirement combos ------------------------------------------------------------------

pc::Selections PtoCustomScreen::selections() const {
    pc::Selections s;
    for (const int index : pair_.conflictOrder)
        s[index] = SwitchCom(index)->currentIndex();
    return s;
}

void PtoCustomScreen::showSelections(const pc::Selections& s) {
    for (const auto& [index, position] : s) {
        if (SwitchCom(index)->currentIndex() != position)
            SwitchCom(index)->setCurrentIndex(position);
    }
}

void PtoCustomScreen::combo_Click(int index) {
    if (loading_ || state() == State::Created || state() == State::Loading)
        return;
    pc::Selections s = selections();
    const auto place = pc::comboPlace(pair_, index);
    if (!place)
        return;
    for (const dc::RequirementReset& r : pc::resolveCombo(pair_, index, s)) {
        platform::MsgBox(QString::fromStdString(r.message), qs(dc::SwitchSettingsTitle));
        SwitchCom(pc::comboAt(pair_, place->pto, r.group, r.input))->setCurrentIndex(0);
    }
}

// ---- Save/Exit ---------------------------------------------------------------------------

bool PtoCustomScreen::checkBeforeSave() {
    pc::PairValues v = values();
    pc::settleValues(pair_, v);
    showCorrected(v);
    // The conflict rule of the lists the technician changed, in the pair's order; requirements
    // left as read go back as read, conflicting or not.
    for (const int index : pair_.conflictOrder) {
        if (changed({SwitchCom(index)}))
            combo_Click(index);
    }

    // A PTO whose mode and dropout lists are as read keeps its words as read: the dropout rule
    // is not asked of it.
    const pc::Selections s = selections();
    for (int p = 0; p < 2; ++p) {
        if (!present(p) || !enableBox(p)->isChecked() ||
            !changed(groupControls(p, Group::Dropout)) ||
            pc::hasDropoutRequirement(pair_, p, s, presence_))
            continue;
        const int number = pair_.ptos[static_cast<std::size_t>(p)].number;
        platform::MsgBox(qs(pc::dropoutMessage(number)), qs(pc::dropoutTitle(number)));
        SwitchCom(pc::comboAt(pair_, p, Group::Dropout, dc::Input::ParkBrake))->setFocus();
        return false;
    }
    return true;
}

bool PtoCustomScreen::changed(const std::vector<const QWidget*>& controls) const {
    return std::any_of(controls.begin(), controls.end(),
                       [this](const QWidget* c) { return changedSinceOpening(c); });
}

std::vector<const QWidget*> PtoCustomScreen::optionControls(int pto) const {
    std::vector<const QWidget*> out{enableBox(pto)};
    for (const int index : pair_.ptos.at(static_cast<std::size_t>(pto)).optionBoxes)
        out.push_back(Cstmcheck(index));
    return out;
}

std::vector<const QWidget*> PtoCustomScreen::groupControls(int pto, Group group) const {
    std::vector<const QWidget*> out{enableBox(pto)};
    for (const pc::InputRow& row : pair_.ptos.at(static_cast<std::size_t>(pto)).rows)
        out.push_back(SwitchCom(row.combos[at(group)]));
    return out;
}

std::uint16_t PtoCustomScreen::controlWordToWrite(int pto, int row) const {
    const auto k = static_cast<std::size_t>(row);
    const dc::ControlWords loaded = loadedWords(pto);
    const auto asRead = dc::toArray(loaded)[k];
    const pc::PtoSide& side = pair_.ptos.at(static_cast<std::size_t>(pto));
    if (!present(pto))
        return asRead;
    if (!enableBox(pto)->isChecked()) {
        // A PTO left standard keeps its words; one switched to standard gets the standard ones.
        if (!changed({enableBox(pto)}))
            return asRead;
        if (k == 0)
            return pc::standardOption(side, loaded.option);
        return dc::toArray(side.standardRequirements)[k];
    }
    if (k == 0) {
        if (!changed(optionControls(pto)))
            return asRead;
        return pc::customOption(loaded.option, options_[static_cast<std::size_t>(pto)]);
    }
    const auto group = static_cast<Group>((k - 1) / 2);
    if (!changed(groupControls(pto, group)))
        return asRead;
    // A list's bits come from the screen when the technician changed that list or the PTO's
    // mode; every other bit goes back as read.
    std::optional<pc::ComboSet> taken;
    if (!changed({enableBox(pto)})) {
        taken.emplace();
        for (const pc::InputRow& r : side.rows) {
            for (const int combo : r.combos) {
                if (changed({SwitchCom(combo)}))
                    taken->insert(combo);
            }
        }
    }
    return dc::toArray(pc::customRequirements(pair_, pto, loaded, selections(), taken))[k];
}

std::optional<std::uint16_t> PtoCustomScreen::speedWordToWrite(int pto, ValueRow row) const {
    QLineEdit* box = valueBox(pto, row);
    if (!enableBox(pto)->isChecked()) {
        if (!changed({enableBox(pto)}))
            return std::nullopt;
        if (row == ValueRow::Hold)
            return pc::StandardHold;
        return pc::StandardBump; // the ramps are not written in standard mode
    }
    if (!changed({enableBox(pto), box}))
        return std::nullopt;
    const double value = pc::fieldValue(box->text().toStdString());
    const bool ramp = row == ValueRow::AccelRamp || row == ValueRow::DecelRamp;
    return ramp ? dc::rampStored(value) : dc::rpmStored(value);
}

bool PtoCustomScreen::writeFields() {
    for (int p = 0; p < 2; ++p) {
        if (!present(p))
            continue;
        const bool custom = enableBox(p)->isChecked();
        for (const ValueRow row : ValueScreenOrder) {
            if (!custom && (row == ValueRow::AccelRamp || row == ValueRow::DecelRamp))
                continue;
            if (!writeField(speedFields_[static_cast<std::size_t>(p)][at(row)]))
                return false;
        }
    }
    for (const int field : pairFields_) {
        if (!writeField(field))
            return false;
    }
    return true;
}

} // namespace qwl3

/*
 * Builds the screen that edits the incident log's ten number boxes and eight switch lists, with
 * one row table supplying both the layout and the stored parameter of each box. The constructor
 * creates the controls, sets units and help, fills the switch lists and then registers a table
 * field per control: decode turns table bytes into what the control shows, encode turns it back.
 * Leaving a box clamps its text, and the same clamp runs over edited boxes before a save. Key
 * presses are filtered while the screen is being edited. Conversions, limits and key rules come
 * from the fleet log functions, which take the distance factor where units matter.
 */
#include "fleet/flttrig.h"

#include "fleet/fleetlogrules.h"
#include "fleet/fleetvocabulary.h"
#include "fleet/fltdisprules.h"

#include "tables/fleetdata.h"

#include "forms/keyfilters.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <array>

namespace qwl3 {

namespace {

namespace FD = tables::FleetData;
using enum ControlKind;
using fleet::LogBox;

// One box: its control names, caption, column and row, and the field it edits.
struct BoxRow {
    const char* name;
    const char* caption;
    const char* captionName;
    const char* unitName;
    int column;
    int row;
    // Selects the unit, help text, conversion, clamp and key filter of the box.
    LogBox box;
    // Points at static table data, so the field lambdas can hold a reference to it for as long as
    // the screen lives.
    const tables::Parameter* parameter;
};

// In the order the screen reads and writes them.
constexpr std::array<BoxRow, 10> Boxes{{
    {"Text10", "Incident log vehicle speed filter:", "Label11", "Label21", 1, 4,
     LogBox::VehicleSpeedFilter, &FD::IncidentLogVehicleSpeedFilter},
    {"Text9", "Incident log engine speed filter:", "Label10", "Label20", 1, 3,
     LogBox::EngineSpeedFilter, &FD::IncidentLogEngineSpeedFilter},
    {"Text1", "Incident log engine speed increase trigger threshold:", "Label2", "Label12", 0, 0,
     LogBox::EngineSpeedIncrease, &FD::IncidentLogEngineSpeedIncrease},
    {"Text3", "Incident log vehicle speed increase trigger threshold:", "Label4", "Label14", 0, 2,
     LogBox::VehicleSpeedIncrease, &FD::IncidentLogVehicleSpeedIncrease},
    {"Text2", "Incident log engine speed decrease trigger threshold:", "Label3", "Label13", 0, 1,
     LogBox::EngineSpeedDecrease, &FD::IncidentLogEngineSpeedDecrease},
    {"Text4", "Incident log vehicle speed decrease trigger threshold:", "Label5", "Label15", 0, 3,
     LogBox::VehicleSpeedDecrease, &FD::IncidentLogVehicleSpeedDecrease},
    {"Text5", "Incident log vehicle acceleration trigger:", "Label6", "Label16", 0, 4,
     LogBox::Acceleration, &FD::IncidentLogAccelerationTrigger},
    {"Text6", "Incident log vehicle deceleration trigger:", "Label7", "Label17", 1, 0,
     LogBox::Deceleration, &FD::IncidentLogDecelerationTrigger},
    {"Text8", "Incident log recording rate:", "Label9", "Label19", 1, 2, LogBox::RecordingRate,
     &FD::IncidentLogRecordingRate},
    {"Text7", "Incident log trigger sample time:", "Label8", "Label18", 1, 1, LogBox::SampleTime,
     &FD::IncidentLogTriggerSampleTime},
}};

// The clamps run in box number order.
constexpr std::array<const char*, 10> ClampOrder{"Text1", "Text2", "Text3", "Text4", "Text5",
                                                 "Text6", "Text7", "Text8", "Text9", "Text10"};

// Paired by index with SwitchNames: entry i is edited by the combo box named at i, so both lists
// must keep the same order.
constexpr std::array<const tables::Parameter*, 8> SwitchParameters{
    &FD::IncidentLogSwitch1, &FD::IncidentLogSwitch2, &FD::IncidentLogSwitch3,
    &FD::IncidentLogSwitch4, &FD::IncidentLogSwitch5, &FD::IncidentLogSwitch6,
    &FD::IncidentLogSwitch7, &FD::IncidentLogSwitch8};
constexpr std::array<const char*, 8> SwitchNames{"Combo1", "Combo2", "Combo3", "Combo4",
                                                 "Combo5", "Combo6", "Combo7", "Combo8"};

// The last row, 4, starts at 360 + 600 * 4 = 2760, and its caption of height 495 ends at 3255,
// just inside Frame1's height of 3360. A sixth row needs a taller frame.
constexpr int rowTop(int row) {
    return 360 + 600 * row;
}
// A row's unit label ends 3360 + 840 = 4200 past the column's left edge: at 4320 in the left
// column, clear of 4560, and at 8760 in the right one, exactly Frame1's width.
constexpr int columnLeft(int column) {
    return column == 0 ? 120 : 4560;
}

ControlSpec captionSpec(const BoxRow& r) {
    return {.kind = Label,
            .name = r.captionName,
            .caption = r.caption,
            .parent = "Frame1",
            .rect = {columnLeft(r.column), rowTop(r.row), 2340, 495},
            .flags = WordWrap};
}
ControlSpec boxSpec(const BoxRow& r) {
    return {.kind = NumberBox,
            .name = r.name,
            .parent = "Frame1",
            .rect = {columnLeft(r.column) + 2400, rowTop(r.row), 855, 315}};
}
ControlSpec unitSpec(const BoxRow& r) {
    return {.kind = Label,
            .name = r.unitName,
            .parent = "Frame1",
            .rect = {columnLeft(r.column) + 3360, rowTop(r.row), 840, 315}};
}
// Switches 0-3 fill the left column and 4-7 the right. Switch 5 gets left 4560 and top 360 + 480 *
// (5 % 4) = 840.
ControlSpec switchSpec(int i) {
    return {.kind = ComboBox,
            .name = SwitchNames[static_cast<std::size_t>(i)],
            .parent = "Frame2",
            .rect = {i < 4 ? 240 : 4560, 360 + 480 * (i % 4), 3840, 315}};
}

// The boxes are listed as they appear, down the left column and then the right, while Boxes keeps
// its own read and write order. The indexes used here must follow if a row of Boxes moves.
const ControlSpec TriggerControls[] = {
    {.kind = Label,
     .name = "Label1",
     .caption = "Incident Log Filter and Trigger Settings:",
     .rect = {120, 0, 4500, 255}, // above the frame's line at 240
     .font = {nullptr, 0, true}},
    {.kind = Frame, .name = "Frame1", .rect = {120, 360, 8760, 3360}},
    captionSpec(Boxes[2]),
    boxSpec(Boxes[2]),
    unitSpec(Boxes[2]),
    captionSpec(Boxes[4]),
    boxSpec(Boxes[4]),
    unitSpec(Boxes[4]),
    captionSpec(Boxes[3]),
    boxSpec(Boxes[3]),
    unitSpec(Boxes[3]),
    captionSpec(Boxes[5]),
    boxSpec(Boxes[5]),
    unitSpec(Boxes[5]),
    captionSpec(Boxes[6]),
    boxSpec(Boxes[6]),
    unitSpec(Boxes[6]),
    captionSpec(Boxes[7]),
    boxSpec(Boxes[7]),
    unitSpec(Boxes[7]),
    captionSpec(Boxes[9]),
    boxSpec(Boxes[9]),
    unitSpec(Boxes[9]),
    captionSpec(Boxes[8]),
    boxSpec(Boxes[8]),
    unitSpec(Boxes[8]),
    captionSpec(Boxes[1]),
    boxSpec(Boxes[1]),
    unitSpec(Boxes[1]),
    captionSpec(Boxes[0]),
    boxSpec(Boxes[0]),
    unitSpec(Boxes[0]),
    {.kind = Frame,
     .name = "Frame2",
     .caption = "Incident Log Switches:",
     .rect = {120, 3840, 8760, 2400}},
    switchSpec(0),
    switchSpec(1),
    switchSpec(2),
    switchSpec(3),
    switchSpec(4),
    switchSpec(5),
    switchSpec(6),
    switchSpec(7),
};

// Matches by object name, so a control's name must equal the table's. nullptr marks a widget that
// is not one of the ten boxes, and the callers then leave it alone.
const BoxRow* rowOf(const QObject* box) {
    for (const BoxRow& r : Boxes) {
        if (box->objectName() == QLatin1String(r.name))
            return &r;
    }
    return nullptr;
}

QString qstr(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

FrameLayout FltTrig::frameLayout() {
    FrameLayout layout;
    layout.caption = QStringLiteral("Incident Log Filter and Trigger Settings");
    layout.saveTitle = QStringLiteral("Fleet Log Triggers and Filter Parameters");
    layout.dataType = 3;
    layout.cancelHelp = QStringLiteral("Return to the Fleet Menu");
    // The panel shows 3135 of a content height of 6975, and the rest is scrolled to. Frame2 ends
    // at 3840 + 2400 = 6240, so controls added below 6975 need a larger contentHeight.
    layout.panel = FramePanel{.top = 2400,
                              .width = 9015,
                              .height = 3135,
                              .contentWidth = 9000,
                              .contentHeight = 6975,
                              .barLeft = 9160};
    layout.loadingInPanel = NoticePlace{2640, 960};
    layout.savingInPanel = NoticePlace{2640, 960};
    return layout;
}

std::span<const ControlSpec> FltTrig::controlTable() {
    return TriggerControls;
}

QLineEdit* FltTrig::box(const QString& name) const {
    return control<QLineEdit>(name);
}
QComboBox* FltTrig::combo(const QString& name) const {
    return control<QComboBox>(name);
}
QLabel* FltTrig::label(const QString& name) const {
    return control<QLabel>(name);
}

FltTrig::FltTrig(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()) {
    setObjectName("FltTrig");
    // The controls must exist before the loops below look them up by name and before addFields
    // captures pointers to them.
    buildControls(TriggerControls);
    const tables::Units u = units();
    const float d = u.factors.Distance;
    for (const BoxRow& r : Boxes) {
        // Stays for the boxes that no branch below names: the two speed filters, the recording
        // rate and the sample time.
        QString unit = QStringLiteral("msecs");
        if (r.box == LogBox::EngineSpeedIncrease || r.box == LogBox::EngineSpeedDecrease)
            unit = QStringLiteral("rpm");
        else if (r.box == LogBox::VehicleSpeedIncrease || r.box == LogBox::VehicleSpeedDecrease)
            unit = qstr(u.names.Speed);
        else if (r.box == LogBox::Acceleration || r.box == LogBox::Deceleration)
            unit = qstr(u.names.Speed + "/sec");
        label(r.unitName)->setText(unit);
        setHelp(box(r.name), qstr(fleet::logHelpText(r.box, d, u.names.Speed)), 95);
    }
    // The eight lists offer the same switches. The code is stored as item data, so decode can find
    // an entry by its code whatever its position.
    for (const char* name : SwitchNames) {
        for (const fleet::IncidentSwitch& s : fleet::IncidentSwitchTable)
            combo(name)->addItem(
                QString::fromUtf8(s.name.data(), static_cast<qsizetype>(s.name.size())), s.code);
    }
    addFields();
}

// Registers the number boxes in the order of Boxes, then the switches. The lambdas copy the
// distance factor as it is when the screen is built.
void FltTrig::addFields() {
    const float d = units().factors.Distance;
    for (const BoxRow& r : Boxes) {
        const tables::Parameter& p = *r.parameter;
        QLineEdit* b = box(r.name);
        TableField f;
        f.table = p.entry;
        f.offset = p.offset;
        f.length = tables::width(p);
        f.decode = [b, &p, kind = r.box, d](const std::string& bytes) {
            b->setText(qstr(fleet::logShownText(kind, tables::rawValue(p, bytes), d)));
        };
        f.encode = [b, length = f.length, kind = r.box, d](const std::string&) {
            const std::int64_t raw =
                fleet::logStoredRaw(kind, fleet::leadingNumber(b->text().toStdString()), d);
            // The raw value is cut into bytes, low byte first, over the parameter's width: 1000
            // (0x03E8) in two bytes gives E8, 03. Negative values come out in two's complement, so
            // -2 gives FE, FF.
            std::string bytes;
            for (int i = 0; i < length; ++i)
                bytes.push_back(static_cast<char>((raw >> (8 * i)) & 0xFF));
            return bytes;
        };
        f.controls = {b};
        addField(std::move(f));
        setExitRule(b, [this, b] { leaveBox(b); });
    }
    for (std::size_t i = 0; i < SwitchParameters.size(); ++i) {
        const tables::Parameter& p = *SwitchParameters[i];
        QComboBox* c = combo(SwitchNames[i]);
        TableField f;
        f.table = p.entry;
        f.offset = p.offset;
        f.length = tables::width(p);
        // A code outside the list is shown by its number and kept.
        f.decode = [c, &p](const std::string& bytes) {
            const auto code = static_cast<std::uint16_t>(tables::rawValue(p, bytes));
            int index = c->findData(code);
            if (index < 0) {
                // The added item carries the code as its data, so encode writes the same code
                // back. A second decode of that code finds the item and adds no duplicate.
                c->addItem(qstr(fleet::switchName(code)), code);
                index = c->count() - 1;
            }
            c->setCurrentIndex(index);
        };
        f.encode = [c](const std::string&) {
            // With nothing selected the index is -1 and there is no item data to read, so code 0
            // is stored.
            const int code = c->currentIndex() < 0 ? 0 : c->currentData().toInt();
            // Low byte first in exactly two bytes: code 300 (0x012C) becomes 2C, 01. The switch
            // parameters must therefore be two bytes wide.
            return std::string{static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
        };
        f.controls = {c};
        addField(std::move(f));
    }
}

void FltTrig::leaveBox(QLineEdit* b) {
    const BoxRow* r = rowOf(b);
    if (!r)
        return;
    const std::string clamped =
        fleet::logClampedText(r->box, b->text().toStdString(), units().factors.Distance);
    // Writes back only a changed text, because setText clears the selection and the undo history.
    if (qstr(clamped) != b->text())
        b->setText(qstr(clamped));
}

// Clamps edited boxes once more, which covers a text whose exit rule has not run yet. A value out
// of bounds is corrected and not refused, so the save always goes on.
bool FltTrig::checkBeforeSave() {
    // A box the technician did not edit keeps the value read, even outside the box's bounds.
    for (const char* name : ClampOrder) {
        if (edited(box(name)))
            leaveBox(box(name));
    }
    return true;
}

// Answers from the key rules of the box's kind; a line edit outside Boxes gets false.
bool FltTrig::takesPoint(const QLineEdit* b) const {
    const BoxRow* r = rowOf(b);
    return r && fleet::logKeys(r->box).point;
}

// Acts only on the ten boxes, and only in the editing state. Focus selects the whole text so that
// typing replaces it. A key the rules refuse beeps and is swallowed by returning true; other
// events go on to the base class.
bool FltTrig::eventFilter(QObject* watched, QEvent* event) {
    auto* b = qobject_cast<QLineEdit*>(watched);
    const BoxRow* r = b ? rowOf(b) : nullptr;
    if (r && state() == State::Editing) {
        if (event->type() == QEvent::FocusIn) {
            platform::selectWholeText(b);
        } else if (event->type() == QEvent::KeyPress) {
            const QString typed = static_cast<QKeyEvent*>(event)->text();
            // Judges only single printable characters and backspace. Arrows, Tab and control
            // combinations give no text or an unprintable character, so they pass and keep
            // working.
            if (typed.size() == 1 && (typed[0].isPrint() || typed[0] == u'\b')) {
                // A character outside ASCII becomes \x01 and is not cut to eight bits, since
                // U+0131 would otherwise turn into 0x31, the digit 1.
                const char key =
                    typed[0].unicode() < 128 ? static_cast<char>(typed[0].unicode()) : '\x01';
                // A typed key replaces the selection, so it lands at the selection's start: with
                // "123" selected from the left, the cursor is at 3 but the key goes in at 0.
                const int start = b->hasSelectedText() ? b->selectionStart() : b->cursorPosition();
                if (!fleet::logKeyTaken(fleet::logKeys(r->box), b->text().toStdString(),
                                        b->cursorPosition(), start,
                                        static_cast<int>(b->selectedText().size()), key)) {
                    platform::beep();
                    return true;
                }
            }
        }
    }
    return ParameterScreenFrame::eventFilter(watched, event);
}

} // namespace qwl3

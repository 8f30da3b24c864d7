/*
 * Builds the driver event settings screen and ties its controls to bytes of the controller's
 * tables. The constructor creates the controls from a static table, fills the lists, and lastly
 * has addFields register a field per parameter. A field's decode sets controls from the bytes
 * read, and its encode builds the bytes to write from the controls, starting from the bytes read
 * where some bits have no control. The fields share one dependency: the report byte decides
 * whether the summary hour is read, so its field index is kept in reportField_.
 */
#include "fleet/fltevent.h"

#include "fleet/fleetlogrules.h"
#include "fleet/fleetvocabulary.h"

#include "tables/fleetdata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <array>

namespace qwl3 {

namespace {

namespace FD = tables::FleetData;
using enum ControlKind;

// The step from which the next-driver report exists; below it the check box stays hidden and its
// bit is neither shown nor changed.
constexpr int DriverNextStep = 69;

ControlSpec eventCheck(const char* name, const char* text, const char* parent, Twips rect,
                       const char* help, int topic) {
    return {.kind = CheckBox,
            .name = name,
            .caption = text,
            .parent = parent,
            .rect = rect,
            .help = {help, topic, OnMouse}};
}

// Top of row i inside a frame, in twips: row 0 is at 300 and row 5 at 2100.
constexpr int eventRow(int i) {
    return 300 + 360 * i;
}

// Two columns of five, items 0-4 on the left and 5-9 on the right, starting at row 1. Item 7 lands
// at left 4560 in row 3, top 1380.
constexpr Twips itemAt(int i) {
    return {i < 5 ? 240 : 4560, eventRow(1 + i % 5), 4200, 315};
}

// Position i here belongs to position i of ItemParameters, so reordering one list alone would
// write the choices to the wrong summary items.
constexpr const char* ItemNames[] = {"Combo1_0", "Combo1_1", "Combo1_2", "Combo1_3", "Combo1_4",
                                     "Combo1_5", "Combo1_6", "Combo1_7", "Combo1_8", "Combo1_9"};

ControlSpec itemBoxSpec(int i) {
    return {.kind = ComboBox, .name = ItemNames[i], .parent = "Frame3", .rect = itemAt(i)};
}

// The names are the keys by which check, combo and label find the controls later, so a renamed
// entry must be renamed in the code and in the name lists below too. The next-driver box starts
// hidden and disabled, and the constructor turns it on where the step allows.
const ControlSpec EventControls[] = {
    {.kind = Label,
     .name = "Label1",
     .caption = "Fleet Driver Event Settings:",
     .rect = {120, 0, 4000, 255}, // above the frame's line at 240
     .font = {nullptr, 0, true}},
    {.kind = Frame,
     .name = "Frame1",
     .caption = "Driver Event Summary:",
     .rect = {120, 360, 3615, 1815}},
    eventCheck(
        "Check1", " Write report once per day:", "Frame1", {120, eventRow(0), 3375, 315},
        "Programs K-DOR to write a Driver Event Summary report at a specified time each day.", 155),
    eventCheck(
        "Check2", " Write report when key turned ON:", "Frame1", {120, eventRow(1), 3375, 315},
        "Programs K-DOR to write a Driver Event Summary report each time the key is turned on.",
        156),
    eventCheck(
        "Check4", " Write report at next trip/trip reset:", "Frame1", {120, eventRow(2), 3375, 315},
        "Programs K-DOR to write a Driver Event Summary report at the start of a new trip.", 154),
    {.kind = CheckBox,
     .name = "chkDENextDrv",
     .caption = " Write report at next driver:",
     .parent = "Frame1",
     .rect = {120, eventRow(3), 3375, 315},
     .help = {"Programs K-DOR to write a Driver Event Summary report at the next driver change.",
              250, OnMouse},
     .flags = Hidden | Disabled},
    {.kind = Frame,
     .name = "Frame2",
     .caption = "Driver Event Exception Triggers:",
     .rect = {3840, 360, 5160, 2895}},
    eventCheck("Check5", "PTO 1 Engaged:", "Frame2", {120, eventRow(0), 2280, 315},
               "Triggers a Driver Event when PTO 1 is engaged.", 35),
    eventCheck("Check6", "PTO 2 Engaged:", "Frame2", {2520, eventRow(0), 2280, 315},
               "Triggers a Driver Event when PTO 2 is engaged.", 36),
    eventCheck(
        "Check7", "Fueled engine speed > Fueled engine overspeed threshold:", "Frame2",
        {120, eventRow(1), 4920, 315},
        "Triggers a Driver Event when the \"Fueled Engine Overspeed\" threshold is exceeded.", 33),
    eventCheck(
        "Check8", "Engine speed > Engine overspeed severe threshold:", "Frame2",
        {120, eventRow(2), 4920, 315},
        "Triggers a Driver Event when the \"Engine Overspeed (Severe)\" threshold is exceeded.",
        37),
    eventCheck("Check9", "Engine speed > Engine overspeed company threshold:", "Frame2",
               {120, eventRow(3), 4920, 315},
               "Triggers a Driver Event when the \"Engine Overspeed, Company Limit\" threshold is "
               "exceeded.",
               32),
    eventCheck(
        "Check10", "Fueled vehicle speed > Fueled vehicle speed threshold", "Frame2",
        {120, eventRow(4), 4920, 315},
        "Triggers a Driver Event when the \"Fueled Vehicle Overspeed\" threshold is exceeded.", 34),
    eventCheck(
        "Check11", "Vehicle speed > Vehicle overspeed all conditions:", "Frame2",
        {120, eventRow(5), 4920, 315},
        "Triggers a Driver Event when the \"Vehicle Overspeed, All Conditions\" threshold is "
        "exceeded.",
        38),
    {.kind = Label,
     .name = "Label4",
     .caption = "Driver event summary time:",
     .rect = {240, 2340, 2160, 315},
     .help = {"Sets the time of day when the daily report will be generated.", 40, OnMouse}},
    {.kind = ComboBox,
     .name = "Combo11",
     .rect = {2400, 2340, 1215, 315},
     .help = {"Sets the time of day when the daily report will be generated.", 40, OnFocus}},
    {.kind = Frame,
     .name = "Frame3",
     .caption = "Driver Event Summary List: (Summary will include Current Time && Date as well "
                "as these ten chosen items)",
     .rect = {120, 3480, 8880, 2640},
     .help = {"These parameters set which items will be included in the Driver Event summary "
              "report.",
              39, OnMouse}},
    itemBoxSpec(0),
    itemBoxSpec(1),
    itemBoxSpec(2),
    itemBoxSpec(3),
    itemBoxSpec(4),
    itemBoxSpec(5),
    itemBoxSpec(6),
    itemBoxSpec(7),
    itemBoxSpec(8),
    itemBoxSpec(9),
};

// Addresses of objects that live as long as the program, which is what lets the item fields keep
// references to them after addFields returns.
constexpr std::array<const tables::Parameter*, 10> ItemParameters{
    &FD::DriverEventSummaryItem1, &FD::DriverEventSummaryItem2, &FD::DriverEventSummaryItem3,
    &FD::DriverEventSummaryItem4, &FD::DriverEventSummaryItem5, &FD::DriverEventSummaryItem6,
    &FD::DriverEventSummaryItem7, &FD::DriverEventSummaryItem8, &FD::DriverEventSummaryItem9,
    &FD::DriverEventSummaryItem10};

// The report eventCheck boxes by bit of the report byte.
constexpr std::array<const char*, 4> ReportChecks{"Check1", "Check2", "chkDENextDrv", "Check4"};
// The exception eventCheck boxes by bit of the exception byte.
constexpr std::array<const char*, 7> ExceptionChecks{"Check5", "Check6",  "Check7", "Check8",
                                                     "Check9", "Check10", "Check11"};

// A field of one parameter, read and written whole.
TableField fieldOf(const tables::Parameter& p) {
    TableField f;
    f.table = p.entry;
    f.source = p.source;
    f.offset = p.offset;
    f.length = tables::width(p);
    return f;
}

// Missing bytes count as 0, which reads as all bits off. The cast to unsigned keeps a byte such as
// 0xC0 at 192 where char is signed.
std::uint8_t byteOf(const std::string& bytes) {
    return bytes.empty() ? 0 : static_cast<std::uint8_t>(bytes[0]);
}

// Other bits stay as they are: 0x05 with bit 1 set gives 0x07, and with bit 0 cleared 0x04. The
// complement is computed as an int, so the result is cast back to a byte.
std::uint8_t withBit(std::uint8_t byte, int bit, bool on) {
    const auto mask = static_cast<std::uint8_t>(1U << bit);
    return static_cast<std::uint8_t>(on ? byte | mask : byte & ~mask);
}

// A list's item holding a code; an item that the list lacks is added after the others.
void selectEventCode(QComboBox* box, int code, const std::string& unknownText) {
    // Looks the code up by item data, not by text or position. An entry added for an unknown code
    // carries that code as its data, so encode writes the same value back, and a later read of the
    // same code finds the entry instead of adding another.
    int index = box->findData(code);
    if (index < 0) {
        box->addItem(QString::fromStdString(unknownText), code);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

} // namespace

FrameLayout FltEvent::frameLayout() {
    FrameLayout layout;
    layout.caption = QStringLiteral("Fleet Driver Event Settings");
    layout.saveTitle = QStringLiteral("Fleet Driver Event Settings");
    layout.dataType = 3;
    layout.cancelHelp = QStringLiteral("Return to the Fleet Menu");
    // The content is taller than the panel, 6735 against 3015, and so has to scroll. It must cover
    // the lowest frame, which ends at 3480 + 2640 = 6120; a control placed below the content
    // height would be out of reach.
    layout.panel = FramePanel{.top = 2400,
                              .width = 9015,
                              .height = 3015,
                              .contentWidth = 9000,
                              .contentHeight = 6735,
                              .barLeft = 9160};
    return layout;
}

// The span points into a static array, so it stays valid after the call.
std::span<const ControlSpec> FltEvent::controlTable() {
    return EventControls;
}

QCheckBox* FltEvent::check(const QString& name) const {
    return control<QCheckBox>(name);
}
QComboBox* FltEvent::combo(const QString& name) const {
    return control<QComboBox>(name);
}
QLabel* FltEvent::label(const QString& name) const {
    return control<QLabel>(name);
}
// Expects 0-9; the index is not checked.
QComboBox* FltEvent::itemBox(int i) const {
    return combo(ItemNames[i]);
}

// The call to frameLayout runs before the base class is constructed, so that function must not use
// any state of the screen.
FltEvent::FltEvent(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()) {
    setObjectName("FltEvent");
    // Has to come first, since everything below looks controls up by name.
    buildControls(EventControls);

    QComboBox* hour = combo("Combo11");
    for (int h = 0; h < 24; ++h)
        hour->addItem(QString::fromStdString(fleet::HourLabel(h)), h);
    // QComboBox makes the first item added to an empty list current, so the selection has to be
    // cleared again.
    hour->setCurrentIndex(-1); // no hour until one is read
    // The choices depend on the step. Each entry carries its id as data, and a stored id that is
    // not offered at this step gets an entry of its own when it is read.
    const std::vector<fleet::SummaryItem> shown = fleet::shownSummaryItems(step());
    for (int i = 0; i < 10; ++i) {
        for (const fleet::SummaryItem& item : shown)
            itemBox(i)->addItem(
                QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size())),
                item.id);
    }
    const bool nextDriver = fromStep(DriverNextStep);
    check("chkDENextDrv")->setVisible(nextDriver);
    check("chkDENextDrv")->setEnabled(nextDriver);
    // The hour stays disabled until the daily report is found on or is ticked by the user.
    label("Label4")->setEnabled(false);
    hour->setEnabled(false);
    connect(check("Check1"), &QCheckBox::clicked, this, &FltEvent::check1_Click);
    // Comes last because the fields take pointers to the controls built above.
    addFields();
}

// Changes the enabled state alone; the chosen hour survives switching the daily report off and on
// again.
void FltEvent::check1_Click() {
    const bool on = check("Check1")->isChecked();
    label("Label4")->setEnabled(on);
    combo("Combo11")->setEnabled(on);
}

// Registers the report byte, the hour, the exception byte and the ten summary items, then sets the
// order of writing, which differs from the order of registration. The lambdas run after this
// function has returned, so they capture values, this, or references to static objects, and no
// locals by reference.
void FltEvent::addFields() {
    const bool nextDriver = fromStep(DriverNextStep);

    TableField report = fieldOf(FD::DriverEventReportTriggers);
    report.decode = [this, nextDriver](const std::string& bytes) {
        const std::uint8_t b = byteOf(bytes);
        // A byte of 0x09 ticks Check1 (bit 0) and Check4 (bit 3).
        for (int bit = 0; bit < 4; ++bit) {
            if (bit != 2 || nextDriver)
                check(ReportChecks[static_cast<std::size_t>(bit)])->setChecked((b >> bit) & 1);
        }
        // setChecked does not emit clicked, so the handler is called here to bring the hour's
        // enabled state in line with the byte.
        check1_Click();
    };
    // Bits 4-7 and, below the step of the next-driver report, bit 2 go back as read.
    report.encode = [this, nextDriver](const std::string& read) {
        // Starting from the byte read keeps the bits without a usable control: below the
        // next-driver step, 0xF4 with just Check1 ticked becomes 0xF5.
        std::uint8_t b = byteOf(read);
        for (int bit = 0; bit < 4; ++bit) {
            if (bit != 2 || nextDriver)
                b = withBit(b, bit,
                            check(ReportChecks[static_cast<std::size_t>(bit)])->isChecked());
        }
        return std::string(1, static_cast<char>(b));
    };
    for (const char* name : ReportChecks)
        report.controls.push_back(check(name));
    // The index is kept in a member because the hour's read condition needs it later.
    reportField_ = addField(std::move(report));

    // The hour is read only when the daily report was on, and written only while it is on.
    TableField hour = fieldOf(FD::DriverEventSummaryHour);
    // Tests the bytes read and not the check box, so the report field has to be read before the
    // hour. The write condition uses the check box, as the user may have changed it since.
    hour.when = [this] { return byteOf(readBytes(reportField_)) & 1; };
    hour.writeWhen = [this] { return check("Check1")->isChecked(); };
    hour.decode = [this](const std::string& bytes) {
        const int h = byteOf(bytes);
        // A stored hour outside 0-23, such as 200, is added to the list and goes back as 200 if
        // left alone.
        selectEventCode(combo("Combo11"), h, fleet::unknownHourText(h));
    };
    hour.encode = [this](const std::string&) {
        QComboBox* box = combo("Combo11");
        // Happens when the daily report was off at reading and has since been ticked without
        // choosing an hour. The first entry, hour 0, is selected in the box too, so the screen
        // shows what is written.
        if (box->currentIndex() < 0)
            box->setCurrentIndex(0);
        return std::string(1, static_cast<char>(box->currentData().toInt()));
    };
    hour.controls = {combo("Combo11")};
    const int hourField = addField(std::move(hour));

    TableField exceptions = fieldOf(FD::DriverEventExceptionTriggers);
    exceptions.decode = [this](const std::string& bytes) {
        const std::uint8_t b = byteOf(bytes);
        // Bit i belongs to entry i of ExceptionChecks, so 0x41 ticks Check5 and Check11.
        for (std::size_t bit = 0; bit < ExceptionChecks.size(); ++bit)
            check(ExceptionChecks[bit])->setChecked((b >> bit) & 1);
    };
    // Bit 7 goes back as read.
    exceptions.encode = [this](const std::string& read) {
        std::uint8_t b = byteOf(read);
        for (std::size_t bit = 0; bit < ExceptionChecks.size(); ++bit)
            b = withBit(b, static_cast<int>(bit), check(ExceptionChecks[bit])->isChecked());
        return std::string(1, static_cast<char>(b));
    };
    for (const char* name : ExceptionChecks)
        exceptions.controls.push_back(check(name));
    const int exceptionField = addField(std::move(exceptions));

    // The hour goes ahead of the report byte, so a newly ticked daily report is not switched on
    // before its hour is written.
    std::vector<int> order{hourField, reportField_, exceptionField};
    for (int i = 0; i < 10; ++i) {
        const tables::Parameter& p = *ItemParameters[static_cast<std::size_t>(i)];
        TableField item = fieldOf(p);
        QComboBox* box = itemBox(i);
        // The reference is to the parameter object itself, not to a loop variable, and so outlives
        // the loop.
        item.decode = [box, &p](const std::string& bytes) {
            const auto id = static_cast<int>(tables::rawValue(p, bytes));
            selectEventCode(box, id, fleet::unknownSummaryItemText(static_cast<std::uint16_t>(id)));
        };
        item.encode = [box](const std::string&) {
            // A box without a selection writes id 0.
            const int id = box->currentIndex() < 0 ? 0 : box->currentData().toInt();
            // Low byte first: id 0x0123 is written as 0x23, 0x01. The braces make a string of
            // these two characters; parentheses would mean a count and a fill character.
            return std::string{static_cast<char>(id & 0xFF), static_cast<char>(id >> 8)};
        };
        item.controls = {box};
        order.push_back(addField(std::move(item)));
    }
    setWriteOrder(std::move(order));
}

} // namespace qwl3

// The fleet display screen: its construction, the read and write orders, the rules as it
// opens, the boxes' checks and keys, and Save/Exit. The groups' fields: fltdispdisplay.cpp,
// fltdispincentive.cpp, fltdispoptions.cpp.
#include "fleet/fltdisp.h"
#include "fleet/fltdispparts.h"

#include "fleet/fleetvocabulary.h"
#include "fleet/fltdisprules.h"

#include "tables/fleetdata.h"
#include "tables/oxdprogrammingoptions.h"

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
// readFields asks table 255 for this entry just before the FleetPoc field; the leading number of
// the answer goes to ram731_.
constexpr int PocActiveRamEntry = 731;

} // namespace

// Static because the constructor passes the layout to the base class before any member of FltDisp
// exists.
FrameLayout FltDisp::frameLayout() {
    FrameLayout layout;
    layout.caption = QStringLiteral("Fleet Display and Trip Parameters");
    layout.saveTitle = QStringLiteral("Fleet Display and Trip Parameters");
    layout.dataType = 3;
    layout.cancelHelp = QStringLiteral("Return to the Fleet Menu");
    // The content is far taller than the panel (13500 against 3135), so the screen scrolls. The
    // lowest frame in the control table, Frame6, ends at 11900 + 1455 = 13355; a control placed
    // below 13500 would fall outside the content.
    layout.panel = FramePanel{.top = 2400,
                              .width = 9015,
                              .height = 3135,
                              .contentWidth = 9000,
                              .contentHeight = 13500,
                              .barLeft = 9160};
    return layout;
}

// The four accessors differ only in the widget type they ask for. They take a QString so that a
// name can be put together at run time, as "Check%1" and "cboParam%1" are.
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

// The order matters: the controls must exist before anything looks them up by name, step_ must be
// set before the lists and groups that depend on it, and the lists are filled before their rules
// are connected. loading_ is true throughout and stays so until applyRules ends.
FltDisp::FltDisp(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()) {
    using namespace fltdispparts;
    setObjectName("FltDisp");
    buildControls(controlTable());
    step_ = step();
    // Worked out once, from the offset in force as the screen is built; the six broadcast captions
    // below depend on it, so it has to come before them.
    zone_ = fleet::zoneHours(-platform::utcOffsetSeconds(platform::utcNowSeconds()));
    const tables::Units u = units();

    // Unit captions and the lists, as the screen loads.
    label("Label4")->setText("Fleet fuel economy target:");
    // These labels have no caption in the control table, because their text depends on the unit
    // system in use.
    for (const char* n : {"Label5", "lblIncHysUnits", "lblPenFEUnits", "lblPenThldUnits"})
        label(n)->setText(qs(u.names.Economy));
    label("lblSampleUnits")->setText(qs(u.names.Distance));
    for (const char* n : {"Label32", "Label34"})
        label(n)->setText(qs(u.names.Speed));
    for (const char* n : {"Label38", "Label40"})
        label(n)->setText(qs(u.names.Speed + "/sec"));
    // Bit 0 belongs to Check8 and bit 5 to Check13, so bit 2 captions Check10.
    for (int bit = 0; bit < 6; ++bit)
        check(QString("Check%1").arg(8 + bit))->setText(qs(fleet::broadcastCaption(bit, zone_)));

    // Positions in this list carry meaning: the rule on Check3 takes index 2 to be the O.X.D., so
    // a new entry may not be put before it. Below step 16 index 2 does not exist.
    combo("Combo1")->addItems({"NONE", "Dashvue"});
    if (step_ >= 16)
        combo("Combo1")->addItem("O.X.D.");
    // Hour h sits at index h, so an index from 0 to 23 is the hour itself.
    for (const char* n : {"Combo2", "Combo3"})
        for (int h = 0; h < 24; ++h)
            combo(n)->addItem(qs(fleet::hourItem(h)));
    combo("Combo4")->addItems({"Wrap Around", "Stop After Last Trip", "Leave Last Trip Open"});
    // The middle entry is added at each step, though True Idle is named there only from step 69
    // on. Leaving it out would move Qualified Idle from index 2 to index 1.
    combo("Combo6")->addItems({"Total Idle", step_ >= 69 ? "" : "True Idle", "Qualified Idle"});
    combo("Combo7")->addItems({"Do Not Attach a Name to a Trip", "Use Theft Deterrence ID",
                               "Use the List of Names", "Use a Driver Entered Code"});
    // The index is one less than the length shown: index 1, which applyRules sets as the fallback,
    // reads 2.
    for (int i = 1; i <= 10; ++i)
        combo("Combo10")->addItem(QString::number(i));
    // A string_view need not end in a null character, so the length is passed along with the
    // pointer.
    for (const std::string_view m : fleet::DriverIncentiveModeTexts)
        combo("cboDrvInc")
            ->addItem(QString::fromLatin1(m.data(), static_cast<qsizetype>(m.size())));
    for (const char* item : fleet::OxdOptionItems)
        combo("cboOXDOptions")->addItem(item);
    for (const char* n : {"cboParam1", "cboParam2"}) {
        for (const char* item : fleet::DataTypeItems)
            combo(n)->addItem(item);
        // Adding the first item to an empty list makes Qt select it. Index -1 puts back "no data
        // type chosen", the state leaveBox tests with type < 0.
        combo(n)->setCurrentIndex(-1);
    }
    // With no data type there is nothing to convert an entry by, so both value boxes start
    // disabled.
    box("Text10")->setEnabled(false);
    box("Text11")->setEnabled(false);

    // Tab order: the trip lists follow the fuel economy target; the overspeed boxes and the
    // customer parameters run in rows, lists before boxes; the incentive controls come last.
    const auto chain = [this](std::initializer_list<const char*> names) {
        // The names are looked up as plain QWidget so that one chain can mix lists and boxes; the
        // order of the names is the tab order.
        std::vector<QWidget*> order;
        for (const char* n : names)
            order.push_back(control<QWidget>(n));
        platform::setTabChain(order);
    };
    chain({"Text1", "Combo4", "Combo6", "Combo7", "Combo10"});
    chain({"Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8", "Text9", "cboParam1",
           "cboParam2", "Text10", "Text11", "cboDrvInc", "txtIncHys", "txtPenFE", "txtPenThld",
           "txtSample"});

    // Below step 69 the whole driver incentive disappears, captions and units included. The
    // economy target in the same frame, Text1 with its two labels, stays at each step.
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
    // The control table creates this frame hidden, so below step 36 it needs no handling here.
    if (step_ >= 36)
        control<QWidget>("fraMaintenance")->show();

    // Lists connected through onPick react to the technician alone, since Qt sends activated only
    // for a user's choice. The toggled and currentIndexChanged signals also fire when code sets a
    // value, so those rules run during loading too.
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
    // A picked entry has an index of 0 or more, so a pick takes the "Currently UNDEFINED" label
    // away. Entry 2 includes the maintenance reset, so choosing it checks Check3; the rule below
    // keeps it checked.
    onPick(combo("cboOXDOptions"), [this](int index) {
        label("lblUndefined")->setVisible(index < 0);
        if (index == 2)
            check("Check3")->setChecked(true);
    });
    // Clearing the box is undone while entry 2 and the O.X.D. display are both selected. Setting
    // it again sends toggled once more, but with on true, so the rule does not loop. The loading_
    // test keeps the message from appearing while stored values are being put into the controls.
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
    for (const BoxRule& r : boxRules())
        exitRule(box(r.name));
    // These three have no entry in boxRules; leaveBox checks them with code of its own, so they
    // need the exit rule connected separately.
    for (const char* n : {"txtSentrixThld", "Text10", "Text11"})
        exitRule(box(n));
    addFields();
    addHints();
}

// Qt sends activated even when the entry already showing is picked again, so the last pick is
// remembered per list and compared. applyRules stores the loaded entries as the starting point: if
// a list opened on 1, picking 1 does nothing, while picking 2 stores 2 and runs the rule.
void FltDisp::onPick(QComboBox* list, std::function<void(int)> rule) {
    connect(list, &QComboBox::activated, this, [this, list, rule = std::move(rule)](int index) {
        const auto it = picked_.find(list);
        if (it != picked_.end() && it->second == index)
            return;
        // Stored before the rule runs, so that the new entry is already the remembered one
        // whatever the rule does.
        picked_[list] = index;
        rule(index);
    });
}

// Makes a one-byte field of the fleet data table. The encoder is given the byte as it was read, so
// a field that owns only some of the bits can keep the others; a field with no bytes read starts
// from 0. Pass a null control for a byte that belongs to no single widget.
TableField FltDisp::byteField(int offset, QWidget* control, std::function<bool()> when,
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
    return f;
}

// Makes a two-byte field edited in one box. The kind is a fleet::Box passed as an int and picks
// the conversion between raw value and shown value in both directions.
TableField FltDisp::wordField(int offset, QLineEdit* b, int kind, std::function<bool()> when) {
    using namespace fltdispparts;
    const auto rule = static_cast<fleet::Box>(kind);
    TableField f;
    f.table = FD::Entry;
    f.offset = offset;
    f.length = 2;
    f.when = std::move(when);
    // Hard braking is the one value here that is stored as a negative number. wordOf returns 0 to
    // 65535, so a raw 65526 has 65536 taken off and becomes -10; the other kinds keep the upper
    // half of the range as positive values.
    const bool isSigned = rule == fleet::Box::HardBraking;
    f.decode = [this, b, rule, isSigned](const std::string& bytes) {
        int raw = wordOf(bytes);
        if (isSigned && raw > 32767)
            raw -= 65536;
        b->setText(qs(fleet::shortText(fleet::shown(rule, raw, units()))));
    };
    // The bytes read earlier are ignored because the box holds the entire word. For a negative
    // value, word() produces the same two's complement pattern that the decoder above turns back.
    f.encode = [this, b, rule](const std::string&) {
        return word(fleet::stored(rule, fleet::leadingNumber(b->text().toStdString()), units()));
    };
    f.controls = {b};
    return f;
}

// Only the pointer to the name is captured, and the box is looked up when the byte is encoded. The
// name must therefore outlive the field, as a string literal does.
std::function<std::uint8_t(std::uint8_t)> FltDisp::checkByte(const char* name) const {
    return [this, name](std::uint8_t) -> std::uint8_t { return check(name)->isChecked(); };
}

// The groups put their fields into a map, and the two lists below fix the order in which they are
// used. A field missing from the map, or written without being in ReadOrder, makes at() throw. A
// field made but left out of ReadOrder is dropped when the function ends.
void FltDisp::addFields() {
    Fields made;
    addDisplayFields(made);
    addIncentiveFields(made);
    addBlackoutFields(made);
    addOptionFields(made);
    // The incentive mode is read first, as the screen opens.
    constexpr Field ReadOrder[] = {
        Field::IncentiveMode,
        Field::DisplayType,
        Field::SaveMode,
        Field::DisplayResets,
        Field::ResetMaintenance,
        Field::TripInfo,
        Field::SweetSpot,
        Field::OxdOptions,
        Field::PocOption,
        Field::FleetPoc,
        Field::PocReset,
        Field::SentrixOption,
        Field::Sentrix,
        Field::SentrixThreshold,
        Field::Blackout,
        Field::DriverName,
        Field::BlackoutStart,
        Field::BlackoutStop,
        Field::EconomyTarget,
        Field::IncentiveHysteresis,
        Field::PenaltyThreshold,
        Field::PenaltyHysteresis,
        Field::SampleSize,
        Field::BroadcastSlots,
        Field::IdleType,
        Field::NameSource,
        Field::TripCode,
        Field::CompanyLimit,
        Field::SevereOverspeed,
        Field::FuelledOverspeed,
        Field::RoadOverspeedWithFuel,
        Field::RoadOverspeedAll,
        Field::IdleDelay,
        Field::HardBraking,
        Field::TractionLoss,
        Field::Customers,
        Field::Customer1,
        Field::Customer2,
    };
    // PocOption, FleetPoc, SentrixOption and Customers are absent here: the screen reads them but
    // does not write them back through this list.
    constexpr Field WriteOrder[] = {
        Field::DisplayType,
        Field::SweetSpot,
        Field::OxdOptions,
        Field::PocReset,
        Field::Sentrix,
        Field::SentrixThreshold,
        Field::DisplayResets,
        Field::BroadcastSlots,
        Field::ResetMaintenance,
        Field::TripInfo,
        Field::Blackout,
        Field::DriverName,
        Field::BlackoutStart,
        Field::BlackoutStop,
        Field::EconomyTarget,
        Field::IncentiveMode,
        Field::IncentiveHysteresis,
        Field::PenaltyThreshold,
        Field::PenaltyHysteresis,
        Field::SampleSize,
        Field::SaveMode,
        Field::IdleType,
        Field::NameSource,
        Field::TripCode,
        Field::CompanyLimit,
        Field::SevereOverspeed,
        Field::FuelledOverspeed,
        Field::RoadOverspeedWithFuel,
        Field::RoadOverspeedAll,
        Field::IdleDelay,
        Field::HardBraking,
        Field::TractionLoss,
        Field::Customer1,
        Field::Customer2,
    };
    // The field is moved out of the map, so each name may stand in ReadOrder just once. The index
    // kept here is the position in fields() that readFields and writeFields compare with.
    for (const Field f : ReadOrder)
        index_[f] = addField(std::move(made.at(f)));
    for (const Field f : WriteOrder)
        writeOrder_.push_back(index_.at(f));
}

// Reads the fields in the order they were added and stops at the first failure. loading_ is still
// true on return, because applyRules has more to set before the rules may treat a change as the
// technician's.
bool FltDisp::readFields() {
    using namespace fltdispparts;
    loading_ = true;
    const auto& fs = fields();
    for (std::size_t i = 0; i < fs.size(); ++i) {
        // This extra value is fetched right before FleetPoc, after the fields ahead of it have
        // been read, and a failure ends the whole read like that of a field.
        if (static_cast<int>(i) == fieldIndex(Field::FleetPoc) && step_ >= 36 && option72_ == 1) {
            const session::TableText ram =
                session::Get_Parameter_From_Table255(PocActiveRamEntry, 1, 3);
            if (!ram.ok)
                return false;
            ram731_ = static_cast<int>(fleet::leadingNumber(ram.text));
        }
        const TableField& f = fs[i];
        // The condition is tested when the field's turn comes, so it can depend on values that
        // earlier fields have just decoded. A skipped field leaves its controls as they were.
        if (!f.decode || (f.when && !f.when()))
            continue;
        if (!readField(static_cast<int>(i)))
            return false;
        // The raw word is kept beside the converted text in the box. Until it has been read
        // sampleRaw_ is -1, which no word can equal, as wordOf returns 0 to 65535.
        if (static_cast<int>(i) == fieldIndex(Field::SampleSize))
            sampleRaw_ = wordOf(readBytes(fieldIndex(Field::SampleSize)));
    }
    return true;
}

// Sets what is enabled, first by the display type and then by the step. The later blocks override
// the earlier ones, so they can't be reordered freely. The last two statements end the loading
// phase and must stay last.
void FltDisp::applyRules() {
    const int type = combo("Combo1")->currentIndex();
    const fleet::DisplayEnables e = fleet::displayEnables(type);
    check("Check1")->setEnabled(e.advanceTrip);
    for (const char* n : {"Check2", "Check3", "Check4", "Check5", "chkEnableSwSpotOXD"})
        check(n)->setEnabled(e.oxdOptions && step_ >= 16);
    // The test on the characters is false for "Combo7" alone, so below step 16 the name source
    // list stays disabled while the other five follow the display type. It reads n[5], so a name
    // added here needs at least six characters.
    for (const char* n : {"Combo4", "Label6", "Combo6", "Label8", "Combo7", "Label9"})
        control<QWidget>(n)->setEnabled(e.tripLists && (step_ >= 16 || n[0] != 'C' || n[5] != '7'));
    if (step_ < 16) {
        combo("Combo7")->setEnabled(false);
        label("Label9")->setEnabled(false);
        // With no stored trip code length to show, the list falls back to index 1, a length of 2.
        if (!tripCodeRead_)
            combo("Combo10")->setCurrentIndex(1);
    }
    // From step 69 the idle type can be chosen whatever the display type. This has to follow the
    // loop over the trip lists, which would otherwise disable the list again.
    if (step_ >= 69) {
        combo("Combo6")->setEnabled(true);
        label("Label8")->setEnabled(true);
    }
    check("Check7")->setEnabled(e.driverName && step_ >= 16);
    check("Check6")->setEnabled(e.blackout);
    for (int n = 8; n <= 13; ++n)
        check(QString("Check%1").arg(n))->setEnabled(e.broadcast);
    // Qt disables the children of a disabled group box as well, so the frame and the six boxes in
    // it are given the same state.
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
        // Entry 0 turns the incentive boxes off. Any other index enables them, including -1 when
        // the list shows no entry.
        const bool on = combo("cboDrvInc")->currentIndex() != 0;
        for (const char* n : {"lblIncHys", "txtIncHys", "lblIncHysUnits", "lblPenFE", "txtPenFE",
                              "lblPenFEUnits", "lblPenThld", "txtPenThld", "lblPenThldUnits",
                              "lblSample", "txtSample", "lblSampleUnits"})
            control<QWidget>(n)->setEnabled(on);
    }
    // Gives onPick its starting point, so that the first pick is compared with the entry the
    // screen opened on.
    for (const char* n : {"Combo1", "cboDrvInc", "cboOXDOptions", "cboParam1", "cboParam2"})
        picked_[combo(n)] = combo(n)->currentIndex();
    loading_ = false;
}

// Corrects one box without a message, both when it is left and again before a save. Each branch
// replaces the text with a value inside the allowed range, so running it twice does no harm. An
// unedited box is passed over, or rounding for display could change a stored value nobody touched.
void FltDisp::leaveBox(QLineEdit* b) {
    using namespace fltdispparts;
    if (!b || !edited(b))
        return; // a value as loaded stays as it is
    const std::string text = b->text().toStdString();
    if (const auto rule = boxRuleOf(b)) {
        b->setText(qs(fleet::shortText(fleet::clamped(*rule, text, units()))));
        return;
    }
    if (b == box("txtSentrixThld")) {
        // An empty box and a 0 both become 1, and 75 becomes 50. The result is shown as a whole
        // number.
        const double v = text.empty() ? 1 : std::clamp(fleet::leadingNumber(text), 1.0, 50.0);
        b->setText(QString::number(static_cast<int>(v)));
        return;
    }
    // Text10 and Text11 are what remains at this point, so a box other than Text10 counts as row
    // 2. A new box that needs a check must be handled above this line.
    const int row = b == box("Text10") ? 1 : 2;
    const int type = combo(QString("cboParam%1").arg(row))->currentIndex();
    // The entry a data type choice showed stands for the value as it is: only an entry the
    // technician typed after the choice is converted back.
    if (type < 0 || b->text() == choiceEntry_[static_cast<std::size_t>(row)])
        return;
    // The entry is held between 0 and the largest value its data type allows, and the label beside
    // it is computed from the corrected entry rather than the typed one.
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
    using namespace fltdispparts;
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
        // Printable ASCII and backspace are put to keyTaken together with the text and selection,
        // since what fits depends on what the key would replace. Tab, Enter and the arrow keys are
        // neither, so they pass through. Returning true keeps a refused key from the box.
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
    // Events that were not refused still reach the base class, including the FocusIn that made the
    // selection above.
    return ParameterScreenFrame::eventFilter(watched, event);
}

bool FltDisp::takesPoint(const QLineEdit* b) const {
    using namespace fltdispparts;
    const auto keys = keysOf(b);
    return keys && keys->keys == fleet::Keys::Decimal;
}

// A save can start while the cursor is still in a box, before its exit rule has run, so each box
// is checked here first. The gap check comes after them because it should see corrected values. It
// does not stop the save, as the result is true either way.
bool FltDisp::checkBeforeSave() {
    using namespace fltdispparts;
    for (const BoxRule& r : boxRules())
        leaveBox(box(r.name));
    for (const char* n : {"txtSentrixThld", "Text10", "Text11"})
        leaveBox(box(n));
    checkIncentiveGap();
    return true;
}

// Writes in writeOrder_ and stops at the first failure; fields written before that point are not
// undone here. A field's own writeWhen replaces its read condition when it has one, rather than
// adding to it.
bool FltDisp::writeFields() {
    const auto& fs = fields();
    for (const int i : writeOrder_) {
        const TableField& f = fs.at(static_cast<std::size_t>(i));
        const auto& condition = f.writeWhen ? f.writeWhen : f.when;
        if (condition && !condition())
            continue;
        if (i == fieldIndex(Field::OxdOptions)) {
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
        // Follows the write of the sample size directly, so it is skipped when that field's
        // condition fails or its write does.
        if (i == fieldIndex(Field::SampleSize) && !resetSampleIfChanged())
            return false;
    }
    // The dash display table is committed at every step. Below step 28 nothing was written to
    // it, so a commit that fails there loses nothing and does not stop the save.
    const bool committed = session::Save_Table_To_EEProm(OX::Entry);
    return committed || step_ < 28;
}

} // namespace qwl3

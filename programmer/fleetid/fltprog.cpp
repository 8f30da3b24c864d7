/*
 * Pages through a list of driver IDs held in list_, which readFields builds from the table area,
 * the record length and the display type. The boxes show just the record at current_: storeShown
 * moves them into the list before paging or saving, and showRecord copies a record back out. The
 * area and the record length are both encoded from list_, so they agree with each other.
 * checkBeforeSave holds back a save over an incomplete record or two conflicting IDs, and asks
 * first when no ID has full access. Typing goes through eventFilter, which handles one character
 * per box.
 */
#include "fleetid/fltprog.h"

#include "tables/driveriddata.h"
#include "tables/fleetdata.h"

#include "forms/keyfilters.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace qwl3::fleetid {

namespace {

namespace FD = tables::FleetData;
namespace DI = tables::DriverIdData;
using enum ControlKind;
using platform::MsgBox;
using platform::MsgBoxButtons;
using platform::MsgBoxIcon;
using platform::MsgBoxResult;

constexpr const char* DigitHelp = "Enter a single digit, 0 through 9.  A blank will be set to 0";
constexpr const char* AccessHelp =
    "F-Full Access, P-Power Limited, S-Speed Limited, or T-Theft Mode.";

// Position counts from 0. Boxes are 375 wide but 360 apart, so neighbours overlap by 15; the ninth
// ends at 120 + 360 * 8 + 375 = 3375, inside the frame's 3615.
ControlSpec digit(const char* name, int position) {
    return {.kind = NumberBox,
            .name = name,
            .parent = "Frame1",
            .rect = {120 + 360 * position, 1440, 375, 315},
            .help = {DigitHelp, KeepTopic},
            .align = Qt::AlignCenter};
}

// Text6 to Text14 must stay in digit order without gaps, because the constructor finds them by
// counting up from 6.
const ControlSpec Controls[] = {
    {.kind = Frame, .name = "Frame1", .rect = {1080, 3000, 3615, 2175}, .help = {"", 218, OnMouse}},
    {.kind = Label,
     .name = "Label3",
     .caption = "Driver #:",
     .parent = "Frame1",
     .rect = {120, 240, 975, 255}},
    {.kind = Label,
     .name = "Label216",
     .parent = "Frame1",
     .rect = {240, 600, 855, 315},
     .align = Qt::AlignCenter},
    {.kind = Label,
     .name = "Label5",
     .caption = "Access Level:",
     .parent = "Frame1",
     .rect = {1200, 240, 1335, 255}},
    {.kind = NumberBox,
     .name = "Text16",
     .parent = "Frame1",
     .rect = {1200, 600, 375, 315},
     .help = {AccessHelp, KeepTopic},
     .align = Qt::AlignCenter},
    {.kind = Label,
     .name = "Label6",
     .caption = "Driver ID:",
     .parent = "Frame1",
     .rect = {120, 1080, 1335, 255}},
    digit("Text6", 0),
    digit("Text7", 1),
    digit("Text8", 2),
    digit("Text9", 3),
    digit("Text10", 4),
    digit("Text11", 5),
    digit("Text12", 6),
    digit("Text13", 7),
    digit("Text14", 8),
    {.kind = Frame, .name = "Frame2", .rect = {4920, 3000, 3495, 735}, .flags = ClearsHelp},
    {.kind = Label,
     .name = "Label7",
     .caption = "Driver ID length:",
     .parent = "Frame2",
     .rect = {120, 300, 1695, 255}},
    {.kind = ComboBox, .name = "Combo1", .parent = "Frame2", .rect = {1920, 240, 1335, 315}},
};

// The record buttons in Frame1 (twips within it).
struct ButtonPlace {
    const char* name;
    const char* caption;
    Twips rect;
    const char* help;
};
// The constructor assigns these by position to prev_, next_ and clear_, and its array has room for
// three. Reordering or extending the table means changing that code too.
constexpr ButtonPlace Buttons[] = {
    {"Command5", "Prev ID", {120, 1800, 975, 255}, "View previous Driver ID."},
    {"Command6", "Next ID", {1200, 1800, 975, 255}, "View next Driver ID."},
    {"cmdClearIDs", "Clear IDs", {2640, 1800, 855, 255}, "Clear Driver ID."},
};

// Records count from 0 but are shown from 1, so pair(0, 2) speaks of Driver ID 1 and Driver ID 3.
QString pair(int a, int b) {
    return QString("Driver ID %1 and Driver ID %2 use identical keystrokes for different Access "
                   "levels.")
        .arg(a + 1)
        .arg(b + 1);
}

} // namespace

FrameLayout FltProg::frameLayout() {
    FrameLayout layout;
    layout.caption = "Program Driver ID Settings";
    layout.heading = "Program Driver ID Settings:   (valid  only if Dashvue or OXD installed)";
    layout.headingName = "Label4";
    layout.saveTitle = "Driver ID Data";
    layout.dataType = 3;
    layout.cancelHelp = "Return to the Fleet Menu";
    return layout;
}

std::span<const ControlSpec> FltProg::controlTable() {
    return Controls;
}

FltProg::FltProg(QWidget* mainWindow, QWidget* hub)
    : ParameterScreenFrame(mainWindow, hub, frameLayout()) {
    setObjectName("FltProg");
    buildControls(Controls);
    for (int k = 0; k < 9; ++k) {
        digits_[static_cast<std::size_t>(k)] = control<QLineEdit>(QString("Text%1").arg(6 + k));
        // One character per box is what lets a box's index stand for its digit's position in the
        // ID.
        digits_[static_cast<std::size_t>(k)]->setMaxLength(1);
        digits_[static_cast<std::size_t>(k)]->installEventFilter(this);
    }
    access_ = control<QLineEdit>("Text16");
    access_->setMaxLength(1);
    access_->installEventFilter(this);
    driverNumber_ = control<QLabel>("Label216");
    driverNumber_->setFrameShape(QFrame::Box);
    driverNumber_->setAutoFillBackground(true);
    length_ = control<QComboBox>("Combo1");
    // The entries show the number of digits, while the index counts up from the shortest record:
    // index 0 is 3 digits and DI::ShortestRecord, index 6 is 9 digits and six more than that.
    for (int n = 3; n <= 9; ++n)
        length_->addItem(QString::number(n));
    // Index -1 stands for a controller without a record length, and the combo box shows this text
    // then.
    length_->setPlaceholderText("not set");
    length_->setCurrentIndex(-1);

    auto* frame1 = control<QWidget>("Frame1");
    std::array<QPushButton*, 3> made{};
    for (std::size_t i = 0; i < std::size(Buttons); ++i) {
        const ButtonPlace& b = Buttons[i];
        made[i] = new QPushButton(b.caption, frame1);
        made[i]->setObjectName(b.name);
        // An auto-default button in a dialog reacts to Enter, which here could page or clear while
        // an ID is being typed.
        made[i]->setAutoDefault(false);
        made[i]->setGeometry(
            platform::twipsToPixels(b.rect.left), platform::twipsToPixels(b.rect.top),
            platform::twipsToPixels(b.rect.width), platform::twipsToPixels(b.rect.height));
        setHelp(made[i], b.help, KeepTopic);
    }
    prev_ = made[0];
    next_ = made[1];
    clear_ = made[2];
    withoutF9(clear_);

    // Read in this order: the record length, the list, the display type; written: the first
    // two. The list's length is the area's at the controller's step.
    bind(FD::DriverIdRecordLength, nullptr, {.rule = [this](FieldBytes& field) {
             if (list_)
                 field.setRaw(FD::DriverIdRecordLength, list_->recordLength());
         }});
    TableField area;
    area.table = DI::Entry;
    area.offset = DI::DriverIdArea.offset;
    area.length = areaLength(step());
    // Nothing is decoded here because the list also needs the record length and the display type.
    // readFields builds it once all three have been read, using the field number kept in
    // areaField_.
    area.decode = [](const std::string&) {};
    area.encode = [this](const std::string& read) { return list_ ? list_->area() : read; };
    areaField_ = addField(std::move(area));
    readParameter(FD::VehicleDisplayType);

    connect(prev_, &QPushButton::clicked, this, [this] { move(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { move(1); });
    connect(clear_, &QPushButton::clicked, this, &FltProg::clear_Click);
    // activated fires only for a choice by the user. showLength sets the index from code and so
    // does not bring up the question about erasing IDs.
    connect(length_, &QComboBox::activated, this, &FltProg::length_Click);
}

// Position counts from 1 here, so digitBox(1) is Text6. Anything outside 1 to 9 makes at() throw.
QLineEdit* FltProg::digitBox(int position) const {
    return digits_.at(static_cast<std::size_t>(position - 1));
}

bool FltProg::readFields() {
    if (!ParameterScreenFrame::readFields())
        return false;
    // emplace replaces the earlier list and the edits in it, so paging starts again at the first
    // record.
    list_.emplace(readBytes(areaField_), static_cast<int>(readRaw(FD::DriverIdRecordLength)),
                  static_cast<int>(readRaw(FD::VehicleDisplayType)));
    current_ = 0;
    return true;
}

void FltProg::applyRules() {
    showLength();
    showRecord();
}

void FltProg::showLength() {
    const bool set = list_ && list_->count();
    // A record two longer than the shortest selects index 2, shown as 5 digits. Without a usable
    // length the index is -1.
    length_->setCurrentIndex(set ? list_->recordLength() - DI::ShortestRecord : -1);
}

// Overwrites whatever is in the boxes, so typed text that should be kept must go through
// storeShown first.
void FltProg::showRecord() {
    const std::optional<int> count = list_ ? list_->count() : std::nullopt;
    const bool set = count.has_value();
    const int idLength = set ? list_->idLength() : 0;
    for (int k = 0; k < 9; ++k) {
        QLineEdit* box = digits_[static_cast<std::size_t>(k)];
        // Three boxes stay visible, though disabled and blank, even when no length is set. With an
        // ID length of 5, the first five show and the other four are hidden and emptied.
        box->setVisible(k < 3 || k < idLength);
        box->setEnabled(set);
        box->setText(set && k < idLength
                         ? QString::fromStdString(list_->entry(current_).digits[std::size_t(k)])
                         : QString());
    }
    access_->setEnabled(set);
    access_->setText(set ? QString::fromStdString(list_->entry(current_).access) : QString());
    driverNumber_->setText(set ? QString::number(current_ + 1) : QString());
    prev_->setEnabled(set && current_ > 0);
    next_->setEnabled(set && current_ < *count - 1);
    // Clearing is possible without a record length, since that is one of the ways to get one.
    clear_->setEnabled(list_.has_value());
}

// Reads only as many boxes as the ID has digits, so hidden ones stay out. An empty box adds an
// empty string, which keeps the later digits in their positions.
RecordEntry FltProg::shownEntry() const {
    RecordEntry e;
    for (int k = 0; list_ && k < list_->idLength(); ++k)
        e.digits.push_back(digits_[static_cast<std::size_t>(k)]->text().toStdString());
    e.access = access_->text().toStdString();
    return e;
}

// True means the caller may go on, also when there was nothing to store. Only an incomplete entry
// gives false, after the message, with the focus on the first digit.
bool FltProg::storeShown() {
    if (!list_ || !list_->count())
        return true;
    if (list_->store(current_, shownEntry()) != DriverIdList::Stored::Incomplete)
        return true;
    MsgBox(QString("Driver ID %1 is incomplete. Enter every digit and an access level (F, P, S "
                   "or T), or erase every digit.")
               .arg(current_ + 1),
           "Incomplete Driver ID", MsgBoxButtons::OK, MsgBoxIcon::Exclamation);
    digits_[0]->setFocus();
    return false;
}

void FltProg::move(int by) {
    // storeShown comes last because it changes the list and may show a message; the tests before
    // it make sure there is a list to change. The conflict check below then sees what was just
    // typed.
    if (state() != State::Editing || !list_ || !list_->count() || !storeShown())
        return;
    const std::optional<int> other =
        list_->displayType() != NoDisplay ? list_->conflictWith(current_) : std::nullopt;
    if (other) {
        if (MsgBox(pair(current_, *other) + " Do you want the same access levels for both drivers?",
                   "Error", MsgBoxButtons::YesNo, MsgBoxIcon::Question) == MsgBoxResult::Yes) {
            // Yes settles the conflict and paging goes on. No leaves current_ as it is, so the
            // same record stays up for changing.
            list_->copyAccess(current_, *other);
        } else {
            MsgBox(pair(current_, *other) + " You must change this Driver ID.", "Error",
                   MsgBoxButtons::OK, MsgBoxIcon::Critical);
            showRecord();
            digits_[0]->setFocus();
            return;
        }
    }
    // Keeps the index inside the list: with 10 records, a step on from index 9 gives 10 and is
    // brought back to 9.
    current_ = std::clamp(current_ + by, 0, *list_->count() - 1);
    showRecord();
    digits_[0]->setFocus();
}

void FltProg::length_Click(int index) {
    if (!list_ || index < 0)
        return;
    const int recordLength = index + DI::ShortestRecord;
    // Choosing the present length again changes nothing, so no question is asked. When no length
    // is set yet, the choice has to go through.
    if (recordLength == list_->recordLength() && list_->count())
        return;
    if (MsgBox("Changing the ID length will erase all IDs!  Are you sure you wish to continue?",
               "Change ID Length", MsgBoxButtons::YesNo,
               MsgBoxIcon::Question) != MsgBoxResult::Yes) {
        // The combo box already shows the new choice at this point, so a refusal has to put the
        // old one back.
        showLength();
        return;
    }
    list_->changeLength(recordLength);
    // The old index may lie past the end of the rebuilt list.
    current_ = 0;
    showRecord();
}

void FltProg::clear_Click() {
    if (!list_)
        return;
    list_->clear();
    current_ = 0;
    // Clearing can set a record length where there was none, so the combo box is refreshed along
    // with the record.
    showLength();
    showRecord();
}

bool FltProg::checkBeforeSave() {
    if (!list_)
        return false;
    // Without a record length nothing could be edited (a length chosen or Clear IDs sets
    // one): the list and the length go back as read, with nothing to check.
    if (!list_->count())
        return true;
    // Stores the boxes before the checks below, which look only at the list and would miss the
    // record on screen.
    if (!storeShown())
        return false;
    if (const auto p = list_->firstConflict()) {
        // Brings the conflicting record up before the message, so the user can correct it straight
        // away.
        current_ = p->record;
        showRecord();
        MsgBox(pair(p->record, p->other) + " You must change this Driver ID.", "Error",
               MsgBoxButtons::OK, MsgBoxIcon::Critical);
        digits_[0]->setFocus();
        return false;
    }
    // A list without full access is allowed, but only after a Yes; otherwise the focus goes to the
    // access level.
    if (!list_->hasFullAccess() &&
        MsgBox("All Driver IDs have been assigned limited access. Are you sure you wish to "
               "continue?",
               "No Full Access IDs Defined", MsgBoxButtons::YesNo,
               MsgBoxIcon::Question) != MsgBoxResult::Yes) {
        access_->setFocus();
        return false;
    }
    return true;
}

bool FltProg::eventFilter(QObject* watched, QEvent* event) {
    // Selecting the text marks what the next key replaces. The event is not consumed and still
    // reaches the base class.
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            box->selectAll();
    }
    if (event->type() != QEvent::KeyPress)
        return ParameterScreenFrame::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Tab and Enter carry control characters, which are not printable, so they pass on to the base
    // class and are not taken as input.
    const bool typed = !text.isEmpty() && text.at(0).isPrint();
    // Each printable key is consumed, so the box takes only what accessKey accepts. Backspace
    // yields no letter and just beeps.
    if (watched == access_ && (typed || key->key() == Qt::Key_Backspace)) {
        const std::optional<std::string> letter =
            key->key() == Qt::Key_Backspace ? std::nullopt : accessKey(text.at(0).toLatin1());
        if (letter)
            access_->setText(QString::fromStdString(*letter));
        else
            platform::beep();
        return true;
    }
    for (QLineEdit* box : digits_) {
        if (watched != box)
            continue;
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
            box->clear();
            return true;
        }
        if (typed) {
            // isDigit also accepts digits of other scripts, such as U+0663, so the test against
            // 128 limits input to 0 through 9. setText replaces the old digit, where ordinary
            // typing into a full one-character box would be blocked.
            if (text.at(0).isDigit() && text.at(0).unicode() < 128)
                box->setText(text.left(1));
            else
                platform::beep();
            return true;
        }
    }
    return ParameterScreenFrame::eventFilter(watched, event);
}

} // namespace qwl3::fleetid

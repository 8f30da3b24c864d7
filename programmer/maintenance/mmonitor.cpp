/*
 * Runs the maintenance interval grid: 90 boxes on a wide strip that a scroll bar moves behind a
 * narrower clip. A load identifies the engine, reads the two customer captions and resets the
 * per-visit state, then the frame reads the interval field, whose decoder fills the boxes. Leaving
 * a box and the sweep before a save both go through leaveField, which applies the shared rules and
 * may ask for a reference date. A save reads the due points afresh, writes the intervals, then the
 * moved due points, and last restores the fleet data byte.
 */
#include "maintenance/mmonitor.h"

#include "engineidentification.h"
#include "maintenance/defaultsets.h"
#include "maintenance/form11.h"
#include "maintenance/form5.h"
#include "maintenance/frmshorthauldflts.h"

#include "tables/customerlabeldata.h"
#include "tables/maintenanceduedata.h"
#include "tables/maintenanceminderdata.h"

#include "session/dalform.h"
#include "session/datetime.h"
#include "session/int_dll.h"
#include "session/sessionstate.h"

#include "codec/cp1252.h"
#include "forms/keyfilters.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QCloseEvent>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>
#include <string>

namespace qwl3::maintenance {

namespace {

namespace MC = tables::MaintenanceMinderControlData;
namespace MD = tables::MaintenanceDueData;
namespace CL = tables::CustomerLabelData;

// Below this step the load does not query the entry and Predictive Oil Change counts as off.
constexpr int PredictiveOilChangeStep = 36;
constexpr int PredictiveOilChangeEntry = 731;
// A box number, not an index: 8 = 6 * 1 + 2, the distance alarm of column 1. It is the one box
// among the locked ones that stays usable.
constexpr int OilFilterDistanceAlarm = 8;
// Boxes 1 to 12 are the six rows of columns 0 and 1.
constexpr int LockedBoxes = 12;
// Tops in twips, 720 apart. Row labels, boxes and the unit texts all take them from here, so a row
// stays aligned when one value changes.
constexpr int RowTops[] = {840, 1560, 2280, 3000, 3720, 4440};
// Must cover the clip at full scroll: 18513 + 6855 = 25368, which is below 30000. The last column
// ends at 120 + 14 * 1680 + 1575 = 25215, so it can be brought fully into view.
constexpr int StripWidth = 30000;
constexpr int StripHeight = 5175;

// The row labels, each with the hint the pointer over it shows.
ControlSpec rowLabel(const char* name, const char* caption, int row, const char* hint) {
    // The labels end at 330 + 2055 = 2385 twips, left of the strip's clip at 2520, so they stay in
    // place while the columns scroll.
    return {.kind = ControlKind::Label,
            .name = name,
            .caption = caption,
            .rect = {330, RowTops[row], 2055, 315},
            .help = {hint, KeepTopic, OnMouse},
            .align = Qt::AlignRight | Qt::AlignVCenter};
}

const ControlSpec Controls[] = {
    rowLabel("Label29", "Distance:  (miles)", 0,
             "Distance to elapse before next maintenance is due.  (A value of zero disables "
             "this parameter.)"),
    rowLabel("Label28", "Distance Alarm : (%)", 1,
             "When vehicle distance exceeds this percentage alarm is activated.  (A value of "
             "zero disables this parameter.)"),
    rowLabel("Label27", "Engine Hours:  (hours)", 2,
             "Engine hours to elapse before next maintenance is due.  (A value of zero disables "
             "this parameter.)"),
    rowLabel("Label26", "Engine Hours Alarm:  (%)", 3,
             "When engine hours exceeds this percentage alarm is activated.  (A value of zero "
             "disables this parameter.)"),
    rowLabel("Label11", "Interval:", 4,
             "Time to elapse before next maintenance is due.  (A value of zero disables this "
             "parameter.)"),
    rowLabel("Label1", "Interval Alarm:  (%)", 5,
             "When time has exceeded this percentage alarm is activated.  (A value of zero "
             "disables this parameter.)"),
};

QFont boldArial(double points) {
    QFont font("Arial");
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// Today at local midnight in controller seconds.
double todayAtMidnight() {
    const QDate today = QDate::currentDate();
    // Midnight gives a whole day serial, so the time of day never enters a reference date or a due
    // point started today.
    return session::DateToSeconds(dateSerial({today.year(), today.month(), today.day()}));
}

// A label that could not be read is passed on as an empty one together with the fallback. The
// conversion to UTF-8 comes last because the label bytes are Windows-1252.
QString columnCaptionOf(const std::optional<std::string>& label, const char* fallback) {
    return QString::fromStdString(
        platform::cp1252ToUtf8(CL::caption(label.value_or(std::string()), fallback)));
}

} // namespace

FrameLayout MMonitor::frameLayout() {
    FrameLayout layout;
    layout.caption = "Maintenance Monitor";
    layout.heading = "Maintenance Monitor:";
    layout.headingName = "lblHeading";
    layout.saveTitle = "Maintenance Monitor";
    layout.dataType = 3;
    layout.cancelHelp = "Return to the Main Menu";
    layout.buttonsTop = 5520;
    layout.headingPoints = 9.75;
    layout.identityHeader = false;
    return layout;
}

std::span<const ControlSpec> MMonitor::controlTable() {
    return Controls;
}

MMonitor::MMonitor(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()),
      engineId_(new EngineIdentification(
          this, EngineIdentification::Settings{.intervalMs = 100, .requestEngineHours = true})) {
    setObjectName("MMonitor");
    buildControls(Controls);
    // The units must be set before buildStrip, which asks boxRule for each box's hint in these
    // units.
    context_.units = units();
    // Replaces the miles of the control table with the distance name of the unit system in use.
    control<QLabel>("Label29")->setText(
        QString::fromStdString("Distance:  (" + context_.units.names.Distance + ")"));
    buildStrip();
    // The title's line stops short of the strip; the notices stand in the middle of the
    // strip's frame; the help line is 495 high.
    if (auto* line = findChild<QFrame*>("Line1", Qt::FindDirectChildrenOnly))
        platform::setGeometryTwips(line, 240, 375, 2520 - 240, 15);
    // Centred over the clip: left is 2520 + 1500 = 4020 and top is (5175 - 855) / 2 = 2160.
    for (QLabel* notice : {LoadingLabel(), SavingLabel()})
        platform::setGeometryTwips(notice, 2520 + (6855 - 3855) / 2, (StripHeight - 855) / 2, 3855,
                                   855);
    platform::setGeometryTwips(SSPanel1(), 120, 6120, 9255, 495);
    defaults_ = new QPushButton("Load Defaults", this);
    defaults_->setObjectName("cmdDefaults");
    defaults_->setEnabled(false);
    platform::setGeometryTwips(defaults_, 1680, 5640, 2055, 255);
    setHelp(defaults_, "Select default maintenance intervals", KeepTopic, OnFocusAndMouse);
    connect(defaults_, &QPushButton::clicked, this, &MMonitor::cmdDefaults_Click);
    // leaveField asks through this member instead of calling the dialog itself, so another source
    // of dates can be put in its place.
    askReferenceDate = [this](int column, const QString& caption) {
        return showDateDialog(column, caption);
    };
    // The whole interval block is one field tied to all 90 boxes. It is added after buildStrip
    // because the list of controls copies the box pointers, which must exist by then.
    intervalsField_ = addField(TableField{
        .table = MC::Entry,
        .offset = MC::Intervals.offset,
        .length = MC::Intervals.length,
        .writeLength = 0,
        .when = {},
        .writeWhen = {},
        .decode =
            [this](const std::string& bytes) {
                // The raw records are kept for the whole edit: they supply the value of a box left
                // unchanged and the old interval from which a due point is moved.
                loaded_ = MC::decode(bytes);
                // The records are ordered by table slot and the rules by screen column, so each
                // column's loaded time is looked up through its item's slot.
                for (int c = 0; c < Columns; ++c)
                    context_.loadedTime[std::size_t(c)] =
                        loaded_[std::size_t(items()[std::size_t(c)].slot)].timeSeconds;
                setTexts(textsOf(loaded_, context_.units));
            },
        .encode =
            [this](const std::string&) {
                // The bytes handed in are not used. The records are rebuilt from the boxes, and a
                // box still showing its opening text gives back its raw loaded value, so rounding
                // for display does not alter it.
                return MC::encode(intervalsOf(texts(), openingTexts(), loaded_, context_.units));
            },
        .controls = {boxes_.begin(), boxes_.end()}});
}

MMonitor::~MMonitor() {
    // Destroyed without leaving: the fleet data byte goes back while the link is still open.
    if (session::sessionState().PortOpen)
        engineId_->restoreFleetData();
}

void MMonitor::buildStrip() {
    // The strip is a child of this narrower widget, which cuts off the columns outside its 6855
    // twips.
    clip_ = new QWidget(this);
    clip_->setObjectName("PictureFrame5");
    platform::setGeometryTwips(clip_, 2520, 0, 6855, StripHeight);
    strip_ = new QWidget(clip_);
    strip_->setObjectName("PictureContent5");
    // Without tracking, the strip would get mouse moves only while a button is held.
    strip_->setMouseTracking(true);
    platform::setGeometryTwips(strip_, 0, 0, StripWidth, StripHeight);
    clearsHelp(clip_);
    clearsHelp(strip_);
    auto* line = new QFrame(strip_);
    line->setObjectName("Line2");
    line->setFrameShape(QFrame::HLine);
    platform::setGeometryTwips(line, 120, 600, StripWidth - 240, 15);
    for (int c = 0; c < Columns; ++c) {
        const Item& item = items()[std::size_t(c)];
        // Columns stand 1680 twips apart: column 0 starts at 120, column 14 at 23640.
        const int left = 120 + 1680 * c;
        // The captions of columns 13 and 14 are placeholders until readFields puts in the customer
        // labels.
        auto* caption = new QLabel(QString::fromLatin1(item.caption), strip_);
        caption->setObjectName(QString("lblItem%1").arg(c + 1));
        caption->setFont(boldArial(8.25));
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        platform::setGeometryTwips(caption, left, 120, 1575, 435);
        clearsHelp(caption);
        captions_[std::size_t(c)] = caption;
        for (int r = 0; r < 6; ++r) {
            // Boxes count from 1, down each column: c = 2 and r = 3 give box 16, kept at index 15.
            // columnOf and rowOf rely on this order.
            const int n = 6 * c + r + 1;
            auto* box = new QLineEdit(strip_);
            box->setObjectName(QString("Text%1").arg(n));
            platform::setGeometryTwips(box, left, RowTops[r], 855, 315);
            // The key filter keeps typing within the box's length; a longer value the load
            // sets is shown whole.
            const BoxRule rule = boxRule(n, context_.units);
            setHelp(box, QString::fromStdString(rule.hint), KeepTopic, OnFocusAndMouse);
            withoutF9(box);
            boxes_[std::size_t(n - 1)] = box;
            // The date dialog takes the focus from the box that opened it. Without this test that
            // loss of focus would run the box's rule a second time.
            setExitRule(box, [this, n] {
                if (!dateDialogOpen_)
                    leaveField(n);
            });
        }
        auto* unit = new QLabel(item.timeUnit == TimeUnit::Days ? "days" : "months", strip_);
        unit->setObjectName(QString("lblUnit%1").arg(c + 1));
        platform::setGeometryTwips(unit, left + 960, RowTops[4], 615, 315);
        clearsHelp(unit);
    }
    hscroll_ = new QScrollBar(Qt::Horizontal, this);
    hscroll_->setObjectName("HScroll1");
    hscroll_->setRange(0, ScrollMax);
    hscroll_->setSingleStep(ScrollStep);
    hscroll_->setPageStep(ScrollStep);
    // The bar and the strip take the focus, so that their keys (F9, PgUp, PgDn) can be used.
    hscroll_->setFocusPolicy(Qt::StrongFocus);
    strip_->setFocusPolicy(Qt::ClickFocus);
    platform::setGeometryTwips(hscroll_, 2520, 5160, 6855, 225);
    // The bar counts in twips and the strip moves the opposite way: a value of 1683 shifts it left
    // by that distance in pixels.
    connect(hscroll_, &QScrollBar::valueChanged, this,
            [this](int value) { strip_->move(-platform::twipsToPixels(value), 0); });
    addWorkingWidget(clip_);
    addWorkingWidget(hscroll_);
}

Texts MMonitor::texts() const {
    Texts out;
    for (int n = 1; n <= Boxes; ++n)
        out[std::size_t(n - 1)] = box(n)->text().toStdString();
    return out;
}

// The texts the boxes held when editing opened. intervalsOf compares the current texts with these
// to tell which raw values may be written back as read.
Texts MMonitor::openingTexts() const {
    Texts out;
    for (int n = 1; n <= Boxes; ++n)
        out[std::size_t(n - 1)] = openingState(box(n)).toString().toStdString();
    return out;
}

// Equal texts are skipped because setText moves the cursor and clears the undo history even when
// the text stays the same.
void MMonitor::setTexts(const Texts& texts) {
    for (int n = 1; n <= Boxes; ++n) {
        const QString text = QString::fromStdString(texts[std::size_t(n - 1)]);
        if (box(n)->text() != text)
            box(n)->setText(text);
    }
}

// Also handed to the defaults dialog, so it can run again in the middle of editing. The port is
// closed only when there is no connection; after other outcomes it stays open for later reads and
// writes.
int MMonitor::ReadEEcuSwVersion() {
    const EngineIdResult result = engineId_->run();
    if (result.outcome == EngineIdOutcome::NoConnection) {
        session::Reset_KDOR();
        session::Close_Port();
    }
    return engineType();
}

bool MMonitor::readFields() {
    // The maintenance tables do not depend on the engine: only a link that could not be opened
    // stops the screen (after the connect message).
    static_cast<void>(ReadEEcuSwVersion());
    if (engineId_->result().outcome == EngineIdOutcome::NoConnection) {
        leaveScreen();
        return false;
    }
    // An aborted identification ends the load without asking to leave the screen, unlike the lost
    // connection above.
    if (engineId_->result().outcome == EngineIdOutcome::Aborted)
        return false;

    // A label that cannot be read leaves the column's own caption.
    columnCaption(13)->setText(columnCaptionOf(readNow(CL::Label1), "Customer Def. 1:"));
    columnCaption(14)->setText(columnCaptionOf(readNow(CL::Label2), "Customer Def. 2:"));
    // Dates belong to one visit. One kept from an earlier load would let missingReferenceDate
    // accept an interval nobody dated this time.
    references_ = {};
    dateDialogOpen_ = false;
    // Fixed once per load: a screen left open past midnight still starts new time intervals from
    // the day it was loaded. The date dialog first opens at the same day.
    today_ = todayAtMidnight();
    TextDate = today_;

    // Cleared first, so a low step, a failed read or text that is not a number leaves the option
    // off instead of keeping the last visit's answer.
    context_.predictiveOilChange = false;
    if (step() >= PredictiveOilChangeStep) {
        const session::TableText value =
            session::Get_Parameter_From_Table255(PredictiveOilChangeEntry, 1, 3);
        bool ok = false;
        context_.predictiveOilChange =
            value.ok && QString::fromStdString(value.text).toInt(&ok) == 1 && ok;
    }
    // The frame's read runs the interval decoder, which needs the units and fills the boxes.
    if (!ParameterScreenFrame::readFields())
        return false;
    // With the option on, boxes 1 to 7 and 9 to 12 are disabled and box 8 stays open. With it off
    // all twelve are enabled, which also undoes the lock of an earlier load.
    for (int n = 1; n <= LockedBoxes; ++n)
        box(n)->setEnabled(!context_.predictiveOilChange || n == OilFilterDistanceAlarm);
    hscroll_->setValue(0);
    return true;
}

// Ends the disabled state that the constructor and writeFields put the button in.
void MMonitor::applyRules() {
    defaults_->setEnabled(true);
}

void MMonitor::cmdDefaults_Click() {
    if (state() != State::Editing || defaultsOpen_)
        return;
    // Nothing leaves the screen while a dialog is open: the buttons that could are disabled
    // for the while and a close request is refused.
    defaultsOpen_ = true;
    const std::array<QPushButton*, 3> buttons{defaults_, cmdSaveExit(), cmdCancel()};
    for (QPushButton* b : buttons)
        b->setEnabled(false);
    // Cancelling changes no box. After a choice, the boxes that defaultTexts lists are overwritten
    // and the others keep their text.
    if (const std::optional<DefaultChoice> choice = chooseDefaults()) {
        for (const BoxText& b : defaultTexts(choice->set, choice->engineType,
                                             context_.predictiveOilChange, context_.units))
            box(b.box)->setText(QString::fromStdString(b.text));
        if (const std::optional<std::string> message =
                defaultsMessage(choice->set, choice->engineType))
            platform::MsgBox(QString::fromStdString(*message), "Default Settings",
                             platform::MsgBoxButtons::OK, platform::MsgBoxIcon::None);
    }
    for (QPushButton* b : buttons)
        b->setEnabled(true);
    defaultsOpen_ = false;
}

std::optional<MMonitor::DefaultChoice> MMonitor::chooseDefaults() {
    // Each pass builds a new defaults dialog, so coming back from the short haul dialog starts the
    // choice over. The loop ends with a cancel here or a complete choice.
    for (;;) {
        Form5 form(this, SSPanel1(), [this] { return ReadEEcuSwVersion(); });
        if (form.exec() != QDialog::Accepted)
            return std::nullopt;
        // Taken after the dialog is accepted, because the dialog can run the identification
        // itself. The same type then decides on the short haul question and goes into the result.
        const int type = form.engineType();
        if (!choosesShortHaulType(form.chosen(), type, context_.predictiveOilChange))
            return DefaultChoice{form.chosen(), type};
        frmShortHaulDflts shortHaul(this, SSPanel1());
        if (shortHaul.exec() == QDialog::Accepted)
            return DefaultChoice{shortHaul.chosen(), type};
        // Cancel at the short haul dialog: the defaults dialog again.
    }
}

void MMonitor::closeEvent(QCloseEvent* event) {
    if (defaultsOpen_) {
        event->ignore();
        return;
    }
    ParameterScreenFrame::closeEvent(event);
}

std::optional<double> MMonitor::showDateDialog(int column, const QString& caption) {
    // Opens at TextDate, which is today after a load and later the date last accepted, so several
    // columns can be given the same date quickly.
    Form11 dialog(this, caption, TextDate, SSPanel1());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    static_cast<void>(column);
    return dialog.date();
}

void MMonitor::leaveField(int n) {
    // The rule works on a copy of the whole grid because leaving a value box at 0 also rewrites
    // the alarm box below it.
    Texts t = texts();
    const LeaveOutcome outcome = leaveBox(n, t, context_, references_);
    // A box's bounds and its alarm pairing apply to what the technician entered; a value as
    // loaded stays as read.
    if (edited(box(n)))
        setTexts(t);
    // The messages follow setTexts, so an edited box already shows its normalised number while one
    // is open.
    if (outcome.warnPredictive)
        platform::MsgBox("Setting the distance alarm to 0 will disable Predictive Oil Change.",
                         "Disable Predictive Change", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Exclamation);
    if (outcome.askDate && !dateDialogOpen_) {
        const int column = columnOf(n);
        const Item& item = items()[std::size_t(column)];
        // Items without a dialog caption use the column heading as it stands now, in capitals; for
        // a customer column that is the label read from the controller.
        const QString caption = item.dateCaption ? QString::fromLatin1(item.dateCaption)
                                                 : columnCaption(column)->text().toUpper();
        // Set around the call so that focus changes caused by the dialog neither run a box's rule
        // nor select its text.
        dateDialogOpen_ = true;
        const std::optional<double> date = askReferenceDate(column, caption);
        dateDialogOpen_ = false;
        // A cancelled dialog is recorded too, with no date set and 0 as its value.
        recordReferenceDate(references_, column, date.has_value(), date.value_or(0));
        if (date)
            TextDate = *date;
    }
}

bool MMonitor::checkBeforeSave() {
    // The sweep runs the rule of every box the technician edited; a box as loaded gets none,
    // nor its messages.
    for (int n = 1; n <= Boxes; ++n) {
        if (edited(box(n)))
            leaveField(n);
    }
    // Checked after the sweep, so dates given during it count. A column switched on whose date is
    // still absent holds back the whole save.
    if (missingReferenceDate(texts(), context_, references_)) {
        platform::MsgBox("You must enter valid reference dates for all changed Time Intervals!",
                         "Reference Date Error", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Exclamation);
        cmdSaveExit()->setFocus();
        return false;
    }
    return true;
}

bool MMonitor::writeFields() {
    defaults_->setEnabled(false);
    // The due points are read afresh; without them no due point can be moved, so nothing is
    // written.
    const std::optional<std::string> dueRead = readNow(MD::DuePoints);
    if (!dueRead) {
        platform::MsgBox("The maintenance due points could not be read. Nothing was written.",
                         "Read Error", platform::MsgBoxButtons::OK, platform::MsgBoxIcon::Critical);
        failureShown();
        return false;
    }
    // Uses the same inputs as the field's encoder, so the due points move by exactly the intervals
    // being written. With an interval raised from 10000 to 12000, a due point of 50000 becomes
    // 52000.
    const Intervals written = intervalsOf(texts(), openingTexts(), loaded_, context_.units);
    const DuePoints read = MD::decode(*dueRead);
    const DuePoints due = duePointsOf(read, written, loaded_, references_, today_);
    // Intervals go first. If that write fails, the due points stay as they were and do not move
    // for an interval that was not stored.
    if (!writeField(intervalsField_))
        return false;
    // When no due point moved, the bytes just read are written back as they are, so encoding
    // cannot change them.
    std::string bytes = due == read ? *dueRead : MD::encode(due);
    if (!session::Write_To_Table(MD::Entry, MD::DuePoints.offset, MD::DuePoints.length, bytes))
        return false;
    // The trip display byte the identification cleared in RAM goes back before the history,
    // which saves the fleet data table to EEPROM; a byte that cannot be put back stops the
    // save before that, so the clearing is never saved.
    return engineId_->restoreFleetData();
}

// Leaving without a save must also put the byte back; the destructor covers a screen destroyed
// without leaving.
void MMonitor::onLeave() {
    engineId_->restoreFleetData();
}

void MMonitor::scrollTo(int value) {
    hscroll_->setValue(value);
}

// Gives 0 for an object that is not a grid box. Box numbers start at 1, so eventFilter can test n
// > 0.
int MMonitor::boxNumber(const QObject* watched) const {
    for (int n = 1; n <= Boxes; ++n)
        if (boxes_[std::size_t(n - 1)] == watched)
            return n;
    return 0;
}

// Handles the grid's keys and focus while editing. A key used here returns true and goes no
// further; everything else, focus events included, passes on to the frame.
bool MMonitor::eventFilter(QObject* watched, QEvent* event) {
    const bool editing = state() == State::Editing;
    const int n = boxNumber(watched);
    if (editing && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (n > 0) {
            // F9 in a box moves the focus to the save button, which makes the box lose it and run
            // its leaving rule before any save.
            if (key->key() == Qt::Key_F9) {
                cmdSaveExit()->setFocus();
                return true;
            }
            if (const auto typed = platform::typedCharacter(*key)) {
                QLineEdit* b = box(n);
                // A full box still takes a digit when text is selected, since typing replaces the
                // selection: with a length of 3, a selected 100 can be typed over.
                if (!acceptsKey(*typed, int(b->text().size()), b->hasSelectedText(),
                                boxRule(n, context_.units).maxLength)) {
                    platform::beep();
                    return true;
                }
            }
        } else if (watched == cmdSaveExit() || watched == cmdCancel() || watched == hscroll_ ||
                   watched == strip_) {
            // Returning true keeps the scroll bar from also applying its own page step to the same
            // key.
            if (key->key() == Qt::Key_PageDown) {
                scrollTo(pageDown(hscroll_->value()));
                return true;
            }
            if (key->key() == Qt::Key_PageUp) {
                scrollTo(pageUp(hscroll_->value()));
                return true;
            }
        }
    }
    if (editing && n > 0 && event->type() == QEvent::FocusIn) {
        // A click or code that gives the focus selects the text as Tab does.
        if (!dateDialogOpen_)
            platform::selectWholeText(box(n));
        // Tab can reach a box outside the clip, so the strip scrolls to the column that gets the
        // focus.
        scrollTo(scrollFor(columnOf(n), hscroll_->value()));
    }
    return ParameterScreenFrame::eventFilter(watched, event);
}

} // namespace qwl3::maintenance

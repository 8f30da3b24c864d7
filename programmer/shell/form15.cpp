/*
 * Shows the module's clock above six entry boxes and sends the entered local date and time to the
 * module as UTC. On activation it opens the link, requests the clock once, and from then on counts
 * seconds itself for the display, while the boxes start with the PC's time. Saving corrects the
 * date boxes, refuses years the date byte cannot carry, asks for confirmation and lets a timer
 * send date and time in steps. Two members guard the order: busy_ keeps the dialog from closing or
 * activating again during a save, and linkOn_ holds the link from activation until the dialog
 * unloads.
 */
#include "form15.h"

#include "session/datetime.h"
#include "session/sessionstate.h"
#include "session/utility.h"
#include "session/windowhelpers.h"

#include "clock/clock.h"
#include "forms/delaywithevents.h"
#include "forms/keyfilters.h"
#include "forms/msgbox.h"
#include "forms/titlefit.h"
#include "forms/twips.h"

#include <QApplication>
#include <QDate>
#include <QFocusEvent>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace qwl3 {

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
              int height) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    platform::setGeometryTwips(l, left, top, width, height);
    return l;
}

// Pads to at least two places: 5 gives "05". Longer numbers are not cut.
QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Text that is not a number, an empty box or a lone "." included, counts as 0, and decimals are
// dropped, so "7.9" is 7.
int numberOf(const QLineEdit* box) {
    bool ok = false;
    const double v = box->text().toDouble(&ok);
    return ok ? static_cast<int>(v) : 0;
}

constexpr const char* DateBeforeFirstYear = "The module cannot be set to a date before 1985.";

constexpr std::array<std::uint8_t, 3> LinkMids{session::EecuMid, session::VecuMid,
                                               session::SecondToolMid};

} // namespace

Form15::Form15(QWidget* parent) : QDialog(parent) {
    setObjectName("Form15");
    setWindowTitle("Set Module Time and Date");
    // The title bar has no close button, which leaves the OK and Cancel buttons and their keys as
    // the regular ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(QFont("Arial", 8));
    const int w = platform::twipsToPixels(3405);
    const int h = platform::twipsToPixels(3825);
    setFixedSize(w, h);
    platform::centreOnScreen(this);

    auto* frame2 = new QFrame(this);
    frame2->setObjectName("Frame2");
    frame2->setFrameShape(QFrame::Box);
    platform::setGeometryTwips(frame2, 120, 0, 3135, 855);
    auto* label7 = label(frame2, "Label7", "Current Module Time and Date", 0, 120, 3135, 255);
    QFont bold("Arial", 10);
    bold.setBold(true);
    label7->setFont(bold);
    label7->setAlignment(Qt::AlignCenter);
    label8_ = label(frame2, "Label8", QString(), 0, 480, 3135, 255);
    label8_->setFont(QFont("Arial", 10));
    label8_->setAlignment(Qt::AlignCenter);

    auto* frame1 = new QFrame(this);
    frame1->setObjectName("Frame1");
    frame1->setFrameShape(QFrame::Box);
    platform::setGeometryTwips(frame1, 120, 840, 3135, 2415);
    label(frame1, "Label1", "Set New Module Time (24-Hour):", 120, 240, 2895, 255);
    label(frame1, "Label2", "Set New Module Date:", 120, 1080, 2895, 255);
    label(frame1, "Label3", ":", 1200, 600, 135, 330);
    label(frame1, "Label4", ":", 1800, 600, 135, 330);
    label(frame1, "Label5", "/", 1200, 1440, 135, 330);
    label(frame1, "Label6", "/", 1800, 1440, 135, 330);
    auto* label9 =
        label(frame1, "Label9", "Default is PC system time and date.", 120, 2040, 2895, 255);
    QFont italic = label9->font();
    italic.setItalic(true);
    label9->setFont(italic);
    // This order fixes what each index means everywhere below: 0 to 2 are hour, minute and second,
    // 3 to 5 are month, day and year.
    const std::array<std::pair<int, int>, 6> places{
        {{795, 600}, {1395, 600}, {1995, 600}, {795, 1440}, {1395, 1440}, {1995, 1440}}};
    for (std::size_t i = 0; i < text_.size(); ++i) {
        auto* box = new QLineEdit(frame1);
        box->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        box->setFont(QFont("Arial", 9));
        platform::setGeometryTwips(box, places[i].first, places[i].second, i == 2 ? 375 : 340, 330);
        box->installEventFilter(this);
        text_[i] = box;
    }
    // The time boxes are limited on each change: 75 typed as minutes turns into 59. setText fires
    // this handler again, but 59 is within the limit, so it stops there. The date boxes are
    // checked on leaving instead, because the longest day depends on the other two.
    for (int i = 0; i < 3; ++i) {
        connect(text_[static_cast<std::size_t>(i)], &QLineEdit::textChanged, this, [this, i] {
            static constexpr std::array<int, 3> limits{23, 59, 59};
            QLineEdit* box = text_[static_cast<std::size_t>(i)];
            const int limit = limits[static_cast<std::size_t>(i)];
            if (numberOf(box) > limit)
                box->setText(QString::number(limit));
        });
    }

    command1_ = new QPushButton("OK", this);
    command1_->setObjectName("Command1");
    command1_->setDefault(true);
    platform::setGeometryTwips(command1_, 120, 3360, 1455, 375);
    command1_->installEventFilter(this);
    command2_ = new QPushButton("Cancel", this);
    command2_->setObjectName("Command2");
    platform::setGeometryTwips(command2_, 1800, 3360, 1455, 375);
    command2_->installEventFilter(this);
    connect(command1_, &QPushButton::clicked, this, &Form15::Command1_Click);
    connect(command2_, &QPushButton::clicked, this, &Form15::Command2_Click);

    timer2_ = new QTimer(this);
    timer2_->setInterval(platform::realMs(1000));
    connect(timer2_, &QTimer::timeout, this, &Form15::Timer2_Timer);
    timer3_ = new QTimer(this);
    timer3_->setInterval(platform::realMs(250));
    connect(timer3_, &QTimer::timeout, this, &Form15::Timer3_Timer);
    unloadTimer_ = new QTimer(this);
    unloadTimer_->setInterval(platform::realMs(1000));
    unloadTimer_->setSingleShot(true);
    connect(unloadTimer_, &QTimer::timeout, this, [this] { done(QDialog::Accepted); });
    platform::widenForTitle(this);
    // Centred a second time because fitting the title may have changed the width.
    platform::centreOnScreen(this);
}

Form15::~Form15() {
    unloadOnce();
}

void Form15::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Activation is queued so that this event returns before the half-second wait begins. A show
    // while the link is held or a save is running starts nothing.
    if (!busy_ && !linkOn_)
        QTimer::singleShot(0, this, &Form15::Form_Activate);
}

void Form15::Form_Activate() {
    // Tested again because the dialog may have been closed, or activated by another queued call,
    // since this one was queued.
    if (busy_ || linkOn_ || !isVisible())
        return;
    setInputsEnabled(true);
    linkOn_.emplace(std::span<const std::uint8_t>(LinkMids));
    RequestTruckClock();
    // Gives the module half a second to answer. Events run meanwhile, so done() can be called
    // during the wait and release the link.
    platform::DelayWithEvents(500);
    if (!linkOn_)
        return; // closed during the wait
    const auto bytes = StoredTruckClock();
    // Without a stored answer truckUtc_ is empty, and the clock line stays blank while the entry
    // boxes work as usual.
    truckUtc_ = bytes ? TruckUtcSeconds(*bytes, false) : std::nullopt;
    elapsed_ = 0;
    timer2_->start();

    // Read after the wait, so the boxes start with the current PC time and not one half a second
    // old.
    const platform::DateTime now = platform::localNow();
    text_[0]->setText(QString::number(now.hour));
    text_[1]->setText(twoDigits(now.minute));
    text_[2]->setText(twoDigits(now.second));
    text_[3]->setText(QString::number(now.month));
    text_[4]->setText(twoDigits(now.day));
    // Only the last two digits go into the box: 2025 becomes "25", and enteredYear() adds the
    // century again.
    text_[5]->setText(twoDigits(now.year - 2000));
    // The entry that took the focus while the dialog opened keeps its whole text selected.
    if (auto* box = qobject_cast<QLineEdit*>(focusWidget());
        box && std::find(text_.begin(), text_.end(), box) != text_.end())
        box->selectAll();
}

void Form15::Timer2_Timer() {
    elapsed_ += 1;
    if (!truckUtc_) {
        label8_->clear();
        return;
    }
    // The module is not asked again: each tick adds one second to the single reading taken on
    // activation, and the sum is shown in local time.
    const platform::DateTime shown = platform::localDateTime(*truckUtc_ + elapsed_);
    const QTime t(shown.hour, shown.minute, shown.second);
    const QDate d(shown.year, shown.month, shown.day);
    label8_->setText(t.toString("hh:mm:ss") + "   " +
                     QLocale::system().toString(d, QLocale::ShortFormat));
}

int Form15::field(int i) const {
    return numberOf(text_[static_cast<std::size_t>(i)]);
}

// The split is at 70: 69 means 2069 and 70 means 1970.
int Form15::enteredYear() const {
    const int twoDigit = field(5);
    return twoDigit >= 70 ? twoDigit + 1900 : twoDigit + 2000;
}

// Years 70-84, and an entry whose UTC date falls before 1985, would wrap the date byte.
bool Form15::dateByteCarriesEntry() const {
    if (!DateByteCarries(enteredYear()))
        return false;
    // The UTC year can differ from the entered one. Half past midnight on 1 January 1985, entered
    // east of Greenwich, is still 1984 in UTC and is refused.
    const auto utc = enteredUtc();
    return !utc || DateByteCarries(platform::utcDateTime(*utc).year);
}

std::optional<std::int64_t> Form15::enteredUtc() const {
    platform::DateTime local{};
    local.year = enteredYear();
    local.month = field(3);
    local.day = field(4);
    local.hour = field(0);
    local.minute = field(1);
    local.second = field(2);
    return platform::localToUtcSeconds(local);
}

void Form15::Command1_Click() {
    // Set before any box opens, so that done() refuses to close the dialog while this method is
    // still on the stack. Each early return has to clear it again.
    busy_ = true;
    // F9 saves from any box, so the date checks run here as well as on leaving the boxes.
    CheckYear();
    // Runs after CheckYear(), so it judges the corrected entries and not the raw ones.
    if (!dateByteCarriesEntry()) {
        platform::MsgBox(DateBeforeFirstYear, "Invalid Date", platform::MsgBoxButtons::OK,
                         platform::MsgBoxIcon::Exclamation);
        text_[5]->setFocus();
        busy_ = false;
        return;
    }
    if (!session::ConfirmSaveSettings("Module Time")) {
        command2_->setFocus();
        busy_ = false;
        return;
    }
    // The boxes are locked because Timer3_Timer reads them afresh for each message; an edit in
    // between would send a date and a time that do not belong together.
    setInputsEnabled(false);
    step_ = 0;
    timer3_->start();
    // Timer3_Timer stops its own timer on the twelfth tick, which ends this loop after about 12 x
    // 250 ms = 3 seconds. The wait has to deliver events, or those ticks would not arrive.
    while (timer3_->isActive())
        platform::DelayWithEvents(50);
    setInputsEnabled(true);
    // The dialog closes a second later through done(). The timer can fire only from the event
    // loop, by which time busy_ is false and done() lets it through.
    unloadTimer_->start();
    busy_ = false;
}

void Form15::Timer3_Timer() {
    const int step = step_++;
    if (step == 11) {
        timer3_->stop();
        return;
    }
    // Date goes out on steps 0 and 1, time on steps 4 and 5; the other ticks are pauses between
    // the messages and before the end at step 11.
    if (step != 0 && step != 1 && step != 4 && step != 5)
        return;
    const auto utc = enteredUtc();
    if (!utc)
        return;
    const platform::DateTime u = platform::utcDateTime(*utc);
    // The year is sent as an offset from FirstDateByteYear, which an earlier year would make
    // negative; the check in Command1_Click keeps such entries out. Day and hour are taken from
    // the UTC value, so near midnight the day sent can differ from the one entered.
    if (step <= 1)
        SendSetDate(DayCode(u.day, u.hour), u.month, u.year - FirstDateByteYear);
    else
        SendSetTime(u.hour, u.minute, u.second);
}

void Form15::Command2_Click() {
    done(QDialog::Rejected);
}

void Form15::done(int result) {
    if (busy_)
        return; // a save under way finishes first
    // The link is released and the timers stopped before the base class hides the dialog and
    // reports the result.
    unloadOnce();
    QDialog::done(result);
}

// Runs a second time when the destructor follows done(); stopping a stopped timer or resetting an
// empty linkOn_ does nothing. The empty linkOn_ also lets a later show activate the dialog again.
void Form15::unloadOnce() {
    timer2_->stop();
    timer3_->stop();
    unloadTimer_->stop();
    linkOn_.reset();
}

void Form15::setInputsEnabled(bool on) {
    command1_->setEnabled(on);
    command2_->setEnabled(on);
    for (QLineEdit* box : text_)
        box->setEnabled(on);
}

// An empty box takes the current month, and other entries are brought into 1 to 12. The day is
// checked afterwards because a new month can shorten it: day 31 with the month changed to 4
// becomes 30.
void Form15::CheckMonth() {
    QLineEdit* box = text_[3];
    if (box->text().isEmpty())
        box->setText(QString::number(platform::localNow().month));
    else if (field(3) > 12)
        box->setText("12");
    else if (field(3) < 1)
        box->setText("1");
    CheckDay();
}

void Form15::CheckDay() {
    QLineEdit* box = text_[4];
    if (box->text().isEmpty())
        box->setText(QString::number(platform::localNow().day));
    // The two year digits are enough for the leap rule, since each multiple of four from 1970 to
    // 2069 is a leap year, 2000 included. In February 24 allows day 29, while 25 allows 28.
    const int month = field(3);
    int limit = 31;
    if (month == 4 || month == 6 || month == 9 || month == 11)
        limit = 30;
    else if (month == 2)
        limit = field(5) % 4 != 0 ? 28 : 29;
    if (field(4) > limit)
        box->setText(QString::number(limit));
    else if (field(4) < 1)
        box->setText("1");
    if (month == 1 && field(5) == 70 && field(4) == 1)
        box->setText("2");
}

// Goes through CheckMonth() to reach CheckDay(), so that 29 February drops to 28 when the year is
// changed from 24 to 25.
void Form15::CheckYear() {
    QLineEdit* box = text_[5];
    if (box->text().isEmpty())
        box->setText(twoDigits(platform::localNow().year % 100));
    CheckMonth();
}

bool Form15::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F9) {
            Command1_Click();
            return true;
        }
        // Escape takes two presses: the first moves the focus to Cancel, the second, made there,
        // leaves. Returning true keeps QDialog from closing at once on its own Escape handling.
        if (key->key() == Qt::Key_Escape) {
            if (watched == command2_)
                Command2_Click();
            else
                command2_->setFocus();
            return true;
        }
        // Only printable characters are filtered, so Backspace, Delete, the arrow keys and Tab
        // reach the box untouched.
        if (box && !key->text().isEmpty() && key->text()[0].isPrint()) {
            int code = key->text()[0].unicode();
            if (!platform::DecimalKeyFilter(code, box->text()))
                return true;
            // A third character is refused with a beep, unless text is selected, because typing
            // then replaces the selection.
            if (box->text().size() >= 2 && !box->hasSelectedText()) {
                platform::beep();
                return true;
            }
        }
    } else if (box && event->type() == QEvent::FocusIn) {
        // Queued so that the selection is made after the box has finished its own handling of the
        // focus change.
        QTimer::singleShot(0, box, &QLineEdit::selectAll);
        // A click that gives the focus selects the whole text once the button is released
        // (the press and a move before the release set the cursor).
        clickFocused_ =
            static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason ? box : nullptr;
    } else if (box && event->type() == QEvent::MouseButtonRelease && box == clickFocused_) {
        clickFocused_ = nullptr;
        // Text still selected at the release, for instance by dragging, is left as it is.
        if (!box->hasSelectedText())
            box->selectAll();
    } else if (box && event->type() == QEvent::FocusOut) {
        if (box == text_[3])
            CheckMonth();
        else if (box == text_[4])
            CheckDay();
        else if (box == text_[5])
            CheckYear();
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qwl3

/*
 * Asks for a past maintenance date in three short text boxes and turns it into controller seconds.
 * The constructor builds the controls, fills the boxes from the proposed time and installs the
 * dialog as their event filter. From then on eventFilter refuses keys, writes hints to the help
 * line and, when a box loses the focus, has the leave rules correct all three texts. saveDate runs
 * the rules once more, stores date_ and accepts, so date() is meaningful only after acceptance.
 */
#include "maintenance/form11.h"

#include "session/datetime.h"

#include "forms/keyfilters.h"
#include "forms/twips.h"

#include <QDate>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace qwl3::maintenance {

namespace {

// Used both as the boxes' own limit and in the key check, so that a surplus digit meets the beep
// at the same length.
constexpr int FieldLength = 2;

CivilDate civilOf(const QDate& date) {
    return {date.year(), date.month(), date.day()};
}

// Day 0 is 30 December 1899, the same base as in dateSerial, so 25569 is 1 January 1970. floor
// drops the time of day and, unlike a plain cast, also goes down for negative serials.
QDate dateOfSerial(double serial) {
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(serial)));
}

} // namespace

Form11::Form11(QWidget* parent, const QString& caption, double proposed, QLineEdit* helpLine)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      helpLine_(helpLine), today_(civilOf(QDate::currentDate())) {
    setObjectName("Form11");
    setWindowTitle("Set Reference Date");
    setModal(true);
    // Without mouse tracking Qt sends move events only while a button is held, and mere hovering
    // would not clear the help line.
    setMouseTracking(true);
    platform::setGeometryTwips(this, 0, 0, 4590, 2265);
    setFixedSize(size());
    platform::centreOnScreen(this);

    QString item = caption;
    // Captions double the ampersand, as in "OIL CHANGE && FILTER:". This label has no buddy, so Qt
    // shows a single ampersand as it is.
    item.replace("&&", "&");
    prompt_ = new QLabel("Enter the date of the last maintenance performed on " + item, this);
    prompt_->setObjectName("Label1");
    prompt_->setWordWrap(true);
    prompt_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    platform::setGeometryTwips(prompt_, 120, 120, 4215, 495);

    QFont slashFont("Arial");
    slashFont.setPointSizeF(12);
    const auto field = [this](const char* name, int left) {
        auto* box = new QLineEdit(this);
        box->setObjectName(name);
        box->setMaxLength(FieldLength);
        box->setAlignment(Qt::AlignCenter);
        platform::setGeometryTwips(box, left, 840, 375, 315);
        return box;
    };
    const auto slash = [this, &slashFont](const char* name, int left) {
        auto* label = new QLabel("/", this);
        label->setObjectName(name);
        label->setFont(slashFont);
        label->setAlignment(Qt::AlignCenter);
        platform::setGeometryTwips(label, left, 840, 255, 315);
    };
    month_ = field("Text1", 1560);
    slash("Label2", 1935);
    day_ = field("Text2", 2190);
    slash("Label3", 2565);
    year_ = field("Text3", 2820);

    save_ = new QPushButton("Save Date", this);
    save_->setObjectName("cmdSaveDate");
    save_->setDefault(true);
    platform::setGeometryTwips(save_, 480, 1560, 1575, 375);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cmdCancel");
    platform::setGeometryTwips(cancel_, 2520, 1560, 1575, 375);
    // Watched once every control the filter reads is set.
    for (QWidget* w :
         {static_cast<QWidget*>(month_), static_cast<QWidget*>(day_), static_cast<QWidget*>(year_),
          static_cast<QWidget*>(save_), static_cast<QWidget*>(cancel_)})
        w->installEventFilter(this);
    connect(save_, &QPushButton::clicked, this, &Form11::saveDate);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    const QDate shown = dateOfSerial(session::SecondsToDate(proposed));
    fill(dateBoxesOf(civilOf(shown)));
    save_->setFocus();
}

DateBoxes Form11::boxes() const {
    return {month_->text().toStdString(), day_->text().toStdString(), year_->text().toStdString()};
}

void Form11::fill(const DateBoxes& boxes) {
    month_->setText(QString::fromStdString(boxes.month));
    day_->setText(QString::fromStdString(boxes.day));
    year_->setText(QString::fromStdString(boxes.year));
}

void Form11::mouseMoveEvent(QMouseEvent* event) {
    hint(QString());
    QDialog::mouseMoveEvent(event);
}

void Form11::hint(const QString& text) {
    if (helpLine_)
        helpLine_->setText(text);
}

// Worked out from the month and year boxes at each call, so the hint follows what they hold now:
// month 4 gives 1 to 30.
QString Form11::dayHint() const {
    const DateBoxes b = boxes();
    return QString("The valid range for the day field 1 to %1.")
        .arg(daysInMonth(static_cast<int>(leadingNumber(b.month)),
                         static_cast<int>(leadingNumber(b.year))));
}

// All three texts are read and written back because leaving one box can correct another. Month 2
// typed over day 31 in a past year 23 also turns the day into 28.
void Form11::leaveBox(QLineEdit* box) {
    DateBoxes b = boxes();
    if (box == month_)
        leaveMonth(b, today_);
    else if (box == day_)
        leaveDay(b, today_);
    else
        leaveYear(b, today_);
    fill(b);
}

// Enter clicks the default button without moving the focus, so a text just typed may not have
// passed leaveBox yet. The rules therefore run here again before the date is taken.
void Form11::saveDate() {
    DateBoxes b = boxes();
    const CivilDate date = maintenance::saveDate(b, today_);
    fill(b);
    date_ = session::DateToSeconds(dateSerial(date));
    accept();
}

bool Form11::eventFilter(QObject* watched, QEvent* event) {
    // The cast gives null for the two buttons, which then count as no field.
    auto* box = qobject_cast<QLineEdit*>(watched);
    const bool field = box == month_ || box == day_ || box == year_;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (field) {
            const auto typed = platform::typedCharacter(*static_cast<QKeyEvent*>(event));
            // A refused key is swallowed by returning true. A third digit is refused in a full
            // box, but accepted when text is selected, since it replaces the selection.
            if (typed &&
                !acceptsKey(*typed, int(box->text().size()), box->hasSelectedText(), FieldLength)) {
                platform::beep();
                return true;
            }
        }
        break;
    case QEvent::FocusIn:
        if (box == month_)
            hint("The valid range for the month field is 1 to 12.");
        else if (box == day_)
            hint(dayHint());
        else if (box == year_)
            hint("The valid range for the year field is 00 to 99.");
        else if (watched == save_)
            hint("Save the reference date.");
        else if (watched == cancel_)
            hint("Return to Maintenance Monitor.");
        // With the whole text selected, the next digit replaces it; a full box without a selection
        // would refuse that digit.
        if (field)
            platform::selectWholeText(box);
        break;
    case QEvent::Enter:
        if (box == month_)
            hint("The valid range for the month field is 1 to 12.");
        else if (box == day_)
            hint(dayHint());
        else if (box == year_)
            hint("The valid range for the year field is 00 to 99.");
        else if (watched == save_)
            hint("Save the reference date.");
        else if (watched == cancel_)
            hint("Return to Maintenance Monitor.");
        break;
    case QEvent::FocusOut:
        // Closing the dialog can take the focus from a box too, and its text should then stay as
        // it is. Acceptance makes result() nonzero, but a rejection leaves it 0, so visibility is
        // tested as well.
        if (field && result() == 0 && isVisible())
            leaveBox(box);
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qwl3::maintenance

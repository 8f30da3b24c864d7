/*
 * Offers a list of radio options in a modal dialog of fixed size and reports the choice as an
 * index into the list the caller passed. Hints for the help line come from two places: eventFilter
 * serves the frame and the two buttons, and mouseMoveEvent clears the line over the dialog's own
 * bare area. At least one option is needed, because showEvent checks the first without testing for
 * an empty list.
 */
#include "maintenance/defaultsdialog.h"

#include "forms/titlefit.h"
#include "forms/twips.h"

#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace qwl3::maintenance {

namespace {

constexpr const char* SetDefaultsHint = "Apply default intervals to Maintenance Monitor";

} // namespace

DefaultsDialog::DefaultsDialog(QWidget* parent, QLineEdit* helpLine, const QString& title,
                               std::span<const DefaultsOption> options, const QString& cancelHint)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      helpLine_(helpLine), cancelHint_(cancelHint) {
    setWindowTitle(title);
    setModal(true);
    // Without tracking, Qt reports mouse moves only while a button is held, and the hint would not
    // clear on a plain move.
    setMouseTracking(true);
    platform::setGeometryTwips(this, 0, 0, 4200, 2145);
    setFixedSize(size());
    platform::centreOnScreen(this);

    frame_ = new QGroupBox(this);
    frame_->setObjectName("Frame1");
    frame_->setMouseTracking(true);
    platform::setGeometryTwips(frame_, 105, 0, 3975, 2055);
    for (const DefaultsOption& o : options) {
        auto* button = new QRadioButton(QString::fromUtf8(o.caption), frame_);
        button->setObjectName(o.name);
        platform::setGeometryTwips(button, 720, o.top, o.width, 255);
        // Kept in the caller's order, which is what makes the index from selected match the
        // options passed in.
        options_.push_back(button);
    }
    setDefaults_ = new QPushButton("Set Defaults", frame_);
    setDefaults_->setObjectName("cmdSetDefaults");
    setDefaults_->setDefault(true);
    platform::setGeometryTwips(setDefaults_, 120, 1560, 1815, 375);
    cancel_ = new QPushButton("Cancel", frame_);
    cancel_->setObjectName("cmdCancel");
    platform::setGeometryTwips(cancel_, 2040, 1560, 1815, 375);
    // Watched once every control the filter reads is set.
    for (QWidget* w : {static_cast<QWidget*>(frame_), static_cast<QWidget*>(setDefaults_),
                       static_cast<QWidget*>(cancel_)})
        w->installEventFilter(this);
    connect(setDefaults_, &QPushButton::clicked, this, [this] { setDefaultsClicked(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    platform::widenForTitle(this);
    // Centred again because fitting the title may have changed the width.
    platform::centreOnScreen(this);
}

int DefaultsDialog::selected() const {
    for (std::size_t i = 0; i < options_.size(); ++i) {
        if (options_[i]->isChecked())
            return int(i);
    }
    // With nothing checked, the answer is the same as for the first option.
    return 0;
}

void DefaultsDialog::hint(const QString& text) {
    // The help line may be null; hints are then dropped.
    if (helpLine_)
        helpLine_->setText(text);
}

void DefaultsDialog::showEvent(QShowEvent* event) {
    // Every showing starts from the first option, so a choice made in an earlier showing is not
    // kept.
    options_.front()->setChecked(true);
    QDialog::showEvent(event);
}

void DefaultsDialog::mouseMoveEvent(QMouseEvent* event) {
    if (!childAt(event->position().toPoint()))
        hint({});
    QDialog::mouseMoveEvent(event);
}

bool DefaultsDialog::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::Enter) {
        if (watched == setDefaults_)
            hint(SetDefaultsHint);
        else if (watched == cancel_)
            hint(cancelHint_);
    }
    if (watched == frame_ && (type == QEvent::Enter || type == QEvent::MouseMove)) {
        // Entering the frame clears the hint at once, while a move does so only away from the
        // frame's children. Testing for Enter first also protects the cast, since an Enter event
        // is not a QMouseEvent.
        const bool background =
            type == QEvent::Enter ||
            !frame_->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (background)
            hint({});
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qwl3::maintenance

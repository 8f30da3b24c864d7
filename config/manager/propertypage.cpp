/*
 * Supplies the base of the Preferences pages and the small controls they share. A page is set up
 * once through create and reports changes of its modified mark by signal. UpDown keeps no number
 * of its own: it reads and writes the text of its buddy edit, whether a step comes from a button
 * or from an arrow key.
 */
#include "propertypage.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

CPropertyPage::CPropertyPage(const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption) {}

void CPropertyPage::create() {
    if (!created_) {
        // Set before the call, so a nested create from within OnInitDialog can't start it a second
        // time.
        created_ = true;
        OnInitDialog();
    }
}

void CPropertyPage::SetModified(bool modified) {
    if (modified_ != modified) {
        modified_ = modified;
        emit modifiedChanged();
    }
}

void DropDownList::showPopup() {
    // Sent before the list opens, so a directly connected slot can still change the entries.
    emit popupOpened();
    QComboBox::showPopup();
}

void selectByPrefix(QComboBox* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i) {
        // Every text starts with an empty one, so an empty `text` selects the first entry.
        if (list->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            list->setCurrentIndex(i);
            return;
        }
    }
}

void addSorted(QComboBox* list, QStringList entries) {
    std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // Only the new entries are sorted; they go after those already in the list.
    list->addItems(entries);
}

UpDown::UpDown(QLineEdit* buddy, QWidget* parent)
    : QWidget(parent), buddy_(buddy), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setObjectName("up");
    down_->setObjectName("down");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, [this] { step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
    buddy_->installEventFilter(this);
}

void UpDown::setRange(int low, int high) {
    low_ = low;
    high_ = high;
}

void UpDown::setPos(int pos) {
    // With a range of 0 to 3, a position of 7 shows as 3.
    buddy_->setText(QString::number(std::clamp(pos, low_, high_)));
}

void UpDown::step(int delta) {
    // Arrow keys arrive through the buddy's event filter even while this control is disabled, so
    // the check is needed here.
    if (!isEnabled()) {
        return;
    }
    // A text that isn't a number counts as 0, so a step up from it gives 1 in a range of 0 to 3.
    int next = std::clamp(buddy_->text().toInt() + delta, low_, high_);
    if (buddy_->text() != QString::number(next)) {
        buddy_->setText(QString::number(next));
    }
    emit stepped();
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    // A hidden control leaves the keys to the edit.
    if (watched == buddy_ && event->type() == QEvent::KeyPress && isVisible()) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The frame's keys, number box rules and help texts.

#include "parameterscreenframe.h"

#include "session/framecontroler.h"

#include "forms/help.h"
#include "forms/keyfilters.h"
#include "forms/twips.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace qwl3 {

namespace {

constexpr int PageTwips = 1000;

} // namespace

QString numberText(double value) {
    return QString::fromStdString(tables::numberText(value));
}

// Watches every control of the screen for the technician's edits and the focus leaving a box;
// apart from the frame's own event filter, which screens override.
class ParameterScreenFrame::EditWatch : public QObject {
public:
    explicit EditWatch(ParameterScreenFrame* frame) : QObject(frame), frame_(frame) {}

    // From the frame's destructor: the frame's children are deleted after its members, and a
    // focused one then loses the focus.
    void stop() { frame_ = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!frame_)
            return false;
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            if (event->type() == QEvent::FocusIn)
                frame_->boxFocusIn(w, static_cast<QFocusEvent*>(event)->reason());
            else if (event->type() == QEvent::FocusOut)
                frame_->boxFocusOut(w, static_cast<QFocusEvent*>(event)->reason());
        }
        return false;
    }

private:
    ParameterScreenFrame* frame_;
};

namespace {

// Focus moves that neither enter nor leave a box: the window deactivated or reactivated, a
// popup or a message box over it.
bool passingFocus(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

void ParameterScreenFrame::setExitRule(QWidget* box, std::function<void()> rule) {
    exitRules_[box] = std::move(rule);
}

void ParameterScreenFrame::watchEdits() {
    auto* watch = new EditWatch(this);
    editWatch_ = watch;
    for (QWidget* w : findChildren<QWidget*>()) {
        w->installEventFilter(watch);
        // textEdited and a focused text change come from the technician alone (setText and
        // setPlainText of the screen's rules are no edit).
        const auto typed = [this, w] {
            if (state_ != State::Editing)
                return;
            typedSinceFocus_.insert(w);
        };
        if (auto* box = qobject_cast<QLineEdit*>(w)) {
            connect(box, &QLineEdit::textEdited, this, typed);
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
            connect(text, &QPlainTextEdit::textChanged, this, [text, typed] {
                if (text->hasFocus())
                    typed();
            });
        }
    }
}

void ParameterScreenFrame::stopWatchingEdits() {
    if (editWatch_)
        editWatch_->stop();
}

void ParameterScreenFrame::boxFocusIn(QWidget* box, Qt::FocusReason reason) {
    if (!passingFocus(reason))
        typedSinceFocus_.erase(box);
}

void ParameterScreenFrame::boxFocusOut(QWidget* box, Qt::FocusReason reason) {
    if (state_ == State::Editing && !passingFocus(reason))
        leaveEditedBox(box);
}

void ParameterScreenFrame::leaveEditedBox(QWidget* box) {
    // Taken out first: a message box or a focus move of the rule does not run it again.
    if (typedSinceFocus_.erase(box) == 0)
        return;
    typedAndLeft_.insert(box);
    if (auto* line = qobject_cast<QLineEdit*>(box))
        clamp(line);
    const auto rule = exitRules_.find(box);
    if (rule != exitRules_.end() && rule->second)
        rule->second();
}

void ParameterScreenFrame::addNumberField(QLineEdit* box, NumberRule rule) {
    numbers_.emplace_back(box, std::move(rule));
}

NumberRule& ParameterScreenFrame::numberRule(QLineEdit* box) {
    for (auto& [b, rule] : numbers_) {
        if (b == box)
            return rule;
    }
    throw std::out_of_range("no number rule for " + box->objectName().toStdString());
}

void ParameterScreenFrame::setHelp(QWidget* control, const QString& text, int topic,
                                   HelpEvents on) {
    HelpEntry& entry = helpEntries_[control];
    if (on & OnFocus)
        entry.focus = Help{text, topic};
    if (on & OnMouse) {
        entry.mouse = Help{text, topic};
        control->setMouseTracking(true);
    }
}

void ParameterScreenFrame::clearsHelp(QWidget* widget) {
    clearsHelp_.insert(widget);
    widget->setMouseTracking(true);
}

void ParameterScreenFrame::withoutF9(QWidget* control) {
    withoutF9_.insert(control);
}

void ParameterScreenFrame::clamp(QLineEdit* box) {
    for (const auto& [b, rule] : numbers_) {
        if (b != box)
            continue;
        if (rule.screenReads)
            return;
        bool ok = false;
        double value = box->text().toDouble(&ok);
        if (!ok) {
            box->setText(rule.emptyValue);
            value = box->text().toDouble(&ok);
            if (!ok)
                return;
        }
        const auto text = [&boundText = rule.boundText](double v) {
            return boundText ? boundText(v) : numberText(v);
        };
        if (value > rule.maximum)
            box->setText(text(rule.maximum));
        else if (value < rule.minimum)
            box->setText(text(rule.minimum));
        return;
    }
}

void ParameterScreenFrame::clampEdited() {
    for (const auto& entry : numbers_)
        clampIfEdited(entry.first);
}

void ParameterScreenFrame::clampIfEdited(QLineEdit* box) {
    // A value the technician did not touch goes back as read, inside its bounds or not.
    const bool numberBox = std::any_of(numbers_.begin(), numbers_.end(),
                                       [box](const auto& entry) { return entry.first == box; });
    if (numberBox && edited(box))
        clamp(box);
}

void ParameterScreenFrame::takeTypedLengths() {
    // A box's maximum length would cut a longer text the opening sets; the key filter enforces
    // it for typing and pasting instead.
    for (QLineEdit* box : findChildren<QLineEdit*>()) {
        if (box->maxLength() < QLineEdit().maxLength()) {
            typedLengths_[box] = box->maxLength();
            box->setMaxLength(QLineEdit().maxLength());
        }
    }
}

bool ParameterScreenFrame::takesPoint(const QLineEdit* box) const {
    return std::any_of(numbers_.begin(), numbers_.end(), [box](const auto& entry) {
        return entry.first == box && entry.second.keys == KeyRule::Decimal;
    });
}

void ParameterScreenFrame::takeCommasAsPoints() {
    // Installed after the screen's and the frame's own filters, so that it sees the key first.
    for (QLineEdit* box : findChildren<QLineEdit*>()) {
        if (takesPoint(box))
            platform::takeCommaAsPoint(box);
    }
}

bool ParameterScreenFrame::typedLengthKey(QLineEdit* box, int length, QKeyEvent* key) {
    const int kept = static_cast<int>(box->text().size() - box->selectedText().size());
    if (key->matches(QKeySequence::Paste)) {
        if (box->isReadOnly())
            return false;
        const QString pasted = QGuiApplication::clipboard()->text();
        box->insert(pasted.left(std::max(0, length - kept)));
        return true;
    }
    const QString text = key->text();
    if (text.isEmpty() || !text[0].isPrint())
        return false;
    // As a maximum length does: a character that does not fit is dropped.
    return kept >= length;
}

void ParameterScreenFrame::mouseMoveEvent(QMouseEvent* event) {
    if (!movedOverInnerControl(this, event->position().toPoint()))
        help_->clear();
    QWidget::mouseMoveEvent(event);
}

bool ParameterScreenFrame::hasMouseRule(const QObject* widget) const {
    if (clearsHelp_.contains(widget))
        return true;
    const auto it = helpEntries_.find(widget);
    return it != helpEntries_.end() && it->second.mouse.has_value();
}

bool ParameterScreenFrame::movedOverInnerControl(QObject* watched, QPoint pos) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // Qt's own parts of a widget (a scroll area's viewport) and unnamed captions belong to the
    // widget they lie in; every other widget is a control of its own.
    const auto isControl = [this](const QWidget* w) {
        const QString name = w->objectName();
        return hasMouseRule(w) || (!name.isEmpty() && !name.startsWith("qt_"));
    };
    for (QWidget* w = widget->childAt(pos); w && w != widget; w = w->parentWidget()) {
        if (isControl(w))
            return true;
    }
    return false;
}

void ParameterScreenFrame::showHelp(const Help& help) {
    help_->setText(help.text);
    if (help.topic != 0)
        platform::setHelpContextId(this, help.topic);
}

void ParameterScreenFrame::scrollPage(int direction, const QObject* from) {
    if (!vscroll_ || !vscroll_->isEnabled())
        return;
    const int page = platform::twipsToPixels(PageTwips);
    const int value = vscroll_->value();
    if (direction < 0) {
        vscroll_->setValue(value <= page ? vscroll_->minimum() : value - page);
        return;
    }
    int stop = layout_.panel && layout_.panel->pageDownStop > 0
                   ? platform::twipsToPixels(layout_.panel->pageDownStop)
                   : vscroll_->maximum();
    int below = stop - page;
    if (layout_.panel && from) {
        for (const FramePanel::PageDown& rule : layout_.panel->pageDownByControl) {
            if (from->objectName() == QLatin1String(rule.control)) {
                stop = platform::twipsToPixels(rule.stop);
                below = platform::twipsToPixels(rule.below);
            }
        }
    }
    vscroll_->setValue(value >= below ? stop : value + page);
}

bool ParameterScreenFrame::numberKey(QLineEdit* box, const NumberRule& rule, QKeyEvent* key) {
    const QString text = key->text();
    if (text.isEmpty() || !text[0].isPrint())
        return false; // editing and navigation keys pass
    int code = text[0].unicode();
    const QString current = box->text();
    if (rule.keys == KeyRule::Decimal && code == '.') {
        const bool pointInSelection =
            box->hasSelectedText() && current.indexOf('.') >= box->selectionStart();
        if (current.contains('.') && !pointInSelection) {
            platform::beep();
            return true;
        }
    } else if (rule.keys == KeyRule::SignedDigits && code == '-') {
        const int at = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
        const bool minusKept =
            current.startsWith('-') && !(box->hasSelectedText() && box->selectionStart() == 0);
        if (at != 0 || minusKept) {
            platform::beep();
            return true;
        }
    } else if (!platform::DigitKeyFilter(code)) {
        return true;
    }
    if (current.size() >= rule.maxLength && !box->hasSelectedText()) {
        platform::beep();
        return true;
    }
    return false;
}

bool ParameterScreenFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
            if (!cancel_->isEnabled())
                return true;
            if (layout_.escape == EscapeRule::FocusesCancel && watched != cancel_)
                cancel_->setFocus(Qt::OtherFocusReason);
            else
                cmdCancel_Click();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (auto* button = qobject_cast<QPushButton*>(watched)) {
                if (button->isEnabled())
                    button->click();
            } else if (saveExit_->isEnabled()) {
                cmdSaveExit_Click();
            }
            return true;
        case Qt::Key_F9:
            if (!withoutF9_.contains(watched))
                cmdSaveExit_Click();
            return true;
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            if (!vscroll_)
                break;
            if (watched == saveExit_ || watched == cancel_ || watched == vscroll_ ||
                (watched == pictureContent_ && focusWidget() == pictureContent_)) {
                scrollPage(key->key() == Qt::Key_PageDown ? 1 : -1, watched);
                return true;
            }
            // Passed on by a field: the panel does not page.
            if (watched == pictureContent_ || watched == pictureFrame_ ||
                watched == pictureFrame_->viewport())
                return true;
            break;
        default:
            break;
        }
        if (state_ == State::Editing) {
            for (const auto& [box, rule] : numbers_) {
                if (box == watched)
                    return numberKey(box, rule, key);
            }
            // Any watched object comes here (the panel's bars too): no cast that presumes a box.
            if (const auto it = typedLengths_.find(qobject_cast<QLineEdit*>(watched));
                it != typedLengths_.end())
                return typedLengthKey(it->first, it->second, key);
        }
        break;
    }
    case QEvent::FocusIn: {
        if (controler_ && pictureContent_->isAncestorOf(qobject_cast<QWidget*>(watched)))
            controler_->SetScroll();
        for (const auto& entry : numbers_) {
            if (entry.first == watched) {
                QLineEdit* box = entry.first;
                box->selectAll();
                QTimer::singleShot(0, box, &QLineEdit::selectAll);
            }
        }
        const auto it = helpEntries_.find(watched);
        if (it != helpEntries_.end() && it->second.focus)
            showHelp(*it->second.focus);
        break;
    }
    case QEvent::Enter:
    case QEvent::MouseMove: {
        // A move over a control with its own rule, passed on to the frame around it, is that
        // control's alone.
        if (event->type() == QEvent::MouseMove &&
            movedOverInnerControl(watched, static_cast<QMouseEvent*>(event)->position().toPoint()))
            break;
        if (clearsHelp_.contains(watched)) {
            help_->clear();
            break;
        }
        const auto it = helpEntries_.find(watched);
        if (it != helpEntries_.end() && it->second.mouse)
            showHelp(*it->second.mouse);
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qwl3

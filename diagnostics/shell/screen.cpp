/*
 * Gives screens their shared behaviour: waits, hints, help topics, hub keys, column layout and
 * facts about the vehicle. setHint and setPromptArea store their settings as dynamic properties on
 * the widgets and make the screen their event filter; eventFilter reads them back as the pointer
 * or focus moves and writes to the main window's status line. Waits are counted in waits_, which
 * the main window checks before it closes, and the end of the last one lets a held close go on.
 */
#include "diagnostics/shell/screen.h"

#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "session/sessionstate.h"

#include "forms/busystate.h"
#include "forms/help.h"

#include <QEvent>
#include <QKeySequence>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace tvx3 {

void setButtonFaceBackground(QWidget* text) {
    QPalette colours = text->palette();
    const QColor face = colours.color(QPalette::Active, QPalette::Button);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::Base, face);
    text->setPalette(colours);
}

Screen::Screen(MDIMain& main) : QWidget(nullptr), main_(main) {}

int Screen::softwareStep() const {
    return session::sessionState().KDOR_Step_Number;
}

bool Screen::fromStep(int step) const {
    return softwareStep() >= step;
}

Screen::Wait::Wait(Screen& screen, bool pointerAsItIs, const std::vector<QWidget*>& live)
    : screen_(&screen),
      busy_(std::make_unique<platform::BusyState>(&screen,
                                                  pointerAsItIs
                                                      ? platform::BusyState::Pointer::AsItIs
                                                      : platform::BusyState::Pointer::Hourglass,
                                                  live)) {
    // Nested waits add up: with two alive the count is 2, and ending the inner one leaves 1, so a
    // close is still held.
    ++screen.waits_;
}

Screen::Wait::~Wait() {
    // Input opens again before the held close is resumed. This also happens when the screen was
    // deleted during the wait and no count is left to lower.
    busy_.reset();
    if (!screen_)
        return;
    // A close held for the wait goes on once the events queued now are handled (and is held
    // again if a new wait has begun by then).
    if (--screen_->waits_ == 0)
        screen_->main_.resumeHeldClose();
}

const session::UnitNamesRecord& Screen::unitNames() const {
    return session::sessionState().UnitNames;
}

const session::UnitFactorsRecord& Screen::unitFactors() const {
    return session::sessionState().UnitFactors;
}

bool Screen::otherMakeEngine() const {
    return programData().OtherMakeEngine;
}

bool Screen::hasFaultReporter() const {
    return fromStep(36) && !otherMakeEngine();
}

void Screen::setHint(QWidget* control, const QString& hint, int helpContext, OnFocus onFocus) {
    // A null hint leaves the property unset, so showHint keeps the status line as it is; an empty
    // but non-null one blanks it.
    if (!hint.isNull())
        control->setProperty("statusHint", hint);
    control->setProperty("hintHelp", helpContext);
    control->setProperty("focusHint", static_cast<int>(onFocus));
    control->installEventFilter(this);
}

void Screen::setHubKeys(const screens::Hub& hub) {
    const auto usable = [](const QPushButton* b) { return b && b->isEnabled() && b->isVisible(); };
    if (QPushButton* cancel = hub.cancelButton()) {
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(esc, &QShortcut::activated, cancel, [cancel, usable] {
            if (usable(cancel))
                cancel->click();
        });
    }
    QPushButton* byDefault = hub.defaultButton();
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, this, [this, byDefault, usable] {
            auto* focused = qobject_cast<QPushButton*>(focusWidget());
            // The choice comes before the usable test: a focused button that is disabled does not
            // pass Enter on to the default one.
            QPushButton* target = focused && isAncestorOf(focused) ? focused : byDefault;
            if (usable(target))
                target->click();
        });
    }
}

void Screen::setHints(const screens::Hub& hub) {
    for (const screens::HubRow& row : hub.rows())
        if (row.help)
            setHint(hub.button(row.name), row.help, row.topic);
}

void Screen::setPromptArea(QWidget* area, AreaText text) {
    // The list keeps plain pointers, so an area has to live as long as the screen takes events.
    promptAreas_.push_back(area);
    area->setProperty("areaText", static_cast<int>(text));
    area->installEventFilter(this);
}

void Screen::setColumns(QWidget* leftArea, QWidget* buttonColumn) {
    leftArea_ = leftArea;
    buttonColumn_ = buttonColumn;
}

void Screen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!buttonColumn_)
        return;
    // The column keeps its own width and the left area gets the rest: at 600 pixels with a column
    // of 150, the column starts at 450.
    const int columnWidth = buttonColumn_->width();
    buttonColumn_->setGeometry(width() - columnWidth, 0, columnWidth, height());
    if (leftArea_)
        leftArea_->setGeometry(0, 0, width() - columnWidth, height());
}

void Screen::showHint(QWidget* control, bool withHint) {
    if (const QVariant hint = control->property("statusHint"); withHint && hint.isValid())
        main_.setmessage(hint.toString());
    if (const QVariant help = control->property("hintHelp"); help.isValid() && help.toInt() >= 0)
        platform::setHelpContextId(this, help.toInt());
}

bool Screen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        auto* w = qobject_cast<QWidget*>(watched);
        const auto area = std::find_if(promptAreas_.begin(), promptAreas_.end(), [w](QWidget* a) {
            return w && (a == w || a->isAncestorOf(w));
        });
        const bool inArea = area != promptAreas_.end();
        // Qt sends an area no new Enter when the pointer comes back from a child, so the child's
        // Leave has to restore the area's text. Entering a child goes on to the hint branch
        // instead.
        if (inArea && (*area == w || event->type() == QEvent::Leave)) {
            const auto text = static_cast<AreaText>((*area)->property("areaText").toInt());
            main_.setmessage(text == AreaText::Prompt
                                 ? QString::fromStdString(programData().PromptText)
                                 : QString());
        } else if (w && event->type() == QEvent::Enter) {
            showHint(w, true);
        }
    } else if (event->type() == QEvent::FocusIn) {
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            // A watched widget without this property, such as a prompt area, reads as 0, which is
            // OnFocus::Nothing.
            const auto onFocus = static_cast<OnFocus>(w->property("focusHint").toInt());
            if (onFocus != OnFocus::Nothing)
                showHint(w, onFocus == OnFocus::HintAndHelp);
        }
    }
    // The filter only observes; the event still reaches its widget.
    return QWidget::eventFilter(watched, event);
}

} // namespace tvx3

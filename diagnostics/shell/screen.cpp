#include "diagnostics/shell/screen.h"

#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "session/sessionstate.h"

#include "forms/help.h"

#include <QEvent>
#include <QPushButton>

namespace tvx3 {

Screen::Screen(MDIMain& main) : QWidget(nullptr), main_(main) {}

int Screen::softwareStep() const {
    return session::sessionState().KDOR_Step_Number;
}

bool Screen::fromStep(int step) const {
    return softwareStep() >= step;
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

void Screen::setHint(QWidget* control, const QString& hint, int helpContext) {
    control->setProperty("statusHint", hint);
    control->setProperty("hintHelp", helpContext);
    control->installEventFilter(this);
}

void Screen::setHints(const screens::Hub& hub) {
    for (const screens::HubRow& row : hub.rows())
        if (row.help)
            setHint(hub.button(row.name), row.help, row.topic);
}

void Screen::setPromptArea(QWidget* area) {
    promptArea_ = area;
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
    const int columnWidth = buttonColumn_->width();
    buttonColumn_->setGeometry(width() - columnWidth, 0, columnWidth, height());
    if (leftArea_)
        leftArea_->setGeometry(0, 0, width() - columnWidth, height());
}

bool Screen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        auto* w = qobject_cast<QWidget*>(watched);
        const bool inPromptArea = w && promptArea_ && promptArea_->isAncestorOf(w);
        if (w && (w == promptArea_ || (inPromptArea && event->type() == QEvent::Leave))) {
            main_.setmessage(QString::fromStdString(programData().PromptText));
        } else if (w && event->type() == QEvent::Enter) {
            if (const QVariant hint = w->property("statusHint"); hint.isValid())
                main_.setmessage(hint.toString());
            if (const int help = w->property("hintHelp").toInt(); help >= 0)
                platform::setHelpContextId(this, help);
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tvx3

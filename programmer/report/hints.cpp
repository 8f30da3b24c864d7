/*
 * Sends a fixed text to a hint line when an event filter sees the mouse or the focus reach a
 * widget. Clearing is the same filter with an empty text, triggered by movement instead of focus.
 */
#include "hints.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace qwl3::report {

namespace {

class HintFilter : public QObject {
public:
    // The control is the parent, so Qt deletes the filter with it.
    HintFilter(QWidget* control, QString text, HintLine line, bool onFocus)
        : QObject(control), text_(std::move(text)), line_(std::move(line)), onFocus_(onFocus) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((onFocus_ && type == QEvent::FocusIn) || type == QEvent::Enter ||
            (!onFocus_ && type == QEvent::MouseMove))
            line_(text_);
        return QObject::eventFilter(watched, event);
    }

private:
    QString text_;
    HintLine line_;
    bool onFocus_;
};

} // namespace

void addHint(QWidget* control, const QString& text, HintLine line) {
    control->setAttribute(Qt::WA_Hover);
    control->installEventFilter(new HintFilter(control, text, std::move(line), true));
}

void clearHintOver(QWidget* area, HintLine line) {
    // Without tracking, move events arrive only while a button is held.
    area->setMouseTracking(true);
    area->installEventFilter(new HintFilter(area, QString(), std::move(line), false));
}

} // namespace qwl3::report

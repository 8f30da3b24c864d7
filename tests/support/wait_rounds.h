#pragma once

// A check of the kernel's waits as the technician sees them: at each round of every wait, before
// the round's events are processed, the busy pointer shows and every window on the screen has
// been painted since it was shown; and a dialog that waits for the technician shows the normal
// pointer: every modal window that runs its own event loop, and each dialog a fixture scripts in
// place of one when it would open (dialog()). A fixture makes one (before any window of the case
// is shown) and calls round() at each round of the kernel's waits; each different failure is
// reported once, with the wait round it was seen at. A fixture whose waits process no window
// events checks the pointer only.
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

class WaitRounds : public QObject {
public:
    enum class Check { PointerAndWindows, Pointer };
    explicit WaitRounds(Check check = Check::PointerAndWindows) : check_(check) {
        QApplication::instance()->installEventFilter(this);
    }
    ~WaitRounds() override { QApplication::instance()->removeEventFilter(this); }
    WaitRounds(const WaitRounds&) = delete;
    WaitRounds& operator=(const WaitRounds&) = delete;

    // Checks the round about to process events.
    void round() {
        ++rounds_;
        const QCursor* pointer = QGuiApplication::overrideCursor();
        if (!pointer || pointer->shape() != Qt::WaitCursor)
            fail("no busy pointer during the wait");
        if (check_ == Check::Pointer)
            return;
        for (const QPointer<QWidget>& w : unpainted_)
            if (w && w->isVisible())
                fail("window " + name(w) + " unpainted during the wait");
    }

    // Checks the pointer over a dialog that waits for the technician, opening now.
    void dialog(const std::string& name) {
        const QCursor* pointer = QGuiApplication::overrideCursor();
        if (pointer && pointer->shape() != Qt::ArrowCursor)
            fail("busy pointer over the dialog " + name);
    }

    long rounds() const { return rounds_; }
    const std::set<std::string>& failures() const { return failures_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            if (widget->isWindow() && !widget->testAttribute(Qt::WA_DontShowOnScreen) &&
                !isUnpainted(widget))
                unpainted_.emplace_back(widget);
            if (widget->isWindow() && widget->isModal())
                checkInItsLoop(widget);
            break;
        case QEvent::Paint:
        case QEvent::Hide:
            if (event->type() == QEvent::Hide && !widget->isWindow())
                break;
            std::erase_if(unpainted_, [window = widget->window()](const QPointer<QWidget>& w) {
                return !w || w == window;
            });
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A modal window being shown: checked once it is shown (it may set its pointer as it is),
    // when the first events after it are sent, if it then runs an event loop of its own (a
    // dialog's exec, waiting for the technician) and not a wait's round.
    void checkInItsLoop(QWidget* window) {
        const int level = QThread::currentThread()->loopLevel();
        QMetaObject::invokeMethod(
            this,
            [this, window = QPointer<QWidget>(window), level] {
                if (window && window->isVisible() && QThread::currentThread()->loopLevel() > level)
                    dialog(name(window));
            },
            Qt::QueuedConnection);
    }

    bool isUnpainted(const QWidget* window) const {
        return std::any_of(unpainted_.begin(), unpainted_.end(),
                           [window](const QPointer<QWidget>& w) { return w == window; });
    }

    static std::string name(const QWidget* w) {
        std::string text = w->metaObject()->className();
        if (!w->objectName().isEmpty())
            text += " " + w->objectName().toStdString();
        if (!w->windowTitle().isEmpty())
            text += " \"" + w->windowTitle().toStdString() + "\"";
        return text;
    }

    void fail(const std::string& what) {
        if (failures_.insert(what).second)
            ADD_FAILURE() << what << " (first seen at wait round " << rounds_ << ")";
    }

    Check check_;
    std::vector<QPointer<QWidget>> unpainted_;
    std::set<std::string> failures_;
    long rounds_ = 0;
};

} // namespace testsupport

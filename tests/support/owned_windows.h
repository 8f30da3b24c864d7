#pragma once

// A window a program opens while its opener is greyed for it (greyed from before the window
// shows until the window closes, as the diagnostic tools menu for the fault reporter's
// configuration) stays above that opener, whatever is clicked there: it is a window of its own
// with its title bar, of a kind the window system keeps above its owner (a dialog or a tool
// window; a plain window is stacked as any other by X window managers), and owned by the
// opener's window. Modal dialogs (Qt's own owner), popups and tips are not such windows.
//
// Installed for a whole test program (checkOwnedWindows()) beside the check of every modal
// window's owner (ModalOwnersCheck), the check finds such windows from
// what the program does: at a window's show it notes the greyed areas of the program's other
// windows (a disabled widget in an enabled parent); an area enabled while the window closes was
// greyed for it, and the case fails when that window was not so owned.
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// What keeps `shown` from staying above its opener's window; empty when nothing does.
inline std::string ownershipFault(const QWidget* shown, const QWidget* opener) {
    const Qt::WindowType type = shown->windowType();
    if (type != Qt::Dialog && type != Qt::Tool)
        return "not a dialog or tool window (type " + std::to_string(type) + ")";
    if (!(shown->windowFlags() & Qt::WindowTitleHint))
        return "no title bar";
    const QWidget* owner = shown->parentWidget() ? shown->parentWidget()->window() : nullptr;
    if (!owner || owner != opener->window())
        return "not owned by its opener's window";
    const QWindow* handle = shown->windowHandle();
    if (!handle || !owner->windowHandle() || handle->transientParent() != owner->windowHandle())
        return "not transient for its opener's window";
    return {};
}

// Notes, for each window shown beside the program's others, the areas greyed then, and checks
// the window whose close enables one of them.
class OwnedWindowsCheck : public QObject {
public:
    OwnedWindowsCheck() { QApplication::instance()->installEventFilter(this); }
    ~OwnedWindowsCheck() override { QApplication::instance()->removeEventFilter(this); }
    OwnedWindowsCheck(const OwnedWindowsCheck&) = delete;
    OwnedWindowsCheck& operator=(const OwnedWindowsCheck&) = delete;

    int checked = 0; // the windows found so and checked

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            std::erase_if(opened_, [](const auto& entry) { return !entry.second.window; });
            if (!event->spontaneous() && besideOthers(widget))
                opened_[widget] = {QPointer<QWidget>(widget), greyedAreas(widget), false};
            break;
        case QEvent::Close:
            if (auto it = opened_.find(widget); it != opened_.end())
                it->second.closing = true;
            break;
        case QEvent::Hide:
            if (!event->spontaneous())
                opened_.erase(widget);
            break;
        case QEvent::EnabledChange:
            if (widget->isEnabled())
                enabled(widget);
            break;
        default:
            break;
        }
        return false;
    }

private:
    struct Opened {
        QPointer<QWidget> window;
        std::vector<QPointer<QWidget>> greyed; // the other windows' greyed areas at its show
        bool closing = false;
    };

    static bool isPlain(const QWidget* w) {
        const Qt::WindowType type = w->windowType();
        return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen &&
               type != Qt::Desktop;
    }

    static bool besideOthers(const QWidget* shown) {
        if (!shown->isWindow() || shown->isModal() || !isPlain(shown))
            return false;
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [shown](const QWidget* w) {
            return w != shown && w->isVisible() && isPlain(w);
        });
    }

    static std::vector<QPointer<QWidget>> greyedAreas(const QWidget* shown) {
        std::vector<QPointer<QWidget>> out;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == shown || !window->isVisible() || !isPlain(window))
                continue;
            for (QWidget* w : window->findChildren<QWidget*>())
                if (!w->isWindow() && !w->isEnabled() && w->parentWidget()->isEnabled())
                    out.emplace_back(w);
        }
        return out;
    }

    // An area enabled while a window that was shown with it greyed closes: its opener.
    void enabled(QWidget* area) {
        for (auto& [key, opened] : opened_) {
            if (!opened.closing || !opened.window)
                continue;
            if (std::find(opened.greyed.begin(), opened.greyed.end(), area) == opened.greyed.end())
                continue;
            const std::string fault = ownershipFault(opened.window, area);
            EXPECT_EQ(fault, "") << "the window " << opened.window->metaObject()->className()
                                 << " \"" << opened.window->windowTitle().toStdString()
                                 << "\", opened while " << area->metaObject()->className() << " "
                                 << area->objectName().toStdString() << " was greyed for it";
            ++checked;
            opened.closing = false; // one finding a close
        }
    }

    std::map<const QWidget*, Opened> opened_;
};

// What keeps the modal window `modal` (its window `handle`, as the window system is to map it)
// from showing, minimising and restoring with the window it blocks; empty when nothing does.
// While the program shows other windows it must be transient for one of them; shown alone it
// blocks nothing but itself and must be a window of its own (a dialog transient for none is
// transient for the program's group, which no listed window brings back).
inline std::string modalOwnerFault(const QWidget* modal, const QWindow* handle) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto shownOther = [modal](const QWidget* w) {
        const Qt::WindowType type = w->windowType();
        return w != modal && w->isVisible() && type != Qt::Popup && type != Qt::ToolTip &&
               type != Qt::SplashScreen && type != Qt::Desktop;
    };
    const QWindow* owner = handle->transientParent();
    if (std::none_of(windows.begin(), windows.end(), shownOther)) {
        if (owner != nullptr)
            return "shown alone, but transient for a window";
        if (handle->type() != Qt::Window)
            return "shown alone as a dialog of the program's group (type " +
                   std::to_string(handle->type()) + "), not a window of its own";
        return {};
    }
    if (owner == nullptr)
        return "not transient for a window of the program (for its group only)";
    if (handle->type() != Qt::Dialog && handle->type() != Qt::Tool && handle->type() != Qt::Sheet)
        return "owned, but of a kind the window system does not keep with its owner (type " +
               std::to_string(handle->type()) + ")";
    if (!owner->isVisible())
        return "transient for a window not shown";
    if (std::none_of(windows.begin(), windows.end(),
                     [owner](const QWidget* w) { return w->windowHandle() == owner; }))
        return "transient for a window that is not the program's";
    return {};
}

// Checks every modal window as the window system is to map it: at its window's own show event,
// after the program's handlers of it.
class ModalOwnersCheck : public QObject {
public:
    ModalOwnersCheck() { QApplication::instance()->installEventFilter(this); }
    ~ModalOwnersCheck() override { QApplication::instance()->removeEventFilter(this); }
    ModalOwnersCheck(const ModalOwnersCheck&) = delete;
    ModalOwnersCheck& operator=(const ModalOwnersCheck&) = delete;

    int checked = 0; // the modal windows checked

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || event->spontaneous())
            return false;
        if (watched->isWidgetType()) {
            // The widget's show comes first; its window's, to every application filter, next.
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->isModal() && widget->windowHandle())
                widget->windowHandle()->installEventFilter(&atWindowShow_);
        }
        return false;
    }

private:
    class AtWindowShow : public QObject {
    public:
        explicit AtWindowShow(ModalOwnersCheck& check) : check_(check) {}

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Show || !watched->isWindowType())
                return false;
            auto* handle = static_cast<QWindow*>(watched);
            handle->removeEventFilter(this);
            for (const QWidget* w : QApplication::topLevelWidgets()) {
                if (w->windowHandle() != handle)
                    continue;
                EXPECT_EQ(modalOwnerFault(w, handle), "")
                    << "the modal window " << w->metaObject()->className() << " "
                    << w->objectName().toStdString() << " \"" << w->windowTitle().toStdString()
                    << "\"";
                ++check_.checked;
            }
            return false;
        }

    private:
        ModalOwnersCheck& check_;
    };
    AtWindowShow atWindowShow_{*this};
};

// The checks over every case of a test program.
class OwnedWindows : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        check_ = std::make_unique<OwnedWindowsCheck>();
        modals_ = std::make_unique<ModalOwnersCheck>();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (modals_->checked > 0)
            std::cout << "Modal windows checked for their owner: " << modals_->checked << "\n";
        modals_.reset();
        check_.reset();
    }

private:
    std::unique_ptr<OwnedWindowsCheck> check_;
    std::unique_ptr<ModalOwnersCheck> modals_;
};

// Registers the check for the test program, at its static initialisation.
inline ::testing::TestEventListener* checkOwnedWindows() {
    auto* listener = new OwnedWindows;
    ::testing::UnitTest::GetInstance()->listeners().Append(listener); // owned by the listeners
    return listener;
}

} // namespace testsupport

#pragma once

#include "forms/msgbox.h"
#include "forms/titlefit.h"

#include "placement_faults.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

#include <cmath>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The width the title bar of a common window manager needs for a whole title, as measured on
// the screen: openbox's default theme at 100 dpi draws the title in a bold sans serif of 8
// points (at 100 dpi) and takes 118 px more for its icon, buttons and paddings.
inline int measuredTitleBarWidth(const QString& title) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setPointSizeF(8.0 * 100 / QGuiApplication::primaryScreen()->logicalDotsPerInchY());
    font.setBold(true);
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(title))) + 118;
}

// "cut" when a window is narrower than a measured title bar needs for its title.
inline std::vector<std::string> measuredTitleFaults(const QWidget* window) {
    const QString title = window->windowTitle();
    const int needed = measuredTitleBarWidth(title);
    if (title.isEmpty() || window->width() >= needed)
        return {};
    return {QStringLiteral("cut on the screen: the title \"%1\" needs %2 px, the window is %3")
                .arg(title)
                .arg(needed)
                .arg(window->width())
                .toStdString()};
}

// The title faults of the message boxes a script recorded, each box built and sized as MsgBox
// shows it (without putting it on the screen), each title and text once: against the box's
// own estimate and against the measured title bar.
inline std::vector<std::string> boxTitleFaults(const std::vector<platform::ShownMsgBox>& shown) {
    std::vector<std::string> faults;
    std::set<std::pair<QString, QString>> seen;
    for (const platform::ShownMsgBox& box : shown) {
        if (!seen.emplace(box.title, box.text).second)
            continue;
        const std::unique_ptr<QMessageBox> window = platform::messageBox(box);
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show(); // the box takes its size
        for (std::string& f : platform::titleFaults(window.get()))
            faults.push_back(std::move(f));
        for (std::string& f : measuredTitleFaults(window.get()))
            faults.push_back(std::move(f));
        window->hide();
    }
    return faults;
}

// The sizes a window takes while this object watches it, and whether it was painted.
class SizeChanges : public QObject {
public:
    explicit SizeChanges(QWidget* window) : window_(window) { window->installEventFilter(this); }
    ~SizeChanges() override { window_->removeEventFilter(this); }
    SizeChanges(const SizeChanges&) = delete;
    SizeChanges& operator=(const SizeChanges&) = delete;

    bool painted() const { return painted_; }

    // "resized after it opened" when the window took another size meanwhile.
    std::vector<std::string> faults(const QSize& opened) const {
        if (sizes_.empty())
            return {};
        QString taken;
        for (const QSize& s : sizes_)
            taken += QStringLiteral(" -> %1x%2").arg(s.width()).arg(s.height());
        return {QStringLiteral("resized after it opened: %1x%2%3 (a window manager that placed it "
                               "then puts it where the toolkit last heard it was, as the screen's "
                               "corner while it frames the window)")
                    .arg(opened.width())
                    .arg(opened.height())
                    .arg(taken)
                    .toStdString()};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Resize)
            sizes_.push_back(static_cast<QResizeEvent*>(event)->size());
        if (watched == window_ && event->type() == QEvent::Paint)
            painted_ = true;
        return false;
    }

private:
    QWidget* window_;
    std::vector<QSize> sizes_;
    bool painted_ = false;
};

// The placement faults of the message boxes a script recorded, each opened for real (not modal)
// over `parent` as MsgBox opens it, each title and text once: centred on the parent (on the
// screen without one), with its title bar on the screen, and keeping the size it opened at
// while the events its opening posted are handled.
inline std::vector<std::string> boxPlacementFaults(const std::vector<platform::ShownMsgBox>& shown,
                                                   QWidget* parent) {
    std::vector<std::string> faults;
    std::set<std::pair<QString, QString>> seen;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const platform::ShownMsgBox& box : shown) {
        if (!seen.emplace(box.title, box.text).second)
            continue;
        const std::unique_ptr<QMessageBox> window = platform::messageBox(box, parent);
        window->show();
        const QSize opened = window->size();
        const QRect over = parent && parent->isVisible() ? parent->window()->geometry() : area;
        for (const std::string& f :
             placementFaults(window->geometry(), window->frameGeometry(), over, area))
            faults.push_back(box.title.toStdString() + ": " + f);
        {
            // The box is shown and painted as the window system does, and what its painting
            // posts (a layout request) is handled.
            const SizeChanges changes(window.get());
            for (int round = 0; round < 100 && !changes.painted(); ++round)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(window.get());
            for (const std::string& f : changes.faults(opened))
                faults.push_back(box.title.toStdString() + ": " + f);
        }
        window->hide();
    }
    return faults;
}

} // namespace testsupport

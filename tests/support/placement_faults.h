#pragma once

#include <QRect>
#include <QString>

#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

// How a window opened at `opened` (its client area; `frame` with the window manager's frame)
// over `over` (its parent's client area, or the screen's available area without one) falls
// short of where a window opens: "off the screen" when its frame (the title bar) is not within
// the available area; "off centre" when it is not centred on `over` although it could be
// without leaving the area.
inline std::vector<std::string> placementFaults(const QRect& opened, const QRect& frame,
                                                const QRect& over, const QRect& area) {
    constexpr int Border = 10;
    std::vector<std::string> faults;
    const QString at = QStringLiteral("%1,%2 %3x%4 (frame from %5,%6)")
                           .arg(opened.x())
                           .arg(opened.y())
                           .arg(opened.width())
                           .arg(opened.height())
                           .arg(frame.x())
                           .arg(frame.y());
    if (!area.contains(frame))
        faults.push_back("off the screen: opened at " + at.toStdString());
    const QPoint offset = opened.center() - over.center();
    const bool pushedX =
        frame.left() - area.left() < Border || area.right() - frame.right() < Border;
    const bool pushedY =
        frame.top() - area.top() < Border || area.bottom() - frame.bottom() < Border;
    if ((!pushedX && std::abs(offset.x()) > 1) || (!pushedY && std::abs(offset.y()) > 1))
        faults.push_back("off centre: opened at " + at.toStdString() + ", " +
                         std::to_string(offset.x()) + "," + std::to_string(offset.y()) +
                         " px from the middle");
    return faults;
}

} // namespace testsupport

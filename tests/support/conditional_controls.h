#pragma once

#include <QWidget>

#include <algorithm>
#include <vector>

namespace testsupport {

// Shows the controls under root that the window hides as built and shows only in some truck
// states (a notice, a unit, a frame of options), so a layout check sees them in their places;
// the controls named in `alternatives` (notices standing where others stand while busy) stay
// hidden. Qt's own parts of a control (its unused bars) are left as they are. Returns the
// controls shown.
inline std::vector<QWidget*> showConditionalControls(QWidget* root,
                                                     const std::vector<const char*>& alternatives) {
    std::vector<QWidget*> shown;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (!w->isHidden() || w->isWindow() || name.isEmpty() || name.startsWith("qt_"))
            continue;
        if (std::any_of(alternatives.begin(), alternatives.end(),
                        [&](const char* a) { return name == QLatin1String(a); }))
            continue;
        w->show();
        shown.push_back(w);
    }
    return shown;
}

} // namespace testsupport

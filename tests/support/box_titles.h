#pragma once

#include "forms/msgbox.h"
#include "forms/titlefit.h"

#include <QMessageBox>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The title faults of the message boxes a script recorded, each box built and sized as MsgBox
// shows it (without putting it on the screen), each title and text once.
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
        window->hide();
    }
    return faults;
}

} // namespace testsupport

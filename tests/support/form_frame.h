#pragma once

// A window's title bar and border against its form's properties (minimise box, maximise box,
// border style), for the layout walks of both programs.
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A form's title bar and border as its form gives them: a window of its own (else a borderless
// child of the main window), its minimise and maximise boxes where the form names them, and a
// fixed size for a fixed border. A window without a maximise box keeps its size too: a window
// manager offers maximising any window it may size.
struct FormFrame {
    bool window;
    std::optional<bool> minimise;
    std::optional<bool> maximise;
    bool fixedBorder;
};

inline const FormFrame ChildForm{
    .window = false, .minimise = false, .maximise = false, .fixedBorder = true};

// What differs from the form's properties in the window as built.
inline std::vector<std::string> frameFaults(const QWidget* w, const FormFrame& form) {
    std::vector<std::string> faults;
    if (w->isWindow() != form.window)
        faults.push_back(form.window ? "not a window of its own" : "a window of its own");
    if (!form.window)
        return faults;
    const Qt::WindowFlags flags = w->windowFlags();
    const auto box = [&](const char* name, Qt::WindowType hint, std::optional<bool> wanted) {
        if (wanted && flags.testFlag(hint) != *wanted)
            faults.push_back(std::string(*wanted ? "no " : "a ") + name + " box");
    };
    box("minimise", Qt::WindowMinimizeButtonHint, form.minimise);
    box("maximise", Qt::WindowMaximizeButtonHint, form.maximise);
    if ((form.fixedBorder || form.maximise == false) && w->minimumSize() != w->maximumSize())
        faults.push_back("sizable, from " + std::to_string(w->minimumWidth()) + " x " +
                         std::to_string(w->minimumHeight()) + " to " +
                         std::to_string(w->maximumWidth()) + " x " +
                         std::to_string(w->maximumHeight()));
    return faults;
}

} // namespace testsupport

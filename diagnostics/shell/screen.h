#pragma once

#include "screens/hub.h"
#include "screens/registry.h"
#include "session/unittables.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class BusyState;
}

namespace tvx3 {

class MDIMain;
class Screen;

// Builds the screen a command opens.
using ScreenFactory = std::function<Screen*(MDIMain& main)>;
// The program's screens by the command of the hub button that opens them.
using ScreenRegistry = screens::ScreenRegistry<ScreenFactory>;

// A child screen of the main window: built when loaded, activated once when shown, and
// unloaded (Form_Unload) on every way out before the next screen replaces it.
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(MDIMain& main);

    virtual void Form_Activate() {}
    virtual void Form_Unload() {}

    // The screen waits for the truck while one of these lives: it takes no click, wheel turn
    // or key (shortcuts included), so nothing can start a second exchange or leave it, and a
    // close of the main window is held. When the last one ends a held close goes on, and the
    // screen's unload runs its restores as ordinary exchanges. Waits nest; a wait that spans
    // timer events is kept in a std::optional member.
    class Wait {
    public:
        // pointerAsItIs: the screen sets its own pointer for the wait (no hourglass). live:
        // controls of the screen that still take input (a Cancel that ends the wait).
        explicit Wait(Screen& screen, bool pointerAsItIs = false,
                      const std::vector<QWidget*>& live = {});
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

    private:
        QPointer<Screen> screen_;
        std::unique_ptr<platform::BusyState> busy_;
    };
    // A close of the main window waits while this holds.
    bool waiting() const { return waits_ > 0; }

protected:
    MDIMain& main() const { return main_; }

    // What a screen's content depends on, so that no screen reads it from the session or
    // the program data itself.
    int softwareStep() const;      // the vehicle controller's software step
    bool fromStep(int step) const; // the software step is `step` or a later one
    const session::UnitNamesRecord& unitNames() const;
    const session::UnitFactorsRecord& unitFactors() const;
    bool otherMakeEngine() const; // the engine is of another make than the truck's own
    // The fault reporter is on the truck: step 36 on with the truck's own make of engine.
    bool hasFaultReporter() const;
    // What a control shows when it gets the focus, besides when the pointer is over it.
    enum class OnFocus { Nothing, Help, HintAndHelp };
    // While the pointer is over the control: its hint (a null text: none) in the status line
    // and, when given, its help topic for F1; on the focus as onFocus says.
    void setHint(QWidget* control, const QString& hint, int helpContext = -1,
                 OnFocus onFocus = OnFocus::Nothing);
    // The same for each button of the hub that has a help text.
    void setHints(const screens::Hub& hub);
    // The hub's keys: Esc clicks its cancel button, Enter the focused button or else its
    // default button, each only while enabled and shown.
    void setHubKeys(const screens::Hub& hub);
    // What the status line shows while the pointer is over an area's background.
    enum class AreaText { Prompt, Empty };
    // While the pointer is over the area's background: the screen's prompt (PromptText), or an
    // empty status line. A screen may have several such areas.
    void setPromptArea(QWidget* area, AreaText text = AreaText::Prompt);
    // Lays the screen out in the main window's client area on every resize: the button column
    // at the right edge, full height, and the left area beside it, full height.
    void setColumns(QWidget* leftArea, QWidget* buttonColumn);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The control's hint (when withHint) and help topic, as its properties give them.
    void showHint(QWidget* control, bool withHint);

    MDIMain& main_;
    int waits_ = 0;
    std::vector<QWidget*> promptAreas_; // children of the screen
    QWidget* leftArea_ = nullptr;
    QWidget* buttonColumn_ = nullptr;
};

// Gives a text box the system's button-face colour as its background, in every state.
void setButtonFaceBackground(QWidget* text);

// A child widget of a screen, named, placed and sized in twips.
template <class T> T* placed(QWidget* parent, const char* name, const screens::TwipsRect& rect) {
    auto* w = new T(parent);
    w->setObjectName(name);
    screens::place(w, rect);
    return w;
}

} // namespace tvx3

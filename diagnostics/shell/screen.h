#pragma once

#include <QWidget>

namespace tvx3 {

class MDIMain;

// A child screen of the main window: built when loaded, activated once when shown, and
// unloaded (Form_Unload) on every way out before the next screen replaces it.
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(MDIMain& main);

    virtual void Form_Activate() {}
    virtual void Form_Unload() {}

protected:
    MDIMain& main() const { return main_; }
    // While the pointer is over the control: its hint in the status line and, when given,
    // its help topic for F1.
    void setHint(QWidget* control, const QString& hint, int helpContext = -1);
    // While the pointer is over the button area: the screen's prompt (PromptText).
    void setPromptArea(QWidget* area);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MDIMain& main_;
    QWidget* promptArea_ = nullptr;
};

} // namespace tvx3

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

private:
    MDIMain& main_;
};

} // namespace tvx3

#pragma once

#include "screens.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>

namespace session {
class HeldClose;
}

namespace qwl3 {

class MainMenu;

// The main window: runs the program's start-up and holds the main menu and every
// programming screen as child windows.
class MDIForm1 : public QWidget {
    Q_OBJECT
public:
    MDIForm1();
    ~MDIForm1() override;

    // The start-up after the single-instance check: caption, help file, fault dictionary and
    // connect, the window's size, the connection notice and the truck clock check, then the
    // main menu. False when the program is to end.
    bool Form_Load();

    MainMenu* mainMenu() const { return mainMenu_; }
    // The screens the hubs open, by command; each subsystem folder registers its own.
    ScreenRegistry& screenRegistry();
    bool ConnectedAtStart() const { return connectedAtStart_; }
    QString HelpFile() const { return helpFile_; }

    // Watches the vehicle controller's serial number (no screen calls it).
    void Get_Serial_Number();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool BeginQWL();
    void ClockCheck();
    // A programming screen is in a wait that a close must not cut.
    bool screenWaits() const;

    MainMenu* mainMenu_ = nullptr;
    session::HeldClose* heldClose_ = nullptr;
    bool connectedAtStart_ = false;
    QString helpFile_;
    bool MasterSerialKnown = false;
    std::string MasterSerialNumber;
    std::string CurrentSerialNumber;
};

// "Ombrell  v" with the major and minor version.
QString MainCaption();

} // namespace qwl3

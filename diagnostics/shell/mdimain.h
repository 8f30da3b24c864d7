#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QPointer>

#include <memory>
#include <optional>
#include <string_view>

class QLineEdit;

namespace platform {
class SingleInstance;
}
namespace session {
class HeldClose;
}
class QStackedWidget;

#include "session/dalformpassword.h"
#include "session/msgboxdialogs.h"

#include "diagnostics/shell/screen.h"

namespace tvx3 {

// The program's dialogs: the kernel's message boxes and forms, and the access dialogs whose
// active faults screen is this program's ActFaults.
class Tvx3Dialogs : public session::MsgBoxDialogs, public session::DalformAccessDialogs {};

// The main menu's button states as SetMenuButtons last set them: 1 every function, 2 none,
// 3 only Utilities and Quit.
enum class MenuButtons { Unset = 0, All = 1, None = 2, UtilitiesAndQuit = 3 };

// The main window: one child screen at a time above the status line PromptBox.
class MDIMain : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIMain(std::shared_ptr<Tvx3Dialogs> dialogs);
    ~MDIMain() override;

    // The start-up sequence; false when the program is to end at once.
    bool Form_Load();
    // Connects and loads the fault dictionary; false (after its message) when it cannot.
    bool BeginDiagnostics();

    void setmessage(const QString& text);
    QLineEdit* PromptBox() const { return promptBox_; }
    // The application's help file.
    QString HelpFile() const { return helpFile_; }

    // The main menu's button states, kept while the menu is unloaded.
    MenuButtons menuButtons() const { return menuButtons_; }
    void setMenuButtons(MenuButtons state) { menuButtons_ = state; }
    // Where the hidden session form Dalform shows itself (the password dialog), on the screen.
    void placeDalform(QPoint topLeft);

    // The screens the hub buttons open, by command; each subsystem folder registers its own.
    ScreenRegistry& screenRegistry() { return screens_; }
    bool hasScreen(std::string_view command) const { return screens_.has(command); }
    // Unloads the current screen and shows the one registered for the command; false (and
    // nothing changes) when none is.
    bool open(std::string_view command);

    // Unloads the current screen and shows the next one.
    void showMainMenu();
    void showFltMenu();
    void showActFaults();
    void showDefaultController();
    void showFltRpt();

    Screen* currentScreen() const { return current_; }
    // The program is to end (Quit, a fatal start-up error).
    bool quitRequested() const { return quitRequested_; }
    // A close held while the kernel or the screen waited goes on, through the event queue.
    void resumeHeldClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Builds the next screen (its load may wait for the truck) while the current one waits,
    // then shows it.
    void showScreen(const std::function<Screen*()>& make);
    void showScreen(Screen* screen);
    bool claimSingleInstance();
    void placeWindow();
    void Dalform_Initialize();
    void MDIForm_Unload();

    std::shared_ptr<Tvx3Dialogs> dialogs_;
    ScreenRegistry screens_;
    QStackedWidget* area_ = nullptr;
    QLineEdit* promptBox_ = nullptr;
    QString helpFile_;
    MenuButtons menuButtons_ = MenuButtons::Unset;
    QPointer<Screen> current_;
    std::unique_ptr<platform::SingleInstance> instance_;
    session::HeldClose* heldClose_ = nullptr;
    bool quitRequested_ = false;
    bool unloading_ = false;
    bool unloaded_ = false;
};

} // namespace tvx3

#pragma once

#include "cdatvecu.h"
#include "screens.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <span>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qwl3 {

// The first hub: every programming screen is reached from here, directly or through the
// vehicle controller menu. Shows the programming tool id and the installed components.
class MainMenu : public QWidget {
    Q_OBJECT
public:
    // A child of the main window, which it hides while the configuration program runs.
    explicit MainMenu(QWidget* mainWindow);

    // The menu's buttons.
    static std::span<const screens::HubRow> rows();

    // Runs once, when the start-up first shows the menu.
    void Form_Load();
    void SetMainMenuEnabled(int flag);
    void ShowOnlyUtilitiesButton();

    QPushButton* button(const QString& name) const;
    QLabel* Label5() const { return label5_; }
    QLabel* Label6() const { return label6_; }
    QLabel* Label7() const { return label7_; }
    QLineEdit* SSPanel1() const { return sspanel1_; }
    CDatVECU* vehicleMenu() const { return vehicleMenu_; }

    // The screens of this menu and of the vehicle controller menu, by command; the vehicle
    // controller menu takes them whenever it is loaded.
    ScreenRegistry& screenRegistry() { return screens_; }
    // The screen a button of this menu or of the vehicle controller menu opens: registered
    // for the button's command.
    void setScreen(const QString& button, ScreenFactory factory);
    void setVehicleScreen(const QString& button, ScreenFactory factory);
    // How the program ends (Quit); the main window's default closes it.
    void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }

    // The tool id text of getMediaID's volume serial number, or "No serial number".
    static QString ProgrammingToolId();

public slots:
    void CmdVehicleECU_Click();
    void CmdSetTime_Click();
    void CmdUtilities_Click();
    void CmdQuit_Click();
    void Command1_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepareAndShow(const screens::HubRow& row);
    void showScreen(const char* command);
    void readInstalledComponents();
    void applyEnabled();
    void setHelp(const QString& text, int contextId);

    QWidget* mainWindow_ = nullptr;
    ScreenRegistry screens_;
    screens::Hub* hub_ = nullptr;
    QLabel* label5_ = nullptr;
    QLabel* label6_ = nullptr;
    QLabel* label7_ = nullptr;
    QLineEdit* sspanel1_ = nullptr;
    QPointer<CDatVECU> vehicleMenu_;
    std::function<void()> quit_;
    bool utilitiesOnly_ = false;
};

} // namespace qwl3

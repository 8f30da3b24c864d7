#pragma once

#include "cdatvecu.h"
#include "screens.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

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

    // The screen a button opens; the button is enabled from then on.
    void setScreen(const QString& button, ScreenFactory factory);
    // The vehicle controller menu's screens, handed to it whenever it is loaded.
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
    struct Row {
        const char* name;
        const char* caption;
        int left;
        int top;
        const char* help;
        int contextId;
        bool connect;     // connect_kdor first
        bool histories;   // PreGrabHistories
        int passwordType; // KDOR_Password_Access(142, type); 0 for none
        bool holdsMenu;   // disabled while it prepares its screen
    };
    static const std::vector<Row>& rows();

    void prepareAndShow(const Row& row);
    void showScreen(const QString& name);
    void readInstalledComponents();
    void applyEnabled();
    void setHelp(const QString& text, int contextId);
    bool hasScreen(const QString& name) const;

    QWidget* mainWindow_;
    std::map<QString, QPushButton*> buttons_;
    std::map<QString, ScreenFactory> screens_;
    std::map<QString, ScreenFactory> vehicleScreens_;
    QLabel* label5_;
    QLabel* label6_;
    QLabel* label7_;
    QLineEdit* sspanel1_;
    QPointer<CDatVECU> vehicleMenu_;
    std::function<void()> quit_;
    bool utilitiesOnly_ = false;
};

} // namespace qwl3

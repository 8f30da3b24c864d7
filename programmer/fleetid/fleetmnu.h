#pragma once

// FleetMnu, "Program Fleet Data": the third hub. Each button connects, checks what its screen
// needs (a dash display, or a software step), lets the kernel fetch the programming histories,
// asks for fleet data access, then hides the menu and shows the screen registered for it; the
// screen shows the menu again when it is left.

#include "screens.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <span>
#include <string_view>

class QLineEdit;
class QPushButton;

namespace qwl3 {

// What a button needs before its screen opens.
enum class FleetGate {
    None,
    DashDisplay, // FleetData's display type above 0 (a failed read counts as none)
    Step16,      // software step 16 or above
};

// The message box a failed gate shows.
struct GateMessage {
    const char* text;
    const char* title;
};

// The gate of a button by objectName.
FleetGate fleetGate(std::string_view button);
// Whether the gate lets the button through, given the display type read (nullopt: the read
// failed) and the software step; the message when it does not.
std::optional<GateMessage> gateFailure(std::string_view button, std::optional<int> displayType,
                                       int step);

class FleetMnu : public QWidget {
    Q_OBJECT
public:
    // A child of the main window; "Return to main menu" shows mainMenu again. Its buttons open
    // the screens registered for their commands.
    FleetMnu(QWidget* mainWindow, QWidget* mainMenu, ScreenRegistry screens = {});

    static std::span<const screens::HubRow> rows();

    // Enables or disables the seven buttons; OXDCustom is never touched.
    void EnableFleetMenuButtons(bool flag);
    QPushButton* button(const QString& name) const;
    QLineEdit* SSPanel1() const { return sspanel1_; }

public slots:
    void cmdMainMenu_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openScreen(const screens::HubRow& row);

    QWidget* mainWindow_ = nullptr;
    QPointer<QWidget> mainMenu_;
    ScreenRegistry screens_;
    screens::Hub* hub_ = nullptr;
    QLineEdit* sspanel1_ = nullptr;
    bool busy_ = false;
    bool returned_ = false;
};

} // namespace qwl3

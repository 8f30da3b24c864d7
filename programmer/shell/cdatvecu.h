#pragma once

#include "screens.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <span>

class QLineEdit;
class QPushButton;

namespace qwl3 {

// The second hub: the vehicle controller's customer-data screens, each opened after a
// connect, the programming histories and the customer-data password access.
class CDatVECU : public QWidget {
    Q_OBJECT
public:
    // A child of the main window; "Return to main menu" shows mainMenu again. Its buttons open
    // the screens registered for their commands.
    CDatVECU(QWidget* mainWindow, QWidget* mainMenu, ScreenRegistry screens = {});

    // The menu's buttons.
    static std::span<const screens::HubRow> rows();

    void SetVehicleMenuEnabled(int flag);
    QPushButton* button(const QString& name) const;
    QLineEdit* SSPanel1() const { return sspanel1_; }

    // The screen a feature button opens (registered for its command); the button is enabled
    // from then on.
    void setScreen(const QString& button, ScreenFactory factory);

public slots:
    void cmdMainMenu_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Activate();
    void featureClick(const screens::HubRow& row);

    QWidget* mainWindow_ = nullptr;
    QPointer<QWidget> mainMenu_;
    ScreenRegistry screens_;
    screens::Hub* hub_ = nullptr;
    QLineEdit* sspanel1_ = nullptr;
};

} // namespace qwl3

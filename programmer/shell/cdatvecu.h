#pragma once

#include "screens.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <vector>

class QLineEdit;
class QPushButton;

namespace qwl3 {

// The second hub: the vehicle controller's customer-data screens, each opened after a
// connect, the programming histories and the customer-data password access.
class CDatVECU : public QWidget {
    Q_OBJECT
public:
    // A child of the main window; "Return to main menu" shows mainMenu again.
    CDatVECU(QWidget* mainWindow, QWidget* mainMenu);

    void SetVehicleMenuEnabled(int flag);
    QPushButton* button(const QString& name) const;
    QLineEdit* SSPanel1() const { return sspanel1_; }

    // The screen a feature button opens; the button is enabled from then on.
    void setScreen(const QString& button, ScreenFactory factory);

public slots:
    void cmdMainMenu_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        const char* name;
        const char* caption;
        int left;
        int top;
        const char* help;
    };
    static const std::vector<Row>& rows();

    void Form_Activate();
    void featureClick(const QString& name);

    QWidget* mainWindow_;
    QPointer<QWidget> mainMenu_;
    std::map<QString, QPushButton*> buttons_;
    std::map<QString, ScreenFactory> screens_;
    QLineEdit* sspanel1_;
};

} // namespace qwl3

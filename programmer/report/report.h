#pragma once

// Report, "View Current Parameters": connects, prepares the fleet data's trip information
// byte, identifies the engine controller, then offers the selection dialogs. The section
// drivers frame a section on an output target and keep the screen busy meanwhile; a scope
// guard gives the screen back on every way out of a driver.
//
// The activation runs once per showing. Byte 40 of the fleet data, when the activation set it
// to 0, is written back as read on every way out: Close, the main window closing, a failed
// activation and the screen's destruction.

#include "outputtarget.h"
#include "selectiondialogs.h"
#include "vehiclesections.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qwl3 {
class EngineIdentification;
}

namespace qwl3::report {

class SelPrn;
class SelRep;

// The general and vocational, cruise control, hand throttle and PTO sections' printers between
// a driver's title and its end of document (nothing for another section).
void viewDriveSection(int number, ReportOutputTarget& ReportContent, UnreadValues& unread);

// The engine serial number of a component id: the text after its second "*" (after the
// first with one "*", the whole text without any).
std::string engineSerialNumber(std::string_view componentId);

class Report : public QWidget {
    Q_OBJECT
public:
    Report(QWidget* mainWindow, QWidget* hub);
    ~Report() override;

    // Section drivers.
    void ViewVehicleData(ReportOutputTarget& ReportContent);
    void ViewFleetData(ReportOutputTarget& ReportContent);
    void ViewDriverIncentData(ReportOutputTarget& ReportContent);
    void ViewEngineData(ReportOutputTarget& ReportContent);
    // The driver of a section (1 to 10); a section that is not built prints nothing.
    void runDriver(int number, ReportOutputTarget& ReportContent);

    bool TripInfoWasOn() const { return tripInfoWasOn_; }
    const std::string& EecuSerialNumber() const { return eecuSerialNumber_; }
    const std::string& EecuPartField3() const { return eecuPartField3_; }
    // True from the end of a successful activation.
    bool ready() const { return ready_; }
    bool busy() const { return busy_; }

    QPlainTextEdit* ReportText() const { return reportText_; }
    QLabel* LoadingLabel() const { return loadingLabel_; }
    QLabel* SSPanel1() const { return hintLine_; }
    QPushButton* Command1() const { return printButton_; }
    QPushButton* Command2() const { return viewButton_; }
    QPushButton* CmdCancel() const { return closeButton_; }
    SelRep* selRep();
    SelPrn* selPrn();

    void Command2_Click();
    void Command1_Click();
    void CmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;
    // The main window's close: the screen leaves, byte 40 going back before the port closes.
    void closeEvent(QCloseEvent* event) override;

private:
    friend class BusyScope;
    void activate();
    void leave();
    void restoreTripInfo();
    void setButtonsEnabled(bool enabled);
    void hint(const QString& text);
    enum class RunEnd { Done, Cancelled, PrintFailed, SaveFailed };
    RunEnd printRun(PrintAction action, const std::vector<int>& sections);
    void reportUnreadValues();

    QWidget* hub_ = nullptr;
    QPointer<QWidget> mainWindow_;
    QPlainTextEdit* reportText_ = nullptr;
    QLabel* loadingLabel_ = nullptr;
    QLabel* hintLine_ = nullptr;
    QPushButton* viewButton_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    EngineIdentification* identification_ = nullptr;
    std::unique_ptr<SelRep> selRep_;
    std::unique_ptr<SelPrn> selPrn_;
    UnreadValues unread_;
    bool activationDue_ = true;
    bool ready_ = false;
    bool busy_ = false;
    bool left_ = false;
    bool tripInfoWasOn_ = false;
    std::string eecuSerialNumber_;
    std::string eecuPartField3_;
};

} // namespace qwl3::report

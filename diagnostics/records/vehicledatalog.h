#pragma once

#include "diagnostics/records/triplog.h"
#include "diagnostics/shell/screen.h"

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace tvx3::records {

// The vehicle data log: the life counters with their Vehicle Trip values and the ratios, read
// once per showing; the trip reset, the two-page printout and the trip file.
class VehicleDataLog : public Screen {
    Q_OBJECT
public:
    explicit VehicleDataLog(MDIMain& main);

    void Form_Activate() override;

    // The page texts of the printout (n 1 or 2), CR LF line ends.
    std::string printedPage(int n) const;

public slots:
    void cmdReset_Click();
    void Command1_Click();
    void Save_Click();
    void Back_Click();

private:
    // Link-on to both controllers, the body with the buttons held, link-off to both.
    void loadFrame(const std::function<void()>& body);
    void Load_Trips();

    QPlainTextEdit* Text1_ = nullptr;
    QPushButton* cmdReset_ = nullptr;
    QPushButton* Save_ = nullptr;
    QPushButton* Command1_ = nullptr;
    QPushButton* Back_ = nullptr;
    LogLines lines_{};
    std::string text_; // Text1's text as controller bytes
    bool activated_ = false;
};

} // namespace tvx3::records

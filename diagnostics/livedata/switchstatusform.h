#pragma once

// The switch status display: four times a second the truck's physical switch inputs, the
// vehicle controller's logical switches and its relay drivers, from the datalink store. It
// watches the link as the parameter monitor does and returns to the diagnostic tools menu.

#include "diagnostics/livedata/switchstatus.h"
#include "diagnostics/shell/screen.h"

#include <vector>

class QLabel;
class QTimer;

namespace tvx3::livedata {

class SwitchStatusForm : public Screen {
    Q_OBJECT
public:
    static constexpr int PollInterval = 250;
    static constexpr int SilentInterval = 1000;

    explicit SwitchStatusForm(MDIMain& main);

    void Form_Activate() override;
    void Form_Unload() override;

    int ticks() const { return ticks_; }
    int nextPid() const { return nextPid_; }
    int pollInterval() const { return interval_; }

public slots:
    void Timer1_Timer();
    void Back_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void watchLink();
    bool newerRowsShown() const;

    QTimer* Timer1_ = nullptr;
    QWidget* LeftFrame_ = nullptr;
    QWidget* StateFrame_ = nullptr;
    QWidget* ButtonFrame_ = nullptr;
    std::vector<QLabel*> captions_;
    std::vector<QLabel*> states_;
    int nextPid_ = 155;
    int interval_ = PollInterval;
    int ticks_ = 0;
    bool linkSilent_ = false;
};

} // namespace tvx3::livedata

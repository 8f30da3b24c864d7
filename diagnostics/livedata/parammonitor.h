#pragma once

// The parameter monitor, standard view: the chosen parameters of the vehicle and engine
// controllers scaled into the chosen units, eight speed-control and PTO states and the fault
// status, refreshed by a poll on a single-shot timer that also watches the link. A button
// never acts in the middle of a poll: the poll's reads are a wait of the screen, which takes
// no click, and a button pressed between polls leaves a request that the end of the next poll
// carries out.

#include "diagnostics/livedata/advancedengine.h"
#include "diagnostics/livedata/dalcoresource.h"
#include "diagnostics/livedata/monitorvalues.h"
#include "diagnostics/shell/screen.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tvx3 {

class ParamMonitor : public Screen {
    Q_OBJECT
public:
    static constexpr int RowCount = 30;
    static constexpr int PollInterval = 220;
    static constexpr int AdvancedPollInterval = 1000;
    // The longest wait for one engine RAM-monitor read of the advanced view.
    static constexpr int ErmonWaitMs = 1800;
    static constexpr int ScheduleSlots = 19;

    // The button requests, in their numbering.
    enum class Request { None = 0, Pause, ViewFaults, ChangeIdle, Snapshot, Back, MainMenu };

    explicit ParamMonitor(MDIMain& main);

    static std::span<const screens::HubRow> rows();

    void Form_Activate() override;
    void Form_Unload() override;

    // The last poll counted at least one active code.
    bool Active_Faults() const { return activeFaults_; }
    bool paused() const { return paused_; }
    bool linkSilent() const { return linkSilent_; }
    bool polling() const;
    int PollSlot() const { return pollSlot_; }
    Request PendingRequest() const { return pending_; }
    int polls() const { return polls_; }
    bool advancedView() const { return advanced_; }
    // The poll's timer interval as set now, in the program's milliseconds.
    int pollInterval() const { return interval_; }

signals:
    // Emitted at the end of every poll.
    void polled();

public slots:
    void Pause_Click();
    void ViewFaults_Click();
    void ChangeIdle_Click();
    void Snapshot_Click();
    void Back_Click();
    void MainMenuB_Click();

    // One tick of the poll timer.
    void Timer1_Timer();

private:
    void selectStandardDisplay();
    void selectAdvancedDisplay();
    // Each value label wide enough for every text its row can show.
    void fitAdvancedValues();
    void updateAdvancedDisplay();
    void buildAdvancedDisplay(QWidget* left);
    // True when the conditions held and the dialog was shown.
    bool MonitorIdleAction();
    void RequestSelectedParameters();
    void requestSelectedRows(); // their requests, the controllers linked on
    void readPtoRoadSpeedLimit(int k, const std::string& caption);
    void DisableMonitorButtons();
    void EnableMonitorButtons();
    void click(Request request);
    void runRequest(Request request);

    // The poll's steps.
    void watchLink();
    void reopenLink();
    void sendScheduledRequest();
    void refreshStates();
    void refreshFaults(bool tablesReread);
    void refreshRow(int k);
    void showValue(int k, const std::string& text);
    void placeRow(int k);
    void showFaultStatus();

    void MonitorPauseAction();
    void MonitorViewFaultsAction();
    void WriteParameterSnapshot();
    void MonitorBackAction();
    void MonitorMainMenuAction();
    void setPauseCaption(bool paused);
    void stopTimer();
    void startTimer();

    screens::Hub* hub_ = nullptr;
    QTimer* Timer1_ = nullptr;
    std::array<QLabel*, RowCount> Descr_{};
    std::array<QLabel*, RowCount> Value_{};
    std::array<QLabel*, RowCount> Valuel_{};
    // Each row's value and unit as designed: their left edges, in pixels.
    std::array<int, RowCount> valuePlace_{};
    std::array<int, RowCount> unitPlace_{};
    std::array<QLabel*, 8> ControllV_{};
    QLabel* FaultStatus_ = nullptr;
    QWidget* SSPanel1_ = nullptr;
    QWidget* picAdvDisplay_ = nullptr;
    std::array<QLabel*, ::livedata::AdvancedRowCount> lblAdvDescr_{};
    std::array<QLabel*, ::livedata::AdvancedRowCount> lblAdvVal_{};
    std::array<QLabel*, ::livedata::AdvancedRowCount> lblAdvUnit_{};
    QPlainTextEdit* txtTorqueLimit_ = nullptr;
    QPlainTextEdit* txtEgrStatus_ = nullptr;
    bool advanced_ = false;
    int interval_ = PollInterval;

    ::livedata::DalcoreLiveSource source_;
    int pollSlot_ = 1;
    Request pending_ = Request::None;
    bool paused_ = false;
    // Set by Form_Unload: the poll does not start again (a dialog left open may end later).
    bool unloaded_ = false;
    bool linkSilent_ = false;
    bool activeFaults_ = false;
    // The poll's wait, while it reads.
    std::optional<Wait> poll_;
    // A reopen that failed, until the technician chose how to go on: no polls meanwhile.
    bool linkDown_ = false;
    // "Too many faults detected" was shown on this visit.
    bool tooManyShown_ = false;
    std::vector<int> selectedRows_;
    ::livedata::FaultScan faults_;
    ::livedata::DateTimeTexts dateTime_;
    int polls_ = 0;
};

} // namespace tvx3

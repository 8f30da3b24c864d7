#pragma once

#include "diagnostics/shell/busydialog.h"

#include <QPointer>

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tvx3 {

class MDIMain;

// The fault reporter configuration block: 21 bytes at offset 4 of the unprotected data table.
inline constexpr int FaultReporterBlockOffset = 4;
inline constexpr std::size_t FaultReporterBlockSize = 21;
inline constexpr int FilterSlots = 5;
using FaultReporterBlock = std::array<std::uint8_t, FaultReporterBlockSize>;

// Per slot 1-5 (index 0 unused).
struct FaultReporterSlots {
    std::array<std::uint8_t, FilterSlots + 1> HoldOff{};
    std::array<std::uint8_t, FilterSlots + 1> MidFilter{};
    std::array<std::uint8_t, FilterSlots + 1> PidFilter{};
    std::array<std::uint8_t, FilterSlots + 1> FmiFilter{};
    bool operator==(const FaultReporterSlots&) const = default;
};
FaultReporterSlots DefaultFaultReporterSlots();
FaultReporterBlock EncodeFaultReporterBlock(const FaultReporterSlots& slots, bool historyMode);
FaultReporterSlots DecodeFaultReporterBlock(const FaultReporterBlock& block);

// The fault reporter's mode and filter slots, in a window of its own. Opened by the diagnostic
// tools menu, which it enables again when it closes.
class frmFltRptConfig : public BusyWidget {
    Q_OBJECT
public:
    frmFltRptConfig(MDIMain& main, QWidget* menu);

    bool areYouSure();
    void pleaseClearFaultTable();
    void setHistoryMode();
    void setOccurrenceMode();

    // The working copy.
    const FaultReporterSlots& workingCopy() const { return slots_; }
    bool historyMode() const { return HistoryMode_; }
    int currentSlot() const { return CurrentSlot_; }

public slots:
    void cdbClear_Click();
    void cdbSetDefaults_Click();
    void cdbAdvancedSetup_Click();
    void cmdBack_Click();
    void cmbModeSelect_Click(int index);
    void cmbOccurrenceSet_Click(int index);
    void ckbAllowAnyMID_Click(bool checked);
    void ckbAllowAnyPID_Click(bool checked);
    void ckbAllowAnyFMI_Click(bool checked);
    void rdbDefined_Click();
    void txtRetrigger_LostFocus();
    void txtMIDFilter_LostFocus();
    void txtPIDFilter_LostFocus();
    void txtFMIFilter_LostFocus();
    void cmbSetConfiguration_Click();
    void cmbAbort_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    // A text box that gets the focus has its whole text selected.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadFaultReporterConfig();
    void WriteFaultReporterConfig();
    void ShowFilterSlot();
    void ShowModeTexts();
    void storeSlot(int s);
    std::uint8_t fmiFilterFromControls(int s) const;
    void refuse(QLineEdit* box, const QString& replacement);
    void fillSlotList(bool history);

    MDIMain& main_;
    QPointer<QWidget> menu_;
    QGroupBox* freGeneralSetup_ = nullptr;
    QGroupBox* freAdvancedSetup_ = nullptr;
    QLabel* lblMode_ = nullptr;
    QLabel* lblModeDescription_ = nullptr;
    QPushButton* cdbClear_ = nullptr;
    QPushButton* cdbSetDefaults_ = nullptr;
    QPushButton* cdbAdvancedSetup_ = nullptr;
    QPushButton* cmdBack_ = nullptr;
    QComboBox* cmbModeSelect_ = nullptr;
    QComboBox* cmbOccurrenceSet_ = nullptr;
    QLineEdit* txtRetrigger_ = nullptr;
    QLineEdit* txtMIDFilter_ = nullptr;
    QLineEdit* txtPIDFilter_ = nullptr;
    QLineEdit* txtFMIFilter_ = nullptr;
    QCheckBox* ckbAllowAnyMID_ = nullptr;
    QCheckBox* ckbAllowAnyPID_ = nullptr;
    QCheckBox* ckbAllowAnyFMI_ = nullptr;
    QRadioButton* rdbPIDDefined_ = nullptr;
    QRadioButton* rdbSIDDefined_ = nullptr;
    QPushButton* cmbSetConfiguration_ = nullptr;
    QPushButton* cmbAbort_ = nullptr;

    FaultReporterSlots slots_{};
    // The working copy holds a configuration read from the controller or the defaults.
    bool haveConfig_ = false;
    bool OccurrenceMode_ = false;
    bool HistoryMode_ = false;
    int CurrentSlot_ = 1;
    bool AdvancedReady_ = false;
    bool PidAbove255_ = false;
    bool validating_ = false;
};

} // namespace tvx3

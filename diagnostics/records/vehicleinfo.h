#pragma once

#include "diagnostics/records/vecureads.h"
#include "diagnostics/records/vehicleinfolines.h"
#include "diagnostics/shell/screen.h"
#include "diagnostics/shell/tripcodes.h"

#include <QPointer>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tvx3::records {

class frmDrvIncentive;

// One read-only page on the engine and vehicle controllers and the vehicle's options, each
// line gated by the step, the engine make and family and the engine part; with the governor
// type toggle and the driver incentive dialog. The fleet trip codes stay off while it is open.
class VehicleInfo : public Screen {
    Q_OBJECT
public:
    explicit VehicleInfo(MDIMain& main);
    ~VehicleInfo() override;

    void Form_Activate() override;
    void Form_Unload() override;

public slots:
    void Back_Click();
    void GovernorType_Click();
    void cmdDrvIncInfo_Click();

private:
    using Bytes = std::vector<std::uint8_t>;

    QLabel* field(const char* item) const;
    void show(const char* item, const QString& text);
    void setLineVisible(const char* item, bool on);
    // A failure text, unless the controller was found silent before this read.
    void fail(const QString& text);
    class Busy;
    // Its buttons shown disabled for a wait (Busy).
    void setBusy(bool busy);

    std::optional<std::uint8_t> entryByte(int entry);
    std::optional<Bytes> vecuBytes(std::optional<std::uint8_t> table, int offset, int length);
    std::optional<std::uint8_t> engineByte(int table, int offset);
    QString governorTypeText(std::uint8_t value) const;

    void readVehicleBlock();
    void readEngineIds();
    void readOptions();
    void readOwnEngineOptions();
    void otherMakeAnswers();
    void CheckDriverIncentive();
    void torqueLimitGearMessage();

    InfoFacts facts_;
    VecuReads reads_;
    TripCodesOff tripCodes_;
    std::optional<std::uint8_t> identTable_, optionTable_, vehicleTable_;
    int componentLooks_ = 0;
    QPushButton* GovernorType_ = nullptr;
    QPushButton* Back_ = nullptr;
    QPushButton* cmdDrvIncInfo_ = nullptr;
    QPlainTextEdit* txtTLGMsg_ = nullptr;
    QPointer<frmDrvIncentive> incentive_;
    bool unloaded_ = false;
};

} // namespace tvx3::records

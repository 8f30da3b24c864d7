#pragma once

// FltDisp, "Fleet Display and Trip Parameters": the fleet display options, blackout and
// broadcast times, the dash display programming group (table 441), the Sentrix options, the
// overspeed and customer parameters, the trip parameters and the driver incentive, on the
// parameter screen frame's scrolling panel. Rules without widgets: fltdisprules.h; the control
// table and hints: fltdispcontrols.cpp.

#include "parameterscreenframe.h"

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace qwl3 {

class FltDisp : public ParameterScreenFrame {
    Q_OBJECT
public:
    FltDisp(QWidget* mainWindow, QWidget* menu);

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    QCheckBox* check(const QString& name) const;
    QComboBox* combo(const QString& name) const;
    QLineEdit* box(const QString& name) const;
    QLabel* label(const QString& name) const;

    // A box's check as leaving it runs (the technician's entry corrected silently).
    void leaveBox(QLineEdit* box);

protected:
    bool readFields() override;
    void applyRules() override;
    bool checkBeforeSave() override;
    bool writeFields() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool takesPoint(const QLineEdit* box) const override;

private:
    // The screen's table fields by name. Each group makes its own (fltdispdisplay.cpp,
    // fltdispincentive.cpp, fltdispoptions.cpp); addFields adds them in the read order and
    // sets the write order.
    enum class Field {
        DisplayType,
        DisplayResets,
        ResetMaintenance,
        TripInfo,
        SweetSpot,
        OxdOptions,
        PocOption,
        FleetPoc,
        PocReset,
        SentrixOption,
        Sentrix,
        SentrixThreshold,
        DriverName,
        IncentiveMode,
        EconomyTarget,
        IncentiveHysteresis,
        PenaltyThreshold,
        PenaltyHysteresis,
        SampleSize,
        Blackout,
        BlackoutStart,
        BlackoutStop,
        BroadcastSlots,
        SaveMode,
        IdleType,
        NameSource,
        TripCode,
        CompanyLimit,
        SevereOverspeed,
        FuelledOverspeed,
        RoadOverspeedWithFuel,
        RoadOverspeedAll,
        IdleDelay,
        HardBraking,
        TractionLoss,
        Customers,
        Customer1,
        Customer2,
    };
    using Fields = std::map<Field, TableField>;
    void addFields();
    // The display options, the O.X.D. programming options, Sentrix and the driver name request.
    void addDisplayFields(Fields& out);
    // The fuel economy target and the driver incentive.
    void addIncentiveFields(Fields& out);
    // Blackout and the maintenance reminder broadcast schedule.
    void addBlackoutFields(Fields& out);
    // The trip lists, the overspeed options and the customer parameters.
    void addOptionFields(Fields& out);
    int fieldIndex(Field f) const { return index_.at(f); }
    void addHints();
    TableField byteField(int offset, QWidget* control, std::function<bool()> when,
                         std::function<void(std::uint8_t)> decode,
                         std::function<std::uint8_t(std::uint8_t)> encode);
    TableField wordField(int offset, QLineEdit* box, int kind, std::function<bool()> when);
    // The encoding of a byte that holds a check box's state (1 or 0).
    std::function<std::uint8_t(std::uint8_t)> checkByte(const char* name) const;
    // The condition of a field that exists from a step on.
    std::function<bool()> existsFrom(int first) const {
        return [this, first] { return step_ >= first; };
    }
    // Runs a list's rule for the technician's pick of another entry than the one the list
    // showed; a re-pick of the shown entry is no edit.
    void onPick(QComboBox* list, std::function<void(int)> rule);
    void displayType_Click();
    void blackout_Click();
    void sentrix_Click();
    void nameSource_Click();
    void mode_Click();
    void dataType_Click(int row);
    // The fuel economy gap message, at Save/Exit, about values the technician edited.
    void checkIncentiveGap();
    // The sample reset after the sample size was written; false when its write failed.
    bool resetSampleIfChanged();
    bool changed(const QWidget* control) const { return changedSinceOpening(control); }

    int step_ = 0;
    int zone_ = 0;
    bool loading_ = true;
    std::uint8_t option72_ = 0;
    int ram731_ = 0;
    std::uint8_t fleetPoc_ = 0;
    std::uint8_t option75_ = 0;
    bool pocLoaded_ = false;
    bool thresholdRead_ = false;
    bool tripCodeRead_ = false;
    int sampleRaw_ = -1;
    std::map<Field, int> index_;
    std::array<int, 3> prevType_{};
    std::map<const QComboBox*, int> picked_; // by list: the entry it showed after the last pick
    std::array<QString, 3> choiceEntry_{};   // by row: the entry the last data type choice showed
    std::vector<int> writeOrder_;
};

} // namespace qwl3

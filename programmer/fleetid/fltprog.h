#pragma once

// FltProg, "Program Driver ID Settings": the driver ID list (DriverIdData) and the ID length
// (FleetData's DriverIdRecordLength), one record at a time, on the parameter screen frame.
// The list's rules: driveridlist.h.

#include "fleetid/driveridlist.h"

#include "parameterscreenframe.h"

#include <array>
#include <optional>
#include <span>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qwl3::fleetid {

class FltProg : public ParameterScreenFrame {
    Q_OBJECT
public:
    FltProg(QWidget* mainWindow, QWidget* hub);

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    // The digit box of position 1-9 (Text6-Text14), the access box, the driver number.
    QLineEdit* digitBox(int position) const;
    QLineEdit* accessBox() const { return access_; }
    QLabel* driverNumber() const { return driverNumber_; }
    QComboBox* lengthList() const { return length_; }
    QPushButton* prevId() const { return prev_; }
    QPushButton* nextId() const { return next_; }
    QPushButton* clearIds() const { return clear_; }
    // The list as edited so far (empty before the reads).
    const std::optional<DriverIdList>& list() const { return list_; }

protected:
    bool readFields() override;
    void applyRules() override;
    bool checkBeforeSave() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RecordEntry shownEntry() const;
    // Stores the record shown; false (with a message) when its entry is incomplete.
    bool storeShown();
    void showRecord();
    void move(int by);
    void length_Click(int index);
    void clear_Click();
    void showLength();

    std::array<QLineEdit*, 9> digits_{};
    QLineEdit* access_ = nullptr;
    QLabel* driverNumber_ = nullptr;
    QComboBox* length_ = nullptr;
    QPushButton* prev_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* clear_ = nullptr;
    int areaField_ = -1;
    std::optional<DriverIdList> list_;
    int current_ = 0;
};

} // namespace qwl3::fleetid

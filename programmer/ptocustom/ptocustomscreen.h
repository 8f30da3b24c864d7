#pragma once

#include "parameterscreenframe.h"
#include "ptocustom/ptopair.h"

#include <array>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace qwl3 {

// A custom PTO switch screen for one pair of PTOs, configured by its PtoPair table: the enable
// boxes, the option boxes with their lock rules, the speed values with their corrections, the
// requirement combos with their gates and conflict rule, and the save of custom or standard
// words for each PTO.
class PtoCustomScreen : public ParameterScreenFrame {
    Q_OBJECT
public:
    PtoCustomScreen(QWidget* mainWindow, QWidget* menu, const ::ptocustom::PtoPair& pair);

    static FrameLayout frameLayout(const ::ptocustom::PtoPair& pair);
    static std::span<const ControlSpec> controlTable(const ::ptocustom::PtoPair& pair);

    // The control arrays by index.
    QCheckBox* enableBox(int pto) const;
    QCheckBox* Cstmcheck(int index) const;
    QLineEdit* CstmText(int index) const;
    QLabel* CstmLabel(int index) const;
    QComboBox* SwitchCom(int index) const;
    QLabel* SwitchLab(int index) const;

    bool loading() const { return loading_; }
    const ::ptocustom::Presence& presence() const { return presence_; }

protected:
    bool readFields() override;
    bool checkBeforeSave() override;
    bool writeFields() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool saveAllowed() const override;

private:
    struct FieldRef {
        const tables::Parameter* parameter;
        int field;
    };

    void bindFields();
    void fillControls();
    void enableBox_Click(int pto);
    void setCustomEnabled(int pto, bool custom);
    void option_Click(int pto, ::ptocustom::OptionBox box);
    void showOptions(int pto);
    void combo_Click(int index);

    ::ptocustom::Selections selections() const;
    void showSelections(const ::ptocustom::Selections& s);
    ::ptocustom::PairValues values() const;
    void showValues(const ::ptocustom::PairValues& v);
    // A box's correction applies once the technician edited it, and a bump's also once its
    // PTO's hold was edited.
    bool correctionApplies(int pto, ::ptocustom::ValueRow row) const;
    // The values after a box's or the save's corrections, shown where they apply.
    void showCorrected(::ptocustom::PairValues corrected);
    QLineEdit* valueBox(int pto, ::ptocustom::ValueRow row) const;
    std::uint16_t loadedOption(int pto) const;
    ::drivectl::ControlWords loadedWords(int pto) const;
    bool singleSpeed(int pto) const;
    // The presence flags as the input assignment word was read.
    ::ptocustom::Presence readPresence() const;
    // Whether the PTO's own input is present (always, for a pair without that gate).
    bool present(int pto) const;

    bool changed(const std::vector<const QWidget*>& controls) const;
    std::vector<const QWidget*> optionControls(int pto) const;
    std::vector<const QWidget*> groupControls(int pto, ::drivectl::Group group) const;
    std::uint16_t controlWordToWrite(int pto, int row) const;
    std::optional<std::uint16_t> speedWordToWrite(int pto, ::ptocustom::ValueRow row) const;

    const ::ptocustom::PtoPair& pair_;
    bool loading_ = false;
    bool syncing_ = false;
    ::ptocustom::Presence presence_;
    std::array<::ptocustom::OptionBoxes, 2> options_{};
    std::array<int, 7> pairFields_{};
    std::array<std::array<int, ::ptocustom::ValueRowCount>, 2> speedFields_{};
    std::array<std::array<const tables::Parameter*, 7>, 2> controlParameters_{};
    std::array<std::array<const tables::Parameter*, ::ptocustom::ValueRowCount>, 2>
        speedParameters_{};
};

} // namespace qwl3

#pragma once

#include "diagnostics/shell/screen.h"

#include <array>
#include <span>

class QCheckBox;
class QLabel;
class QRadioButton;
class QScrollBar;

namespace tvx3::livedata {

// The parameter menu: the catalogue as check boxes, at most 30 checked (7 for the advanced
// display), the default selection restored, cleared and saved, and the choice handed to the
// parameter monitor.
class ParamMenu : public Screen {
    Q_OBJECT
public:
    // Whether the display options are offered on an engine of the advanced family; the
    // program registers the menu with both.
    enum class Displays { StandardOnly, StandardAndAdvanced };

    explicit ParamMenu(MDIMain& main, Displays displays = Displays::StandardOnly);

    // The buttons.
    static std::span<const screens::HubRow> rows();
    // ParamList(index) for the indexes 100 to 153; catalogue row i is ParamList(100 + i).
    static constexpr int FirstIndex = 100;
    static constexpr int BoxCount = 54;
    // The scroll bar's largest value, in twips.
    static constexpr int ScrollMax = 1600;

    void Form_Activate() override;

public slots:
    void ParamList_Click(int index);
    void optDisplayType_Click(int index);
    void DefaultSelections_Click();
    void ChangeDefault_Click();
    void Command1_Click();
    void NextB_Click();
    void MainMenuB_Click();
    void VScroll1_Change(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* box(int row) const;
    int rowsInUse() const;
    int checkedCount() const;
    // Checks the row's box as a click does, limits included; an already checked box stays.
    void check(int row);
    void uncheckAll();
    void setLimitHint(bool advancedDisplay);
    // Scrolls the list so that a focused box at the bottom of the left column shows.
    void scrollFor(int index);

    std::array<QCheckBox*, BoxCount> ParamList_{};
    std::array<QRadioButton*, 2> optDisplayType_{};
    QWidget* PictureContents_ = nullptr;
    QWidget* ButtonFrame_ = nullptr;
    QScrollBar* VScroll1_ = nullptr;
    screens::Hub* hub_ = nullptr;
    bool offersAdvanced_;
};

} // namespace tvx3::livedata

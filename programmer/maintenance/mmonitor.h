#pragma once

#include "defaultsets.h"
#include "intervalrules.h"
#include "parameterscreenframe.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <span>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace qwl3 {
class EngineIdentification;
}

namespace qwl3::maintenance {

// The maintenance monitor: the fifteen items' distance, engine-hours and time intervals with
// their alarms, in a strip of columns that scrolls sideways, read from the interval table and
// written back with the due points moved by each interval's change.
class MMonitor : public ParameterScreenFrame {
    Q_OBJECT
public:
    MMonitor(QWidget* mainWindow, QWidget* menu);
    ~MMonitor() override;

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    // Box n (1..90) of the grid.
    QLineEdit* box(int n) const { return boxes_.at(std::size_t(n - 1)); }
    QLabel* columnCaption(int column) const { return captions_.at(std::size_t(column)); }
    QScrollBar* HScroll1() const { return hscroll_; }
    QPushButton* cmdDefaults() const { return defaults_; }
    QWidget* PictureContent5() const { return strip_; }
    EngineIdentification* engineIdentification() const { return engineId_; }

    // The engine identification with PID 247 requested; EecuSoftwareType after it. A failed
    // connect closes the link and leaves the type as it was.
    int ReadEEcuSwVersion();

    bool predictiveOilChangeActive() const { return context_.predictiveOilChange; }
    const ReferenceDates& referenceDates() const { return references_; }
    // The date the reference date dialog proposes: today at local midnight in controller
    // seconds as the load set it, then the date last entered.
    double TextDate = 0;

    // Asks the reference date for a column: the controller time entered, nullopt when the
    // technician cancelled. By default the reference date dialog; tests may replace it.
    std::function<std::optional<double>(int column, const QString& caption)> askReferenceDate;

    // Load Defaults: the defaults dialog, then the short haul dialog where the set needs it,
    // both modal; the boxes change only after Set Defaults.
    void cmdDefaults_Click();
    // Whether a defaults dialog is open (the screen cannot be left meanwhile).
    bool defaultsOpen() const { return defaultsOpen_; }

protected:
    bool readFields() override;
    void applyRules() override;
    bool checkBeforeSave() override;
    bool writeFields() override;
    void onLeave() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildStrip();
    Texts texts() const;
    // The boxes' texts as the opening left them.
    Texts openingTexts() const;
    void setTexts(const Texts& texts);
    // The focus-loss rule of a box with its dialogs.
    void leaveField(int n);
    void scrollTo(int value);
    int boxNumber(const QObject* watched) const;
    std::optional<double> showDateDialog(int column, const QString& caption);
    struct DefaultChoice {
        DefaultSet set;
        int engineType;
    };
    // The set chosen through the defaults dialogs with the engine type read there; nullopt
    // when they were cancelled.
    std::optional<DefaultChoice> chooseDefaults();

    EngineIdentification* engineId_ = nullptr;
    QWidget* clip_ = nullptr;
    QWidget* strip_ = nullptr;
    QScrollBar* hscroll_ = nullptr;
    QPushButton* defaults_ = nullptr;
    std::array<QLineEdit*, Boxes> boxes_{};
    std::array<QLabel*, Columns> captions_{};
    int intervalsField_ = -1;

    RuleContext context_;
    ReferenceDates references_;
    Intervals loaded_{};
    // Today at local midnight as the load found it: where a due time of 0 is counted from
    // when no reference date was entered.
    double today_ = 0;
    bool dateDialogOpen_ = false;
    bool defaultsOpen_ = false;
};

} // namespace qwl3::maintenance

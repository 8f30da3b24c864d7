#pragma once

#include "truckclock.h"

#include "session/utility.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qwl3 {

// The controller clock screen: shows the vehicle controller's clock in local time, running
// on, and sets the controller's clock and date from entries that default to the PC's.
class Form15 : public QDialog {
    Q_OBJECT
public:
    explicit Form15(QWidget* parent = nullptr);
    ~Form15() override;

    QLineEdit* entry(int i) const { return text_[static_cast<std::size_t>(i)]; } // 0: Text1
    QLabel* Label8() const { return label8_; }

    // The entered local time as it would be sent, in UTC seconds; nothing when the entries do
    // not form a valid local date and time.
    std::optional<std::int64_t> enteredUtc() const;

    // Field checks run on leaving the month, day and year boxes (and before every save).
    void CheckMonth();
    void CheckDay();
    void CheckYear();

public slots:
    void Command1_Click();
    void Command2_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Activate();
    void Timer2_Timer();
    void Timer3_Timer();
    void setInputsEnabled(bool on);
    void unloadOnce();
    int field(int i) const;
    int enteredYear() const;
    bool dateByteCarriesEntry() const;

    std::array<QLineEdit*, 6> text_{};
    QLineEdit* clickFocused_ = nullptr; // the entry a click gave the focus, until released
    QLabel* label8_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command2_ = nullptr;
    QTimer* timer2_ = nullptr;
    QTimer* timer3_ = nullptr;
    QTimer* unloadTimer_ = nullptr;
    std::optional<std::int64_t> truckUtc_;
    std::int64_t elapsed_ = 0;
    int step_ = 0;
    bool busy_ = false;
    std::optional<session::LinkOn> linkOn_;
};

} // namespace qwl3

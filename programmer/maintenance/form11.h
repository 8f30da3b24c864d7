#pragma once

#include "intervalrules.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qwl3::maintenance {

// The reference date dialog: month, day and two-digit year of an item's last maintenance, no
// later than today and no earlier than 2 January 1970. Its hints go to the monitor's help
// line.
class Form11 : public QDialog {
    Q_OBJECT
public:
    // caption: the item's caption in capitals ("OIL CHANGE:"); proposed: controller seconds.
    Form11(QWidget* parent, const QString& caption, double proposed, QLineEdit* helpLine);

    QLineEdit* Text1() const { return month_; }
    QLineEdit* Text2() const { return day_; }
    QLineEdit* Text3() const { return year_; }
    QPushButton* cmdSaveDate() const { return save_; }
    QPushButton* cmdCancel() const { return cancel_; }
    QLabel* prompt() const { return prompt_; }

    // After Save Date: the date entered at local midnight, in controller seconds.
    double date() const { return date_; }
    // Today's date as the rules see it (tests fix it).
    void setToday(const CivilDate& today) { today_ = today; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The pointer over the dialog's own background clears the status line.
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void saveDate();
    DateBoxes boxes() const;
    void fill(const DateBoxes& boxes);
    void leaveBox(QLineEdit* box);
    void hint(const QString& text);
    QString dayHint() const;

    QLineEdit* helpLine_ = nullptr;
    QLabel* prompt_ = nullptr;
    QLineEdit* month_ = nullptr;
    QLineEdit* day_ = nullptr;
    QLineEdit* year_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    CivilDate today_;
    double date_ = 0;
};

} // namespace qwl3::maintenance

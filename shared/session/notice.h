#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace session {

// The connection-type notice: a truck picture (pbTruck), the caution label lblCaution that the
// caller fills before showing it modally, and OK (cmdOK), which closes it. Its caption is the
// program's name and its major and minor version.
class Notice : public QDialog {
    Q_OBJECT
public:
    explicit Notice(QWidget* parent = nullptr);

    QLabel* lblCaution() const { return lblCaution_; }

private slots:
    void cmdOK_Click();

private:
    QLabel* lblCaution_;
    QPushButton* cmdOK_;
};

} // namespace session

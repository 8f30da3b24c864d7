#pragma once

#include <QDialog>
#include <QString>

class QComboBox;

// The Advanced dialog of the Dealer Programming page: the OXD flash speed.
class CAdvancedDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAdvancedDlg(QWidget* parent = nullptr);

    QString speed; // the speed text, e.g. "Fast (57600)"

    // Shows the speed text before the dialog runs.
    void OnInitDialog();
    // Takes the speed text and ends the dialog with 1.
    void OnOK();

private:
    QComboBox* ctrl1033_ = nullptr;
};

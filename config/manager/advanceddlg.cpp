#include "advanceddlg.h"

#include "propertypage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAdvancedDlg::CAdvancedDlg(QWidget* parent) : QDialog(parent), ctrl1033_(new QComboBox) {
    setWindowTitle("Advanced");
    ctrl1033_->setObjectName("ctrl1033");
    addSorted(ctrl1033_, {"Slow (9600)", "Medium (38400)", "Fast (57600)"});
    ctrl1033_->setCurrentIndex(-1);
    auto* label = new QLabel("Speed (Baud Rate)");
    label->setObjectName("ctrl1036");
    auto* group = new QGroupBox("OXD Flash Speed");
    auto* row = new QHBoxLayout(group);
    row->addWidget(label);
    row->addWidget(ctrl1033_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("IDCANCEL");
    connect(buttons, &QDialogButtonBox::accepted, this, &CAdvancedDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

void CAdvancedDlg::OnInitDialog() {
    selectByPrefix(ctrl1033_, speed);
}

void CAdvancedDlg::OnOK() {
    speed = ctrl1033_->currentText();
    done(1);
}

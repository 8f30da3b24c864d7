#pragma once

#include "propertypage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class CRegistrySection;

// The Ravoror Software page: the diagnostics program's logging and language. Its own Apply
// changes only the values its section already holds.
class CPage2 : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPage2(QWidget* parent = nullptr);

    QString language;
    QString logFileName;
    int logLevel = 0;
    int enableLogging = 0;

    void OnApply() override;
    void writeValues(const CRegistrySection& section) const;

protected:
    void OnInitDialog() override;

private:
    void showFields();
    void takeFields();

    QLabel* ctrl1064_;
    QLineEdit* ctrl1063_;
    QLabel* ctrl1066_;
    QLineEdit* ctrl1065_;
    UpDown* ctrl1006_;
    QCheckBox* ctrl1067_;
    QLabel* ctrl1068_;
    QComboBox* ctrl1069_;
};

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

    QLabel* ctrl1064_ = nullptr;
    QLineEdit* ctrl1063_ = nullptr;
    QLabel* ctrl1066_ = nullptr;
    QLineEdit* ctrl1065_ = nullptr;
    UpDown* ctrl1006_ = nullptr;
    QCheckBox* ctrl1067_ = nullptr;
    QLabel* ctrl1068_ = nullptr;
    QComboBox* ctrl1069_ = nullptr;
};

#pragma once

#include "propertypage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class CRegistrySection;

// The Norvane page: the sibling product's logging, language and wireless data modem. Its
// own Apply changes only the values its section already holds.
class CPage5 : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPage5(QWidget* parent = nullptr);

    QString language;
    int logLevel = 0;
    QString logFileName;
    int enableLogging = 0;
    int wirelessDataModem = 0;

    void OnApply() override;
    void writeValues(const CRegistrySection& section) const;

protected:
    void OnInitDialog() override;

private:
    void showFields();
    void takeFields();

    QLabel* ctrl1057_ = nullptr;
    QLineEdit* ctrl1058_ = nullptr;
    QLabel* ctrl1059_ = nullptr;
    QLineEdit* ctrl1060_ = nullptr;
    UpDown* ctrl1061_ = nullptr;
    QCheckBox* ctrl1062_ = nullptr;
    QLabel* ctrl1055_ = nullptr;
    QComboBox* ctrl1056_ = nullptr;
    QCheckBox* ctrl1040_ = nullptr;
};

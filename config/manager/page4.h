#pragma once

#include "propertypage.h"

#include <QStringList>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class CRegistrySection;

// One plant line and the fixed values that choosing it sets.
struct PlantLine {
    int location;
    const char* radioName;
    const char* caption;
    const char* takfile;
    QStringList userIds;
    const char* timeOfDay;
    int printerInstalled;
};

// The nine plant lines, by location 1-9.
const std::array<PlantLine, 9>& plantLines();

// The EOL page: plant line with its FTP settings, printing and the data file folder.
class CPage4 : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPage4(QWidget* parent = nullptr);

    int plantLocation = 0;
    QString eolFtpUserId;
    int printerInstalled = 0;
    QString version;
    QString eolFileLocation;
    QString eolFtpTimeOfDay;
    QString eolFtpTakfile;
    QString ftpLogFileName;

    void OnApply() override;
    void writeValues(const CRegistrySection& section) const;

    void OnPlantLine(int location);
    void OnSelchangeUserId();
    void OnEnablePrinting();
    void OnBrowseEolFiles();

protected:
    void OnInitDialog() override;

private:
    void showFields();
    void takeFields();
    void fillUserIds(const PlantLine& line);

    std::array<QRadioButton*, 9> plantRadios_{};
    QCheckBox* ctrl1037_ = nullptr;
    QComboBox* ctrl1007_ = nullptr;
    QLabel* ctrl1022_ = nullptr;
    QLineEdit* ctrl1016_ = nullptr;
    QLineEdit* ctrl1008_ = nullptr;
    QLineEdit* ctrl1006_ = nullptr;
    QLineEdit* ctrl1005_ = nullptr;
};

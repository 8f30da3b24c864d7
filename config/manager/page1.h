#pragma once

#include "propertypage.h"
#include "rp1210list.h"

#include <QString>

#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The Common page: how both programs reach the truck's datalink, and the units.
class CPage1 : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPage1(QWidget* parent = nullptr);

    // Fields.
    QString vendorDll;
    ParseRP1210A rp1210List;
    QString deviceId;
    QString deviceName;
    QString units;
    QString vendorName;
    int devicePosition = -1;
    int adapterChoice = -1; // 0 the serial datalink driver, 1 an RP1210A adapter
    int portNumberPosition = -1;
    QString ealFile;
    QString dla;
    QString protocols;
    QString comPort;

    void OnApply() override;

    // Writes the page's values into the open section; "EAL File" only when not empty unless
    // `ealAlways`.
    void writeValues(const class CRegistrySection& section, bool ealAlways) const;

    void OnSelchangeDevice();
    void OnSelchangePort();
    void OnSelchangeProtocol();
    void OnKelvorDefault();
    void OnRp1210a();
    void OnBrowseEalFile();

protected:
    void OnInitDialog() override;

private:
    void showFields();
    void takeFields();
    void setRp1210Enabled(bool enabled);
    // The device records of the entry's vendor named exactly as the entry that have a port:
    // the Port list's rows.
    std::vector<const Rp1210DeviceRecord*> portRecords(const DeviceEntry& entry) const;
    bool findEntry(int position, DeviceEntry& entry) const;

    QRadioButton* ctrl1026_ = nullptr;
    QRadioButton* ctrl1014_ = nullptr;
    QButtonGroup* adapterGroup_ = nullptr;
    QLabel* ctrl1027_ = nullptr;
    QComboBox* ctrl1025_ = nullptr;
    QComboBox* ctrl1001_ = nullptr;
    QLabel* ctrl1028_ = nullptr;
    QLabel* ctrl1016_ = nullptr;
    QLabel* ctrl1029_ = nullptr;
    QComboBox* ctrl1034_ = nullptr;
    QLabel* ctrl1030_ = nullptr;
    QLabel* ctrl1017_ = nullptr;
    QLabel* ctrl1031_ = nullptr;
    QLabel* ctrl1018_ = nullptr;
    QLabel* ctrl1032_ = nullptr;
    QComboBox* ctrl1035_ = nullptr;
    QLabel* ctrl1070_ = nullptr;
    QPushButton* ctrl1008_ = nullptr;
    QLineEdit* ctrl1071_ = nullptr;
    QComboBox* ctrl1002_ = nullptr;
    QLabel* lblAdapterMissing_ = nullptr;
};

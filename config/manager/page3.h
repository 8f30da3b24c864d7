/*
 * Declares the dealer page, whose public fields hold the values and whose private pointers reach
 * the controls that show them.
 */
#pragma once

#include "propertypage.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
// A declaration is enough here because the dialog is only passed by reference in runAdvanced; code
// that builds or runs one needs the full type.
class CAdvancedDlg;
class CRegistrySection;

// The Dealer Programming page: logging, data folders, language and the OXD flash speed.
class CPage3 : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPage3(QWidget* parent = nullptr);

    int logLevel = 0;
    QString logFileName;
    QString reprogrammingFiles;
    QString savedCustomerData;
    QString softwareFiles;
    int enableLogging = 0;
    QString verificationFiles;
    QString language;
    // Has no control on the page; OnAdvanced passes it to the dialog and takes it back.
    QString baudRate;

    void OnApply() override;
    void writeValues(const CRegistrySection& section) const;

    void OnBrowseSoftwareFiles();
    void OnBrowseReprogrammingFiles();
    void OnBrowseSavedCustomerData();
    void OnBrowseVerificationFiles();
    void OnAdvanced();

    // How the Advanced dialog is run (modally by default); tests answer it.
    std::function<int(CAdvancedDlg&)> runAdvanced;

protected:
    void OnInitDialog() override;

private:
    void showFields();
    void takeFields();
    // The field must be a member that takeFields fills, so that the picker starts from the text on
    // screen.
    void browse(QString& field);

    QLineEdit* ctrl1007_ = nullptr;
    UpDown* ctrl1006_ = nullptr;
    QLineEdit* ctrl1005_ = nullptr;
    QLineEdit* ctrl1013_ = nullptr;
    QLineEdit* ctrl1014_ = nullptr;
    QLineEdit* ctrl1012_ = nullptr;
    QCheckBox* ctrl1004_ = nullptr;
    QLineEdit* ctrl1015_ = nullptr;
    DropDownList* ctrl1003_ = nullptr;
    QPushButton* ctrl1039_ = nullptr;
};

#pragma once

#include "parameterscreenframe.h"

#include <QVariant>

#include <map>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace qwl3 {

// The general features screen: lower gear road speed limit, engine brake delay in cruise, low
// idle adjust, hold electrical power, the Top 2 cruise switch, the sleep mode alert, the fuel
// economy type, the overspeed and service brake fault thresholds and the air suspension speed
// interlock, in the customer data table; the option table tells which of them apply.
class CDatGenF : public ParameterScreenFrame {
    Q_OBJECT
public:
    CDatGenF(QWidget* mainWindow, QWidget* menu);

    QCheckBox* Check(int n) const; // Check1 .. Check8 (Check4 and Check5 do not exist)
    QComboBox* Combo1() const { return combo1_; }
    QLineEdit* Text1() const { return text1_; }
    QLineEdit* Text2() const { return text2_; }
    QGroupBox* fraASFW() const { return fraASFW_; }
    QCheckBox* chkASFWEnable() const { return asfwEnable_; }
    QCheckBox* chkASFWPolarity() const { return asfwPolarity_; }
    QCheckBox* chkASFWAlert() const { return asfwAlert_; }
    QLineEdit* txtASFW_RSL() const { return asfwSpeed_; }

protected:
    bool readFields() override;
    void applyRules() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* check(QWidget* parent, const char* name, const QString& text, int left, int top,
                     int width);
    QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top,
                  int width, int height = 315);
    void addFields();
    void addHelp();
    // The control's state when its field was read, to write back the bytes read when it is
    // unchanged.
    void remember(const QWidget* control);
    bool changed(const QWidget* control) const;

    int step() const;
    double distanceFactor() const;

    QGroupBox* frame1_;
    QGroupBox* frame2_;
    QGroupBox* fraASFW_;
    std::map<int, QCheckBox*> checks_;
    QComboBox* combo1_;
    QLabel* label28_;
    QLabel* label29_;
    QLabel* label30_;
    QLineEdit* text1_;
    QLabel* label4_;
    QLabel* label2_;
    QLineEdit* text2_;
    QCheckBox* asfwEnable_;
    QCheckBox* asfwPolarity_;
    QCheckBox* asfwAlert_;
    QPlainTextEdit* asfwSpeedText_;
    QLineEdit* asfwSpeed_;
    QLabel* asfwSpeedUnit_;

    bool top2_ = false;
    bool asfwInstalled_ = false;
    int loadedFuelType_ = -1;
    std::map<const QWidget*, QVariant> asRead_;
};

} // namespace qwl3

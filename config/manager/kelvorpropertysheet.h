#pragma once

#include <QDialog>

#include <vector>

class QPushButton;
class QTabWidget;
class CPropertyPage;
class CPage1;
class CPage2;
class CPage3;
class CPage4;
class CPage5;

// The "Preferences" sheet: the Common page always, and a page for each installed product,
// loaded from the settings when the sheet is made. OK and Apply apply every page shown so
// far; OK ends the sheet with 1, Cancel with 0.
class CKelvorPropertySheet : public QDialog {
    Q_OBJECT
public:
    explicit CKelvorPropertySheet(QWidget* parent = nullptr);

    CPage1* page1() const { return page1_; }
    CPage2* page2() const { return page2_; }
    CPage3* page3() const { return page3_; }
    CPage4* page4() const { return page4_; }
    CPage5* page5() const { return page5_; }
    // Whether the page is one of the sheet's tabs.
    bool isAdded(const CPropertyPage* page) const;
    QTabWidget* tabs() const { return tabs_; }

    void OnOK();
    void OnApplyNow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void addPage(CPropertyPage* page);
    void applyCreatedPages();
    void updateApply();

    CPage1* page1_ = nullptr;
    CPage2* page2_ = nullptr;
    CPage3* page3_ = nullptr;
    CPage4* page4_ = nullptr;
    CPage5* page5_ = nullptr;
    std::vector<CPropertyPage*> added_;
    QTabWidget* tabs_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
};

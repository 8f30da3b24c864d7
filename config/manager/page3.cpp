/*
 * Edits the dealer program's logging, language, four data folders and flash speed. As long as the
 * page is open, input lives in the controls: takeFields brings it into the fields before they are
 * used, and showFields puts changed fields back. OnApply saves all the values under one registry
 * key. The Advanced dialog is different, because accepting it saves the speed at once without
 * waiting for Apply.
 */
#include "page3.h"

#include "advanceddlg.h"
#include "dirdlg.h"
#include "registrysection.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kDealerProgrammingPath =
    "Software\\Kelvor Zoruda, Inc\\K-DOR Dealer Programming\\";

} // namespace

CPage3::CPage3(QWidget* parent)
    : CPropertyPage("Dealer Programming", parent), ctrl1007_(named(new QLineEdit, "ctrl1007")),
      ctrl1006_(nullptr), ctrl1005_(named(new QLineEdit, "ctrl1005")),
      ctrl1013_(named(new QLineEdit, "ctrl1013")), ctrl1014_(named(new QLineEdit, "ctrl1014")),
      ctrl1012_(named(new QLineEdit, "ctrl1012")),
      ctrl1004_(named(new QCheckBox("Enable Logging"), "ctrl1004")),
      ctrl1015_(named(new QLineEdit, "ctrl1015")), ctrl1003_(named(new DropDownList, "ctrl1003")),
      ctrl1039_(named(new QPushButton("Advanced..."), "ctrl1039")) {
    // The default runs the dialog modally and returns its result. It can be replaced after
    // construction, which lets OnAdvanced run without a user.
    runAdvanced = [](CAdvancedDlg& dlg) { return dlg.exec(); };
    ctrl1007_->setReadOnly(true);
    // The stepper is given the level box it works with, so that box has to exist first.
    ctrl1006_ = named(new UpDown(ctrl1007_, this), "ctrl1006");
    ctrl1004_->setLayoutDirection(Qt::RightToLeft);
    addSorted(ctrl1003_, {"English"});
    ctrl1003_->setCurrentIndex(-1);
    auto* browse1008 = named(new QPushButton("Browse"), "ctrl1008");
    auto* browse1009 = named(new QPushButton("Browse"), "ctrl1009");
    auto* browse1010 = named(new QPushButton("Browse"), "ctrl1010");
    auto* browse1011 = named(new QPushButton("Browse"), "ctrl1011");

    auto* general = new QGroupBox("Dealer General Program Configuration");
    auto* grid = new QGridLayout(general);
    grid->addWidget(new QLabel("Logfile Name:"), 0, 0);
    grid->addWidget(ctrl1005_, 0, 1, 1, 2);
    grid->addWidget(new QLabel("Application Log Level:"), 1, 0);
    grid->addWidget(ctrl1007_, 1, 1);
    grid->addWidget(ctrl1006_, 1, 2);
    grid->addWidget(ctrl1004_, 2, 0);
    grid->addWidget(ctrl1039_, 2, 2);
    auto* languages = new QGroupBox("Languages");
    auto* lang = new QGridLayout(languages);
    lang->addWidget(new QLabel("Select language:"), 0, 0);
    lang->addWidget(ctrl1003_, 0, 1);
    auto* folders = new QGroupBox("Default Data Directories");
    auto* dirs = new QGridLayout(folders);
    dirs->addWidget(new QLabel("The following default directories apply to all ECU's "), 0, 0, 1,
                    3);
    dirs->addWidget(new QLabel("Programmed by Dealer Software"), 1, 0, 1, 3);
    const std::tuple<const char*, QLineEdit*, QPushButton*> rows[] = {
        {"Software Files:", ctrl1012_, browse1008},
        {"Reprogramming Files:", ctrl1013_, browse1009},
        {"Saved Customer Data Files:", ctrl1014_, browse1010},
        {"Verification Files:", ctrl1015_, browse1011},
    };
    // The two heading lines take grid rows 0 and 1, so the folders fill rows 2 to 5.
    int r = 2;
    for (const auto& [label, edit, button] : rows) {
        dirs->addWidget(new QLabel(label), r, 0);
        dirs->addWidget(edit, r, 1);
        dirs->addWidget(button, r, 2);
        ++r;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(languages);
    layout->addWidget(folders);
    layout->addStretch();

    auto mark = [this] { SetModified(true); };
    connect(ctrl1004_, &QCheckBox::clicked, this, mark);
    // Opening the language list is enough to mark the page modified, even if no other language is
    // then picked.
    connect(ctrl1003_, &DropDownList::popupOpened, this, mark);
    for (QLineEdit* edit : {ctrl1005_, ctrl1013_, ctrl1014_, ctrl1012_}) {
        connect(edit, &QLineEdit::textEdited, this, mark);
    }
    connect(ctrl1006_, &UpDown::stepped, this, mark);
    // These slots are connected without mark because browse and OnAdvanced call SetModified
    // themselves.
    connect(browse1008, &QPushButton::clicked, this, &CPage3::OnBrowseSoftwareFiles);
    connect(browse1009, &QPushButton::clicked, this, &CPage3::OnBrowseReprogrammingFiles);
    connect(browse1010, &QPushButton::clicked, this, &CPage3::OnBrowseSavedCustomerData);
    connect(browse1011, &QPushButton::clicked, this, &CPage3::OnBrowseVerificationFiles);
    connect(ctrl1039_, &QPushButton::clicked, this, &CPage3::OnAdvanced);
}

void CPage3::showFields() {
    ctrl1007_->setText(QString::number(logLevel));
    ctrl1005_->setText(logFileName);
    ctrl1013_->setText(reprogrammingFiles);
    ctrl1014_->setText(savedCustomerData);
    ctrl1012_->setText(softwareFiles);
    ctrl1004_->setChecked(enableLogging != 0);
    ctrl1015_->setText(verificationFiles);
    selectByPrefix(ctrl1003_, language);
}

// The speed has no control on this page, so baudRate is neither read here nor written by
// showFields; only OnAdvanced changes it.
void CPage3::takeFields() {
    logLevel = ctrl1007_->text().toInt();
    logFileName = ctrl1005_->text();
    reprogrammingFiles = ctrl1013_->text();
    savedCustomerData = ctrl1014_->text();
    softwareFiles = ctrl1012_->text();
    enableLogging = ctrl1004_->isChecked() ? 1 : 0;
    verificationFiles = ctrl1015_->text();
    language = ctrl1003_->currentText();
}

void CPage3::OnInitDialog() {
    showFields();
    ctrl1006_->setRange(1, 3);
    showFields();
}

// The argument is one of the page's own fields, passed by reference. takeFields therefore
// refreshes it as well, and the picker starts from the path now in the edit box rather than from
// an older one. Input in the other boxes is also kept when showFields redraws the page.
void CPage3::browse(QString& field) {
    SetModified(true);
    takeFields();
    CDirDlg picker;
    picker.SetInitDirectory(field);
    picker.SetCreateFlag(1);
    // Any result other than 1 leaves the field alone, though the page has already been marked
    // modified.
    if (picker.DoModal() == 1) {
        field = picker.GetSelectedDirectory();
        showFields();
    }
}

void CPage3::OnBrowseSoftwareFiles() {
    browse(softwareFiles);
}
void CPage3::OnBrowseReprogrammingFiles() {
    browse(reprogrammingFiles);
}
void CPage3::OnBrowseSavedCustomerData() {
    browse(savedCustomerData);
}
void CPage3::OnBrowseVerificationFiles() {
    browse(verificationFiles);
}

void CPage3::OnAdvanced() {
    SetModified(true);
    takeFields();
    CAdvancedDlg dlg(this);
    // The speed is handed over before OnInitDialog so that the dialog can set itself up from it.
    // OnInitDialog is called here directly, ahead of runAdvanced, so a replacement for runAdvanced
    // also receives a prepared dialog.
    dlg.speed = baudRate;
    dlg.OnInitDialog();
    // Only an accepted dialog changes baudRate. If the section does not open, the new speed still
    // stays in the field, and the next OnApply writes it with the rest.
    if (runAdvanced(dlg) == 1) {
        baudRate = dlg.speed;
        CRegistrySection section;
        if (section.Open(kDealerProgrammingPath) == 0) {
            section.WriteString(baudRate, "Baud Rate");
            section.Close();
        }
        showFields();
    }
}

// The caller opens and closes the section, so the same list of values can be written to whichever
// section is passed in.
void CPage3::writeValues(const CRegistrySection& section) const {
    section.WriteInt(enableLogging, "Enable Logging");
    section.WriteInt(logLevel, "Log Level");
    section.WriteString(logFileName, "Log File Name");
    section.WriteString(reprogrammingFiles, "Reprogramming Files");
    section.WriteString(savedCustomerData, "Saved Customer Data");
    section.WriteString(softwareFiles, "Software Files");
    section.WriteString(verificationFiles, "Verification Files");
    section.WriteString(language, "Language");
    section.WriteString(baudRate, "Baud Rate");
}

void CPage3::OnApply() {
    takeFields();
    CRegistrySection section;
    if (section.Open(kDealerProgrammingPath) == 0) {
        writeValues(section);
        section.Close();
    }
    ctrl1039_->setFocus();
    showFields();
    SetModified(false);
}

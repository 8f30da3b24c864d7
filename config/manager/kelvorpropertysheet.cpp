#include "kelvorpropertysheet.h"

#include "page1.h"
#include "page2.h"
#include "page3.h"
#include "page4.h"
#include "page5.h"
#include "registrysection.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* kApp = "Software\\Kelvor Zoruda, Inc\\";

// Opens the product's section; true when it opens and its "Installed" is nonzero.
bool openInstalled(CRegistrySection& section, const char* name) {
    if (section.Open(QString(kApp) + name + "\\") != 0) {
        return false;
    }
    std::int32_t installed = 0;
    return section.GetInt(installed, "Installed") == 0 && installed != 0;
}

// Reads a text that must be present; false when it is missing.
bool required(const CRegistrySection& s, QString& field, const char* name) {
    return s.GetString(field, name) == 0;
}

// A text whose default also replaces a stored empty text.
QString textOr(const CRegistrySection& s, const char* name, const QString& def) {
    QString text;
    if (s.GetString(text, name) != 0 || text.isEmpty()) {
        return def;
    }
    return text;
}

} // namespace

CKelvorPropertySheet::CKelvorPropertySheet(QWidget* parent)
    : QDialog(parent), page1_(new CPage1(this)), page2_(new CPage2(this)), page3_(new CPage3(this)),
      page4_(new CPage4(this)), page5_(new CPage5(this)), tabs_(new QTabWidget),
      ok_(new QPushButton("OK")), cancel_(new QPushButton("Cancel")),
      apply_(new QPushButton("&Apply")) {
    setObjectName("CKelvorPropertySheet");
    for (CPropertyPage* page :
         {static_cast<CPropertyPage*>(page1_), static_cast<CPropertyPage*>(page2_),
          static_cast<CPropertyPage*>(page3_), static_cast<CPropertyPage*>(page4_),
          static_cast<CPropertyPage*>(page5_)}) {
        page->hide();
        connect(page, &CPropertyPage::modifiedChanged, this, &CKelvorPropertySheet::updateApply);
    }
    tabs_->setObjectName("tabs");
    ok_->setObjectName("IDOK");
    cancel_->setObjectName("IDCANCEL");
    apply_->setObjectName("ID_APPLY_NOW");
    ok_->setDefault(true);
    apply_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(buttons);
    // A sheet of a fixed size, as large as its largest page: no resizing edge.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok_, &QPushButton::clicked, this, &CKelvorPropertySheet::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &CKelvorPropertySheet::OnApplyNow);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0 && isVisible()) {
            added_[static_cast<std::size_t>(index)]->create();
        }
    });

    load();
}

void CKelvorPropertySheet::addPage(CPropertyPage* page) {
    added_.push_back(page);
    tabs_->addTab(page, page->caption());
    page->show();
}

bool CKelvorPropertySheet::isAdded(const CPropertyPage* page) const {
    return std::find(added_.begin(), added_.end(), page) != added_.end();
}

void CKelvorPropertySheet::load() {
    addPage(page1_);
    page1_->rp1210List.CreateRP1210AList();

    CRegistrySection section;
    if (section.Open(QString(kApp) + "Common") == 0) {
        CPage1& p = *page1_;
        std::int32_t port = 0;
        std::int32_t hwlink = 0;
        // The first missing value ends the loading: the sheet keeps the Common page alone.
        bool complete =
            required(section, p.vendorDll, "Vendor DLL") &&
            required(section, p.comPort, "Com Port") &&
            required(section, p.deviceId, "Device ID") &&
            required(section, p.ealFile, "EAL File") && required(section, p.units, "Units") &&
            required(section, p.vendorName, "Vendor Name") && required(section, p.dla, "DLA") &&
            required(section, p.protocols, "Protocols") &&
            required(section, p.deviceName, "Device Name") &&
            section.GetInt(port, "Port Number") == 0;
        if (complete) {
            p.portNumberPosition = port - 1;
            complete = section.GetInt(hwlink, "Use Hwlink") == 0;
        }
        if (!complete) {
            section.Close();
            return;
        }
        p.adapterChoice = hwlink == 1 ? 0 : 1;
        section.Close();
    }

    if (openInstalled(section, "Norvane")) {
        addPage(page5_);
        CPage5& p = *page5_;
        std::int32_t n = 0;
        if (section.GetInt(n, "Enable Logging") == 0) {
            p.enableLogging = n;
        }
        if (section.GetInt(n, "Log Level") == 0) {
            p.logLevel = n == 0 ? 1 : n;
        }
        section.GetString(p.logFileName, "Log File Name");
        section.GetString(p.language, "Language");
        if (section.GetInt(n, "Wireless Data Modem") == 0) {
            p.wirelessDataModem = n;
        }
    }
    section.Close();

    if (openInstalled(section, "Ravoror Software")) {
        addPage(page2_);
        CPage2& p = *page2_;
        std::int32_t n = 0;
        if (section.GetInt(n, "Enable Logging") == 0) {
            p.enableLogging = n;
        }
        if (section.GetInt(n, "Log Level") == 0) {
            p.logLevel = n;
        }
        QString text;
        if (section.GetString(text, "Log File Name") == 0 && !text.isEmpty()) {
            p.logFileName = text;
        }
        section.GetString(p.language, "Language");
    }
    section.Close();

    if (openInstalled(section, "K-DOR Dealer Programming")) {
        addPage(page3_);
        CPage3& p = *page3_;
        std::int32_t n = 0;
        p.verificationFiles = textOr(section, "Verification Files", "A:\\");
        p.enableLogging = section.GetInt(n, "Enable Logging") == 0 ? n : 1;
        p.logLevel = section.GetInt(n, "Log Level") == 0 ? n : 1;
        p.logFileName = textOr(section, "Log File Name", "logfile.txt");
        p.reprogrammingFiles = textOr(section, "Reprogramming Files", "A:\\");
        p.savedCustomerData = textOr(section, "Saved Customer Data", "A:\\");
        p.softwareFiles = textOr(section, "Software Files", "A:\\");
        p.language = textOr(section, "Language", "English");
        QString baud;
        if (section.GetString(baud, "Baud Rate") != 0 || baud.isEmpty()) {
            section.Close();
            return;
        }
        p.baudRate = baud;
    }
    section.Close();

    if (openInstalled(section, "EOL")) {
        addPage(page4_);
        CPage4& p = *page4_;
        std::int32_t n = 0;
        p.plantLocation = section.GetInt(n, "Plant Location") == 0 ? n : 0;
        p.printerInstalled = section.GetInt(n, "Printer Installed") == 0 && n != 0 ? 1 : 0;
        section.GetString(p.version, "Version");
        section.GetString(p.eolFileLocation, "EOL File Location");
        section.GetString(p.eolFtpTakfile, "EOL FTP Takfile");
        section.GetString(p.eolFtpTimeOfDay, "EOL FTP Time of Day");
        section.GetString(p.eolFtpUserId, "EOL FTP User ID");
        section.GetString(p.ftpLogFileName, "FTP Log File Name");
    }
    section.Close();
}

void CKelvorPropertySheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    int index = tabs_->currentIndex();
    if (index >= 0) {
        added_[static_cast<std::size_t>(index)]->create();
    }
}

void CKelvorPropertySheet::applyCreatedPages() {
    for (CPropertyPage* page : added_) {
        if (page->isCreated()) {
            page->OnApply();
        }
    }
}

void CKelvorPropertySheet::updateApply() {
    apply_->setEnabled(std::any_of(added_.begin(), added_.end(),
                                   [](const CPropertyPage* p) { return p->isModified(); }));
}

void CKelvorPropertySheet::OnOK() {
    applyCreatedPages();
    done(1);
}

void CKelvorPropertySheet::OnApplyNow() {
    applyCreatedPages();
    updateApply();
}

/*
 * Shows the Norvane settings and carries them between the page's public fields, its controls and
 * the Norvane registry section. OnInitDialog puts the fields into the controls and enables those
 * whose values the section holds. OnApply goes the other way: takeFields copies the controls into
 * the fields, then the values already in the section are rewritten. writeValues serves the sheet's
 * final write and stores the fields into a section that its caller has opened.
 */
#include "page5.h"

#include "productlogging.h"
#include "registrysection.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr const char* kNorvanePath = "Software\\Kelvor Zoruda, Inc\\Norvane\\";

} // namespace

CPage5::CPage5(QWidget* parent)
    : CPropertyPage("Norvane", parent), ctrl1057_(named(new QLabel("Logfile Name:"), "ctrl1057")),
      ctrl1058_(named(new QLineEdit, "ctrl1058")),
      ctrl1059_(named(new QLabel("Application Log Level:"), "ctrl1059")),
      ctrl1060_(named(new QLineEdit, "ctrl1060")), ctrl1061_(nullptr),
      ctrl1062_(named(new QCheckBox("Enable Logging"), "ctrl1062")),
      ctrl1055_(named(new QLabel("Select language:"), "ctrl1055")),
      ctrl1056_(named(new QComboBox, "ctrl1056")),
      ctrl1040_(named(new QCheckBox("Wireless Data Modem"), "ctrl1040")) {
    // Read-only stops typing but not key events, so Up and Down still reach the event filter that
    // the up-down control puts on this edit.
    ctrl1060_->setReadOnly(true);
    ctrl1061_ = named(new UpDown(ctrl1060_, this), "ctrl1061");
    ctrl1062_->setLayoutDirection(Qt::RightToLeft);
    addSorted(ctrl1056_, {"English"});
    // Qt selects the first entry when items go into an empty list. Undoing that leaves the list
    // blank when the language matches no entry.
    ctrl1056_->setCurrentIndex(-1);

    auto* general = named(new QGroupBox("Norvane General Program Configuration"), "ctrl1053");
    auto* grid = new QGridLayout(general);
    grid->addWidget(ctrl1057_, 0, 0);
    grid->addWidget(ctrl1058_, 0, 1, 1, 2);
    grid->addWidget(ctrl1059_, 1, 0);
    grid->addWidget(ctrl1060_, 1, 1);
    grid->addWidget(ctrl1061_, 1, 2);
    grid->addWidget(ctrl1062_, 2, 0);
    auto* languages = named(new QGroupBox("Languages"), "ctrl1052");
    auto* lang = new QGridLayout(languages);
    lang->addWidget(ctrl1055_, 0, 0);
    lang->addWidget(ctrl1056_, 0, 1);
    auto* wireless = named(new QGroupBox("Wireless Communication"), "ctrl1054");
    auto* wl = new QVBoxLayout(wireless);
    wl->addWidget(ctrl1040_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(languages);
    layout->addWidget(wireless);
    layout->addStretch();

    // These signals come from user actions only. setText and setChecked don't raise them, so
    // filling the controls in showFields leaves the page unmodified.
    auto mark = [this] { SetModified(true); };
    connect(ctrl1062_, &QCheckBox::clicked, this, mark);
    connect(ctrl1040_, &QCheckBox::clicked, this, mark);
    connect(ctrl1058_, &QLineEdit::textEdited, this, mark);
    connect(ctrl1061_, &UpDown::stepped, this, mark);
}

void CPage5::showFields() {
    selectByPrefix(ctrl1056_, language);
    ctrl1060_->setText(QString::number(logLevel));
    ctrl1058_->setText(logFileName);
    ctrl1062_->setChecked(enableLogging != 0);
    ctrl1040_->setChecked(wirelessDataModem != 0);
}

void CPage5::takeFields() {
    language = ctrl1056_->currentText();
    logLevel = ctrl1060_->text().toInt();
    logFileName = ctrl1058_->text();
    // showFields ticks the box for any non-zero flag, so a loaded 2 comes back from here as 1.
    enableLogging = ctrl1062_->isChecked() ? 1 : 0;
    wirelessDataModem = ctrl1040_->isChecked() ? 1 : 0;
}

void CPage5::OnInitDialog() {
    showFields();
    // Log levels run from 0 to 3; without this the control would step up to its default limit of
    // 100.
    ctrl1061_->setRange(0, 3);
    CRegistrySection section;
    std::int32_t installed = 0;
    if (section.Open(kNorvanePath) == 0 && section.GetInt(installed, "Installed") == 0 &&
        installed != 0) {
        // The up-down control isn't among the LoggingControls, so the returned flag decides
        // separately whether it is enabled or hidden.
        const bool level = enableLoggingControls(
            section, {ctrl1062_, ctrl1060_, ctrl1059_, ctrl1058_, ctrl1057_, ctrl1056_, ctrl1055_});
        if (level) {
            ctrl1061_->setPos(logLevel);
            ctrl1061_->setEnabled(true);
        } else {
            ctrl1061_->hide();
        }
        ctrl1040_->setEnabled(present(section, "Wireless Data Modem"));
        section.Close();
    }
    showFields();
}

void CPage5::OnApply() {
    // Taken before the section is opened, so the fields match the controls even when the key
    // doesn't open.
    takeFields();
    CRegistrySection section;
    if (section.Open(kNorvanePath) == 0) {
        writeLoggingValues(section, {enableLogging, logLevel, logFileName, language}, true);
        if (present(section, "Wireless Data Modem")) {
            section.WriteInt(wirelessDataModem, "Wireless Data Modem");
        }
        section.Close();
    }
    SetModified(false);
}

// Reads the fields and not the controls, so an edit counts here only once takeFields has run.
// Passing false also adds values that the section lacks.
void CPage5::writeValues(const CRegistrySection& section) const {
    writeLoggingValues(section, {enableLogging, logLevel, logFileName, language}, false);
    section.WriteInt(wirelessDataModem, "Wireless Data Modem");
}

/*
 * Edits one program's log file name, log level, logging switch and language. OnInitDialog shows
 * the fields and sets up the controls from the registry section, and OnApply reads the controls
 * back and saves them. The shared logging helpers do the registry work, so this page mainly moves
 * values between its fields and controls.
 */
#include "page2.h"

#include "productlogging.h"
#include "registrysection.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr const char* kRavororPath = "Software\\Kelvor Zoruda, Inc\\Ravoror Software\\";

} // namespace

CPage2::CPage2(QWidget* parent)
    : CPropertyPage("Ravoror Software", parent),
      ctrl1064_(named(new QLabel("Logfile Name:"), "ctrl1064")),
      ctrl1063_(named(new QLineEdit, "ctrl1063")),
      ctrl1066_(named(new QLabel("Application Log Level:"), "ctrl1066")),
      ctrl1065_(named(new QLineEdit, "ctrl1065")), ctrl1006_(nullptr),
      ctrl1067_(named(new QCheckBox("Enable Logging"), "ctrl1067")),
      ctrl1068_(named(new QLabel("Select Languages:"), "ctrl1068")),
      ctrl1069_(named(new QComboBox, "ctrl1069")) {
    // The level cannot be typed, only stepped, so the user cannot enter text that toInt in
    // takeFields would turn into 0.
    ctrl1065_->setReadOnly(true);
    ctrl1006_ = named(new UpDown(ctrl1065_, this), "ctrl1006");
    ctrl1067_->setLayoutDirection(Qt::RightToLeft);
    addSorted(ctrl1069_, {"English"});
    ctrl1069_->setCurrentIndex(-1);

    auto* general = new QGroupBox("Ravoror Software General Program Configuration");
    auto* grid = new QGridLayout(general);
    grid->addWidget(ctrl1064_, 0, 0);
    grid->addWidget(ctrl1063_, 0, 1, 1, 2);
    grid->addWidget(ctrl1066_, 1, 0);
    grid->addWidget(ctrl1065_, 1, 1);
    grid->addWidget(ctrl1006_, 1, 2);
    grid->addWidget(ctrl1067_, 2, 0);
    auto* languages = new QGroupBox("Languages");
    auto* lang = new QGridLayout(languages);
    lang->addWidget(ctrl1068_, 0, 0);
    lang->addWidget(ctrl1069_, 0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(languages);
    layout->addStretch();

    auto mark = [this] { SetModified(true); };
    connect(ctrl1067_, &QCheckBox::clicked, this, mark);
    connect(ctrl1063_, &QLineEdit::textEdited, this, mark);
    connect(ctrl1006_, &UpDown::stepped, this, mark);
}

void CPage2::showFields() {
    selectByPrefix(ctrl1069_, language);
    ctrl1063_->setText(logFileName);
    ctrl1065_->setText(QString::number(logLevel));
    ctrl1067_->setChecked(enableLogging != 0);
}

void CPage2::takeFields() {
    language = ctrl1069_->currentText();
    logFileName = ctrl1063_->text();
    logLevel = ctrl1065_->text().toInt();
    enableLogging = ctrl1067_->isChecked() ? 1 : 0;
}

void CPage2::OnInitDialog() {
    showFields();
    ctrl1006_->setRange(1, 3);
    CRegistrySection section;
    std::int32_t installed = 0;
    // The conditions run from left to right, so "Installed" is read only from a section that did
    // open, and a value of 0 leaves the controls as the constructor made them.
    if (section.Open(kRavororPath) == 0 && section.GetInt(installed, "Installed") == 0 &&
        installed != 0) {
        const bool level = enableLoggingControls(
            section, {ctrl1067_, ctrl1065_, ctrl1066_, ctrl1063_, ctrl1064_, ctrl1069_, ctrl1068_});
        // The stepper is not in the list passed to the helper, so it has to follow the returned
        // flag to stay in step with the level box.
        ctrl1006_->setEnabled(level);
        section.Close();
    }
    showFields();
}

void CPage2::OnApply() {
    takeFields();
    CRegistrySection section;
    if (section.Open(kRavororPath) == 0) {
        // The values are matched by position. The first two are both int, so swapping them would
        // still compile and would save the level as the switch. The final true is what sets this
        // call apart from writeValues, which passes false.
        writeLoggingValues(section, {enableLogging, logLevel, logFileName, language}, true);
        section.Close();
    }
    showFields();
    SetModified(false);
}

void CPage2::writeValues(const CRegistrySection& section) const {
    writeLoggingValues(section, {enableLogging, logLevel, logFileName, language}, false);
}

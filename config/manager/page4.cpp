/*
 * Edits the end-of-line settings: the plant line, file transfer values, data folder and printing.
 * Choosing a plant line copies that line's defaults from a fixed table into the fields and refills
 * the account list. The line, account and printing fields are updated by their handlers at once,
 * while the text boxes are read by takeFields when the page is applied or a folder is picked.
 * OnApply then writes the fields to the registry.
 */
#include "page4.h"

#include "dirdlg.h"
#include "registrysection.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kEolPath = "Software\\Kelvor Zoruda, Inc\\EOL\\";

// The radio buttons in the order the page shows them, by location.
constexpr int kShownOrder[] = {2, 5, 3, 4, 6, 8, 9, 1, 7};

} // namespace

// A line is found at index location - 1, so the rows must stay in order of location without gaps:
// location 5 is row 4, Quedham Final. The table is built on the first call and shared afterwards,
// which makes the returned reference valid for the rest of the run.
const std::array<PlantLine, 9>& plantLines() {
    static const std::array<PlantLine, 9> lines = {{
        {1, "ctrl1013", "Brellin", "ftp_brellinC.tak", {"GXP34"}, "06:00", 1},
        {2, "ctrl1014", "Quedham", "ftp_quedhamW.tak", {"GXP26"}, "06:10", 1},
        {3, "ctrl1015", "Torvix G Line", "ftp_torvixG.tak", {"HQD73"}, "06:20", 1},
        {4, "ctrl1046", "Torvix H Line", "ftp_torvixH.tak", {"GXP30"}, "06:30", 1},
        {5, "ctrl1048", "Quedham Final", "ftp_quedhamFinal.tak", {"GXP27", "GXP28"}, "06:40", 0},
        {6,
         "ctrl1049",
         "Torvix Final",
         "ftp_torvixFinal.tak",
         {"GXP31", "GXP32", "GXP33"},
         "07:00",
         0},
        {7, "ctrl1051", "Brellin Final", "ftp_brellinFinal.tak", {"GXP35"}, "05:30", 0},
        {8, "ctrl1072", "Ostrel Z Line", "ftp_ostrelZ.tak", {"GXP26"}, "05:40", 1},
        {9, "ctrl1073", "Ostrel Final", "ftp_ostrelFINAL.tak", {"GXP28"}, "05:50", 0},
    }};
    return lines;
}

CPage4::CPage4(QWidget* parent)
    : CPropertyPage("EOL", parent), ctrl1037_(named(new QCheckBox("Enable Printing"), "ctrl1037")),
      ctrl1007_(named(new QComboBox, "ctrl1007")), ctrl1022_(named(new QLabel, "ctrl1022")),
      ctrl1016_(named(new QLineEdit, "ctrl1016")), ctrl1008_(named(new QLineEdit, "ctrl1008")),
      ctrl1006_(named(new QLineEdit, "ctrl1006")), ctrl1005_(named(new QLineEdit, "ctrl1005")) {
    auto* browse = named(new QPushButton("Browse"), "ctrl1011");
    auto* plants = new QButtonGroup(this);
    auto* general = new QGroupBox("General");
    auto* grid = new QGridLayout(general);
    grid->addWidget(new QLabel("Plant Location:"), 0, 0);
    int row = 1;
    // The order affects only where a button appears. Its id, its slot in plantRadios_ and its
    // handler all use the location, so location 2 is shown first but sits in slot 1. A location
    // left out of kShownOrder would have no button in its slot, which OnInitDialog and OnPlantLine
    // rely on.
    for (int location : kShownOrder) {
        const PlantLine& line = plantLines()[static_cast<std::size_t>(location - 1)];
        auto* radio = named(new QRadioButton(line.caption), line.radioName);
        plants->addButton(radio, location);
        plantRadios_[static_cast<std::size_t>(location - 1)] = radio;
        grid->addWidget(radio, row++, 0);
        // The location is captured by value, since the loop variable is gone by the time of a
        // click.
        connect(radio, &QRadioButton::clicked, this, [this, location] {
            SetModified(true);
            OnPlantLine(location);
        });
    }
    grid->addWidget(ctrl1037_, row++, 0);
    grid->addWidget(new QLabel("Data File Location:"), row, 0);
    grid->addWidget(ctrl1016_, row, 1);
    grid->addWidget(browse, row++, 2);
    auto* ftpLogLabel = new QLabel("FTP Logfile Name:");
    // The box is hidden but still in use: showFields and takeFields pass the log file name through
    // it, so the stored name survives an Apply.
    ftpLogLabel->hide();
    ctrl1005_->hide();
    grid->addWidget(ftpLogLabel, row, 0);
    grid->addWidget(ctrl1005_, row++, 1);
    grid->addWidget(new QLabel("EOL Version:"), row, 0);
    grid->addWidget(ctrl1022_, row++, 1);
    auto* ftp = new QGroupBox("File Transfer Protocol");
    auto* ftpGrid = new QGridLayout(ftp);
    ftpGrid->addWidget(new QLabel(" Takfile:"), 0, 0);
    ftpGrid->addWidget(ctrl1006_, 0, 1);
    ftpGrid->addWidget(new QLabel("User ID:"), 1, 0);
    ftpGrid->addWidget(ctrl1007_, 1, 1);
    ftpGrid->addWidget(new QLabel("Time of Day:"), 2, 0);
    ftpGrid->addWidget(ctrl1008_, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(ftp);
    layout->addStretch();

    auto mark = [this] { SetModified(true); };
    connect(ctrl1007_, &QComboBox::activated, this, [this, mark] {
        mark();
        OnSelchangeUserId();
    });
    connect(ctrl1037_, &QCheckBox::clicked, this, [this, mark] {
        mark();
        OnEnablePrinting();
    });
    connect(browse, &QPushButton::clicked, this, [this, mark] {
        mark();
        OnBrowseEolFiles();
    });
    for (QLineEdit* edit : {ctrl1016_, ctrl1008_, ctrl1006_, ctrl1005_}) {
        connect(edit, &QLineEdit::textEdited, this, mark);
    }
}

void CPage4::showFields() {
    ctrl1022_->setText(version);
    ctrl1016_->setText(eolFileLocation);
    ctrl1008_->setText(eolFtpTimeOfDay);
    ctrl1006_->setText(eolFtpTakfile);
    ctrl1005_->setText(ftpLogFileName);
}

void CPage4::takeFields() {
    version = ctrl1022_->text();
    eolFileLocation = ctrl1016_->text();
    eolFtpTimeOfDay = ctrl1008_->text();
    eolFtpTakfile = ctrl1006_->text();
    ftpLogFileName = ctrl1005_->text();
}

void CPage4::fillUserIds(const PlantLine& line) {
    ctrl1007_->clear();
    ctrl1007_->addItems(line.userIds);
    // The first entry that begins with the stored account, searched from the second entry
    // round to the first; none: the first entry.
    const int count = ctrl1007_->count();
    int chosen = 0;
    // With GXP31, GXP32 and GXP33 listed and GXP33 stored, k = 1 tries row 1, k = 2 tries row 2
    // and stops there. k = 3 would wrap round to row 0. An empty list skips the loop, so the
    // remainder is never taken with 0.
    for (int k = 1; k <= count; ++k) {
        int i = k % count;
        if (ctrl1007_->itemText(i).startsWith(eolFtpUserId, Qt::CaseInsensitive)) {
            chosen = i;
            break;
        }
    }
    ctrl1007_->setCurrentIndex(chosen);
}

void CPage4::OnInitDialog() {
    showFields();
    ctrl1037_->setChecked(printerInstalled == 1);
    // The check guards both array accesses below. A stored location outside 1 to 9 selects no
    // plant line and leaves the account list empty.
    if (plantLocation >= 1 && plantLocation <= 9) {
        const PlantLine& line = plantLines()[static_cast<std::size_t>(plantLocation - 1)];
        fillUserIds(line);
        plantRadios_[static_cast<std::size_t>(plantLocation - 1)]->setChecked(true);
    }
    showFields();
}

void CPage4::OnPlantLine(int location) {
    const PlantLine& line = plantLines()[static_cast<std::size_t>(location - 1)];
    eolFtpTakfile = line.takfile;
    plantLocation = location;
    // The previous account is still in eolFtpUserId here, so it is kept if the new line also has
    // it. Going from Ostrel Final to Quedham Final keeps GXP28, while coming from Quedham with
    // GXP26 finds no match and gives GXP27. The field can be read from the list only after this
    // call.
    fillUserIds(line);
    eolFtpUserId = ctrl1007_->currentText();
    eolFtpTimeOfDay = line.timeOfDay;
    // The line's own printing default replaces whatever the user had ticked, so the box has to be
    // set again to match.
    printerInstalled = line.printerInstalled;
    ctrl1037_->setChecked(printerInstalled == 1);
    plantRadios_[static_cast<std::size_t>(location - 1)]->setChecked(true);
    showFields();
}

void CPage4::OnSelchangeUserId() {
    eolFtpUserId = ctrl1007_->currentText();
}

void CPage4::OnEnablePrinting() {
    printerInstalled = ctrl1037_->isChecked() ? 1 : 0;
}

void CPage4::OnBrowseEolFiles() {
    takeFields();
    CDirDlg picker;
    picker.SetInitDirectory(eolFileLocation);
    picker.SetCreateFlag(1);
    if (picker.DoModal() == 1) {
        eolFileLocation = picker.GetSelectedDirectory();
        showFields();
    }
}

// The version is left out because the page only displays it. The line, account and printing values
// come straight from the fields that the handlers keep up to date.
void CPage4::writeValues(const CRegistrySection& section) const {
    section.WriteString(eolFileLocation, "EOL File Location");
    section.WriteInt(plantLocation, "Plant Location");
    section.WriteString(eolFtpTakfile, "EOL FTP Takfile");
    section.WriteString(eolFtpTimeOfDay, "EOL FTP Time of Day");
    section.WriteString(eolFtpUserId, "EOL FTP User ID");
    section.WriteString(ftpLogFileName, "FTP Log File Name");
    section.WriteInt(printerInstalled, "Printer Installed");
}

void CPage4::OnApply() {
    // Brings typed text into the fields first, because writeValues saves the fields and does not
    // look at the controls.
    takeFields();
    CRegistrySection section;
    if (section.Open(kEolPath) == 0) {
        writeValues(section);
        section.Close();
    }
    showFields();
    SetModified(false);
}

/*
 * Shows the vehicle controller's four fault records as grid columns and prints, saves or clears
 * them. The first activation puts the link on, reads the mode byte and then the record table,
 * decodes and sorts the records, and fills the grid in display order. Printing and saving build
 * their pages from the grid's cells, not from the records, so they follow what is on the screen,
 * also after a clear. The link stays on until leave(), which Back and unloading share.
 */
#include "diagnostics/shell/frmfltrpt.h"

#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"
#include "diagnostics/shell/textprint.h"

#include "session/dalform.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "codec/cp1252.h"
#include "forms/dialogs.h"
#include "forms/help.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <fstream>
#include <initializer_list>
#include <vector>

namespace tvx3 {

namespace {

// One caption column, four record columns and three narrow separators between the records; the
// separators' cells are never filled.
constexpr int GridColumns = 8;
constexpr std::array<int, GridColumns> ColumnWidths = {2000, 2500, 45, 2500, 45, 2500, 45, 2500};
const QString Caption = "Ravoror Fault Reporter";

// Display columns 0 to 3 fall on grid columns 1, 3, 5 and 7, past the captions and the separators.
int recordGridColumn(int c) {
    return 2 * c + 1;
}

QPushButton* commandButton(const char* name, const QString& caption) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setFixedSize(platform::twipsToPixels(2085), platform::twipsToPixels(495));
    return b;
}

void printError() {
    platform::MsgBox("An error occurred while attempting to Print.  Make sure printer is on line "
                     "and ready, then try again.");
}

} // namespace

frmFltRpt::frmFltRpt(MDIMain& main)
    : Screen(main), cmdPrint_(commandButton("cmdPrint", "Print")),
      cmdSave_(commandButton("cmdSave", "Save")),
      cmdClear_(commandButton("cmdClear", "Clear Fault Reporter")),
      cmdBack_(commandButton("cmdBack", "Back")),
      gdFaultInfo_(new QTableWidget(static_cast<int>(FaultReportRows), GridColumns)),
      lblInvalid_(new QLabel) {
    setObjectName("frmFltRpt");
    setWindowTitle(Caption);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    lblInvalid_->setObjectName("lblInvalid");
    lblInvalid_->setWordWrap(true);
    lblInvalid_->setFixedSize(platform::twipsToPixels(4935), platform::twipsToPixels(735));
    lblInvalid_->hide();
    buttons->addWidget(lblInvalid_);
    for (QPushButton* b : {cmdPrint_, cmdSave_, cmdClear_, cmdBack_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    // The row gets its owner here, and with it the label and the buttons get this screen as their
    // parent.
    layout->addLayout(buttons);
    gdFaultInfo_->setObjectName("gdFaultInfo");
    gdFaultInfo_->horizontalHeader()->hide();
    gdFaultInfo_->horizontalHeader()->setMinimumSectionSize(0); // the narrow separator columns
    gdFaultInfo_->verticalHeader()->hide();
    gdFaultInfo_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gdFaultInfo_->setMinimumSize(platform::twipsToPixels(9375), platform::twipsToPixels(5775));
    layout->addWidget(gdFaultInfo_, 1);
    connect(cmdPrint_, &QPushButton::clicked, this, &frmFltRpt::cmdPrint_Click);
    connect(cmdSave_, &QPushButton::clicked, this, &frmFltRpt::cmdSave_Click);
    connect(cmdClear_, &QPushButton::clicked, this, &frmFltRpt::cmdClear_Click);
    connect(cmdBack_, &QPushButton::clicked, this, &frmFltRpt::cmdBack_Click);
    platform::setHelpContextId(this, 231);
}

void frmFltRpt::Form_Activate() {
    // Later activations must not put the link on again or replace what the grid shows. The flag is
    // set before the first read, so a failed read is not repeated either.
    if (activated_)
        return;
    activated_ = true;
    const Wait reading(*this);
    linkOn_.emplace(std::initializer_list<std::uint8_t>{session::EecuMid, session::VecuMid});
    std::array<std::uint8_t, 1> mode{};
    // On failure modeByte_ stays empty, and cmdClear_Click then leaves the mode byte alone.
    if (session::ReadRamMonitor(FaultReportModeEntry, 1, mode) != 0) {
        main().setmessage("Failed to read fault report mode");
        return;
    }
    modeByte_ = mode[0];
    ProgramData& d = programData();
    // Bit 0 selects history mode, and bit 7 tells whether history data is recorded. 0x81 goes on
    // to load the records, 0x01 leaves just the notice and the Back button, and with bit 0 clear
    // bit 7 is not looked at.
    if (mode[0] & 0x01) {
        d.FltRptMode = 0;
        setWindowTitle(Caption + " - History Mode");
        if (!(mode[0] & 0x80)) {
            lblInvalid_->setText("No Faults recorded, No Fault Report Data Available");
            lblInvalid_->show();
            for (QWidget* w :
                 {static_cast<QWidget*>(gdFaultInfo_), static_cast<QWidget*>(cmdPrint_),
                  static_cast<QWidget*>(cmdSave_), static_cast<QWidget*>(cmdClear_)})
                w->hide();
            return;
        }
    } else {
        d.FltRptMode = 1;
        setWindowTitle(Caption + " - Occurrence Mode");
        lblInvalid_->hide();
    }
    LoadFaultReportRecords();
    for (int c = 0; c < static_cast<int>(FaultReportRecords); ++c)
        ShowRecordColumn(order_[static_cast<std::size_t>(c)], c);
}

// The controller tells which table holds the records, so that number is read first. When either
// read fails, records_ keeps its default entries with MID 0 and time 0, and the columns show the
// no-valid-data texts. After a failure of the first read order_ is still all zeros, which points
// the four columns at record 0, as empty as the others.
void frmFltRpt::LoadFaultReportRecords() {
    for (int c = 0; c < GridColumns; ++c)
        gdFaultInfo_->setColumnWidth(
            c, platform::twipsToPixels(ColumnWidths[static_cast<std::size_t>(c)]));
    setColumn(0, RowCaptions(unitNames()));

    std::array<std::uint8_t, 1> table{};
    if (session::ReadRamMonitor(FaultReportTableEntry, 1, table) != 0) {
        main().setmessage("Failed to get table number - Ravoror fault report");
        return;
    }
    std::array<std::uint8_t, FaultReportDataSize> data{};
    if (session::ReadVecuTable(table[0], 2, static_cast<int>(data.size()), data) != 0) {
        main().setmessage("Failed to read fault report data");
    } else {
        // Record r starts at byte r * 40 of the data, so record 3 takes bytes 120 to 159, the last
        // of the 160.
        for (std::size_t r = 0; r < FaultReportRecords; ++r)
            records_[r] =
                DecodeFaultReportRecord(std::span<const std::uint8_t, FaultReportRecordSize>(
                    data.data() + r * FaultReportRecordSize, FaultReportRecordSize));
        for (DecodedFaultRecord& record : records_) {
            SwitchStatusText(record);
            DecodeFaultedValues(record);
        }
    }
    order_ = SortRecordsByTime(records_);
}

// A record with MID 0 names no fault. In occurrence mode it counts as empty; in history mode it is
// empty only when its time is 0 too, and otherwise its snapshot is shown without a fault
// description. Other MIDs get the full column with the dictionary texts.
void frmFltRpt::ShowRecordColumn(int record, int column) {
    const DecodedFaultRecord& r = records_[static_cast<std::size_t>(record)];
    const int gridColumn = recordGridColumn(column);
    const bool occurrence = programData().FltRptMode == 1;
    if (r.mid == 0 && (occurrence || r.time == 0))
        setColumn(gridColumn, NoValidDataColumn());
    else if (r.mid == 0)
        setColumn(gridColumn, RecordColumn(r, {}, unitFactors(), true));
    else
        setColumn(gridColumn, RecordColumn(r, GetDataDictStuff(r), unitFactors(), false));
}

void frmFltRpt::setColumn(int gridColumn, const GridColumn& texts) {
    for (std::size_t row = 0; row < texts.size(); ++row) {
        auto* item = new QTableWidgetItem(QString::fromStdString(texts[row]));
        // The table takes ownership of the item and deletes the one it replaces, so a column can
        // be refilled without cleaning up first.
        gdFaultInfo_->setItem(static_cast<int>(row), gridColumn, item);
    }
}

QString frmFltRpt::cell(int row, int column) const {
    const QTableWidgetItem* item = gdFaultInfo_->item(row, column);
    // A cell that was never filled has no item and reads as empty text.
    return item ? item->text() : QString();
}

// Pages count from 1 and display columns from 0: page 4 reads display column 3, which is grid
// column 7.
std::string frmFltRpt::page(int n, bool printed) const {
    GridColumn captions;
    GridColumn column;
    for (std::size_t row = 0; row < FaultReportRows; ++row) {
        captions[row] = cell(static_cast<int>(row), 0).toStdString();
        column[row] = cell(static_cast<int>(row), recordGridColumn(n - 1)).toStdString();
    }
    const ProgramData& d = programData();
    const ReportHeader header{d.ChassisSerialNumber, d.VehicleVIN,
                              session::sessionState().VecuSoftwareVersion};
    return ReportPage(header, captions, column, n, printed);
}

void frmFltRpt::cmdPrint_Click() {
    // The pages come as Windows-1252 bytes and must become UTF-8 before QString can take them;
    // saving writes the bytes unchanged.
    if (!printTextPages(this, 4, [this](int n) {
            return QString::fromStdString(platform::cp1252ToUtf8(page(n, true)));
        }))
        printError();
}

void frmFltRpt::cmdSave_Click() {
    const QString name =
        QString::fromStdString(FaultReporterFileName(programData().ChassisSerialNumber));
    // The overwrite question is asked below, once.
    const QString chosen = platform::getSaveFileName(this, "Save", QDir::home().filePath(name),
                                                     "Fault Reporter Files (*.frd);;All Files (*)",
                                                     platform::Overwrite::CallerAsks);
    if (chosen.isEmpty())
        return;
    if (QFileInfo::exists(chosen) &&
        platform::MsgBox("The file " + chosen + " already exists. Do you wish to overwrite it?",
                         "Save", platform::MsgBoxButtons::YesNo) != platform::MsgBoxResult::Yes)
        return;
    std::string text;
    for (int n = 1; n <= 4; ++n)
        text += page(n, false);
    // Binary mode keeps the pages' CR LF as it is; text mode on Windows would turn it into CR CR
    // LF.
    std::ofstream out(chosen.toStdString(), std::ios::binary | std::ios::trunc);
    if (!out)
        return;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the last buffered bytes, so the check has to follow it to notice a write
    // that fails only then.
    out.close();
    if (!out)
        return;
    platform::MsgBox("Fault Reporter data saved.");
}

void frmFltRpt::cmdClear_Click() {
    const Wait clearing(*this);
    // The reset comes first: when it fails, neither the mode byte nor the grid is touched.
    if (!session::Reset_Trip_Info(1, 5)) {
        main().setmessage("Failed to clear fault reporter");
        return;
    }
    bool complete = true;
    if (modeByte_) {
        // The mode byte as the controller holds it now: the configuration may have changed
        // since the screen opened.
        std::array<std::uint8_t, 1> mode{};
        if (session::ReadRamMonitor(FaultReportModeEntry, 1, mode) != 0) {
            main().setmessage("Failed to read fault report mode");
            return;
        }
        if (mode[0] & 0x01) {
            std::array<std::uint8_t, 1> table{};
            if (session::ReadRamMonitor(UnprotectedDataEntry, 1, table) != 0) {
                main().setmessage("Failed to read table number - unprotected data");
                return;
            }
            // Only bit 7 is dropped: 0x81 becomes 0x01, so the mode stays history with no data
            // recorded.
            const std::array<std::uint8_t, 1> cleared{static_cast<std::uint8_t>(mode[0] & 0x7F)};
            if (session::WriteVecuTable(table[0], 4, 1, cleared) != 0) {
                main().setmessage("Failed to clear MSB of fault mode");
                // The records are already reset at this point, so the grid is still emptied; only
                // the confirmation is withheld.
                complete = false;
            }
        }
    }
    // The controller's records are gone.
    for (int c = 0; c < static_cast<int>(FaultReportRecords); ++c)
        setColumn(recordGridColumn(c), NoValidDataColumn());
    if (complete)
        platform::MsgBox("Fault Reporter is cleared.  It is recommended that you clear ECU fault "
                         "tables so that they and the fault reporter stay synchronized.",
                         "ATTENTION");
}

// Back and Form_Unload both come here. The flag makes a second call do nothing, so the main
// window's message is not blanked again.
void frmFltRpt::leave() {
    if (left_)
        return;
    left_ = true;
    linkOn_.reset();
    main().setmessage("");
}

void frmFltRpt::Form_Unload() {
    leave();
}

void frmFltRpt::cmdBack_Click() {
    // The link goes off before the calling screen is loaded and wakes the controllers again.
    leave();
    hide();
    if (programData().FltRptCaller == 7)
        main().showActFaults();
    else
        main().showDefaultController();
}

} // namespace tvx3

/*
 * Reads the maintenance data from both controllers, builds one log text from it, and shows and
 * saves that same text. The first activation and the return from the reset dialog both go through
 * load(), which holds the buttons and the link while Load_Data does the reading. text_ stays in
 * Windows-1252 and is converted only for display, so a save uses the bytes the screen was filled
 * from.
 */
#include "diagnostics/records/vehiclemaintenance.h"

#include "diagnostics/records/logfile.h"
#include "diagnostics/records/maintreads.h"
#include "diagnostics/records/maintreset.h"
#include "diagnostics/records/recordtext.h"
#include "diagnostics/shell/faultreport.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"
#include "diagnostics/shell/registerscreens.h"

#include "session/dalform.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "codec/cp1252.h"
#include "forms/dialogs.h"
#include "forms/help.h"
#include "forms/msgbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tvx3::records {

namespace {

constexpr int ResetHelpContext = 181;
constexpr int SaveHelpContext = 185;
constexpr const char* Prompt = "Select your choice";

QPushButton* maintenanceButton(QWidget* parent, const char* name, const char* caption, int top) {
    auto* b = placed<QPushButton>(parent, name, {240, top, 1335, 450});
    b->setText(caption);
    return b;
}

// QString::fromStdString expects UTF-8, so bytes above 127 would be garbled without the
// conversion.
QString maintenanceText(const std::string& bytes) {
    return QString::fromStdString(platform::cp1252ToUtf8(bytes));
}

} // namespace

VehicleMaintenance::VehicleMaintenance(MDIMain& main) : Screen(main) {
    setObjectName("VehicleMaintenance");
    Text1_ = recordText(this, {0, 0, 7575, 6375}, 8.25);
    auto* frame = placed<QWidget>(this, "ButtonFrame", {7680, 0, 1815, 6375});
    Pause_ = maintenanceButton(frame, "Pause", "Reset", 360);
    Save_ = maintenanceButton(frame, "Save", "Save", 960);
    Back_ = maintenanceButton(frame, "Back", "Back", 2400);
    setHint(Back_, "Back");
    setHint(Pause_, "Reset");
    setHint(Save_, "Save", SaveHelpContext);
    setColumns(Text1_, frame);
    connect(Pause_, &QPushButton::clicked, this, &VehicleMaintenance::Pause_Click);
    connect(Save_, &QPushButton::clicked, this, &VehicleMaintenance::Save_Click);
    connect(Back_, &QPushButton::clicked, this, &VehicleMaintenance::Back_Click);
}

void VehicleMaintenance::Form_Activate() {
    if (activated_)
        return;
    // Set before load(), so an activation arriving during the read returns at once instead of
    // starting a second one.
    activated_ = true;
    programData().PromptText = Prompt;
    main().setmessage(Prompt);
    load();
}

void VehicleMaintenance::load() {
    const std::vector<QPushButton*> held{Save_, Pause_, Back_};
    for (QPushButton* b : held)
        b->setEnabled(false);
    {
        // Locals are destroyed in reverse order: linkOn ends first, then the wait, and both are
        // over before the buttons come back.
        const Wait reading(*this);
        const session::LinkOn linkOn{session::EecuMid, session::VecuMid};
        Load_Data();
    }
    for (QPushButton* b : held)
        b->setEnabled(true);
}

void VehicleMaintenance::Load_Data() {
    MaintenanceLoad load = readMaintenance(softwareStep());
    // This flag comes from the program data, not from the controllers, and must be filled in
    // before the log is built.
    load.readings.pocChanged = programData().PocChanged;
    text_ = maintenanceText(maintenanceLog(load.readings, unitNames(), unitFactors()));
    Text1_->setPlainText(maintenanceText(text_));
    // An incomplete read is still shown and can be saved; only the status line tells the user.
    if (!load.complete)
        main().setmessage(MaintenanceReadFailed);
}

void VehicleMaintenance::Pause_Click() {
    {
        MaintReset dialog(main(), this);
        // The result of the dialog is not looked at, so the log is read again even when nothing
        // was reset.
        dialog.exec();
    }
    platform::setHelpContextId(this, ResetHelpContext);
    load();
}

void VehicleMaintenance::Save_Click() {
    saveLogFile(this, text_, ".MTN", "Maint Files (*.mtn);;All Files (*)");
}

void VehicleMaintenance::Back_Click() {
    // The menu comes back as it was left, the status line empty.
    MDIMain& window = main();
    // Nothing of this screen is used from here on, so the steps do not depend on it outliving the
    // change. Clearing the message last also removes one set while the menu opens.
    window.open(shell::DiagnosticTools);
    window.setmessage("");
}

} // namespace tvx3::records

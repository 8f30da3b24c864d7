/*
 * Builds a screen of one text box and a Back button, and fills the box the first time it is
 * activated. The activation links on to both controllers, loads their histories as one text and
 * puts a load failure on the status line. Back clears that line and opens the diagnostic tools.
 */
#include "diagnostics/records/vehiclehistory.h"

#include "diagnostics/records/historyreads.h"
#include "diagnostics/records/recordtext.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"
#include "diagnostics/shell/registerscreens.h"

#include "session/utility.h"

#include "codec/cp1252.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace tvx3::records {

VehicleHistory::VehicleHistory(MDIMain& main) : Screen(main) {
    setObjectName("VehicleHistory");
    Text1_ = recordText(this, {0, 0, 7575, 6225}, 9);
    auto* frame = placed<QWidget>(this, "ButtonFrame", {7680, 0, 1695, 6255});
    Back_ = placed<QPushButton>(frame, "Back", {120, 240, 1455, 495});
    Back_->setText("Back");
    setHint(Back_, "Back");
    setPromptArea(frame);
    setColumns(Text1_, frame);
    connect(Back_, &QPushButton::clicked, this, &VehicleHistory::Back_Click);
}

void VehicleHistory::Form_Activate() {
    // Set before the reading starts, so a later activation of the same screen object reads nothing
    // again.
    if (activated_)
        return;
    activated_ = true;
    Back_->setEnabled(false);
    {
        const Wait reading(*this);
        const session::LinkOn linkOn{session::EecuMid, session::VecuMid};
        const ProgramData& d = programData();
        const HistoryLoad load = Load_Historys(softwareStep(), d.OtherMakeEngine, d.AdvancedEngine);
        Text1_->setPlainText(QString::fromStdString(platform::cp1252ToUtf8(load.text)));
        if (!load.failure.empty())
            main().setmessage(QString::fromStdString(load.failure));
    }
    // The inner block has ended by here, so the link and the wait are over before Back can be
    // pressed.
    Back_->setEnabled(true);
}

void VehicleHistory::Back_Click() {
    main().setmessage("");
    main().open(shell::DiagnosticTools);
}

} // namespace tvx3::records

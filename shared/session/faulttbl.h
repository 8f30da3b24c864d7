#pragma once

// faulttbl, the stored fault table dialog: a controller's stored diagnostic codes as a text
// list, with "Clear Fault Table" (clears the codes in the controller) and "Cancel". Modal;
// shown by the password access when the controller holds stored codes.

#include "session/faulttablelist.h"

#include <QDialog>

#include <cstdint>

class QPlainTextEdit;
class QPushButton;

namespace session {

class faulttbl : public QDialog {
    Q_OBJECT
public:
    // The dialog for the codes of FaultTableMid = mid.
    faulttbl(FaultTableSource source, std::uint8_t mid, QWidget* parent = nullptr);

    // Shows the dialog modally for mid: true when the technician cleared the fault table.
    static bool showFor(FaultTableSource source, std::uint8_t mid, QWidget* parent = nullptr);

    // Centres the dialog and fills the list (its messages shown as message boxes).
    void Form_Load();

    bool cleared() const { return cleared_; }

    QPlainTextEdit* Text1;
    QPushButton* Command1; // "Clear Fault Table"
    QPushButton* Command2; // "Cancel"

public slots:
    // Clears the controller's codes and closes the dialog.
    void Command1_Click();
    // Closes the dialog; the codes stay.
    void Command2_Click();

private:
    FaultTableSource source_;
    std::uint8_t mid_;
    bool cleared_ = false;
};

} // namespace session

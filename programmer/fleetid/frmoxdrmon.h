#pragma once

// frmOXDRMON, "Show Parameters on OXD": up to ten parameters of the parameter file, in the
// order the dash display's custom page shows them (OxdParameterData). It reads and writes
// with the link the fleet menu opened and leaves it open; no password, confirmation or
// history. Rules without widgets: rmonlist.h.

#include "fleetid/rmonlist.h"

#include <QDialog>
#include <QPointer>

#include <filesystem>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace qwl3::fleetid {

class FrmOxdRmon : public QDialog {
    Q_OBJECT
public:
    // The parameter file beside the program.
    static std::filesystem::path programFile();

    FrmOxdRmon(QWidget* mainWindow, QWidget* hub, std::filesystem::path file = programFile());

    QListWidget* available() const { return available_; }
    QListWidget* chosen() const { return chosen_; }
    QPushButton* cmdAdd() const { return add_; }
    QPushButton* cmdRemove() const { return remove_; }
    QPushButton* cmdSave() const { return save_; }
    QPushButton* cmdCancel() const { return cancel_; }
    // Whether the loading has ended (the table read or its failure reported).
    bool loaded() const { return loaded_; }

    void cmdAdd_Click();
    void cmdRemove_Click();
    void cmdSave_Click();
    void reject() override; // Cancel, Esc, closing the window

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void load();
    std::vector<int> chosenCodes() const;
    void leave();

    std::filesystem::path file_;
    QPointer<QWidget> hub_;
    QListWidget* available_ = nullptr;
    QListWidget* chosen_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    // The entries as read and the chosen list's codes the loading showed: a list the
    // technician left as it was goes back as read.
    std::string readBytes_;
    std::vector<int> loadedCodes_;
    bool started_ = false;
    bool loaded_ = false;
    bool busy_ = false;
    bool left_ = false;
};

} // namespace qwl3::fleetid

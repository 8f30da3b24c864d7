/*
 * Runs a dialog that fills one list from a parameter file and a second from the codes stored in
 * the module, lets the technician copy entries across or remove them, and writes the second list
 * back. The first show starts load through a zero timer; Add, Remove and Save stay disabled until
 * the table read succeeds. busy_ blocks leaving while a session call runs, and left_ marks a
 * dialog already left, so that load stops when it continues after a message box. Save, Cancel and
 * closing the window all end in leave, which brings the hub back.
 */
#include "fleetid/frmoxdrmon.h"

#include "tables/oxdparameterdata.h"

#include "session/dalform.h"

#include "codec/cp1252.h"
#include "forms/help.h"
#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace qwl3::fleetid {

namespace {

namespace OP = tables::OxdParameterData;
using platform::MsgBox;
using platform::MsgBoxButtons;
using platform::MsgBoxIcon;
using platform::twipsToPixels;

// Each list item carries its parameter code under this role; the visible text is only the name, so
// saving reads the codes from here.
constexpr int CodeRole = Qt::UserRole;
constexpr int MaxChosen = OP::EntryCount;

void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                   twipsToPixels(height));
}

QListWidgetItem* item(const QString& name, int code) {
    auto* i = new QListWidgetItem(name);
    i->setData(CodeRole, code);
    return i;
}

QString nameText(const std::string& bytes) {
    return QString::fromStdString(platform::cp1252ToUtf8(bytes));
}

} // namespace

std::filesystem::path FrmOxdRmon::programFile() {
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) /
           RmonFileName;
}

FrmOxdRmon::FrmOxdRmon(QWidget* mainWindow, QWidget* hub, std::filesystem::path file)
    : QDialog(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                              Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      file_(std::move(file)), hub_(hub) {
    setObjectName("frmOXDRMON");
    setWindowTitle("Show Parameters on OXD   (valid  only if OXD installed)");
    place(this, 1485, 1530, 8025, 5880); // from the screen's top left
    // Taken after place, so the size fixed is 8025 by 5880 twips in pixels: 535 by 392 at 15 twips
    // to the pixel.
    setFixedSize(size());
    platform::setHelpContextId(this, 219);

    QFont title = font();
    title.setPointSizeF(9.75);
    title.setBold(true);
    auto* left = new QLabel("List of Available Parameters", this);
    left->setObjectName("lblRMON");
    left->setAlignment(Qt::AlignCenter);
    left->setFont(title);
    place(left, 240, 120, 3495, 375);
    auto* right =
        new QLabel("List of Parameter To Be Displayed on the OXD (choose up to 10)", this);
    right->setObjectName("Label1");
    right->setAlignment(Qt::AlignCenter);
    right->setWordWrap(true);
    right->setFont(title);
    place(right, 5160, 360, 2535, 855);
    for (QLabel* l : {left, right})
        l->setTextFormat(Qt::PlainText);

    available_ = new QListWidget(this);
    available_->setObjectName("lstbxRMON");
    place(available_, 360, 600, 3015, 4155);
    chosen_ = new QListWidget(this);
    chosen_->setObjectName("lstbxOXDRMON");
    place(chosen_, 5160, 1560, 2535, 2205);
    for (QListWidget* list : {available_, chosen_})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);

    const auto button = [this](const char* name, const char* caption, int l, int t, int w) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        place(b, l, t, w, 495);
        return b;
    };
    add_ = button("cmdAdd", "Add ->", 3600, 1800, 1335);
    remove_ = button("cmdRemove", "<- Remove", 3600, 2520, 1335);
    save_ = button("cmdSave", "Save/Exit", 2040, 5160, 1695);
    cancel_ = button("cmdCancel", "Cancel", 4440, 5160, 1695);
    save_->setDefault(true);
    for (QPushButton* b : {add_, remove_, save_})
        b->setEnabled(false);

    connect(add_, &QPushButton::clicked, this, &FrmOxdRmon::cmdAdd_Click);
    connect(remove_, &QPushButton::clicked, this, &FrmOxdRmon::cmdRemove_Click);
    connect(save_, &QPushButton::clicked, this, &FrmOxdRmon::cmdSave_Click);
    connect(cancel_, &QPushButton::clicked, this, &FrmOxdRmon::reject);
}

void FrmOxdRmon::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once, and a second load would append to both lists again.
    // The zero timer lets showEvent return before the reading starts.
    if (!started_) {
        started_ = true;
        QTimer::singleShot(0, this, &FrmOxdRmon::load);
    }
}

void FrmOxdRmon::load() {
    if (left_)
        return;
    // An unreadable file does not end the loading: available_ stays empty, and each nonzero stored
    // code is shown under an unknown name that can be kept or removed.
    const std::optional<RmonFile> file = readRmon(file_);
    if (!file) {
        MsgBox(QString("The parameter file %1 could not be read. Parameters stored in the module "
                       "are shown as unknown and kept.")
                   .arg(QString::fromStdString(file_.string())),
               "Parameter File", MsgBoxButtons::OK, MsgBoxIcon::Exclamation);
    } else {
        for (const RmonParameter& p : file->parameters)
            available_->addItem(item(nameText(p.name), p.code));
        if (file->skipped > 0)
            MsgBox(QString("%1 line(s) of the parameter file %2 were skipped: each line holds a "
                           "name, a comma and a code from 0 to 65535.")
                       .arg(file->skipped)
                       .arg(QString::fromStdString(file_.string())),
                   "Parameter File", MsgBoxButtons::OK, MsgBoxIcon::Exclamation);
    }
    // The dialog may have been left while a message box above was open; then no module read is
    // started.
    if (left_)
        return;
    busy_ = true;
    const session::TableText read = session::Get_From_Table(
        OP::Entry, OP::OxdParameterEntries.offset, tables::width(OP::OxdParameterEntries));
    busy_ = false;
    if (left_)
        return;
    // Set before the result is checked, so loaded_ is true after a failed read too. That is why
    // the click handlers also test whether save_ is enabled.
    loaded_ = true;
    if (!read.ok || read.text.size() < static_cast<std::size_t>(2 * MaxChosen)) {
        MsgBox("The module data could not be read. Nothing can be saved on this screen; press "
               "Cancel to return.",
               "Read Error", MsgBoxButtons::OK, MsgBoxIcon::Exclamation);
        cancel_->setFocus();
        return;
    }
    for (const int code : storedCodes(read.text)) {
        QListWidgetItem* match = nullptr;
        // The search runs to the end, so when the file lists a code twice the later name is shown.
        for (int i = 0; i < available_->count(); ++i) {
            if (available_->item(i)->data(CodeRole).toInt() == code)
                match = available_->item(i);
        }
        if (match)
            chosen_->addItem(item(match->text(), code));
        else if (code != 0) // 0 is an unused entry unless the file lists it
            chosen_->addItem(item(QString::fromStdString(unknownCodeName(code)), code));
    }
    // loadedCodes_ comes from the list shown, not from the bytes, because zeros may have been
    // dropped. Entries 5, 0, 7 appear as 5, 7; saved untouched they match loadedCodes_ and go back
    // as the bytes read, not as bytes rebuilt from 5, 7.
    readBytes_ = read.text.substr(0, static_cast<std::size_t>(2 * MaxChosen));
    loadedCodes_ = chosenCodes();
    for (QPushButton* b : {add_, remove_, save_})
        b->setEnabled(true);
    save_->setFocus();
}

void FrmOxdRmon::cmdAdd_Click() {
    if (!loaded_ || !save_->isEnabled())
        return;
    for (int i = 0; i < available_->count(); ++i) {
        const QListWidgetItem* a = available_->item(i);
        if (!a->isSelected())
            continue;
        // A full list skips the item but does not end the loop: with one place left and three new
        // items selected, the first is added and the other two each bring this message.
        if (chosen_->count() >= MaxChosen) {
            MsgBox(QString("The maximum number of parameters that can be programmed is %1")
                       .arg(MaxChosen),
                   "Parameter List Full", MsgBoxButtons::OK, MsgBoxIcon::Critical);
            continue;
        }
        bool duplicate = false;
        // Entries are compared by name, not by code, so a second file line with the same name and
        // another code is refused as well.
        for (int j = 0; j < chosen_->count(); ++j) {
            if (chosen_->item(j)->text() == a->text()) {
                duplicate = true;
                MsgBox(a->text() + " has already been added to the Parameter List.",
                       "Duplicate Parameter", MsgBoxButtons::OK, MsgBoxIcon::Critical);
            }
        }
        if (!duplicate)
            chosen_->addItem(item(a->text(), a->data(CodeRole).toInt()));
    }
}

void FrmOxdRmon::cmdRemove_Click() {
    if (!save_->isEnabled())
        return;
    // Backwards, because taking row i moves the rows after it up by one. takeItem gives up
    // ownership, so the item is deleted here.
    for (int i = chosen_->count() - 1; i >= 0; --i) {
        if (chosen_->item(i)->isSelected())
            delete chosen_->takeItem(i);
    }
}

void FrmOxdRmon::cmdSave_Click() {
    if (!loaded_ || !save_->isEnabled() || left_)
        return;
    const std::vector<int> codes = chosenCodes();
    std::string bytes = codes == loadedCodes_ ? readBytes_ : entryBytes(codes);
    // The buttons are not enabled again, as the dialog is left whether or not the write succeeds.
    for (QPushButton* b : {add_, remove_, save_, cancel_})
        b->setEnabled(false);
    busy_ = true;
    // The second call runs only when the first succeeded, so a refused table write is not followed
    // by a save to EEPROM.
    const bool written = session::Write_To_Table(OP::Entry, OP::OxdParameterEntries.offset,
                                                 static_cast<int>(bytes.size()), bytes) &&
                         session::Save_Table_To_EEProm(OP::Entry);
    busy_ = false;
    if (!written)
        MsgBox("The module did not accept the data. Programming stopped.", "Programming Error",
               MsgBoxButtons::OK, MsgBoxIcon::Critical);
    leave();
}

std::vector<int> FrmOxdRmon::chosenCodes() const {
    std::vector<int> codes;
    for (int i = 0; i < chosen_->count(); ++i)
        codes.push_back(chosen_->item(i)->data(CodeRole).toInt());
    return codes;
}

void FrmOxdRmon::reject() {
    if (busy_)
        return;
    leave();
}

void FrmOxdRmon::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    leave();
    event->accept();
}

void FrmOxdRmon::leave() {
    if (left_)
        return;
    left_ = true;
    // hub_ is a QPointer and reads as null once the hub is gone.
    if (hub_)
        hub_->show();
    hide();
    // The callers are this object's own slots and event handlers, still on the stack, so deletion
    // waits for the event loop.
    deleteLater();
}

} // namespace qwl3::fleetid

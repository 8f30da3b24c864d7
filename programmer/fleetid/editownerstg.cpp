#include "fleetid/editownerstg.h"

#include "fleetid/ownerstorage.h"

#include "forms/twips.h"
#include "session/dalform.h"
#include "tables/ownerstoragedata.h"

#include <QApplication>
#include <QFont>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>

namespace qwl3::fleetid {

namespace {

namespace OS = tables::OwnerStorageData;

constexpr int TextTopic = 195;
constexpr int VehicleDataType = 1;
constexpr int FleetDataType = 3;

} // namespace

int EditOwnerStg::historyDataType(int step) {
    return step == 43 || step == 52 ? FleetDataType : VehicleDataType;
}

FrameLayout EditOwnerStg::frameLayout(int step) {
    FrameLayout layout;
    layout.caption = "Edit Owner Storage";
    layout.heading = "Edit Owner Storage:";
    layout.headingName = "Label2";
    layout.saveTitle = "Owner Storage";
    layout.dataType = historyDataType(step);
    layout.cancelHelp = "Return to Main Menu";
    // Esc in the text or on Save / Exit moves the focus to Cancel; on Cancel it leaves.
    layout.escape = EscapeRule::FocusesCancel;
    return layout;
}

std::span<const ControlSpec> EditOwnerStg::controlTable() {
    return {}; // the one box is a multi-line text, made by the screen
}

EditOwnerStg::EditOwnerStg(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout(0)) {
    setObjectName("EditOwnerStg");
    // The frame gives the step once it is built.
    setHistoryDataType(historyDataType(step()));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("Text6");
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setFont(QFont("Courier New", 10));
    // Tab moves the focus as in every other box; it is never typed into the text.
    text_->setTabChangesFocus(true);
    platform::setGeometryTwips(text_, 360, 2775, 8775, 2520); // clear of the rule at 2760
    addWorkingWidget(text_);
    connect(text_, &QPlainTextEdit::textChanged, this, &EditOwnerStg::limitText);
}

bool EditOwnerStg::readFields() {
    std::optional<int> tableLength;
    if (fromStep(OS::LengthFromStep)) {
        const session::TableText entry =
            session::Get_Parameter_From_Table255(OS::LengthEntry, 1, 4);
        bool ok = false;
        const int value = QString::fromStdString(entry.text).trimmed().toInt(&ok);
        if (entry.ok && ok)
            tableLength = value;
    }
    const std::optional<int> length = ownerStorageLength(step(), tableLength);
    // Nothing to edit without a length: only Cancel.
    if (!length || *length <= 0)
        return false;
    const session::TableText read = session::Get_From_Table(OS::Entry, OS::TextOffset, *length);
    if (!read || read.text.size() < static_cast<std::size_t>(*length))
        return false;
    length_ = *length;
    read_ = read.text.substr(0, static_cast<std::size_t>(length_));
    {
        const QSignalBlocker blocker(text_);
        text_->setPlainText(ownerStorageText(read_));
    }
    shown_ = text_->toPlainText();
    setHelp(text_, QString("Owner Storage can contain up to  %1 characters").arg(length_),
            TextTopic);
    return true;
}

bool EditOwnerStg::writeFields() {
    // A text the technician did not change goes back byte for byte as read (its line ends,
    // trailing blanks and the bytes after a byte 0 included); an edited one is encoded anew.
    std::string bytes =
        changedSinceOpening(text_) ? ownerStorageBytes(text_->toPlainText(), length_) : read_;
    return session::Write_To_Table(OS::Entry, OS::TextOffset, length_, bytes) &&
           session::Save_Table_To_EEProm(OS::Entry);
}

void EditOwnerStg::limitText() {
    if (length_ <= 0)
        return;
    const QString text = text_->toPlainText();
    const QString kept = ownerStorageEdit(shown_, text, length_);
    if (kept != text) {
        // A key or a paste that does not fit, or is not text, stops where the text is full.
        const int removed = static_cast<int>(text.size() - kept.size());
        const int position = std::max(0, text_->textCursor().position() - removed);
        {
            const QSignalBlocker blocker(text_);
            text_->setPlainText(kept);
        }
        QTextCursor cursor = text_->textCursor();
        cursor.setPosition(std::min(position, static_cast<int>(kept.size())));
        text_->setTextCursor(cursor);
        QApplication::beep();
    }
    shown_ = kept;
}

} // namespace qwl3::fleetid

/*
 * Shows a fixed-size modal dialog with a button for each maintenance item and runs the reset
 * behind it. The constructor takes captions and indices from maintItems at the current step and
 * connects the two oil items to oilItemClick, the others to itemClick. Either handler first holds
 * the dialog, then asks for confirmation, and sends a reset only on Yes. A button's position in
 * items_ equals its item's position in the maintItems array, so the one number captured by the
 * click serves both.
 */
#include "diagnostics/records/maintreset.h"

#include "diagnostics/records/maintresetlink.h"
#include "diagnostics/records/maintresetrules.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "session/sessionstate.h"

#include "forms/hourglass.h"
#include "forms/twips.h"

#include "screens/hub.h"

#include <QCloseEvent>
#include <QFont>
#include <QPushButton>

#include <optional>

namespace tvx3::records {

namespace {

constexpr int LeftColumn = 480;
constexpr int RightColumn = 3480;
constexpr int FirstRow = 120;
constexpr int RowStep = 480;
constexpr int LeftRows = 8;
constexpr int ButtonWidth = 2655;
constexpr int ButtonHeight = 375;

int step() {
    return session::sessionState().KDOR_Step_Number;
}

QFont arial(double points) {
    QFont font("Arial");
    font.setPointSizeF(points);
    return font;
}

} // namespace

MaintReset::MaintReset(MDIMain& main, QWidget* parent) : BusyDialog(parent), main_(main) {
    setObjectName("MaintReset");
    setWindowTitle("Maintenance Reset");
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    setFont(arial(8.25));
    screens::place(this, {0, 0, 6780, 4620});
    // Fixes the size the dialog has at this moment, so it has to follow the call to place.
    setFixedSize(size());
    const auto items = maintItems(step());
    for (int i = 0; i < MaintItemCount; ++i) {
        const MaintItem& item = items[static_cast<std::size_t>(i)];
        auto* b = new QPushButton(QString::fromStdString(item.caption), this);
        b->setObjectName(item.control);
        b->setFont(arial(9));
        // Items 0 to 7 fill the left column and 8 to 14 the right, where the rows count from 0
        // again: item 9 is right row 1, at 120 + 480 * 1 = 600.
        const bool left = i < LeftRows;
        const int row = left ? i : i - LeftRows;
        screens::place(b, {left ? LeftColumn : RightColumn, FirstRow + RowStep * row, ButtonWidth,
                           ButtonHeight});
        if (item.index == OilChangeIndex || item.index == OilFilterIndex)
            connect(b, &QPushButton::clicked, this, [this, i] { oilItemClick(i); });
        else
            connect(b, &QPushButton::clicked, this, [this, i] { itemClick(i); });
        items_.push_back(b);
    }
    Command20_ = new QPushButton("Cancel", this);
    Command20_->setObjectName("Command20");
    Command20_->setFont(arial(9.75));
    screens::place(Command20_, {2400, 4080, 1935, ButtonHeight});
    connect(Command20_, &QPushButton::clicked, this, &MaintReset::Command20_Click);
    platform::centreOnScreen(this);
}

bool MaintReset::Confirm_Reset(const QString& caption) {
    KernelMaintLink link;
    return link.ask(confirmResetText(caption.toStdString()), ConfirmTitle);
}

void MaintReset::RequestResetMaintItem(int index) {
    KernelMaintLink link;
    (void)records::RequestResetMaintItem(link, index);
}

void MaintReset::setHeld(bool held) {
    for (QPushButton* b : items_)
        b->setEnabled(!held);
    Command20_->setEnabled(!held);
}

// An item's handler: the dialog waits (no input, no close), its buttons shown disabled.
class MaintReset::Held {
public:
    explicit Held(MaintReset& dialog) : dialog_(dialog), wait_(dialog) { dialog_.setHeld(true); }
    // A destructor's body runs before its members are destroyed, so the buttons come back while
    // wait_ still stands. Being a destructor, it also covers a No answer and an exception.
    ~Held() { dialog_.setHeld(false); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    MaintReset& dialog_;
    Wait wait_;
};

void MaintReset::itemClick(int item) {
    const Held held(*this);
    // The item is copied because maintItems returns its array by value; a reference into that
    // temporary would dangle.
    const MaintItem shown = maintItems(step())[static_cast<std::size_t>(item)];
    if (Confirm_Reset(items_[static_cast<std::size_t>(item)]->text()))
        RequestResetMaintItem(shown.index);
}

void MaintReset::oilItemClick(int item) {
    const Held held(*this);
    const MaintItem shown = maintItems(step())[static_cast<std::size_t>(item)];
    std::optional<platform::Hourglass> hourglass;
    // Only the oil change item gets the hourglass, which then lasts through the question and the
    // whole dialogue until the handler returns.
    if (shown.index == OilChangeIndex)
        hourglass.emplace();
    if (Confirm_Reset(items_[static_cast<std::size_t>(item)]->text())) {
        KernelMaintLink link;
        (void)resetOilItem(link, step(), shown.index, programData().PocChanged);
    }
}

void MaintReset::Command20_Click() {
    main_.setmessage("");
    done(QDialog::Rejected);
}

} // namespace tvx3::records

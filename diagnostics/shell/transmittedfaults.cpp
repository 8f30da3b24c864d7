/*
 * Asks a range of controllers one after another for their faults and writes the name of each one
 * that has some into the next free label. The scan finishes before the modal loop starts: exec()
 * holds the dialog and its caller in their waits for the scan alone, then lets both go. While the
 * dialog is open, a guard object keeps the caller's own pointer aside and puts it back at the end.
 */
#include "diagnostics/shell/transmittedfaults.h"

#include "diagnostics/shell/screen.h"

#include "session/dalcoreextras.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "faultdict/fdict32.h"
#include "forms/twips.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <optional>
#include <vector>

namespace tvx3 {

namespace {
constexpr int TransmittedReplyPause = 1000;
constexpr int LabelPitch = 240; // twips

// The normal pointer over a screen while this lives, in place of a pointer of its own (the
// monitor's hourglass while its buttons are greyed); the screen's pointer again after.
class ScreenArrow {
public:
    // Takes a pointer away only when the screen has set one itself. Otherwise own_ stays empty and
    // the destructor changes nothing; a null screen is allowed.
    explicit ScreenArrow(QWidget* screen) : screen_(screen) {
        if (screen_ && screen_->testAttribute(Qt::WA_SetCursor)) {
            own_ = screen_->cursor();
            screen_->unsetCursor();
        }
    }
    ~ScreenArrow() {
        // The QPointer turns null if the screen is destroyed while this lives, so a deleted widget
        // is not touched.
        if (screen_ && own_)
            screen_->setCursor(*own_);
    }
    ScreenArrow(const ScreenArrow&) = delete;
    ScreenArrow& operator=(const ScreenArrow&) = delete;

private:
    QPointer<QWidget> screen_;
    std::optional<QCursor> own_;
};

} // namespace

TransmittedFaults::TransmittedFaults(QWidget* parent, Screen* caller)
    : BusyDialog(parent), caller_(caller) {
    setObjectName("TransmittedFaults");
    setWindowTitle("Controllers transmitting active faults");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(platform::twipsToPixels(6585), platform::twipsToPixels(4665));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame;
    panel->setFrameShape(QFrame::Panel);
    // The labels one below the other, OK beside the first.
    for (int i = 0; i < LabelCount; ++i) {
        auto* label = new QLabel(panel);
        label->setObjectName(QString("Label1(%1)").arg(i));
        // Label 0 starts at 120 twips and label 17 at 120 + 17 * 240 = 4200, ending at 4440,
        // within the dialog's height of 4665.
        platform::setGeometryTwips(label, 240, 120 + i * LabelPitch, 4932, LabelPitch);
        Label1_[static_cast<std::size_t>(i)] = label;
    }
    auto* ok = new QPushButton("OK", panel);
    ok->setObjectName("OK");
    platform::setGeometryTwips(ok, 5280, 120, 975, 375);
    layout->addWidget(panel);
    connect(ok, &QPushButton::clicked, this, &TransmittedFaults::OK_Click);
}

void TransmittedFaults::Form_Load() {
    platform::centreOnScreen(this);
    for (QLabel* l : Label1_)
        l->clear();
    // Counts the labels filled, not the controllers asked, so the names stand without gaps. The
    // range holds 15 MIDs for 18 labels; the bound in the loop guards the array if either number
    // changes.
    std::size_t next = 0;
    for (int mid = 128; mid <= 142 && next < Label1_.size(); ++mid) {
        const auto m = static_cast<std::uint8_t>(mid);
        // A controller whose read gives anything but 0 is passed over at once, without the pause.
        if (session::dal::readTable(m, session::ToolMid) != 0)
            continue;
        // The pause belongs between the read and the look at the list length, which is taken as it
        // stands when the pause ends.
        session::DelayWithEvents(TransmittedReplyPause);
        if (session::dal::getListLength(m, 255) <= 0)
            continue;
        // A new zeroed buffer for each controller, so nothing of a previous name can remain in it.
        std::vector<std::uint8_t> name(FDICT32_DEVICE_NAME_SIZE, 0);
        const std::uint8_t key[6] = {m, 0, 0, 0, 0, 0};
        const std::int32_t r =
            session::AccessFaultDictionary(FDICT32_DEVICE_NAME, key, name.data());
        if (r == FDICT32_NOT_FOUND || r < 0)
            continue;
        // The result serves as the name's length, held to the buffer's size so that a larger value
        // cannot read past its end.
        const auto n = std::min<std::size_t>(static_cast<std::size_t>(r), name.size());
        Label1_[next++]->setText(QString::fromLatin1(reinterpret_cast<const char*>(name.data()),
                                                     static_cast<qsizetype>(n)));
        QCoreApplication::processEvents();
    }
    if (next == 0)
        Label1_[0]->setText("No Active Faults");
}

int TransmittedFaults::exec() {
    {
        // Optional because the caller may be null. The inner block ends both waits before the
        // modal loop below; held longer, they would last as long as the dialog is open.
        std::optional<Screen::Wait> callerWaits;
        if (caller_)
            callerWaits.emplace(*caller_);
        const Wait reading(*this);
        Form_Load();
    }
    // It waits for the technician: the arrow shows with it, also over the caller beneath it.
    const ScreenArrow arrow(caller_);
    // The arrow object lives until this returns, so the caller's pointer comes back however the
    // dialog is closed.
    return BusyDialog::exec();
}

void TransmittedFaults::OK_Click() {
    session::sessionState().dialogs().setmessage("");
    accept();
}

} // namespace tvx3

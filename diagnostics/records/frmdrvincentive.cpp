#include "diagnostics/records/frmdrvincentive.h"

#include "diagnostics/records/drvincentive.h"
#include "diagnostics/records/vecureads.h"

#include "session/sessionstate.h"

#include "forms/hourglass.h"
#include "forms/twips.h"

#include "screens/hub.h"

#include <QFont>
#include <QFrame>
#include <QLabel>

namespace tvx3::records {

namespace {

struct LabelPlace {
    const char* name;
    int left;
    int top;
};

constexpr LabelPlace Places[] = {
    {"lblRSL", 120, 720},          {"lblAdjRSL", 3000, 720},    {"lblCruise", 120, 1080},
    {"lblAdjCruise", 3000, 1080},  {"lblFleetMpg", 1200, 1440}, {"lblIncMpgTarget", 1200, 1800},
    {"lblPenaltyMpg", 1200, 2160},
};

} // namespace

frmDrvIncentive::frmDrvIncentive() {
    setObjectName("frmDrvIncentive");
    setWindowTitle("Driver Incentive Information");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    QFont font("Arial");
    font.setPointSizeF(8.25);
    setFont(font);
    // Sized only: the window system places it as any new window.
    setFixedSize(platform::twipsToPixels(6330), platform::twipsToPixels(2595));
    auto* frame = new QFrame(this);
    frame->setObjectName("fraDrvIncent");
    screens::place(frame, {0, 0, 6255, 2535});
    auto* header = new QLabel("Driver Incentive Information:", frame);
    header->setObjectName("lblHeader");
    QFont bold = font;
    bold.setBold(true);
    bold.setUnderline(true);
    header->setFont(bold);
    screens::place(header, {1680, 240, 3000, 255});
    for (const LabelPlace& p : Places) {
        auto* label = new QLabel(frame);
        label->setObjectName(p.name);
        // A left-hand label ends where the right-hand one of its row begins.
        const int width = p.left == 120 ? 2880 : 6240 - p.left;
        screens::place(label, {p.left, p.top, width, 255});
    }
}

void frmDrvIncentive::Form_Load(VecuReads& reads) {
    const Wait reading(*this);
    platform::Hourglass hourglass;
    const auto& s = session::sessionState();
    for (const IncentiveValue& v : IncentiveValues) {
        std::optional<unsigned> word;
        const session::TableText read = reads.fromTable(v.field.entry, v.field.offset, 2);
        if (read && read.text.size() >= 2)
            word = static_cast<unsigned char>(read.text[0]) |
                   static_cast<unsigned char>(read.text[1]) << 8;
        if (auto* label = findChild<QLabel*>(v.label))
            label->setText(
                QString::fromStdString(incentiveCaption(v, word, s.UnitNames, s.UnitFactors)));
    }
}

} // namespace tvx3::records

/*
 * Builds a small modal dialog from a drawn picture, a caution label and an OK button. The label is
 * created without text; the caller sets it through lblCaution() before exec(), which returns once
 * OK accepts the dialog.
 */
#include "session/notice.h"

#include "session/frmconnecterror.h"
#include "session/sessionstate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace session {

namespace {

// A box truck seen from the side.
QPixmap truckPicture() {
    QPixmap picture(96, 56);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(4, 8, 58, 32); // body
    p.setBrush(QColor(180, 40, 40));
    p.drawRect(62, 18, 26, 22); // cab
    p.setBrush(QColor(170, 210, 240));
    p.drawRect(72, 22, 12, 8); // window
    p.setBrush(Qt::black);
    // Drawn last, so that the wheels, reaching from y 37 to y 51, cover the lower edge of body and
    // cab at y 40.
    for (const int x : {18, 46, 76})
        p.drawEllipse(QPoint(x, 44), 7, 7);
    return picture;
}

} // namespace

// CustomizeWindowHint drops the default title bar controls and only the title is asked for again,
// so the close button is left out.
Notice::Notice(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint) {
    setObjectName("Notice");
    setWindowTitle(versionCaption(false));
    setModal(true);

    auto* pbTruck = new QLabel;
    pbTruck->setObjectName("pbTruck");
    pbTruck->setPixmap(truckPicture());

    lblCaution_ = new QLabel;
    lblCaution_->setObjectName("lblCaution");
    lblCaution_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font = lblCaution_->font();
    font.setPointSize(12);
    font.setBold(true);
    lblCaution_->setFont(font);

    cmdOK_ = new QPushButton("OK");
    cmdOK_->setObjectName("cmdOK");
    if (sessionState().profile().noticeOkIsDefault)
        cmdOK_->setDefault(true);
    connect(cmdOK_, &QPushButton::clicked, this, &Notice::cmdOK_Click);

    auto* row = new QHBoxLayout;
    row->addWidget(pbTruck);
    row->addWidget(lblCaution_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(cmdOK_, 0, Qt::AlignHCenter);
    // The dialog keeps to its size hint, so it grows to fit a caution set after construction.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Notice::cmdOK_Click() {
    accept();
}

} // namespace session

/*
 * Builds the widgets and keyboard handling shared by the hub windows: banner, heading, buttons,
 * help line and drawn logo. Each builder creates its widgets as children of the window passed in,
 * so Qt deletes them with it, and places them in twips. The returned pointers are for further
 * set-up, not for ownership. hubBanner draws its outer boxes with boxLabel and its picture with
 * toolLogo, while hubKeys needs buttons that already exist.
 */
#include "screens.h"

#include "forms/twips.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace qwl3 {

QPushButton* hubButton(QWidget* parent, const char* name, const QString& caption, int left, int top,
                       int width, int height) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    QFont f = b->font();
    f.setPointSizeF(HubButtonFont.points);
    f.setBold(HubButtonFont.bold);
    b->setFont(f);
    platform::setGeometryTwips(b, left, top, width, height);
    return b;
}

QLabel* boxLabel(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Box);
    platform::setGeometryTwips(l, left, top, width, height);
    return l;
}

QLineEdit* hubHelpLine(QWidget* hub, int left, int top, int width, int height) {
    auto* line = new QLineEdit(hub);
    line->setObjectName("SSPanel1");
    line->setReadOnly(true);
    // Neither Tab nor a click can move the focus here, so Enter in hubKeys still finds the button
    // that had it.
    line->setFocusPolicy(Qt::NoFocus);
    platform::setGeometryTwips(line, left, top, width, height);
    return line;
}

// Both buttons are captured as plain pointers and must live as long as the hub. The shortcuts act
// only while the focus is in the hub or one of its children.
void hubKeys(QWidget* hub, QPushButton* escapeButton, std::function<void()> onEscape,
             QPushButton* defaultButton) {
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), hub);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(esc, &QShortcut::activated, hub, [escapeButton, onEscape] {
        // A disabled button blocks Escape too; onEscape runs directly, without a click on the
        // button.
        if (escapeButton->isEnabled())
            onEscape();
    });
    // Return is the main key and Enter the keypad one, so both are needed.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), hub);
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(enter, &QShortcut::activated, hub, [hub, defaultButton] {
            auto* focused = qobject_cast<QPushButton*>(hub->focusWidget());
            // A focused push button wins over the default. If it is disabled, Enter does nothing
            // and does not fall back to the default.
            QPushButton* target = focused ? focused : defaultButton;
            if (target->isEnabled() && target->isVisible())
                target->click();
        });
    }
}

QPixmap toolLogo(QSize size) {
    QPixmap logo(size);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 leaves room for the 1.5 wide outline, half of which (0.75) falls outside the
    // plate's edge.
    const QRectF plate = QRectF(logo.rect()).adjusted(1, 1, -1, -1);
    const qreal corner = plate.height() / 5;
    painter.setPen(QPen(QColor(0x9c, 0xb4, 0xd0), 1.5));
    painter.setBrush(QColor(0x1f, 0x3a, 0x5f));
    painter.drawRoundedRect(plate, corner, corner);
    // A stripe under the name.
    const qreal stripe = plate.top() + plate.height() * 0.72;
    painter.setPen(QPen(QColor(0xe0, 0x8a, 0x1e), std::max<qreal>(2, plate.height() / 14)));
    painter.drawLine(QPointF(plate.left() + corner, stripe),
                     QPointF(plate.right() - corner, stripe));
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    // As large as the plate's height allows, small enough for its width.
    const QString name = QStringLiteral("K-DOR III");
    // A plate 58 high starts at 22 (58 * 0.38 = 22.04) and shrinks until the name fits between the
    // corners. If no size fits, 6 stays set and the name may be clipped.
    for (int size = std::max(8, int(plate.height() * 0.38)); size >= 6; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(name) <= plate.width() - 2 * corner)
            break;
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(plate.left(), plate.top(), plate.width(), stripe - plate.top()),
                     Qt::AlignCenter, name);
    return logo;
}

QString hubTitle() {
    return QStringLiteral("K-DOR") + QChar(174) + QStringLiteral(" III OMBRELL");
}

QLabel* hubBanner(QWidget* hub, const char* titleName, const QString& title, int pictureWidth,
                  int pictureHeight, int frameHeight) {
    // Created first, so the title and picture stack above it. It ends at 9375 across and 975 down,
    // so a picture up to 2055 by 855 stays inside.
    boxLabel(hub, "Label1", 120, 0, 9255, 975);
    auto* label = new QLabel(title, hub);
    label->setObjectName(titleName);
    QFont font = label->font();
    font.setPointSize(12);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    platform::setGeometryTwips(label, 480, 240, 6375, 615);
    auto* picture = new QLabel(hub);
    picture->setObjectName("Picture1");
    platform::setGeometryTwips(picture, 7320, 120, pictureWidth, pictureHeight);
    // The logo is drawn at the label's pixel size, so the geometry must be set first.
    picture->setPixmap(toolLogo(picture->size()));
    return boxLabel(hub, "Label2", 120, 1080, 9255, frameHeight);
}

QLabel* hubHeading(QWidget* hub, const char* name, const QString& text, int width, int height) {
    auto* heading = new QLabel(text, hub);
    heading->setObjectName(name);
    QFont font = heading->font();
    font.setPointSizeF(9.75);
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignLeft | Qt::AlignTop); // above the line that crosses its box
    platform::setGeometryTwips(heading, 240, 1200, width, height);
    auto* line = new QFrame(hub);
    line->setObjectName("Line1");
    line->setFrameShape(QFrame::HLine);
    // The line lies 240 twips (12 points) below the heading's top; a taller heading box reaches
    // across it.
    platform::setGeometryTwips(line, 240, 1440, 9000, 15);
    return heading;
}

} // namespace qwl3

#include "screens.h"

#include "forms/twips.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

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
    line->setFocusPolicy(Qt::NoFocus);
    platform::setGeometryTwips(line, left, top, width, height);
    return line;
}

void hubKeys(QWidget* hub, QPushButton* escapeButton, std::function<void()> onEscape,
             QPushButton* defaultButton) {
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), hub);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(esc, &QShortcut::activated, hub, [escapeButton, onEscape] {
        if (escapeButton->isEnabled())
            onEscape();
    });
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), hub);
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(enter, &QShortcut::activated, hub, [hub, defaultButton] {
            auto* focused = qobject_cast<QPushButton*>(hub->focusWidget());
            QPushButton* target = focused ? focused : defaultButton;
            if (target->isEnabled() && target->isVisible())
                target->click();
        });
    }
}

QString hubTitle() {
    return QStringLiteral("K-DOR") + QChar(174) + QStringLiteral(" III OMBRELL");
}

QLabel* hubBanner(QWidget* hub, const char* titleName, const QString& title, int pictureWidth,
                  int pictureHeight, int frameHeight) {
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
    return boxLabel(hub, "Label2", 120, 1080, 9255, frameHeight);
}

QLabel* hubHeading(QWidget* hub, const char* name, const QString& text, int width, int height) {
    auto* heading = new QLabel(text, hub);
    heading->setObjectName(name);
    QFont font = heading->font();
    font.setPointSizeF(9.75);
    font.setBold(true);
    heading->setFont(font);
    platform::setGeometryTwips(heading, 240, 1200, width, height);
    auto* line = new QFrame(hub);
    line->setObjectName("Line1");
    line->setFrameShape(QFrame::HLine);
    platform::setGeometryTwips(line, 240, 1440, 9000, 15);
    return heading;
}

} // namespace qwl3

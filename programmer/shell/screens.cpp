#include "screens.h"

#include "forms/twips.h"

#include <QFont>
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

} // namespace qwl3

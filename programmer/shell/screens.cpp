#include "screens.h"

#include "forms/twips.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace qwl3 {

QPushButton* hubButton(QWidget* parent, const char* name, const QString& caption, int left, int top,
                       int width, int height) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    QFont f = b->font();
    f.setPointSize(9);
    f.setBold(true);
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

QString hubTitle() {
    return QStringLiteral("K-DOR") + QChar(174) + QStringLiteral(" III OMBRELL");
}

} // namespace qwl3

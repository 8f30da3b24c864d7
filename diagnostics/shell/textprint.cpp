/*
 * Prints a run of text pages through one painter, asking the caller's function for each page just
 * before that page is drawn. The page is measured first and drawn second, with the same font and
 * alignment, so the shrink factor found by the measurement holds for the drawing.
 */
#include "diagnostics/shell/textprint.h"

#include "forms/dialogs.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace tvx3 {

bool printTextPages(QWidget* parent, int pages, const std::function<QString(int)>& pageText) {
    QPrinter printer;
    if (!platform::choosePrinter(parent, printer))
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    painter.setFont(font);
    for (int n = 1; n <= pages; ++n) {
        // Beginning the painter already opened the first page, so a new one is needed only from
        // page 2 on.
        if (n > 1 && !printer.newPage()) {
            painter.end();
            return false;
        }
        QString text = pageText(n);
        // The pairs go first: replacing lone CRs before them would turn each CR LF into two line
        // ends.
        text.replace("\r\n", "\n").replace('\r', '\n');
        const QRectF area = painter.viewport();
        const QRectF needed = painter.boundingRect(area, Qt::AlignLeft | Qt::AlignTop, text);
        // A page that does not fit is drawn smaller, never cut.
        const double scale =
            std::min({1.0, area.height() / needed.height(), area.width() / needed.width()});
        painter.save();
        painter.scale(scale, scale);
        // The painter multiplies these coordinates by the scale, so the rectangle is divided by it
        // first. At scale 0.5 an area 1000 wide becomes 2000 here and covers 1000 on paper again.
        painter.drawText(QRectF(area.topLeft() / scale, area.size() / scale),
                         Qt::AlignLeft | Qt::AlignTop, text);
        painter.restore();
    }
    return painter.end();
}

} // namespace tvx3

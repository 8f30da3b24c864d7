/*
 * Makes the read-only text box that record listings share, set up for text laid out in columns.
 */
#include "diagnostics/records/recordtext.h"

#include "diagnostics/shell/screen.h"

#include <QFont>
#include <QPlainTextEdit>

namespace tvx3::records {

QPlainTextEdit* recordText(QWidget* parent, const screens::TwipsRect& rect, double pointSize) {
    auto* text = placed<QPlainTextEdit>(parent, "Text1", rect);
    text->setReadOnly(true);
    // A wrapped line would break the columns, so long lines scroll sideways instead.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font("Courier New");
    font.setStyleHint(QFont::TypeWriter); // a fixed-pitch face where Courier New is missing
    font.setPointSizeF(pointSize);
    text->setFont(font);
    setButtonFaceBackground(text);
    return text;
}

} // namespace tvx3::records

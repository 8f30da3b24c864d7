#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tvx3 {

// Prints pages of text in a fixed 9 pt font on the printer the technician chooses (Qt's
// dialog; its print-to-file choice gives a PDF). pageText(n) gives page n (1-based) with
// CR LF or CR line ends; a page that does not fit is drawn smaller, never cut. False when the
// dialog was cancelled or printing failed.
bool printTextPages(QWidget* parent, int pages, const std::function<QString(int)>& pageText);

} // namespace tvx3

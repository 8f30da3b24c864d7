#pragma once

// The text box of a record listing (programming history, vehicle data log, maintenance data
// log): locked, in Courier New so that its columns line up, on the button-face colour, with
// its vertical scroll bar.

#include "screens/hub.h"

class QPlainTextEdit;
class QWidget;

namespace tvx3::records {

QPlainTextEdit* recordText(QWidget* parent, const screens::TwipsRect& rect, double pointSize);

} // namespace tvx3::records

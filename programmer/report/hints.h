#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace qwl3::report {

using HintLine = std::function<void(const QString&)>;

// Shows `text` on the hint line when the control gains the focus or the mouse enters it.
void addHint(QWidget* control, const QString& text, HintLine line);

// Empties the hint line when the pointer moves over the area itself (a background or a frame),
// not over the controls on it.
void clearHintOver(QWidget* area, HintLine line);

} // namespace qwl3::report

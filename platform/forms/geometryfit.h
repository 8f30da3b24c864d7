#pragma once

#include <string>
#include <vector>

class QWidget;

namespace platform {

// One text for each fault in the places of the shown controls under root (root included):
//   - "covered": a control, or a caption, under a shown sibling above it that paints over it
//     (a box, a button, a list, a scroll bar), or under a sibling's caption drawn over it;
//   - "cut": a control reaching past its parent's edge, or past the sides of the view of the
//     scrolled panel it lies in;
//   - "line": a rule, or the border of a frame or a box, running through a control or a
//     caption;
//   - "value": a box whose value text is wider than the box shows.
// A control's own parts (a combo's list, a scroll area's bars) are the control's. Windows
// under root are left out.
std::vector<std::string> geometryFaults(const QWidget* root);

// The faults of geometryFaults at each position of every shown scroll bar under root (from
// its minimum to its maximum by its page step), each fault once, the bars back where they
// were. The views of scroll areas not shown yet are placed first, as showing them would.
std::vector<std::string> geometryFaultsWhileScrolling(QWidget* root);

// A window's whole layout check: geometryFaultsWhileScrolling, then captionFaults, with each
// label that has run-time texts (setRunTimeTexts) showing the widest of them and its own
// text, the labels' texts back as they were; then, for a window, titleFaults.
std::vector<std::string> layoutFaults(QWidget* root);

} // namespace platform

#pragma once

#include <optional>

namespace session {

// Where a scrolling screen stands, in twips: the content panel's top within the viewport (0
// or negative), the viewport's height and the scroll bar's maximum.
struct ScrollView {
    int contentTop;
    int frameHeight;
    int maximum;
};

// The margin kept above and below a control scrolled into view.
inline constexpr int ScrollMarginTwips = 200;

// The scroll bar's maximum for a content panel in a viewport; 0 when the panel is shorter.
int scrollMaximum(int contentHeight, int frameHeight);

// The scroll value that shows a control whose top edge lies at `top` within the content
// panel and that is `height` high, with the margin on either side; nothing when it is fully
// visible already. A control above the viewport is brought to the top, one below it to the
// bottom; values stay within 0 and the maximum.
std::optional<int> scrollValueFor(int top, int height, const ScrollView& view);

} // namespace session

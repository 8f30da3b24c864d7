#include "session/framescroll.h"

#include <algorithm>

namespace session {

int scrollMaximum(int contentHeight, int frameHeight) {
    return std::max(0, contentHeight - frameHeight);
}

std::optional<int> scrollValueFor(int top, int height, const ScrollView& view) {
    const int maximum = std::max(0, view.maximum);
    const int bottom = top + height;
    int contentTop = view.contentTop;
    std::optional<int> value;
    if (contentTop < -top) {
        value = std::clamp(top - ScrollMarginTwips, 0, maximum);
        contentTop = -*value; // the scroll bar has moved the panel
    }
    if (contentTop > view.frameHeight - bottom)
        value = std::clamp(bottom - view.frameHeight + ScrollMarginTwips, 0, maximum);
    return value;
}

} // namespace session

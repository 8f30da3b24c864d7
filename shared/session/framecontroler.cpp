#include "session/framecontroler.h"

#include "session/framescroll.h"

#include "forms/twips.h"

#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace session {

namespace {

int pixelsFromTwips(double twips) {
    return static_cast<int>(std::lround(twips / platform::TwipsPerPixel));
}

} // namespace

void FrameControler::setFForm(QWidget* form) {
    form_ = form;
    QScrollArea* area = frame();
    QScrollBar* bar = scrollBar();
    if (!area || !bar || !area->widget())
        return;
    const int frameTwips = platform::pixelsToTwips(area->viewport()->height());
    const int contentTwips = platform::pixelsToTwips(area->widget()->height());
    bar->setMaximum(pixelsFromTwips(scrollMaximum(contentTwips, frameTwips)));
    bar->setPageStep(pixelsFromTwips(frameTwips * 0.8));
    bar->setSingleStep(pixelsFromTwips(frameTwips * 0.08));
}

void FrameControler::SetScroll() {
    QScrollArea* area = frame();
    QScrollBar* bar = scrollBar();
    if (!area || !bar || !area->widget())
        return;
    QWidget* content = area->widget();
    QWidget* control = form_->focusWidget();
    if (!control || !content->isAncestorOf(control))
        return;

    const ScrollView view{platform::pixelsToTwips(content->y()),
                          platform::pixelsToTwips(area->viewport()->height()),
                          platform::pixelsToTwips(bar->maximum())};
    const int top = platform::pixelsToTwips(control->mapTo(content, QPoint(0, 0)).y());
    const auto value = scrollValueFor(top, platform::pixelsToTwips(control->height()), view);
    if (value)
        bar->setValue(pixelsFromTwips(*value));
}

QScrollArea* FrameControler::frame() const {
    return form_ ? form_->findChild<QScrollArea*>("PictureFrame") : nullptr;
}

QScrollBar* FrameControler::scrollBar() const {
    QScrollArea* area = frame();
    return area ? area->verticalScrollBar() : nullptr;
}

} // namespace session

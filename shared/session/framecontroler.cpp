#include "session/framecontroler.h"

#include "session/framescroll.h"

#include "forms/twips.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace session {

namespace {

int pixelsFromTwips(double twips) {
    return static_cast<int>(std::lround(twips / platform::TwipsPerPixel));
}

} // namespace

FrameControler::~FrameControler() {
    QObject::disconnect(keepSizes_);
}

void FrameControler::setFForm(QWidget* form) {
    form_ = form;
    QObject::disconnect(keepSizes_);
    QScrollArea* area = frame();
    QScrollBar* bar = scrollBar();
    if (!area || !bar || !area->widget())
        return;
    const int frameTwips = platform::pixelsToTwips(area->viewport()->height());
    const int contentTwips = platform::pixelsToTwips(area->widget()->height());
    const int maximum = pixelsFromTwips(scrollMaximum(contentTwips, frameTwips));
    const int page = pixelsFromTwips(frameTwips * 0.8);
    const int single = pixelsFromTwips(frameTwips * 0.08);
    const auto size = [bar, maximum, page, single] {
        bar->setRange(0, maximum);
        bar->setPageStep(page);
        bar->setSingleStep(single);
    };
    size();
    // The scroll area sizes its bar again (range, then page step) whenever the panel is
    // resized; the bar keeps the sizes set here.
    keepSizes_ = QObject::connect(bar, &QScrollBar::rangeChanged, bar,
                                  [bar, maximum, size](int min, int max) {
                                      if (min == 0 && max == maximum)
                                          return;
                                      bar->setRange(0, maximum);
                                      QTimer::singleShot(0, bar, size);
                                  });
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

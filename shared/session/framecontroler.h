#pragma once

#include <QMetaObject>
#include <QPointer>

class QScrollArea;
class QScrollBar;
class QWidget;

namespace session {

// Keeps the focused field of a scrolling screen in view. The served form holds a QScrollArea
// named "PictureFrame" (the viewport) whose widget is the tall content panel
// "PictureContent"; the area's vertical scroll bar is "VScroll1" (the area's own, or one the
// form installed with setVerticalScrollBar). Geometry is reckoned in twips.
class FrameControler {
public:
    FrameControler() = default;
    ~FrameControler();
    FrameControler(const FrameControler&) = delete;
    FrameControler& operator=(const FrameControler&) = delete;

    // Remembers the form and sizes the scroll bar: its maximum from the two heights, a large
    // change of 0.8 and a small change of 0.08 of the viewport's height. Called from the
    // screen's load. The bar keeps these sizes: a later change of the panel's height (a screen
    // that hides rows at opening) does not move them.
    void setFForm(QWidget* form);
    QWidget* FForm() const { return form_; }

    // Scrolls so that the form's focused field is visible; called from every field's focus
    // handler.
    void SetScroll();

private:
    QScrollArea* frame() const;
    QScrollBar* scrollBar() const;

    QPointer<QWidget> form_;
    QMetaObject::Connection keepSizes_;
};

} // namespace session

/*
 * Links each widget that is not null to the last such one before it, so a null entry joins its
 * neighbours instead of breaking the chain.
 */
#include "forms/tabchain.h"

#include <QWidget>

namespace platform {

void setTabChain(std::span<QWidget* const> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void setTabChain(std::initializer_list<QWidget*> widgets) {
    setTabChain(std::span<QWidget* const>(widgets.begin(), widgets.size()));
}

} // namespace platform

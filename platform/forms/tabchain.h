#pragma once

#include <initializer_list>
#include <span>

class QWidget;

namespace platform {

// Puts the widgets into the focus chain one after the other, in the order given; null entries
// are skipped. Widgets not named keep their places around the chain.
void setTabChain(std::span<QWidget* const> widgets);
void setTabChain(std::initializer_list<QWidget*> widgets);

} // namespace platform

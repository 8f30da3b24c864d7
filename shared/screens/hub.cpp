/*
 * Turns a constant row table into push buttons and keeps them in a vector parallel to it, so a
 * row's index also finds its button. Lookups by name or key, enabling and placing rest on that
 * pairing. Clicks and help events go back to the owner through onCommand and onHelp, which receive
 * the row.
 */
#include "screens/hub.h"

#include "forms/twips.h"

#include <QEvent>
#include <QFont>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace screens {

void place(QWidget* widget, const TwipsRect& rect) {
    platform::setGeometryTwips(widget, rect.left, rect.top, rect.width, rect.height);
}

Hub::Hub(QWidget* hub, std::span<const HubRow> rows, Registered registered, HelpOn helpOn)
    : QObject(hub), rows_(rows), registered_(std::move(registered)), helpOn_(helpOn) {
    buttons_.reserve(rows.size());
    for (const HubRow& row : rows_) {
        QWidget* parent = hub;
        if (row.parent) {
            parent = hub->findChild<QWidget*>(row.parent);
            Q_ASSERT_X(parent, "screens::Hub", row.parent);
            // Where assertions are compiled out, an unknown parent name falls back to the hub, and
            // the row's place then counts from the hub's corner.
            if (!parent)
                parent = hub;
        }
        auto* b = new QPushButton(row.caption, parent);
        b->setObjectName(row.name);
        if (row.font.points > 0 || row.font.bold) {
            QFont f = b->font();
            if (row.font.points > 0)
                f.setPointSizeF(row.font.points);
            f.setBold(row.font.bold);
            b->setFont(f);
        }
        place(b, row.place);
        b->setEnabled(available(row));
        if (row.help)
            b->installEventFilter(this);
        if (row.command) {
            // Points into the caller's table, not a copy, so the table must outlive the hub.
            const HubRow* r = &row;
            connect(b, &QPushButton::clicked, this, [this, r] {
                if (onCommand)
                    onCommand(*r);
            });
        }
        buttons_.push_back(b);
    }
}

const HubRow* Hub::row(std::string_view name) const {
    const auto it = std::find_if(rows_.begin(), rows_.end(),
                                 [name](const HubRow& r) { return name == r.name; });
    return it == rows_.end() ? nullptr : &*it;
}

QPushButton* Hub::button(std::string_view name) const {
    const HubRow* r = row(name);
    // The row's distance from the table's start is its button's index: the third row gives
    // buttons_[2]. With duplicate names the first row wins.
    return r ? buttons_[static_cast<std::size_t>(r - rows_.data())] : nullptr;
}

QPushButton* Hub::keyButton(HubKey key) const {
    const auto it =
        std::find_if(rows_.begin(), rows_.end(), [key](const HubRow& r) { return r.key == key; });
    return it == rows_.end() ? nullptr : buttons_[static_cast<std::size_t>(it - rows_.begin())];
}

QPushButton* Hub::defaultButton() const {
    return keyButton(HubKey::Default);
}

QPushButton* Hub::cancelButton() const {
    return keyButton(HubKey::Cancel);
}

bool Hub::available(const HubRow& row) const {
    // Asks the callback anew each time, so a changed registration counts at the next enabling
    // call. With an empty callback, command rows are unavailable.
    return !row.command || (registered_ && registered_(row.command));
}

void Hub::setEnabled(std::string_view name, bool on) {
    if (const HubRow* r = row(name))
        buttons_[static_cast<std::size_t>(r - rows_.data())]->setEnabled(on && available(*r));
}

void Hub::setAllEnabled(bool on) {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        buttons_[i]->setEnabled(on && available(rows_[i]));
}

void Hub::restorePlaces() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        place(buttons_[i], rows_[i].place);
        buttons_[i]->show();
    }
}

bool Hub::eventFilter(QObject* watched, QEvent* event) {
    // Only buttons whose row has help carry this filter, so the row passed on has a help text.
    const bool shows = event->type() == QEvent::Enter ||
                       (helpOn_ == HelpOn::PointerAndFocus && event->type() == QEvent::FocusIn);
    if (shows && onHelp) {
        const auto it = std::find(buttons_.begin(), buttons_.end(), watched);
        if (it != buttons_.end())
            onHelp(rows_[static_cast<std::size_t>(it - buttons_.begin())]);
    }
    // Passes the event on, so the button still reacts to pointer and focus.
    return QObject::eventFilter(watched, event);
}

} // namespace screens

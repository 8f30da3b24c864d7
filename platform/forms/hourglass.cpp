/*
 * Keeps Qt's override cursor in step with a list of pointer requests. Hourglass and ArrowPointer
 * add a request under their own address when built and take it back when destroyed, and after each
 * change the wanted pointer is worked out anew and applied. The list belongs to a child of the
 * application made at first use; with no application object, requests are ignored.
 */
#include "forms/hourglass.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The one owner of Qt's override pointer, a child of the application: at most one pointer on
// Qt's stack, set from the pointers asked for.
class PointerOwner : public QObject {
public:
    explicit PointerOwner(QObject* application) : QObject(application) { setObjectName(Name); }

    // Looked up among the application's children rather than held in a static, so the owner never
    // outlives its application.
    static PointerOwner* of(QCoreApplication* application) {
        if (!application)
            return nullptr;
        if (auto* owner = application->findChild<PointerOwner*>(Name, Qt::FindDirectChildrenOnly))
            return owner;
        return new PointerOwner(application);
    }

    void ask(const void* asker, bool wait) {
        asks_.push_back({asker, wait});
        apply();
    }

    void drop(const void* asker) {
        // Matched by address, not taken from the end, so requests may finish in a different order
        // than they began.
        std::erase_if(asks_, [asker](const Ask& a) { return a.asker == asker; });
        apply();
    }

private:
    static constexpr const char* Name = "kdorPointerOwner";

    struct Ask {
        const void* asker;
        bool wait;
    };

    // Example: an Hourglass gives the wait pointer, an ArrowPointer after it the arrow, and when
    // that goes the wait pointer returns. An ArrowPointer alone gives nothing, which leaves each
    // window its own cursor.
    std::optional<Qt::CursorShape> wanted() const {
        if (asks_.empty())
            return std::nullopt;
        if (asks_.back().wait)
            return Qt::WaitCursor;
        const bool waitAsked =
            std::any_of(asks_.begin(), asks_.end(), [](const Ask& a) { return a.wait; });
        return waitAsked ? std::optional(Qt::ArrowCursor) : std::nullopt;
    }

    // setOverrideCursor pushes on Qt's stack while changeOverrideCursor replaces the top. Pushing
    // only when nothing is shown keeps this class to one entry, which a single restore removes.
    void apply() {
        const std::optional<Qt::CursorShape> shape = wanted();
        const QCursor* shown = QGuiApplication::overrideCursor();
        if (!shape) {
            if (shown)
                QGuiApplication::restoreOverrideCursor();
        } else if (!shown) {
            QGuiApplication::setOverrideCursor(*shape);
        } else if (shown->shape() != *shape) {
            QGuiApplication::changeOverrideCursor(*shape);
        }
    }

    std::vector<Ask> asks_;
};

void ask(const void* asker, bool wait) {
    if (PointerOwner* owner = PointerOwner::of(QCoreApplication::instance()))
        owner->ask(asker, wait);
}

void drop(const void* asker) {
    if (PointerOwner* owner = PointerOwner::of(QCoreApplication::instance()))
        owner->drop(asker);
}

} // namespace

Hourglass::Hourglass() {
    ask(this, true);
}

Hourglass::~Hourglass() {
    drop(this);
}

ArrowPointer::ArrowPointer() {
    ask(this, false);
}

ArrowPointer::~ArrowPointer() {
    drop(this);
}

} // namespace platform

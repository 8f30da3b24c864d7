#include "forms/geometryfit.h"

#include "forms/captionfit.h"
#include "forms/titlefit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace platform {

namespace {

// What a widget is to the check.
enum class Kind {
    Line,      // a rule: drawn along its middle
    Box,       // a frame or a bordered box: its border lines, its title; holds what lies inside
    Control,   // its whole place (a check box or radio button: its mark and its caption)
    Caption,   // the text it draws
    Container, // a plain panel: draws nothing of its own
};

bool isLine(const QFrame* f) {
    return f->frameShape() == QFrame::HLine || f->frameShape() == QFrame::VLine;
}

Kind kindOf(const QWidget* w) {
    if (qobject_cast<const QGroupBox*>(w))
        return Kind::Box;
    if (const auto* l = qobject_cast<const QLabel*>(w); l && l->frameWidth() > 0)
        return Kind::Box; // a bordered box, its text as its title
    if (const auto* b = qobject_cast<const QPushButton*>(w);
        b && !b->isEnabled() && b->text().isEmpty())
        return Kind::Container; // a picture behind the screen's controls
    if (!qobject_cast<const QAbstractButton*>(w) && captionFit(w))
        return Kind::Caption; // a label, a read-only note
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
        qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractScrollArea*>(w))
        return Kind::Control;
    if (const auto* l = qobject_cast<const QLabel*>(w); l && !l->pixmap().isNull())
        return Kind::Control;
    if (const auto* f = qobject_cast<const QFrame*>(w)) {
        if (isLine(f))
            return Kind::Line;
        if (f->frameWidth() > 0)
            return Kind::Box;
    }
    if (w->autoFillBackground())
        return Kind::Box;
    if (w->metaObject() == &QWidget::staticMetaObject ||
        w->metaObject() == &QFrame::staticMetaObject ||
        w->metaObject() == &QLabel::staticMetaObject)
        return Kind::Container;
    return Kind::Control; // a widget that paints itself
}

// The longest run of painted pixels along a row (or a column, within the rows from..to) of
// an image.
int longestRun(const QImage& image, int at, bool row, int from, int to) {
    int longest = 0;
    int run = 0;
    for (int i = from; i <= to; ++i) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row ? at : i));
        run = qAlpha(line[row ? i : at]) > 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// Where the style draws a frame's border, found in the frame's own painting (the rows and
// columns painted along most of its width or height): styles place the top line under the
// title or through it, which the frame's sub-control rectangles do not always tell.
std::optional<QRect> paintedBorder(const QGroupBox* g) {
    if (g->width() <= 0 || g->height() <= 0)
        return std::nullopt;
    QImage image(g->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const_cast<QGroupBox*>(g)->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    // The first and last lines painted along at least 3/5 of the span from..to.
    const auto lines = [&](bool rows, int from, int to) {
        const int count = rows ? image.height() : image.width();
        int first = -1;
        int last = -1;
        for (int i = 0; i < count; ++i) {
            if (longestRun(image, i, rows, from, to) * 5 >= (to - from + 1) * 3) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        return std::pair{first, last};
    };
    const auto [top, bottom] = lines(true, 0, image.width() - 1);
    if (top < 0 || bottom <= top)
        return std::nullopt;
    const auto [left, right] = lines(false, top, bottom);
    if (left < 0 || right <= left)
        return std::nullopt;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

int borderWidth(const QWidget* w) {
    if (qobject_cast<const QGroupBox*>(w))
        return 2;
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->hasFrame() ? 1 : 0;
    const auto* f = qobject_cast<const QFrame*>(w);
    return f && f->frameWidth() > 0 ? f->frameWidth() : 0;
}

// The borders of the boxes a check meets, a frame's found in its painting once.
class Borders {
public:
    // A box's border, in its own coordinates: the lines and how thick they are.
    QRect rect(const QWidget* w) {
        const auto* g = qobject_cast<const QGroupBox*>(w);
        if (!g)
            return w->rect();
        auto [at, added] = frames_.try_emplace(g);
        if (added) {
            if (const auto painted = paintedBorder(g)) {
                at->second = *painted;
            } else {
                const QStyleOptionGroupBox opt = groupBoxOption(g);
                at->second = g->style()->subControlRect(QStyle::CC_GroupBox, &opt,
                                                        QStyle::SC_GroupBoxFrame, g);
            }
        }
        return at->second;
    }

    // The four border lines of a box, in its own coordinates (none for a filled panel without
    // one).
    std::vector<QRect> lines(const QWidget* w) {
        const int t = qobject_cast<const QLineEdit*>(w) ? 0 : borderWidth(w);
        if (t == 0)
            return {};
        const QRect r = rect(w);
        return {QRect(r.left(), r.top(), r.width(), t),
                QRect(r.left(), r.bottom() - t + 1, r.width(), t),
                QRect(r.left(), r.top(), t, r.height()),
                QRect(r.right() - t + 1, r.top(), t, r.height())};
    }

    // Inside a box's border, in its own coordinates.
    QRect interior(const QWidget* w) {
        const int t = borderWidth(w);
        return rect(w).adjusted(t, t, -t, -t);
    }

private:
    std::map<const QWidget*, QRect> frames_;
};

// A frame's title or a bordered box's text, in its own coordinates; empty when it has none.
QRect titleRect(const QWidget* w) {
    if (qobject_cast<const QLabel*>(w)) {
        const auto fit = captionFit(w);
        return fit ? fit->text.intersected(w->rect()) : QRect();
    }
    const auto* g = qobject_cast<const QGroupBox*>(w);
    if (!g || g->title().isEmpty())
        return {};
    const QStyleOptionGroupBox opt = groupBoxOption(g);
    return g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
}

QRect buttonMark(const QAbstractButton* b) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const auto element = qobject_cast<const QCheckBox*>(b) ? QStyle::SE_CheckBoxIndicator
                                                           : QStyle::SE_RadioButtonIndicator;
    return b->style()->subElementRect(element, &opt, b);
}

// A caption's text as it is drawn: a one-line label's words one by one (a gap of blanks in
// it draws nothing), any other caption as one rectangle; within the control.
std::vector<QRect> captionWords(const QWidget* w) {
    const QRect text = captionFit(w)->text;
    const auto* l = qobject_cast<const QLabel*>(w);
    if (!l || l->wordWrap() || l->text().contains(QLatin1Char('\n')) ||
        l->textFormat() == Qt::RichText)
        return {text.intersected(w->rect())};
    const QFontMetrics metrics = l->fontMetrics();
    const QString caption = l->text();
    std::vector<QRect> words;
    for (qsizetype i = 0; i < caption.size();) {
        if (caption[i].isSpace()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < caption.size() && !caption[end].isSpace())
            ++end;
        const int left = text.left() + metrics.horizontalAdvance(caption.left(i));
        const int width = metrics.horizontalAdvance(caption.mid(i, end - i));
        words.push_back(QRect(left, text.top(), width, text.height()).intersected(w->rect()));
        i = end;
    }
    return words;
}

// What a widget shows, in its own coordinates: a rule's middle line, a caption's text, a
// check box's mark and caption, a control's whole place; a box's border and title.
std::vector<QRect> shownArea(const QWidget* w, Kind kind, Borders& borders) {
    switch (kind) {
    case Kind::Line: {
        const QRect r = w->rect();
        const auto* f = static_cast<const QFrame*>(w);
        const int t = std::max(1, f->lineWidth());
        if (f->frameShape() == QFrame::HLine)
            return {QRect(r.left(), r.center().y() - (t - 1) / 2, r.width(), t)};
        return {QRect(r.center().x() - (t - 1) / 2, r.top(), t, r.height())};
    }
    case Kind::Box: {
        std::vector<QRect> area = borders.lines(w);
        if (const QRect title = titleRect(w); !title.isEmpty())
            area.push_back(title);
        if (w->autoFillBackground())
            area = {w->rect()};
        return area;
    }
    case Kind::Caption:
        return captionWords(w);
    case Kind::Control:
        if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
            const auto* b = static_cast<const QAbstractButton*>(w);
            QRect area = buttonMark(b);
            if (const auto fit = captionFit(w))
                area = area.united(fit->text);
            return {area.intersected(w->rect())};
        }
        return {w->rect()};
    case Kind::Container:
        return {};
    }
    return {};
}

std::vector<QRect> translated(std::vector<QRect> rects, QPoint by) {
    for (QRect& r : rects)
        r.translate(by);
    return rects;
}

bool meet(const std::vector<QRect>& a, const std::vector<QRect>& b) {
    for (const QRect& x : a)
        for (const QRect& y : b)
            if (x.intersects(y))
                return true;
    return false;
}

bool meet(const std::vector<QRect>& a, const QRect& b) {
    return meet(a, std::vector<QRect>{b});
}

QString nameOf(const QWidget* w) {
    if (!w->objectName().isEmpty())
        return w->objectName();
    return QStringLiteral("(%1)").arg(QString::fromLatin1(w->metaObject()->className()));
}

// The shown widgets a container holds, bottom to top: a scroll area's panel, or the shown
// children that are not windows.
std::vector<QWidget*> itemsOf(const QWidget* container) {
    if (const auto* area = qobject_cast<const QScrollArea*>(container)) {
        QWidget* panel = area->widget();
        if (panel && !panel->isHidden())
            return {panel};
        return {};
    }
    std::vector<QWidget*> items;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && !w->isHidden())
            items.push_back(w);
    }
    return items;
}

bool holdsItems(const QWidget* w, Kind kind) {
    return kind == Kind::Container || kind == Kind::Box || qobject_cast<const QScrollArea*>(w);
}

class Check {
public:
    Check(const QWidget* root, Borders& borders) : root_(root), borders_(borders) {}

    std::vector<std::string> run() {
        visit(root_);
        return std::move(faults_);
    }

private:
    void add(const QString& text) { faults_.push_back(text.toStdString()); }

    void visit(const QWidget* container) {
        const std::vector<QWidget*> items = itemsOf(container);
        if (const auto* area = qobject_cast<const QScrollArea*>(container)) {
            for (const QWidget* panel : items)
                sides(area->viewport(), panel,
                      area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff,
                      area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff, nameOf(area));
        } else {
            for (const QWidget* item : items)
                inParent(container, item);
        }
        for (std::size_t i = 0; i < items.size(); ++i)
            for (std::size_t j = i + 1; j < items.size(); ++j)
                if (items[i]->geometry().intersects(items[j]->geometry()))
                    pair(items[i], items[j]);
        for (const QWidget* item : items) {
            value(item);
            if (holdsItems(item, kindOf(item)))
                visit(item);
        }
    }

    // An item within its parent's place, clear of the parent's border and title.
    void inParent(const QWidget* parent, const QWidget* item) {
        const Kind kind = kindOf(item);
        if (kind == Kind::Container &&
            (item->width() > parent->width() || item->height() > parent->height())) {
            // A panel larger than its parent, moved by a scroll bar of its own: its controls
            // within the parent across the directions it does not move in.
            sides(parent, item, item->width() > parent->width(), item->height() > parent->height(),
                  nameOf(parent));
            return;
        }
        const std::vector<QRect> area = translated(kind == Kind::Box || kind == Kind::Container
                                                       ? std::vector<QRect>{item->rect()}
                                                       : shownArea(item, kind, borders_),
                                                   item->pos());
        const QRect inside = parent->rect();
        for (const QRect& r : area) {
            if (!r.isEmpty() && !inside.contains(r)) {
                add(QStringLiteral("cut: %1 by the edge of %2").arg(nameOf(item), nameOf(parent)));
                break;
            }
        }
        if (kind == Kind::Line || kind == Kind::Container)
            return;
        const Kind parentKind = parent == root_ ? Kind::Container : kindOf(parent);
        if (parentKind != Kind::Box)
            return;
        if (meet(area, borders_.lines(parent)))
            add(QStringLiteral("line: the border of %1 runs through %2")
                    .arg(nameOf(parent), nameOf(item)));
        if (const QRect title = titleRect(parent); !title.isEmpty() && meet(area, title))
            add(QStringLiteral("covered: the title of %1 under %2")
                    .arg(nameOf(parent), nameOf(item)));
    }

    // The controls of a scrolled panel within the sides of the view: across the directions
    // the panel does not scroll in.
    void sides(const QWidget* view, const QWidget* panel, bool scrollsAcross, bool scrollsDown,
               const QString& viewName) {
        std::vector<const QWidget*> pending{panel};
        while (!pending.empty()) {
            const QWidget* container = pending.back();
            pending.pop_back();
            for (const QWidget* item : itemsOf(container)) {
                const Kind kind = kindOf(item);
                if (holdsItems(item, kind))
                    pending.push_back(item);
                if (kind == Kind::Container)
                    continue;
                const QPoint at = item->mapTo(view, QPoint(0, 0));
                for (const QRect& r : translated(shownArea(item, kind, borders_), at)) {
                    const bool out =
                        (!scrollsAcross && (r.left() < 0 || r.right() >= view->width())) ||
                        (!scrollsDown && (r.top() < 0 || r.bottom() >= view->height()));
                    if (!r.isEmpty() && out) {
                        add(QStringLiteral("cut: %1 by the side of the view of %2")
                                .arg(nameOf(item), viewName));
                        break;
                    }
                }
            }
        }
    }

    // What a panel or a frame holds, down to the controls, with their areas in the panel's
    // parent's coordinates as far as the panel shows them.
    struct Leaf {
        const QWidget* widget;
        std::vector<QRect> area;
    };
    std::vector<Leaf> leavesOf(const QWidget* holder, Kind kind) {
        std::vector<Leaf> leaves;
        if (!holdsItems(holder, kind) || qobject_cast<const QScrollArea*>(holder))
            return leaves;
        const QWidget* parent = holder->parentWidget();
        const QRect shown = holder->geometry();
        std::vector<const QWidget*> pending{holder};
        while (!pending.empty()) {
            const QWidget* container = pending.back();
            pending.pop_back();
            for (const QWidget* item : itemsOf(container)) {
                const Kind k = kindOf(item);
                if (holdsItems(item, k) && !qobject_cast<const QScrollArea*>(item))
                    pending.push_back(item);
                if (k == Kind::Container)
                    continue;
                std::vector<QRect> area =
                    translated(shownArea(item, k, borders_), item->mapTo(parent, QPoint(0, 0)));
                for (QRect& r : area)
                    r = r.intersected(shown);
                leaves.push_back({item, std::move(area)});
            }
        }
        return leaves;
    }

    // Two siblings whose places meet; `upper` is drawn above `lower`.
    void pair(const QWidget* lower, const QWidget* upper) {
        const Kind lk = kindOf(lower);
        const Kind uk = kindOf(upper);
        if (lk == Kind::Container && uk == Kind::Container)
            return;
        const std::vector<QRect> la = translated(shownArea(lower, lk, borders_), lower->pos());
        const std::vector<QRect> ua = translated(shownArea(upper, uk, borders_), upper->pos());
        // Two bordered boxes, or boxes and text boxes, side by side may share the line
        // between them.
        const int shared = std::max(borderWidth(lower), borderWidth(upper));
        if (const QRect both = lower->geometry().intersected(upper->geometry());
            borderWidth(lower) > 0 && borderWidth(upper) > 0 &&
            (both.width() <= shared || both.height() <= shared))
            return;
        if (lk == Kind::Line || uk == Kind::Line) {
            const bool lowerIsLine = lk == Kind::Line;
            const QWidget* line = lowerIsLine ? lower : upper;
            const QWidget* other = lowerIsLine ? upper : lower;
            const Kind ok = lowerIsLine ? uk : lk;
            const std::vector<QRect>& lineArea = lowerIsLine ? la : ua;
            if (ok != Kind::Line && meet(la, ua))
                add(QStringLiteral("line: %1 runs through %2").arg(nameOf(line), nameOf(other)));
            for (const Leaf& leaf : leavesOf(other, ok))
                if (meet(leaf.area, lineArea))
                    add(QStringLiteral("line: %1 runs through %2")
                            .arg(nameOf(line), nameOf(leaf.widget)));
            return;
        }
        if (lk == Kind::Box || uk == Kind::Box) {
            box(lower, lk, la, upper, uk, ua);
            return;
        }
        if (lk == Kind::Container) {
            // A plain panel below draws nothing; what it holds may lie under the control.
            for (const Leaf& leaf : leavesOf(lower, lk))
                if (paintsOver(upper) ? meet(leaf.area, upper->geometry()) : meet(leaf.area, ua))
                    add(QStringLiteral("covered: %1 under %2")
                            .arg(nameOf(leaf.widget), nameOf(upper)));
            return;
        }
        if (uk == Kind::Container) {
            // A plain panel above takes the clicks of what lies under it.
            if (meet(la, upper->geometry()))
                add(QStringLiteral("covered: %1 under %2").arg(nameOf(lower), nameOf(upper)));
            return;
        }
        const bool under = paintsOver(upper) ? meet(la, upper->geometry()) : meet(la, ua);
        if (under)
            add(QStringLiteral("covered: %1 under %2").arg(nameOf(lower), nameOf(upper)));
    }

    void box(const QWidget* lower, Kind lk, const std::vector<QRect>& la, const QWidget* upper,
             Kind uk, const std::vector<QRect>& ua) {
        if (lk == Kind::Box) {
            // What stands on a box below it lies inside its border, clear of its title.
            const QRect inside = borders_.interior(lower).translated(lower->pos());
            const std::vector<QRect> whole = uk == Kind::Box || uk == Kind::Container
                                                 ? std::vector<QRect>{upper->geometry()}
                                                 : ua;
            bool within = true;
            for (const QRect& r : whole)
                within = within && (r.isEmpty() || inside.contains(r));
            const QRect title = titleRect(lower).translated(lower->pos());
            if (within && (title.isEmpty() || !meet(ua, title)))
                return;
            if (meet(translated(borders_.lines(lower), lower->pos()), ua) ||
                (uk == Kind::Container && !within))
                add(QStringLiteral("line: the border of %1 runs through %2")
                        .arg(nameOf(lower), nameOf(upper)));
            if (!title.isEmpty() && meet(ua, title))
                add(QStringLiteral("covered: the title of %1 under %2")
                        .arg(nameOf(lower), nameOf(upper)));
            if (lower->autoFillBackground() && uk != Kind::Box && !within)
                add(QStringLiteral("covered: %1 under %2").arg(nameOf(lower), nameOf(upper)));
            return;
        }
        // A box above: its border through what lies under it, and its place over a control
        // (it takes the control's clicks) or, filled, over anything.
        if (lk == Kind::Container)
            return;
        if (meet(la, translated(borders_.lines(upper), upper->pos())))
            add(QStringLiteral("line: the border of %1 runs through %2")
                    .arg(nameOf(upper), nameOf(lower)));
        else if ((lk == Kind::Control || upper->autoFillBackground()) &&
                 meet(la, upper->geometry()))
            add(QStringLiteral("covered: %1 under %2").arg(nameOf(lower), nameOf(upper)));
    }

    // A box's value text within what the box shows.
    void value(const QWidget* w) {
        int needed = 0;
        int room = 0;
        QString text;
        if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
            if (e->echoMode() != QLineEdit::Normal || e->text().isEmpty())
                return;
            QStyleOptionFrame opt;
            opt.initFrom(e);
            opt.rect = e->rect();
            opt.lineWidth =
                e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
            opt.midLineWidth = 0;
            opt.state |= QStyle::State_Sunken;
            const QRect r = e->style()
                                ->subElementRect(QStyle::SE_LineEditContents, &opt, e)
                                .marginsRemoved(e->textMargins());
            text = e->text();
            needed = e->fontMetrics().horizontalAdvance(text);
            room = r.width() - 2 * 2; // the line edit's own margin on each side
        } else if (const auto* c = qobject_cast<const QComboBox*>(w)) {
            if (c->currentText().isEmpty())
                return;
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = c->isEditable();
            opt.frame = c->hasFrame();
            opt.currentText = c->currentText();
            opt.subControls = QStyle::SC_All;
            const QRect r = c->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                       QStyle::SC_ComboBoxEditField, c);
            text = c->currentText();
            needed = c->fontMetrics().horizontalAdvance(text);
            room = r.width() - 2;
        } else {
            return;
        }
        if (needed > room)
            add(QStringLiteral("value: %1 \"%2\" needs %3 px, shows %4")
                    .arg(nameOf(w), text)
                    .arg(needed)
                    .arg(room));
    }

    const QWidget* root_;
    Borders& borders_;
    std::vector<std::string> faults_;
};

// The width of a label's widest line of text in its font.
int textWidth(const QLabel* label, const QString& text) {
    const QFontMetrics metrics = label->fontMetrics();
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// While it lives, each label under root that has run-time texts shows the widest of them, or
// its own text when that is wider.
class WidestRunTimeTexts {
public:
    explicit WidestRunTimeTexts(QWidget* root) {
        for (QLabel* label : root->findChildren<QLabel*>()) {
            QString widest = label->text();
            for (const QString& text : runTimeTexts(label))
                if (textWidth(label, text) > textWidth(label, widest))
                    widest = text;
            if (widest == label->text())
                continue;
            kept_.emplace_back(label, label->text());
            label->setText(widest);
        }
    }
    ~WidestRunTimeTexts() {
        for (const auto& [label, text] : kept_)
            if (label)
                label->setText(text);
    }
    WidestRunTimeTexts(const WidestRunTimeTexts&) = delete;
    WidestRunTimeTexts& operator=(const WidestRunTimeTexts&) = delete;

private:
    std::vector<std::pair<QPointer<QLabel>, QString>> kept_;
};

} // namespace

std::vector<std::string> geometryFaults(const QWidget* root) {
    Borders borders;
    return Check(root, borders).run();
}

std::vector<std::string> geometryFaultsWhileScrolling(QWidget* root) {
    std::vector<std::string> all;
    std::set<std::string> seen;
    Borders borders; // the frames keep their places while the panels scroll
    const auto collect = [&] {
        for (std::string& f : Check(root, borders).run())
            if (seen.insert(f).second)
                all.push_back(std::move(f));
    };
    // A window not shown yet has its scroll areas' views placed as showing it places them.
    for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
        if (area->testAttribute(Qt::WA_PendingResizeEvent)) {
            QResizeEvent resize(area->size(), area->size());
            QCoreApplication::sendEvent(area, &resize);
            for (QLayout* layout : area->findChildren<QLayout*>())
                layout->activate(); // the bars in their places
        }
    }
    collect();
    for (QScrollBar* bar : root->findChildren<QScrollBar*>()) {
        if (!bar->isVisibleTo(root) || bar->maximum() <= bar->minimum())
            continue;
        const int was = bar->value();
        const int step = std::max(1, bar->pageStep());
        for (int v = bar->minimum();; v = std::min(bar->maximum(), v + step)) {
            bar->setValue(v);
            collect();
            if (v >= bar->maximum())
                break;
        }
        bar->setValue(was);
    }
    return all;
}

std::vector<std::string> layoutFaults(QWidget* root) {
    const WidestRunTimeTexts widest(root);
    std::vector<std::string> faults = geometryFaultsWhileScrolling(root);
    for (std::string& f : captionFaults(root))
        faults.push_back(std::move(f));
    for (std::string& f : titleFaults(root))
        faults.push_back(std::move(f));
    return faults;
}

} // namespace platform

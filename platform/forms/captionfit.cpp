/*
 * Measures whether controls show their whole caption, using the figures that Qt's style, font
 * metrics and text layout report. captionFit picks a measuring function by control type, and the
 * result holds the size needed, the size given and the rectangle the text is drawn in.
 * captionFaults applies it to a widget tree, turns misfits into texts, and uses the text rectangle
 * to look for a sibling that paints over the caption. The measuring leaves the controls unchanged;
 * setRunTimeTexts is what writes to one, storing a list in a dynamic property.
 */
#include "forms/captionfit.h"

#include "forms/fonts.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>

#include <set>

namespace platform {

namespace {

// Rebuilds the option from the button's public getters, because Qt's own initStyleOption is
// protected. The feature flags matter to the measurement: a style may reserve room for a menu
// arrow or a default button's frame.
QStyleOptionButton buttonOption(const QAbstractButton* b) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    opt.state |= b->isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (const auto* push = qobject_cast<const QPushButton*>(b)) {
        if (push->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        if (push->menu())
            opt.features |= QStyleOptionButton::HasMenu;
        if (push->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
    }
    return opt;
}

// The caption in the rectangle the style draws a button's label in (centred on a push button,
// beside the indicator on a check box or radio button), the icon beside it.
CaptionFit buttonFit(const QAbstractButton* b, QStyle::SubElement contents, Qt::Alignment align) {
    const QStyleOptionButton opt = buttonOption(b);
    const QRect area = b->style()->subElementRect(contents, &opt, b);
    // With the mnemonic flag the ampersand of "&Save" adds no width, and a line break in the
    // caption adds height.
    QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
    // The icon and a gap of 4 pixels widen the text; the height is left alone, so a tall icon does
    // not raise the height needed.
    if (!b->icon().isNull())
        text.rwidth() += b->iconSize().width() + 4;
    // Whatever the style keeps for itself around the label. A button of 80 x 25 with contents of
    // 72 x 17 has margins of 8 x 8, so a text 75 wide needs 83 and does not fit.
    const QSize margins = b->size() - area.size();
    return {b->text(), text + margins, b->size(),
            QStyle::alignedRect(b->layoutDirection(), align, text, area)};
}

CaptionFit labelFit(const QLabel* l) {
    // The text's room as QLabel lays it out: inside the frame and the margin, less the indent
    // on the aligned side.
    QRect area = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    int indent = l->indent();
    // An indent that was never set is negative. With a frame it becomes half an "x" less the
    // margin (an "x" 8 wide and a margin of 1 give 3); without a frame it stays negative and no
    // side is moved below.
    if (indent < 0 && l->frameWidth() > 0)
        indent = l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - l->margin();
    // Resolves the alignment for the layout direction, so that in a right-to-left layout the
    // indent comes off the side the text is really drawn against.
    const Qt::Alignment align =
        QStyle::visualAlignment(l->layoutDirection(), QFlag(int(l->alignment())));
    if (indent > 0) {
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + indent);
        if (align & Qt::AlignRight)
            area.setRight(area.right() - indent);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + indent);
        if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - indent);
    }
    // heightForWidth and sizeHint speak of the whole label, so frame, margin and indent are taken
    // off to get the text alone and added again for the size needed.
    const QSize extra = l->size() - area.size();
    QSize text;
    // A wrapped text takes the width it is given, so only its height can fail to fit.
    if (l->wordWrap())
        text = {area.width(), l->heightForWidth(l->width()) - extra.height()};
    else
        text = l->sizeHint() - extra;
    // Blanks ending a plain left-aligned line draw nothing: past the box they cut nothing.
    if (const QString t = l->text(); !l->wordWrap() && (align & Qt::AlignLeft) &&
                                     l->textFormat() != Qt::RichText && !Qt::mightBeRichText(t) &&
                                     !t.contains(QLatin1Char('\n'))) {
        // Ends just past the last character that is not a blank: "Speed" followed by two blanks
        // has size 7 and end 5, and the width of those two comes off. A text of nothing but blanks
        // ends at 0 and keeps its width.
        qsizetype end = t.size();
        while (end > 0 && t[end - 1] == QLatin1Char(' '))
            --end;
        if (end > 0 && end < t.size())
            text.rwidth() -= l->fontMetrics().horizontalAdvance(t.sliced(end));
    }
    return {l->text(), text + extra, l->size(),
            QStyle::alignedRect(l->layoutDirection(), l->alignment(), text, area)};
}

// The title's rectangle as the style places it, against the box.
CaptionFit groupBoxFit(const QGroupBox* g) {
    const QStyleOptionGroupBox opt = groupBoxOption(g);
    const QRect label =
        g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    // Uniting the title with the box counts overflow on every side. In a box 100 wide, a title
    // starting at 8 and 110 wide reaches 118, so 18 is over and 118 is needed; a title inside the
    // box leaves needed equal to given.
    const QRect bounds = label.united(QRect(QPoint(0, 0), g->size()));
    const QSize over(bounds.width() - g->width(), bounds.height() - g->height());
    return {g->title(), g->size() + over, g->size(), label};
}

// A borderless read-only text laid out by its document in the box's contents (no scroll bars).
CaptionFit noteFit(const QString& text, const QWidget* box, const QTextDocument* layoutOf) {
    const QRect area = box->contentsRect();
    // A scratch document does the layout, so the control's own text and wrapping stay untouched.
    // It takes over the font and document margin, which both affect where lines break.
    QTextDocument doc;
    doc.setDefaultFont(box->font());
    doc.setDocumentMargin(layoutOf->documentMargin());
    doc.setPlainText(text.trimmed()); // blank lines after the text show nothing to cut
    doc.setTextWidth(area.width());
    const QSize frame = box->size() - area.size();
    // The width is simply the room there is, so height alone decides the fit. It is rounded up: a
    // text 33.2 high needs 34 pixels.
    const QSize needed(area.width(), qCeil(doc.size().height()));
    return {text, needed + frame, box->size(), QRect(area.topLeft(), needed)};
}

// Returns null for a text that can be edited, has a frame or may show a vertical scroll bar, and
// captionFit then reports no caption for it.
template <class T> const T* readOnlyNote(const QWidget* w) {
    const auto* t = qobject_cast<const T*>(w);
    return t && t->isReadOnly() && t->frameShape() == QFrame::NoFrame &&
                   t->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
               ? t
               : nullptr;
}

// Goes down into nested layouts but not into the layouts of the widgets they hold, which is enough
// for placedByLayout: it asks the layout of the widget's own parent.
bool holds(const QLayout* layout, const QWidget* w) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && holds(item->layout(), w)))
            return true;
    }
    return false;
}

// A widget in a nested layout still has the widget owning the outermost layout as its parent, so
// the search starts there.
bool placedByLayout(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    return parent && parent->layout() && holds(parent->layout(), w);
}

// The shown sibling above the control that paints over part of its caption; null when none.
const QWidget* coveringSibling(const QWidget* w, const QRect& text) {
    const QWidget* parent = w->parentWidget();
    if (!parent || text.isEmpty())
        return nullptr;
    // Sibling geometry is in the parent's coordinates, the caption's rectangle in the control's
    // own; they must be brought together before comparing.
    const QRect inParent = text.translated(w->pos());
    const QObjectList& siblings = parent->children(); // bottom to top
    // Starting one past the control skips those drawn beneath it. isHidden tests a sibling's own
    // flag, so the check also works before the window is first shown.
    for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
        const auto* s = qobject_cast<const QWidget*>(siblings[i]);
        if (s && !s->isWindow() && !s->isHidden() && paintsOver(s) &&
            s->geometry().intersects(inParent))
            return s;
    }
    return nullptr;
}

} // namespace

QStyleOptionGroupBox groupBoxOption(const QGroupBox* g) {
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // With the check box listed, the style can move the title aside for it, which changes the
    // rectangle groupBoxFit reads.
    if (g->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (g->isFlat())
        opt.features |= QStyleOptionFrame::Flat;
    return opt;
}

// Judges by control type and the fill flag, not by actual pixels. A plain label without a filled
// background matches nothing here, so coveringSibling passes over it.
bool paintsOver(const QWidget* w) {
    return w->autoFillBackground() || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QPushButton*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSlider*>(w);
}

std::optional<CaptionFit> captionFit(const QWidget* control) {
    std::optional<CaptionFit> fit;
    const Qt::Alignment beside = Qt::AlignLeft | Qt::AlignVCenter;
    if (const auto* b = qobject_cast<const QPushButton*>(control))
        fit = buttonFit(b, QStyle::SE_PushButtonContents, Qt::AlignCenter);
    else if (const auto* c = qobject_cast<const QCheckBox*>(control))
        fit = buttonFit(c, QStyle::SE_CheckBoxContents, beside);
    else if (const auto* r = qobject_cast<const QRadioButton*>(control))
        fit = buttonFit(r, QStyle::SE_RadioButtonContents, beside);
    else if (const auto* l = qobject_cast<const QLabel*>(control))
        fit = labelFit(l);
    else if (const auto* g = qobject_cast<const QGroupBox*>(control))
        fit = groupBoxFit(g);
    else if (const auto* p = readOnlyNote<QPlainTextEdit>(control))
        fit = noteFit(p->toPlainText(), p, p->document());
    else if (const auto* t = readOnlyNote<QTextEdit>(control))
        fit = noteFit(t->toPlainText(), t, t->document());
    // The caption is tested after measuring, so a label that shows a picture and has no text is
    // measured and then dropped here.
    if (!fit || fit->caption.isEmpty())
        return std::nullopt;
    return fit;
}

namespace {
constexpr const char* RunTimeTextsProperty = "kdorRunTimeTexts";
} // namespace

void setRunTimeTexts(QLabel* label, const QStringList& texts) {
    label->setProperty(RunTimeTextsProperty, texts);
}

// A widget that was never given texts has no such property, and the invalid variant converts to an
// empty list.
QStringList runTimeTexts(const QWidget* w) {
    return w->property(RunTimeTextsProperty).toStringList();
}

std::vector<std::string> captionFaults(const QWidget* root) {
    std::vector<std::string> faults;
    if (const std::string missing = missingFontFamilies(); !missing.empty())
        faults.push_back(missing);
    QList<const QWidget*> controls{root};
    for (const QWidget* w : root->findChildren<QWidget*>())
        controls.append(w);
    for (const QWidget* w : controls) {
        // A hidden control that no layout places keeps the geometry it was given, so it is still
        // measured. isVisibleTo looks at the hidden flags up to root, so root itself need not be
        // on the screen.
        if (placedByLayout(w) && !w->isVisibleTo(root))
            continue;
        const std::optional<CaptionFit> fit = captionFit(w);
        if (!fit)
            continue;
        const QString head = QStringLiteral("%1: \"%2\"").arg(w->objectName(), fit->caption);
        if (!fit->fits()) {
            faults.push_back(QStringLiteral("%1 needs %2 x %3, has %4 x %5")
                                 .arg(head)
                                 .arg(fit->needed.width())
                                 .arg(fit->needed.height())
                                 .arg(fit->given.width())
                                 .arg(fit->given.height())
                                 .toStdString());
        }
        // Separate from the size test, so one control can give two faults. Root is left out
        // because its siblings lie outside the tree being checked.
        if (w != root && w->isVisibleTo(root)) {
            if (const QWidget* s = coveringSibling(w, fit->text))
                faults.push_back(QStringLiteral("%1 lies partly under %2")
                                     .arg(head, s->objectName())
                                     .toStdString());
        }
    }
    return faults;
}

std::string missingFontFamilies() {
    // As a set, it names a family once even if several faces map to it, and in sorted order.
    std::set<QString> missing;
    for (const FaceSubstitute& s : faceSubstitutes()) {
        const QString family = QString::fromLatin1(s.family);
        if (!QFontDatabase::hasFamily(family))
            missing.insert(family);
    }
    if (missing.empty())
        return {};
    QString text =
        QStringLiteral("font families not installed (scripts/install-deps installs them):");
    for (const QString& family : missing)
        text += QLatin1Char(' ') + family;
    return text.toStdString();
}

} // namespace platform

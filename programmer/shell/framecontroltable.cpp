// A screen's controls from its control table, and the table's check.

#include "parameterscreenframe.h"

#include "forms/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>

namespace qwl3 {

namespace {

// The working area's box of a fixed screen, in window coordinates.
constexpr Twips WorkingBox{120, 2400, 9255, 3135};

} // namespace

// ---- Controls from tables ----------------------------------------------------------------

Twips workingArea(const FrameLayout& layout) {
    // A scrolling panel has its own origin, so its controls are placed from 0, 0 of the content.
    // Without the identity header the area is the full width down to the buttons.
    if (layout.panel)
        return {0, 0, layout.panel->contentWidth, layout.panel->contentHeight};
    if (!layout.identityHeader)
        return {0, 0, layout.width, layout.buttonsTop};
    return WorkingBox;
}

// These names are taken by the frame itself, and checkControlTable refuses them in a screen's
// table. The set varies with the layout, so a control added to the frame belongs in the matching
// branch.
std::vector<QString> frameControlNames(const FrameLayout& layout) {
    if (!layout.identityHeader)
        return {"Line1",    "Label24",      "Label25",     "cmdSaveExit",     "cmdCancel",
                "SSPanel1", "LoadingLabel", "SavingLabel", layout.headingName};
    std::vector<QString> names{"lblTitle",        "lblHistory",  "lblSerials",   "lblOemInfo",
                               "lblVehicle",      "lblCustInfo", "lblFleetInfo", "lblDatafile",
                               "lblVehID",        "lblVehSN",    "lblEngSN",     "lblSVersion",
                               "Line1",           "Label24",     "Label25",      "cmdSaveExit",
                               "cmdCancel",       "SSPanel1",    "LoadingLabel", "SavingLabel",
                               layout.headingName};
    if (layout.panel) {
        names.insert(names.end(), {"PictureFrame", "PictureContent", "VScroll1"});
    } else {
        names.push_back("Label1");
    }
    return names;
}

// Collects the faults of the whole table instead of stopping at the first, and one control can add
// several. An empty result means the table passed.
std::vector<std::string> checkControlTable(std::span<const ControlSpec> table,
                                           const FrameLayout& layout) {
    std::vector<std::string> faults;
    const auto fault = [&faults](const ControlSpec& c, const std::string& what) {
        faults.push_back(std::string(c.name) + ": " + what);
    };
    const Twips area = workingArea(layout);
    const std::vector<QString> reserved = frameControlNames(layout);
    // Holds only the rows already passed, which is what makes a parent listed after its child a
    // fault.
    std::map<std::string, const ControlSpec*> seen;
    for (const ControlSpec& c : table) {
        const std::string name = c.name ? c.name : "";
        if (name.empty())
            fault(c, "no objectName");
        else if (seen.contains(name))
            fault(c, "objectName given twice");
        else if (std::find(reserved.begin(), reserved.end(), QString::fromStdString(name)) !=
                 reserved.end())
            fault(c, "objectName of the frame's own control");

        // Inside the parent: a frame's children from its top left corner, top-level ones in
        // the working area.
        std::optional<Twips> outer = area;
        if (c.parent) {
            const auto it = seen.find(c.parent);
            if (it == seen.end() || it->second->kind != ControlKind::Frame) {
                fault(c, std::string("parent ") + c.parent + " is not an earlier Frame");
                // With no valid parent there is nothing to measure against, so the bounds test is
                // skipped and one mistake is not reported twice.
                outer.reset();
            } else {
                outer = Twips{0, 0, it->second->rect.width, it->second->rect.height};
            }
        }
        const Twips& r = c.rect;
        // Touching the edge is allowed. The fixed working area ends at 120 + 9255 = 9375, so a
        // control at left 9000 may be 375 wide, while 400 reaches 9400 and is reported.
        if (r.width <= 0 || r.height <= 0)
            fault(c, "no size");
        else if (outer && (r.left < outer->left || r.top < outer->top ||
                           r.left + r.width > outer->left + outer->width ||
                           r.top + r.height > outer->top + outer->height))
            fault(c, "outside its parent");

        // Text and topic must come as a pair, for the general help and the mouse help alike.
        // buildControls looks only at the text, so a topic alone would be dropped silently.
        for (const HelpSpec* h : {&c.help, &c.mouseHelp}) {
            if (h->text && h->topic == NoTopic)
                fault(c, "help text without a topic");
            if (!h->text && h->topic != NoTopic)
                fault(c, "help topic without a text");
        }
        // buildControls applies a number rule only to a line edit and a unit only to a label, and
        // ignores them elsewhere without a word; these two tests make such a row visible.
        if (c.number && c.kind != ControlKind::NumberBox)
            fault(c, "number rule on a control that is not a NumberBox");
        if (c.unitOf && c.kind != ControlKind::Label)
            fault(c, "unit of a control that is not a Label");
        // The first row with a name keeps it, so children are measured against that one even when
        // the name comes again.
        if (!name.empty() && !seen.contains(name))
            seen[name] = &c;
    }
    return faults;
}

// Creates the widget with its name, place and font; help, number rules and starting state are
// added by buildControls.
QWidget* ParameterScreenFrame::makeControl(const ControlSpec& spec, QWidget* parent) {
    const QString caption = spec.caption ? QString::fromUtf8(spec.caption) : QString();
    QWidget* w = nullptr;
    switch (spec.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(caption, parent);
        // An alignment of zero leaves the label's default in place.
        if (spec.align)
            label->setAlignment(spec.align);
        label->setWordWrap((spec.flags & WordWrap) != 0);
        w = label;
        break;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(caption, parent);
        box->setLayoutDirection(Qt::RightToLeft); // the caption on the left
        w = box;
        break;
    }
    case ControlKind::RadioButton:
        w = new QRadioButton(caption, parent);
        break;
    // Number boxes and combo boxes take no caption from the table; their contents come later, for
    // instance from showValue.
    case ControlKind::NumberBox:
        w = new QLineEdit(parent);
        break;
    case ControlKind::ComboBox:
        w = new QComboBox(parent);
        break;
    case ControlKind::Frame:
        w = new QGroupBox(caption, parent);
        break;
    // A Note is text that can be selected but not edited. Both scroll bars are off, so its
    // rectangle should be large enough for the caption.
    case ControlKind::Note: {
        auto* note = new QPlainTextEdit(caption, parent);
        note->setReadOnly(true);
        note->setFrameShape(QFrame::NoFrame);
        note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        note->setBackgroundRole(QPalette::Window);
        w = note;
        break;
    }
    }
    w->setObjectName(QString::fromUtf8(spec.name));
    platform::setGeometryTwips(w, spec.rect.left, spec.rect.top, spec.rect.width, spec.rect.height);
    if (spec.font.family || spec.font.points > 0 || spec.font.bold) {
        // Without a family the font starts from the one the widget already has, so a row can
        // change the size alone.
        QFont font = spec.font.family ? QFont(spec.font.family) : w->font();
        if (spec.font.points > 0)
            font.setPointSizeF(spec.font.points);
        // Bold is set either way: a row that gives only a size also turns off bold inherited from
        // the parent.
        font.setBold(spec.font.bold);
        w->setFont(font);
    }
    return w;
}

// Works through the table in order and expects one that passes checkControlTable.
void ParameterScreenFrame::buildControls(std::span<const ControlSpec> table) {
    QWidget* area = pictureContent_ ? pictureContent_ : static_cast<QWidget*>(this);
    const tables::Units shown = units();
    for (const ControlSpec& spec : table) {
        QWidget* parent = area;
        if (spec.parent) {
            // Looks among the controls already made, so a frame's row has to come before those of
            // its children.
            parent = controls_.at(QString::fromUtf8(spec.parent));
        }
        QWidget* w = makeControl(spec, parent);
        controls_[w->objectName()] = w;
        // Only direct children of the window are registered; a control inside a group box
        // disappears together with its box.
        if (parent == this)
            addWorkingWidget(w); // hidden with the working area while busy
        // The unit text replaces the caption and is chosen here, when the controls are built.
        if (spec.unitOf) {
            if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(QString::fromStdString(tables::unitText(*spec.unitOf, shown)));
        }
        if (spec.help.text) {
            // When the row has separate mouse help, the mouse event is taken out of the general
            // help, so that the second setHelp call alone answers it.
            setHelp(w, QString::fromUtf8(spec.help.text), std::max(spec.help.topic, 0),
                    spec.mouseHelp.text ? static_cast<HelpEvents>(spec.help.on & ~OnMouse)
                                        : spec.help.on);
        }
        if (spec.mouseHelp.text)
            setHelp(w, QString::fromUtf8(spec.mouseHelp.text), std::max(spec.mouseHelp.topic, 0),
                    OnMouse);
        if (spec.number) {
            if (auto* box = qobject_cast<QLineEdit*>(w))
                addNumberField(box, *spec.number);
        }
        if (spec.flags & ClearsHelp)
            clearsHelp(w);
        if (spec.flags & NoF9)
            withoutF9(w);
        if (spec.flags & Disabled)
            w->setEnabled(false);
        // An explicitly hidden widget stays hidden when its parent is shown, so the screen must
        // show it itself.
        if (spec.flags & Hidden)
            w->hide();
    }
}

} // namespace qwl3

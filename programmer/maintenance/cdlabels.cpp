/*
 * Lets the user edit two label texts, each tied to its table parameter and its box by an entry of
 * labels_. The constructor fills that array, and reading, writing and key filtering all walk it. A
 * load keeps both the bytes read and the text shown, and a save passes them to labelBytes along
 * with the current text, so an untouched box can be told from an edited one.
 */
#include "maintenance/cdlabels.h"

#include "maintenance/labelrules.h"

#include "tables/customerlabeldata.h"

#include "session/dalform.h"

#include "forms/keyfilters.h"
#include "forms/textvalidator.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace qwl3::maintenance {

namespace {

namespace CL = tables::CustomerLabelData;

// The constructor looks up Label5, Text1 and Text2 by these names, so a rename has to be made in
// both places.
const ControlSpec LabelControls[] = {
    {.kind = ControlKind::Label,
     .name = "Label5",
     .caption = "Leave text boxes blank for default values.",
     .rect = {4800, 3240, 4215, 255},
     .font = {"Arial", 8.25, false}},
    {.kind = ControlKind::Label,
     .name = "Label3",
     .caption = "Customer Defined Label #1: (16)",
     .rect = {2040, 3600, 2655, 315},
     .align = Qt::AlignRight | Qt::AlignVCenter},
    {.kind = ControlKind::NumberBox, .name = "Text1", .rect = {4800, 3600, 2775, 315}},
    {.kind = ControlKind::Label,
     .name = "Label4",
     .caption = "Customer Defined Label #2: (16)",
     .rect = {2040, 4080, 2655, 315},
     .align = Qt::AlignRight | Qt::AlignVCenter},
    {.kind = ControlKind::NumberBox, .name = "Text2", .rect = {4800, 4080, 2775, 315}},
};

} // namespace

FrameLayout CdLabels::frameLayout() {
    FrameLayout layout;
    layout.caption = "Customer Defined Labels";
    layout.heading = "Maintenance Customer Defined Labels:";
    layout.headingName = "Label2";
    layout.saveTitle = "Customer Defined Labels";
    layout.dataType = 3;
    layout.cancelHelp = "Return to Fleet Menu";
    return layout;
}

std::span<const ControlSpec> CdLabels::controlTable() {
    return LabelControls;
}

CdLabels::CdLabels(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()) {
    setObjectName("CdLabels");
    // The controls have to be built before the lookups below can find them.
    buildControls(LabelControls);
    QLabel* note = control<QLabel>("Label5");
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    labels_[0] = {&CL::Label1, "Customer Def. 1", control<QLineEdit>("Text1"), {}, {}};
    labels_[1] = {&CL::Label2, "Customer Def. 2", control<QLineEdit>("Text2"), {}, {}};
    for (Label& l : labels_) {
        l.box->setMaxLength(int(LabelLength));
        l.box->setValidator(new platform::Cp1252TextValidator(int(LabelLength), l.box));
    }
}

bool CdLabels::readFields() {
    // A label that cannot be read is not shown: a default name could be saved over it.
    for (Label& l : labels_) {
        const std::optional<std::string> read = readNow(*l.parameter);
        // A label of the wrong length counts as a failed read. If the second label fails, the
        // first box has already been filled.
        if (!read || read->size() != LabelLength)
            return false;
        l.read = *read;
        l.box->setText(QString::fromStdString(shownLabel(l.read, l.defaultName)));
        // Taken back from the box, not from shownLabel, so that any change the box made to the
        // text, such as cutting it to its maximum length, does not look like an edit at save time.
        l.shown = l.box->text().toStdString();
    }
    return ParameterScreenFrame::readFields();
}

bool CdLabels::writeFields() {
    for (const Label& l : labels_) {
        std::string bytes = labelBytes(l.box->text().toStdString(), l.shown, l.read, l.defaultName);
        // The first failed write ends the save; a label written before it stays written.
        if (!session::Write_To_Table(CL::Entry, l.parameter->offset, int(bytes.size()), bytes))
            return false;
    }
    return true;
}

const CdLabels::Label* CdLabels::labelOf(const QObject* watched) const {
    for (const Label& l : labels_) {
        if (l.box == watched)
            return &l;
    }
    return nullptr;
}

bool CdLabels::eventFilter(QObject* watched, QEvent* event) {
    if (const Label* l = labelOf(watched); l && state() == State::Editing) {
        if (event->type() == QEvent::FocusIn) {
            // With the whole text selected, the first character typed replaces the old label.
            platform::selectWholeText(l->box);
        } else if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            // Keys without a printable character, such as Backspace and the arrows, skip the
            // checks and reach the box.
            if (text.size() == 1 && text[0].isPrint()) {
                // A full box still accepts a key while text is selected, because the character
                // replaces the selection.
                const bool full =
                    l->box->text().size() >= int(LabelLength) && !l->box->hasSelectedText();
                if (full || !labelCharacter(text[0].unicode())) {
                    platform::beep();
                    // Returning true consumes the key, so the box does not receive it.
                    return true;
                }
            }
        }
    }
    return ParameterScreenFrame::eventFilter(watched, event);
}

} // namespace qwl3::maintenance

/*
 * Builds the two modal dialogs in which the technician picks sections to view, print or save. Both
 * constructors create one control for each entry of Sections, stored at index number minus 1.
 * choose then clears the last result, lets activate apply the current truck's rules, and blocks in
 * exec until a handler accepts or the dialog is rejected. In SelPrn the toggled signal of the
 * boxes drives the state of the Print and Save buttons, also when code changes a box, so the order
 * in which boxes are set matters.
 */
#include "selectiondialogs.h"

#include "forms/msgbox.h"
#include "forms/twips.h"
#include "session/sessionstate.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace qwl3::report {

namespace {

constexpr int BoxWidth = 3015;
constexpr int BoxHeight = 495;
constexpr int ButtonWidth = 1695;
constexpr int ButtonHeight = 375;

// The place of a section's control in the frame: five rows in two columns. The right column
// reaches to the frame's inner edge, so the longest caption fits the program's fonts.
constexpr int RightColumnWidth = 3135;
void placeInGrid(QWidget* control, int number) {
    const int index = number - 1;
    const bool left = index < 5;
    // Sections 1 to 5 fill the left column and 6 to 10 the right: number 7 has index 6, so it sits
    // in the right column at 240 + 480 = 720 twips.
    const int top = 240 + 480 * (index % 5);
    platform::setGeometryTwips(control, left ? 120 : 4080, top, left ? BoxWidth : RightColumnWidth,
                               BoxHeight);
}

void prepareDialog(QDialog* dialog, const char* name, const QString& caption, int width,
                   int height) {
    dialog->setObjectName(name);
    dialog->setWindowTitle(caption);
    // CustomizeWindowHint drops the default title bar buttons, so there is no close button. The
    // dialog ends through its own buttons or through Esc, which QDialog turns into reject.
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::CustomizeWindowHint);
    dialog->setFont(QFont(QStringLiteral("Arial"), 8));
    dialog->setFixedSize(platform::twipsToPixels(width), platform::twipsToPixels(height));
    platform::centreOnScreen(dialog);
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int left, int top) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Enter runs the button that has the focus; the dialog's default button otherwise.
    b->setAutoDefault(true);
    platform::setGeometryTwips(b, left, top, ButtonWidth, ButtonHeight);
    return b;
}

QString captionText(std::string_view caption) {
    // The size is passed because a string_view need not end in a null. The doubled ampersands in
    // the captions are Qt's way to show one "&" instead of marking a shortcut key.
    return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

void driverIncentiveMessage(QWidget* parent) {
    platform::MsgBox(QStringLiteral("Driver Incentive is not enabled on this vehicle."),
                     QStringLiteral("Driver Incentive Display"), platform::MsgBoxButtons::OK,
                     platform::MsgBoxIcon::Information, platform::MsgBoxDefaultButton::Button1,
                     parent);
}

// A control's state from the rules and whether its section is built.
void applyAvailability(QWidget* control, int number, const TruckFacts& facts) {
    const Availability a = availability(number, facts);
    control->setEnabled(a.enabled && section(number).built);
    control->setVisible(a.visible);
}

} // namespace

// SelRep.

SelRep::SelRep(QWidget* parent, HintLine hint) : QDialog(parent) {
    prepareDialog(this, "SelRep", QStringLiteral("Select Reports to View"), 7605, 3615);
    auto* frame = new QGroupBox(this);
    frame->setObjectName("Frame1");
    platform::setGeometryTwips(frame, 120, 0, 7335, 2895);
    for (const SectionInfo& s : Sections) {
        // The radio buttons share the frame as parent, which makes Qt keep them exclusive; a
        // button given another parent would drop out of the group.
        auto* option = new QRadioButton(captionText(s.caption), frame);
        option->setObjectName(QString::fromUtf8(s.option.data(), qsizetype(s.option.size())));
        placeInGrid(option, s.number);
        options_[static_cast<std::size_t>(s.number - 1)] = option;
    }
    view_ = button(this, "Command1", QStringLiteral("View"), 3840, 3000);
    cancel_ = button(this, "Command3", QStringLiteral("Cancel"), 5640, 3000);
    view_->setDefault(true);
    addHint(view_, QStringLiteral("View the selected report"), hint);
    addHint(cancel_, QStringLiteral("Return to the View/Print Parameters screen"), hint);
    clearHintOver(this, hint);
    clearHintOver(frame, hint);
    connect(view_, &QPushButton::clicked, this, &SelRep::Command1_Click);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

QRadioButton* SelRep::option(int number) const {
    return options_.at(static_cast<std::size_t>(number - 1));
}

int SelRep::choose() {
    // Cleared before the dialog opens, so Cancel and Esc return 0 and not the section of an
    // earlier opening.
    chosen_ = 0;
    activate();
    exec();
    return chosen_;
}

void SelRep::activate() {
    const TruckFacts facts = currentTruckFacts();
    for (const SectionInfo& s : Sections)
        applyAvailability(option(s.number), s.number, facts);
    // Vehicle data is a safe starting choice because no rule disables or hides it; checking it
    // also unchecks the earlier choice.
    option(VehicleDataSection)->setChecked(true);
}

// Each early return leaves the dialog open for another choice, since only accept ends it with a
// section.
void SelRep::Command1_Click() {
    int selected = 0;
    for (const SectionInfo& s : Sections)
        if (option(s.number)->isChecked()) {
            selected = s.number;
            break;
        }
    if (selected == 0)
        return;
    if (selected == DriverIncentiveSection) {
        if (session::sessionState().KDOR_Step_Number < 69)
            return;
        // The option is read from the vehicle when View is clicked, as the availability rules look
        // at the step alone.
        if (!DriverIncentiveEnabled()) {
            driverIncentiveMessage(this);
            return;
        }
    }
    chosen_ = selected;
    accept();
}

// SelPrn.

SelPrn::SelPrn(QWidget* parent, HintLine hint) : QDialog(parent) {
    prepareDialog(this, "SelPrn", QStringLiteral("Select Report(s) to Print"), 7620, 4185);
    auto* frame = new QGroupBox(this);
    frame->setObjectName("Frame1");
    platform::setGeometryTwips(frame, 120, 120, 7335, 3375);
    for (const SectionInfo& s : Sections) {
        auto* box = new QCheckBox(captionText(s.printCaption), frame);
        box->setObjectName(QString::fromUtf8(s.check.data(), qsizetype(s.check.size())));
        placeInGrid(box, s.number);
        boxes_[static_cast<std::size_t>(s.number - 1)] = box;
        // The lambda copies the number, because s is gone once the loop ends. print_ and save_ are
        // still null here, so no box may be toggled until they have been created below.
        connect(box, &QCheckBox::toggled, this, [this, n = s.number] { boxChanged(n); });
    }
    selectAll_ = button(frame, "Command2", QStringLiteral("Select All"), 3240, 2760);
    clearAll_ = button(frame, "Command4", QStringLiteral("Clear All"), 5040, 2760);
    print_ = button(this, "Command1", QStringLiteral("Print"), 120, 3720);
    save_ = button(this, "Command5", QStringLiteral("Save to File"), 1920, 3720);
    cancel_ = button(this, "Command3", QStringLiteral("Cancel"), 5760, 3720);
    save_->setDefault(true);
    addHint(print_, QStringLiteral("Print selected reports to printer"), hint);
    addHint(selectAll_, QStringLiteral("Select all check boxes"), hint);
    addHint(cancel_, QStringLiteral("Return to View/Print Parameters screen"), hint);
    clearHintOver(this, hint);
    clearHintOver(frame, hint);
    connect(selectAll_, &QPushButton::clicked, this, &SelPrn::selectAll);
    connect(clearAll_, &QPushButton::clicked, this, &SelPrn::clearAll);
    connect(print_, &QPushButton::clicked, this, [this] { finish(PrintAction::Print); });
    connect(save_, &QPushButton::clicked, this, [this] { finish(PrintAction::Save); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

QCheckBox* SelPrn::box(int number) const {
    return boxes_.at(static_cast<std::size_t>(number - 1));
}

PrintChoice SelPrn::choose() {
    // An empty choice has the action None, which is what the caller gets unless finish runs.
    choice_ = {};
    activate();
    exec();
    return choice_;
}

void SelPrn::activate() {
    const TruckFacts facts = currentTruckFacts();
    for (const SectionInfo& s : Sections)
        applyAvailability(box(s.number), s.number, facts);
    // Unchecking a ticked box runs boxChanged. Box 10 is the last in the array, so nothing is
    // ticked by then and no driver incentive read or message results.
    for (QCheckBox* b : boxes_)
        b->setChecked(false);
    // Needed for the first opening, when no box changes and so no signal sets the two buttons.
    setOutputEnabled(false);
}

bool SelPrn::anyTicked() const {
    for (const QCheckBox* b : boxes_)
        if (b->isChecked())
            return true;
    return false;
}

void SelPrn::setOutputEnabled(bool enabled) {
    print_->setEnabled(enabled);
    save_->setEnabled(enabled);
}

// For an ordinary section the buttons just follow whether anything is ticked. A change of the
// driver incentive box, ticked or unticked, leads to a vehicle read if some box is still ticked;
// when the option is not enabled, the message appears and the buttons keep their state.
void SelPrn::boxChanged(int number) {
    if (number != DriverIncentiveSection) {
        setOutputEnabled(anyTicked());
        return;
    }
    if (!anyTicked()) {
        setOutputEnabled(false);
        return;
    }
    if (session::sessionState().KDOR_Step_Number < 69)
        return;
    if (DriverIncentiveEnabled())
        setOutputEnabled(true);
    else
        driverIncentiveMessage(this);
}

void SelPrn::selectAll() {
    // The facts are taken anew, and the isEnabled test then leaves out boxes whose section is not
    // built. Each box that really changes runs boxChanged; the driver incentive box comes last and
    // may bring up its message.
    for (int number : selectAllSections(currentTruckFacts()))
        if (box(number)->isEnabled())
            box(number)->setChecked(true);
}

void SelPrn::clearAll() {
    // Number 10 has to stay last: cleared while others were still ticked, it would make boxChanged
    // read the vehicle and perhaps show the message.
    for (int number : {1, 2, 3, 4, 5, 6, 8, 9, 7, 10})
        box(number)->setChecked(false);
}

void SelPrn::finish(PrintAction action) {
    choice_.action = action;
    choice_.sections.clear();
    // Walking the table gives the print order whatever the order of ticking, so 7 precedes 8 even
    // after Select All. The list is not checked for being empty; that relies on the buttons being
    // disabled while nothing is ticked.
    for (const SectionInfo& s : Sections)
        if (box(s.number)->isChecked())
            choice_.sections.push_back(s.number);
    accept();
}

} // namespace qwl3::report

/*
 * Shows the parameter catalogue as two scrolling columns of check boxes and hands the checked rows
 * to the parameter monitor. The constructor builds the widgets once; Form_Activate then refills
 * them from the shared program data each time it runs, and NextB_Click writes the choice back
 * there before it opens the monitor. Code that checks a box goes through check, so that the limits
 * in ParamList_Click apply to it as to a click. The display option decides which limit counts, so
 * it has to be settled before boxes are checked.
 */
#include "diagnostics/livedata/parammenu.h"

#include "diagnostics/livedata/commands.h"
#include "diagnostics/livedata/defaultselection.h"
#include "diagnostics/livedata/defaultsmessage.h"
#include "diagnostics/livedata/paramselection.h"
#include "diagnostics/shell/mdimain.h"
#include "diagnostics/shell/programdata.h"

#include "session/sessionstate.h"

#include "forms/msgbox.h"
#include "forms/twips.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <string>

namespace tvx3::livedata {

namespace {

using screens::HubKey;
using screens::HubRow;

constexpr const char* PromptText = "Select the parameters that you want to view";
constexpr const char* Title = "SAE Parameter Menu";

constexpr screens::Font ButtonFont{9.75};

constexpr screens::TwipsRect column(int top) {
    return {7200, top, 1935, 495};
}

// The constructor looks the buttons up by these names to connect their clicks, so a name changed
// here must be changed there as well.
constexpr HubRow Rows[] = {
    {.name = "DefaultSelections",
     .caption = "Default Selections",
     .place = column(240),
     .help = "Default Selections",
     .topic = 174,
     .font = ButtonFont,
     .key = HubKey::Default},
    {.name = "ChangeDefault",
     .caption = "Save as Default",
     .place = column(960),
     .help = "Save as Default",
     .topic = 183,
     .font = ButtonFont},
    {.name = "Command1",
     .caption = "Clear Selections",
     .place = column(1680),
     .help = "Clear current selections",
     .topic = 168,
     .font = ButtonFont},
    {.name = "NextB",
     .caption = "Next",
     .place = column(2400),
     .help = "Next",
     .command = ParamMonitorCommand,
     .font = ButtonFont},
    {.name = "MainMenuB",
     .caption = "Main Menu",
     .place = column(5160),
     .help = "Main Menu",
     .font = ButtonFont},
};

constexpr screens::TwipsRect Picture1Place{0, 0, 6450, 6015};
constexpr int ContentsLeft = 120;
constexpr int ContentsWidth = 6390;
constexpr int ContentsHeight = 6975;
// Two columns of 26 hold the 52 usable boxes; BoxCount is 54, which leaves the two spare ones.
constexpr int ColumnRows = 26;
constexpr int BoxTop = 480;
constexpr int BoxPitch = 240;
constexpr int BoxWidth = 3255;
constexpr int BoxHeight = 255;
constexpr int LeftColumn = 120;
constexpr int RightColumn = 3480;
constexpr int SpareBoxTop = 6720; // the two boxes past the columns, never shown

// Focus on a box at the bottom of the left column scrolls the list at least this far.
struct FocusScroll {
    int index;
    int value;
};
// These are the last four rows of the left column. Row 25 (index 125) starts at 480 + 25 * 240 =
// 6480 and ends at 6735, below the 6015 of the picture; scrolled by 800 it ends at 5935 and is in
// view.
constexpr FocusScroll FocusScrolls[] = {{122, 50}, {123, 300}, {124, 550}, {125, 800}};

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

std::span<const HubRow> ParamMenu::rows() {
    return Rows;
}

ParamMenu::ParamMenu(MDIMain& main, Displays displays)
    : Screen(main), offersAdvanced_(displays == Displays::StandardAndAdvanced) {
    setObjectName("ParamMenu");
    QFont formFont("Arial");
    formFont.setPointSizeF(8.25);
    setFont(formFont);
    setMinimumSize(platform::twipsToPixels(10140), platform::twipsToPixels(6705));

    // The picture is the fixed window and its child PictureContents_ the taller sheet that moves
    // behind it. A child widget is clipped to its parent, which hides the rows scrolled out.
    auto* picture1 = placed<QFrame>(this, "Picture1", Picture1Place);
    picture1->setFrameShape(QFrame::Panel);
    picture1->setFrameShadow(QFrame::Sunken);
    PictureContents_ = placed<QWidget>(picture1, "PictureContents",
                                       {ContentsLeft, 0, ContentsWidth, ContentsHeight});
    auto* title = placed<QLabel>(PictureContents_, "Label1", {240, 120, 3000, 300});
    title->setText(Title);
    QFont titleFont("Arial");
    titleFont.setPointSizeF(9.75);
    titleFont.setBold(true);
    title->setFont(titleFont);
    setHint(PictureContents_, Title);

    for (int i = 0; i < BoxCount; ++i) {
        const int index = FirstIndex + i;
        const bool spare = i >= 2 * ColumnRows;
        // The left column is filled first, then the right: i = 27 becomes ParamList(127) in the
        // right column at 480 + 240 * 1 = 720. The spare boxes 52 and 53 go left and right by
        // their parity.
        const int left = i < ColumnRows || (spare && i % 2 == 0) ? LeftColumn : RightColumn;
        const int top = spare ? SpareBoxTop : BoxTop + BoxPitch * (i % ColumnRows);
        const std::string name = "ParamList(" + std::to_string(index) + ")";
        auto* b = placed<QCheckBox>(spare ? static_cast<QWidget*>(picture1) : PictureContents_,
                                    name.c_str(), {left, top, BoxWidth, BoxHeight});
        b->hide();
        // clicked is emitted for the user's action but not for setChecked, so code can change a
        // box without setting off the limit messages. The index is captured by value because the
        // loop variable is gone when the click comes.
        connect(b, &QCheckBox::clicked, this, [this, index] { ParamList_Click(index); });
        ParamList_[static_cast<std::size_t>(i)] = b;
    }
    VScroll1_ = placed<QScrollBar>(this, "VScroll1", {6480, 0, 255, 6015});
    VScroll1_->setOrientation(Qt::Vertical);
    VScroll1_->setRange(0, ScrollMax);
    VScroll1_->setSingleStep(50);
    VScroll1_->setPageStep(300);
    connect(VScroll1_, &QScrollBar::valueChanged, this, &ParamMenu::VScroll1_Change);

    auto* frame = placed<QLabel>(this, "ButtonFrame", {6960, 0, 2415, 6015});
    frame->setFrameShape(QFrame::Box);
    ButtonFrame_ = frame;

    hub_ = new screens::Hub(this, Rows,
                            [&main](std::string_view command) { return main.hasScreen(command); });
    setHints(*hub_);
    setHubKeys(*hub_);
    hub_->defaultButton()->setDefault(true);
    // Watched once the scroll bar and the hub the filter uses are there.
    for (const FocusScroll& f : FocusScrolls)
        ParamList_[static_cast<std::size_t>(f.index - FirstIndex)]->installEventFilter(this);
    for (const HubRow& row : Rows)
        hub_->button(row.name)->installEventFilter(this);
    connect(hub_->button("DefaultSelections"), &QPushButton::clicked, this,
            &ParamMenu::DefaultSelections_Click);
    connect(hub_->button("ChangeDefault"), &QPushButton::clicked, this,
            &ParamMenu::ChangeDefault_Click);
    connect(hub_->button("Command1"), &QPushButton::clicked, this, &ParamMenu::Command1_Click);
    connect(hub_->button("NextB"), &QPushButton::clicked, this, &ParamMenu::NextB_Click);
    connect(hub_->button("MainMenuB"), &QPushButton::clicked, this, &ParamMenu::MainMenuB_Click);

    const char* options[] = {"Standard Display", "Advanced Display"};
    // Radio buttons with the same parent exclude each other by default, so checking one of the two
    // clears the other without further code.
    for (int i = 0; i < 2; ++i) {
        const std::string name = "optDisplayType(" + std::to_string(i) + ")";
        auto* o = placed<QRadioButton>(this, name.c_str(), {7320, 3360 + 240 * i, 1695, 255});
        o->setText(options[i]);
        connect(o, &QRadioButton::clicked, this, [this, i] { optDisplayType_Click(i); });
        optDisplayType_[static_cast<std::size_t>(i)] = o;
    }
    // This emits no clicked signal, so the stored AdvancedDisplay stays as it is until
    // Form_Activate reads it.
    optDisplayType_[0]->setChecked(true);
}

QCheckBox* ParamMenu::box(int row) const {
    return ParamList_[static_cast<std::size_t>(row)];
}

// Bounds every loop over catalogue rows: a ParamCount of 60 gives 52, a negative one gives 0 and
// the loops do nothing.
int ParamMenu::rowsInUse() const {
    return std::clamp(programData().ParamCount, 0, 2 * ColumnRows); // never the spare boxes
}

int ParamMenu::checkedCount() const {
    int n = 0;
    for (int row = 0; row < rowsInUse(); ++row)
        n += box(row)->isChecked() ? 1 : 0;
    return n;
}

void ParamMenu::setLimitHint(bool advancedDisplay) {
    // The leading :: is needed: inside tvx3, a plain livedata would name tvx3::livedata, not the
    // namespace that holds the widget-free rules.
    const QString hint = text(::livedata::limitHint(advancedDisplay));
    setHint(this, hint);
    setHint(ButtonFrame_, hint);
}

void ParamMenu::Form_Activate() {
    ProgramData& d = programData();
    d.PromptText = PromptText;
    VScroll1_->setValue(0);
    // valueChanged is not emitted when the bar already stands at 0, so the contents are put in
    // place by hand.
    VScroll1_Change(0);
    if (d.AdvancedEngine && offersAdvanced_) {
        for (QRadioButton* o : optDisplayType_)
            o->show();
        setLimitHint(d.AdvancedDisplay);
        if (d.AdvancedDisplay) {
            optDisplayType_[1]->setChecked(true);
            // setChecked does not run the click handler, so it is called here. It counts the boxes
            // as they stand before the loop below refills them.
            optDisplayType_Click(1);
        } else {
            optDisplayType_[0]->setChecked(true);
        }
    } else {
        for (QRadioButton* o : optDisplayType_)
            o->hide();
        // Without the option buttons the user could not leave the advanced display, so a setting
        // left from earlier is cleared and its lower limit no longer applies.
        d.AdvancedDisplay = false;
        setLimitHint(false);
    }
    // This comes after the option handler, which puts the limit hint in the message line; the
    // prompt replaces it.
    main().setmessage(text(d.PromptText));
    const int inUse = rowsInUse();
    for (int row = 0; row < BoxCount; ++row) {
        QCheckBox* b = box(row);
        if (row >= inUse) {
            b->hide();
            continue;
        }
        const ParamCatalogueRow& r = d.ParamCatalogue[static_cast<std::size_t>(row)];
        b->setText(text(r.caption));
        b->show();
        if (r.Selected == 1)
            check(row);
        else
            b->setChecked(false);
    }
}

void ParamMenu::check(int row) {
    QCheckBox* b = box(row);
    if (b->isChecked())
        return;
    b->setChecked(true);
    // The handler sees the box already checked, as after a real click, and may uncheck it again. A
    // caller therefore cannot count on the row being checked afterwards.
    ParamList_Click(FirstIndex + row);
}

void ParamMenu::uncheckAll() {
    for (int row = 0; row < rowsInUse(); ++row)
        box(row)->setChecked(false);
}

void ParamMenu::ParamList_Click(int index) {
    QCheckBox* b = box(index - FirstIndex);
    // The box has changed state before this runs. Unchecking cannot break a limit, so only a newly
    // checked box is tested, and checkedCount already includes it.
    if (!b->isChecked())
        return;
    const auto outcome = ::livedata::checkLimits(checkedCount(), programData().AdvancedDisplay);
    if (outcome.overStandard) {
        platform::MsgBox(text(::livedata::standardLimitMessage()));
        b->setChecked(false);
    }
    if (outcome.overAdvanced) {
        platform::MsgBox(text(::livedata::advancedLimitMessage()));
        b->setChecked(false);
    }
}

void ParamMenu::optDisplayType_Click(int index) {
    ProgramData& d = programData();
    d.AdvancedDisplay = index == 1;
    setLimitHint(d.AdvancedDisplay);
    // Switching to the advanced display with too many boxes checked only warns: the boxes stay,
    // and NextB_Click refuses to go on until enough are cleared.
    if (d.AdvancedDisplay && checkedCount() > ::livedata::AdvancedDisplayLimit)
        platform::MsgBox(text(::livedata::advancedLimitMessage()));
    main().setmessage(text(::livedata::limitHint(d.AdvancedDisplay)));
}

void ParamMenu::DefaultSelections_Click() {
    // Cleared first, so that the limits count the default rows alone and not what was checked
    // before.
    uncheckAll();
    for (int row :
         ::livedata::defaultRows(session::sessionState().settings.DefaultSelections, rowsInUse()))
        check(row);
}

void ParamMenu::Command1_Click() {
    uncheckAll();
}

void ParamMenu::ChangeDefault_Click() {
    std::vector<int> checked;
    for (int row = 0; row < rowsInUse(); ++row)
        if (box(row)->isChecked())
            checked.push_back(row);
    const auto outcome = ::livedata::saveDefaultSelection(
        checked, session::sessionState().settings.DefaultSelections);
    // A failed save ends here with its own message, so the notice below appears only after a
    // successful one.
    if (outcome != ::livedata::SaveOutcome::Saved) {
        platform::MsgBox(text(::livedata::saveFailureMessage(outcome)));
        return;
    }
    MDIMain& window = main();
    // The callback captures the main window, not this menu, so it does not depend on the menu when
    // the notice calls it.
    auto* notice = new defaults_message(&window, [&window] { window.setmessage(""); });
    notice->Form_Load();
    window.setmessage("");
}

void ParamMenu::NextB_Click() {
    ProgramData& d = programData();
    // The count is rebuilt from zero on each press. Selected is written for each row in use, 0 as
    // well as 1, so a row unchecked since the last visit does not come back in Form_Activate.
    d.SelectedCount = 0;
    for (int row = 0; row < rowsInUse(); ++row) {
        const int selected = box(row)->isChecked() ? 1 : 0;
        d.ParamCatalogue[static_cast<std::size_t>(row)].Selected = selected;
        d.SelectedCount += selected;
    }
    // The limit is tested again because the display can be switched after the boxes were checked:
    // 12 checked under the standard display are too many for the advanced one. The catalogue
    // already holds the choice when this returns, but the monitor is not opened.
    if (d.AdvancedDisplay && d.SelectedCount > ::livedata::AdvancedDisplayLimit) {
        platform::MsgBox(text(::livedata::advancedLimitMessage()));
        return;
    }
    main().open(ParamMonitorCommand);
}

void ParamMenu::MainMenuB_Click() {
    main().setmessage("");
    main().showMainMenu();
}

void ParamMenu::VScroll1_Change(int value) {
    // The sheet moves up by the bar's value in twips: at 300, a box at 6000 shows at 5700. The
    // left edge and the size are passed again unchanged.
    screens::place(PictureContents_, {ContentsLeft, -value, ContentsWidth, ContentsHeight});
}

void ParamMenu::scrollFor(int index) {
    // Read once before the loop, so the tests use the position from before any scrolling. Index
    // 124 at 300 moves to 550, but at 600 it stays, as the list is not scrolled back up.
    const int value = VScroll1_->value();
    for (const FocusScroll& f : FocusScrolls) {
        if (f.index != index)
            continue;
        // The first box of these scrolls only from the top.
        const bool scrolls = f.index == FocusScrolls[0].index ? value == 0 : value < f.value;
        if (scrolls)
            VScroll1_->setValue(f.value);
    }
}

bool ParamMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // Focus on a button takes the list back to the top, so tabbing from the buttons into the
        // boxes starts with the first rows in view.
        for (const HubRow& row : Rows)
            if (watched == hub_->button(row.name))
                VScroll1_->setValue(0);
        // Only the four boxes in FocusScrolls have this filter installed; scrollFor ignores an
        // index that is not in that table.
        for (int i = 0; i < BoxCount; ++i)
            if (watched == ParamList_[static_cast<std::size_t>(i)])
                scrollFor(FirstIndex + i);
    }
    // The focus event is passed on and not consumed here, so the base class decides whether the
    // widget still receives it.
    return Screen::eventFilter(watched, event);
}

} // namespace tvx3::livedata

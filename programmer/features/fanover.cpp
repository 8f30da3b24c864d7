/*
 * Lets the technician choose when the cab fan engages, by tying a table of controls to customer
 * data parameters. The constructor builds the controls, looks them up by name and binds each to
 * its parameter, so the class has no read or write code of its own. Its one screen rule is
 * applyRules, which frees the override time only while Check2 is ticked and runs again on each
 * click of that box.
 */
#include "fanover.h"

#include "tables/customerdata.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace qwl3 {

namespace {

namespace CD = tables::CustomerData;
using enum ControlKind;

// Shown for both the caption and the box of the override time. The range is also in Text1's number
// rule, so a new limit has to be changed in both places.
constexpr const char* TimeHelp = "The valid range for this parameter is 0 to 1800 secs.";

// The constructor finds the controls by these names, and the numbers do not follow the captions:
// Check6 is PTO 2 and Check5 is PTO 3. The bindings go by caption, so renaming or swapping entries
// here moves a PTO to another bit.
const ControlSpec FanOverControls[] = {
    {.kind = Frame,
     .name = "Frame2",
     .caption = "General options:",
     .rect = {360, 2880, 5175, 2535},
     .flags = ClearsHelp},
    {.kind = Frame,
     .name = "Frame1",
     .caption = "Engage fan with PTO on:",
     .rect = {5760, 2880, 3375, 1455},
     .help = {"The fan can be programmed to engage when any of four specified PTOs are engaged.",
              47, OnMouse}},
    {.kind = CheckBox,
     .name = "Check2",
     .caption = "Allow fan override when moving:",
     .parent = "Frame2",
     .rect = {120, 360, 3015, 315},
     .help = {"Engages the fan for the amount of time set by the \"Fan Override Time When "
              "Moving\" parameter.",
              6, OnMouse}},
    {.kind = Label,
     .name = "Label3",
     .caption = "Fan override time when moving:",
     .parent = "Frame2",
     .rect = {480, 960, 2655, 315},
     .help = {TimeHelp, 110, OnMouse}},
    {.kind = NumberBox,
     .name = "Text1",
     .parent = "Frame2",
     .rect = {3240, 960, 975, 315},
     .help = {TimeHelp, 110},
     .number = NumberRule{KeyRule::Digits, 4, 0, 1800, "0", {}}},
    {.kind = Label,
     .name = "Label4",
     .parent = "Frame2",
     .rect = {4320, 960, 735, 315},
     .unitOf = &CD::FanOverrideTime},
    {.kind = CheckBox,
     .name = "Check1",
     .caption = "Allow fan override when parked:",
     .parent = "Frame2",
     .rect = {120, 1440, 3015, 315},
     .help = {"Engages the fan to prevent fan cycling from occurring while the vehicle is "
              "parked.",
              7, OnMouse}},
    {.kind = CheckBox,
     .name = "Check3",
     .caption = "Engage fan with engine brake:",
     .parent = "Frame2",
     .rect = {120, 1920, 3015, 315},
     .help = {"Engages the fan when the engine brake is engaged (provided the engine brake "
              "switch is in the HIGH or number 2 position).",
              46, OnMouse}},
    {.kind = CheckBox,
     .name = "Check4",
     .caption = "PTO 1",
     .parent = "Frame1",
     .rect = {120, 360, 1215, 315}},
    {.kind = CheckBox,
     .name = "Check6",
     .caption = "PTO 2",
     .parent = "Frame1",
     .rect = {1800, 360, 1215, 315}},
    {.kind = CheckBox,
     .name = "Check5",
     .caption = "PTO 3",
     .parent = "Frame1",
     .rect = {120, 840, 1215, 315}},
    {.kind = CheckBox,
     .name = "Check7",
     .caption = "PTO 4",
     .parent = "Frame1",
     .rect = {1800, 840, 1215, 315}},
};

} // namespace

// Static because the constructor passes the result to the base class, before any member of this
// class exists.
FrameLayout FanOver::frameLayout() {
    FrameLayout layout;
    layout.caption = "Customer Data Fan Control Options";
    layout.heading = "Customer Data Cab Fan Control Options:";
    layout.headingName = "Label2";
    layout.saveTitle = "Fan Override Options";
    layout.dataType = 2;
    return layout;
}

std::span<const ControlSpec> FanOver::controlTable() {
    return FanOverControls;
}

FanOver::FanOver(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, frameLayout()) {
    setObjectName("FanOver");
    buildControls(FanOverControls);
    // The lookups need buildControls to have run. Only the controls used after construction are
    // kept in members; the others are looked up where they are bound.
    overrideMoving_ = control<QCheckBox>("Check2");
    overrideTime_ = control<QLineEdit>("Text1");
    overrideTimeCaption_ = control<QLabel>("Label3");
    overrideTimeUnit_ = control<QLabel>("Label4");

    // Read and written in this order.
    bind(CD::FanOverrideMoving, overrideMoving_);
    bind(CD::FanOverrideTime, overrideTime_);
    bind(CD::FanOverrideParked, control<QCheckBox>("Check1"));
    bind(CD::FanWithEngineBrake, control<QCheckBox>("Check3"));
    // The PTO byte is this screen's alone: the bits of no PTO are written 0.
    bind({{CD::FanWithPto1, control<QCheckBox>("Check4")},
          {CD::FanWithPto2, control<QCheckBox>("Check6")},
          {CD::FanWithPto3, control<QCheckBox>("Check5")},
          {CD::FanWithPto4, control<QCheckBox>("Check7")},
          {CD::FanPtoSpareBits}},
         {.rule = [](FieldBytes& field) { field.setRaw(CD::FanPtoSpareBits, 0); }});

    // Qt emits clicked for the technician's clicks and not for setChecked, so a value set by code
    // reaches the time box only when applyRules itself is run.
    connect(overrideMoving_, &QCheckBox::clicked, this, &FanOver::applyRules);
}

// The table holds Check1 to Check7, so n must be 1 to 7; Check(6) returns the PTO 2 box.
QCheckBox* FanOver::Check(int n) const {
    return control<QCheckBox>(QString("Check%1").arg(n));
}

void FanOver::applyRules() {
    // A disabled time keeps its value and is still written.
    const bool on = overrideMoving_->isChecked();
    // The list type is spelled out because the members have different widget types, from which a
    // plain braced list could not be deduced.
    for (QWidget* w :
         std::initializer_list<QWidget*>{overrideTime_, overrideTimeCaption_, overrideTimeUnit_})
        w->setEnabled(on);
}

} // namespace qwl3

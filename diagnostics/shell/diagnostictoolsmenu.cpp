/*
 * Builds the diagnostic tools menu from a constant table of button rows, which rows() also hands
 * out, and connects each button to its slot.
 */
#include "diagnostics/shell/diagnostictoolsmenu.h"

#include "diagnostics/shell/frmfltrptconfig.h"
#include "diagnostics/shell/mdimain.h"

#include <QPushButton>

namespace tvx3 {

namespace {

using screens::HubRow;

constexpr int ButtonFrameWidth = 3495;

// Places a button in the button column, given its top in twips; left edge, width and height are
// shared.
constexpr screens::TwipsRect column(int top) {
    return {240, top, 3015, 450};
}

constexpr HubRow Rows[] = {
    {.name = "ConfigureFaultReporter",
     .caption = "Configure Fault Reporter",
     .place = column(3110),
     .parent = "ButtonFrame"},
    {.name = "Back", .caption = "Back", .place = column(5160), .parent = "ButtonFrame"},
};

} // namespace

std::span<const HubRow> DiagnosticToolsMenu::rows() {
    return Rows;
}

DiagnosticToolsMenu::DiagnosticToolsMenu(MDIMain& main) : Screen(main) {
    setObjectName("DiagnosticToolsMenu");
    auto* left = placed<QWidget>(this, "LeftFrame", {});
    auto* buttons = placed<QWidget>(this, "ButtonFrame", {0, 0, ButtonFrameWidth, 0});
    setColumns(left, buttons);
    // Both frames must exist by now, since the rows name ButtonFrame as their parent, and the
    // buttons can be looked up only once the hub is made.
    hub_ = new screens::Hub(this, Rows, {});
    connect(hub_->button("Back"), &QPushButton::clicked, this, &DiagnosticToolsMenu::Back_Click);
    connect(hub_->button("ConfigureFaultReporter"), &QPushButton::clicked, this,
            &DiagnosticToolsMenu::ConfigureFaultReporter_Click);
    main.setmessage("");
}

void DiagnosticToolsMenu::Back_Click() {
    main().setmessage("");
    main().showMainMenu();
}

void DiagnosticToolsMenu::ConfigureFaultReporter_Click() {
    // The window enables this menu again when it closes.
    auto* config = new frmFltRptConfig(main(), this);
    config->setEnabled(true);
    config->show();
    // With the menu disabled, a second configuration window cannot be opened beside the first.
    setEnabled(false);
}

} // namespace tvx3

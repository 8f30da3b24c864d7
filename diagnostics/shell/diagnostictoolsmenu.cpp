#include "diagnostics/shell/diagnostictoolsmenu.h"

#include "diagnostics/shell/frmfltrptconfig.h"
#include "diagnostics/shell/mdimain.h"

#include "forms/twips.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx3 {

DiagnosticToolsMenu::DiagnosticToolsMenu(MDIMain& main)
    : Screen(main), ConfigureFaultReporter_(new QPushButton("Configure Fault Reporter")),
      Back_(new QPushButton("Back")) {
    setObjectName("DiagnosticToolsMenu");
    auto* layout = new QHBoxLayout(this);
    layout->addStretch(1);
    auto* buttons = new QWidget;
    buttons->setObjectName("ButtonFrame");
    buttons->setFixedWidth(platform::twipsToPixels(3495));
    auto* bl = new QVBoxLayout(buttons);
    ConfigureFaultReporter_->setObjectName("ConfigureFaultReporter");
    Back_->setObjectName("Back");
    for (QPushButton* b : {ConfigureFaultReporter_, Back_}) {
        b->setFixedSize(platform::twipsToPixels(2772), platform::twipsToPixels(450));
        bl->addWidget(b);
    }
    bl->addStretch(1);
    layout->addWidget(buttons);
    connect(Back_, &QPushButton::clicked, this, &DiagnosticToolsMenu::Back_Click);
    connect(ConfigureFaultReporter_, &QPushButton::clicked, this,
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
    setEnabled(false);
}

} // namespace tvx3

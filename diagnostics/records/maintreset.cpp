#include "diagnostics/records/maintreset.h"

#include "diagnostics/shell/mdimain.h"

namespace tvx3::records {

MaintReset::MaintReset(MDIMain& main, QWidget* parent) : QDialog(parent), main_(main) {
    setObjectName("MaintReset");
    setWindowTitle("Maintenance Reset");
}

} // namespace tvx3::records

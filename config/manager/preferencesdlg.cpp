/*
 * Runs the Preferences sheet and turns its result into 1 or 2. Only a result of 1 leads to
 * writeBack, which opens one registry section after another and lets the matching page store its
 * fields there.
 */
#include "preferencesdlg.h"

#include "kelvorpropertysheet.h"
#include "page1.h"
#include "page2.h"
#include "page3.h"
#include "page4.h"
#include "page5.h"
#include "registrysection.h"

namespace {

constexpr const char* kCompanyRoot = "Software\\Kelvor Zoruda, Inc\\";

// Opens the section, lends it to `write` and closes it again. A section that doesn't open is
// passed over without a message, and the remaining sections are still tried.
template <class Write> void writeSection(const char* name, Write write) {
    CRegistrySection section;
    if (section.Open(QString(kCompanyRoot) + name + "\\") == 0) {
        write(section);
        section.Close();
    }
}

} // namespace

int CPreferencesDlg::DoModal() {
    CKelvorPropertySheet sheet;
    sheet.setWindowTitle("Preferences");
    int result = runSheet ? runSheet(sheet) : sheet.exec();
    // Whatever ends the sheet with another number than 1 counts as Cancel, and nothing is written
    // back here.
    if (result != 1) {
        return 2;
    }
    writeBack(sheet);
    return 1;
}

void CPreferencesDlg::writeBack(const CKelvorPropertySheet& sheet) {
    writeSection("Common", [&](const CRegistrySection& s) { sheet.page1()->writeValues(s, true); });
    if (sheet.isAdded(sheet.page4())) {
        writeSection("EOL", [&](const CRegistrySection& s) { sheet.page4()->writeValues(s); });
    }
    if (sheet.isAdded(sheet.page3())) {
        writeSection("K-DOR Dealer Programming",
                     [&](const CRegistrySection& s) { sheet.page3()->writeValues(s); });
    }
    if (sheet.isAdded(sheet.page2())) {
        writeSection("Ravoror Software",
                     [&](const CRegistrySection& s) { sheet.page2()->writeValues(s); });
    }
    if (sheet.isAdded(sheet.page5())) {
        writeSection("Norvane", [&](const CRegistrySection& s) { sheet.page5()->writeValues(s); });
    }
}

#pragma once

#include <functional>

class CKelvorPropertySheet;

// Runs the Preferences sheet and, after OK, writes every loaded page back to its section.
class CPreferencesDlg {
public:
    // 1 after OK, 2 after Cancel.
    int DoModal();

    // Writes back the pages of a sheet that ended with OK: Common always (when its key
    // opens), and each product section only when its page is part of the sheet, so a
    // product whose settings were never loaded keeps them.
    static void writeBack(const CKelvorPropertySheet& sheet);

    // How the sheet is run (modally by default); tests drive it.
    std::function<int(CKelvorPropertySheet&)> runSheet;
};

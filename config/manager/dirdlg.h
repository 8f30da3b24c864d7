#pragma once

#include <QString>

// The folder picker of the Browse buttons, over the forms layer's folder dialog.
class CDirDlg {
public:
    // The folder the picker starts in. A folder that does not exist here (such as a stored
    // "A:\\" or "C:\\..." text) starts it in the user's home folder.
    void SetInitDirectory(const QString& folder) { initDirectory_ = folder; }
    // The folder dialog can always make a new folder, so the flag changes nothing.
    void SetCreateFlag(int /*flag*/) {}
    // 1 when the technician confirmed a folder, else 2.
    int DoModal();
    const QString& GetSelectedDirectory() const { return selected_; }

    // Where the picker starts for a given initial folder.
    static QString startFolder(const QString& folder);

private:
    QString initDirectory_;
    QString selected_;
};

#pragma once

#include <QDialog>

#include <span>
#include <vector>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qwl3::maintenance {

// One exclusive option of a defaults dialog.
struct DefaultsOption {
    const char* name;
    const char* caption;
    int top; // twips, inside the frame
    int width = 2775;
};

// A fixed-size defaults dialog: a frame of exclusive options, "Set Defaults" (default button)
// and "Cancel" (Esc). The first option is selected each time the dialog is shown; hints go to
// the monitor's help line, and the mouse over the background or the frame empties it.
class DefaultsDialog : public QDialog {
    Q_OBJECT
public:
    QRadioButton* option(int index) const { return options_.at(std::size_t(index)); }
    QPushButton* cmdSetDefaults() const { return setDefaults_; }
    QPushButton* cmdCancel() const { return cancel_; }
    // The index of the option selected.
    int selected() const;

protected:
    DefaultsDialog(QWidget* parent, QLineEdit* helpLine, const QString& title,
                   std::span<const DefaultsOption> options, const QString& cancelHint);

    // Set Defaults was clicked.
    virtual void setDefaultsClicked() = 0;

    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hint(const QString& text);

    QLineEdit* helpLine_ = nullptr;
    QString cancelHint_;
    QGroupBox* frame_ = nullptr;
    std::vector<QRadioButton*> options_;
    QPushButton* setDefaults_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace qwl3::maintenance

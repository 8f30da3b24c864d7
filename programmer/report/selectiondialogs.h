#pragma once

// The report's selection dialogs. Each returns the technician's choice; the report screen
// creates the target and runs the drivers. Both apply the sections' availability each time
// they are shown, so no choice survives from one opening to the next.

#include "hints.h"
#include "sections.h"

#include <QDialog>

#include <array>
#include <vector>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace qwl3::report {

// "Select Reports to View": one section.
class SelRep : public QDialog {
    Q_OBJECT
public:
    SelRep(QWidget* parent, HintLine hint);
    // Shows the dialog modally: the section chosen with "View", 0 with "Cancel".
    int choose();

    QRadioButton* option(int number) const;
    QPushButton* Command1() const { return view_; }
    QPushButton* Command3() const { return cancel_; }

private:
    void activate();
    void Command1_Click();

    std::array<QRadioButton*, SectionCount> options_{};
    QPushButton* view_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int chosen_ = 0;
};

enum class PrintAction { None, Print, Save };

struct PrintChoice {
    PrintAction action = PrintAction::None;
    std::vector<int> sections; // in print order
};

// "Select Report(s) to Print": any number of sections to the printer or a file.
class SelPrn : public QDialog {
    Q_OBJECT
public:
    SelPrn(QWidget* parent, HintLine hint);
    // Shows the dialog modally: the action and the ticked sections; None with "Cancel".
    PrintChoice choose();

    QCheckBox* box(int number) const;
    QPushButton* Command1() const { return print_; }
    QPushButton* Command2() const { return selectAll_; }
    QPushButton* Command3() const { return cancel_; }
    QPushButton* Command4() const { return clearAll_; }
    QPushButton* Command5() const { return save_; }

private:
    void activate();
    void boxChanged(int number);
    void selectAll();
    void clearAll();
    void finish(PrintAction action);
    bool anyTicked() const;
    void setOutputEnabled(bool enabled);

    std::array<QCheckBox*, SectionCount> boxes_{};
    QPushButton* print_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* clearAll_ = nullptr;
    QPushButton* cancel_ = nullptr;
    PrintChoice choice_;
};

} // namespace qwl3::report

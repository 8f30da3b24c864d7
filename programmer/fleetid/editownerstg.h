#pragma once

#include "parameterscreenframe.h"

#include <QString>

#include <span>
#include <string>

class QPlainTextEdit;

namespace qwl3::fleetid {

// The owner storage screen: the owner's free text in table 260, edited in one multi-line box
// and written back trimmed of trailing blanks and padded with zero bytes.
class EditOwnerStg : public ParameterScreenFrame {
    Q_OBJECT
public:
    EditOwnerStg(QWidget* mainWindow, QWidget* menu);

    // The history data type grows with the step.
    static int historyDataType(int step);
    static FrameLayout frameLayout(int step);
    static std::span<const ControlSpec> controlTable();

    QPlainTextEdit* Text6() const { return text_; }
    // The text's length in bytes; 0 before it was read.
    int storageLength() const { return length_; }

protected:
    [[nodiscard]] bool readFields() override;
    [[nodiscard]] bool writeFields() override;

private:
    void limitText();

    QPlainTextEdit* text_ = nullptr;
    int length_ = 0;
    QString shown_;    // the text before the latest edit
    std::string read_; // the L bytes read
};

} // namespace qwl3::fleetid

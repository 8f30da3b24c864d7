#pragma once

#include "parameterscreenframe.h"

#include <array>
#include <span>
#include <string>

class QLineEdit;

namespace tables {
struct Parameter;
}

namespace qwl3::maintenance {

// Customer Defined Labels: the names of the maintenance items "Customer Def. 1" and
// "Customer Def. 2", read from the customer label table and written back at Save/Exit. A box
// left blank or holding the default name saves no label; a label left as loaded is written
// back as read.
class CdLabels : public ParameterScreenFrame {
    Q_OBJECT
public:
    CdLabels(QWidget* mainWindow, QWidget* menu);

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    QLineEdit* Text1() const { return labels_[0].box; }
    QLineEdit* Text2() const { return labels_[1].box; }

protected:
    bool readFields() override;
    bool writeFields() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Label {
        const tables::Parameter* parameter = nullptr;
        const char* defaultName = "";
        QLineEdit* box = nullptr;
        std::string read;  // the 16 bytes read
        std::string shown; // what the load put into the box (UTF-8)
    };
    const Label* labelOf(const QObject* watched) const;

    std::array<Label, 2> labels_;
};

} // namespace qwl3::maintenance

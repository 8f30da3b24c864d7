#pragma once

#include "parameterscreenframe.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;

namespace qwl3 {

// The switch assignment list the four assignment combos carry: each item names the input
// wire's nibble bit, 0 for "Factory Setting (Default)" (the last item).
enum class SwitchList { Full, NoSpare, Short };

// The nibble bits of a list's items, in index order.
const std::vector<std::uint8_t>& switchListBits(SwitchList list);
// The item a nibble shows: the first of the list's bits set, from the lowest up; the default
// item when none is.
int decodeSwitchNibble(SwitchList list, std::uint8_t nibble);
// The nibble to write for an item: the list's bits replaced by the item's, the bits the list
// does not offer kept as they were.
std::uint8_t encodeSwitchNibble(SwitchList list, int index, std::uint8_t was);

// The vocational features screen: the set/resume buttons' behaviour (feature control byte 2),
// the driveshaft PTO 2 option and the set/resume fault diagnostic (customer data byte 2) and
// the input wires of PTO 3, PTO 4, Control 1 and Control 2 (feature control bytes 164-165).
// The driveshaft PTO 2 option sets PTO 2's engagement and dropout requirements when on and
// lowers the PTO dropout road speeds to 20 mph when off.
class Vocation : public ParameterScreenFrame {
    Q_OBJECT
public:
    Vocation(QWidget* mainWindow, QWidget* menu);

    static FrameLayout frameLayout();
    static std::span<const ControlSpec> controlTable();

    // The controls by their object names.
    QComboBox* Combo(int n) const; // Combo1 .. Combo5
    QCheckBox* Check(int n) const; // Check1 .. Check5
    SwitchList switchList() const { return list_; }

protected:
    bool readFields() override;
    void applyRules() override;

private:
    // One switch function's combo and its nibble of the input assignment word.
    struct SwitchAssignment {
        const tables::Parameter* parameter;
        QComboBox* combo;
        int loaded = 0; // the item decoded at the opening
    };

    void bindFields();
    std::vector<int> bindDriveshaftPto2(); // the fields, in write order
    std::vector<int> bindDropoutSpeeds();
    void singlePressRule();
    void assignment_Click(const SwitchAssignment& clicked);
    void fillSwitchLists();
    bool setResumeEdited() const;
    void encodeAssignments(FieldBytes& field) const;

    QComboBox* switchState_ = nullptr;
    QCheckBox* inhibitCruise_ = nullptr;
    QCheckBox* singlePress_ = nullptr;
    QCheckBox* initialSet_ = nullptr;
    QCheckBox* driveshaftPto2_ = nullptr;
    QCheckBox* faultDiagnostic_ = nullptr;
    std::array<SwitchAssignment, 4> assignments_;

    bool filling_ = false;
    SwitchList list_ = SwitchList::Full;
};

} // namespace qwl3

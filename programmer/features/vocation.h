#pragma once

#include "parameterscreenframe.h"

#include <array>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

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

    QComboBox* Combo(int n) const; // Combo1 .. Combo5
    QCheckBox* Check(int n) const; // Check1 .. Check5
    SwitchList switchList() const { return list_; }

protected:
    bool readFields() override;

private:
    struct Fields {
        int option = 0;                    // 240:2, the set/resume option byte
        int customerRead = 0;              // 238:2-3, read
        int restricted = 0;                // 224:79, from step 36
        int assignment = 0;                // 240:164-165
        int airSuspension = 0;             // 224:82-83, from step 69
        std::array<int, 4> pto2{};         // 240:22, 38, 54, 70
        std::array<int, 4> dropoutSpeed{}; // 242:82, 84, 86, 88
        int customerWrite = 0;             // 238:2, written alone
    };

    QCheckBox* check(QWidget* parent, const char* name, const QString& text, int top);
    QComboBox* assignmentCombo(QWidget* parent, int n, const char* label, int top);
    void addFields();
    static int step();

    void Combo1_Click();
    void assignment_Click(int n);
    void fillSwitchLists();
    std::string encodeOption(const std::string& read) const;
    std::string encodeAssignment(const std::string& read) const;

    QLabel* label3_;
    QGroupBox* frame1_;
    QGroupBox* frame2_;
    std::array<QComboBox*, 5> combos_{};
    std::array<QCheckBox*, 5> checks_{};

    Fields fields_;
    bool filling_ = false;
    bool restrictedInput_ = false;
    bool noSpare_ = false;
    SwitchList list_ = SwitchList::Full;
    std::array<int, 4> loadedAssignment_{}; // the items decoded at the opening, Combo2..Combo5
};

} // namespace qwl3

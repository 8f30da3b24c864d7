#include "vocation.h"

#include "session/dalformdlldeclarations.h"
#include "session/sessionstate.h"

#include "forms/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

namespace qwl3 {

namespace {

constexpr int OptionDataTable = 224;
constexpr int CustomerDataTable = 238;
constexpr int FeatureControlTable = 240;
constexpr int FeatureSpeedTable = 242;

// Set/resume option byte (240:2).
constexpr std::uint8_t SwitchStateBit = 0x01;  // set: "Set/Accel Resume/Decel"
constexpr std::uint8_t NotInhibitedBit = 0x02; // set: cruise not inhibited with a PTO on
constexpr std::uint8_t InitialSetBit = 0x04;   // from step 16
constexpr std::uint8_t SinglePressBit = 0x08;
// General feature byte (238:2).
constexpr std::uint8_t DriveshaftPto2Bit = 0x04;
constexpr std::uint8_t FaultDiagnosticBit = 0x08;

// PTO 2's requirement words (240:22, 38, 54, 70) of the driveshaft option: service brake,
// park brake, clutch and PTO 2 are its inputs; the other inputs' bits are kept.
constexpr int Pto2Offsets[4] = {22, 38, 54, 70};
constexpr int Pto2Pattern[4] = {0x0026, 0x0024, 0x002E, 0x000A};
constexpr int Pto2Inputs = 0x002E;

// Maximum road speed at dropout of PTO 1-4 (242:82-88): lowered to 20 mph (412 counts each)
// when the driveshaft option is off.
constexpr int DropoutSpeedOffsets[4] = {82, 84, 86, 88};
constexpr int DropoutSpeedLimit = 8240;

const QString SwitchItems[] = {
    "Engine Brake Low (Wire VJ1-12)",    "Spare (Wire VJ1-16)",       "Auxiliary (Wire VJ1-14)",
    "Fan Clutch Override (Wire VJ1-15)", "Factory Setting (Default)",
};

QString itemText(std::uint8_t bit) {
    switch (bit) {
    case 1:
        return SwitchItems[0];
    case 2:
        return SwitchItems[1];
    case 4:
        return SwitchItems[2];
    case 8:
        return SwitchItems[3];
    default:
        return SwitchItems[4];
    }
}

std::uint8_t byteAt(const std::string& bytes, std::size_t i) {
    return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0;
}

int wordAt(const std::string& bytes) {
    return byteAt(bytes, 0) | (byteAt(bytes, 1) << 8);
}

FrameLayout vocationLayout() {
    FrameLayout layout;
    layout.caption = "Customer Data Vocational Features";
    layout.heading = "Customer Data Vocational Features:";
    layout.headingName = "Label2";
    layout.saveTitle = "Vocational Features";
    layout.dataType = 2;
    return layout;
}

} // namespace

const std::vector<std::uint8_t>& switchListBits(SwitchList list) {
    static const std::vector<std::uint8_t> full{1, 2, 4, 8, 0};
    static const std::vector<std::uint8_t> noSpare{1, 4, 8, 0};
    static const std::vector<std::uint8_t> shortList{1, 8, 0};
    switch (list) {
    case SwitchList::NoSpare:
        return noSpare;
    case SwitchList::Short:
        return shortList;
    case SwitchList::Full:
        break;
    }
    return full;
}

int decodeSwitchNibble(SwitchList list, std::uint8_t nibble) {
    const auto& bits = switchListBits(list);
    const int last = static_cast<int>(bits.size()) - 1;
    for (int i = 0; i < last; ++i) {
        if (nibble & bits[static_cast<std::size_t>(i)])
            return i;
    }
    return last;
}

std::uint8_t encodeSwitchNibble(SwitchList list, int index, std::uint8_t was) {
    const auto& bits = switchListBits(list);
    std::uint8_t offered = 0;
    for (const std::uint8_t b : bits)
        offered |= b;
    const std::uint8_t chosen = index >= 0 && index < static_cast<int>(bits.size())
                                    ? bits[static_cast<std::size_t>(index)]
                                    : 0;
    return static_cast<std::uint8_t>(((was & 0x0F) & ~offered) | chosen);
}

Vocation::Vocation(QWidget* mainWindow, QWidget* menu)
    : ParameterScreenFrame(mainWindow, menu, vocationLayout()) {
    setObjectName("Vocation");

    label3_ = new QLabel("Set/Resume switch state:", this);
    label3_->setObjectName("Label3");
    platform::setGeometryTwips(label3_, 360, 2880, 2055, 315);
    auto* combo1 = new QComboBox(this);
    combo1->setObjectName("Combo1");
    combo1->addItems({"Set/Decel Resume/Accel", "Set/Accel Resume/Decel"});
    platform::setGeometryTwips(combo1, 2520, 2880, 2295, 315);
    combos_[0] = combo1;

    frame2_ = new QGroupBox("General options:", this);
    frame2_->setObjectName("Frame2");
    platform::setGeometryTwips(frame2_, 360, 3240, 4455, 2175);
    frame1_ = new QGroupBox("Switch assignments:", this);
    frame1_->setObjectName("Frame1");
    platform::setGeometryTwips(frame1_, 4920, 2880, 4335, 2535);
    for (QWidget* w : std::initializer_list<QWidget*>{label3_, combo1, frame2_, frame1_})
        addWorkingWidget(w);

    check(frame2_, "Check1", "Inhibit cruise with PTO on:", 300);
    check(frame2_, "Check2", "Single press of resume to accel:", 660);
    check(frame2_, "Check3", "Initial set using resume switch:", 1020)->setEnabled(false);
    check(frame2_, "Check4", "Driveshaft PTO2 option:", 1380);
    check(frame2_, "Check5", "Set/Resume fault diagnostic:", 1740);

    assignmentCombo(frame1_, 2, "PTO3:", 360);
    assignmentCombo(frame1_, 3, "PTO4:", 840);
    assignmentCombo(frame1_, 4, "Control 1:", 1320);
    assignmentCombo(frame1_, 5, "Control 2:", 1800);

    connect(combo1, &QComboBox::currentIndexChanged, this, &Vocation::Combo1_Click);
    addFields();

    setHelp(Check(1),
            "When enabled, cruise control will drop out and can not be set if a PTO is engaged.",
            96);
    setHelp(Check(2),
            "Resume and continue acceleration with single press (Set/Resume switch state MUST be "
            "Set/Decel Resume/Accel)",
            138);
    setHelp(Check(3), "When enabled the RESUME button can be pressed to SET speed control.", 97);
    setHelp(Check(4), "When enabled, PTO 2 will be treated as a driveshaft PTO.", 43);
    setHelp(Check(5),
            "When enabled, a fault will be logged if the Set or Resume button is shorted to 12 "
            "volts.",
            136);
    setHelp(label3_, "Specifies Set/Resume button functions.", 137, OnMouse);
    clearsHelp(frame1_);
    clearsHelp(frame2_);
}

QCheckBox* Vocation::check(QWidget* parent, const char* name, const QString& text, int top) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setLayoutDirection(Qt::RightToLeft); // the caption on the left
    platform::setGeometryTwips(box, 120, top, 3735, 315);
    checks_[static_cast<std::size_t>(QString(name).mid(5).toInt() - 1)] = box;
    return box;
}

QComboBox* Vocation::assignmentCombo(QWidget* parent, int n, const char* label, int top) {
    auto* caption = new QLabel(label, parent);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    platform::setGeometryTwips(caption, 120, top, 975, 315);
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString("Combo%1").arg(n));
    platform::setGeometryTwips(combo, 1200, top, 3015, 315);
    combos_[static_cast<std::size_t>(n - 1)] = combo;
    connect(combo, &QComboBox::currentIndexChanged, this, [this, n] { assignment_Click(n); });
    return combo;
}

QComboBox* Vocation::Combo(int n) const {
    return n >= 1 && n <= 5 ? combos_[static_cast<std::size_t>(n - 1)] : nullptr;
}

QCheckBox* Vocation::Check(int n) const {
    return n >= 1 && n <= 5 ? checks_[static_cast<std::size_t>(n - 1)] : nullptr;
}

int Vocation::step() {
    return session::sessionState().KDOR_Step_Number;
}

void Vocation::addFields() {
    const auto noDecode = [](const std::string&) {};

    // Read in this order at the opening.
    TableField option;
    option.table = FeatureControlTable;
    option.offset = 2;
    option.decode = [this](const std::string& bytes) {
        const std::uint8_t b = byteAt(bytes, 0);
        Combo(1)->setCurrentIndex((b & SwitchStateBit) ? 1 : 0);
        Check(1)->setChecked(!(b & NotInhibitedBit));
        if (Combo(1)->currentIndex() == 0)
            Check(2)->setChecked(b & SinglePressBit);
        const bool initialSet = step() >= 16;
        Check(3)->setEnabled(initialSet);
        Check(3)->setChecked(initialSet && (b & InitialSetBit));
    };
    option.encode = [this](const std::string& read) { return encodeOption(read); };
    option.controls = {Combo(1), Check(1), Check(2), Check(3)};
    fields_.option = addField(std::move(option));

    // Both bytes are read; the first alone is written (customerWrite).
    TableField customer;
    customer.table = CustomerDataTable;
    customer.offset = 2;
    customer.length = 2;
    customer.decode = [this](const std::string& bytes) {
        Check(4)->setChecked(byteAt(bytes, 0) & DriveshaftPto2Bit);
        Check(5)->setChecked(byteAt(bytes, 0) & FaultDiagnosticBit);
    };
    fields_.customerRead = addField(std::move(customer));

    TableField restricted;
    restricted.table = OptionDataTable;
    restricted.offset = 79;
    restricted.when = [] { return step() >= 36; };
    restricted.decode = [this](const std::string& bytes) {
        restrictedInput_ = byteAt(bytes, 0) != 0;
    };
    fields_.restricted = addField(std::move(restricted));

    TableField assignment;
    assignment.table = FeatureControlTable;
    assignment.offset = 164;
    assignment.length = 2;
    assignment.decode = noDecode; // shown once the list is chosen
    assignment.encode = [this](const std::string& read) { return encodeAssignment(read); };
    assignment.controls = {Combo(2), Combo(3), Combo(4), Combo(5)};
    fields_.assignment = addField(std::move(assignment));

    TableField air;
    air.table = OptionDataTable;
    air.offset = 82;
    air.length = 2;
    air.when = [] { return step() >= 69; };
    air.decode = [this](const std::string& bytes) { noSpare_ = byteAt(bytes, 0) == 4; };
    fields_.airSuspension = addField(std::move(air));

    // Read at the opening as well, so that a save writes only what could be read.
    for (std::size_t i = 0; i < 4; ++i) {
        TableField word;
        word.table = FeatureControlTable;
        word.offset = Pto2Offsets[i];
        word.length = 2;
        word.writeWhen = [this] { return Check(4)->isChecked(); };
        word.decode = noDecode;
        const int pattern = Pto2Pattern[i];
        word.encode = [pattern](const std::string& read) {
            return session::LongToBytesLE((wordAt(read) & ~Pto2Inputs) | pattern);
        };
        fields_.pto2[i] = addField(std::move(word));
    }
    for (std::size_t i = 0; i < 4; ++i) {
        TableField speed;
        speed.table = FeatureSpeedTable;
        speed.offset = DropoutSpeedOffsets[i];
        speed.length = 2;
        speed.decode = noDecode;
        const int field = static_cast<int>(fields().size());
        speed.writeWhen = [this, field] {
            return !Check(4)->isChecked() && wordAt(readBytes(field)) > DropoutSpeedLimit;
        };
        speed.encode = [](const std::string&) { return session::LongToBytesLE(DropoutSpeedLimit); };
        fields_.dropoutSpeed[i] = addField(std::move(speed));
    }

    TableField customerByte;
    customerByte.table = CustomerDataTable;
    customerByte.offset = 2;
    customerByte.encode = [this](const std::string&) {
        int b = byteAt(readBytes(fields_.customerRead), 0);
        b = Check(4)->isChecked() ? (b | DriveshaftPto2Bit) : (b & ~DriveshaftPto2Bit);
        b = Check(5)->isChecked() ? (b | FaultDiagnosticBit) : (b & ~FaultDiagnosticBit);
        return session::ByteToChar(b);
    };
    fields_.customerWrite = addField(std::move(customerByte));

    std::vector<int> order{fields_.option};
    order.insert(order.end(), fields_.pto2.begin(), fields_.pto2.end());
    order.insert(order.end(), fields_.dropoutSpeed.begin(), fields_.dropoutSpeed.end());
    order.push_back(fields_.customerWrite);
    order.push_back(fields_.assignment);
    setWriteOrder(std::move(order));
}

bool Vocation::readFields() {
    filling_ = true;
    const bool ok = ParameterScreenFrame::readFields();
    if (ok)
        fillSwitchLists();
    filling_ = false;
    return ok;
}

void Vocation::fillSwitchLists() {
    list_ =
        noSpare_ ? SwitchList::NoSpare : (restrictedInput_ ? SwitchList::Short : SwitchList::Full);
    QStringList items;
    for (const std::uint8_t bit : switchListBits(list_))
        items << itemText(bit);
    const std::string word = readBytes(fields_.assignment);
    for (std::size_t i = 0; i < 4; ++i) {
        QComboBox* combo = combos_[i + 1];
        combo->clear();
        combo->addItems(items);
        const std::uint8_t b = byteAt(word, i / 2);
        const auto nibble = static_cast<std::uint8_t>(i % 2 == 0 ? (b & 0x0F) : (b >> 4));
        loadedAssignment_[i] = decodeSwitchNibble(list_, nibble);
        combo->setCurrentIndex(loadedAssignment_[i]);
    }
}

void Vocation::Combo1_Click() {
    // "Single press of resume to accel:" only with "Set/Decel Resume/Accel".
    if (Combo(1)->currentIndex() != 0) {
        Check(2)->setEnabled(false);
        Check(2)->setChecked(false);
    } else {
        Check(2)->setEnabled(true);
    }
}

void Vocation::assignment_Click(int n) {
    if (filling_)
        return;
    QComboBox* clicked = Combo(n);
    const int factory = static_cast<int>(switchListBits(list_).size()) - 1;
    const int index = clicked->currentIndex();
    if (index < 0 || index == factory)
        return;
    // One wire serves one function: the first other combo holding it goes back to the default.
    for (int other = 2; other <= 5; ++other) {
        if (other != n && Combo(other)->currentIndex() == index) {
            Combo(other)->setCurrentIndex(factory);
            return;
        }
    }
}

std::string Vocation::encodeOption(const std::string& read) const {
    int b = byteAt(read, 0);
    const auto set = [&b](std::uint8_t bit, bool on) { b = on ? (b | bit) : (b & ~bit); };
    set(SwitchStateBit, Combo(1)->currentIndex() == 1);
    set(NotInhibitedBit, !Check(1)->isChecked());
    set(SinglePressBit, Check(2)->isChecked());
    if (step() >= 16)
        set(InitialSetBit, Check(3)->isChecked());
    return session::ByteToChar(b);
}

std::string Vocation::encodeAssignment(const std::string& read) const {
    std::uint8_t bytes[2] = {byteAt(read, 0), byteAt(read, 1)};
    for (std::size_t i = 0; i < 4; ++i) {
        const int index = combos_[i + 1]->currentIndex();
        if (index == loadedAssignment_[i])
            continue; // a switch the technician left as it was keeps its nibble as read
        std::uint8_t& b = bytes[i / 2];
        const bool high = i % 2 != 0;
        const auto was = static_cast<std::uint8_t>(high ? (b >> 4) : (b & 0x0F));
        const std::uint8_t nibble = encodeSwitchNibble(list_, index, was);
        b = high ? static_cast<std::uint8_t>((b & 0x0F) | (nibble << 4))
                 : static_cast<std::uint8_t>((b & 0xF0) | nibble);
    }
    return std::string(reinterpret_cast<const char*>(bytes), 2);
}

} // namespace qwl3

/*
 * Builds the page that chooses the datalink adapter, the EAL path and the units, and saves them in
 * the registry. The public fields hold the page's state: showFields copies them to the controls
 * and takeFields copies the controls back. A handler takes first, changes fields and then shows,
 * so input in the other controls survives the redraw. Choosing a device runs on to the port and
 * then the protocol, which together settle the device ID. The device name and vendor DLL are not
 * read by takeFields; they change only in OnSelchangeDevice.
 */
#include "page1.h"

#include "dirdlg.h"
#include "registrysection.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Strips spaces at the right end only; other white space stays. For "COM1  " the loop goes from 6
// down to 4 and left(4) gives "COM1". A text of nothing but spaces comes out empty, which the
// callers take to mean that the record has no port.
QString trimmedRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == ' ') {
        --end;
    }
    return text.left(end);
}

// Looks for a row that begins with the text, ignoring case, not for an equal one. Once "ABC2" is
// listed, "abc" counts as present but "ABC22" does not.
bool listHasPrefix(const QComboBox* list, const QString& text) {
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

} // namespace

CPage1::CPage1(QWidget* parent)
    : CPropertyPage("Common", parent),
      ctrl1026_(named(new QRadioButton("Kelvor Default"), "ctrl1026")),
      ctrl1014_(named(new QRadioButton("RP1210A Device Name"), "ctrl1014")),
      adapterGroup_(new QButtonGroup(this)),
      ctrl1027_(named(new QLabel("Port Number"), "ctrl1027")),
      ctrl1025_(named(new QComboBox, "ctrl1025")), ctrl1001_(named(new QComboBox, "ctrl1001")),
      ctrl1028_(named(new QLabel("Description:"), "ctrl1028")),
      ctrl1016_(named(new QLabel, "ctrl1016")), ctrl1029_(named(new QLabel("Port:"), "ctrl1029")),
      ctrl1034_(named(new QComboBox, "ctrl1034")),
      ctrl1030_(named(new QLabel("Vendor Name:"), "ctrl1030")),
      ctrl1017_(named(new QLabel, "ctrl1017")),
      ctrl1031_(named(new QLabel("Device ID:"), "ctrl1031")),
      ctrl1018_(named(new QLabel, "ctrl1018")),
      ctrl1032_(named(new QLabel("Protocol:"), "ctrl1032")),
      ctrl1035_(named(new QComboBox, "ctrl1035")),
      ctrl1070_(named(new QLabel("EAL File Path:"), "ctrl1070")),
      ctrl1008_(named(new QPushButton("Browse"), "ctrl1008")),
      ctrl1071_(named(new QLineEdit, "ctrl1071")), ctrl1002_(named(new QComboBox, "ctrl1002")),
      lblAdapterMissing_(named(new QLabel, "lblAdapterMissing")) {
    // The button ids are the values of adapterChoice, because takeFields stores checkedId() there.
    // With neither button checked that is -1, the field's initial value.
    adapterGroup_->addButton(ctrl1026_, 0);
    adapterGroup_->addButton(ctrl1014_, 1);
    addSorted(ctrl1025_, {"1", "2", "3", "4"});
    addSorted(ctrl1002_, {"English", "Metric", "Imperial English"});
    lblAdapterMissing_->setWordWrap(true);
    lblAdapterMissing_->hide();

    // The controls are created without a parent. Adding them to a layout that sits on a widget
    // hands them to that widget, so Qt deletes them together with the page.
    auto* link = new QGroupBox("  Data Link Adapter");
    auto* grid = new QGridLayout(link);
    grid->addWidget(ctrl1026_, 0, 0);
    grid->addWidget(ctrl1027_, 0, 1);
    grid->addWidget(ctrl1025_, 0, 2);
    grid->addWidget(ctrl1014_, 1, 0);
    grid->addWidget(ctrl1001_, 1, 1, 1, 2);
    grid->addWidget(ctrl1028_, 2, 0);
    grid->addWidget(ctrl1016_, 2, 1, 1, 2);
    grid->addWidget(ctrl1029_, 3, 0);
    grid->addWidget(ctrl1034_, 3, 1, 1, 2);
    grid->addWidget(ctrl1030_, 4, 0);
    grid->addWidget(ctrl1017_, 4, 1, 1, 2);
    grid->addWidget(ctrl1031_, 5, 0);
    grid->addWidget(ctrl1018_, 5, 1, 1, 2);
    grid->addWidget(ctrl1032_, 6, 0);
    grid->addWidget(ctrl1035_, 6, 1, 1, 2);
    grid->addWidget(lblAdapterMissing_, 7, 0, 1, 3);
    auto* qualcomm = new QGroupBox("Qualcomm");
    auto* eal = new QGridLayout(qualcomm);
    eal->addWidget(ctrl1070_, 0, 0);
    eal->addWidget(ctrl1071_, 0, 1);
    eal->addWidget(ctrl1008_, 0, 2);
    auto* unitsBox = new QGroupBox("Units");
    auto* unitsLayout = new QGridLayout(unitsBox);
    unitsLayout->addWidget(new QLabel("International Units:"), 0, 0);
    unitsLayout->addWidget(ctrl1002_, 0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(link);
    layout->addWidget(qualcomm);
    layout->addWidget(unitsBox);
    layout->addStretch();

    // Every command from a control marks the page modified, then is handled.
    auto mark = [this] { SetModified(true); };
    // clicked, activated and textEdited report user input, not setChecked, setCurrentIndex or
    // setText. So showFields can rewrite the controls without marking the page modified or
    // entering a handler again, but code that selects a row itself must also call the handler.
    connect(ctrl1026_, &QRadioButton::clicked, this, [this, mark] {
        mark();
        OnKelvorDefault();
    });
    connect(ctrl1014_, &QRadioButton::clicked, this, [this, mark] {
        mark();
        OnRp1210a();
    });
    connect(ctrl1008_, &QPushButton::clicked, this, [this, mark] {
        mark();
        OnBrowseEalFile();
    });
    connect(ctrl1001_, &QComboBox::activated, this, [this, mark] {
        mark();
        OnSelchangeDevice();
    });
    connect(ctrl1034_, &QComboBox::activated, this, [this, mark] {
        mark();
        OnSelchangePort();
    });
    connect(ctrl1035_, &QComboBox::activated, this, [this, mark] {
        mark();
        OnSelchangeProtocol();
    });
    connect(ctrl1025_, &QComboBox::activated, this, mark);
    connect(ctrl1002_, &QComboBox::activated, this, mark);
    connect(ctrl1071_, &QLineEdit::textEdited, this, mark);
}

void CPage1::showFields() {
    ctrl1018_->setText(deviceId);
    selectByPrefix(ctrl1002_, units);
    ctrl1017_->setText(vendorName);
    ctrl1001_->setCurrentIndex(devicePosition < ctrl1001_->count() ? devicePosition : -1);
    // An exclusive group refuses to uncheck its checked button. Lifting the rule for these two
    // calls lets the page show neither choice when adapterChoice is -1.
    adapterGroup_->setExclusive(false);
    ctrl1026_->setChecked(adapterChoice == 0);
    ctrl1014_->setChecked(adapterChoice == 1);
    adapterGroup_->setExclusive(true);
    ctrl1025_->setCurrentIndex(portNumberPosition < ctrl1025_->count() ? portNumberPosition : -1);
    ctrl1071_->setText(ealFile);
    ctrl1016_->setText(dla);
    selectByPrefix(ctrl1035_, protocols);
    selectByPrefix(ctrl1034_, comPort);
}

// Labels are read back as well as inputs. A field changed in code must therefore reach its control
// through showFields before takeFields runs again, or the new value is lost.
void CPage1::takeFields() {
    deviceId = ctrl1018_->text();
    units = ctrl1002_->currentText();
    vendorName = ctrl1017_->text();
    devicePosition = ctrl1001_->currentIndex();
    adapterChoice = adapterGroup_->checkedId();
    portNumberPosition = ctrl1025_->currentIndex();
    ealFile = ctrl1071_->text();
    dla = ctrl1016_->text();
    protocols = ctrl1035_->currentText();
    comPort = ctrl1034_->currentText();
}

void CPage1::setRp1210Enabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{ctrl1001_, ctrl1034_, ctrl1029_, ctrl1018_,
                                                      ctrl1031_, ctrl1016_, ctrl1028_, ctrl1017_,
                                                      ctrl1030_, ctrl1035_, ctrl1032_}) {
        w->setEnabled(enabled);
    }
}

// OnInitDialog adds one row per entry in the order of deviceEntries(), so a row of the device list
// is also the entry's index. With no row selected the position is -1; the result is then false and
// entry stays untouched.
bool CPage1::findEntry(int position, DeviceEntry& entry) const {
    std::vector<DeviceEntry> entries = rp1210List.deviceEntries();
    if (position < 0 || static_cast<std::size_t>(position) >= entries.size()) {
        return false;
    }
    entry = entries[static_cast<std::size_t>(position)];
    return true;
}

// The pointers refer to records inside the vendor's device list and hold only while that list is
// unchanged.
std::vector<const Rp1210DeviceRecord*> CPage1::portRecords(const DeviceEntry& entry) const {
    std::vector<const Rp1210DeviceRecord*> records;
    const QString& name = rp1210List.recordOf(entry).name;
    for (const Rp1210DeviceRecord& r : rp1210List.vendorOf(entry).devices) {
        if (r.name == name && !trimmedRight(r.port).isEmpty()) {
            records.push_back(&r);
        }
    }
    return records;
}

void CPage1::OnInitDialog() {
    const bool haveVendors = !rp1210List.vendors.empty();
    // The choice is forced before showFields because OnKelvorDefault starts with takeFields, which
    // reads it back from the checked button. Otherwise a stored choice of 1 would return.
    if (!haveVendors) {
        adapterChoice = 0;
    }
    showFields();
    if (!haveVendors) {
        OnKelvorDefault();
        setRp1210Enabled(false);
        ctrl1014_->setEnabled(false);
        showFields();
        return;
    }

    std::vector<DeviceEntry> entries = rp1210List.deviceEntries();
    int match = -1;
    int portPosition = 0;
    int protocolPosition = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const DeviceEntry& e = entries[i];
        const Rp1210DeviceRecord& record = rp1210List.recordOf(e);
        const Rp1210VendorRecord& vendor = rp1210List.vendorOf(e);
        // Two vendors may use the same device name, so the library has to agree too, and the first
        // match wins. The search needs comPort and protocols as they were stored, so it must
        // finish before OnSelchangeDevice replaces them.
        if (match < 0 && record.name.compare(deviceName, Qt::CaseInsensitive) == 0 &&
            ParseRP1210A::sameLibrary(vendor, vendorDll)) {
            match = static_cast<int>(i);
            std::vector<const Rp1210DeviceRecord*> ports = portRecords(e);
            // The size stands for "not found". With ports COM1 and COM2, a stored COM2 gives 1,
            // while a stored COM7 leaves 2, which is past the last row and later becomes -1.
            portPosition = static_cast<int>(ports.size());
            for (std::size_t p = 0; p < ports.size(); ++p) {
                if (trimmedRight(ports[p]->port).compare(comPort, Qt::CaseInsensitive) == 0) {
                    portPosition = static_cast<int>(p);
                    break;
                }
            }
            protocolPosition = static_cast<int>(vendor.protocols.size());
            for (std::size_t p = 0; p < vendor.protocols.size(); ++p) {
                if (vendor.protocols[p].name == protocols) {
                    protocolPosition = static_cast<int>(p);
                    break;
                }
            }
        }
        ctrl1001_->addItem(record.name);
    }

    // With neither a name nor a DLL stored there is nothing to preserve, and the first device is
    // selected instead.
    const bool storedAdapter = !deviceName.isEmpty() || !vendorDll.isEmpty();
    if (match < 0 && storedAdapter) {
        // Keep the stored adapter as it is and say that the list no longer has it.
        ctrl1001_->setCurrentIndex(-1);
        ctrl1034_->clear();
        ctrl1035_->clear();
        // These single rows keep the stored port and protocol alive. Qt makes the first row added
        // to an empty list current, so the takeFields in the handler called below reads them back
        // instead of empty texts.
        if (!comPort.isEmpty()) {
            ctrl1034_->addItem(comPort);
        }
        if (!protocols.isEmpty()) {
            ctrl1035_->addItem(protocols);
        }
        // The device list has rows by now, so showFields would select some other device if an old
        // position were left here.
        devicePosition = -1;
        lblAdapterMissing_->setText(
            QString("The stored adapter \"%1\" (%2) is not in the list of installed RP1210A "
                    "adapters. It is kept until another device is chosen.")
                .arg(deviceName, vendorDll));
        lblAdapterMissing_->show();
        showFields();
    } else {
        ctrl1001_->setCurrentIndex(match < 0 ? 0 : match);
        OnSelchangeDevice();
        // OnSelchangeDevice ends on the first port, so the stored one can be selected only after
        // it. The handler is called by hand because setCurrentIndex does not emit activated.
        ctrl1034_->setCurrentIndex(portPosition < ctrl1034_->count() ? portPosition : -1);
        OnSelchangePort();
        ctrl1035_->setCurrentIndex(protocolPosition < ctrl1035_->count() ? protocolPosition : -1);
        OnSelchangeProtocol();
    }
    if (adapterChoice == 0) {
        OnKelvorDefault();
    } else {
        OnRp1210a();
    }
    const bool eal = !ealFile.isEmpty();
    ctrl1071_->setEnabled(eal);
    ctrl1008_->setEnabled(eal);
    ctrl1070_->setEnabled(eal);
}

void CPage1::OnSelchangeDevice() {
    takeFields();
    int position = ctrl1001_->currentIndex();
    ctrl1035_->clear();
    ctrl1034_->clear();
    ctrl1034_->setEnabled(true);
    DeviceEntry entry;
    if (!findEntry(position, entry)) {
        showFields();
        return;
    }
    lblAdapterMissing_->hide();
    protocols.clear();
    const Rp1210DeviceRecord& opening = rp1210List.recordOf(entry);
    const Rp1210VendorRecord& vendor = rp1210List.vendorOf(entry);
    deviceId = QString::number(opening.id);
    deviceName = opening.name;
    comPort = trimmedRight(opening.port);
    // Several records can share one device name, each with its own port and ID. The loop gathers
    // the ports and protocols of all of them, and dla keeps the description of the last.
    for (const Rp1210DeviceRecord& r : vendor.devices) {
        if (r.name != opening.name) {
            continue;
        }
        QString port = trimmedRight(r.port);
        // Rows must be added under the same test and in the same order as in portRecords, because
        // OnSelchangePort uses the row number as an index into that result.
        if (!port.isEmpty()) {
            ctrl1034_->addItem(port);
        }
        dla = r.description;
        for (const Rp1210ProtocolRecord& p : vendor.protocols) {
            for (const QString& id : p.deviceIds) {
                if (id == QString::number(r.id) && !listHasPrefix(ctrl1035_, p.name)) {
                    protocols = p.name;
                    ctrl1035_->addItem(p.name);
                }
            }
        }
        vendorName = vendor.name;
        vendorDll = vendor.library;
    }
    // The labels must show the new values first. OnSelchangePort starts with takeFields and would
    // otherwise bring back the previous device's ID, description and vendor name.
    showFields();
    ctrl1034_->setCurrentIndex(ctrl1034_->count() > 0 ? 0 : -1);
    OnSelchangePort();
    ctrl1035_->setCurrentIndex(ctrl1035_->count() > 0 ? 0 : -1);
    OnSelchangeProtocol();
    showFields();
}

void CPage1::OnSelchangePort() {
    takeFields();
    DeviceEntry entry;
    int port = ctrl1034_->currentIndex();
    if (findEntry(ctrl1001_->currentIndex(), entry)) {
        std::vector<const Rp1210DeviceRecord*> ports = portRecords(entry);
        // The port decides which record's ID applies: with ID 1 on COM1 and ID 2 on COM2, row 1
        // sets "2". With no port selected the ID stays as it is.
        if (port >= 0 && static_cast<std::size_t>(port) < ports.size()) {
            deviceId = QString::number(ports[static_cast<std::size_t>(port)]->id);
        }
    }
    showFields();
}

void CPage1::OnSelchangeProtocol() {
    takeFields();
    DeviceEntry entry;
    if (findEntry(ctrl1001_->currentIndex(), entry) && ctrl1035_->currentIndex() >= 0) {
        for (const Rp1210ProtocolRecord& p : rp1210List.vendorOf(entry).protocols) {
            if (p.name != protocols) {
                continue;
            }
            // An ID that the protocol lists is kept, and the return can skip showFields because
            // takeFields has just made fields and controls equal. Otherwise the protocol's first
            // ID is used: with "5" current and a protocol for "1" and "3", the ID becomes "1".
            if (std::find(p.deviceIds.begin(), p.deviceIds.end(), deviceId) != p.deviceIds.end()) {
                return;
            }
            if (!p.deviceIds.empty()) {
                deviceId = p.deviceIds.front();
            }
            break;
        }
    }
    showFields();
}

void CPage1::OnKelvorDefault() {
    takeFields();
    ctrl1025_->setEnabled(true);
    ctrl1027_->setEnabled(true);
    setRp1210Enabled(false);
    showFields();
}

void CPage1::OnRp1210a() {
    takeFields();
    ctrl1025_->setEnabled(false);
    ctrl1027_->setEnabled(false);
    setRp1210Enabled(true);
    showFields();
}

void CPage1::OnBrowseEalFile() {
    takeFields();
    CDirDlg picker;
    picker.SetInitDirectory(ealFile);
    picker.SetCreateFlag(1);
    if (picker.DoModal() == 1) {
        ealFile = picker.GetSelectedDirectory();
        showFields();
    }
}

void CPage1::writeValues(const CRegistrySection& section, bool ealAlways) const {
    section.WriteString(comPort, "Com Port");
    section.WriteString(deviceName, "Device Name");
    section.WriteString(dla, "DLA");
    section.WriteString(protocols, "Protocols");
    section.WriteString(vendorName, "Vendor Name");
    section.WriteString(vendorDll, "Vendor DLL");
    section.WriteString(deviceId, "Device ID");
    section.WriteString(units, "Units");
    // Rows count from 0 and the ports shown from 1, so row 0 is saved as 1 and row 3 as 4. No
    // selection, -1, is saved as 0.
    section.WriteInt(portNumberPosition + 1, "Port Number");
    section.WriteInt(adapterChoice != 1 ? 1 : 0, "Use Hwlink");
    if (ealAlways || !ealFile.isEmpty()) {
        section.WriteString(ealFile, "EAL File");
    }
}

void CPage1::OnApply() {
    takeFields();
    CRegistrySection section;
    if (section.Open("Software\\Kelvor Zoruda, Inc\\Common\\") == 0) {
        writeValues(section, false);
        section.Close();
        if (adapterChoice == 0) {
            OnKelvorDefault();
        } else {
            OnRp1210a();
        }
    }
    showFields();
    SetModified(false);
}

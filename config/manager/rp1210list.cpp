/*
 * Copies the platform's RP1210 vendor list into Qt records, derives the device list entries from
 * it and matches a stored library name to a vendor. Entries are positions in `vendors`, so they
 * must be made anew after each CreateRP1210AList.
 */
#include "rp1210list.h"

#include "rp1210/rp1210.h"

#include <QFileInfo>

void ParseRP1210A::CreateRP1210AList() {
    // Without this a second call would list the vendors twice.
    vendors.clear();
    for (const platform::Rp1210Vendor& v : platform::listVendors()) {
        Rp1210VendorRecord vendor;
        vendor.name = QString::fromStdString(v.name);
        // Only the file name is kept, because sameLibrary strips the folders from the stored text
        // before comparing.
        vendor.library = QString::fromStdString(v.library.filename().string());
        vendor.implementation = QString::fromStdString(v.implementation);
        for (const platform::Rp1210Device& d : v.devices) {
            // The device's parameters name the port it is offered on.
            vendor.devices.push_back({d.id, QString::fromStdString(d.description),
                                      QString::fromStdString(d.params),
                                      QString::fromStdString(d.name)});
        }
        for (const platform::Rp1210Protocol& p : v.protocols) {
            Rp1210ProtocolRecord protocol{QString::fromStdString(p.name), {}};
            for (int id : p.devices) {
                protocol.deviceIds.push_back(QString::number(id));
            }
            vendor.protocols.push_back(std::move(protocol));
        }
        vendors.push_back(std::move(vendor));
    }
}

std::vector<DeviceEntry> ParseRP1210A::deviceEntries() const {
    std::vector<DeviceEntry> entries;
    QString previous;
    for (std::size_t v = 0; v < vendors.size(); ++v) {
        for (std::size_t r = 0; r < vendors[v].devices.size(); ++r) {
            const QString& name = vendors[v].devices[r].name;
            // Compares with the record just before, also across vendors. Names A, a, B, A open
            // entries at the first, third and fourth records, since only neighbours are merged.
            if (name.compare(previous, Qt::CaseInsensitive) != 0) {
                entries.push_back({v, r});
            }
            previous = name;
        }
    }
    return entries;
}

bool ParseRP1210A::sameLibrary(const Rp1210VendorRecord& vendor, const QString& stored) {
    // Stored texts may carry a Windows path.
    QString name = stored.section('\\', -1).section('/', -1);
    // Cuts only the last extension. A stored "C:\\x\\ABC.dll" becomes "ABC.dll" and then "ABC",
    // which matches a library "abc.dll" either way; a stored "abc" matches by base name.
    QString base = QFileInfo(name).completeBaseName();
    return name.compare(vendor.library, Qt::CaseInsensitive) == 0 ||
           base.compare(vendor.implementation, Qt::CaseInsensitive) == 0 ||
           base.compare(QFileInfo(vendor.library).completeBaseName(), Qt::CaseInsensitive) == 0;
}

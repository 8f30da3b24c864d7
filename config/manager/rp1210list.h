#pragma once

#include <QString>

#include <cstddef>
#include <vector>

// The installed RP1210A vendors as the Common page reads them.
struct Rp1210DeviceRecord {
    int id = 0;
    QString description;
    QString port;
    QString name;
};

struct Rp1210ProtocolRecord {
    QString name;
    std::vector<QString> deviceIds; // decimal texts
};

struct Rp1210VendorRecord {
    QString name;
    QString library; // the adapter library's file name, as the vendor list gives it
    QString implementation;
    std::vector<Rp1210DeviceRecord> devices;
    std::vector<Rp1210ProtocolRecord> protocols;
};

// One entry of the Device list: a run of device records of one name (case aside), opened by
// the record at `record` of vendor `vendor`.
struct DeviceEntry {
    std::size_t vendor = 0;
    std::size_t record = 0;
};

class ParseRP1210A {
public:
    // Fills the list from the RP1210 vendor folder.
    void CreateRP1210AList();

    std::vector<Rp1210VendorRecord> vendors;

    std::vector<DeviceEntry> deviceEntries() const;
    const Rp1210VendorRecord& vendorOf(const DeviceEntry& e) const { return vendors[e.vendor]; }
    const Rp1210DeviceRecord& recordOf(const DeviceEntry& e) const {
        return vendors[e.vendor].devices[e.record];
    }
    // Whether a stored "Vendor DLL" names this vendor's library: by base name, any case,
    // with or without its extension.
    static bool sameLibrary(const Rp1210VendorRecord& vendor, const QString& stored);
};

/*
 * Reads and edits the driver ID area in place, as one byte string cut into equal records: ID
 * digits stored as values 0 to 9, then one access code. Showing a record and storing an entry
 * share the same view of it, which is how an untouched record is recognised. The conflict checks
 * compare the keys a driver would press, not the stored digits. Record numbers must stay below the
 * count, which is empty while the record length is unusable.
 */
#include "fleetid/driveridlist.h"

#include "tables/driveriddata.h"

#include <algorithm>

namespace qwl3::fleetid {

namespace DI = tables::DriverIdData;

namespace {

// Tests the stored value and not a character: the byte 0x35, the character 5, is no digit here.
bool isDigit(int byte) {
    return byte >= 0 && byte <= 9;
}

} // namespace

int areaLength(int step) {
    return step >= DI::ShortAreaStep ? DI::AreaLengthFrom69 : DI::AreaLength;
}

std::optional<int> recordCount(int recordLength, int area) {
    if (recordLength < DI::ShortestRecord || recordLength > DI::LongestRecord)
        return std::nullopt;
    // A partial record at the end is dropped: 60 bytes at length 7 give 8 records and leave 4
    // bytes unused.
    return area / recordLength;
}

std::string accessText(int code) {
    switch (code) {
    case DI::FullAccess:
        return "F";
    case DI::PowerLimited:
        return "P";
    case DI::SpeedLimited:
        return "S";
    case DI::TheftMode:
        return "T";
    case DI::Blank:
        return "";
    default:
        return "?";
    }
}

std::optional<int> accessCode(const std::string& letter) {
    if (letter == "F")
        return DI::FullAccess;
    if (letter == "P")
        return DI::PowerLimited;
    if (letter == "S")
        return DI::SpeedLimited;
    if (letter == "T")
        return DI::TheftMode;
    return std::nullopt;
}

std::optional<std::string> accessKey(char key) {
    if (key == ' ')
        return std::string();
    const char upper = (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : key;
    if (upper == 'F' || upper == 'P' || upper == 'S' || upper == 'T')
        return std::string(1, upper);
    return std::nullopt;
}

DriverIdList::DriverIdList(std::string area, int recordLength, int displayType)
    : area_(std::move(area)), recordLength_(recordLength), displayType_(displayType) {}

// The unsigned cast keeps bytes above 127 positive, so they match neither a digit nor a code by
// accident. A position past the area's end throws std::out_of_range.
int DriverIdList::at(int record, int position) const {
    return static_cast<unsigned char>(
        area_.at(static_cast<std::size_t>(record * recordLength_ + position)));
}

RecordEntry DriverIdList::entry(int record) const {
    RecordEntry e;
    for (int k = 0; k < idLength(); ++k) {
        const int b = at(record, k);
        e.digits.push_back(b == DI::Blank ? std::string()
                           : isDigit(b)   ? std::string(1, static_cast<char>('0' + b))
                                          : std::string("?"));
    }
    e.access = accessText(at(record, idLength()));
    return e;
}

DriverIdList::Stored DriverIdList::store(int record, const RecordEntry& e) {
    // This test has to come first: an untouched record showing "?" would otherwise be refused as
    // incomplete.
    if (e == entry(record))
        return Stored::Unchanged;
    const auto n = static_cast<std::size_t>(idLength());
    if (e.digits.size() != n)
        return Stored::Incomplete;
    const auto first = static_cast<std::size_t>(record * recordLength_);
    // The access text is not looked at here; the access byte is blanked along with the digits.
    if (std::all_of(e.digits.begin(), e.digits.end(), [](const auto& d) { return d.empty(); })) {
        // Every digit erased: the record is empty again.
        area_.replace(first, static_cast<std::size_t>(recordLength_),
                      static_cast<std::size_t>(recordLength_), static_cast<char>(DI::Blank));
        return Stored::Written;
    }
    const std::optional<int> code = accessCode(e.access);
    const bool digits = std::all_of(e.digits.begin(), e.digits.end(), [](const auto& d) {
        return d.size() == 1 && d[0] >= '0' && d[0] <= '9';
    });
    // Both checks finish before the first byte is written, so a refused entry leaves the record as
    // it was.
    if (!code || !digits)
        return Stored::Incomplete;
    for (std::size_t k = 0; k < n; ++k)
        area_[first + k] = static_cast<char>(e.digits[k][0] - '0');
    area_[first + n] = static_cast<char>(*code);
    return Stored::Written;
}

// On the Dashvue 1 and 2 share key 1, and 9 and 0 share key 5: (9 - 1) / 2 = 4, and 0 is given 4
// directly. The IDs 13579 and 24680 therefore both key as 12345.
std::string DriverIdList::keystrokes(int record) const {
    std::string keys;
    for (int k = 0; k < idLength(); ++k) {
        const int b = at(record, k);
        if (b == DI::Blank)
            keys += ' ';
        else if (!isDigit(b))
            keys += '?';
        else if (displayType_ == Dashvue)
            keys += static_cast<char>('1' + (b == 0 ? 4 : (b - 1) / 2));
        else
            keys += static_cast<char>('0' + b);
    }
    return keys;
}

bool DriverIdList::conflict(int a, int b) const {
    const std::string keys = keystrokes(a);
    // Checking one side is enough: keys with a blank or "?" on the other side could not equal
    // these.
    if (keys.find_first_of(" ?") != std::string::npos)
        return false;
    return keystrokes(b) == keys && at(a, idLength()) != at(b, idLength());
}

std::optional<int> DriverIdList::conflictWith(int record) const {
    const std::optional<int> n = count();
    // Testing n in the condition means an unusable record length gives no passes and so no
    // conflict.
    for (int i = 0; n && i < *n; ++i) {
        if (i != record && conflict(record, i))
            return i;
    }
    return std::nullopt;
}

std::optional<DriverIdList::Pair> DriverIdList::firstConflict() const {
    const std::optional<int> n = count();
    // Visits the pairs as (1,0), (2,0), (2,1) and so on, so each pair is compared once.
    for (int j = 1; n && j < *n; ++j) {
        for (int i = 0; i < j; ++i) {
            if (conflict(j, i))
                return Pair{j, i};
        }
    }
    return std::nullopt;
}

// Makes the two access bytes equal, which ends a conflict between the records without touching
// either ID.
void DriverIdList::copyAccess(int record, int from) {
    area_[static_cast<std::size_t>(record * recordLength_ + idLength())] =
        static_cast<char>(at(from, idLength()));
}

bool DriverIdList::complete(int record) const {
    for (int k = 0; k < idLength(); ++k) {
        if (!isDigit(at(record, k)))
            return false;
    }
    return true;
}

bool DriverIdList::hasFullAccess() const {
    const std::optional<int> n = count();
    for (int i = 0; n && i < *n; ++i) {
        // Full access beside a blank or unknown digit does not count.
        if (complete(i) && at(i, idLength()) == DI::FullAccess)
            return true;
    }
    return false;
}

void DriverIdList::changeLength(int recordLength) {
    recordLength_ = recordLength;
    // Old bytes would land in other positions under a new length: record 1 starts at byte 6 with
    // length 6 but at byte 8 with length 8. The area keeps its size, and only the count changes.
    std::fill(area_.begin(), area_.end(), static_cast<char>(DI::Blank));
}

void DriverIdList::clear() {
    changeLength(6);
}

} // namespace qwl3::fleetid

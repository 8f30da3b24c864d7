#pragma once

// The driver ID list without widgets: the record geometry of the DriverIdData area, what a
// record shows and what storing the technician's entry does to it, the keystrokes a dash
// display keys for an ID, the duplicate and full-access checks, and the access key filter.
// The IDs unlock the truck: a record the technician did not change keeps its bytes, an empty
// record stays blank until a complete ID is entered, and nothing here logs a record.

#include <optional>
#include <string>
#include <vector>

namespace qwl3::fleetid {

// The area's length at a software step: 60 bytes, 30 from step 69.
int areaLength(int step);
// The records a record length gives in an area; nullopt for a length outside 4-10 (a blank
// controller's 0, the 32 of a blank read), which is never divided by.
std::optional<int> recordCount(int recordLength, int areaLength);

// The access box's text of a stored access code: "F", "P", "S" or "T"; "" for a blank
// (0x20); "?" for any other code.
std::string accessText(int code);
// The code of an access letter (F 1, P 3, S 5, T 7); nullopt for any other text.
std::optional<int> accessCode(const std::string& letter);
// The access box's key filter: the text a key puts in the box ("F", "P", "S", "T" in upper
// case, "" for a blank); nullopt: the key is refused.
std::optional<std::string> accessKey(char key);

// A record as the controls show it: each digit position "" (blank), "0"-"9", or "?" (a byte
// that is neither, kept as read), and the access text.
struct RecordEntry {
    std::vector<std::string> digits;
    std::string access;
    bool operator==(const RecordEntry&) const = default;
};

// Dash display types of FleetData's VehicleDisplayType.
inline constexpr int NoDisplay = 0;
inline constexpr int Dashvue = 1;

class DriverIdList {
public:
    // The area as read (its length is the area's) and the record length read.
    DriverIdList(std::string area, int recordLength, int displayType);

    const std::string& area() const { return area_; }
    int recordLength() const { return recordLength_; }
    int displayType() const { return displayType_; }
    // nullopt while the record length is not set (outside 4-10).
    std::optional<int> count() const { return recordCount(recordLength_, areaLength()); }
    int idLength() const { return recordLength_ - 1; }
    int areaLength() const { return static_cast<int>(area_.size()); }

    RecordEntry entry(int record) const;

    enum class Stored {
        Unchanged,  // the entry is what the record shows: its bytes stay as they are
        Written,    // a complete ID with its access level, or every digit blank (erased)
        Incomplete, // blank or unknown digits beside others, or no access level: refused
    };
    Stored store(int record, const RecordEntry& entry);

    // The keys the display takes for a record's ID: a digit as itself (on the Dashvue the
    // number of its key, 1-5, each key carrying two digits), " " for a blank, "?" for a byte
    // that is not a digit.
    std::string keystrokes(int record) const;
    // Whether two records key alike for different access levels (records with a blank or an
    // unknown digit never conflict).
    bool conflict(int a, int b) const;
    // The first other record that conflicts with this one.
    std::optional<int> conflictWith(int record) const;
    struct Pair {
        int record;
        int other;
    };
    // The first conflicting pair of the list, the later record first.
    std::optional<Pair> firstConflict() const;
    void copyAccess(int record, int from);
    // Whether a record holds a complete ID with full access.
    bool hasFullAccess() const;

    // A new record length: every position blank.
    void changeLength(int recordLength);
    // Clear IDs: record length 6 (ID length 5), every position blank.
    void clear();

private:
    int at(int record, int position) const;
    bool complete(int record) const;

    std::string area_;
    int recordLength_;
    int displayType_;
};

} // namespace qwl3::fleetid

/*
 * Builds the fixed set of lines of the maintenance log from values that were read beforehand; it
 * talks to no controller itself. For each item, maintenanceLog works out what remains with
 * beforeNext, derives what has passed from that with sinceLast, and pads the line to a column
 * before adding the next value. A missing reading travels through as an empty optional and becomes
 * N/A only when the text is made. The record number ties an item to its tables and its alert bit,
 * while the display order decides only where it is shown.
 */
#include "diagnostics/records/maintlog.h"

#include "session/dalformdlldeclarations.h"

namespace tvx3::records {

namespace {

// Widths are counted from the start of the line, not per column: the title part ends at 33, the
// first value at 46 and the second at 62.
constexpr std::size_t TitleWidth = 33;
constexpr std::size_t BeforeNextWidth = 46;
constexpr std::size_t SinceLastWidth = 62;
constexpr std::size_t VinField = 40;
constexpr std::size_t VinLength = 17;
constexpr std::size_t StoredLabelWidth = 16;
constexpr std::size_t IntervalRecordSize = 18;
constexpr std::size_t IntervalBytesUsed = 16;
constexpr std::size_t DueRecordSize = 12;
constexpr int OilAndFilterRecord = 2;
// With four lines per item, item 15 starts at 4 + 4 * 14 = 60 and ends at 63, which leaves index
// 64 as an empty line before the sensor heading at 65.
constexpr int FirstItemLine = 4; // index of the first item's title line
constexpr double DaysPerWeek = 7.0;
constexpr double DaysPerMonth = 30.0;

constexpr const char* NotAvailable = " N/A";
constexpr const char* AlertMark = " ALERT ISSUED";

// A value of the log, absent when it could not be worked out from what was read.
using Value = std::optional<double>;

// A blank takes the place of a minus sign, so 12 gives " 12" and -3 gives "-3" and the digits line
// up.
std::string numberText(double value) {
    const long long whole = static_cast<long long>(session::RoundToInteger(value));
    return whole < 0 ? std::to_string(whole) : " " + std::to_string(whole);
}

// Pads a short line with blanks and cuts a long one, so that the next column starts at a fixed
// place.
std::string fitted(std::string line, std::size_t width) {
    line.resize(width, ' ');
    return line;
}

// Reads four bytes, least significant first: 10 27 00 00 in hex is 0x2710, or 10000. The caller
// must have checked that at + 4 bytes exist. Going through unsigned char keeps bytes of 0x80 and
// up from being sign-extended.
std::uint32_t dword(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

// Absent must stay distinct from 0, because a due point of 0 has a meaning of its own in
// beforeNext.
std::optional<std::uint32_t> ramValue(const MaintenanceReadings& r, int entry) {
    const auto it = r.ram.find(entry);
    if (it == r.ram.end())
        return std::nullopt;
    return it->second;
}

// The calendar text: days, or months when one or more, else weeks.
std::string calendarText(const Value& value, CalendarUnit unit) {
    if (!value)
        return NotAvailable;
    if (unit == CalendarUnit::Days)
        return numberText(*value) + " days";
    if (*value >= 1.0)
        return numberText(*value) + " months";
    // Half a month is 0.5 * 30 / 7 = 2.14 and shows as " 2 weeks". Negative values come here too,
    // so an item two months overdue shows as "-9 weeks".
    return numberText(*value * DaysPerMonth / DaysPerWeek) + " weeks";
}

std::string valueText(const Value& value) {
    return value ? numberText(*value) : NotAvailable;
}

// The three Before Next values of a record.
struct Remaining {
    Value distance;
    Value hours;
    Value calendar;
};

// Seconds as hours, days and months of 30 days, divided as the controller's units are.
double hours(double seconds) {
    return seconds / 60 / 60;
}
double calendar(double seconds, CalendarUnit unit) {
    return unit == CalendarUnit::Days ? seconds / 86400 : seconds / 60 / 60 / 24 / 30;
}

// Works out due point less current value for one record. The operands become doubles before the
// subtraction, so an overdue item gives a negative number instead of wrapping around as unsigned
// values would.
Remaining beforeNext(const MaintenanceReadings& r, int record, double distanceFactor) {
    const MaintenanceItem& item = maintenanceItems()[static_cast<std::size_t>(record)];
    Remaining out;
    // A due point of 0 is an interval that is switched off: nothing remains.
    const auto remaining = [&](int nowEntry, int dueEntry, auto convert) -> Value {
        // The due point is tested before the current value is looked up, so a switched-off
        // interval gives 0 even when the current value is absent.
        const auto due = ramValue(r, dueEntry);
        if (!due)
            return std::nullopt;
        if (*due == 0)
            return 0.0;
        const auto now = ramValue(r, nowEntry);
        if (!now)
            return std::nullopt;
        return convert(double(*due)) - convert(double(*now));
    };
    out.distance = remaining(maintentry::Distance, item.dueEntry,
                             [&](double counts) { return counts * distanceFactor; });
    out.hours = remaining(maintentry::EngineSeconds, item.dueEntry + 1, hours);

    // The calendar value uses two sources: the table's dword only tells whether the interval is
    // switched off, and the RAM entry gives the due time. Record 2 has its dword at 2 * 12 + 8 =
    // 32, so the table must hold at least 36 bytes. A shorter table leaves the value absent.
    const std::size_t dueAt = std::size_t(record) * DueRecordSize + 8;
    if (r.dueTable && r.dueTable->size() >= dueAt + 4) {
        if (dword(*r.dueTable, dueAt) == 0) {
            out.calendar = 0.0;
        } else {
            const auto due = ramValue(r, item.dueEntry + 2);
            const auto now = ramValue(r, maintentry::Time);
            if (due && now)
                out.calendar = session::RoundToDecimals(
                    calendar(double(*due) - double(*now), item.calendar), 1);
        }
    }
    return out;
}

// The three Since Last values: the interval less what remains, never below 0.
Remaining sinceLast(const MaintenanceReadings& r, int record, const Remaining& before,
                    double distanceFactor) {
    // An interval record takes 18 bytes, but only the dwords at 0, 6 and 12 are used, so 16 bytes
    // are enough for the last record. Record 2 starts at 36 and needs 52 bytes in the table.
    const std::size_t at = std::size_t(record) * IntervalRecordSize;
    if (!r.intervals || r.intervals->size() < at + IntervalBytesUsed)
        return {};
    const MaintenanceItem& item = maintenanceItems()[static_cast<std::size_t>(record)];
    const auto passed = [&](std::size_t offset, const Value& left, auto convert) -> Value {
        if (!left)
            return std::nullopt;
        // An interval of 500 hours with 120 left gives 380 passed; when 20 hours overdue, the left
        // value is -20 and the result 520.
        const double value = convert(double(dword(*r.intervals, at + offset))) - *left;
        if (value < 0 || (r.pocChanged && record == OilAndFilterRecord))
            return 0.0;
        return value;
    };
    return {passed(0, before.distance, [&](double counts) { return counts * distanceFactor; }),
            passed(6, before.hours, hours), passed(12, before.calendar, [&](double seconds) {
                return calendar(seconds, item.calendar);
            })};
}

// The first rule that fits wins: natural-gas label, predictive oil text, fixed label, then
// customer label. Only records 13 and 14 reach the customer labels, and 14 does not at the
// natural-gas step, where it has a label of its own.
std::string title(const MaintenanceReadings& r, int record) {
    const MaintenanceItem& item = maintenanceItems()[static_cast<std::size_t>(record)];
    const bool naturalGas = r.step == NaturalGasStep;
    if (naturalGas && item.naturalGas)
        return item.naturalGas;
    if (record == OilAndFilterRecord && r.step >= PredictiveOilStep &&
        ramValue(r, maintentry::PredictiveOil).value_or(0) != 0)
        return "Predictive Oil Change";
    if (item.label)
        return item.label;
    const int which = record == 13 ? 1 : 2;
    const std::optional<std::string>& read = which == 1 ? r.label1 : r.label2;
    std::string label = customerLabel(read, which);
    // A programmed label is widened again to its stored 16 characters after trimming, so an alert
    // mark starts at the same column whatever its length. The default texts stay as they are.
    if (read && !read->empty() && read->front() != '\0' && label.size() < StoredLabelWidth)
        label.resize(StoredLabelWidth, ' ');
    return label;
}

struct SensorLine {
    const char* label;
    int bit;
    const char* set;
};

// A bit of -1 marks the oil level, whose state is spread over bits 16 to 18 and is worked out
// separately in sensorState. The labels are padded to 27 characters so that the states line up.
constexpr SensorLine SensorLines[] = {
    {"Air Filter Restriction     ", 23, "Yes"},   {"Washer Fluid Level         ", 22, "Low"},
    {"Fuel Level                 ", 21, "Low"},   {"Coolant Level              ", 19, "Low"},
    {"Oil Level                  ", -1, nullptr}, {"Rear Brake Pads            ", 25, "Worn"},
    {"Front Brake Pads           ", 24, "Worn"},
};

std::string sensorState(const SensorLine& line, std::optional<std::uint32_t> status) {
    if (!status)
        return "N/A";
    const auto bit = [&](int n) { return (*status >> n & 1u) != 0; };
    if (line.bit >= 0)
        return bit(line.bit) ? line.set : "Normal";
    // The order sets the priority: with bits 16 and 17 both set the answer is "Invalid Data", not
    // "Low".
    if (bit(16))
        return "Invalid Data";
    if (bit(17))
        return "Low";
    if (bit(18))
        return "High";
    return "Normal";
}

} // namespace

const std::array<MaintenanceItem, MaintenanceItems>& maintenanceItems() {
    using enum CalendarUnit;
    // The position in this array is the record number, which also addresses the due table, the
    // interval table and the alert bits. Reordering the rows would pair labels with the wrong
    // values; displayOrder is the place to change what is shown where.
    static const std::array<MaintenanceItem, MaintenanceItems> items{{
        {"Clutch Lube", nullptr, 150, Months},
        {"Oil Change", nullptr, 155, Days},
        {"Oil Change & Filter", nullptr, 70, Days},
        {"Fuel Filter", "LNG Fuel Filter", 195, Days},
        {"Coolant Conditioner", "Spark Plugs", 190, Days},
        {"Chassis Lube", nullptr, 185, Months},
        {"Air Filter", nullptr, 180, Months},
        {"Power Steering", nullptr, 175, Months},
        {"Turbo/Injectors", nullptr, 170, Months},
        {"Engine Coolant", nullptr, 165, Months},
        {"Gear Oil", nullptr, 160, Months},
        {"Engine Belts", nullptr, 135, Months},
        {"Fan Clutch", nullptr, 130, Months},
        {nullptr, nullptr, 125, Months},
        {nullptr, "CCV Filter", 90, Months},
    }};
    return items;
}

// Each list holds the records 0 to 14 once. A duplicate would show one item twice and lose
// another.
std::array<int, MaintenanceItems> displayOrder(int step) {
    if (step == NaturalGasStep)
        return {1, 2, 3, 6, 11, 4, 9, 0, 5, 7, 8, 10, 12, 14, 13};
    return {1, 2, 3, 6, 11, 4, 9, 0, 5, 7, 8, 10, 12, 13, 14};
}

// A zero first byte means unprogrammed and gives the default text, whereas a label of blanks gives
// an empty string. Zero bytes further on become blanks before trimming, so "  Lift", a zero byte
// and "Kit" give "Lift Kit".
std::string customerLabel(const std::optional<std::string>& read, int which) {
    if (!read || read->empty() || read->front() == '\0')
        return which == 1 ? "Customer Defined 1" : "Customer Defined 2";
    std::string label = read->substr(0, StoredLabelWidth);
    for (char& c : label)
        if (c == '\0')
            c = ' ';
    const auto first = label.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return label.substr(first, label.find_last_not_of(' ') - first + 1);
}

MaintenanceLines maintenanceLog(const MaintenanceReadings& r, const session::UnitNamesRecord& names,
                                const session::UnitFactorsRecord& factors) {
    MaintenanceLines lines{};
    std::string vin = r.vin ? r.vin->substr(0, VinLength) : std::string("N/A");
    for (char& c : vin)
        if (c == '\0')
            c = ' ';
    lines[0] = "VIN: " + fitted(vin, VinField);
    // After 31 blanks, "Before Next" and four more blanks, "Since Last" starts at 46, where the
    // second value column begins.
    lines[2] = std::string(31, ' ') + "Before Next    Since Last";
    lines[3] = std::string(31, ' ') + "-----------    ----------";

    const double distanceFactor = static_cast<double>(factors.DistanceCount);
    const std::optional<std::uint32_t> status = ramValue(r, maintentry::Status);
    const auto order = displayOrder(r.step);
    for (std::size_t p = 0; p < order.size(); ++p) {
        const int record = order[p];
        const MaintenanceItem& item = maintenanceItems()[static_cast<std::size_t>(record)];
        std::string head = title(r, record);
        // The alert bit goes by record number, not by the position p on the display.
        if (status && (*status >> record & 1u) != 0)
            head += AlertMark;
        const std::size_t at = FirstItemLine + 4 * p;
        std::string& titleLine = lines[at];
        std::string& distance = lines[at + 1];
        std::string& engine = lines[at + 2];
        std::string& interval = lines[at + 3];
        titleLine = head;
        distance = "    Distance (" + names.DistanceLong + ")";
        engine = "    Engine (hours)";
        interval = "    Interval";
        for (std::string* line : {&titleLine, &distance, &engine, &interval})
            *line = fitted(*line, TitleWidth);

        const Remaining before = beforeNext(r, record, distanceFactor);
        Remaining shown = before;
        // After an oil change the remaining values show as 0, but an absent one stays absent and
        // still prints N/A.
        if (r.pocChanged && record == OilAndFilterRecord) {
            for (Value* v : {&shown.distance, &shown.hours, &shown.calendar})
                if (*v)
                    *v = 0.0;
        }
        distance += valueText(shown.distance);
        engine += valueText(shown.hours);
        interval += calendarText(shown.calendar, item.calendar);
        for (std::string* line : {&titleLine, &distance, &engine, &interval})
            *line = fitted(*line, BeforeNextWidth);

        const Remaining since = sinceLast(r, record, before, distanceFactor);
        distance += valueText(since.distance);
        engine += valueText(since.hours);
        interval += calendarText(since.calendar, item.calendar);
        for (std::string* line : {&titleLine, &distance, &engine, &interval})
            *line = fitted(*line, SinceLastWidth);
    }

    // The sensor block needs the step and both flags; a flag that was not read counts as 0.
    // Without the block its lines stay empty, so the log keeps its length.
    const bool sensors = r.step >= PredictiveOilStep &&
                         ramValue(r, maintentry::SensorsInstalled).value_or(0) != 0 &&
                         ramValue(r, maintentry::SensorsEnabled).value_or(0) != 0;
    if (sensors) {
        lines[65] = "Sentrix Maintenance Items";
        lines[66] = std::string(26, '-');
        // Seven sensor lines from index 67 end at 73, the last of the 74 lines; another sensor
        // needs a larger MaintenanceLineCount.
        std::size_t at = 67;
        for (const SensorLine& line : SensorLines)
            lines[at++] = line.label + sensorState(line, r.sensorStatus);
    }
    return lines;
}

std::string maintenanceText(const MaintenanceLines& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace tvx3::records

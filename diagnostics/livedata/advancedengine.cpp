/*
 * Turns raw engine readings into the texts of the advanced engine view. readErmonValues runs the
 * reads listed by ermonReads through the caller's reader and cuts each reply into slots by
 * SlotSources; ermonRowText and the two box functions then format those slots, so a failed read
 * reaches the screen as "N/A". PID rows take no slot: advancedPidText scales the raw value
 * directly. advancedRowTexts feeds extreme values through the same formatters, so a change in
 * formatting also changes the texts that labels are sized for. No state is kept between calls.
 */
#include "diagnostics/livedata/advancedengine.h"

#include "diagnostics/livedata/monitorvalues.h"

#include "session/dalformdlldeclarations.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace livedata {
namespace {

// Matched as substrings of the part number, so a suffix does not matter: "7QZ378" also accepts
// "7QZ378A".
constexpr std::string_view DerpParts[] = {"7QZ383", "7QZ378", "7QZ378A", "7QZ386", "7QZ387"};

// The index is the bit number in slot 0. An empty text marks a bit that torqueLimitText passes
// over, so entries must keep their positions.
constexpr const char* TorqueLimitReasons[16] = {"High Coolant Temperature",
                                                "High Inlet Manifold Temperature",
                                                "High Fuel Temperature",
                                                "Low Ambient Air Pressure",
                                                "High Turbocharger Wheel Speed",
                                                "High Exhaust Manifold Temperature",
                                                "High Compressor Discharge Temperature",
                                                "System Degradation Error",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "",
                                                "Fatal Boot Error",
                                                "Torque Limit Switch"};

// The index is the bit number in slot 2. Here a clear bit, not a set one, means that the reason
// applies.
constexpr const char* EgrOffReasons[14] = {"Engine Brake Active",
                                           "Fuel Quantity Low",
                                           "Engine Speed Low",
                                           "Ambient Air Temperature Low",
                                           "Coolant Temperature Low",
                                           "Coolant Temperature High",
                                           "EGR Temperature High",
                                           "High Transient Conditions",
                                           "Engine Load Special Case #1",
                                           "Inlet Manifold Temperature Low",
                                           "EGR Flow Rate",
                                           "Idle Conditions",
                                           "Condensation Control",
                                           "Engine Load Special Case #2"};

// Where each slot lies: the read (index into ermonReads), the byte offset and the size.
struct SlotSource {
    int slot;
    int read;
    int offset;
    int size; // 1: a byte; 2: a signed big-endian word
};
// `read` is a position in the ermonReads list, not an entry number, so the two tables must change
// together. Offsets count from the start of that read's reply: read 2 returns 9 bytes, split as
// slot 2 at 0-1, slot 3 at 2, slot 4 at 3-4, slot 5 at 5-6 and slot 6 at 7-8. Slot 18 depends on
// read 6, which exists only with DERP and otherwise leaves the slot empty.
constexpr SlotSource SlotSources[] = {
    {0, 0, 0, 2},  {1, 1, 0, 1},   {2, 2, 0, 2},  {3, 2, 2, 1},  {4, 2, 3, 2},
    {5, 2, 5, 2},  {6, 2, 7, 2},   {7, 3, 0, 2},  {8, 3, 2, 2},  {9, 3, 4, 2},
    {10, 3, 6, 2}, {11, 4, 0, 2},  {12, 4, 2, 2}, {13, 4, 4, 2}, {14, 4, 6, 2},
    {15, 4, 8, 2}, {16, 4, 10, 2}, {17, 5, 0, 2}, {18, 6, 0, 2},
};

std::string line(std::string_view text) {
    return "\t" + std::string(text) + "\r\n";
}

// The casts matter because toupper is undefined for a negative char other than EOF.
bool containsIgnoringCase(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) ==
                      std::toupper(static_cast<unsigned char>(b));
           }) != text.end();
}

} // namespace

bool reportsDerp(std::string_view eecuSoftwarePart) {
    return std::any_of(std::begin(DerpParts), std::end(DerpParts), [&](std::string_view p) {
        return containsIgnoringCase(eecuSoftwarePart, p);
    });
}

std::string advancedPidText(const PidScaleTable& table, int pid, std::int32_t raw, bool metric) {
    // This test must come before the sign conversion: a negative reading arrives as 32768-65535,
    // so a raw value below 0 can only be the no-store mark.
    if (raw < 0)
        return "N/A";
    // Undoes the 16-bit wrap: 32767 stays 32767, 32768 becomes -32768 and 65535 becomes -1.
    const double value = raw > 32767 ? raw - 65536.0 : raw;
    const PidScaleRow& row = table.at(static_cast<std::size_t>(pid));
    if (!metric)
        return blankSignedNumberText(session::RoundToDecimals(value * row.EnglishFactor, 3));
    // For these two PIDs the offset is added to the raw value before both factors apply, so it is
    // expressed in raw counts.
    if (pid == 105 || pid == 110)
        return generalNumberText(session::RoundToDecimals(
            (value + row.MetricOffset) * row.MetricFactor * row.EnglishFactor, 3));
    // Here the raw value is first brought to the English unit and the offset is added after that.
    // The two formulas agree only where EnglishFactor is 1 or the offset is 0, so they cannot be
    // merged.
    if (pid == 171)
        return generalNumberText(session::RoundToDecimals(
            (value * row.EnglishFactor + row.MetricOffset) * row.MetricFactor, 3));
    return blankSignedNumberText(session::RoundToDecimals(value * row.MetricFactor, 3));
}

// The row must lie in 0-23. Rows below 8 are PID rows and the others are looked up in
// AdvancedErmonRows, whose index starts again at 0: row 23 is index 15, slot 18.
std::vector<std::string> advancedRowTexts(const PidScaleTable& pids, const ErmonScaleTable& ermon,
                                          int row) {
    // Raw values next to the ends of the range give the longest texts: the most digits
    // before the point, with every count of decimals the factors give.
    constexpr int Span = 100;
    std::vector<std::string> texts{"N/A"};
    for (const bool metric : {false, true}) {
        if (row < 8) {
            const int pid = AdvancedPids[static_cast<std::size_t>(row)].pid;
            // One run covers both ends of the signed range, because advancedPidText wraps past
            // 32767: raw 32667-32767 gives the largest values and 32768-32868 gives -32768 to
            // -32668.
            for (std::int32_t raw = 32767 - Span; raw <= 32768 + Span; ++raw)
                texts.push_back(advancedPidText(pids, pid, raw, metric));
            continue;
        }
        const int slot = AdvancedErmonRows.at(static_cast<std::size_t>(row - 8)).slot;
        // Slots already hold signed values, so the two ends are stepped separately: k = 99 gives
        // 32668 and -32669.
        for (int k = 0; k < Span; ++k)
            for (const int raw : {32767 - k, -32768 + k}) {
                // ermonRowText takes the whole slot array, so one is built with just this row's
                // slot filled.
                ErmonValues values{};
                values[static_cast<std::size_t>(slot)] = raw;
                texts.push_back(ermonRowText(ermon, slot, values, metric));
            }
    }
    if (row < 8)
        texts.push_back(faultText());
    return texts;
}

std::array<std::string, 2> advancedRowUnits(const PidScaleTable& pids, const ErmonScaleTable& ermon,
                                            int row) {
    if (row < 8) {
        const PidScaleRow& r =
            pids.at(static_cast<std::size_t>(AdvancedPids[static_cast<std::size_t>(row)].pid));
        return {r.EnglishUnit, r.MetricUnit};
    }
    const int slot = AdvancedErmonRows.at(static_cast<std::size_t>(row - 8)).slot;
    return {ermonUnitText(ermon, slot, false), ermonUnitText(ermon, slot, true)};
}

// The position in this list is what SlotSource::read refers to. The DERP read goes last so that
// positions 0-5 mean the same with and without it.
std::vector<ErmonRead> ermonReads(bool derp) {
    std::vector<ErmonRead> reads = {{49, 1, 2}, {72, 1, 1},  {79, 5, 9},
                                    {84, 4, 8}, {89, 6, 12}, {97, 1, 2}};
    if (derp)
        reads.push_back({98, 1, 2});
    return reads;
}

ErmonValues readErmonValues(bool derp, const ErmonReader& read) {
    ErmonValues values{};
    const std::vector<ErmonRead> reads = ermonReads(derp);
    for (int r = 0; r < static_cast<int>(reads.size()); ++r) {
        // Large enough for the longest read, 12 bytes. The reader gets a span cut to this read's
        // count, and the buffer starts from zeros on each pass so no bytes carry over.
        std::array<std::uint8_t, 13> buffer{};
        const ErmonRead& plan = reads[static_cast<std::size_t>(r)];
        // Slots filled by earlier reads are kept: a failure of read 2 leaves slots 0 and 1 with
        // values and slots 2-18 empty.
        if (!read(plan, std::span(buffer).first(static_cast<std::size_t>(plan.count))))
            break;
        for (const SlotSource& s : SlotSources) {
            if (s.read != r)
                continue;
            const auto at = [&](int i) { return buffer[static_cast<std::size_t>(s.offset + i)]; };
            // A byte is taken as 0-255. A word comes high byte first and is narrowed to 16 bits
            // for its sign: FF 38 is 65336, which becomes -200.
            values[static_cast<std::size_t>(s.slot)] =
                s.size == 1 ? at(0) : static_cast<std::int16_t>((at(0) << 8) | at(1));
        }
    }
    return values;
}

std::string ermonRowText(const ErmonScaleTable& table, int slot, const ErmonValues& values,
                         bool metric) {
    const auto& v = values.at(static_cast<std::size_t>(slot));
    if (!v)
        return "N/A";
    // Slot 3 is a flag, so it bypasses the scale table and the unit system.
    if (slot == 3)
        return *v != 0 ? "YES" : "NO";
    return ermonValueText(table, slot, *v, metric);
}

// The code alone selects the line, except for 253, where tqLimit supplies the reasons.
std::string torqueLimitText(int tqLimit, int code) {
    switch (code) {
    case 1:
    case 72:
        return line("Accelerator Pedal Control");
    case 2:
        return line("Cruise Control");
    case 3:
    case 67:
        return line("VSC or PTO Control");
    case 4:
        return line("Road Speed Limit");
    case 5:
        return line("Out of Gear Logic");
    case 240:
        return line("Low Idle Control");
    case 245:
        return line("ABS/ATC Control");
    case 246:
        return line("Transmission Control");
    case 249:
        return line("High Idle Control");
    case 252:
        return line("Smoke Control");
    case 253: {
        // No bit set means no specific limit. Otherwise each set bit with a text adds a line:
        // 0x8001 gives "High Coolant Temperature" and "Torque Limit Switch". Sign extension of the
        // word does not disturb bits 0-15.
        if (tqLimit == 0)
            return line("Maximum Power");
        std::string lines;
        for (int bit = 0; bit < 16; ++bit)
            if ((tqLimit & (1 << bit)) != 0 && *TorqueLimitReasons[bit] != '\0')
                lines += line(TorqueLimitReasons[bit]);
        return lines;
    }
    default:
        char hex[16];
        // Unlisted codes are shown in hexadecimal, so 254 reads "OTHER FE".
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(code));
        return line(std::string("OTHER ") + hex);
    }
}

// A word of 0x3FFF yields no lines, and 0x3FFE yields only "Engine Brake Active". Bits above 13
// are ignored.
std::string egrOffBecauseText(int egrOffBecause) {
    std::string lines;
    for (int bit = 0; bit < 14; ++bit)
        if ((egrOffBecause & (1 << bit)) == 0)
            lines += line(EgrOffReasons[bit]);
    return lines;
}

std::string torqueLimitBox(const ErmonValues& values) {
    const std::string head = "Torque limited by :\r\n";
    // The two slots come from separate reads, so the first can be filled while the second is
    // empty; the text needs both.
    if (!values[0] || !values[1])
        return head + line("N/A");
    return head + torqueLimitText(*values[0], *values[1]);
}

std::string egrStatusBox(const ErmonValues& values) {
    if (!values[3])
        return "EGR status :\r\n" + line("N/A");
    if (*values[3] != 0)
        return "EGR is ON";
    // Slot 2 is dereferenced unchecked because it comes from the same reply as slot 3, so
    // readErmonValues fills both or neither. Values built another way must keep that rule.
    return "EGR is OFF because :\r\n" + egrOffBecauseText(*values[2]);
}

} // namespace livedata

#include "diagnostics/livedata/pidscale.h"

#include "diagnostics/livedata/advancedengine.h"

#include "session/dalformdlldeclarations.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace livedata {
namespace {

struct PidRowDef {
    int pid;
    double englishFactor;
    const char* englishUnit;
    double metricFactor;
    double metricOffset;
    const char* metricUnit;
    int decimals;
};

#define DEG_F                                                                                      \
    "\u00BA"                                                                                       \
    "F"
#define DEG_C                                                                                      \
    "\u00BA"                                                                                       \
    "C"

constexpr PidRowDef PidRows[] = {
    {74, 0.5, "mph", 0.805, 0, "km/h", 0},
    {77, 1.2, DEG_F, 0.6666, -32.0, DEG_C, 0},
    {78, 1.2, DEG_F, 0.6666, -32.0, DEG_C, 0},
    {83, 0.5, "", 0.805, 0, "", 0},
    {84, 0.5, "mph", 0.805, 0, "km/h", 0},
    {86, 0.5, "mph", 0.805, 0, "km/h", 0},
    {87, 0.5, "mph", 0.805, 0, "km/h", 0},
    {88, 0.5, "mph", 0.805, 0, "km/h", 0},
    {91, 0.4, "%", 0.4, 0, "%", 0},
    {92, 0.5, "%", 0.5, 0, "%", 0},
    {93, 20.0, "lbf/ft", 27.1, 0, "N.m", 0},
    {96, 0.5, "%", 0.5, 0, "%", 0},
    {98, 0.5, "%", 0.5, 0, "%", 0},
    {100, 0.5, "psi", 3.45, 0, "kPa", 0},
    {102, 0.125, "psi", 0.862, 0, "kPa", 0},
    {105, 1.0, DEG_F, 0.555, -32.0, DEG_C, 0},
    {106, 0.25, "psi", 1.724, 0, "kPa", 0},
    {110, 1.0, DEG_F, 0.555, -32.0, DEG_C, 0},
    {111, 0.5, "%", 0.5, 0, "%", 0},
    {158, 0.05, "V", 0.05, 0, "V", 1},
    {166, 1.0, "hp", 0.745, 0, "kW", 0},
    {168, 0.05, "V", 0.05, 0, "V", 1},
    {170, 0.25, DEG_F, 0.555, -32.0, DEG_C, 0},
    {171, 0.25, DEG_F, 0.555, -32.0, DEG_C, 0},
    {173, 0.25, DEG_F, 0.555, -32.0, DEG_C, 0},
    {174, 0.25, DEG_F, 0.555, -32.0, DEG_C, 0},
    {175, 0.25, DEG_F, 0.555, -32.0, DEG_C, 0},
    {177, 0.25, DEG_F, 0.555, -32.0, DEG_C, 0},
    {182, 0.125, "gal", 0.473, 0, "L", 1},
    {183, 0.015624, "gal/h", 0.0591408, 0, "L/h", 3},
    {184, 0.0039062, "mpg", 0.00166072, 0, "km/L", 0},
    {185, 0.0039062, "mpg", 0.00166072, 0, "km/L", 0},
    {188, 0.25, "rpm", 0.25, 0, "rpm", 0},
    {189, 0.25, "rpm", 0.25, 0, "rpm", 0},
    {190, 0.25, "rpm", 0.25, 0, "rpm", 0},
    {235, 0.05, "h", 0.05, 0, "h", 1},
    {236, 0.125, "gal", 0.473, 0, "L", 1},
    {244, 0.1, "mi", 0.161, 0, "km", 1},
    {245, 0.1, "mi", 0.161, 0, "km", 1},
    {246, 0.05, "h", 0.05, 0, "h", 1},
    {247, 0.05, "h", 0.05, 0, "h", 1},
    {248, 0.05, "h", 0.05, 0, "h", 1},
    {250, 0.125, "gal", 0.473, 0, "L", 1},
    {367, 1.0, "", 1.0, 0, "", 0},
    {439, 0.018, "psi", 0.125, 0, "kPa", 0},
};

struct ErmonRowDef {
    int row;
    double englishFactor;
    double englishOffset;
    const char* englishUnit;
    double metricFactor;
    double metricOffset;
    const char* metricUnit;
    int decimals;
};

// Quotients are computed here in double arithmetic, as the rows are defined.
const ErmonRowDef ErmonRows[] = {
    {4, 1 / 40.95, 0, "%", 1 / 40.95, 0, "%", 0},
    {5, 1 / 40.95, 0, "%", 1 / 40.95, 0, "%", 0},
    {6, 1 / 40.95, 0, "%", 1 / 40.95, 0, "%", 0},
    {7, 0.015625, 0, "lb/min", 0.0070875, 0, "kg/min", 0},
    {8, 0.015625, 0, "lb/min", 0.0070875, 0, "kg/min", 0},
    {9, 58.61, 0, "rpm", 58.61, 0, "rpm", 0},
    {10, 1 / 8.88, 284.44, DEG_F, 0.556 / 8.88, 0, DEG_C, 0},
    {11, 1 / 8.88, 284.44, DEG_F, 0.556 / 8.88, 0, DEG_C, 0},
    {12, 1 / 55.145, 0, "psi", 6.895 / 55.145, 0, "kPa", 1},
    {13, 1 / 8.88, 284.44, DEG_F, 0.556 / 8.88, 0, DEG_C, 0},
    {14, 1 / 8.88, 284.44, DEG_F, 0.556 / 8.88, 0, DEG_C, 0},
    {15, 1 / 40.95, 0, "%", 1 / 40.95, 0, "%", 0},
    {16, 0.25, 0, DEG_F, 0.139, -128.0, DEG_C, 0},
    {17, 1.0, 0, "rpm", 1.0, 0, "rpm", 0},
};
const ErmonRowDef DerpErmonRow = {18, 1 / 2047.0, 0, " ", 1 / 2047.0, 0, " ", 1};

#undef DEG_F
#undef DEG_C

PidScaleRow fromDef(const ErmonRowDef& s) {
    PidScaleRow r;
    r.EnglishFactor = s.englishFactor;
    r.EnglishOffset = s.englishOffset;
    r.EnglishUnit = s.englishUnit;
    r.MetricFactor = s.metricFactor;
    r.MetricOffset = s.metricOffset;
    r.MetricUnit = s.metricUnit;
    r.Decimals = s.decimals;
    return r;
}

// Characters of a UTF-8 text (continuation bytes not counted).
std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

PidScaleTable buildPidScaleTable() {
    PidScaleTable table{};
    for (const PidRowDef& s : PidRows) {
        PidScaleRow& r = table[static_cast<std::size_t>(s.pid)];
        r.EnglishFactor = s.englishFactor;
        r.EnglishUnit = s.englishUnit;
        r.MetricFactor = s.metricFactor;
        r.MetricOffset = s.metricOffset;
        r.MetricUnit = s.metricUnit;
        r.Decimals = s.decimals;
    }
    table[93].EnglishMinimum = -2560.0;
    table[93].MetricMinimum = -3471.0;
    return table;
}

ErmonScaleTable buildErmonScaleTable(std::string_view eecuSoftwarePart) {
    ErmonScaleTable table{};
    for (const ErmonRowDef& s : ErmonRows)
        table[static_cast<std::size_t>(s.row)] = fromDef(s);
    if (reportsDerp(eecuSoftwarePart))
        table[18] = fromDef(DerpErmonRow);
    return table;
}

std::string unitText(const PidScaleRow& row, bool metric) {
    std::string text = metric ? row.MetricUnit : row.EnglishUnit;
    const std::size_t n = characters(text);
    if (n < 10)
        text.append(10 - n, ' ');
    return text;
}

std::string generalNumberText(double value) {
    std::string text = session::FixedDecimalsText(session::RoundToDecimals(value, 4), 4);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    if (text == "-0")
        text = "0";
    return text;
}

std::string blankSignedNumberText(double value) {
    const std::string text = generalNumberText(value);
    return text.front() == '-' ? text : " " + text;
}

std::string ermonValueText(const ErmonScaleTable& table, int row, int raw, bool metric) {
    const PidScaleRow& r = table.at(static_cast<std::size_t>(row));
    double value = metric ? (raw + r.MetricOffset) * r.MetricFactor
                          : (raw + r.EnglishOffset) * r.EnglishFactor;
    value = session::RoundToDecimals(value, r.Decimals);
    if (row == 18)
        return session::FixedDecimalsText(value, 1);
    return blankSignedNumberText(value);
}

std::string ermonUnitText(const ErmonScaleTable& table, int row, bool metric) {
    return unitText(table.at(static_cast<std::size_t>(row)), metric);
}

} // namespace livedata

#pragma once

// The report's line format and value texts, shared by every section printer.

#include "outputtarget.h"

#include <QLocale>

#include <string>
#include <string_view>

namespace qwl3::report {

// The rule under a section title.
inline constexpr std::string_view TitleRule =
    "-------------------------------------------------------------------------";
// The value column of an ordinary parameter line.
inline constexpr int ValueColumn = 50;
// The text of a value that could not be read.
inline constexpr std::string_view Unread = "N/A";

// "YES" or "NO".
std::string yesNo(bool yes);

// The text without its leading and trailing blanks.
std::string trimmed(std::string text);

// The text right-aligned in a field of `width` characters; a longer text stays whole.
std::string rightAligned(std::string_view text, int width);

// A parameter line: label, tab to the value column, the value right-aligned, line end.
// An indented line first moves to column 7.
void outputLine(ReportOutputTarget& target, std::string_view label, int column,
                std::string_view value, int width, bool indented = false);

// A sub-title: bold 9 points, two line ends, then plain 8 points again.
void outputSubTitle(ReportOutputTarget& target, std::string_view text);

// The plain number form: a blank (or "-"), "." as decimal point, no thousands separator, no
// 0 before the point below 1, trailing zeros dropped, rounded to 7 significant digits for a
// single-precision value and 15 otherwise.
std::string Str(double value, bool singlePrecision = false);

// The regional number form: the locale's digits and separators with `decimals` decimals and
// a 0 before the decimal separator below 1.
std::string regionalNumber(double value, int decimals, const QLocale& locale = QLocale());

// A local date-time (day number from 1899-12-30, the time as the fraction) in the regional
// general date form: short date, a blank, long time; the date alone at midnight.
std::string regionalDateTime(double date, const QLocale& locale = QLocale());

} // namespace qwl3::report

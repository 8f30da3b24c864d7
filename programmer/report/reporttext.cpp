/*
 * Turns values into report text and lays them out as lines on an output target. Str writes numbers
 * with a plain point whatever the locale, while regionalNumber and regionalDateTime follow a
 * QLocale and then convert the result to code page 1252. outputLine pads its value through
 * rightAligned before printing it. Nothing is stored here; the one lasting effect is the font that
 * outputSubTitle leaves set on the target.
 */
#include "reporttext.h"

#include "codec/cp1252.h"
#include "session/dalformdlldeclarations.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <cstdio>

namespace qwl3::report {

std::string yesNo(bool yes) {
    return yes ? "YES" : "NO";
}

std::string trimmed(std::string text) {
    // Blanks alone are cut, so tabs and line ends stay; a text of nothing but blanks comes back
    // empty.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string rightAligned(std::string_view text, int width) {
    std::string out;
    // The subtraction runs only for a text shorter than the field, so it cannot wrap: "12" in a
    // field of 5 gets three blanks.
    if (static_cast<int>(text.size()) < width)
        out.assign(static_cast<std::size_t>(width) - text.size(), ' ');
    out += text;
    return out;
}

void outputLine(ReportOutputTarget& target, std::string_view label, int column,
                std::string_view value, int width, bool indented) {
    if (indented)
        target.OutputTab(7);
    target.Output(label);
    target.OutputTab(column);
    target.Output(rightAligned(value, width));
    target.OutputLF();
}

void outputSubTitle(ReportOutputTarget& target, std::string_view text) {
    target.FontBold(true);
    target.FontSize("9");
    target.Output(text);
    target.OutputLF();
    target.OutputLF();
    target.FontSize("8");
    target.FontBold(false);
}

std::string Str(double value, bool singlePrecision) {
    if (singlePrecision)
        value = static_cast<double>(static_cast<float>(value));
    if (!std::isfinite(value))
        return " 0";
    const int digits = singlePrecision ? 7 : 15;
    std::string text = session::SignificantDigitsText(std::fabs(value), digits);
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    // Zeros go only when there is a point, so "2.50" becomes "2.5" but "100" keeps its zeros.
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0')
            mantissa.pop_back();
        if (mantissa.back() == '.')
            mantissa.pop_back();
    }
    if (mantissa.size() > 1 && mantissa[0] == '0' && mantissa[1] == '.')
        mantissa.erase(0, 1);
    std::string exponent;
    if (e != std::string::npos) {
        // "e-05" as "E-05", "e+15" as "E+15".
        exponent = "E" + text.substr(e + 1);
    }
    // The sign was taken off by fabs and returns here: -0.25 goes from "0.25" to ".25" to "-.25",
    // and zero gives " 0".
    const bool negative = value < 0 && mantissa != "0";
    return (negative ? "-" : " ") + mantissa + exponent;
}

std::string regionalNumber(double value, int decimals, const QLocale& locale) {
    QString text = locale.toString(value, 'f', std::max(decimals, 0));
    text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
    return platform::utf8ToCp1252(text.toStdString());
}

std::string regionalDateTime(double date, const QLocale& locale) {
    if (!std::isfinite(date))
        return {};
    constexpr std::int64_t SecondsPerDay = 86400;
    const auto total = static_cast<std::int64_t>(std::llround(date * SecondsPerDay));
    // Rounds the day down, so the time of day stays between 0 and 86399 before the epoch too:
    // -0.25 is -21600 seconds, day -1 and 64800 seconds, which is 18:00 on 1899-12-29.
    const std::int64_t day =
        total >= 0 ? total / SecondsPerDay : -((-total + SecondsPerDay - 1) / SecondsPerDay);
    const std::int64_t timeOfDay = total - day * SecondsPerDay;
    const QDate d = QDate(1899, 12, 30).addDays(day);
    QString text = locale.toString(d, QLocale::ShortFormat);
    if (timeOfDay != 0) {
        // The long time form without the zone name.
        QString format = locale.timeFormat(QLocale::LongFormat);
        format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
        const QTime t = QTime(0, 0).addSecs(static_cast<int>(timeOfDay));
        text += QLatin1Char(' ') + locale.toString(t, format.trimmed());
    }
    // The locale's fixed-width blanks as plain ones, so the text stays one byte a character.
    text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
    return platform::utf8ToCp1252(text.toStdString());
}

} // namespace qwl3::report

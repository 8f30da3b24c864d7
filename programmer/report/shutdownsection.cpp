/*
 * Prints the shutdown section and the cab fan section, reading each value from the vehicle shortly
 * before its line is printed. The small reading helpers return an empty optional on failure, and
 * Lines turns that into "N/A" and notes it, so one failed read does not stop the lines that do not
 * depend on it. Option bytes and the step number decide which lines appear at all. An option byte
 * that has no line of its own is noted by hand when its read fails.
 */
#include "shutdownsection.h"

#include "reporttext.h"
#include "vehicledatasection.h"

#include "session/dalformdlldeclarations.h"
#include "session/module1.h"
#include "session/sessionstate.h"

#include "codec/cp1252.h"
#include "tables/customerdata.h"
#include "tables/engineoptiondata.h"
#include "tables/optiondata.h"

#include <optional>

namespace qwl3::report {

namespace {

constexpr int Customer = tables::CustomerData::Entry;
constexpr int Option = tables::OptionData::Entry;
constexpr int ShutdownWidth = 12;

using Text = std::optional<std::string>;

// Pairs the output target with the unread notes, so a missing value cannot be printed without
// being noted. It holds references and must not outlive either.
class Lines {
public:
    Lines(ReportOutputTarget& target, UnreadValues& unread) : target_(target), unread_(unread) {}
    void value(std::string_view label, const Text& text, bool indented = false) {
        if (!text)
            unread_.note();
        outputLine(target_, label, ValueColumn, text ? *text : std::string(Unread), ShutdownWidth,
                   indented);
    }
    // A yes/no line of a bit of a value that may be unread.
    void bit(std::string_view label, std::optional<unsigned> field, unsigned mask,
             bool yesWhenSet = true) {
        // With yesWhenSet false the answer is turned round: field 0x02 with mask 0x02 prints "NO",
        // and field 0 prints "YES".
        value(label, field ? Text(yesNo(((*field & mask) != 0) == yesWhenSet)) : std::nullopt);
    }

private:
    ReportOutputTarget& target_;
    UnreadValues& unread_;
};

std::optional<unsigned> byteAt(int entry, int offset) {
    return readVehicleNumber(entry, offset, 1);
}
std::optional<unsigned> wordAt(int entry, int offset) {
    return readVehicleNumber(entry, offset, 2);
}
std::optional<int> signedWordAt(int entry, int offset) {
    const auto w = wordAt(entry, offset);
    if (!w)
        return std::nullopt;
    // Reads the word as two's complement: 65516 becomes -20, while 32767 stays as it is.
    return *w > 32767 ? static_cast<int>(*w) - 65536 : static_cast<int>(*w);
}

std::string temperatureUnit() {
    return platform::utf8ToCp1252(session::sessionState().UnitNames.Temperature);
}

// The engine's ambient option: nothing when its byte could not be read.
std::optional<bool> ambientOption(EngineReads& engine, int engineType) {
    namespace EO = tables::EngineOptionData;
    // Some engine types are settled without a read. For the Read case the table has to supply a
    // parameter, since p is used directly, and a byte other than 1 means not offered.
    switch (EO::ambientOptionOf(engineType)) {
    case EO::AmbientOption::OfferedWithoutRead:
        return true;
    case EO::AmbientOption::NotOffered:
        return false;
    case EO::AmbientOption::Read:
        break;
    }
    const tables::Parameter* p = EO::ambientOption(engineType);
    const auto byte = engine.byte(EO::TableNumber, p->offset);
    if (!byte)
        return std::nullopt;
    return *byte == 1;
}

} // namespace

std::string regionalSingle(double value, const QLocale& locale) {
    QLocale plain = locale;
    // Drops the thousands separators but keeps the locale's decimal separator.
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Seven digits hide the tail a float shows once widened: 0.1f is about 0.100000001 as a double
    // but prints as 0.1.
    QString text = plain.toString(static_cast<double>(static_cast<float>(value)), 'g', 7);
    text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
    return platform::utf8ToCp1252(text.toStdString());
}

float warmupTemperature(unsigned stored) {
    // Stored 0 is -40 degrees Fahrenheit, and stored 100 is 179.99 - 40, about 139.99. Rounding
    // follows the unit conversion, so it applies to the number that is printed.
    const float fahrenheit = static_cast<float>(stored) / 0.5556f - 40.0f;
    return static_cast<float>(session::RoundToInteger(session::FromFahrenheit(fahrenheit)));
}

void DisplayCDShutdown(ReportOutputTarget& target, UnreadValues& unread, EngineReads& engine) {
    const session::SessionState& s = session::sessionState();
    const int step = s.KDOR_Step_Number;
    Lines lines(target, unread);
    outputSubTitle(target, "Shutdown Sensor Options:");
    // Read once for all the sensor lines, so if this byte fails, each of those lines shows "N/A".
    const auto sensors = byteAt(Customer, 4);
    lines.bit("Coolant temperature:", sensors, 0x01);
    lines.bit("Oil pressure:", sensors, 0x02);
    lines.bit("Coolant level:", sensors, 0x04);
    const auto transOption = byteAt(Option, 10);
    // No line shows this byte, so its failure is noted here. An empty optional equals none of the
    // values below, which leaves the transmission lines out.
    if (!transOption)
        unread.note();
    if (step > 15 && transOption == 2u)
        lines.bit("Transmission temperature", sensors, 0x08);
    // Shows the same sensor bit as the line above under another label. The option byte cannot
    // match both conditions, so at most one of the two is printed.
    if (transOption == 1u || transOption == 6u) {
        const auto automatic = byteAt(Option, 9);
        if (!automatic)
            unread.note();
        if (automatic == 1u)
            lines.bit("Auto. transmission temp. warn and shutdown:", sensors, 0x08);
    }
    if (step > 15) {
        const auto exhaust = byteAt(Option, 14);
        if (!exhaust)
            unread.note();
        if (exhaust == 2u)
            lines.bit("Exhaust temperature:", sensors, 0x10);
    }
    // Read whatever the step is, because the idle shutdown settings below depend on the same word.
    const auto idle = wordAt(Customer, 6);
    if (step > 19)
        lines.bit("Idle Cooldown Feature Enabled:", idle, 0x0080);
    target.OutputLF();
    outputSubTitle(target, "Idle Shutdown Settings:");
    // Without this word it is unknown whether idle shutdown is on, so a single "N/A" line replaces
    // the whole list.
    if (!idle) {
        lines.value("Idle Shutdown:", std::nullopt);
        return;
    }
    // A set lowest bit means that idle shutdown is off, and its detail lines are then left out.
    if (*idle & 0x0001) {
        lines.value("Idle Shutdown:", "NO");
        return;
    }
    lines.value("Idle Shutdown:", "YES");
    // In these bits too, set means no. A word of 0x0012 prints "NO" for PTO and % load, and "YES"
    // for single speed control and hand throttle.
    lines.bit("     if PTO active:", idle, 0x0002, false);
    lines.bit("     if single speed control active:", idle, 0x0004, false);
    lines.bit("     if % load higher than threshold:", idle, 0x0010, false);
    lines.bit("     if hand throttle control active:", idle, 0x0008, false);
    if (step > 15) {
        lines.bit("     if in sleeper mode:", idle, 0x0020, false);
        lines.bit("     if in sleeper mode with PTO 4 fast idle active:", idle, 0x0040, false);
    }
    if (step > 27) {
        // Three results are possible: unread prints "N/A", offered prints YES with both limits or
        // NO, and not offered prints nothing.
        const auto offered = ambientOption(engine, s.EecuSoftwareType);
        const bool enabled = (*idle & 0x0100) != 0;
        if (!offered) {
            lines.value("Enable Ambient Temperature Option:", std::nullopt);
        } else if (*offered && enabled) {
            lines.value("Enable Ambient Temperature Option:", "YES");
            const auto ambient = [](std::optional<int> raw) -> Text {
                if (!raw)
                    return std::nullopt;
                // The raw value counts quarter degrees Fahrenheit, so -20 is -5 degrees before
                // conversion to the session's unit.
                return regionalSingle(session::FromFahrenheit(static_cast<float>(*raw) / 4.0f)) +
                       " " + temperatureUnit();
            };
            lines.value("Minimum Ambient Air Temperature:", ambient(signedWordAt(Customer, 42)),
                        true);
            lines.value("Maximum Ambient Air Temperature:", ambient(signedWordAt(Customer, 44)),
                        true);
        } else if (*offered) {
            lines.value("Enable Ambient Temperature Override:", "NO");
        }
    }
    const auto minutes = [](std::optional<unsigned> v) -> Text {
        if (!v)
            return std::nullopt;
        // The stored time is in seconds: 90 prints as 1.5 mins, with the locale's decimal
        // separator.
        return regionalSingle(*v / 60.0f) + " mins";
    };
    lines.value("Idle shutdown time:", minutes(wordAt(Customer, 12)));
    lines.value("Idle shutdown warmup time:", minutes(wordAt(Customer, 8)));
    const auto warmup = wordAt(Customer, 14);
    lines.value("Idle shutdown warmup temperature:",
                warmup ? Text(regionalSingle(warmupTemperature(*warmup)) + " " + temperatureUnit())
                       : std::nullopt);
    const auto warning = wordAt(Customer, 10);
    lines.value("Idle shutdown warning time:",
                warning ? Text(regionalSingle(*warning) + " secs") : std::nullopt);
    const auto load = wordAt(Customer, 18);
    lines.value("Idle shutdown % load threshold:",
                load ? Text(regionalSingle(*load) + " %") : std::nullopt);
}

void DisplayCabFan(ReportOutputTarget& target, UnreadValues& unread) {
    Lines lines(target, unread);
    outputSubTitle(target, "Fan Override Options (Cab Fan Controls):");
    const auto moving = byteAt(Customer, 26);
    lines.value("Allow fan override when moving:",
                moving ? Text(yesNo(*moving != 0)) : std::nullopt);
    // The time is read and printed only if the override is known to be allowed; an unread byte
    // leaves the line out as well.
    if (moving && *moving != 0) {
        const auto time = wordAt(Customer, 28);
        lines.value("Fan override time when moving:",
                    time ? Text(regionalSingle(*time / 25.0f) + " secs") : std::nullopt);
    }
    const auto parked = byteAt(Customer, 25);
    lines.value("Allow fan override when parked:",
                parked ? Text(yesNo(*parked != 0)) : std::nullopt);
    const auto brake = byteAt(Customer, 27);
    lines.value("Engage fan with engine brake:", brake ? Text(yesNo(*brake != 0)) : std::nullopt);
    // One byte carries a bit for each of the four PTOs, so a failed read gives four "N/A" lines.
    const auto pto = byteAt(Customer, 30);
    lines.bit("Engage fan with PTO 1 on:", pto, 0x01);
    lines.bit("Engage fan with PTO 2 on:", pto, 0x02);
    lines.bit("Engage fan with PTO 3 on:", pto, 0x04);
    lines.bit("Engage fan with PTO 4 on:", pto, 0x08);
}

} // namespace qwl3::report

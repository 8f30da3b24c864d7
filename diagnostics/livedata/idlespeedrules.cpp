/*
 * Decides whether the idle speed may be changed, brings the entry's text within its limits, and
 * converts between rpm and the raw PID 188 value in both directions. The text functions all read
 * the entry through leadingNumber, so they agree on what a text is worth.
 */
#include "diagnostics/livedata/idlespeedrules.h"

#include <cctype>
#include <cmath>

namespace livedata {

bool idleConditionsHold(const IdleConditions& c) {
    // Zero is the good pedal reading, so a default of 0 would pass off a failed read as a released
    // pedal; the optional is tested first.
    return c.parkBrake.value_or(0) == 1 && c.engineSpeed.value_or(0) > 0 && c.pedal &&
           *c.pedal == 0;
}

int leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    double value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = value * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            value += (text[i] - '0') * scale;
            scale /= 10;
        }
    }
    // In the default rounding mode a half goes to the even neighbour: "500.5" gives 500, "501.5"
    // gives 502.
    return static_cast<int>(std::nearbyint(value));
}

std::string clampedIdleText(std::string_view text) {
    const int value = leadingNumber(text);
    if (value < MinimumIdleSpeed)
        return std::to_string(MinimumIdleSpeed);
    if (value > MaximumIdleSpeed)
        return std::to_string(MaximumIdleSpeed);
    // Text within the limits goes back as typed, so "600.4" keeps its fraction.
    return std::string(text);
}

std::string idleUpText(std::string_view text) {
    int value = leadingNumber(text);
    if (value < MaximumIdleSpeed)
        ++value;
    return std::to_string(value);
}

std::string idleDownText(std::string_view text) {
    int value = leadingNumber(text);
    if (value > MinimumIdleSpeed)
        --value;
    return " " + std::to_string(value);
}

namespace {
double factor188(const PidScaleTable& table, bool metric) {
    const PidScaleRow& row = table[188];
    return metric ? row.MetricFactor : row.EnglishFactor;
}
} // namespace

std::string idleSpeedText(const PidScaleTable& table, std::int32_t raw, bool metric) {
    const auto rpm = static_cast<long>(std::nearbyint(raw * factor188(table, metric)));
    return rpm >= 0 ? " " + std::to_string(rpm) : std::to_string(rpm);
}

std::array<std::uint8_t, 4> idleSpeedMessage(const PidScaleTable& table, int rpm, bool metric) {
    const auto raw = static_cast<unsigned>(std::nearbyint(rpm / factor188(table, metric)));
    // The low byte goes first: a raw 2400 is sent as 96, 9, since 9 * 256 + 96 = 2400.
    return {172, 188, static_cast<std::uint8_t>(raw % 256), static_cast<std::uint8_t>(raw / 256)};
}

} // namespace livedata

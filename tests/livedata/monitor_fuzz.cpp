// The parameter monitor's, the advanced engine view's, the idle speed dialog's and the switch
// status display's decoders fed what a faulty or garbled controller leaves in the datalink library:
// any PID value (a store or none), totals, date and clock bytes, engine RAM-monitor bytes, switch
// data and fault lists at their extremes. Every value shows as a number or "N/A", never as one an
// overflow or a division by zero made.

#include "diagnostics/livedata/advancedengine.h"
#include "diagnostics/livedata/idlespeedrules.h"
#include "diagnostics/livedata/monitorvalues.h"
#include "diagnostics/livedata/pidscale.h"
#include "diagnostics/livedata/switchdata.h"
#include "diagnostics/livedata/switchstatus.h"
#include "fuzz_shown_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace livedata;

// The input's bytes, taken in order; zeros once it runs out.
class InputBytes {
public:
    explicit InputBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    std::uint32_t dword() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return v;
    }
    std::span<const std::uint8_t> take(std::size_t n) {
        n = std::min(n, bytes_.size() - at_);
        const auto out = bytes_.subspan(at_, n);
        at_ += n;
        return out;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// The library's values as the input gives them: a byte picks, for each controller, no store,
// PID values of a byte, of a word, or any 32-bit value.
class InputSource : public LiveSource {
public:
    explicit InputSource(InputBytes& in) : in_(in) {}
    std::int32_t readPID(std::uint8_t mid, int pid) override {
        const std::uint8_t kind = in_.byte();
        if (kind % 8 == 0)
            return -1;
        static_cast<void>(mid);
        const std::uint32_t value = in_.dword();
        switch (kind % 4) {
        case 1:
            return static_cast<std::int32_t>(value & 0xFF);
        case 2:
            return static_cast<std::int32_t>(value & 0xFFFF);
        default:
            return pid >= 128 ? static_cast<std::int32_t>(value & 0xFFFF)
                              : static_cast<std::int32_t>(value);
        }
    }
    std::uint32_t total(std::uint8_t, int) override { return in_.dword(); }
    bool date(std::uint8_t, std::array<std::uint8_t, 3>& out) override { return bytes(out); }
    bool clock(std::uint8_t, std::array<std::uint8_t, 3>& out) override { return bytes(out); }

private:
    bool bytes(std::array<std::uint8_t, 3>& out) {
        for (std::uint8_t& b : out)
            b = in_.byte();
        return in_.byte() % 2 == 0;
    }
    InputBytes& in_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const PidScaleTable pids = buildPidScaleTable();
    static const ErmonScaleTable ermon = buildErmonScaleTable("7QZ375 DERP");
    InputBytes in({data, size});
    InputSource source(in);
    const int step = in.byte() % 2 == 0 ? 12 : 45;

    // A handful of the monitor's rows: PIDs the input names, scaled in both unit systems.
    for (int row = 0; row < 8; ++row) {
        const int pid = (in.byte() << 8 | in.byte()) % PidScaleRows;
        if (const auto status = statusText(source, pid)) {
            fuzzsupport::checkShownNumber(*status);
            continue;
        }
        if (const auto raw = rawValue(source, pid)) {
            for (const bool metric : {false, true})
                fuzzsupport::checkShownNumber(scaledText(pids, pid, *raw, {metric, step}));
        }
    }
    for (const AdvancedPid& p : AdvancedPids) {
        const std::int32_t raw = source.readPID(p.mid, p.pid);
        for (const bool metric : {false, true})
            fuzzsupport::checkShownNumber(advancedPidText(pids, p.pid, raw, metric));
    }

    const auto store = [&](std::int32_t v) {
        return v < 0 ? std::nullopt : std::optional<std::int32_t>(v);
    };
    const std::optional<std::int32_t> p85 = store(source.readPID(VehicleMid, 85));
    const std::optional<std::int32_t> p89 = store(source.readPID(VehicleMid, 89));
    const std::uint8_t switchKind = in.byte();
    const std::optional<SwitchWords> words = decodeSwitchData(in.take(switchKind % 24));
    const SwitchDataState switchState = switchKind >= 128 ? SwitchDataState::NoStore
                                        : words           ? SwitchDataState::Held
                                                          : SwitchDataState::NoData;
    static_cast<void>(
        stateTexts(p85, p89, switchKind & 1, switchState, words.value_or(SwitchWords{})));
    SwitchStatusInputs inputs{switchState,
                              words.value_or(SwitchWords{}),
                              source.readPID(VehicleMid, 85),
                              source.readPID(VehicleMid, 89),
                              source.readPID(VehicleMid, 44),
                              source.readPID(EngineMid, 155),
                              source.readPID(EngineMid, 154)};
    static_cast<void>(switchStatusTexts(inputs));

    // The idle speed dialog: the entry's first text from the stored idle speed, kept within
    // the limits when it is sent.
    const std::int32_t idle = source.readPID(EngineMid, 188);
    for (const bool metric : {false, true}) {
        const std::string text = idleSpeedText(pids, idle, metric);
        fuzzsupport::checkShownNumber(text);
        const int rpm = leadingNumber(clampedIdleText(text));
        if (rpm < MinimumIdleSpeed || rpm > MaximumIdleSpeed)
            std::abort();
        static_cast<void>(idleSpeedMessage(pids, rpm, metric));
    }

    std::array<std::uint8_t, 3> date{};
    std::array<std::uint8_t, 3> clock{};
    source.date(VehicleMid, date);
    source.clock(VehicleMid, clock);
    const DateTimeTexts when = dateTimeTexts(date, clock);
    if (when.time.size() > 8 || when.date.size() > 9)
        std::abort();

    const ErmonValues values = readErmonValues(in.byte() % 2, [&](const ErmonRead&, auto buffer) {
        if (in.byte() % 8 == 0)
            return false;
        for (std::uint8_t& b : buffer)
            b = in.byte();
        return true;
    });
    for (int slot = 0; slot < ErmonScaleRows; ++slot) {
        for (const bool metric : {false, true})
            fuzzsupport::checkShownNumber(ermonRowText(ermon, slot, values, metric));
    }
    static_cast<void>(torqueLimitBox(values));
    static_cast<void>(egrStatusBox(values));

    ActiveCodes vehicle{static_cast<std::int8_t>(in.byte()), {}};
    ActiveCodes engine{static_cast<std::int8_t>(in.byte()), {}};
    for (ActiveCodes* codes : {&vehicle, &engine}) {
        for (int i = 0; i < std::max(codes->count, 0); ++i)
            codes->pids.push_back(static_cast<std::int16_t>(in.byte() << 8 | in.byte()));
    }
    const FaultScan scan = scanFaults(vehicle, engine);
    if (static_cast<int>(scan.pids.size()) > FaultPidLimit)
        std::abort();
    return 0;
}

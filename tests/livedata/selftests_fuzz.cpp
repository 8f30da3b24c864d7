// The self tests' readers of the engine and vehicle controllers' replies: status replies,
// compression, run-up and VGT result records, RAM monitor reads and the software id, fed as a
// faulty controller could send them. None may crash, overflow or give a figure that is not the
// record's own; a run-up rate outside 32 bits is none.
//
// Input: chunks of [kind][parameter][length][length bytes]; a chunk cut short takes what is left.
#include "diagnostics/livedata/selftests.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace livedata::selftest;

// Aborts so that the fuzzer records the input as a crash. Unlike assert, the check also stays
// active in a build with NDEBUG.
void require(bool condition) {
    if (!condition)
        std::abort();
}

// "0.00", "-12.5": digits, one point, `decimals` digits after it; never "inf", "nan" or "e".
void requireFixed(const std::string& text, int decimals) {
    // For "-12.5" the point is at 3 and the size is 5, which leaves one decimal. A second point is
    // caught by the digit loop below, which lets a point pass at this position alone.
    const std::size_t point = text.find('.');
    require(point != std::string::npos &&
            text.size() - point - 1 == static_cast<std::size_t>(decimals));
    const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
    // Demands a digit before the point: in "-.5" both positions are 1, so it is refused.
    require(point > first);
    for (std::size_t i = first; i < text.size(); ++i)
        require(i == point || (text[i] >= '0' && text[i] <= '9'));
}

// The bytes are a view into the fuzzer's input, not a copy, so a chunk must not outlive the call
// that received the data.
struct Chunk {
    std::uint8_t kind;
    std::uint8_t parameter;
    std::span<const std::uint8_t> bytes;
};

std::vector<Chunk> chunks(std::span<const std::uint8_t> in) {
    std::vector<Chunk> out;
    while (in.size() >= 3) {
        // A length of 9 with two bytes left gives a chunk of two. Each turn consumes at least the
        // three header bytes, so the loop ends even on zero lengths; a tail shorter than a header
        // is dropped.
        const std::size_t length = std::min<std::size_t>(in[2], in.size() - 3);
        out.push_back({in[0], in[1], in.subspan(3, length)});
        in = in.subspan(3 + length);
    }
    return out;
}

void statusReply(const Chunk& c) {
    // The low bit chooses whether an active reply was already logged, which covers both the line
    // and its suppression.
    bool activeShown = c.parameter & 1;
    const std::string line = statusLogLine(EngineMid, c.parameter, c.bytes, activeShown);
    require(line.empty() || line.ends_with("\r\n"));
    require(noReplyLine(EngineMid, c.parameter).ends_with("\r\n"));
}

void compression(const Chunk& c) {
    const auto record = compressionRecord(c.bytes, c.parameter);
    // Checked in one direction: an accepted record must have the right length and name the
    // cylinder asked for, while a refusal passes without question.
    require(!record || (c.bytes.size() == CompressionRecordLength && c.bytes[0] == c.parameter));
    if (!record)
        return;
    const double ratio = compressionRatio(record->first, record->second);
    // The second word may be zero or negative, so this fails if the ratio ever divides by zero.
    require(std::isfinite(ratio));
    const int gauge = compressionGauge(ratio);
    require(gauge >= 0 && gauge <= CompressionGaugeMaximum);
    requireFixed(fixedText(ratio, 2), 2);
}

// The run-up's rates of three passes of six cylinders, in the order the records come.
struct RunUp {
    // Indexed by cylinder, then by pass. An entry without a value means that no usable record came
    // for it.
    std::array<std::array<RunUpRate, RunUpPasses>, CylinderCount> rates{};
    int records = 0;
};

void runUpRecordChunk(const Chunk& c, RunUp& run) {
    // Cylinders come round in turn, so record 7, counted from 0, belongs to cylinder 2 of the
    // second pass. An odd parameter asks for that cylinder; an even one asks for its own number,
    // which lets mismatches through to the reader.
    const int cylinder = run.records % CylinderCount + 1;
    const auto record = runUpRecord(c.bytes, c.parameter & 1 ? cylinder : c.parameter);
    RunUpRate rate;
    if (record) {
        require(record->duration >= 0);
        rate = runUpRate(*record);
        // Recomputes the rate in long double as a reference: speed difference times 1,000,000 over
        // microseconds, halves to even. A duration of 0 gives 0 and avoids the division.
        const long double exact =
            record->duration <= 0
                ? 0.0L
                : std::nearbyint(static_cast<long double>(record->second - record->first) *
                                 1'000'000.0L / record->duration);
        constexpr long double lowest = std::numeric_limits<std::int32_t>::min();
        constexpr long double highest = std::numeric_limits<std::int32_t>::max();
        // Within a step of a limit the double computation may round either way.
        if (exact < lowest - 1 || exact > highest + 1)
            require(!rate);
        else if (exact > lowest + 1 && exact < highest - 1)
            require(rate.has_value());
        if (rate) {
            require(std::fabs(static_cast<long double>(*rate) - exact) <= 1.0L);
            requireFixed(fixedText(*rate, 2), 2);
        }
    }
    // Records beyond the last pass are still parsed but not stored, as they would index past the
    // array. The counter moves on after a refused record too, so later ones keep their place.
    if (run.records < RunUpPasses * CylinderCount)
        run.rates[static_cast<std::size_t>(cylinder - 1)]
                 [static_cast<std::size_t>(run.records / CylinderCount)] = rate;
    ++run.records;
}

void evaluate(const RunUp& run) {
    std::vector<RunUpRate> averages;
    for (const auto& passes : run.rates) {
        const RunUpRate a = cylinderAverage(passes);
        std::vector<int> delivered;
        for (const RunUpRate& r : passes)
            if (r)
                delivered.push_back(*r);
        // An average exists exactly when some pass delivered a rate. Being a mean, it must lie
        // between the smallest and largest of them, even after rounding to a whole number.
        require(a.has_value() == !delivered.empty());
        if (a)
            require(*a >= *std::min_element(delivered.begin(), delivered.end()) &&
                    *a <= *std::max_element(delivered.begin(), delivered.end()));
        averages.push_back(a);
    }
    const RunUpEvaluation e = evaluateRunUp(averages);
    require(e.marked.size() == averages.size());
    std::vector<int> rated;
    for (const RunUpRate& a : averages)
        if (a)
            rated.push_back(*a);
    if (!rated.empty())
        require(e.average >= *std::min_element(rated.begin(), rated.end()) &&
                e.average <= *std::max_element(rated.begin(), rated.end()));
    for (std::size_t i = 0; i < averages.size(); ++i) {
        // Widened to long long because the distance between two 32-bit extremes does not fit in 32
        // bits. A cylinder without a rate makes this false and must therefore be unmarked.
        const bool far = averages[i] && std::llabs(static_cast<long long>(*averages[i]) -
                                                   e.average) > RunUpMarkDifference;
        require(e.marked[i] == far);
        if (averages[i])
            require(clampToGauge(*averages[i], 0, RunUpGaugeMaximum) >= 0 &&
                    clampToGauge(*averages[i], 0, RunUpGaugeMaximum) <= RunUpGaugeMaximum);
    }
    requireFixed(fixedText(e.average, 1), 1);
}

void vgt(const Chunk& c) {
    // first<4>() requires at least four bytes. Decoding, encoding and decoding again must give the
    // same limits.
    if (c.bytes.size() >= 4) {
        const VaneLimits stored = storedVaneLimits(c.bytes.first<4>());
        require(storedVaneLimits(vaneLimitBytes(stored)) == stored);
    }
    const auto fresh = vgtRecord(c.bytes);
    require(fresh.has_value() == (c.bytes.size() == VgtRecordLength));
    if (!fresh)
        return;
    const VaneMillivolts mv = millivolts(*fresh);
    // Zero limits stand for a table not yet calibrated. The results below are discarded because
    // the calls only have to run without a crash.
    const VaneMillivolts none{};
    static_cast<void>(calibrationRequired(none, mv));
    static_cast<void>(vaneLimitsAccepted(none, mv));
    static_cast<void>(vaneLimitsAccepted(mv, mv));
    for (const double v : {mv.max, mv.min}) {
        const std::string text = millivoltText(v);
        // Digits are not demanded, since zero is written as a lone point.
        require(!text.empty() && text.find('.') != std::string::npos &&
                text.find_first_not_of("-0123456789.") == std::string::npos);
    }
}

// RAM monitor reads answered from the chunk's bytes: a result code, then the bytes read.
void ramMonitor(const Chunk& c) {
    // Shared by the reads of all three calls below, so each continues where the last one stopped.
    // Once the bytes run out, further reads fail.
    std::size_t at = 0;
    const RamMonitorReader read = [&](int, int count, std::span<std::uint8_t> out) {
        if (at >= c.bytes.size())
            return -1;
        // A code byte with both low bits clear makes the read fail, yet bytes may still be
        // written. A successful read can also fill less than was asked.
        const int result = c.bytes[at++] & 3 ? 0 : -1;
        for (int i = 0; i < count && i < static_cast<int>(out.size()) && at < c.bytes.size(); ++i)
            out[static_cast<std::size_t>(i)] = c.bytes[at++];
        return result;
    };
    // Gives 0 to 5, which includes counts on both sides of the valid 1 to 4; the check below
    // assumes they are clamped.
    const int count = c.parameter % 6;
    if (const auto value = goodValue(read, 0, count)) {
        const int bytes = std::clamp(count, 1, 4);
        // Two bytes must stay below 65536. Four bytes are exempt, because shifting a 32-bit value
        // by 32 is undefined.
        require(bytes == 4 || *value < (std::uint32_t{1} << (8 * bytes)));
    }
    static_cast<void>(readPrecondition(read, static_cast<Precondition>(c.parameter % 4)));
    static_cast<void>(runUpConditionFailure(read));
}

void softwareId(const Chunk& c) {
    const std::string id(c.bytes.begin(), c.bytes.end());
    const EngineSoftware engine = parseEngineSoftware(id);
    // The level is read from at most three digits, hence the upper bound.
    require(engine.level >= 0 && engine.level <= 999);
    static_cast<void>(CheckSWVersion(engine, id));
    static_cast<void>(wireTestVersionOk(id));
    static_cast<void>(restEnabling(id, c.parameter, c.parameter & 1, c.parameter & 2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Lives across the chunks, so run-up records gather from wherever they appear in the input.
    // They are evaluated once after the loop, which also covers a run with few records or none.
    RunUp run;
    for (const Chunk& c : chunks({data, size})) {
        switch (c.kind % 6) {
        case 0:
            statusReply(c);
            break;
        case 1:
            compression(c);
            break;
        case 2:
            runUpRecordChunk(c, run);
            break;
        case 3:
            vgt(c);
            break;
        case 4:
            ramMonitor(c);
            break;
        default:
            softwareId(c);
            break;
        }
    }
    evaluate(run);
    return 0;
}

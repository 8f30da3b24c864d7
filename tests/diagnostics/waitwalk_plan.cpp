/*
 * Chooses what a walk through the program's waits tries: which waits, which dialog buttons and
 * which variants of the simulated truck. The run's settings come from the environment, and its
 * seed picks a sample unless a full run is asked for. The remaining functions study the messages
 * sent and the data the truck holds, and describe variants as GateTruck values, a name with a
 * function that changes a truck. Building a variant changes nothing; the change happens when its
 * function is called, so the functions capture their data by value. Variants built on a base apply
 * the base's change first.
 */
#include "waitwalk_plan.h"

#include "session/profile.h"
#include "session/sessionstate.h"
#include "session/utility.h"

#include "pid254_side.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>

namespace waitwalk {

using sim::Bytes;

const WalkRun& walkRun() {
    // Worked out on the first call and kept, so later changes to the environment have no effect in
    // this process.
    static const WalkRun run = [] {
        WalkRun r;
        // Without a seed, the number of whole days since the epoch is used: hours divided by 24,
        // so 49 hours gives 2. Runs on one UTC day thus take the same sample, and the next day's
        // seed is one higher.
        if (const char* seed = std::getenv("KDOR_WAITWALK_SEED"); seed && *seed)
            r.seed = static_cast<unsigned>(std::strtoul(seed, nullptr, 10));
        else
            r.seed = static_cast<unsigned>(std::chrono::duration_cast<std::chrono::hours>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count() /
                                           24);
        const char* full = std::getenv("KDOR_WAITWALK_FULL");
        r.full = full && std::string(full) == "1";
        if (const char* only = std::getenv("KDOR_WAITWALK_ONLY"))
            r.only = only;
        if (const char* way = std::getenv("KDOR_WAITWALK_WAY"))
            r.way = way;
        // Printed in the form of the variables themselves, so a run's sample can be repeated by
        // setting them again. The flush gets the line out even if the process dies later.
        std::cout << "KDOR_WAITWALK_SEED=" << r.seed << (r.full ? " KDOR_WAITWALK_FULL=1" : "")
                  << std::endl;
        return r;
    }();
    return run;
}

std::vector<std::size_t> waitsToWalk(std::size_t waits, std::size_t most, const WalkRun& run) {
    std::vector<std::size_t> out;
    if (run.full)
        most = MostWaitsOfAFullSweep;
    // The division rounds up so that the sample spans all the waits without passing the limit. Ten
    // waits with a limit of four give (10 + 3) / 4 = 3; seed 5 starts at 5 % 3 = 2 and picks 2, 5
    // and 8. Three consecutive seeds together cover all ten. The limit must not be zero when there
    // are waits to sample.
    const std::size_t stride = run.full || waits <= most ? 1 : (waits + most - 1) / most;
    for (std::size_t k = run.seed % stride; k < waits && out.size() < most; k += stride)
        out.push_back(k);
    return out;
}

std::vector<std::string> someOf(const std::vector<std::string>& buttons, const WalkRun& run) {
    if (run.full || buttons.size() <= ButtonsOfADialog)
        return buttons;
    std::vector<std::string> out;
    // Takes neighbouring buttons from the seed's position and wraps round: seed 4 with five
    // buttons starts at index 4 and carries on from 0. No button comes twice, because the list is
    // longer than the number taken.
    for (std::size_t i = 0; i < ButtonsOfADialog; ++i)
        out.push_back(buttons[(run.seed + i) % buttons.size()]);
    return out;
}

namespace {

// The vehicle controller's software id at another step.
std::function<void(sim::Truck&)> toStep(const Bytes& id, int step) {
    // Only the last two decimal digits of the step are written, as characters 4 and 5 of the id:
    // step 7 becomes "07". The id must have at least six bytes, which the callers check first.
    return [id, step](sim::Truck& t) {
        Bytes at = id;
        at[4] = static_cast<std::uint8_t>('0' + step / 10 % 10);
        at[5] = static_cast<std::uint8_t>('0' + step % 10);
        t.controller(session::VecuMid)->setData(234, at);
    };
}

// `base` made, then `more`.
std::function<void(sim::Truck&)> madeThen(const GateTruck& base,
                                          std::function<void(sim::Truck&)> more) {
    // The base's function is copied, so the base need not outlive the result. It may be empty, as
    // in a default GateTruck, and is then skipped.
    return [first = base.make, more = std::move(more)](sim::Truck& t) {
        if (first)
            first(t);
        more(t);
    };
}

} // namespace

// Gives an empty GateTruck when there is nothing to change: no usable id, no supported steps, or a
// truck already at the last step listed. Such a result still works as a base.
GateTruck atLatestStep(const sim::Truck& truck) {
    auto vecu = truck.controller(session::VecuMid);
    const auto id = vecu ? vecu->data(234) : std::nullopt;
    const std::vector<std::int16_t>& steps = session::tvx3Profile().supportedSteps;
    if (!id || id->size() < 6 || steps.empty() ||
        session::SoftwareIdStep(std::string(id->begin(), id->end())) == steps.back())
        return {};
    return {"step " + std::to_string(steps.back()), toStep(*id, steps.back())};
}

std::vector<TableRequest> tableRequests(const std::vector<Bytes>& sent, std::size_t from) {
    std::vector<TableRequest> out;
    for (std::size_t i = from; i < sent.size(); ++i) {
        // Byte 4 counts the bytes after itself, hence the 5 added to it in the size check. Number
        // 255 in byte 6 marks a request for entries, not a table; zeroFlagsRead deals with those.
        const Bytes& m = sent[i];
        // A write's continuation ('w', its position, bytes) counts its bytes only: three more
        // follow its count.
        if (m.size() < 11 || m[0] != 172 || m[1] != 254 || m[3] != 95 ||
            std::size_t{m[4]} + 5 != m.size() || (m[5] != 'R' && m[5] != 'w') || m[6] == 255)
            continue;
        // Offset and length are low byte first: 0x10 0x01 is offset 272 and 0x20 0x00 is length
        // 32.
        out.push_back({m[2], m[6], static_cast<std::size_t>(m[7] | m[8] << 8),
                       static_cast<std::size_t>(m[9] | m[10] << 8), m[5] == 'w'});
    }
    return out;
}

std::optional<GateTruck> readBytesSet(const GateTruck& base, const testsupport::TableImages& images,
                                      const std::vector<TableRequest>& reads, bool oneByteReads) {
    std::map<std::pair<int, int>, std::set<std::size_t>> bytes;
    for (const TableRequest& r : reads) {
        const auto table = images.ram.find({r.mid, r.table});
        if (r.write || (oneByteReads && r.length != 1) || table == images.ram.end())
            continue;
        // A read past the end counts only the bytes held. For a table of 0, 5, 0, 0, 9, a read of
        // four bytes at offset 2 covers 2 to 4 and notes 2 and 3. Offsets are kept in a set, so
        // overlapping reads count once.
        for (std::size_t at = r.offset; at < r.offset + r.length && at < table->second.size(); ++at)
            if (table->second[at] == 0)
                bytes[{r.mid, r.table}].insert(at);
    }
    if (bytes.empty())
        return std::nullopt;
    std::size_t count = 0;
    for (const auto& [table, offsets] : bytes)
        count += offsets.size();
    std::string name = base.name + (base.name.empty() ? "" : ", ") + std::to_string(count) +
                       (oneByteReads ? " one-byte" : "") + " table values read as 0 set";
    return GateTruck{
        name, madeThen(base, [bytes](sim::Truck& t) {
            for (const auto& [key, offsets] : bytes) {
                auto side = t.controller(static_cast<std::uint8_t>(key.first))->proprietarySide();
                const auto number = static_cast<std::uint8_t>(key.second);
                // The images are taken from the truck when the change is made, so they include
                // whatever the base did to them. The two may differ in length, which is why the
                // offset is checked against each.
                Bytes ram = side->ramImage(number).value_or(Bytes{});
                Bytes eeprom = side->eepromImage(number).value_or(ram);
                for (const std::size_t at : offsets) {
                    if (at < ram.size())
                        ram[at] = 0xFF;
                    if (at < eeprom.size())
                        eeprom[at] = 0xFF;
                }
                side->addTable(number, eeprom);
                side->setRamImage(number, ram);
            }
        })};
}

LackedTables lackedTables(const testsupport::TableImages& images,
                          const std::vector<TableRequest>& requests) {
    LackedTables out;
    for (const TableRequest& r : requests) {
        const auto held = images.ram.find({r.mid, r.table});
        if (held == images.ram.end() || held->second.size() < r.offset + r.length) {
            // A new key starts at 0, so the maximum ends as the furthest byte asked for: requests
            // for 16 bytes at 0 and 8 bytes at 32 need a table of 40.
            std::size_t& size = out[{r.mid, r.table}];
            size = std::max(size, r.offset + r.length);
        }
    }
    return out;
}

GateTruck withTables(const GateTruck& base, const LackedTables& tables) {
    std::string name = base.name + (base.name.empty() ? "" : ", ") + "table";
    for (const auto& [key, size] : tables)
        name += " " + std::to_string(key.first) + "/" + std::to_string(key.second) + " of " +
                std::to_string(size) + " bytes";
    return {name + " held", madeThen(base, [tables](sim::Truck& t) {
                for (const auto& [key, size] : tables) {
                    const auto c = t.controller(static_cast<std::uint8_t>(key.first));
                    const auto side = c ? c->proprietarySide() : nullptr;
                    if (!side)
                        continue;
                    // A table held shorter keeps its bytes and its directory entry.
                    const auto number = static_cast<std::uint8_t>(key.second);
                    Bytes ram = side->ramImage(number).value_or(Bytes{});
                    Bytes eeprom = side->eepromImage(number).value_or(ram);
                    // Tables only grow, with zeros at the end: 20 bytes held and 40 needed adds 20
                    // zeros.
                    ram.resize(std::max(ram.size(), size), 0);
                    eeprom.resize(std::max(eeprom.size(), size), 0);
                    side->addTable(number, eeprom);
                    side->setRamImage(number, ram);
                }
            })};
}

Flags zeroFlagsRead(const sim::Truck& truck, const std::vector<Bytes>& sent, std::size_t from) {
    Flags out;
    for (std::size_t i = from; i < sent.size(); ++i) {
        const Bytes& m = sent[i];
        if (m.size() != 11 || m[0] != 172 || m[1] != 254 || m[3] != 95 || m[4] != 6 ||
            m[5] != 'R' || m[6] != 255)
            continue;
        // Entries are looked up in the truck as it is now, not as it was when the message was
        // sent.
        const auto c = truck.controller(m[2]);
        const auto side = c ? c->proprietarySide() : nullptr;
        const int first = m[7] | m[8] << 8;
        const int count = m[9] | m[10] << 8;
        // The int counter can pass 0xFFFF and end the loop, where a 16-bit one would wrap. First
        // entry 0x6C 0x02 with a count of 3 covers 620, 621 and 622. Only a value of exactly one
        // zero byte counts as a flag.
        for (int e = first; side && e < first + count && e <= 0xFFFF; ++e)
            if (side->entry(static_cast<std::uint16_t>(e)) == Bytes{0})
                out.insert({m[2], e});
    }
    return out;
}

GateTruck withFlagsSet(const GateTruck& base, const Flags& flags) {
    std::string name =
        base.name + (base.name.empty() ? "" : ", ") + "entr" + (flags.size() == 1 ? "y" : "ies");
    for (const auto& [mid, entry] : flags)
        name += " " + std::to_string(mid) + "/" + std::to_string(entry);
    return {name + " set", madeThen(base, [flags](sim::Truck& t) {
                for (const auto& [mid, entry] : flags)
                    t.controller(static_cast<std::uint8_t>(mid))
                        ->proprietarySide()
                        ->setEntry(static_cast<std::uint16_t>(entry), Bytes{1});
            })};
}

// Lists the last supported step alone, then that step with one zero start-up entry set at a time,
// so that the effect of a single flag can be seen. A full run adds the other steps. With steps 3,
// 5 and 7, a truck at 5 and entry 400 at zero, the result is step 7, step 7 with entry 400 set
// and, in a full run, step 3. The truck's own step is not listed by itself.
std::vector<GateTruck> gateTrucks(const sim::Truck& truck, const std::vector<int>& startupEntries,
                                  const WalkRun& run) {
    std::vector<GateTruck> out;
    auto vecu = truck.controller(session::VecuMid);
    const auto id = vecu ? vecu->data(234) : std::nullopt;
    const std::vector<std::int16_t>& steps = session::tvx3Profile().supportedSteps;
    if (!id || id->size() < 6 || steps.empty())
        return out;
    const auto atStep = [base = *id](int step) { return toStep(base, step); };
    const int latest = steps.back();
    const auto own = session::SoftwareIdStep(std::string(id->begin(), id->end()));
    if (own != latest)
        out.push_back({"step " + std::to_string(latest), atStep(latest)});
    // A set, so an entry read more than once at start-up gives one variant.
    std::set<int> flags;
    auto side = vecu->proprietarySide();
    for (const int entry : startupEntries) {
        const auto held = side ? side->entry(static_cast<std::uint16_t>(entry)) : std::nullopt;
        if (held && *held == Bytes{0})
            flags.insert(entry);
    }
    for (const int entry : flags)
        out.push_back(
            {"step " + std::to_string(latest) + ", entry " + std::to_string(entry) + " set",
             [entry, toLatest = atStep(latest)](sim::Truck& t) {
                 toLatest(t);
                 t.controller(session::VecuMid)
                     ->proprietarySide()
                     ->setEntry(static_cast<std::uint16_t>(entry), Bytes{1});
             }});
    if (run.full)
        for (const int step : steps)
            if (step != latest && own != step)
                out.push_back({"step " + std::to_string(step), atStep(step)});
    return out;
}

const std::vector<NeverEnabled>& neverEnabled() {
    static const std::vector<NeverEnabled> buttons{
        {"SpecialDiags", "cbCylinderBalance",
         "created disabled and disabled again by the idle state; nothing enables it, so no "
         "cylinder balance test can be started"},
    };
    return buttons;
}

// Both names must match exactly. An empty result means that no reason is recorded for the button.
std::string_view whyNeverEnabled(std::string_view screen, std::string_view button) {
    for (const NeverEnabled& b : neverEnabled())
        if (b.screen == screen && b.button == button)
            return b.why;
    return {};
}

} // namespace waitwalk

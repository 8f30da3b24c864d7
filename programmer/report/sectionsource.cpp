/*
 * Gives the section printers their raw table values through one replaceable read function. word
 * and byte both go through bytes, which checks the length and notes a failed read, so callers need
 * only handle an empty result. live binds the source to the session, and readControlWords uses
 * such a source to collect the seven words of a feature.
 */
#include "sectionsource.h"

#include "session/dalform.h"
#include "session/sessionstate.h"

namespace qwl3::report {

namespace dc = ::drivectl;

// The source keeps a reference to unread, which therefore has to outlive it.
SectionSource::SectionSource(TableRead read, int step, SectionUnits units, UnreadValues& unread)
    : read_(std::move(read)), step_(step), units_(std::move(units)), unread_(unread) {}

SectionSource SectionSource::live(UnreadValues& unread) {
    // Step and units are copied now, while table values are read at each request.
    const session::SessionState& s = session::sessionState();
    SectionUnits units{s.UnitFactors.Distance, s.UnitNames.Speed, s.UnitNames.Economy};
    const auto read = [](int entry, int offset, int length) -> std::optional<std::string> {
        session::TableText text = session::Get_From_Table(entry, offset, length);
        if (!text)
            return std::nullopt;
        return std::move(text.text);
    };
    return SectionSource(read, s.KDOR_Step_Number, std::move(units), unread);
}

std::optional<std::string> SectionSource::bytes(int entry, int offset, int length) {
    std::optional<std::string> text = read_(entry, offset, length);
    // A short or long answer is treated like a failed one, so word and byte can index the text
    // without a check.
    if (!text || text->size() != static_cast<std::size_t>(length)) {
        unread_.note();
        return std::nullopt;
    }
    return text;
}

std::optional<std::uint16_t> SectionSource::word(int entry, int offset) {
    const std::optional<std::string> text = bytes(entry, offset, 2);
    if (!text)
        return std::nullopt;
    return wordOf(*text);
}

std::optional<std::uint8_t> SectionSource::byte(int entry, int offset) {
    const std::optional<std::string> text = bytes(entry, offset, 1);
    if (!text)
        return std::nullopt;
    return static_cast<std::uint8_t>((*text)[0]);
}

std::uint16_t wordOf(const std::string& bytes, std::size_t at) {
    // The low byte comes first: 0x34, 0x12 gives 0x1234. The unsigned casts stop bytes from 0x80
    // up from spreading their sign into the high half, and at() throws if the second byte is
    // missing.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                      static_cast<unsigned char>(bytes.at(at + 1)) << 8);
}

std::optional<dc::RequirementWords> ReadControlWords::group(dc::Group g) const {
    // Word 0 is the option word and the pairs follow it, so group value 0 uses words 1 and 2, and
    // value 2 uses words 5 and 6.
    const std::size_t mask = 1 + 2 * static_cast<std::size_t>(g);
    if (!words[mask] || !words[mask + 1])
        return std::nullopt;
    return dc::RequirementWords{*words[mask], *words[mask + 1]};
}

ReadControlWords readControlWords(SectionSource& source, dc::Feature feature) {
    ReadControlWords read;
    // A failed word leaves just its own slot empty and the loop goes on, so the other groups
    // remain usable.
    for (std::size_t i = 0; i < dc::ControlWordRows.size(); ++i)
        read.words[i] = source.word(tables::FeatureControlData::Entry,
                                    dc::slotOffset(dc::ControlWordRows[i], feature));
    return read;
}

} // namespace qwl3::report

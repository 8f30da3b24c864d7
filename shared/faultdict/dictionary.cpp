#include "dictionary.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace fdict {

FaultKey decodeKey(const std::uint8_t* key) {
    FaultKey k{key[0], key[1], key[2], (key[3] & SidFlag) != 0};
    if (key[1] == 255) {
        // 255 plus (escape byte + 1) per escape byte; an escape byte of 255 continues in
        // the next one. The key has two escape bytes.
        k.number = 255 + key[4] + 1;
        if (key[4] == 255)
            k.number += key[5] + 1;
    }
    return k;
}

std::optional<std::size_t> findRecord(const Dictionary& dict, const std::uint8_t* key) {
    FaultKey k = decodeKey(key);
    for (const MidRemap& remap : dict.midRemap) {
        if (remap.mid == k.mid) {
            k.mid = remap.lookedUpAs;
            break;
        }
    }
    for (std::size_t i = 0; i < dict.records.size(); ++i) {
        const FaultRecord& r = dict.records[i];
        if (r.mid == k.mid && r.number == k.number && r.fmi == k.fmi &&
            ((r.flags & SidFlag) != 0) == k.sid)
            return i;
    }
    return std::nullopt;
}

namespace {

class BoundedWriter {
public:
    BoundedWriter(std::uint8_t* out, std::size_t cap) : out_(out), cap_(cap) {}

    void put(char c) {
        if (written_ < cap_)
            out_[written_++] = static_cast<std::uint8_t>(c);
    }
    void put(const char* text) {
        for (; *text != '\0' && written_ < cap_; ++text)
            out_[written_++] = static_cast<std::uint8_t>(*text);
    }
    std::size_t written() const { return written_; }

private:
    std::uint8_t* out_;
    std::size_t cap_;
    std::size_t written_ = 0;
};

} // namespace

std::size_t expand(const Dictionary& dict, const std::uint8_t* seq, std::size_t seqSize,
                   std::uint8_t* out, std::size_t cap) {
    BoundedWriter writer(out, cap);
    if (seqSize == 0)
        return 0;
    if (seq[0] == 0) {
        if (seqSize < 2 || seq[1] != 0)
            return 0;
        for (std::size_t i = 2; i < seqSize && seq[i] != 0; ++i)
            writer.put(static_cast<char>(seq[i]));
        return writer.written();
    }

    bool first = true;
    for (std::size_t i = 0; i < seqSize && seq[i] != 0;) {
        std::size_t index = seq[i++];
        if (index == EscapeByte) {
            if (i >= seqSize || seq[i] == 0)
                break;
            index = 255 + seq[i++];
        }
        if (index >= dict.words.size())
            break;
        const char* word = dict.words[index];
        if (word == nullptr)
            break;
        if (!first && word[0] == ' ') {
            writer.put(word + 1);
        } else {
            if (!first)
                writer.put(' ');
            writer.put(word);
        }
        first = false;
    }
    return writer.written();
}

const MidName* findMidName(const Dictionary& dict, std::uint8_t mid) {
    auto it = std::find_if(dict.midNames.begin(), dict.midNames.end(),
                           [mid](const MidName& n) { return n.mid == mid; });
    return it == dict.midNames.end() ? nullptr : &*it;
}

std::array<std::int32_t, 9> brokenDownUtc(std::uint32_t seconds) {
    using namespace std::chrono;
    const sys_seconds time{std::chrono::seconds{seconds}};
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    const auto dayOfYear = (day - sys_days{date.year() / January / 1}).count();
    return {
        static_cast<std::int32_t>(clock.seconds().count()),
        static_cast<std::int32_t>(clock.minutes().count()),
        static_cast<std::int32_t>(clock.hours().count()),
        static_cast<std::int32_t>(static_cast<unsigned>(date.day())),
        static_cast<std::int32_t>(static_cast<unsigned>(date.month())) - 1,
        static_cast<std::int32_t>(date.year()) - 1900,
        static_cast<std::int32_t>(weekday{day}.c_encoding()),
        static_cast<std::int32_t>(dayOfYear),
        0,
    };
}

} // namespace fdict

/*
 * Reads the text form of the settings into a Store, writes a Store back as text, and implements
 * the Store itself. The parser feeds key lines to makeKey and value lines to addValue; the writer
 * walks the finished tree depth first. Records sit in vectors numbered by id, their names and data
 * in one byte buffer addressed by offset. Circular sibling lists keep the stored order, while two
 * hash indexes, one for keys and one for values, find a name under its parent. Removal unlinks a
 * record but leaves it in its vector, so ids stay valid and are not reused.
 */
#include "registry/store_format.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <ctime>

#include <sys/random.h>
#include <unistd.h>

namespace platform::regstore {

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A quote is escaped so that takeQuoted can end a text at the next one, and '%' so that unescape
// can tell an escape from plain text. Control bytes could otherwise split a line.
bool needsEscape(unsigned char c) {
    return c < 0x20 || c >= 0x7f || c == '%' || c == '"';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the lines of one store text, keeping track of the line number for errors.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // The key of the latest key line is current and receives the value lines after it. A key line
    // naming an earlier key makes that one current again. The first bad line throws, and the
    // partly built store is dropped.
    Store run() {
        Store store;
        std::optional<KeyId> current;
        std::size_t pos = 0;
        while (pos < text_.size()) {
            // A line ends at LF, CR or CR LF.
            const std::size_t end = std::min(text_.find_first_of("\r\n", pos), text_.size());
            ++line_;
            std::string_view l = trim(text_.substr(pos, end - pos));
            pos = end + 1;
            // Takes CR LF as one line end; the LF would otherwise count as an empty line and later
            // errors would name too high a line. The size test comes first because end may be the
            // text's size.
            if (end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n')
                ++pos;
            if (l.empty() || l.front() == '#')
                continue;
            if (l.front() == '[')
                current = keyLine(store, l);
            else if (l.front() == '"')
                valueLine(store, current, l);
            else
                fail("not a key or value line");
        }
        store.compact();
        return store;
    }

private:
    [[noreturn]] void fail(const std::string& what) const { throw ParseError(line_, what); }

    static std::string_view trim(std::string_view s) {
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        while (!s.empty() && blank(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && blank(s.back()))
            s.remove_suffix(1);
        return s;
    }

    // Copies plain runs whole and decodes the escapes between them: "a%41" gives 'a', then 4 * 16
    // + 1 = 65, 'A'.
    std::string unescape(std::string_view s) const {
        std::string out;
        out.reserve(s.size());
        for (std::size_t i = 0; i < s.size();) {
            const std::size_t percent = std::min(s.find('%', i), s.size());
            out.append(s.substr(i, percent - i));
            i = percent;
            if (i == s.size())
                break;
            // Two characters must follow the '%': for "%4", i + 2 equals the size, so this fails
            // before s[i + 2] is read.
            if (i + 2 >= s.size())
                fail("incomplete %XX escape");
            const int hi = hexDigit(s[i + 1]);
            const int lo = hexDigit(s[i + 2]);
            if (hi < 0 || lo < 0)
                fail("bad %XX escape");
            out += static_cast<char>(hi * 16 + lo);
            i += 3;
        }
        return out;
    }

    KeyId keyLine(Store& store, std::string_view l) {
        if (l.size() < 2 || l.back() != ']')
            fail("key line without closing ']'");
        // Decoded before it is split, so %5C separates names like a plain backslash. The variable
        // is needed because the parts are views into it.
        const std::string path = unescape(l.substr(1, l.size() - 2));
        const auto parts = splitPath(path);
        if (!parts)
            fail("key path deeper than " + std::to_string(kMaxKeyDepth) +
                 " levels or with a name longer than " + std::to_string(kMaxKeyNameLength) +
                 " characters");
        // "[]" and a path of backslashes alone end up here; makeKey would return kRoot for them
        // and the values would land on the root.
        if (parts->empty())
            fail("empty key path");
        return makeKey(store, *parts);
    }

    // A quoted text at the start of `s`: returns its raw (still escaped) content and removes
    // it, quotes included, from `s`.
    std::string_view takeQuoted(std::string_view& s) const {
        const std::size_t close = s.find('"', 1);
        if (close == std::string_view::npos)
            fail("missing closing '\"'");
        const std::string_view inner = s.substr(1, close - 1);
        s.remove_prefix(close + 1);
        return inner;
    }

    static std::string_view takeWord(std::string_view& s) {
        std::size_t n = 0;
        while (n < s.size() && s[n] != ' ' && s[n] != '\t')
            ++n;
        const std::string_view word = s.substr(0, n);
        s.remove_prefix(n);
        return word;
    }

    // A decimal number stands for types without a word, so "7" gives the RegType of value 7 and
    // writeType can write it back. The whole word must be digits that fit 32 bits; "7x" and
    // "4294967296" both fail.
    RegType parseType(std::string_view word) const {
        if (word == "string")
            return RegType::String;
        if (word == "binary")
            return RegType::Binary;
        if (word == "dword")
            return RegType::Dword;
        std::uint32_t n = 0;
        const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
        if (word.empty() || ec != std::errc() || ptr != word.data() + word.size())
            fail("unknown value type '" + std::string(word) + "'");
        return static_cast<RegType>(n);
    }

    // The look of the data decides how it is read, not the type. writeData relies on this when a
    // value's bytes do not suit the usual form of its type.
    std::vector<std::uint8_t> parseData(std::string_view s) const {
        std::vector<std::uint8_t> data;
        if (s.empty())
            fail("value without data");
        if (s.front() == '"') {
            const std::string text = unescape(takeQuoted(s));
            if (!trim(s).empty())
                fail("text after the value's data");
            data.assign(text.begin(), text.end());
            // The text form leaves out the final NUL that stored strings carry: "ab" becomes the
            // bytes 61 62 00.
            data.push_back(0);
            return data;
        }
        if (s.substr(0, 4) == "hex:") {
            s.remove_prefix(4);
            if (s.size() % 2 != 0)
                fail("odd number of hex digits");
            data.reserve(s.size() / 2);
            for (std::size_t i = 0; i < s.size(); i += 2) {
                const int hi = hexDigit(s[i]);
                const int lo = hexDigit(s[i + 1]);
                if (hi < 0 || lo < 0)
                    fail("bad hex digit");
                data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
            }
            return data;
        }
        std::uint32_t n = 0;
        const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (ec != std::errc() || ptr != s.data() + s.size())
            fail("bad value data");
        // Lowest byte first, whatever the host's byte order: 258 becomes 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
        return data;
    }

    // Consumes the line from the left: takeQuoted and takeWord cut what they return off l, so the
    // steps must keep this order.
    void valueLine(Store& store, std::optional<KeyId> key, std::string_view l) {
        if (!key)
            fail("value line before the first key line");
        std::string name = unescape(takeQuoted(l));
        l = trim(l);
        if (l.empty() || l.front() != '=')
            fail("missing '=' after the value name");
        l = trim(l.substr(1));
        const RegType type = parseType(takeWord(l));
        const std::vector<std::uint8_t> data = parseData(trim(l));
        // Names are compared without regard to ASCII case, so "A" and "a" under one key make the
        // text invalid.
        if (!store.addValue(*key, name, type,
                            {reinterpret_cast<const char*>(data.data()), data.size()}))
            fail("value \"" + name + "\" appears twice in its key");
    }

    std::string_view text_;
    std::size_t line_ = 0;
};

// The text writer, building the text or only counting its bytes.
class Writer {
public:
    // With a null out, size_ alone advances. Both modes must count alike, since serialize reserves
    // its text by the count.
    explicit Writer(std::string* out) : out_(out) {}

    void put(char c) {
        ++size_;
        if (out_)
            *out_ += c;
    }
    void put(std::string_view s) {
        size_ += s.size();
        if (out_)
            *out_ += s;
    }
    void escaped(std::string_view bytes) {
        static const char digits[] = "0123456789ABCDEF";
        if (!out_) {
            size_ += bytes.size();
            // An escaped byte takes three characters, the one counted above plus 2: a"b counts 3 +
            // 2 = 5, the length of a%22b.
            for (const char c : bytes)
                size_ += needsEscape(static_cast<unsigned char>(c)) ? 2 : 0;
            return;
        }
        std::size_t plain = 0; // start of the bytes not yet put
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (!needsEscape(c))
                continue;
            put(bytes.substr(plain, i - plain));
            const char escape[] = {'%', digits[c >> 4], digits[c & 0x0f]};
            put(std::string_view(escape, 3));
            plain = i + 1;
        }
        put(bytes.substr(plain));
    }
    // Two lower-case hex digits a byte.
    void hex(std::string_view bytes) {
        static const char digits[] = "0123456789abcdef";
        size_ += 2 * bytes.size();
        if (!out_)
            return;
        const std::size_t at = out_->size();
        out_->resize(at + 2 * bytes.size());
        char* to = out_->data() + at;
        for (const char ch : bytes) {
            const auto b = static_cast<std::uint8_t>(ch);
            *to++ = digits[b >> 4];
            *to++ = digits[b & 0x0f];
        }
    }
    std::size_t size() const { return size_; }

private:
    std::string* out_;
    std::size_t size_ = 0;
};

// Picks a form that parseData turns back into the same bytes. A dword of 4 bytes becomes a number,
// so 01 02 00 00 gives 513. Types other than binary and dword are quoted if their data ends in a
// NUL, which is dropped. The rest goes out as hex, such as a string without its NUL or a dword of
// 3 bytes, because the other forms would change its size.
void writeData(Writer& out, RegType type, std::string_view data) {
    const auto d = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
    if (type == RegType::Dword && data.size() == 4) {
        const std::uint32_t n = d(0) | (d(1) << 8) | (d(2) << 16) | (std::uint32_t(d(3)) << 24);
        out.put(std::to_string(n));
    } else if (type != RegType::Binary && type != RegType::Dword && !data.empty() &&
               data.back() == 0) {
        out.put('"');
        out.escaped(data.substr(0, data.size() - 1));
        out.put('"');
    } else {
        out.put("hex:");
        out.hex(data);
    }
}

void writeType(Writer& out, RegType t) {
    switch (t) {
    case RegType::String:
        out.put("string");
        break;
    case RegType::Binary:
        out.put("binary");
        break;
    case RegType::Dword:
        out.put("dword");
        break;
    default:
        out.put(std::to_string(static_cast<std::uint32_t>(t)));
    }
}

// The values must directly follow their own key line, as the parser gives a value to the latest
// key line above it.
void writeKeyLines(Writer& out, const Store& store, KeyId key, std::string_view path) {
    out.put('[');
    out.escaped(path);
    out.put("]\n");
    for (const ValueId v : store.values(key)) {
        out.put('"');
        out.escaped(store.valueName(v));
        out.put("\" = ");
        writeType(out, store.valueType(v));
        out.put(' ');
        writeData(out, store.valueType(v), store.valueData(v));
        out.put('\n');
    }
}

// Writes a key line for every key that holds values or has no children (an empty key); the
// parents of the others are implied by their children's paths. Depth first, without
// recursion.
void writeStore(Writer& out, const Store& store) {
    out.put("# K-DOR service tools settings. [key path] lines, each followed by its "
            "values: \"name\" = type data.\n");
    struct Visit {
        std::vector<KeyId> children;
        std::size_t next = 0;    // the child to visit next
        std::size_t pathEnd = 0; // the path's length up to this key
    };
    std::string path;
    std::vector<Visit> stack;
    stack.push_back({store.children(kRoot), 0, 0});
    while (!stack.empty()) {
        // This reference points into stack and may dangle after the push_back at the loop's end,
        // so what is needed from it is read before that.
        Visit& top = stack.back();
        if (top.next == top.children.size()) {
            stack.pop_back();
            continue;
        }
        const KeyId child = top.children[top.next++];
        // Cuts off what the previous sibling's subtree added: after A\B\C, a pathEnd of 1 leaves
        // "A" for the next child to extend.
        path.resize(top.pathEnd);
        if (stack.size() > 1)
            path += '\\';
        path += store.name(child);
        if (store.hasValues(child) || !store.hasChildren(child))
            writeKeyLines(out, store, child, path);
        const std::size_t pathEnd = path.size();
        stack.push_back({store.children(child), 0, pathEnd});
    }
}

// The key of the index's hash, drawn once per process: names chosen to share a slot in one
// process's index cannot be known in advance, so every input keeps a few probes a name.
struct HashKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

// Asks again until both words are full, since getrandom may be interrupted or return fewer bytes.
// With GRND_NONBLOCK it fails instead of waiting when the random pool is not ready, and the loop
// ends early.
HashKey drawHashKey() {
    std::uint64_t words[2] = {};
    auto* const to = reinterpret_cast<unsigned char*>(words);
    std::size_t got = 0;
    while (got < sizeof words) {
        const ssize_t n = ::getrandom(to + got, sizeof words - got, GRND_NONBLOCK);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof words) {
        // No random bytes yet (early at boot): the time and the process still differ.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        words[0] ^= static_cast<std::uint64_t>(now.tv_sec) * 0x9E3779B97F4A7C15ull ^
                    static_cast<std::uint64_t>(now.tv_nsec);
        words[1] ^= static_cast<std::uint64_t>(::getpid()) * 0xC2B2AE3D27D4EB4Full ^
                    reinterpret_cast<std::uintptr_t>(&now);
    }
    return {words[0], words[1]};
}

// Initialised once, even with several threads. The key must not change afterwards, because the
// hashes kept in value records and the slots in use were worked out with it.
const HashKey& processHashKey() {
    static const HashKey key = drawHashKey();
    return key;
}

// SipHash-1-3 over 64-bit words.
class SipHash {
public:
    explicit SipHash(const HashKey& key)
        : v0_(key.k0 ^ 0x736f6d6570736575ull), v1_(key.k1 ^ 0x646f72616e646f6dull),
          v2_(key.k0 ^ 0x6c7967656e657261ull), v3_(key.k1 ^ 0x7465646279746573ull) {}

    void add(std::uint64_t m) {
        v3_ ^= m;
        round();
        v0_ ^= m;
    }
    std::uint64_t finish(std::uint64_t last) {
        add(last);
        v2_ ^= 0xff;
        round();
        round();
        round();
        return v0_ ^ v1_ ^ v2_ ^ v3_;
    }

private:
    void round() {
        v0_ += v1_;
        v1_ = std::rotl(v1_, 13) ^ v0_;
        v0_ = std::rotl(v0_, 32);
        v2_ += v3_;
        v3_ = std::rotl(v3_, 16) ^ v2_;
        v0_ += v3_;
        v3_ = std::rotl(v3_, 21) ^ v0_;
        v2_ += v1_;
        v1_ = std::rotl(v1_, 17) ^ v2_;
        v2_ = std::rotl(v2_, 32);
    }

    std::uint64_t v0_, v1_, v2_, v3_;
};

// The keyed hash of the record `seed` (the name's key or parent key) and the lower-case name:
// SipHash of the seed's four bytes followed by the name's.
std::uint64_t foldedHash(std::uint32_t seed, std::string_view name) {
    SipHash hash(processHashKey());
    std::uint64_t word = seed;
    unsigned filled = 4;
    for (const char c : name) {
        // Folding has to agree with sameName: names it calls equal must give one hash, or a lookup
        // would start at the wrong slot.
        word |= std::uint64_t(static_cast<unsigned char>(lowerAscii(c))) << (8 * filled);
        if (++filled == 8) {
            hash.add(word);
            word = 0;
            filled = 0;
        }
    }
    // At most 7 bytes are pending here, which leaves the top byte for the length. For "ab" the
    // word holds the seed, 'a' at bit 32, 'b' at bit 40 and 6 at bit 56.
    return hash.finish(word | (std::uint64_t((name.size() + 4) & 0xff) << 56));
}

} // namespace

// ---- Index ----

template <class Matches>
std::optional<std::uint32_t> Store::Index::find(std::uint32_t hash, Matches matches) const {
    // Probes slot by slot from the hash's home, wrapping by the mask, which needs a power-of-two
    // size. A slot holds an id plus 1; 0 means free and ends the search, while kNone marks an
    // erased entry that must be stepped over. Without a free slot a miss would loop forever.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = slots_[i];
        if (slot == 0)
            return std::nullopt;
        if (slot != kNone && matches(slot - 1))
            return slot - 1;
    }
}

template <class Matches>
Store::Index::Place Store::Index::place(std::uint32_t hash, Matches matches) const {
    // Like find, but also tells where an absent name should go. The search continues past an
    // erased slot, since the name may sit further along; the first erased slot is reused if it
    // does not.
    const std::size_t mask = slots_.size() - 1;
    std::optional<std::size_t> removed;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = slots_[i];
        if (slot == 0)
            return {removed.value_or(i), false};
        if (slot == kNone) {
            if (!removed)
                removed = i;
        } else if (matches(slot - 1)) {
            return {i, true};
        }
    }
}

template <class Records, class HashOf>
void Store::Index::rebuild(const Records& records, HashOf hashOf) {
    std::size_t size = slots_.size();
    // Doubles until the records plus one fill at most 70% of the slots: with 128 slots, 88 records
    // give 890 against 896 and stay, 89 give 900 and move to 256. Removed records count too, which
    // covers the slots they leave marked.
    while ((records.size() + 1) * 10 > size * 7)
        size *= 2;
    slots_.assign(size, 0);
    const std::size_t mask = size - 1;
    // The slots of a batch of records are fetched while the batch is hashed, so that the
    // misses of a large index overlap rather than follow one another.
    constexpr std::size_t kBatch = 16;
    std::uint32_t ids[kBatch];
    std::size_t homes[kBatch];
    for (std::size_t first = 0; first < records.size(); first += kBatch) {
        std::size_t n = 0;
        for (std::size_t id = first; id < std::min(first + kBatch, records.size()); ++id) {
            // A removed record, as marked by unlink; entering it again would bring a deleted name
            // back.
            if (records[id].next == kNone)
                continue;
            ids[n] = static_cast<std::uint32_t>(id);
            homes[n] = hashOf(ids[n]) & mask;
            __builtin_prefetch(&slots_[homes[n]], 1);
            ++n;
        }
        for (std::size_t j = 0; j < n; ++j) {
            std::size_t i = homes[j];
            while (slots_[i] != 0)
                i = (i + 1) & mask;
            slots_[i] = ids[j] + 1;
        }
    }
}

template <class Matches> void Store::Index::erase(std::uint32_t hash, Matches matches) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
        if (slots_[i] != kNone && matches(slots_[i] - 1)) {
            // Marked, not freed: if two names share home slot 5 and sit in 5 and 6, a 0 in slot 5
            // would end the search for the second one there.
            slots_[i] = kNone;
            return;
        }
    }
}

template <class HashOf> void Store::Index::addLoad(IndexLoad& load, HashOf hashOf) const {
    const std::size_t mask = slots_.size() - 1;
    load.slots += slots_.size();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const std::uint32_t slot = slots_[i];
        if (slot != 0 && slot != kNone) {
            ++load.names;
            // Distance from the home slot plus one, wrap included: with 8 slots, home 6 and slot
            // 1, (1 - 6) & 7 is 3, so 4 probes.
            load.hitProbes += ((i - hashOf(slot - 1)) & mask) + 1;
        }
    }
    // A miss from slot i looks at the slots up to the next free one (at least one slot stays
    // free): walk back from a free slot, counting the run.
    const auto free =
        static_cast<std::size_t>(std::find(slots_.begin(), slots_.end(), 0u) - slots_.begin());
    std::size_t run = 0;
    for (std::size_t n = 0, i = free; n < slots_.size(); ++n, i = (i - 1) & mask) {
        // Erased slots lengthen the run, because find steps over them. With slot 4 free and 3 and
        // 2 taken, misses starting there cost 1, 2 and 3 probes.
        run = slots_[i] == 0 ? 1 : run + 1;
        load.missProbes += run;
    }
}

// ---- Store ----

Store::Store() {
    // The root's record has to exist before the first key, since a top-level key is linked through
    // its parent's lastChild.
    keys_.push_back({});
}

// Returns an offset, not a pointer, because the buffer may move as it grows. For the same reason,
// views from text, name or valueData must not be used after the next keep.
std::uint32_t Store::keep(std::string_view bytes) {
    const auto at = static_cast<std::uint32_t>(bytes_.size());
    bytes_ += bytes;
    return at;
}

std::string_view Store::text(std::uint32_t at, std::size_t size) const {
    return std::string_view(bytes_).substr(at, size);
}

std::uint32_t Store::keyHash(KeyId parent, std::string_view name) {
    return static_cast<std::uint32_t>(foldedHash(parent, name));
}

std::uint32_t Store::valueHash(KeyId key, std::string_view name) {
    return static_cast<std::uint32_t>(foldedHash(key, name));
}

std::string_view Store::name(KeyId key) const {
    return text(keys_[key].nameAt, keys_[key].nameSize);
}

// One index serves the children of all keys, so a match must check the parent as well as the name.
std::optional<KeyId> Store::child(KeyId parent, std::string_view name) const {
    return keyIndex_.find(keyHash(parent, name), [&](std::uint32_t id) {
        return keys_[id].parent == parent && sameName(this->name(id), name);
    });
}

// Finds the child, which keeps its stored spelling, or appends a new one. The name should have
// passed splitPath's length limit, as the record holds its size in one byte.
KeyId Store::obtainChild(KeyId parent, std::string_view name) {
    const std::uint32_t hash = keyHash(parent, name);
    const auto place = keyIndex_.place(hash, [&](std::uint32_t id) {
        return keys_[id].parent == parent && sameName(this->name(id), name);
    });
    if (place.found)
        return keyIndex_.at(place.slot);
    const auto id = static_cast<KeyId>(keys_.size());
    KeyRecord record;
    record.nameAt = keep(name);
    record.nameSize = static_cast<std::uint8_t>(std::min(name.size(), kMaxKeyNameLength));
    record.parent = parent;
    keys_.push_back(record);
    // Taken after push_back, which may move the records.
    KeyRecord& p = keys_[parent];
    // lastChild is the end of a circular list whose last record points to the first. Adding C
    // after A and B gives C the next of B, which is A, then points B to C; a first child points to
    // itself. Appending thus needs no walk.
    if (p.lastChild == kNone) {
        keys_[id].next = id;
    } else {
        keys_[id].next = keys_[p.lastChild].next;
        keys_[p.lastChild].next = id;
    }
    p.lastChild = id;
    // The new key is already linked, as rebuild skips records whose next is kNone. A rebuild
    // enters the new id itself and makes the slot found earlier meaningless.
    if (keyIndex_.needsRoom(keys_.size()))
        keyIndex_.rebuild(keys_,
                          [&](std::uint32_t k) { return keyHash(keys_[k].parent, this->name(k)); });
    else
        keyIndex_.put(place.slot, id);
    return id;
}

template <class Records>
void Store::unlink(Records& records, std::uint32_t& last, std::uint32_t id) {
    // The list runs one way, so the record before id is found by walking from last; id must be in
    // the list or the walk does not end. Removing C from A, B, C stops at B, which then points to
    // A and becomes last.
    std::uint32_t before = last;
    while (records[before].next != id)
        before = records[before].next;
    if (before == id) {
        last = kNone; // the only one
    } else {
        records[before].next = records[id].next;
        if (last == id)
            last = before;
    }
    // The mark rebuild looks for; it comes after the old next was passed on to the record before.
    records[id].next = kNone;
}

// Unlinks this key alone. The records below it stay but can no longer be reached from the root,
// and a key made later under the same name gets a new id, so it starts empty.
bool Store::removeChild(KeyId parent, std::string_view name) {
    const auto id = child(parent, name);
    if (!id)
        return false;
    unlink(keys_, keys_[parent].lastChild, *id);
    keyIndex_.erase(keyHash(parent, name), [&](std::uint32_t k) { return k == *id; });
    return true;
}

std::vector<KeyId> Store::children(KeyId key) const {
    std::vector<KeyId> out;
    const std::uint32_t last = keys_[key].lastChild;
    if (last == kNone)
        return out;
    // The last child's next is the first, so this gives stored order. Testing after the push lists
    // a single child, which points to itself, once.
    for (std::uint32_t k = keys_[last].next;; k = keys_[k].next) {
        out.push_back(k);
        if (k == last)
            break;
    }
    return out;
}

std::optional<ValueId> Store::value(KeyId key, std::string_view name) const {
    const std::uint32_t hash = valueHash(key, name);
    return valueIndex_.find(hash, [&](std::uint32_t id) {
        // Comparing the stored hash first turns other names away without reading their text.
        return values_[id].hash == hash && values_[id].key == key && sameName(valueName(id), name);
    });
}

std::vector<ValueId> Store::values(KeyId key) const {
    std::vector<ValueId> out;
    const std::uint32_t last = keys_[key].lastValue;
    if (last == kNone)
        return out;
    for (std::uint32_t v = values_[last].next;; v = values_[v].next) {
        out.push_back(v);
        if (v == last)
            break;
    }
    return out;
}

std::string_view Store::valueName(ValueId v) const {
    return text(values_[v].nameAt, values_[v].nameSize);
}

std::string_view Store::valueData(ValueId v) const {
    return text(values_[v].dataAt, values_[v].dataSize);
}

RegValue Store::valueOf(ValueId v) const {
    const auto data = valueData(v);
    return {valueType(v), {data.begin(), data.end()}};
}

// Tells whether anything changed: false means the key already held this type and these bytes. An
// existing value keeps its place in the list and the spelling of its name.
bool Store::setValue(KeyId key, std::string_view name, const RegValue& v) {
    const std::string_view data(reinterpret_cast<const char*>(v.data.data()), v.data.size());
    const std::uint32_t hash = valueHash(key, name);
    const auto place = valueIndex_.place(hash, [&](std::uint32_t id) {
        return values_[id].hash == hash && values_[id].key == key && sameName(valueName(id), name);
    });
    if (!place.found) {
        appendValue(key, name, v.type, data, hash, place);
        return true;
    }
    ValueRecord& held = values_[valueIndex_.at(place.slot)];
    if (held.type == static_cast<std::uint32_t>(v.type) && text(held.dataAt, held.dataSize) == data)
        return false;
    held.type = static_cast<std::uint32_t>(v.type);
    // Data that fits overwrites the old bytes in equal number, so no other offset shifts; longer
    // data goes to the end. Room is judged by the present size: a value cut from 8 bytes to 4 and
    // then set to 6 moves to the end.
    if (data.size() <= held.dataSize) {
        bytes_.replace(held.dataAt, data.size(), data);
    } else {
        held.dataAt = keep(data);
    }
    held.dataSize = static_cast<std::uint32_t>(data.size());
    return true;
}

// Unlike setValue, leaves a value that is already there untouched and returns false.
bool Store::addValue(KeyId key, std::string_view name, RegType type, std::string_view data) {
    const std::uint32_t hash = valueHash(key, name);
    const auto place = valueIndex_.place(hash, [&](std::uint32_t id) {
        return values_[id].hash == hash && values_[id].key == key && sameName(valueName(id), name);
    });
    if (place.found)
        return false;
    appendValue(key, name, type, data, hash, place);
    return true;
}

// Both hash and place must come from a search that did not find the name, with no change to the
// index since, because put writes into that slot.
void Store::appendValue(KeyId key, std::string_view name, RegType type, std::string_view data,
                        std::uint32_t hash, Index::Place place) {
    const auto id = static_cast<ValueId>(values_.size());
    ValueRecord record;
    record.key = key;
    record.hash = hash;
    record.nameAt = keep(name);
    record.nameSize = static_cast<std::uint32_t>(name.size());
    record.dataAt = keep(data);
    record.dataSize = static_cast<std::uint32_t>(data.size());
    record.type = static_cast<std::uint32_t>(type);
    values_.push_back(record);
    KeyRecord& k = keys_[key];
    if (k.lastValue == kNone) {
        values_[id].next = id;
    } else {
        values_[id].next = values_[k.lastValue].next;
        values_[k.lastValue].next = id;
    }
    k.lastValue = id;
    if (valueIndex_.needsRoom(values_.size()))
        valueIndex_.rebuild(values_, [&](std::uint32_t x) { return values_[x].hash; });
    else
        valueIndex_.put(place.slot, id);
}

bool Store::removeValue(KeyId key, std::string_view name) {
    const auto id = value(key, name);
    if (!id)
        return false;
    unlink(values_, keys_[key].lastValue, *id);
    // The hash is still readable here, since unlink changed nothing in the record but next.
    valueIndex_.erase(values_[*id].hash, [&](std::uint32_t x) { return x == *id; });
    return true;
}

// Asks for the slack left by growth during parsing to be given back; ids and offsets do not
// change.
void Store::compact() {
    bytes_.shrink_to_fit();
    keys_.shrink_to_fit();
    values_.shrink_to_fit();
}

std::size_t Store::memoryBytes() const {
    return bytes_.capacity() + keys_.capacity() * sizeof(KeyRecord) +
           values_.capacity() * sizeof(ValueRecord) + keyIndex_.bytes() + valueIndex_.bytes();
}

Store::IndexLoad Store::indexLoad() const {
    IndexLoad load;
    keyIndex_.addLoad(load,
                      [&](std::uint32_t k) { return keyHash(keys_[k].parent, this->name(k)); });
    valueIndex_.addLoad(load, [&](std::uint32_t x) { return values_[x].hash; });
    return load;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

// The parts are views into path, which must outlive them. An empty list means that no name was
// given, nullopt that a limit was passed: \A\\B gives A and B, while a lone backslash gives an
// empty list.
std::optional<std::vector<std::string_view>> splitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        const std::size_t end = std::min(path.find('\\', pos), path.size());
        if (end > pos) {
            if (end - pos > kMaxKeyNameLength || parts.size() == kMaxKeyDepth)
                return std::nullopt;
            parts.push_back(path.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return parts;
}

// An empty path gives kRoot, so callers that need a named key must rule it out first.
std::optional<KeyId> findKey(const Store& store, const std::vector<std::string_view>& path) {
    KeyId key = kRoot;
    for (const auto part : path) {
        const auto next = store.child(key, part);
        if (!next)
            return std::nullopt;
        key = *next;
    }
    return key;
}

// Creates the names that findKey would stop at. The limits are not checked here, so the path
// should come from splitPath.
KeyId makeKey(Store& store, const std::vector<std::string_view>& path) {
    KeyId key = kRoot;
    for (const auto part : path)
        key = store.obtainChild(key, part);
    return key;
}

// Names and data are copied into the store, so the text need not outlive the call.
Store parse(std::string_view text) {
    return Parser(text).run();
}

std::string serialize(const Store& store) {
    std::string out;
    // Walks the store once just to count, so that the text is allocated at full size before the
    // second walk fills it.
    out.reserve(serializedSize(store));
    Writer writer(&out);
    writeStore(writer, store);
    return out;
}

std::size_t serializedSize(const Store& store) {
    Writer counter(nullptr);
    writeStore(counter, store);
    return counter.size();
}

} // namespace platform::regstore

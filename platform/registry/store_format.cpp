#include "registry/store_format.h"

#include <algorithm>
#include <charconv>

namespace platform::regstore {

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool needsEscape(unsigned char c) {
    return c < 0x20 || c >= 0x7f || c == '%' || c == '"';
}

void appendEscaped(std::string& out, std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0x0f];
        } else {
            out += ch;
        }
    }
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

    Key run() {
        Key root;
        Key* current = nullptr;
        std::size_t pos = 0;
        while (pos < text_.size()) {
            const std::size_t end = std::min(text_.find('\n', pos), text_.size());
            ++line_;
            std::string_view l = trim(text_.substr(pos, end - pos));
            pos = end + 1;
            if (l.empty() || l.front() == '#')
                continue;
            if (l.front() == '[')
                current = &keyLine(root, l);
            else if (l.front() == '"')
                valueLine(current, l);
            else
                fail("not a key or value line");
        }
        return root;
    }

private:
    [[noreturn]] void fail(const std::string& what) const { throw ParseError(line_, what); }

    static std::string_view trim(std::string_view s) {
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
        while (!s.empty() && blank(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && blank(s.back()))
            s.remove_suffix(1);
        return s;
    }

    std::string unescape(std::string_view s) const {
        std::string out;
        out.reserve(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '%') {
                out += s[i];
                continue;
            }
            if (i + 2 >= s.size())
                fail("incomplete %XX escape");
            const int hi = hexDigit(s[i + 1]);
            const int lo = hexDigit(s[i + 2]);
            if (hi < 0 || lo < 0)
                fail("bad %XX escape");
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        return out;
    }

    Key& keyLine(Key& root, std::string_view l) {
        if (l.size() < 2 || l.back() != ']')
            fail("key line without closing ']'");
        const std::string path = unescape(l.substr(1, l.size() - 2));
        const auto parts = splitPath(path);
        if (!parts)
            fail("key path deeper than " + std::to_string(kMaxKeyDepth) +
                 " levels or with a name longer than " + std::to_string(kMaxKeyNameLength) +
                 " characters");
        if (parts->empty())
            fail("empty key path");
        return makeKey(root, *parts);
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

    std::vector<std::uint8_t> parseData(std::string_view s) const {
        std::vector<std::uint8_t> data;
        if (s.empty())
            fail("value without data");
        if (s.front() == '"') {
            const std::string text = unescape(takeQuoted(s));
            if (!trim(s).empty())
                fail("text after the value's data");
            data.assign(text.begin(), text.end());
            data.push_back(0);
            return data;
        }
        if (s.substr(0, 4) == "hex:") {
            s.remove_prefix(4);
            if (s.size() % 2 != 0)
                fail("odd number of hex digits");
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
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
        return data;
    }

    void valueLine(Key* key, std::string_view l) {
        if (key == nullptr)
            fail("value line before the first key line");
        std::string name = unescape(takeQuoted(l));
        l = trim(l);
        if (l.empty() || l.front() != '=')
            fail("missing '=' after the value name");
        l = trim(l.substr(1));
        const RegType type = parseType(takeWord(l));
        std::vector<std::uint8_t> data = parseData(trim(l));
        if (key->value(name) != nullptr)
            fail("value \"" + name + "\" appears twice in its key");
        key->setValue(name, {type, std::move(data)});
    }

    std::string_view text_;
    std::size_t line_ = 0;
};

void appendData(std::string& out, const RegValue& v) {
    const auto& d = v.data;
    if (v.type == RegType::Dword && d.size() == 4) {
        const std::uint32_t n = d[0] | (d[1] << 8) | (d[2] << 16) | (std::uint32_t(d[3]) << 24);
        out += std::to_string(n);
    } else if (v.type != RegType::Binary && v.type != RegType::Dword && !d.empty() &&
               d.back() == 0) {
        out += '"';
        appendEscaped(out, std::string_view(reinterpret_cast<const char*>(d.data()), d.size() - 1));
        out += '"';
    } else {
        static const char digits[] = "0123456789abcdef";
        out += "hex:";
        for (std::uint8_t b : d) {
            out += digits[b >> 4];
            out += digits[b & 0x0f];
        }
    }
}

void appendType(std::string& out, RegType t) {
    switch (t) {
    case RegType::String:
        out += "string";
        break;
    case RegType::Binary:
        out += "binary";
        break;
    case RegType::Dword:
        out += "dword";
        break;
    default:
        out += std::to_string(static_cast<std::uint32_t>(t));
    }
}

void appendKeyLines(std::string& out, const Key& key, std::string_view path) {
    out += '[';
    appendEscaped(out, path);
    out += "]\n";
    for (const auto& v : key.values()) {
        out += '"';
        appendEscaped(out, v.name);
        out += "\" = ";
        appendType(out, v.value.type);
        out += ' ';
        appendData(out, v.value);
        out += '\n';
    }
}

std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

// Erases position `at` of `items` and moves the positions behind it in `index` down by one.
template <class T>
void eraseIndexed(std::vector<T>& items, std::unordered_map<std::string, std::size_t>& index,
                  std::size_t at, const std::string& foldedName) {
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
    index.erase(foldedName);
    for (auto& [name, position] : index) {
        if (position > at)
            --position;
    }
}

} // namespace

Key::~Key() {
    std::vector<Key> pending = std::move(children_);
    while (!pending.empty()) {
        std::vector<Key> grandchildren = std::move(pending.back().children_);
        pending.pop_back();
        for (auto& g : grandchildren)
            pending.push_back(std::move(g));
    }
}

const Key* Key::child(std::string_view name) const {
    const auto it = childIndex_.find(folded(name));
    return it == childIndex_.end() ? nullptr : &children_[it->second];
}

Key* Key::child(std::string_view name) {
    return const_cast<Key*>(static_cast<const Key&>(*this).child(name));
}

Key& Key::obtainChild(std::string_view name) {
    const auto [it, added] = childIndex_.try_emplace(folded(name), children_.size());
    if (added)
        children_.emplace_back(std::string(name));
    return children_[it->second];
}

bool Key::removeChild(std::string_view name) {
    const std::string f = folded(name);
    const auto it = childIndex_.find(f);
    if (it == childIndex_.end())
        return false;
    eraseIndexed(children_, childIndex_, it->second, f);
    return true;
}

const Value* Key::value(std::string_view name) const {
    const auto it = valueIndex_.find(folded(name));
    return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

bool Key::setValue(std::string_view name, const RegValue& v) {
    const auto [it, added] = valueIndex_.try_emplace(folded(name), values_.size());
    if (added) {
        values_.push_back({std::string(name), v});
        return true;
    }
    RegValue& held = values_[it->second].value;
    if (held == v)
        return false;
    held = v;
    return true;
}

bool Key::removeValue(std::string_view name) {
    const std::string f = folded(name);
    const auto it = valueIndex_.find(f);
    if (it == valueIndex_.end())
        return false;
    eraseIndexed(values_, valueIndex_, it->second, f);
    return true;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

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

const Key* findKey(const Key& root, const std::vector<std::string_view>& path) {
    const Key* key = &root;
    for (const auto part : path) {
        key = key->child(part);
        if (key == nullptr)
            return nullptr;
    }
    return key;
}

Key* findKey(Key& root, const std::vector<std::string_view>& path) {
    return const_cast<Key*>(findKey(static_cast<const Key&>(root), path));
}

Key& makeKey(Key& root, const std::vector<std::string_view>& path) {
    Key* key = &root;
    for (const auto part : path)
        key = &key->obtainChild(part);
    return *key;
}

Key parse(std::string_view text) {
    return Parser(text).run();
}

// Writes a key line for every key that holds values or has no children (an empty key); the
// parents of the others are implied by their children's paths. Depth first, without
// recursion.
std::string serialize(const Key& root) {
    std::string out = "# K-DOR service tools settings. [key path] lines, each followed by its "
                      "values: \"name\" = type data.\n";
    struct Visit {
        const Key* key;
        std::size_t next = 0;    // the child to visit next
        std::size_t pathEnd = 0; // the path's length up to this key
    };
    std::string path;
    std::vector<Visit> stack{{&root, 0, 0}};
    while (!stack.empty()) {
        Visit& top = stack.back();
        if (top.next == top.key->children().size()) {
            stack.pop_back();
            continue;
        }
        const Key& child = top.key->children()[top.next++];
        path.resize(top.pathEnd);
        if (stack.size() > 1)
            path += '\\';
        path += child.name();
        if (!child.values().empty() || child.children().empty())
            appendKeyLines(out, child, path);
        stack.push_back({&child, 0, path.size()});
    }
    return out;
}

} // namespace platform::regstore

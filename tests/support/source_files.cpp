/*
 * Turns the line tables of an ELF image into a sorted list of addresses, each with the source file
 * that the code from there on came from. The constructor checks the ELF header, collects the
 * executable segments and hands three debug sections to read(), which cuts .debug_line into units
 * and lets readUnit() run each one's line program. The segments must be known by then, because a
 * sequence of rows is kept or dropped by where it starts. Rows hold numbers from fileId() instead
 * of paths, and at() finds an address by binary search. Damaged input marks a Reader bad and costs
 * the rest of that unit; the other units still count.
 */
#include "source_files.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace testsupport {

namespace {

// DWARF's codes, as the line programs use them.
enum Form : std::uint64_t {
    FormBlock = 0x09,
    FormData1 = 0x0b,
    FormData2 = 0x05,
    FormData4 = 0x06,
    FormData8 = 0x07,
    FormData16 = 0x1e,
    FormString = 0x08,
    FormStrp = 0x0e,
    FormLineStrp = 0x1f,
    FormUdata = 0x0f,
    FormStrx = 0x1a,
    FormStrx1 = 0x25,
    FormStrx2 = 0x26,
    FormStrx3 = 0x27,
    FormStrx4 = 0x28,
};
// The two columns of a version 5 table that are used; others are read past and dropped.
constexpr std::uint64_t ContentPath = 1;
constexpr std::uint64_t ContentDirectory = 2;

// Little-endian reads from a run of bytes; a read past its end gives zeros and marks it bad.
struct Reader {
    const unsigned char* at = nullptr;
    const unsigned char* end = nullptr;
    bool bad = false;

    std::size_t left() const { return static_cast<std::size_t>(end - at); }
    // A step too far moves to the end as well as setting bad, so loops that test left() stop too.
    void skip(std::uint64_t n) {
        if (n > left()) {
            bad = true;
            at = end;
        } else {
            at += n;
        }
    }
    // Takes n up to 8, the lowest byte first: the bytes 34 12 give 0x1234.
    std::uint64_t fixed(std::size_t n) {
        if (n > left()) {
            skip(n);
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= std::uint64_t{at[i]} << (8 * i);
        at += n;
        return v;
    }
    // Seven bits a byte, the lowest first, the top bit saying that more follow: 80 01 gives 0 + (1
    // << 7) = 128. Bits beyond the 64th are dropped, but their bytes are still consumed, so the
    // reader stays in step.
    std::uint64_t uleb() {
        std::uint64_t v = 0;
        for (unsigned shift = 0; at < end; shift += 7) {
            const unsigned char b = *at++;
            if (shift < 64)
                v |= std::uint64_t{b & 0x7fu} << shift;
            if (!(b & 0x80))
                return v;
        }
        bad = true;
        return v;
    }
    std::int64_t sleb() {
        std::uint64_t v = 0;
        for (unsigned shift = 0; at < end; shift += 7) {
            const unsigned char b = *at++;
            if (shift < 64)
                v |= std::uint64_t{b & 0x7fu} << shift;
            if (!(b & 0x80)) {
                // Bit 0x40 of the last byte is the sign and is spread over the bits above: the
                // single byte 7f gives 0x7f | (~0 << 7) = -1. With shift + 7 at 64 or more there
                // are no bits left to fill, and the shift would be undefined.
                if (shift + 7 < 64 && (b & 0x40))
                    v |= ~std::uint64_t{0} << (shift + 7);
                return static_cast<std::int64_t>(v);
            }
        }
        bad = true;
        return 0;
    }
    std::string_view string() {
        const void* nul = std::memchr(at, 0, left());
        if (!nul) {
            // One more than is left cannot be skipped, so this marks the reader bad and moves it
            // to the end.
            skip(left() + 1);
            return {};
        }
        // The view points into the image and holds no copy; callers that keep a name make a string
        // of it.
        const std::string_view s(reinterpret_cast<const char*>(at),
                                 static_cast<const unsigned char*>(nul) - at);
        at += s.size() + 1;
        return s;
    }
};

Reader readerOf(std::string_view bytes) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    return {at, at + bytes.size()};
}

// An offset outside the table gives an empty string, and a last string without its zero byte runs
// to the table's end.
std::string_view stringAt(std::string_view strings, std::uint64_t offset) {
    if (offset >= strings.size())
        return {};
    const std::string_view rest = strings.substr(offset);
    return rest.substr(0, rest.find('\0'));
}

} // namespace

// One line program: its header's fields, folders and files, and the program.
struct SourceFiles::Unit {
    // Bounded by the unit's own length; once readUnit() has passed the header it stands at the
    // first opcode.
    Reader program;
    bool dwarf64 = false;
    int version = 0;
    std::uint64_t addressSize = 8;
    std::uint64_t minimumLength = 1;
    int lineBase = 0;
    std::uint64_t lineRange = 1;
    std::uint64_t opcodeBase = 1;
    // Operand counts of the standard opcodes, opcode n at index n - 1.
    std::vector<std::uint64_t> opcodeLengths;
    // Folder 0 is the one that relative folders are joined to; it is empty before version 5.
    std::vector<std::string> folders;
    std::vector<std::uint32_t> files; // the program's file numbers: ids of files_
    std::string_view lineStrings;
    std::string_view strings;

    // A value of an entry of the header's folder and file tables, in `form`: its string (of
    // the string forms the tables use) or number.
    struct Value {
        std::string_view text;
        std::uint64_t number = 0;
    };
    // Every known form has to consume exactly its own bytes, even where the value is not used: the
    // entries follow each other without separators, and one wrong length would shift all that come
    // after.
    Value value(Reader& r, std::uint64_t form) const {
        const std::size_t offsetSize = dwarf64 ? 8 : 4;
        switch (form) {
        case FormString:
            return {r.string()};
        case FormLineStrp:
            return {stringAt(lineStrings, r.fixed(offsetSize))};
        case FormStrp:
            return {stringAt(strings, r.fixed(offsetSize))};
        case FormUdata:
            return {{}, r.uleb()};
        case FormData1:
            return {{}, r.fixed(1)};
        case FormData2:
            return {{}, r.fixed(2)};
        case FormData4:
            return {{}, r.fixed(4)};
        case FormData8:
            return {{}, r.fixed(8)};
        case FormData16:
            r.skip(16);
            return {};
        case FormBlock:
            r.skip(r.uleb());
            return {};
        // An index into a table that is not read here: consumed, with an empty text as the result.
        case FormStrx:
            r.uleb();
            return {};
        case FormStrx1:
        case FormStrx2:
        case FormStrx3:
        case FormStrx4:
            // The four codes are consecutive, so the code gives the width: FormStrx3 is 0x27 -
            // 0x25 + 1 = 3 bytes.
            r.skip(form - FormStrx1 + 1);
            return {};
        default:
            // The length of an unknown form is unknown too, so nothing after it can be read.
            r.bad = true;
            return {};
        }
    }

    // The entries of a version 5 folder or file table: each one's path and folder number.
    std::vector<std::pair<std::string_view, std::uint64_t>> entries(Reader& r) const {
        // The table describes itself: first pairs of content and form, one for each column, then
        // the count of entries, then the entries with their columns in that order.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> format(r.fixed(1));
        for (auto& [content, form] : format) {
            content = r.uleb();
            form = r.uleb();
        }
        const std::uint64_t count = r.uleb();
        std::vector<std::pair<std::string_view, std::uint64_t>> out;
        // Stops after the first entry that cannot be read. That entry stays in the list, so the
        // caller has to look at the reader's bad flag before relying on the result.
        for (std::uint64_t i = 0; i < count && !r.bad; ++i) {
            auto& entry = out.emplace_back();
            for (const auto& [content, form] : format) {
                const Value v = value(r, form);
                if (content == ContentPath)
                    entry.first = v.text;
                else if (content == ContentDirectory)
                    entry.second = v.number;
            }
        }
        return out;
    }
};

SourceFiles::SourceFiles(const char* image, std::size_t length) {
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(image);
    // The length is tested first, so a null image of length 0 is never dereferenced. An image that
    // fails here leaves no rows, and at() then answers empty for every address.
    if (length < sizeof *header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_phoff + std::size_t{header->e_phnum} * sizeof(ElfW(Phdr)) > length ||
        header->e_shoff + std::size_t{header->e_shnum} * sizeof(ElfW(Shdr)) > length ||
        header->e_shstrndx >= header->e_shnum)
        return;
    const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(image + header->e_phoff);
    for (unsigned i = 0; i < header->e_phnum; ++i)
        if (segments[i].p_type == PT_LOAD && (segments[i].p_flags & PF_X))
            code_.push_back({segments[i].p_vaddr, segments[i].p_vaddr + segments[i].p_memsz});
    const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(image + header->e_shoff);
    const ElfW(Shdr)& names = sections[header->e_shstrndx];
    // Finds a section's bytes by name. One that has no bytes in the file, is compressed or reaches
    // past the end is passed over, and a name not found gives an empty view, which the parsing
    // takes as an empty table.
    const auto section = [&](std::string_view name) -> std::string_view {
        for (unsigned i = 0; i < header->e_shnum; ++i) {
            const ElfW(Shdr)& s = sections[i];
            if (s.sh_type == SHT_NOBITS || (s.sh_flags & SHF_COMPRESSED) ||
                s.sh_offset + s.sh_size > length || names.sh_offset + names.sh_size > length ||
                stringAt({image + names.sh_offset, names.sh_size}, s.sh_name) != name)
                continue;
            return {image + s.sh_offset, s.sh_size};
        }
        return {};
    };
    read(section(".debug_line"), section(".debug_line_str"), section(".debug_str"));
}

std::string_view SourceFiles::at(std::uintptr_t address) const {
    // The row before the first one beyond the address covers it. With rows 0x1000 for file 0 and
    // 0x1040 for NoFile, 0x1010 finds file 0 and 0x1040 finds none.
    const auto after =
        std::upper_bound(rows_.begin(), rows_.end(), address,
                         [](std::uintptr_t a, const Row& row) { return a < row.address; });
    if (after == rows_.begin() || std::prev(after)->file == NoFile)
        return {};
    // The view is of this object's own string and lasts as long as the object.
    return files_[std::prev(after)->file];
}

void SourceFiles::read(std::string_view lines, std::string_view lineStrings,
                       std::string_view strings) {
    Reader all = readerOf(lines);
    while (all.left() >= 4 && !all.bad) {
        Unit unit;
        std::uint64_t length = all.fixed(4);
        // This value is no length but the mark of 64-bit DWARF: the real length follows in 8
        // bytes, and offsets in the unit are 8 bytes wide.
        if (length == 0xffffffff) {
            unit.dwarf64 = true;
            length = all.fixed(8);
        }
        // A unit cut short ends the reading; the rows of the units before it stay.
        if (length > all.left())
            break;
        unit.program = {all.at, all.at + length};
        // Moves on to the next unit before this one is read, so readUnit() may give up at any
        // point.
        all.skip(length);
        unit.lineStrings = lineStrings;
        unit.strings = strings;
        readUnit(unit);
    }
    // Where one program's code ends and another's starts at the same address, the end first.
    std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
        // at() takes the last of several rows with one address: with NoFile before file 3 at
        // 0x2000 it finds file 3, while the other order would hide the start of the second
        // program. The stable sort leaves other rows of equal address as they were read, so the
        // latest change of file wins.
        return a.address < b.address ||
               (a.address == b.address && a.file == NoFile && b.file != NoFile);
    });
    ids_.clear();
}

std::uint32_t SourceFiles::fileId(std::string path) {
    // Normalised before the lookup, so that /a/b/../c.h and /a/c.h share one number.
    path = std::filesystem::path(path).lexically_normal().string();
    // The number offered is the index the path gets if it is new, so ids_ and files_ must grow
    // together.
    const auto [it, added] = ids_.emplace(path, static_cast<std::uint32_t>(files_.size()));
    if (added)
        files_.push_back(path);
    return it->second;
}

void SourceFiles::readUnit(Unit& u) {
    Reader& r = u.program;
    u.version = static_cast<int>(r.fixed(2));
    // A version outside 2 to 5 has a layout not known here; the unit is left without rows.
    if (u.version < 2 || u.version > 5)
        return;
    if (u.version >= 5) {
        u.addressSize = r.fixed(1);
        r.fixed(1); // segment selector size
    }
    const std::uint64_t headerLength = r.fixed(u.dwarf64 ? 8 : 4);
    if (headerLength > r.left())
        return;
    // The header gets a reader of its own, and the program starts where the header's length says,
    // whatever part of the header is understood.
    Reader h{r.at, r.at + headerLength};
    r.skip(headerLength);
    u.minimumLength = h.fixed(1);
    if (u.version >= 4)
        h.fixed(1); // operations per instruction
    h.fixed(1);     // is_stmt's default
    u.lineBase = static_cast<std::int8_t>(h.fixed(1));
    u.lineRange = h.fixed(1);
    u.opcodeBase = h.fixed(1);
    // The line range is a divisor below, and the opcode base less one is the count of lengths that
    // follow.
    if (u.lineRange == 0 || u.opcodeBase == 0 || h.bad)
        return;
    for (std::uint64_t i = 1; i < u.opcodeBase; ++i)
        u.opcodeLengths.push_back(h.fixed(1));
    // A relative folder is the compiler's folder's (folder 0; before version 5 not given:
    // left relative), a relative file its folder's.
    const auto inFolder = [&u](std::string_view name, std::uint64_t folder) {
        // Folder /src and name a.cpp give /src/a.cpp. A name that is absolute, or whose folder is
        // empty or out of range, stays as it is.
        if (name.starts_with('/') || folder >= u.folders.size() || u.folders[folder].empty())
            return std::string(name);
        return u.folders[folder] + "/" + std::string(name);
    };
    if (u.version >= 5) {
        // The first entry is folder 0 itself and is taken as given; the later ones are joined to
        // it.
        for (const auto& folder : u.entries(h))
            u.folders.push_back(u.folders.empty() ? std::string(folder.first)
                                                  : inFolder(folder.first, 0));
        for (const auto& [path, folder] : u.entries(h))
            u.files.push_back(fileId(inFolder(path, folder)));
    } else {
        u.folders.emplace_back();
        // An empty string closes the list. A read past the end gives one too, so the loop also
        // ends on a header cut short.
        for (std::string_view folder = h.string(); !folder.empty(); folder = h.string())
            u.folders.push_back(inFolder(folder, 0));
        u.files.push_back(NoFile); // numbered from 1
        for (std::string_view name = h.string(); !name.empty() && !h.bad; name = h.string()) {
            const std::uint64_t folder = h.uleb();
            h.uleb(); // time
            h.uleb(); // size
            u.files.push_back(fileId(inFolder(name, folder)));
        }
    }
    if (h.bad)
        return;

    // The program's rows: of each sequence kept (one that starts in code), each change of file,
    // and its end.
    std::uintptr_t address = 0;
    // The file register starts at 1 in every version, although version 5 numbers its files from 0.
    std::uint64_t file = 1;
    bool sequenceStarted = false;
    bool kept = false;
    const auto row = [&](bool end) {
        if (!sequenceStarted) {
            sequenceStarted = true;
            // Decided once, at a sequence's first row, and held until its end, so that a sequence
            // is kept or dropped as a whole.
            kept = std::any_of(code_.begin(), code_.end(), [address](const Segment& s) {
                return address >= s.start && address < s.end;
            });
        }
        const std::uint32_t id = end || file >= u.files.size() ? NoFile : u.files[file];
        // Rows that change the line but not the file add nothing. A kept sequence's end is written
        // in any case, so code in the gap after it is not taken for the last file's.
        if (kept && (end || rows_.empty() || rows_.back().file != id))
            rows_.push_back({address, id});
        if (end) {
            address = 0;
            file = 1;
            sequenceStarted = false;
        }
    };
    while (r.left() > 0 && !r.bad) {
        const std::uint64_t op = r.fixed(1);
        // Tested before the switch, since the base decides where the special opcodes begin. With
        // base 13, line range 14 and minimum length 1, opcode 75 gives 75 - 13 = 62 and moves the
        // address by 62 / 14 = 4; the remainder concerns the line and is not needed.
        if (op >= u.opcodeBase) {
            const std::uint64_t adjusted = op - u.opcodeBase;
            address += adjusted / u.lineRange * u.minimumLength;
            row(false);
            continue;
        }
        switch (op) {
        case 0: { // extended
            const std::uint64_t length = r.uleb();
            if (length == 0 || length > r.left()) {
                r.bad = true;
                break;
            }
            Reader e{r.at, r.at + length};
            // The program moves past the whole opcode first, so extended opcodes not handled here
            // are skipped by their length.
            r.skip(length);
            const std::uint64_t code = e.fixed(1);
            if (code == 1)
                row(true);
            else if (code == 2)
                address = e.fixed(std::min<std::uint64_t>(length - 1, 8));
            else if (code == 3 && u.version < 5) {
                // Adds a file under the next number of this unit, for later opcodes to select.
                const std::string_view name = e.string();
                const std::uint64_t folder = e.uleb();
                u.files.push_back(fileId(inFolder(name, folder)));
            }
            break;
        }
        case 1: // copy
            row(false);
            break;
        case 2: // advance_pc
            address += r.uleb() * u.minimumLength;
            break;
        case 3: // advance_line
            r.sleb();
            break;
        case 4: // set_file
            // Shows in the next row; no row is added here.
            file = r.uleb();
            break;
        case 8: // const_add_pc
            // The address step of special opcode 255, without its row: with base 13 and line range
            // 14 it is 242 / 14 = 17 minimum lengths.
            address += (255 - u.opcodeBase) / u.lineRange * u.minimumLength;
            break;
        case 9: // fixed_advance_pc
            // A plain two-byte number that, unlike the other advances, is not multiplied by the
            // minimum length.
            address += r.fixed(2);
            break;
        default: // operands not needed here
            // The opcode is at least 1 and below the base, so the index is in range. The header's
            // own count is used, which also passes over standard opcodes unknown here.
            for (std::uint64_t i = 0; i < u.opcodeLengths[op - 1]; ++i)
                r.uleb();
            break;
        }
    }
}

} // namespace testsupport
